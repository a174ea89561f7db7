// Finishes the site folder from the program and the game's assets:
//  - cuts the font to the glyphs the game can show (fonttools' pyftsubset);
//  - packs the assets into two packages: what the creator's first frame needs, and the rest
//    (arena, enemies, bosses), which streams in behind it;
//  - names the program and data files by their contents (partforge.<hash>.wasm), so they can be
//    cached for good and a new build replaces only those that changed;
//  - writes a Brotli (.br) and gzip (.gz, by zopfli) copy beside each file that compresses;
//  - stamps the page with the file names and sizes and the service worker with the file list;
//  - prints the download size as served.
//   node stamp-site.mjs SITE OUT ASSETS FONT
//     OUT: the folder of partforge.js and partforge.wasm; ASSETS: the game's assets folder;
//     FONT: the full TrueType font.
import { createHash } from 'node:crypto';
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, readdirSync, renameSync, rmSync, statSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, relative } from 'node:path';
import { brotliCompressSync, constants as zc, deflateSync, inflateSync } from 'node:zlib';
import { CREATOR_SCENE, creatorScene, restAssets } from './packages.mjs';
import { quantizeModel } from './quantize-model.mjs';

const [site, out, assets, font] = process.argv.slice(2);
if (!font) { console.error('stamp-site: usage: node stamp-site.mjs SITE OUT ASSETS FONT'); process.exit(2); }

function walk(dir, base = dir, list = []) {
  for (const name of readdirSync(dir).sort()) {
    const p = join(dir, name);
    if (statSync(p).isDirectory()) walk(p, base, list);
    else list.push(relative(base, p));
  }
  return list;
}
const hashOf = (data) => createHash('sha256').update(data).digest('hex').slice(0, 16);

// ---- the font, cut to what the game can show ----------------------------------------------------
// Printable ASCII and Latin-1, common punctuation, the replacement mark the text falls back on,
// and every other character in the game's own text (assets and sources).
function cutFont() {
  const extra = new Set();
  const scan = (dir, exts) => {
    for (const f of walk(dir)) if (exts.some((e) => f.endsWith(e)))
      for (const ch of readFileSync(join(dir, f), 'utf8')) if (ch.codePointAt(0) > 0x7e) extra.add(ch);
  };
  scan(assets, ['.json']);
  scan(join(assets, '..', 'src'), ['.cpp', '.h']);
  const unicodes = ['U+0020-007E', 'U+00A0-00FF', 'U+2010-2027', 'U+2030-203A', 'U+20AC', 'U+2122', 'U+2190-2193', 'U+FFFD',
    ...[...extra].map((ch) => 'U+' + ch.codePointAt(0).toString(16).toUpperCase())];
  const dir = mkdtempSync(join(tmpdir(), 'partforge-font-'));
  try {
    const cut = join(dir, 'font.ttf');
    // stb_truetype reads outlines and metrics only: hinting and layout tables are dead weight.
    execFileSync('pyftsubset', [font, `--unicodes=${unicodes.join(',')}`, '--no-hinting', '--layout-features=',
      '--drop-tables+=GSUB,GPOS,GDEF,kern,FFTM', '--name-IDs=0,1,2,3,4,5,6', `--output-file=${cut}`], { stdio: ['ignore', 'ignore', 'inherit'] });
    return readFileSync(cut);
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
}

// ---- binary models -----------------------------------------------------------------------------
// A glTF model with its one buffer inline (base64) as a binary glTF: the same JSON and the
// buffer's bytes, its vertices packed (quantize-model.mjs), about half the size once
// compressed. Null when it has another shape.
function toGlb(text) {
  let j = JSON.parse(text);
  if (!Array.isArray(j.buffers) || j.buffers.length !== 1) return null;
  const m = /^data:[^,]*;base64,(.*)$/s.exec(j.buffers[0].uri || '');
  if (!m) return null;
  let bin = Buffer.from(m[1], 'base64');
  delete j.buffers[0].uri;
  const small = quantizeModel(j, bin);
  if (small) ({ json: j, bin } = small);
  const pad = (b, fill) => Buffer.concat([b, Buffer.alloc((4 - (b.length % 4)) % 4, fill)]);
  const json = pad(Buffer.from(JSON.stringify(j)), 0x20), data = pad(bin, 0);
  const head = Buffer.alloc(12), jh = Buffer.alloc(8), bh = Buffer.alloc(8);
  head.writeUInt32LE(0x46546c67, 0); head.writeUInt32LE(2, 4); head.writeUInt32LE(12 + 8 + json.length + 8 + data.length, 8);
  jh.writeUInt32LE(json.length, 0); jh.writeUInt32LE(0x4e4f534a, 4);  // "JSON"
  bh.writeUInt32LE(data.length, 0); bh.writeUInt32LE(0x004e4942, 4);  // "BIN"
  return Buffer.concat([head, jh, json, bh, data]);
}
// ---- pictures ------------------------------------------------------------------------------------
// A PNG with its pixels deflated "stored" (uncompressed): the same picture, which the package's
// Brotli then compresses far better than the PNG's own deflate did (and gzip about as well).
const CRC_TABLE = Array.from({ length: 256 }, (_, n) => {
  let c = n;
  for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
  return c >>> 0;
});
function crc32(data) {
  let c = 0xffffffff;
  for (const b of data) c = CRC_TABLE[(c ^ b) & 0xff] ^ (c >>> 8);
  return (c ^ 0xffffffff) >>> 0;
}
function pngChunk(kind, data) {
  const head = Buffer.alloc(8), tail = Buffer.alloc(4);
  head.writeUInt32BE(data.length, 0);
  head.write(kind, 4, 'latin1');
  tail.writeUInt32BE(crc32(Buffer.concat([head.subarray(4), data])), 0);
  return Buffer.concat([head, data, tail]);
}
function storedPng(png, name) {
  if (png.length < 8 || png.readUInt32BE(0) !== 0x89504e47) throw new Error(`${name}: not a PNG file`);
  const keep = [png.subarray(0, 8)], idat = [];
  for (let at = 8; at + 12 <= png.length;) {
    const len = png.readUInt32BE(at), kind = png.toString('latin1', at + 4, at + 8);
    if (at + 12 + len > png.length) throw new Error(`${name}: a PNG chunk runs past the end of the file`);
    if (kind === 'IDAT') idat.push(png.subarray(at + 8, at + 8 + len));
    else if (kind !== 'IEND') keep.push(png.subarray(at, at + 12 + len));
    at += 12 + len;
  }
  const pixels = inflateSync(Buffer.concat(idat));
  return Buffer.concat([...keep, pngChunk('IDAT', deflateSync(pixels, { level: 0 })), pngChunk('IEND', Buffer.alloc(0))]);
}

// The asset files as the web build packs them: models binary where that is smaller, pictures
// stored for the package's compression, and the JSON assets naming the binary files instead.
function webAssets() {
  const out = new Map();
  const renamed = new Map();
  for (const f of walk(assets)) {
    let data = readFileSync(join(assets, f));
    if (f.startsWith('models/') && f.endsWith('.gltf')) {
      const glb = toGlb(data.toString('utf8'));
      if (glb && brotliCompressSync(glb).length < brotliCompressSync(data).length) {
        const name = f.replace(/\.gltf$/, '.glb');
        renamed.set(f, name);
        out.set(name, glb);
        continue;
      }
    }
    if (f.endsWith('.png')) data = storedPng(data, f);
    out.set(f, data);
  }
  for (const [f, data] of out) {
    if (!f.endsWith('.json')) continue;
    let text = data.toString('utf8');
    const before = text;
    for (const [from, to] of renamed) text = text.split(`"${from}"`).join(`"${to}"`);
    if (f === CREATOR_SCENE) text = creatorScene(text);
    if (text !== before) out.set(f, Buffer.from(text));
  }
  return out;
}

// ---- the asset packages ---------------------------------------------------------------------------
// A package is its files one after another; its index ([path, size] in order) goes on the page.
function pack(entries) {
  const index = entries.map(([path, data]) => [path, data.length]);
  return { data: Buffer.concat(entries.map(([, data]) => data)), index };
}
const first = [['/assets-extra/fonts/DejaVuSans-Bold.ttf', cutFont()]];
const rest = [];
const files = webAssets();
const later = restAssets([...files.keys()]);
// Everything the creator's scene names, and what those files name in turn, is in the first
// package (but for its music, named as "later" tracks): a file it asked for from the later
// package would not be there when it loads.
(function checkCreatorFirst() {
  const seen = new Set([CREATOR_SCENE]), todo = [CREATOR_SCENE];
  const names = (v, out) => {
    if (typeof v === 'string') { if (files.has(v)) out.push(v); }
    else if (v && typeof v === 'object')
      for (const [k, x] of Object.entries(v)) if (k !== '_musicLater') names(x, out);  // loaded once all is in
    return out;
  };
  while (todo.length) {
    const f = todo.pop();
    for (const n of f.endsWith('.json') ? names(JSON.parse(files.get(f).toString('utf8')), []) : []) {
      if (later.has(n)) throw new Error(`stamp-site: the creator reads ${n} (through ${f}), which packages.mjs sends later`);
      if (!seen.has(n)) { seen.add(n); todo.push(n); }
    }
  }
})();
for (const [f, data] of files) (later.has(f) ? rest : first).push(['/assets/' + f, data]);

// ---- content-named files ----------------------------------------------------------------------
const named = {};
function place(role, ext, data) {
  const name = `${role}.${hashOf(data)}.${ext}`;
  writeFileSync(join(site, name), data);
  named[role + '.' + ext] = { name, size: data.length };
  return named[role + '.' + ext];
}
const firstPack = pack(first), restPack = pack(rest);
const program = place('partforge', 'js', readFileSync(join(out, 'partforge.js')));
const wasm = place('partforge', 'wasm', readFileSync(join(out, 'partforge.wasm')));
const data1 = place('partforge-first', 'data', firstPack.data);
const data2 = place('partforge-rest', 'data', restPack.data);

// The page learns the names, the sizes (for its progress bar) and the packages' indexes.
const build = {
  program: program.name, wasm: wasm.name, wasmSize: wasm.size,
  packages: [{ file: data1.name, size: data1.size, index: firstPack.index },
             { file: data2.name, size: data2.size, index: restPack.index }],
};
const pageJs = join(site, 'page.js');
const page = readFileSync(pageJs, 'utf8');
if (!page.includes('__PF_BUILD__')) throw new Error('page.js has no __PF_BUILD__ mark');
writeFileSync(pageJs, page.replace('__PF_BUILD__', JSON.stringify(build)));

// The tab's icon goes inside the page: browsers fetch a linked one again and again. The program
// and the packages are not preloaded here: page.js fetches them once the loading screen is on
// the screen, so the first paint never waits behind them.
const indexHtml = join(site, 'index.html');
const icon = readFileSync(join(site, 'icons', 'icon-192.png')).toString('base64');
writeFileSync(indexHtml, readFileSync(indexHtml, 'utf8')
  .replace('<link rel="icon" href="icons/icon-192.png">', `<link rel="icon" href="data:image/png;base64,${icon}">`));

// ---- the service worker's list, then the compressed copies -----------------------------------
const siteFiles = walk(site).filter((f) => f !== 'sw.js');
const version = createHash('sha256');
for (const f of siteFiles) version.update(f).update(readFileSync(join(site, f)));
const sw = join(site, 'sw.js');
writeFileSync(sw, readFileSync(sw, 'utf8')
  .replace('__PF_VERSION__', version.digest('hex').slice(0, 16))
  .replace('__PF_FILES__', JSON.stringify(['./', ...siteFiles.filter((f) => !f.startsWith('icons/'))])));

let raw = 0, gz = 0, br = 0;
for (const f of [...siteFiles, 'sw.js']) {
  const p = join(site, f);
  const data = readFileSync(p);
  raw += data.length;
  if (f.endsWith('.png')) { gz += data.length; br += data.length; continue; }  // already compressed
  // zopfli writes gzip that any browser reads, a twentieth smaller than zlib's best: a host that
  // sends no Brotli sends these.
  const g = execFileSync('zopfli', ['--i5', '-c', p], { maxBuffer: 64 << 20 });
  const b = brotliCompressSync(data, { params: { [zc.BROTLI_PARAM_QUALITY]: 11, [zc.BROTLI_PARAM_SIZE_HINT]: data.length } });
  gz += Math.min(g.length, data.length);
  br += Math.min(b.length, g.length, data.length);
  if (g.length < data.length) writeFileSync(p + '.gz', g);
  if (b.length < g.length && b.length < data.length) writeFileSync(p + '.br', b);
}
const mb = (n) => (n / 1e6).toFixed(2) + ' MB';
console.log(`site: ${siteFiles.length + 1} files, ${mb(raw)}; as sent ${mb(br)} with Brotli, ${mb(gz)} with gzip ` +
  `(first package ${mb(data1.size)}, the rest ${mb(data2.size)} before compression)`);
