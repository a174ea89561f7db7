// The page around the game: the command line from the address, the canvas, the messages, the
// safe area, and the hooks the game calls (set on Module, read by the game's module).
'use strict';
(function () {
  // The build's file names, sizes and asset packages (stamped by webapp/stamp-site.mjs).
  const BUILD = __PF_BUILD__;
  const body = document.body;
  const canvas = document.getElementById('canvas');
  const loading = document.getElementById('loading');
  const bar = document.getElementById('bar');
  const ring = document.getElementById('ring');
  const message = document.getElementById('message');
  const notice = document.getElementById('notice');
  const probe = document.getElementById('insets');

  function showMessage(text) {
    message.textContent = text;
    message.hidden = false;
    loading.hidden = true;
    ring.hidden = true;
    body.dataset.error = text;
  }

  // URL parameters stand in for the command line: ?seed=3, ?scene=Game&hero=IronMan, ?autoplay=1.
  function argumentsFromAddress() {
    const q = new URLSearchParams(location.search);
    const args = [];
    const valued = { seed: '--seed', scene: '--scene', hero: '--hero', levels: '--levels', frames: '--frames',
      'render-scale': '--render-scale' };
    for (const [name, flag] of Object.entries(valued)) if (q.has(name)) args.push(flag, q.get(name));
    const on = (name) => q.has(name) && !['0', 'false', 'no'].includes(q.get(name));
    if (on('autoplay')) args.push('--autoplay');
    if (on('beginner')) args.push('--beginner');
    if (on('novice')) args.push('--novice');
    return args;
  }

  // Making a WebGL context only to see whether one can be made costs the start a tenth of a
  // second of the main thread (more on a slow phone): the page looks for the API up front, and
  // tries a context only when the game could not start, to say why.
  const NO_WEBGL2 = 'This browser cannot run Partforge: it needs WebGL 2, which is off or missing here.';
  function hasWebGL2() {
    try {
      return !!document.createElement('canvas').getContext('webgl2');
    } catch (e) {
      return false;
    }
  }
  function stoppedBecause(text) {
    showMessage(hasWebGL2() ? text : NO_WEBGL2);
  }

  // The browser's own gestures (scroll, pinch zoom, pull to refresh, long-press menu) stay off
  // the game; CSS does most of it, these catch the rest.
  for (const type of ['touchstart', 'touchmove', 'touchend', 'gesturestart'])
    canvas.addEventListener(type, (e) => { if (e.cancelable) e.preventDefault(); }, { passive: false });
  document.addEventListener('contextmenu', (e) => e.preventDefault());
  document.addEventListener('dblclick', (e) => e.preventDefault());

  const lines = [];
  window.Module = {
    canvas,
    arguments: argumentsFromAddress(),
    print: (text) => console.log(text),
    printErr: (text) => {
      console.warn(text);
      // The program's own error lines ("partforge: ...") are what a player needs to see.
      if (/^partforge: /.test(text)) lines.push(text.replace(/^partforge: /, ''));
    },
    onAbort: (what) => stoppedBecause('The game stopped: ' + (lines.join('\n') || what || 'it could not start')),
    onRuntimeInitialized: () => { loading.hidden = true; },
    // Hooks the game calls.
    pfStarted: () => { body.dataset.running = '1'; },
    pfSceneChanged: (name) => { body.dataset.scene = name; },
    pfSafeArea: (area) => { body.dataset.safeArea = area; },
    pfFirstFrame: (scene) => {
      const t = performance.now();
      body.dataset.firstFrame = String(Math.round(t));
      body.dataset.firstScene = scene;
      try { performance.mark('pf-first-frame'); } catch (e) {}
      loading.hidden = true;
      afterFirstFrame();
    },
    pfShowError: (what) => showMessage('The game stopped: ' + what),
    pfStopped: (why) => {
      body.dataset.running = '0';
      if (!why && lines.length) showMessage(lines.join('\n'));
    },
    pfStorageLost: (what) => tellStorage(what === 'saves' ? 'saves' : 'offline'),
    pfWaitingForAssets: (waiting) => { ring.hidden = !waiting; body.dataset.waiting = waiting ? '1' : ''; },
    pfLoadFailed: (e) => failedLoad(e),
    // The canvas's insets from the notch and rounded corners, in canvas pixels.
    pfCanvasInsets: (width, height) => {
      const s = getComputedStyle(probe);
      const r = canvas.getBoundingClientRect();
      if (r.width <= 0 || r.height <= 0) return [0, 0, 0, 0];
      const sx = width / r.width, sy = height / r.height;
      const vw = document.documentElement.clientWidth, vh = document.documentElement.clientHeight;
      const left = Math.max(0, parseFloat(s.paddingLeft) - r.left);
      const top = Math.max(0, parseFloat(s.paddingTop) - r.top);
      const right = Math.max(0, parseFloat(s.paddingRight) - (vw - r.right));
      const bottom = Math.max(0, parseFloat(s.paddingBottom) - (vh - r.bottom));
      return [left * sx, top * sy, right * sx, bottom * sy];
    },
  };

  // A download that fails before the game runs is a failed load.
  function failedLoad(e) {
    if (body.dataset.running || !message.hidden) return;
    showMessage('The game could not be loaded (' + ((e && e.message) || e) + '). Check the connection and reload the page.');
  }
  window.addEventListener('unhandledrejection', (e) => failedLoad(e.reason));
  // A main() that returned before the game ran (a bad parameter, a scene that does not load)
  // leaves its line here.
  const exitCheck = setInterval(() => {
    if (body.dataset.running || !message.hidden) return clearInterval(exitCheck);
    if (window.Module.calledRun && lines.length) stoppedBecause(lines.join('\n'));
  }, 250);

  if (typeof WebGL2RenderingContext === 'undefined') {
    showMessage(NO_WEBGL2);
    return;
  }
  let restArrived = null, restFetched = null;
  // ---- downloads ---------------------------------------------------------------------------
  // The build names each program and data file by its contents, so a file kept under its name
  // is the right one for good. The page fetches them itself, shows the share loaded, and keeps
  // each response in the offline copy (FILES), which the service worker then serves and
  // completes: no file comes over the network twice.
  function startLoading(restFirst) {
    const wanted = [BUILD.wasm, BUILD.packages[0].file].concat(restFirst ? [BUILD.packages[1].file] : []);
    const total = wanted.reduce((n, f) => n + sizeOf(f), 0);
    const got = {};
    const progress = (file, n) => {
      got[file] = n;
      const share = Math.min(100, Math.floor((100 * Object.values(got).reduce((a, b) => a + b, 0)) / total));
      bar.style.width = share + '%';
      loading.setAttribute('aria-valuenow', String(share));
      body.dataset.loaded = String(share);
    };
    // The program compiles while it downloads.
    const compiled = download(BUILD.wasm, progress, (body) =>
      WebAssembly.compileStreaming(new Response(body, { headers: { 'Content-Type': 'application/wasm' } })));
    window.Module.instantiateWasm = (imports, receive) => {
      compiled.then((m) => WebAssembly.instantiate(m, imports).then((instance) => receive(instance, m)))
        .catch(failedLoad);
      return {};
    };
    window.Module.pfFirstPackage = download(BUILD.packages[0].file, progress).then((b) => [b, BUILD.packages[0].index]);
    window.Module.pfRestPackage = new Promise((resolve, reject) => { restArrived = { resolve, reject }; });
    if (restFirst) fetchRest(progress);
    const script = document.createElement('script');
    script.src = BUILD.program;
    script.async = true;
    script.onerror = () => showMessage('The game could not be loaded. Check the connection and reload the page.');
    document.body.appendChild(script);
  }
  function fetchRest(progress) {
    if (restFetched) return restFetched;
    const pkg = BUILD.packages[1];
    const ringShare = (file, n) => ring.style.setProperty('--share', Math.floor((100 * n) / pkg.size));
    restFetched = download(pkg.file, progress || ringShare).then((b) => {
      restArrived.resolve([b, pkg.index]);
      ring.style.setProperty('--share', 100);
    }, (e) => { restArrived.reject(e); failedLoad(e); });
    return restFetched;
  }
  function sizeOf(file) {
    if (file === BUILD.wasm) return BUILD.wasmSize;
    return BUILD.packages.find((p) => p.file === file).size;
  }

  // One file, read as it arrives; its response is kept for the offline copy. With consume, the
  // body also goes to consume as it arrives, and its result is the answer; else the bytes are.
  async function download(file, progress, consume) {
    const response = await fetch(file);
    if (!response.ok) throw new Error(file + ': ' + response.status + ' ' + response.statusText);
    keep(file, response.clone());
    let body = response.body, result = null;
    if (consume) {
      const [mine, theirs] = body.tee();
      body = mine;
      result = consume(theirs);
    }
    const reader = body.getReader();
    const parts = [];
    let n = 0;
    for (;;) {
      const { done, value } = await reader.read();
      if (done) break;
      if (!consume) parts.push(value);
      n += value.length;
      progress(file, n);
    }
    if (consume) return result;
    const out = new Uint8Array(n);
    let at = 0;
    for (const p of parts) { out.set(p, at); at += p.length; }
    return out.buffer;
  }

  // ---- the offline copy and the storage ----------------------------------------------------
  const FILES = 'partforge-files';  // the name the service worker keeps them under (sw.js)
  const offline = 'serviceWorker' in navigator && window.isSecureContext && 'caches' in window;
  function keep(file, response) {
    if (!offline) return;
    caches.open(FILES).then((c) => c.put(file, response)).catch((e) => {
      console.warn('partforge: the offline copy could not keep ' + file + ': ' + e);
      tellStorage('offline');
    });
  }
  function afterFirstFrame() {
    // The rest streams in behind the first frame; the offline copy is completed after it.
    fetchRest().then(() => {
      if (!offline) return;
      navigator.serviceWorker.register('sw.js').then((reg) => {
        const w = reg.installing;
        if (w) w.addEventListener('statechange', () => { if (w.state === 'redundant' && !reg.active) tellStorage('offline'); });
      }, (e) => { console.warn('partforge: no offline start: ' + e); tellStorage('offline'); });
    }, () => {});
  }
  function askForPersistentStorage() {
    // Without it a browser short of space may clear the saves and the offline copy.
    if (!navigator.storage || !navigator.storage.persist) return;
    navigator.storage.persisted().then((yes) => yes || navigator.storage.persist())
      .then((yes) => { body.dataset.persistent = yes ? '1' : '0'; }, () => {});
  }
  // What the player is told when the browser keeps nothing, once for each kind.
  const TOLD = {
    saves: 'This browser keeps no storage for the game: progress will not be kept.',
    offline: 'This device has no room to keep the game: it will need the network each time it starts.',
  };
  function tellStorage(what) {
    if (notice.dataset[what]) return;  // said once
    notice.dataset[what] = '1';
    body.dataset.storageNotice = (body.dataset.storageNotice ? body.dataset.storageNotice + ' ' : '') + what;
    notice.textContent = TOLD[what];
    notice.hidden = false;
    clearTimeout(tellStorage.timer);
    tellStorage.timer = setTimeout(() => { notice.hidden = true; }, 6000);
  }

  // The downloads start once the loading screen has been painted: begun with the page, they
  // would hold back its first paint on a slow link (and a browser that reports no paint, or a
  // tab in the background that paints nothing, starts them at once or soon).
  function afterFirstPaint(then) {
    let started = false;
    const go = () => { if (!started) { started = true; then(); } };
    if (document.hidden || typeof PerformanceObserver === 'undefined' ||
        !(PerformanceObserver.supportedEntryTypes || []).includes('paint')) return go();
    new PerformanceObserver((list, observer) => {
      if (list.getEntriesByName('first-contentful-paint').length) { observer.disconnect(); go(); }
    }).observe({ type: 'paint', buffered: true });
    setTimeout(go, 1000);
  }
  // A game started in another scene than the creator needs every asset before it starts.
  afterFirstPaint(() => startLoading(argumentsFromAddress().includes('--scene')));
  askForPersistentStorage();
})();
