// The web build's first visit over a slow phone link (1.6 Mbit/s down, 150 ms latency, through
// DevTools' Network.emulateNetworkConditions) in headless chromium, each run with an empty
// browser profile: the time from navigation to the creator's first drawn frame, to the rest of
// the assets being in, and the bytes sent, counted from the server's own log. Not a test.
//   ./web
//   PF_NODE_MODULES=~/.cache/partforge-web/npm/node_modules node bench/web_slow_link.js [RUNS] [--plain]
//     --plain: a host that sends gzip only and no ETags (webapp/serve.mjs --plain)
//   PF_WEB_SITE=DIR measures another build's site folder instead of build-web/site.
'use strict';
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { root, startServer, launchChromium } = require('./web_common');

const site = process.env.PF_WEB_SITE || path.join(root, 'build-web/site');  // another build's site to compare
const runs = Number(process.argv.find((a) => /^\d+$/.test(a)) || 3);
const plain = process.argv.includes('--plain');
const LINK = { offline: false, latency: 150, downloadThroughput: 1.6e6 / 8, uploadThroughput: 0.75e6 / 8 };
const median = (a) => [...a].sort((x, y) => x - y)[a.length >> 1];
const span = (a, f) => `median ${f(median(a))} (${f(Math.min(...a))}-${f(Math.max(...a))}, ${a.length} runs)`;

(async () => {
  const logDir = fs.mkdtempSync(path.join(os.tmpdir(), 'partforge-bench-log-'));
  const log = path.join(logDir, 'log.jsonl');
  const { server, url } = await startServer(site, ['--log', log].concat(plain ? ['--plain'] : []));
  const first = [], rest = [], bytes = [];
  try {
    for (let i = 0; i < runs; i++) {
      const browser = await launchChromium();
      // A service worker's own downloads take the same link (the page's emulation leaves them out).
      browser.on('targetcreated', async (t) => {
        if (t.type() !== 'service_worker') return;
        try {
          const sw = await t.createCDPSession();
          await sw.send('Network.enable');
          await sw.send('Network.emulateNetworkConditions', LINK);
        } catch (e) { /* the worker went before it was reached */ }
      });
      const page = await browser.newPage();
      await page.setViewport({ width: 390, height: 844, deviceScaleFactor: 2, isMobile: true, hasTouch: true });
      const cdp = await page.target().createCDPSession();
      await cdp.send('Network.enable');
      await cdp.send('Network.emulateNetworkConditions', LINK);
      fs.writeFileSync(log, '');
      await page.goto(url + '?seed=1');
      await page.waitForFunction(() => document.body.dataset.firstFrame, { timeout: 120000, polling: 50 });
      first.push(await page.evaluate(() => +document.body.dataset.firstFrame));
      await page.waitForFunction(() => !Module.pfAssetsReady || Module.pfAssetsReady(), { timeout: 120000, polling: 50 });
      rest.push(await page.evaluate(() => performance.now()));
      await browser.close();
      bytes.push(fs.readFileSync(log, 'utf8').split('\n').filter(Boolean).reduce((n, l) => n + JSON.parse(l).bytes, 0));
    }
  } finally {
    server.kill();
    fs.rmSync(logDir, { recursive: true, force: true });
  }
  const s = (ms) => (ms / 1000).toFixed(1) + ' s';
  console.log(`link: 1.6 Mbit/s, 150 ms; host: ${plain ? 'plain (gzip, no ETags)' : 'Brotli and ETags'}`);
  console.log(`first drawn creator frame: ${span(first, s)}`);
  console.log(`every asset in (the arena can load): ${span(rest, s)}`);
  console.log(`sent up to then: ${span(bytes, (n) => (n / 1e6).toFixed(2) + ' MB')}`);
})();
