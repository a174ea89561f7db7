// Finishes the site folder: stamps the service worker with the list of files and a version made
// from their contents, and prints the download size as served (gzip-compressed).
import { createHash } from 'node:crypto';
import { readFileSync, readdirSync, statSync, writeFileSync } from 'node:fs';
import { join, relative } from 'node:path';
import { gzipSync } from 'node:zlib';

const site = process.argv[2];
const files = [];
(function walk(dir) {
  for (const name of readdirSync(dir).sort()) {
    const p = join(dir, name);
    if (statSync(p).isDirectory()) walk(p);
    else files.push(relative(site, p));
  }
})(site);

const hash = createHash('sha256');
const cached = files.filter((f) => f !== 'sw.js');
let raw = 0, gz = 0;
for (const f of cached) {
  const data = readFileSync(join(site, f));
  hash.update(f).update(data);
  raw += data.length;
  gz += gzipSync(data, { level: 9 }).length;
}
const sw = join(site, 'sw.js');
writeFileSync(sw, readFileSync(sw, 'utf8')
  .replace('__PF_VERSION__', hash.digest('hex').slice(0, 16))
  .replace('__PF_FILES__', JSON.stringify(['./', ...cached])));
const mb = (n) => (n / 1e6).toFixed(2) + ' MB';
console.log(`site: ${cached.length} files, ${mb(raw)}, ${mb(gz)} gzip-compressed (the budget is 2.50 MB)`);
