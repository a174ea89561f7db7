// A model's vertices in fewer bytes for the web packages: positions as 16-bit integers (the
// node's matrix scales them back), normals as 8-bit integers, colours as bytes and texture
// coordinates as 16-bit fractions, all "normalised" integers that the game's model reader turns
// back into floats (glTF's KHR_mesh_quantization). What comes out differs from the floats by
// less than a 30,000th of the model's size, a 250th of a normal's length and a 500th of a colour
// step: nothing a player can see. A model of another shape (a node with a transform or children,
// a mesh on two nodes, attributes that are not floats) is left as it is.
const FLOAT = 5126, BYTE = 5120, UNSIGNED_BYTE = 5121, SHORT = 5122, UNSIGNED_SHORT = 5123;
const COMPONENTS = { SCALAR: 1, VEC2: 2, VEC3: 3, VEC4: 4 };

// The float values of an accessor, as arrays of its components.
function floats(j, bin, a) {
  const view = j.bufferViews[a.bufferView], n = COMPONENTS[a.type];
  const stride = view.byteStride || 4 * n, at = (view.byteOffset || 0) + (a.byteOffset || 0);
  const out = [];
  for (let i = 0; i < a.count; i++) {
    const v = [];
    for (let c = 0; c < n; c++) v.push(bin.readFloatLE(at + i * stride + 4 * c));
    out.push(v);
  }
  return out;
}
const within01 = (rows) => rows.every((v) => v.every((x) => x >= 0 && x <= 1));

// The attribute as normalised integers: [componentType, bytes per component, stride, encode].
function packing(name, rows) {
  if (name === 'NORMAL') return [BYTE, 1, 4, (x) => Math.round(Math.max(-1, Math.min(1, x)) * 127)];
  if (name === 'COLOR_0' && within01(rows)) return [UNSIGNED_BYTE, 1, 4, (x) => Math.round(x * 255)];
  if (name.startsWith('TEXCOORD_') && within01(rows)) return [UNSIGNED_SHORT, 2, 4, (x) => Math.round(x * 65535)];
  return null;
}

function writeInt(buf, type, at, v) {
  if (type === BYTE) buf.writeInt8(v, at);
  else if (type === UNSIGNED_BYTE) buf.writeUInt8(v, at);
  else if (type === SHORT) buf.writeInt16LE(v, at);
  else buf.writeUInt16LE(v, at);
}

// Returns { json, bin } with the vertices packed, or null when the model has another shape.
export function quantizeModel(json, bin) {
  const j = structuredClone(json);
  const users = new Map();
  for (const node of j.nodes || []) if (node.mesh !== undefined) users.set(node.mesh, (users.get(node.mesh) || []).concat(node));
  const plain = (node) => !node.children && !node.matrix && !node.translation && !node.rotation && !node.scale;
  if (!j.meshes || !j.meshes.length || !j.accessors) return null;
  for (const [m, nodes] of users) if (nodes.length !== 1 || !plain(nodes[0]) || !j.meshes[m]) return null;
  if (j.meshes.some((_, m) => !users.has(m)) || j.accessors.some((a) => a.sparse || a.bufferView === undefined)) return null;
  if ((j.images || []).some((im) => im.bufferView !== undefined)) return null;

  const parts = [], views = [];
  const place = (data, stride) => {
    const pad = (4 - (parts.reduce((n, p) => n + p.length, 0) % 4)) % 4;
    if (pad) parts.push(Buffer.alloc(pad));
    const offset = parts.reduce((n, p) => n + p.length, 0);
    parts.push(data);
    views.push(Object.assign({ buffer: 0, byteOffset: offset, byteLength: data.length }, stride ? { byteStride: stride, target: 34962 } : {}));
    return views.length - 1;
  };
  const packed = new Set();
  let positions = null;
  const encode = (a, rows, type, size, stride, code) => {
    const n = COMPONENTS[a.type], data = Buffer.alloc(stride * rows.length);
    const ints = rows.map((v) => v.map(code));
    ints.forEach((v, i) => v.forEach((x, c) => writeInt(data, type, i * stride + c * size, x)));
    Object.assign(a, { componentType: type, normalized: true, bufferView: place(data, stride), byteOffset: 0 });
    if (a.min || a.max || a === positions) {
      a.min = [...Array(n).keys()].map((c) => Math.min(...ints.map((v) => v[c])));
      a.max = [...Array(n).keys()].map((c) => Math.max(...ints.map((v) => v[c])));
    }
    packed.add(a);
  };
  for (const [m, [node]] of users) {
    const prims = j.meshes[m].primitives;
    const posOf = (p) => j.accessors[p.attributes.POSITION];
    if (prims.some((p) => p.attributes.POSITION === undefined || posOf(p).componentType !== FLOAT || posOf(p).type !== 'VEC3')) return null;
    // One centre and one scale for the whole mesh, the same on every axis: the normals' matrix
    // then only scales them, and the reader makes them unit length again.
    const all = prims.flatMap((p) => floats(j, bin, posOf(p)));
    const lo = [0, 1, 2].map((c) => Math.min(...all.map((v) => v[c])));
    const hi = [0, 1, 2].map((c) => Math.max(...all.map((v) => v[c])));
    const centre = lo.map((x, c) => (x + hi[c]) / 2);
    const half = Math.max(...hi.map((x, c) => (x - lo[c]) / 2)) || 1;
    node.matrix = [half, 0, 0, 0, 0, half, 0, 0, 0, 0, half, 0, centre[0], centre[1], centre[2], 1];
    for (const p of prims) {
      for (const [name, index] of Object.entries(p.attributes)) {
        const a = j.accessors[index];
        if (packed.has(a)) continue;
        if (a.componentType !== FLOAT) return null;
        const rows = floats(j, bin, a);
        if (name === 'POSITION') {
          positions = a;
          encode(a, rows.map((v) => v.map((x, c) => (x - centre[c]) / half)), SHORT, 2, 8, (x) => Math.round(Math.max(-1, Math.min(1, x)) * 32767));
          continue;
        }
        const how = packing(name, rows);
        if (how) encode(a, rows, ...how);
      }
    }
  }
  // Everything not packed (indices, attributes kept as floats) is copied as it was.
  for (const a of j.accessors) {
    if (packed.has(a)) continue;
    const view = json.bufferViews[a.bufferView];
    const start = view.byteOffset || 0;
    a.bufferView = place(bin.subarray(start, start + view.byteLength), view.byteStride);
    if (view.target === 34963) views[a.bufferView].target = 34963;
  }
  j.bufferViews = views;
  const out = Buffer.concat(parts);
  j.buffers = [{ byteLength: out.length }];
  j.extensionsUsed = [...new Set([...(j.extensionsUsed || []), 'KHR_mesh_quantization'])];
  j.extensionsRequired = [...new Set([...(j.extensionsRequired || []), 'KHR_mesh_quantization'])];
  return { json: j, bin: out };
}
