// What the site's asset packages hold, read back from the built site as the game reads it: each
// model's vertices (packed into small integers) against the game's own glTF file, each picture's
// pixels against the committed PNG. No browser.
'use strict';
const fs = require('node:fs');
const path = require('node:path');
const zlib = require('node:zlib');

// The packages' files by asset path ("models/x.glb"), cut from the site as page.js describes them.
function packagedFiles(site) {
  const page = fs.readFileSync(path.join(site, 'page.js'), 'utf8');
  const build = JSON.parse(/const BUILD = (\{.*?\});\n/s.exec(page)[1]);
  const files = new Map();
  for (const pkg of build.packages) {
    const data = fs.readFileSync(path.join(site, pkg.file));
    let at = 0;
    for (const [p, size] of pkg.index) { files.set(p.replace(/^\/assets\//, ''), data.subarray(at, at + size)); at += size; }
  }
  return files;
}

// A model's vertices as floats, the node's matrix applied (the game's model reader's rules:
// normalised integers to -1..1 or 0..1).
const COMPONENTS = { SCALAR: 1, VEC2: 2, VEC3: 3, VEC4: 4 };
const READ = {
  5126: [4, (b, o) => b.readFloatLE(o)], 5120: [1, (b, o) => Math.max(b.readInt8(o) / 127, -1)],
  5121: [1, (b, o) => b.readUInt8(o) / 255], 5122: [2, (b, o) => Math.max(b.readInt16LE(o) / 32767, -1)],
  5123: [2, (b, o) => b.readUInt16LE(o) / 65535],
};
function vertices(json, bin) {
  const node = json.nodes.find((n) => n.mesh !== undefined);
  const m = node.matrix || [1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1];
  const out = {};
  for (const [name, index] of Object.entries(json.meshes[node.mesh].primitives[0].attributes)) {
    const a = json.accessors[index], view = json.bufferViews[a.bufferView];
    const [size, read] = READ[a.componentType], n = COMPONENTS[a.type];
    const stride = view.byteStride || size * n, at = (view.byteOffset || 0) + (a.byteOffset || 0);
    out[name] = [];
    for (let i = 0; i < a.count; i++) {
      const v = [...Array(n).keys()].map((c) => read(bin, at + i * stride + c * size));
      if (name === 'POSITION') out[name].push([0, 1, 2].map((r) => m[r] * v[0] + m[4 + r] * v[1] + m[8 + r] * v[2] + m[12 + r]));
      else out[name].push(v);
    }
  }
  return out;
}
function glbParts(glb) {
  const jsonLength = glb.readUInt32LE(12);
  return { json: JSON.parse(glb.subarray(20, 20 + jsonLength).toString('utf8')), bin: glb.subarray(20 + jsonLength + 8) };
}
function gltfParts(text) {
  const json = JSON.parse(text);
  return { json, bin: Buffer.from(/^data:[^,]*;base64,(.*)$/s.exec(json.buffers[0].uri)[1], 'base64') };
}

// The largest difference of each attribute between two models, positions against the model's size.
function modelDifference(original, packed) {
  const a = vertices(original.json, original.bin), b = vertices(packed.json, packed.bin);
  const worst = {};
  const pos = a.POSITION.flat();
  const extent = Math.max(...pos) - Math.min(...pos) || 1;
  for (const name of Object.keys(a)) {
    if (!b[name] || b[name].length !== a[name].length) { worst[name] = Infinity; continue; }
    let w = 0;
    a[name].forEach((v, i) => v.forEach((x, c) => { w = Math.max(w, Math.abs(x - b[name][i][c])); }));
    worst[name] = name === 'POSITION' ? w / extent : w;
  }
  return worst;
}

// A PNG's pixel rows, unfiltered (8-bit RGBA or RGB, the only kinds the game's pictures are).
function pngPixels(png) {
  let at = 8, width = 0, height = 0, bpp = 4;
  const idat = [];
  while (at < png.length) {
    const len = png.readUInt32BE(at), kind = png.toString('latin1', at + 4, at + 8), data = png.subarray(at + 8, at + 8 + len);
    if (kind === 'IHDR') { width = data.readUInt32BE(0); height = data.readUInt32BE(4); bpp = data[9] === 6 ? 4 : 3; }
    if (kind === 'IDAT') idat.push(data);
    at += 12 + len;
  }
  const raw = zlib.inflateSync(Buffer.concat(idat)), stride = width * bpp, out = Buffer.alloc(height * stride);
  for (let y = 0; y < height; y++) {
    const f = raw[y * (stride + 1)];
    for (let x = 0; x < stride; x++) {
      const left = x >= bpp ? out[y * stride + x - bpp] : 0, up = y ? out[(y - 1) * stride + x] : 0;
      const ul = x >= bpp && y ? out[(y - 1) * stride + x - bpp] : 0;
      const p = left + up - ul, pa = Math.abs(p - left), pb = Math.abs(p - up), pc = Math.abs(p - ul);
      const pred = [0, left, up, (left + up) >> 1, pa <= pb && pa <= pc ? left : pb <= pc ? up : ul][f];
      out[y * stride + x] = (raw[y * (stride + 1) + 1 + x] + pred) & 255;
    }
  }
  return { width, height, pixels: out };
}

module.exports = function packageChecks({ site, root, expect }) {
  const assets = path.join(root, 'assets');
  return [
    ['the packed models hold the game files\' vertices, within a 30,000th of their size', async () => {
      const files = packagedFiles(site);
      let models = 0;
      for (const f of fs.readdirSync(path.join(assets, 'models')).filter((n) => n.endsWith('.gltf'))) {
        const packed = files.get('models/' + f.replace(/\.gltf$/, '.glb'));
        if (!packed) continue;
        models++;
        const d = modelDifference(gltfParts(fs.readFileSync(path.join(assets, 'models', f), 'utf8')), glbParts(packed));
        const limits = { POSITION: 1 / 30000, NORMAL: 1 / 250, COLOR_0: 1 / 500, TEXCOORD_0: 1 / 60000 };
        for (const [name, w] of Object.entries(d))
          expect(w <= (limits[name] || 0), `${f}: ${name} differs by up to ${w} in the package`);
      }
      expect(models > 20, `only ${models} models are in the packages as binary glTF`);
    }],
    ['the packed pictures have the game files\' pixels', async () => {
      const files = packagedFiles(site);
      const names = fs.readdirSync(path.join(assets, 'pictures')).filter((n) => n.endsWith('.png'));
      for (const f of names) {
        const packed = files.get('pictures/' + f);
        expect(packed, `pictures/${f} is in no package`);
        const a = pngPixels(fs.readFileSync(path.join(assets, 'pictures', f))), b = pngPixels(packed);
        expect(a.width === b.width && a.height === b.height && a.pixels.equals(b.pixels), `pictures/${f} differs in the package`);
      }
    }],
  ];
};
