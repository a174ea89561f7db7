// Draws the home-screen icons (committed in site/icons): a hero of three parts on the sky.
//   node webapp/make-icons.mjs
import { writeFileSync } from 'node:fs';
import { deflateSync } from 'node:zlib';

function crc32(buf) {
  let c, crc = 0xffffffff;
  for (let n = 0; n < buf.length; n++) {
    c = (crc ^ buf[n]) & 0xff;
    for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
    crc = (crc >>> 8) ^ c;
  }
  return (crc ^ 0xffffffff) >>> 0;
}
function chunk(type, data) {
  const len = Buffer.alloc(4); len.writeUInt32BE(data.length);
  const td = Buffer.concat([Buffer.from(type), data]);
  const crc = Buffer.alloc(4); crc.writeUInt32BE(crc32(td));
  return Buffer.concat([len, td, crc]);
}
function png(size, pixel) {
  const rows = [];
  for (let y = 0; y < size; y++) {
    const row = Buffer.alloc(1 + size * 4);
    for (let x = 0; x < size; x++) row.set(pixel(x / size, y / size), 1 + x * 4);
    rows.push(row);
  }
  const ihdr = Buffer.alloc(13);
  ihdr.writeUInt32BE(size, 0); ihdr.writeUInt32BE(size, 4);
  ihdr[8] = 8; ihdr[9] = 6;
  return Buffer.concat([Buffer.from([137, 80, 78, 71, 13, 10, 26, 10]), chunk('IHDR', ihdr),
    chunk('IDAT', deflateSync(Buffer.concat(rows), { level: 9 })), chunk('IEND', Buffer.alloc(0))]);
}
const box = (u, v, x0, y0, x1, y1) => u >= x0 && u < x1 && v >= y0 && v < y1;
function pixel(u, v) {
  // Parts stay inside the middle 60 %, the safe zone of a maskable icon.
  if (box(u, v, 0.42, 0.22, 0.58, 0.38)) return [255, 214, 102, 255];   // head
  if (box(u, v, 0.36, 0.40, 0.64, 0.62)) return [230, 84, 64, 255];     // body
  if (box(u, v, 0.26, 0.42, 0.34, 0.58) || box(u, v, 0.66, 0.42, 0.74, 0.58)) return [230, 84, 64, 255];  // arms
  if (box(u, v, 0.38, 0.64, 0.48, 0.80) || box(u, v, 0.52, 0.64, 0.62, 0.80)) return [60, 70, 160, 255];  // legs
  if (v > 0.80) return [96, 176, 86, 255];                                // meadow
  const t = v / 0.8;
  return [Math.round(79 + 80 * t), Math.round(159 + 60 * t), Math.round(224 + 20 * t), 255];  // sky
}
for (const size of [192, 512]) writeFileSync(new URL(`site/icons/icon-${size}.png`, import.meta.url), png(size, pixel));
