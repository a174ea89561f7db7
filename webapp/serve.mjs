// Serves the site folder over HTTP, the way a good static host does: the Brotli or gzip copy that
// the build wrote beside each file when the browser takes it, a strong ETag (a hash of the bytes
// sent) answered by 304 when the browser already holds it, and the files whose names carry their
// content hash (partforge.<hash>.wasm, ...) as immutable, so a second visit asks only for the
// page's own small files.
//   node webapp/serve.mjs SITE [--host H] [--port P] [--plain] [--log FILE]
//     --port 0     any free port
//     --plain      a plain host: gzip made on the fly, no ETag, no caching headers, never 304
//     --log FILE   one JSON line per response: method, path, status, encoding, bytes on the wire
// Prints "serving http://H:P/" once it listens.
import { createHash } from 'node:crypto';
import { appendFileSync, writeFileSync } from 'node:fs';
import { readFile, stat } from 'node:fs/promises';
import { createServer } from 'node:http';
import { extname, join, normalize, sep } from 'node:path';
import { gzipSync } from 'node:zlib';

const args = process.argv.slice(2);
const site = args[0];
if (!site) { console.error('serve: usage: node serve.mjs SITE [--host H] [--port P] [--plain] [--log FILE]'); process.exit(2); }
const opt = (name, dflt) => { const i = args.indexOf(name); return i >= 0 ? args[i + 1] : dflt; };
const host = opt('--host', '127.0.0.1');
const port = Number(opt('--port', '8080'));
const plain = args.includes('--plain');
const logFile = opt('--log', '');
if (logFile) writeFileSync(logFile, '');
const types = {
  '.html': 'text/html; charset=utf-8', '.js': 'text/javascript; charset=utf-8', '.css': 'text/css; charset=utf-8',
  '.wasm': 'application/wasm', '.data': 'application/octet-stream', '.png': 'image/png',
  '.webmanifest': 'application/manifest+json', '.json': 'application/json', '.woff2': 'font/woff2',
};
// A file named by its contents never changes under its name.
const HASHED = /\.[0-9a-f]{12,}\.[a-z0-9]+$/;

// What was read of each file: its modification time and size, and its bodies by encoding. Kept
// for the server's life; a file whose time or size changed is read again. Callers must not
// change a body they are handed.
const files = new Map();
async function variants(file) {
  const st = await stat(file);
  if (!st.isFile()) throw Object.assign(new Error('not a file'), { code: 'EISDIR' });
  const known = files.get(file);
  if (known && known.mtime === st.mtimeMs && known.size === st.size) return known;
  const raw = await readFile(file);
  const v = { mtime: st.mtimeMs, size: st.size, bodies: { identity: raw } };
  for (const [enc, ext] of [['br', '.br'], ['gzip', '.gz']]) {
    try { v.bodies[enc] = await readFile(file + ext); } catch (e) { /* the build wrote none */ }
  }
  if (!v.bodies.gzip && !/\.(png|br|gz)$/.test(file)) v.bodies.gzip = gzipSync(raw, { level: 9 });
  const hash = createHash('sha256').update(raw).digest('hex').slice(0, 20);
  v.etag = (enc) => `"${hash}${enc === 'identity' ? '' : '-' + enc}"`;
  files.set(file, v);
  return v;
}

function pickEncoding(v, accept) {
  const takes = (enc) => new RegExp(`\\b${enc}\\b`).test(accept || '');
  if (!plain && v.bodies.br && takes('br')) return 'br';
  if (v.bodies.gzip && takes('gzip')) return 'gzip';
  return 'identity';
}

function matches(ifNoneMatch, etag) {
  if (!ifNoneMatch) return false;
  return ifNoneMatch.split(',').map((t) => t.trim().replace(/^W\//, '')).some((t) => t === etag || t === '*');
}

// Bytes each connection had written when its last response ended, to log each response's share.
const written = new WeakMap();
function log(req, res, path) {
  if (!logFile) return;
  res.on('finish', () => {
    const enc = res.pfEncoding || 'identity';
    const sock = req.socket;
    const before = written.get(sock) || 0;
    // A response still in the socket's buffer is not yet counted in bytesWritten.
    const now = sock.bytesWritten + (sock.writableLength || 0);
    written.set(sock, now);
    appendFileSync(logFile, JSON.stringify({ method: req.method, path, status: res.statusCode, enc, bytes: now - before }) + '\n');
  });
}

const server = createServer(async (req, res) => {
  let path = '?';
  try {
    path = decodeURIComponent(new URL(req.url, 'http://x').pathname);
    log(req, res, path);
    if (req.method !== 'GET' && req.method !== 'HEAD') { res.writeHead(405, { Allow: 'GET, HEAD' }).end(); return; }
    if (path.endsWith('/')) path += 'index.html';
    const file = normalize(join(site, path));
    if (!file.startsWith(normalize(site) + sep) || /\.(br|gz)$/.test(file)) { res.writeHead(404).end(); return; }
    const v = await variants(file);
    const enc = pickEncoding(v, req.headers['accept-encoding']);
    const body = v.bodies[enc];
    const headers = { 'Content-Type': types[extname(file)] || 'application/octet-stream', Vary: 'Accept-Encoding' };
    if (enc !== 'identity') headers['Content-Encoding'] = enc;
    res.pfEncoding = enc;
    if (!plain) {
      headers.ETag = v.etag(enc);
      headers['Cache-Control'] = HASHED.test(file) ? 'public, max-age=31536000, immutable' : 'no-cache';
      if (matches(req.headers['if-none-match'], headers.ETag)) {
        delete headers['Content-Type'];
        res.writeHead(304, headers).end();
        return;
      }
    }
    headers['Content-Length'] = body.length;
    res.writeHead(200, headers);
    res.end(req.method === 'HEAD' ? undefined : body);
  } catch (e) {
    const missing = e.code === 'ENOENT' || e.code === 'EISDIR' || e instanceof URIError;
    res.writeHead(missing ? 404 : 500, { 'Content-Type': 'text/plain' }).end(missing ? 'not found\n' : 'server error\n');
  }
});
server.listen(port, host, () => {
  const a = server.address();
  console.log(`serving http://${a.address}:${a.port}/`);
});
