// The web build played in the system's chromium through the DevTools protocol, on a page served
// from localhost: one browser, the checks in order, a closing "N passed, N failed" line.
//   node tests/web/browser_test.js http://127.0.0.1:PORT/
// PF_NODE_MODULES: where puppeteer-core and lighthouse are installed. PF_WEB_SITE: the site folder,
// PF_WEB_SERVE: webapp/serve.mjs (the byte counts run servers of their own). PF_WEB_SHOTS: a
// folder for screenshots.
'use strict';
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const puppeteer = require(path.join(process.env.PF_NODE_MODULES || '', 'puppeteer-core'));
const { decodePng, colourCount } = require('./png');
const delivery = require('./delivery_checks');
const packageChecks = require('./package_checks');

const base = process.argv[2];
const shots = process.env.PF_WEB_SHOTS || '';
const chromium = process.env.PF_CHROMIUM || '/usr/bin/chromium';
// A phone held upright (CSS pixels) at a phone's pixel ratio.
const PHONE = { width: 390, height: 844, deviceScaleFactor: 2, isMobile: true, hasTouch: true };
// Where the creator's three platforms offer their parts, as fractions of the canvas: a tap that
// took nothing tries a little higher, then lower, then lower still (the parts bob and differ in
// height; the heads sit lowest).
const ZONES = [[0.23, 0.78], [0.5, 0.78], [0.77, 0.78]];
const TRY_DY = [0, -0.025, 0.025, 0.05];
const PLAY = [0.5, 0.9];
const BUY_LEG = [0.27, 0.76];
const SETTINGS = [0.89, 0.05];
const PRIVACY = [0.5, 0.59];
// The arena's start panel: Play sits 300 reference units above the bottom; the pause panel's
// Resume 240 units above the middle (the 1080 x 1920 reference scales by min(w/1080, h/1920)).
const ARENA_PLAY = [0.5, 0.872];
const RESUME = [0.5, 0.397];
const LONG = Number(process.env.PF_WEB_WAIT_MS || 60000);

let passed = 0, failed = 0;
// PF_WEB_ONLY=regex runs only the checks whose names match (while working on one).
const only = process.env.PF_WEB_ONLY ? new RegExp(process.env.PF_WEB_ONLY) : null;
async function check(name, fn) {
  if (only && !only.test(name)) return;
  const t0 = Date.now();
  try {
    await fn();
    passed++;
    console.log(`ok   ${name} (${((Date.now() - t0) / 1000).toFixed(1)} s)`);
  } catch (e) {
    failed++;
    console.log(`FAIL ${name}: ${e && e.message ? e.message : e}`);
  }
}
function expect(cond, what) { if (!cond) throw new Error(what); }
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
// Waits for the game's clock to move on: on a slow machine frames come slower and game time
// runs behind the wall clock, so waits for animations are counted in game seconds.
async function gameSeconds(page, seconds) {
  const start = await page.evaluate(() => Module.pfGameTime || 0);
  await page.waitForFunction((t) => (Module.pfGameTime || 0) >= t, { timeout: LONG, polling: 50 }, start + seconds);
}

async function openGame(context, query, options = {}) {
  const page = await context.newPage();
  page.pfErrors = [];
  page.on('console', (m) => { if (/^partforge: /.test(m.text())) page.pfErrors.push(m.text()); });
  page.on('pageerror', (e) => page.pfErrors.push(String(e && e.message ? e.message : e)));
  await page.setViewport(options.viewport || PHONE);
  if (options.insets) {
    const cdp = await page.target().createCDPSession();
    await cdp.send('Emulation.setSafeAreaInsetsOverride', { insets: options.insets });
    page.pfInsetTop = options.insets.top;
  }
  if (options.noStorage)
    await page.evaluateOnNewDocument(() => {
      // As in a private window that keeps nothing: no IndexedDB at all.
      Object.defineProperty(window, 'indexedDB', { get: () => undefined, configurable: true });
    });
  if (options.oneContext)
    await page.evaluateOnNewDocument(() => {
      // As a browser that gives a page one WebGL context only: the scene's canvas gets none.
      const get = HTMLCanvasElement.prototype.getContext;
      HTMLCanvasElement.prototype.getContext = function (...a) { return this.id === 'pf-scene' ? null : get.apply(this, a); };
    });
  await page.goto(base + (query || ''), { waitUntil: 'load' });
  return page;
}

async function waitScene(page, name) {
  try {
    await page.waitForFunction((n) => document.body.dataset.scene === n || document.body.dataset.error,
      { timeout: LONG, polling: 100 }, name);
  } catch (e) {
    throw new Error(`scene ${name} never came (data-scene '${await page.evaluate(() => document.body.dataset.scene)}')`);
  }
  const error = await page.evaluate(() => document.body.dataset.error);
  expect(!error, 'the page shows an error: ' + error);
}

async function shot(page, name) {
  const png = Buffer.from(await page.screenshot({ type: 'png' }));
  if (shots) fs.writeFileSync(path.join(shots, name + '.png'), png);
  return decodePng(png);
}

// A tap by the protocol's touch events at a fraction of the canvas. A touch held for 0.1 s
// starts a drag in the creator, so the finger lifts at once.
async function tap(page, [fx, fy]) {
  const r = await page.evaluate(() => { const b = document.getElementById('canvas').getBoundingClientRect(); return [b.left, b.top, b.width, b.height]; });
  const x = r[0] + fx * r[2], y = r[1] + fy * r[3];
  const cdp = await page.target().createCDPSession();
  await cdp.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: [{ x, y, id: 1 }] });
  await cdp.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
  await cdp.detach();
}

// A file of the game's data folder as the browser's storage holds it (null when absent).
function storedFile(page, name) {
  return page.evaluate((file) => new Promise((resolve) => {
    const open = indexedDB.open('/data');
    open.onerror = () => resolve(null);
    open.onsuccess = () => {
      const db = open.result;
      if (!db.objectStoreNames.contains('FILE_DATA')) { db.close(); return resolve(null); }
      const get = db.transaction('FILE_DATA').objectStore('FILE_DATA').get('/data/' + file);
      get.onsuccess = () => {
        db.close();
        const v = get.result;
        resolve(v && v.contents ? new TextDecoder().decode(v.contents) : null);
      };
      get.onerror = () => { db.close(); resolve(null); };
    };
  }), name);
}

async function waitStored(page, name, pred, what) {
  for (let i = 0; i < 100; i++) {
    const text = await storedFile(page, name);
    if (text !== null && pred(text)) return text;
    await sleep(100);
  }
  throw new Error(`${name} in the browser's storage never ${what}`);
}

// The prompt at the top of the creator ("Select Legs", "Select Body", ...), as pixels.
async function promptPixels(page) {
  const w = PHONE.width, h = PHONE.height;
  const top = page.pfInsetTop || 0;  // the prompt sits below a notch
  const png = await page.screenshot({ type: 'png', clip: { x: w * 0.2, y: top + (h - top) * 0.08, width: w * 0.6, height: h * 0.04 } });
  return Buffer.from(png).toString('base64');
}

// Chooses legs, body and head by three taps. The parts spin and bob, so a tap can meet the
// platform instead: a tap that changed nothing is repeated (at most four times).
async function makeHero(page, tag) {
  await gameSeconds(page, 2);  // the creator shows itself and the offered parts grow in
  let taps = 0;
  for (let i = 0; i < 3; i++) {
    const before = await promptPixels(page);
    for (let attempt = 0; ; attempt++) {
      // On a busy machine a bobbing part can slip past a tap more than once: the heights repeat.
      expect(attempt < 5, `the part of zone ${i + 1} was not taken by ${attempt} taps`);
      await tap(page, [ZONES[i][0], ZONES[i][1] + TRY_DY[attempt % TRY_DY.length]]);
      taps++;
      await gameSeconds(page, 2.5);
      if ((await promptPixels(page)) !== before) break;
      console.log(`     zone ${i + 1}: tap ${attempt + 1} changed nothing`);
    }
    if (shots) await shot(page, `${tag}-tap${i + 1}`);
  }
  if (taps > 3) console.log(`     the hero took ${taps} taps`);
}

// The hero made, maybe a leg bought, and play pressed.
async function makeHeroAndPlay(page, tag, buyLeg = false) {
  await makeHero(page, tag);
  if (buyLeg) {
    await tap(page, BUY_LEG);  // spends the starting money: the progress is no longer the default
    await gameSeconds(page, 1);
  }
  await tap(page, PLAY);
  await waitScene(page, 'Game');
}

(async () => {
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'partforge-chromium-'));
  const args = ['--headless=new', '--use-gl=angle', '--use-angle=swiftshader', '--enable-unsafe-swiftshader',
    '--disable-background-networking', '--disable-component-update', '--no-first-run', '--disable-sync',
    `--user-data-dir=${profile}`, `--host-resolver-rules=MAP ${delivery.LAN_HOST} 127.0.0.1`];
  if (process.geteuid && process.geteuid() === 0) args.push('--no-sandbox');  // chromium refuses root otherwise
  const browser = await puppeteer.launch({ executablePath: chromium, headless: true, args, ignoreDefaultArgs: ['--headless'] });
  let page = null;
  try {
    const context = browser.defaultBrowserContext();
    await check('the page loads and the creator draws', async () => {
      page = await openGame(context, '?seed=3');
      await waitScene(page, 'CharacterCreator');
      await page.waitForFunction(() => document.body.dataset.firstFrame, { timeout: LONG });
      const first = await page.evaluate(() => +document.body.dataset.firstFrame);
      console.log(`     first frame of the creator ${first} ms after navigation`);
      await gameSeconds(page, 1.5);
      const img = await shot(page, 'creator');
      expect(img.width === PHONE.width * PHONE.deviceScaleFactor, `screenshot ${img.width} px wide`);
      const colours = colourCount(img);
      expect(colours > 150, `only ${colours} colours on the screen: not the scene`);
      expect(page.pfErrors.length === 0, page.pfErrors.join('; '));
    });
    await check('the sound opens at the first touch, and the creator\'s music plays once the rest of the assets is in', async () => {
      expect(page, 'no page');
      await page.waitForFunction(() => Module.pfAssetsReady(), { timeout: LONG });
      await gameSeconds(page, 0.5);
      const before = await page.evaluate(() => Module.pfSound());
      expect(before.length === 0, `the start opened the sound device before any touch: ${JSON.stringify(before)}`);
      await tap(page, [0.5, 0.2]);  // the sky over the hero: a touch that does nothing else
      // The page's OpenAL sources: the music's plays (AL_PLAYING) on a queue of streamed buffers.
      await page.waitForFunction(() => Object.values(AL.contexts).some((c) => c && Object.values(c.sources)
        .some((s) => s.state === 0x1012 && s.bufQueue.length > 1)), { timeout: 5000 });
      const t0 = await page.evaluate(() => Module.pfSound());
      await sleep(500);
      const t1 = await page.evaluate(() => Module.pfSound());
      expect(t1.length === 1 && t1[0].state === 'running' && t1[0].playing >= 1 && t1[0].time > t0[0].time,
        `after the touch the sound is ${JSON.stringify(t0)} then ${JSON.stringify(t1)}`);
    });
    await check('three taps make the hero, play starts level 1 and the log keeps it', async () => {
      expect(page, 'no page');
      await makeHeroAndPlay(page, 'stored', true);
      await gameSeconds(page, 1);
      await shot(page, 'game');
      const fps = await page.evaluate(() => Module.pfFrames / Module.pfGameTime);
      console.log(`     ${fps.toFixed(1)} frames a game second so far`);
      await waitStored(page, 'analytics.jsonl', (t) => t.includes('"LevelStart1"'), 'held "LevelStart1"');
      expect(page.pfErrors.length === 0, page.pfErrors.join('; '));
    });
    await check('a page hidden during a fight comes back paused, and Resume goes on', async () => {
      expect(page, 'no page');
      await tap(page, ARENA_PLAY);
      await gameSeconds(page, 1.5);
      if (shots) await shot(page, 'fight');
      const other = await browser.newPage();
      await other.bringToFront();
      await page.waitForFunction(() => document.hidden, { timeout: LONG });
      await page.bringToFront();
      await other.close();
      await page.waitForFunction(() => !document.hidden, { timeout: LONG });
      await sleep(400);  // the first frames back open the pause
      const t0 = await page.evaluate(() => Module.pfGameTime);
      await sleep(700);
      const t1 = await page.evaluate(() => Module.pfGameTime);
      if (shots) await shot(page, 'pause');
      expect(t1 === t0, `the fight ran on after the page came back (${t0} -> ${t1}): it did not pause`);
      await tap(page, RESUME);
      await gameSeconds(page, 0.5);  // time passes again
    });
    await check('a reload keeps PlayerProgress.txt', async () => {
      expect(page, 'no page');
      const before = await waitStored(page, 'PlayerProgress.txt', (t) => t.length > 0, 'was written');
      expect(/"NumberLegs":2/.test(before), 'the bought leg is not in the stored progress: ' + before);
      await page.reload({ waitUntil: 'load' });
      await waitScene(page, 'CharacterCreator');
      await gameSeconds(page, 1.5);
      await shot(page, 'after-reload');
      const after = await storedFile(page, 'PlayerProgress.txt');
      expect(after === before, `PlayerProgress.txt changed over the reload:\n${before}\n---\n${after}`);
    });
    await check('after the first visit the game starts offline', async () => {
      expect(page, 'no page');
      await page.waitForFunction(() => navigator.serviceWorker && navigator.serviceWorker.controller,
        { timeout: LONG, polling: 200 });
      await page.setOfflineMode(true);
      try {
        await page.reload({ waitUntil: 'load' });
        await waitScene(page, 'CharacterCreator');
      } finally {
        await page.setOfflineMode(false);
      }
    });
    await check('turned sideways the canvas keeps the portrait game, sharp, with a hint', async () => {
      expect(page, 'no page');
      await page.setViewport({ ...PHONE, width: PHONE.height, height: PHONE.width });
      await gameSeconds(page, 0.5);
      if (shots) await shot(page, 'landscape');
      const v = await page.evaluate(() => {
        const c = document.getElementById('canvas'), r = c.getBoundingClientRect();
        return { w: c.width, h: c.height, cssW: r.width, cssH: r.height, dpr: devicePixelRatio,
                 hint: getComputedStyle(document.getElementById('turn')).display };
      });
      expect(v.h > v.w, `the canvas is ${v.w} x ${v.h}`);
      expect(Math.abs(v.w - v.cssW * v.dpr) <= 1 && Math.abs(v.h - v.cssH * v.dpr) <= 1,
        `the canvas has ${v.w} x ${v.h} pixels for ${v.cssW} x ${v.cssH} CSS pixels at ${v.dpr}`);
      expect(v.hint !== 'none', 'no hint to turn the phone');
      await page.setViewport(PHONE);
    });
    await check('a hidden page stands still and goes on when shown', async () => {
      expect(page, 'no page');
      const other = await browser.newPage();
      await other.bringToFront();
      await page.waitForFunction(() => document.hidden, { timeout: LONG });
      const t0 = await page.evaluate(() => Module.pfGameTime);
      await sleep(700);
      const t1 = await page.evaluate(() => Module.pfGameTime);
      await page.bringToFront();
      await other.close();
      await gameSeconds(page, 0.3);
      expect(t1 === t0, `the game ran on while hidden (${t0} -> ${t1})`);
    });
    await check('without WebGL 2, or with the game files missing, the page says so', async () => {
      const noApi = await browser.newPage();
      await noApi.evaluateOnNewDocument(() => { delete window.WebGL2RenderingContext; });
      await noApi.goto(base, { waitUntil: 'load' });
      const apiText = await noApi.evaluate(() => document.body.dataset.error || '');
      expect(/needs WebGL 2/.test(apiText), `without the WebGL 2 API the page says '${apiText}' at once`);
      await noApi.close();
      const noGl = await browser.newPage();
      await noGl.evaluateOnNewDocument(() => {
        const get = HTMLCanvasElement.prototype.getContext;
        HTMLCanvasElement.prototype.getContext = function (kind, ...rest) {
          return kind === 'webgl2' ? null : get.call(this, kind, ...rest);
        };
      });
      // The page finds out when the game cannot make its context.
      await noGl.goto(base, { waitUntil: 'load' });
      await noGl.waitForFunction(() => document.body.dataset.error, { timeout: LONG });
      const glText = await noGl.evaluate(() => document.body.dataset.error || '');
      expect(/needs WebGL 2/.test(glText), `without WebGL 2 the page says '${glText}'`);
      await noGl.close();
      const broken = await browser.newPage();
      await broken.setBypassServiceWorker(true);  // the offline copy would have the file
      await broken.setRequestInterception(true);
      broken.on('request', (r) => (/\.wasm$/.test(r.url()) ? r.abort() : r.continue()));
      await broken.goto(base, { waitUntil: 'load' });
      await broken.waitForFunction(() => document.body.dataset.error, { timeout: LONG });
      const loadText = await broken.evaluate(() => document.body.dataset.error);
      expect(/stopped|could not be loaded/.test(loadText), `with no wasm the page says '${loadText}'`);
      await broken.close();
    });
    await check('the privacy button opens the privacy page shipped with the game', async () => {
      const p = await openGame(context, '?seed=5');
      await waitScene(p, 'CharacterCreator');
      await gameSeconds(p, 1.5);
      const logged = [];
      p.on('console', (m) => logged.push(m.text()));
      await tap(p, SETTINGS);
      await gameSeconds(p, 1.5);
      const opened = browser.waitForTarget((t) => /\/pages\/privacy\.html$/.test(t.url()), { timeout: LONG });
      await tap(p, PRIVACY);
      const target = await opened;
      const policy = await target.page();
      await policy.waitForFunction(() => document.readyState === 'complete', { timeout: LONG });
      const title = await policy.evaluate(() => document.title);
      expect(/privacy/i.test(title), `the page opened is '${title}'`);
      expect(!logged.some((l) => /Privacy policy/.test(l)), logged.join('; '));
      await policy.close();
      await p.close();
    });
    await check('a bad parameter in the address shows the error on the page', async () => {
      expect(page, 'no page');
      await page.goto(base + '?scene=NoSuchScene', { waitUntil: 'load' });
      await page.waitForFunction(() => document.body.dataset.error, { timeout: LONG, polling: 100 });
      const text = await page.evaluate(() => document.getElementById('message').textContent);
      expect(/unknown scene 'NoSuchScene'/.test(text), `the page says '${text}'`);
    });
    if (page) await page.close();  // one game at a time
    const deliveryChecks = delivery({
      base, site: process.env.PF_WEB_SITE, serve: process.env.PF_WEB_SERVE, nodeModules: process.env.PF_NODE_MODULES,
      chromium, PHONE, expect, helpers: { tap, gameSeconds, waitScene, makeHero, storedFile, PLAY },
      root: path.join(__dirname, '..', '..'),
    });
    for (const [name, fn] of deliveryChecks) await check(name, () => fn(browser));
    await check('long frames draw the 3D scene smaller step by step and short ones bring it back, the UI at the device\'s resolution', async () => {
      // A phone at a pixel ratio of 3: the scene starts at 2/3 of the device's pixels (a ratio of
      // 2) and goes down to half that. Module.pfFrameSeconds is the frame time the game judges by.
      const p = await openGame(context, '?autoplay=1&scene=Game&seed=3', { viewport: { ...PHONE, deviceScaleFactor: 3 } });
      await waitScene(p, 'Game');
      const cap = 2 / 3, floor = cap * 0.84 ** 4;
      const read = () => p.evaluate(() => {
        const c = document.getElementById('canvas'), s = document.getElementById('pf-scene'), r = c.getBoundingClientRect();
        return { scale: +document.body.dataset.renderScale, w: c.width, h: c.height, cssW: r.width, cssH: r.height,
                 dpr: devicePixelRatio, sceneW: s ? s.width : 0, sceneH: s ? s.height : 0 };
      });
      const drawn = (v) => {
        expect(Math.abs(v.w - v.cssW * v.dpr) <= 1 && Math.abs(v.h - v.cssH * v.dpr) <= 1,
          `the UI's canvas has ${v.w} x ${v.h} pixels for ${v.cssW} x ${v.cssH} CSS pixels at ${v.dpr}`);
        expect(Math.abs(v.sceneW - v.w * v.scale) <= 2 && Math.abs(v.sceneH - v.h * v.scale) <= 2,
          `the scene's canvas has ${v.sceneW} x ${v.sceneH} pixels for a scale of ${v.scale} of ${v.w} x ${v.h}`);
      };
      // Follows the scale until it reaches `to`, each step in the one direction; the scales seen.
      const follow = async (seconds, to, down, timeout) => {
        await p.evaluate((t) => { Module.pfFrameSeconds = t; }, seconds);
        const seen = [];
        for (const end = Date.now() + timeout; Date.now() < end;) {
          const v = await read();
          drawn(v);
          if (!seen.length || seen[seen.length - 1] !== v.scale) {
            expect(!seen.length || (down ? v.scale < seen[seen.length - 1] : v.scale > seen[seen.length - 1]),
              `the scale went ${seen.join(' -> ')} -> ${v.scale}`);
            seen.push(v.scale);
          }
          if (Math.abs(v.scale - to) < 0.005) return seen;
          await sleep(100);
        }
        throw new Error(`the scale went ${seen.join(' -> ')}, never to ${to.toFixed(3)}`);
      };
      await follow(0.008, cap, false, 3 * LONG);  // from wherever the real frames of the start left it
      const down = await follow(0.04, floor, true, LONG);
      expect(down.length >= 4, `the scale went straight ${down.join(' -> ')}`);
      const up = await follow(0.008, cap, false, 3 * LONG);
      expect(up.length >= 4, `the scale went straight ${up.join(' -> ')}`);
      expect(p.pfErrors.length === 0, p.pfErrors.join('; '));
      await p.close();
    });
    const packed = packageChecks({ site: process.env.PF_WEB_SITE, root: path.join(__dirname, '..', '..'), expect });
    for (const [name, fn] of packed) await check(name, fn);
    await check('with one WebGL context only, long frames draw the whole canvas smaller and the game fills it', async () => {
      const p = await openGame(context, '?autoplay=1&scene=Game&seed=3', { viewport: { ...PHONE, deviceScaleFactor: 3 }, oneContext: true });
      await waitScene(p, 'Game');
      // The size the game draws at, as it hands it to the page each frame.
      await p.evaluate(() => {
        const f = Module.pfCanvasInsets;
        Module.pfCanvasInsets = (w, h) => { window.pfDrawnAt = [w, h]; return f(w, h); };
        Module.pfFrameSeconds = 0.04;
      });
      await p.waitForFunction(() => +document.body.dataset.canvasScale < 0.5, { timeout: LONG, polling: 100 });
      await sleep(300);
      const v = await p.evaluate(() => {
        const c = document.getElementById('canvas');
        return { w: c.width, h: c.height, drawn: window.pfDrawnAt, scene: !!document.getElementById('pf-scene') };
      });
      expect(!v.scene, 'the scene kept a canvas of its own');
      expect(v.drawn && Math.abs(v.drawn[0] - v.w) <= 1 && Math.abs(v.drawn[1] - v.h) <= 1,
        `the canvas has ${v.w} x ${v.h} pixels but the game draws ${v.drawn}`);
      expect(p.pfErrors.length === 0, p.pfErrors.join('; '));
      await p.close();
    });
    await check('with no storage (and a notch) the game says so once and still plays', async () => {
      const incognito = await browser.createBrowserContext();
      // A phone with a notch and a home bar, too: the page hands its insets to the game.
      const p = await openGame(incognito, '?seed=4', { noStorage: true, insets: { top: 47, bottom: 34, left: 0, right: 0 } });
      await waitScene(p, 'CharacterCreator');
      const area = await p.evaluate(() => document.body.dataset.safeArea);
      const s = PHONE.deviceScaleFactor;
      expect(area === `0,${34 * s},${PHONE.width * s},${(PHONE.height - 47 - 34) * s}`, `the game's safe area is ${area}`);
      const notice = await p.evaluate(() => document.getElementById('notice').textContent);
      expect(/will not be kept/.test(notice), `no notice, got '${notice}'`);
      await makeHeroAndPlay(p, 'nostorage');
      expect(p.pfErrors.length === 0, p.pfErrors.join('; '));
      await incognito.close();
    });
  } finally {
    await browser.close();
    fs.rmSync(profile, { recursive: true, force: true });
  }
  console.log(`${passed} passed, ${failed} failed`);
  process.exit(failed ? 1 : 0);
})().catch((e) => {
  console.log(`FAIL the browser did not run: ${e && e.stack ? e.stack : e}`);
  console.log(`${passed} passed, ${failed + 1} failed`);
  process.exit(1);
});
