// How the site reaches a phone and keeps what it needs: bytes on the first visit (counted from
// the server's own log), the server's 304s, a second visit over plain http, the progress bar and
// the ring before Play, the notices when storage is full, saves that survive leaving the page,
// and the Lighthouse scores. Each check takes its own browser context and, where it counts
// bytes, its own server.
'use strict';
const { spawn, spawnSync } = require('node:child_process');
const fs = require('node:fs');
const http = require('node:http');
const os = require('node:os');
const path = require('node:path');
const { decodePng } = require('./png');

const KiB = 1024;
// A name for 127.0.0.1 that is not a secure origin: a phone on the LAN sees the site this way.
const LAN_HOST = 'partforge.test';
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

module.exports = function delivery({ base, site, serve, nodeModules, chromium, PHONE, expect, helpers, root }) {
  const { tap, gameSeconds, waitScene, makeHero, PLAY } = helpers;

  // Our own server with a log of every response; plain: no ETag, no caching headers.
  async function startServer(plain, folder = site) {
    const log = path.join(fs.mkdtempSync(path.join(os.tmpdir(), 'partforge-serve-')), 'log.jsonl');
    const args = [serve, folder, '--port', '0', '--log', log].concat(plain ? ['--plain'] : []);
    const proc = spawn('node', args, { stdio: ['ignore', 'pipe', 'inherit'] });
    const url = await new Promise((resolve, reject) => {
      proc.stdout.on('data', (d) => { const m = /serving (\S+)/.exec(String(d)); if (m) resolve(m[1]); });
      proc.on('exit', (code) => reject(new Error('the server stopped: ' + code)));
    });
    return {
      url, port: new URL(url).port,
      entries: () => fs.readFileSync(log, 'utf8').split('\n').filter(Boolean).map((l) => JSON.parse(l)),
      stop: () => { proc.kill(); fs.rmSync(path.dirname(log), { recursive: true, force: true }); },
    };
  }

  // The site's size as sent: each file once, in the encoding the browser took.
  function siteSize(enc) {
    let n = 0;
    const walk = (dir) => {
      for (const name of fs.readdirSync(dir)) {
        const p = path.join(dir, name);
        if (fs.statSync(p).isDirectory()) { walk(p); continue; }
        if (/\.(br|gz)$/.test(name)) continue;
        const alt = enc === 'br' ? [p + '.br', p + '.gz'] : enc === 'gzip' ? [p + '.gz'] : [];
        const use = alt.find((a) => fs.existsSync(a)) || p;
        n += fs.statSync(use).size;
      }
    };
    walk(site);
    return n;
  }

  async function newPage(context) {
    const page = await context.newPage();
    await page.setViewport(PHONE);
    return page;
  }
  const firstFrame = (page) => page.waitForFunction(() => document.body.dataset.firstFrame, { timeout: 60000, polling: 100 });
  const assetsIn = (page) => page.waitForFunction(() => window.Module && Module.pfAssetsReady && Module.pfAssetsReady(),
    { timeout: 60000, polling: 100 });

  function get(url, headers = {}) {
    return new Promise((resolve, reject) => {
      http.get(url, { headers }, (res) => {
        const parts = [];
        res.on('data', (d) => parts.push(d));
        res.on('end', () => resolve({ status: res.statusCode, headers: res.headers, body: Buffer.concat(parts) }));
      }).on('error', reject);
    });
  }

  const checks = [];
  const add = (name, fn) => checks.push([name, fn]);

  for (const plain of [false, true]) {
    add(`the first visit fetches each file once (${plain ? 'a plain host, no ETags' : 'a host with ETags'})`, async (browser) => {
      const srv = await startServer(plain);
      const context = await browser.createBrowserContext();
      try {
        const page = await newPage(context);
        await page.goto(srv.url + '?seed=3', { waitUntil: 'load' });
        await firstFrame(page);
        await page.evaluate(() => navigator.serviceWorker.ready.then(() => true));
        await sleep(500);  // the worker's last answers reach the log
        const log = srv.entries();
        const sent = log.reduce((n, e) => n + e.bytes, 0);
        const enc = (log.find((e) => /\.wasm$/.test(e.path)) || {}).enc;
        const size = siteSize(enc);
        const seen = {};
        for (const e of log) if (e.status === 200) seen[e.path] = (seen[e.path] || 0) + 1;
        const twice = Object.keys(seen).filter((p) => seen[p] > 1);
        console.log(`     ${log.length} responses, ${(sent / KiB).toFixed(0)} KiB sent for a site of ${(size / KiB).toFixed(0)} KiB (${enc}): ${(sent / size).toFixed(3)}x`);
        expect(twice.length === 0, 'fetched more than once: ' + twice.join(', '));
        expect(sent <= 1.05 * size, `${sent} bytes sent for a site of ${size}`);
        const listed = JSON.parse(/const FILES = (\[.*\]);/.exec(fs.readFileSync(path.join(site, 'sw.js'), 'utf8'))[1]);
        const cached = await page.evaluate(() => caches.open('partforge-files').then((c) => c.keys()).then((k) => k.length));
        expect(cached >= listed.length, `the offline copy holds ${cached} of the ${listed.length} files`);
      } finally {
        await context.close();
        srv.stop();
      }
    });
  }

  add('a new build replaces only the files that changed in the offline copy', async (browser) => {
    // Two builds of one program: the second with one arena file changed, so only the later
    // package, the page's script (which names it) and the worker are new.
    const tmp = fs.mkdtempSync(path.join(os.tmpdir(), 'partforge-builds-'));
    const served = path.join(tmp, 'site'), assets = path.join(tmp, 'assets');
    const stamp = (assetDir) => {
      fs.rmSync(served, { recursive: true, force: true });
      fs.cpSync(path.join(root, 'webapp/site'), served, { recursive: true });
      fs.cpSync(path.join(root, 'assets/pages'), path.join(served, 'pages'), { recursive: true });
      const r = spawnSync('node', [path.join(root, 'webapp/stamp-site.mjs'), served, path.join(root, 'build-web/out'), assetDir,
        '/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf'], { encoding: 'utf8' });
      expect(r.status === 0, 'stamping a build failed: ' + r.stderr);
    };
    fs.cpSync(path.join(root, 'assets'), assets, { recursive: true });
    fs.cpSync(path.join(root, 'src'), path.join(tmp, 'src'), { recursive: true });  // the font's glyphs come from here too
    stamp(assets);
    const srv = await startServer(false, served);
    const context = await browser.createBrowserContext();
    try {
      const page = await newPage(context);
      await page.goto(srv.url + '?seed=3', { waitUntil: 'load' });
      await firstFrame(page);
      await page.evaluate(() => navigator.serviceWorker.ready.then(() => true));
      const named = (dir) => fs.readdirSync(dir).filter((f) => /\.[0-9a-f]{16}\.(js|wasm|data)$/.test(f));
      const before = named(served);
      const hero = path.join(assets, 'templates/arena/hero.json');
      fs.appendFileSync(hero, '\n');
      stamp(assets);
      const after = named(served);
      const fresh = after.filter((f) => !before.includes(f));
      expect(fresh.length === 1 && /^partforge-rest\./.test(fresh[0]), 'the new build renamed ' + fresh.join(', '));
      const from = srv.entries().length;
      await page.evaluate(() => new Promise((resolve) => {
        // The new worker controls the page as it starts activating; its clean-up ends with 'activated'.
        navigator.serviceWorker.addEventListener('controllerchange', () => {
          const w = navigator.serviceWorker.controller;
          if (w.state === 'activated') resolve(true);
          else w.addEventListener('statechange', () => { if (w.state === 'activated') resolve(true); });
        });
        navigator.serviceWorker.getRegistration().then((r) => r.update());
      }));
      const fetched = srv.entries().slice(from).filter((e) => e.status === 200).map((e) => e.path.slice(1));
      console.log(`     the new build fetched ${fetched.join(', ')}`);
      expect(fetched.every((f) => ['sw.js', 'page.js', fresh[0]].includes(f)) && fetched.includes(fresh[0]),
        'the new build fetched ' + fetched.join(', '));
      const kept = await page.evaluate(() => caches.open('partforge-files').then((c) => c.keys()).then((k) => k.map((r) => r.url)));
      expect(!kept.some((u) => before.some((f) => u.endsWith(f) && !after.includes(f))), 'the old package is still kept');
      expect(after.every((f) => kept.some((u) => u.endsWith('/' + f))), 'the offline copy misses some of ' + after.join(', '));
    } finally {
      await context.close();
      srv.stop();
      fs.rmSync(tmp, { recursive: true, force: true });
    }
  });

  add('the server sends strong ETags, answers 304, and serves named files as immutable', async () => {
    const srv = await startServer(false);
    const plainSrv = await startServer(true);
    try {
      const page = await get(srv.url + 'page.js', { 'accept-encoding': 'gzip' });
      const tag = page.headers.etag;
      expect(page.status === 200 && /^"[0-9a-f]+-gzip"$/.test(tag || ''), `page.js: ${page.status}, ETag ${tag}`);
      expect(page.headers['cache-control'] === 'no-cache', 'page.js: Cache-Control ' + page.headers['cache-control']);
      const again = await get(srv.url + 'page.js', { 'accept-encoding': 'gzip', 'if-none-match': tag });
      expect(again.status === 304 && again.body.length === 0, `a matching request got ${again.status} with ${again.body.length} bytes`);
      const br = await get(srv.url + 'page.js', { 'accept-encoding': 'br', 'if-none-match': tag });
      expect(br.status === 200 && br.headers['content-encoding'] === 'br' && br.headers.etag !== tag,
        `the Brotli copy: ${br.status} ${br.headers['content-encoding']} ${br.headers.etag}`);
      const wasm = fs.readdirSync(site).find((f) => /^partforge\.[0-9a-f]+\.wasm$/.test(f));
      const w = await get(srv.url + wasm, { 'accept-encoding': 'br, gzip' });
      expect(/immutable/.test(w.headers['cache-control'] || ''), `${wasm}: Cache-Control ${w.headers['cache-control']}`);
      const p = await get(plainSrv.url + 'page.js', { 'accept-encoding': 'gzip', 'if-none-match': tag });
      expect(p.status === 200 && !p.headers.etag && !p.headers['cache-control'], 'the plain host sent ' + JSON.stringify(p.headers));
    } finally {
      srv.stop();
      plainSrv.stop();
    }
  });

  add('over plain http (no offline copy) a second visit downloads under 10 KiB', async (browser) => {
    const srv = await startServer(false);
    const context = await browser.createBrowserContext();
    try {
      const page = await newPage(context);
      const url = `http://${LAN_HOST}:${srv.port}/?seed=3`;
      await page.goto(url, { waitUntil: 'load' });
      await firstFrame(page);
      await assetsIn(page);
      expect(!(await page.evaluate(() => window.isSecureContext)), 'the LAN address counts as a secure origin');
      const before = srv.entries().length;
      await page.goto(url, { waitUntil: 'load' });
      await firstFrame(page);
      await assetsIn(page);
      const second = srv.entries().slice(before);
      const sent = second.reduce((n, e) => n + e.bytes, 0);
      console.log(`     second visit: ${second.length} requests, ${sent} bytes (${second.map((e) => e.path + ' ' + e.status).join(', ')})`);
      expect(sent < 10 * KiB, `${sent} bytes on the second visit`);
      expect(second.some((e) => e.status === 304), 'no 304 on the second visit');
    } finally {
      await context.close();
      srv.stop();
    }
  });

  add('the first load shows the share loaded, and Play waits under a ring for the arena', async (browser) => {
    const context = await browser.createBrowserContext();
    try {
      const page = await newPage(context);
      // Every share the bar shows, and whether it was on screen.
      await page.evaluateOnNewDocument(() => {
        window.pfShares = [];
        new MutationObserver(() => {
          const l = document.getElementById('loading');
          if (l) window.pfShares.push([+document.body.dataset.loaded, getComputedStyle(l).display !== 'none']);
        }).observe(document, { attributes: true, subtree: true, attributeFilter: ['data-loaded'] });
      });
      let release = null;
      const held = new Promise((r) => { release = r; });
      await page.setRequestInterception(true);
      page.on('request', (r) => (/partforge-rest\./.test(r.url()) ? held.then(() => r.continue()) : r.continue()));
      const cdp = await page.target().createCDPSession();
      await cdp.send('Network.emulateNetworkConditions', { offline: false, latency: 40, downloadThroughput: 8e6 / 8, uploadThroughput: 8e6 / 8 });
      await page.goto(base + '?seed=3', { waitUntil: 'load' });
      await firstFrame(page);
      await cdp.send('Network.emulateNetworkConditions', { offline: false, latency: 0, downloadThroughput: -1, uploadThroughput: -1 });
      const shares = await page.evaluate(() => window.pfShares);
      const between = shares.filter(([s, shown]) => s > 0 && s < 100 && shown);
      console.log(`     the bar showed ${shares.length} shares, ${between.length} between 0 and 100 %`);
      expect(between.length >= 3, 'the bar showed ' + JSON.stringify(shares));
      expect(shares[shares.length - 1][0] === 100, 'the bar ended at ' + shares[shares.length - 1][0]);
      expect(await page.evaluate(() => document.getElementById('loading').hidden), 'the bar stays after the first frame');
      await makeHero(page, 'ring');
      await tap(page, PLAY);
      await page.waitForFunction(() => document.body.dataset.waiting === '1', { timeout: 20000, polling: 100 });
      await gameSeconds(page, 1);
      const state = await page.evaluate(() => [document.body.dataset.scene, getComputedStyle(document.getElementById('ring')).display]);
      expect(state[0] === 'CharacterCreator' && state[1] !== 'none', 'while waiting: ' + state.join(', '));
      release();
      await waitScene(page, 'Game');
      expect(await page.evaluate(() => document.getElementById('ring').hidden), 'the ring stays in the arena');
    } finally {
      await context.close();
    }
  });

  add('with the storage full the game says so once, plays on, and saves once there is room', async (browser) => {
    const context = await browser.createBrowserContext();
    try {
      const page = await newPage(context);
      const said = [];
      page.on('console', (m) => said.push(m.text()));
      const cdp = await page.target().createCDPSession();
      const origin = new URL(base).origin;
      await cdp.send('Storage.overrideQuotaForOrigin', { origin, quotaSize: 2048 });
      await page.goto(base + '?seed=3', { waitUntil: 'load' });
      await firstFrame(page);
      await page.waitForFunction(() => Module.pfFailedWrites >= 1, { timeout: 60000, polling: 100 });
      // The game's own notice, a red band at the top of the canvas, for a few seconds.
      await gameSeconds(page, 0.5);
      const png = await page.screenshot({ type: 'png', clip: { x: 0, y: 0, width: PHONE.width, height: PHONE.height * 0.3 } });
      const img = decodePng(Buffer.from(png));
      let red = 0;
      for (let i = 0; i < img.width * img.height; i++) {
        const [r, g, b] = [img.rgba[i * 4], img.rgba[i * 4 + 1], img.rgba[i * 4 + 2]];
        if (r > 100 && r < 180 && g < 50 && b < 50) red++;
      }
      expect(red > img.width * img.height * 0.05, `the "Progress cannot be saved" band is not on screen (${red} red pixels)`);
      const notice = await page.evaluate(() => [document.body.dataset.storageNotice || '', document.getElementById('notice').textContent]);
      expect(/offline/.test(notice[0]) && /no room to keep the game/.test(notice[1]), 'the page said ' + notice.join(' / '));
      await page.waitForFunction(() => Module.pfFailedWrites >= 2, { timeout: 60000, polling: 200 });
      const lines = said.filter((t) => /progress is not being saved/.test(t));
      expect(lines.length === 1, `the game said it ${lines.length} times: ${lines.join(' | ')}`);
      await gameSeconds(page, 1);  // and plays on
      await cdp.send('Storage.overrideQuotaForOrigin', { origin });  // room again
      await page.waitForFunction(() => Module.pfFailedWrites === 0 && Module.pfSyncIdle(), { timeout: 60000, polling: 200 });
      const stored = await helpers.storedFile(page, 'PlayerProgress.txt');
      expect(stored && stored.length > 0, 'PlayerProgress.txt was not stored once there was room');
      // The game hears of it after its next frame.
      for (let i = 0; i < 100 && !said.some((t) => /being saved to the browser's storage again/.test(t)); i++) await sleep(100);
      expect(said.some((t) => /being saved to the browser's storage again/.test(t)), 'the game never said saving works again');
    } finally {
      await context.close();
    }
  });

  add('leaving the page right after a save loses nothing (20 times)', async (browser) => {
    let lost = 0;
    const what = [];
    for (let i = 0; i < 20; i++) {
      const context = await browser.createBrowserContext();
      try {
        const page = await newPage(context);
        await page.goto(base + '?seed=' + (10 + i), { waitUntil: 'load' });
        await page.waitForFunction(() => window.Module && Module.pfPersistCalls > 0, { timeout: 60000, polling: 5 });
        // What the game holds, then away at once, in one go.
        const held = await page.evaluate(() => {
          const files = Module.pfDataFiles();
          location.href = 'pages/privacy.html';
          return files;
        });
        await page.waitForFunction(() => /privacy/.test(location.pathname) && document.readyState === 'complete', { timeout: 20000 });
        for (const [file, text] of Object.entries(held)) {
          const stored = await helpers.storedFile(page, file.replace(/^\/data\//, ''));
          // The page runs on until the next one comes: a log may have gained lines after the
          // look (the start goes on in tasks of its own), but what was held must be there.
          const kept = stored === text || (/\.jsonl$/.test(file) && stored !== null && stored.startsWith(text));
          if (!kept) { lost++; what.push(`try ${i + 1}: ${file}`); }
        }
        expect(Object.keys(held).length > 0, 'the game held no files');
      } finally {
        await context.close();
      }
    }
    expect(lost === 0, `${lost} files lost: ${what.join(', ')}`);
  });

  add('Lighthouse (mobile): accessibility >= 95, best practices and SEO 100, performance reported', async (browser) => {
    // Lighthouse measures on a browser of its own: the suite's pages left open would draw on
    // beside it and take the machine's time from the page it measures.
    const left = (await browser.pages()).filter((p) => p.url() !== 'about:blank');
    for (const p of left) await p.close();
    if (left.length) console.log(`     closed ${left.length} pages left open before Lighthouse`);
    const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'partforge-lh-'));
    const out = path.join(dir, 'report.json');
    const flags = ['--headless=new', '--use-gl=angle', '--use-angle=swiftshader', '--enable-unsafe-swiftshader']
      .concat(process.geteuid && process.geteuid() === 0 ? ['--no-sandbox'] : []);
    const r = spawnSync(path.join(nodeModules, '.bin', 'lighthouse'), [base + '?seed=3', '--quiet', '--output=json',
      `--output-path=${out}`, '--save-assets', '--only-categories=performance,accessibility,best-practices,seo',
      `--chrome-flags=${flags.join(' ')}`],
    { env: { ...process.env, CHROME_PATH: chromium }, encoding: 'utf8', timeout: 240000 });
    expect(r.status === 0 && fs.existsSync(out), 'lighthouse failed: ' + (r.stderr || '').split('\n').slice(-5).join(' '));
    const report = JSON.parse(fs.readFileSync(out, 'utf8'));
    // A category with an audit that could not be measured has no score (null), which is not 0.
    const score = (k) => (report.categories[k].score === null ? null : Math.round(report.categories[k].score * 100));
    const s = { performance: score('performance'), accessibility: score('accessibility'), bp: score('best-practices'), seo: score('seo') };
    // Its reasons, each once (Lighthouse repeats one failed trace step in every audit that needs it).
    const unmeasured = () => [...new Set(Object.values(report.audits).filter((a) => a.errorMessage)
      .map((a) => a.errorMessage.replace(/^.*failed with exception: /, ''))
      .concat(report.runtimeError ? [report.runtimeError.message] : []))].join('; ');
    const perf = s.performance === null ? `not measured (${unmeasured() || 'no reason given'}; report and trace kept in ${dir})` : s.performance;
    console.log(`     Lighthouse ${report.lighthouseVersion} mobile: performance ${perf}, accessibility ${s.accessibility}, ` +
      `best practices ${s.bp}, SEO ${s.seo}`);
    const metric = (id, name) => {
      const a = report.audits[id];
      return `${name} ${a.displayValue || 'not measured'}` + (a.score === null ? '' : ` (${Math.round(a.score * 100)})`);
    };
    console.log('     ' + [metric('first-contentful-paint', 'FCP'), metric('largest-contentful-paint', 'LCP'),
      metric('speed-index', 'SI'), metric('total-blocking-time', 'TBT'), metric('cumulative-layout-shift', 'CLS')].join(', '));
    if (s.performance !== null) fs.rmSync(dir, { recursive: true, force: true });
    const failing = Object.values(report.audits).filter((a) => a.score !== null && a.score < 1 &&
      ['binary', 'numeric'].includes(a.scoreDisplayMode) && !/performance/.test(a.group || ''));
    expect(s.accessibility >= 95 && s.bp === 100 && s.seo === 100,
      'below the bar; audits not passed: ' + failing.map((a) => a.id).join(', '));
  });

  return checks;
};
module.exports.LAN_HOST = LAN_HOST;
