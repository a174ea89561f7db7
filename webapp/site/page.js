// The page around the game: the command line from the address, the canvas, the messages, the
// safe area, and the hooks the game calls (set on Module, read by the game's module).
'use strict';
(function () {
  const body = document.body;
  const canvas = document.getElementById('canvas');
  const status = document.getElementById('status');
  const message = document.getElementById('message');
  const notice = document.getElementById('notice');
  const probe = document.getElementById('insets');

  function showMessage(text) {
    message.textContent = text;
    message.hidden = false;
    status.hidden = true;
    body.dataset.error = text;
  }

  // URL parameters stand in for the command line: ?seed=3, ?scene=Game&hero=IronMan, ?autoplay=1.
  function argumentsFromAddress() {
    const q = new URLSearchParams(location.search);
    const args = [];
    const valued = { seed: '--seed', scene: '--scene', hero: '--hero', levels: '--levels', frames: '--frames' };
    for (const [name, flag] of Object.entries(valued)) if (q.has(name)) args.push(flag, q.get(name));
    const on = (name) => q.has(name) && !['0', 'false', 'no'].includes(q.get(name));
    if (on('autoplay')) args.push('--autoplay');
    if (on('beginner')) args.push('--beginner');
    if (on('novice')) args.push('--novice');
    return args;
  }

  function hasWebGL2() {
    try {
      return !!document.createElement('canvas').getContext('webgl2');
    } catch (e) {
      return false;
    }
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
    setStatus: (text) => {
      if (!message.hidden) return;  // a message stands in for the progress
      const m = /\((\d+(?:\.\d+)?)\/(\d+)\)/.exec(text || '');
      status.textContent = m ? 'Loading ' + Math.round((100 * +m[1]) / +m[2]) + ' %' : text ? 'Loading…' : '';
      status.hidden = !text;
    },
    onAbort: (what) => showMessage('The game stopped: ' + (lines.join('\n') || what || 'it could not start')),
    onRuntimeInitialized: () => { status.hidden = true; },
    // Hooks the game calls.
    pfStarted: () => { body.dataset.running = '1'; },
    pfSceneChanged: (name) => { body.dataset.scene = name; },
    pfSafeArea: (area) => { body.dataset.safeArea = area; },
    pfFirstFrame: (scene) => {
      const t = performance.now();
      body.dataset.firstFrame = String(Math.round(t));
      body.dataset.firstScene = scene;
      try { performance.mark('pf-first-frame'); } catch (e) {}
    },
    pfShowError: (what) => showMessage('The game stopped: ' + what),
    pfStopped: (why) => {
      body.dataset.running = '0';
      if (!why && lines.length) showMessage(lines.join('\n'));
    },
    pfStorageLost: () => {
      if (notice.dataset.shown) return;  // said once
      notice.dataset.shown = '1';
      notice.textContent = 'This browser keeps no storage for the game: progress will not be kept.';
      notice.hidden = false;
      setTimeout(() => { notice.hidden = true; }, 6000);
    },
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

  // A download that fails before the game runs (the program's own loader leaves some of these
  // unhandled) is a failed load.
  window.addEventListener('unhandledrejection', (e) => {
    if (body.dataset.running || !message.hidden) return;
    showMessage('The game could not be loaded (' + ((e.reason && e.reason.message) || e.reason) +
      '). Check the connection and reload the page.');
  });
  // A main() that returned before the game ran (a bad parameter, a scene that does not load)
  // leaves its line here.
  const exitCheck = setInterval(() => {
    if (body.dataset.running || !message.hidden) return clearInterval(exitCheck);
    if (window.Module.calledRun && lines.length) showMessage(lines.join('\n'));
  }, 250);

  if (!hasWebGL2()) {
    showMessage('This browser cannot run Partforge: it needs WebGL 2, which is off or missing here.');
    return;
  }
  const script = document.createElement('script');
  script.src = 'partforge.js';
  script.async = true;
  script.onerror = () => showMessage('The game could not be loaded. Check the connection and reload the page.');
  document.body.appendChild(script);

  if ('serviceWorker' in navigator && window.isSecureContext)
    navigator.serviceWorker.register('sw.js').catch((e) => console.warn('no offline start:', e));
})();
