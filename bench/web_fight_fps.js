// Frames per second of a fight in headless chromium (SwiftShader), at phone sizes and pixel
// ratios, with the built-in player fighting (?autoplay=1&scene=Game). Not a test.
//   ./web
//   PF_NODE_MODULES=~/.cache/partforge-web/npm/node_modules node bench/web_fight_fps.js [SECONDS] [QUERY]
// PF_PHONES="390x844@1,390x844@3" measures other sizes.
// For each size: the frames drawn per wall-clock second over SECONDS (default 10) once the fight
// has run 8 s, the slowest second among them, and the scene's internal resolution at the end
// (data-render-scale on the page: the share of the canvas's pixels the 3D scene is drawn at).
// QUERY is added to the address, e.g. '&render-scale=1' to draw the 3D scene at full size.
'use strict';
const path = require('node:path');
const { root, startServer, launchChromium } = require('./web_common');

const seconds = Number(process.argv[2] || 10);
const extra = process.argv[3] || '';
// The sizes: PF_PHONES="WxH@RATIO,..." in place of these.
const phones = process.env.PF_PHONES
  ? process.env.PF_PHONES.split(',').map((p) => {
    const m = /^(\d+)x(\d+)@([\d.]+)$/.exec(p);
    if (!m) throw new Error(`PF_PHONES: '${p}' is not WxH@RATIO`);
    return { width: +m[1], height: +m[2], deviceScaleFactor: +m[3] };
  })
  : [
    { width: 390, height: 844, deviceScaleFactor: 3 },
    { width: 412, height: 915, deviceScaleFactor: 2.625 },
    { width: 768, height: 1024, deviceScaleFactor: 2 },
  ];
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

async function fight(browser, url, phone) {
  const page = await browser.newPage();
  await page.setViewport({ ...phone, isMobile: true, hasTouch: true });
  await page.goto(url + '?autoplay=1&scene=Game&seed=3' + extra, { waitUntil: 'load' });
  await page.waitForFunction(() => document.body.dataset.scene === 'Game' || document.body.dataset.error,
    { timeout: 120000, polling: 100 });
  const error = await page.evaluate(() => document.body.dataset.error);
  if (error) throw new Error(error);
  await sleep(8000);  // the automatic scale finds its step
  const perSecond = [];
  let last = await page.evaluate(() => Module.pfFrames);
  for (let i = 0; i < seconds; i++) {
    const t0 = Date.now();
    await sleep(1000);
    const now = await page.evaluate(() => Module.pfFrames);
    perSecond.push(((now - last) * 1000) / (Date.now() - t0));
    last = now;
  }
  const scale = await page.evaluate(() => document.body.dataset.renderScale || '1');
  const canvas = await page.evaluate(() => [document.getElementById('canvas').width, document.getElementById('canvas').height]);
  await page.close();
  const mean = perSecond.reduce((a, b) => a + b, 0) / perSecond.length;
  return { mean, slowest: Math.min(...perSecond), scale: Number(scale), canvas };
}

(async () => {
  const { server, url } = await startServer(path.join(root, 'build-web/site'));
  const browser = await launchChromium();
  try {
    for (const p of phones) {
      const r = await fight(browser, url, p);
      const [w, h] = r.canvas;
      console.log(`${p.width} x ${p.height} @${p.deviceScaleFactor} (canvas ${w} x ${h}): ` +
        `${r.mean.toFixed(1)} fps over ${seconds} s, slowest second ${r.slowest.toFixed(1)}; ` +
        `3D scene at ${r.scale.toFixed(2)} (${Math.round(w * r.scale)} x ${Math.round(h * r.scale)})`);
    }
  } finally {
    await browser.close();
    server.kill();
  }
})().catch((e) => { console.error('web_fight_fps: ' + (e && e.message ? e.message : e)); process.exit(1); });
