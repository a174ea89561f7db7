// Plays the web build by touch, one command at a time, so that a person (or a session) can look at
// each picture before choosing the next touch. Debian's chromium runs headless at a phone's size;
// touches go through CDP Input.dispatchTouchEvent, keys through the page. Commands come one a line
// on stdin (a FIFO works: the browser stays open between commands); each answers one line on
// stdout. Places are fractions of the screen (0..1 from the top left), times in milliseconds.
//
//   ./web
//   mkfifo /tmp/pf-touch; tail -f /tmp/pf-touch | \
//     PF_NODE_MODULES=~/.cache/partforge-web/npm/node_modules node tools/playtest/touch-fight.js OUTDIR [WxH@RATIO]
//   echo 'tap 0.5 0.86' > /tmp/pf-touch
//
// Commands:
//   tap X Y [MS]              a finger down and up (default 110 ms)
//   drag X0 Y0 X1 Y1 [MS]     a finger moved from one place to another (default 500 ms)
//   stick DEG MS [X Y]        a thumb put down (default 0.5, 0.8) and pulled toward DEG (0 up the
//                             screen, 90 right) by 12 % of the width, held for MS, then lifted
//   key NAME                  a key press (Escape pauses and resumes a fight)
//   go DEG MS NAME            resume, stick DEG MS, picture NAME, pause again: one look-and-steer step
//   shot NAME                 a picture OUTDIR/NN-NAME.png
//   wait MS | state | quit    wait; print the page's scene and error; close the browser
'use strict';
const fs = require('node:fs');
const path = require('node:path');
const readline = require('node:readline');
const { root, startServer, launchChromium } = require('../../bench/web_common');

const out = process.argv[2];
if (!out) {
  console.error('usage: touch-fight.js OUTDIR [WxH@RATIO]');
  process.exit(2);
}
const size = /^(\d+)x(\d+)@([\d.]+)$/.exec(process.argv[3] || '390x844@3');
if (!size) {
  console.error(`touch-fight: '${process.argv[3]}' is not WxH@RATIO`);
  process.exit(2);
}
const phone = { width: +size[1], height: +size[2], deviceScaleFactor: +size[3] };
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
fs.mkdirSync(out, { recursive: true });

let page, cdp, shots = 0;
const at = (fx, fy) => ({ x: Number(fx) * phone.width, y: Number(fy) * phone.height, id: 1 });
const touch = (type, points) => cdp.send('Input.dispatchTouchEvent', { type, touchPoints: points });

async function drag(x0, y0, x1, y1, ms) {
  await touch('touchStart', [at(x0, y0)]);
  const steps = Math.max(2, Math.round(ms / 30));
  for (let i = 1; i <= steps; i++) {
    await sleep(ms / steps);
    const t = i / steps;
    await touch('touchMove', [at(+x0 + (x1 - x0) * t, +y0 + (y1 - y0) * t)]);
  }
  await touch('touchEnd', []);
}

async function stick(deg, ms, x = 0.5, y = 0.8) {
  const r = 0.12, a = (Number(deg) * Math.PI) / 180;
  const x1 = +x + r * Math.sin(a), y1 = +y - (r * Math.cos(a) * phone.width) / phone.height;
  await touch('touchStart', [at(x, y)]);
  for (let i = 1; i <= 4; i++) {
    await sleep(20);
    await touch('touchMove', [at(+x + (x1 - x) * (i / 4), +y + (y1 - y) * (i / 4))]);
  }
  const end = Date.now() + Number(ms);
  while (Date.now() < end) {  // a held thumb still moves a little
    await sleep(60);
    await touch('touchMove', [at(x1, y1)]);
  }
  await touch('touchEnd', []);
}

async function shot(name) {
  const file = path.join(out, `${String(++shots).padStart(2, '0')}-${name.replace(/[^\w.-]/g, '_')}.png`);
  // At 0.4 of the device's pixels: a full-size picture takes long enough for the fight to move on.
  await page.screenshot({ path: file, clip: { x: 0, y: 0, width: phone.width, height: phone.height, scale: 0.4 } });
  return file;
}

async function run(words) {
  const [cmd, ...a] = words;
  switch (cmd) {
    case 'tap': await touch('touchStart', [at(a[0], a[1])]); await sleep(Number(a[2] || 110));
      await touch('touchEnd', []); return 'ok';
    case 'drag': await drag(+a[0], +a[1], +a[2], +a[3], Number(a[4] || 500)); return 'ok';
    case 'stick': await stick(a[0], a[1], a[2], a[3]); return 'ok';
    case 'key': await page.keyboard.press(a[0]); return 'ok';
    case 'go': await page.keyboard.press('Escape'); await stick(a[0], a[1]);
      { const f = await shot(a[2] || 'look'); await page.keyboard.press('Escape'); return f; }
    case 'shot': return shot(a[0] || 'look');
    case 'wait': await sleep(Number(a[0])); return 'ok';
    case 'state': return JSON.stringify(await page.evaluate(() => ({ ...document.body.dataset })));
    default: throw new Error(`unknown command '${cmd}'`);
  }
}

(async () => {
  const { server, url } = await startServer(path.join(root, 'build-web/site'));
  const browser = await launchChromium();
  const finish = async () => { await browser.close(); server.kill(); process.exit(0); };
  try {
    page = await browser.newPage();
    await page.setViewport({ ...phone, isMobile: true, hasTouch: true });
    cdp = await page.target().createCDPSession();
    // A fresh profile each run: a fresh save. The scene is drawn at the canvas's full size.
    await page.goto(url + '?render-scale=1', { waitUntil: 'load' });
    await page.waitForFunction(() => document.body.dataset.scene || document.body.dataset.error,
      { timeout: 120000, polling: 100 });
    console.log('ready ' + JSON.stringify(await page.evaluate(() => ({ ...document.body.dataset }))));
    for await (const line of readline.createInterface({ input: process.stdin })) {
      const words = line.trim().split(/\s+/).filter(Boolean);
      if (!words.length) continue;
      if (words[0] === 'quit') break;
      try {
        console.log(await run(words));
      } catch (e) {
        console.log('error: ' + (e && e.message ? e.message : e));
      }
    }
  } finally {
    await finish();
  }
})().catch((e) => { console.error('touch-fight: ' + (e && e.message ? e.message : e)); process.exit(1); });
