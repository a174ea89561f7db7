// The first drawn frame of the creator: in headless chromium (SwiftShader) from navigation, and
// in the desktop program (offscreen driver) from process start, on this machine. Not a test.
//   ./web && cmake --build build --target partforge
//   PF_NODE_MODULES=~/.cache/partforge-web/npm/node_modules node bench/web_first_frame.js [RUNS]
// Prints the median and the range of each, and the site's download size as served (Brotli, gzip).
'use strict';
const { spawnSync } = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { root, startServer, launchChromium } = require('./web_common');

const runs = Number(process.argv[2] || 5);
const median = (a) => [...a].sort((x, y) => x - y)[a.length >> 1];
const range = (a) => `${Math.min(...a).toFixed(0)}-${Math.max(...a).toFixed(0)} ms`;

// Each file of the site once, as the server sends it: its .br (or .gz) copy where the build wrote one.
function siteSize(ext) {
  let n = 0;
  (function walk(dir) {
    for (const name of fs.readdirSync(dir)) {
      const p = path.join(dir, name);
      if (fs.statSync(p).isDirectory()) walk(p);
      else if (!/\.(br|gz)$/.test(name)) n += fs.statSync([p + ext, p + '.gz', p].find((f) => fs.existsSync(f))).size;
    }
  })(path.join(root, 'build-web/site'));
  return n;
}

async function web() {
  const { server, url } = await startServer(path.join(root, 'build-web/site'));
  const times = [];
  try {
    for (let i = 0; i < runs; i++) {
      const browser = await launchChromium();
      const page = await browser.newPage();
      await page.setViewport({ width: 540, height: 960, deviceScaleFactor: 1 });  // the desktop window's size
      await page.goto(url + '?seed=1');
      await page.waitForFunction(() => document.body.dataset.firstFrame, { timeout: 60000 });
      times.push(await page.evaluate(() => +document.body.dataset.firstFrame));
      await browser.close();
    }
  } finally {
    server.kill();
  }
  return times;
}

function desktop() {
  const times = [];
  const env = { ...process.env, SDL_VIDEODRIVER: 'offscreen', ALSOFT_DRIVERS: 'null' };
  const data = fs.mkdtempSync(path.join(os.tmpdir(), 'partforge-bench-data-'));
  for (let i = 0; i < runs; i++) {
    const t0 = process.hrtime.bigint();
    const r = spawnSync(path.join(root, 'build/partforge'), ['--frames', '1', '--seed', '1', '--data-dir', data], { env });
    if (r.status !== 0) throw new Error('partforge: ' + r.stderr);
    times.push(Number(process.hrtime.bigint() - t0) / 1e6);
  }
  fs.rmSync(data, { recursive: true, force: true });
  return times;
}

(async () => {
  console.log(`site download: ${(siteSize('.br') / 1e6).toFixed(2)} MB with Brotli, ${(siteSize('.gz') / 1e6).toFixed(2)} MB with gzip`);
  const d = desktop();
  console.log(`desktop, start to exit after the first frame: median ${median(d).toFixed(0)} ms (${range(d)}, ${runs} runs)`);
  const w = await web();
  console.log(`chromium, navigation to the first frame: median ${median(w).toFixed(0)} ms (${range(w)}, ${runs} runs)`);
})();
