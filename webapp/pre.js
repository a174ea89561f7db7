// Runs inside the game's module before main(): the asset packages the page fetched, the data
// folder in the browser's storage, and the audio that browsers keep silent until a gesture and
// that goes quiet while the page is hidden.

// ---- assets: the packages the page fetched (webapp/site/page.js) --------------------------------
// A package is its files one after another, described by [path, size] pairs in that order.
function pfUnpack(buffer, index) {
  const bytes = new Uint8Array(buffer);
  let at = 0;
  // (No destructuring here: emcc's old JavaScript optimizer mangles it.)
  for (let i = 0; i < index.length; i++) {
    const path = index[i][0], size = index[i][1];
    FS.mkdirTree(path.slice(0, path.lastIndexOf('/')));
    FS.writeFile(path, bytes.subarray(at, at + size), { canOwn: true });
    at += size;
  }
  if (at !== bytes.length) throw new Error('an asset package holds ' + bytes.length + ' bytes, its index ' + at);
}
// The first package is there before main(); the rest is written in once it arrives, and the game
// asks pfAssetsReady() before it loads a scene.
Module['preRun'] = [].concat(Module['preRun'] || [], function () {
  const first = Module['pfFirstPackage'];
  if (!first) return;
  addRunDependency('pf-first-package');
  first.then((pkg) => {
    pfUnpack(pkg[0], pkg[1]);
    removeRunDependency('pf-first-package');
  }, (e) => Module['pfLoadFailed'] && Module['pfLoadFailed'](e));
});
let pfRestIn = !Module['pfRestPackage'];
if (Module['pfRestPackage']) {
  Module['pfRestPackage'].then((pkg) => {
    const put = () => { pfUnpack(pkg[0], pkg[1]); pfRestIn = true; };
    if (Module['calledRun']) put();
    else Module['preRun'].push(put);
  }, () => {});  // the page says what failed
}
Module['pfAssetsReady'] = () => pfRestIn;

// ---- saves: /data lives in IndexedDB ------------------------------------------------------------
// The folder is read from storage once at the start. After that the page itself writes what
// changed, in one transaction: after every save the game makes, and at once when the page is
// left. pfStored keeps each stored file's time and size as last written; it is replaced only when
// a write completes, so a failed write is tried again in full. Nothing else may write the store.
const PF_DATA = '/data';
let pfStored = null;        // path -> 'mtime:size' of what storage holds
let pfWriting = false, pfWriteAgain = false, pfRetry = 0, pfFailedWrites = 0;
const PF_WRITE_TIMEOUT_MS = 8000;  // a write that never answers (a full quota can do this) has failed

function pfSnapshot() {
  const snap = {};
  const walk = (dir) => {
    for (const name of FS.readdir(dir)) {
      if (name === '.' || name === '..') continue;
      const path = dir + '/' + name, st = FS.stat(path);
      if (FS.isDir(st.mode)) { snap[path] = 'dir'; walk(path); }
      else if (FS.isFile(st.mode)) snap[path] = st.mtime.getTime() + ':' + st.size;
    }
  };
  walk(PF_DATA);
  return snap;
}

// Starts one write of what changed; calls done(error or null) exactly once.
function pfWriteChanges(done) {
  const db = IDBFS.dbs[PF_DATA];
  if (!db) return done(new Error('the storage is not open'));
  const snap = pfSnapshot();
  const put = Object.keys(snap).filter((p) => snap[p] !== pfStored[p]).sort();
  const gone = Object.keys(pfStored).filter((p) => !(p in snap)).sort().reverse();
  if (!put.length && !gone.length) return done(null);
  let finished = false;
  const finish = (err) => {
    if (finished) return;
    finished = true;
    clearTimeout(timer);
    if (!err) pfStored = snap;
    done(err);
  };
  const timer = setTimeout(() => finish(new Error('the browser never finished writing')), PF_WRITE_TIMEOUT_MS);
  try {
    const tx = db.transaction([IDBFS.DB_STORE_NAME], 'readwrite');
    const store = tx.objectStore(IDBFS.DB_STORE_NAME);
    tx.oncomplete = () => finish(null);
    // A full quota aborts the transaction at commit; its requests may all have succeeded.
    tx.onabort = () => finish(tx.error || new Error('the write was aborted'));
    tx.onerror = (e) => { e.preventDefault(); };
    for (const path of put) {
      const st = FS.stat(path);
      const entry = { 'timestamp': st.mtime, 'mode': st.mode };
      if (snap[path] !== 'dir') entry['contents'] = FS.readFile(path);
      store.put(entry, path);
    }
    for (const path of gone) store.delete(path);
    if (tx.commit) tx.commit();  // handed to the browser now: it completes even if the page goes
  } catch (e) {
    finish(e);
  }
}

function pfReportWrite(err) {
  if (!err) {
    if (pfFailedWrites) { pfFailedWrites = 0; Module['pfFailedWrites'] = 0; Module['pfSaveFailure'] = ''; }
    Module['pfSynced']++;
    return;
  }
  pfFailedWrites++;
  Module['pfFailedWrites'] = pfFailedWrites;
  // The game shows its "Progress cannot be saved" notice once for a run of failures.
  Module['pfSaveFailure'] = String((err && err.message) || err || 'unknown error');
  console.warn('partforge: saving to the browser storage failed: ' + Module['pfSaveFailure']);
  // Tried again later, sooner while failures are few.
  clearTimeout(pfRetry);
  pfRetry = setTimeout(() => Module['pfPersist'](), Math.min(30000, 2000 * pfFailedWrites));
}

// Writes the data folder to storage. One write at a time; a change during a write queues one more.
Module['pfPersist'] = function () {
  if (!Module['pfStorage'] || !pfStored) return;
  Module['pfPersistCalls']++;
  if (pfWriting) { pfWriteAgain = true; return; }
  pfWriting = true;
  pfWriteChanges((err) => {
    pfWriting = false;
    pfReportWrite(err);
    if (pfWriteAgain) { pfWriteAgain = false; Module['pfPersist'](); }
  });
};
Module['pfSynced'] = 0;
Module['pfPersistCalls'] = 0;
Module['pfSaveFailure'] = '';
Module['pfSyncIdle'] = () => !pfWriting && !pfWriteAgain;
Module['pfFailedWrites'] = 0;
// The data folder's files as text, by path: what the game holds, to compare with what is stored.
Module['pfDataFiles'] = () => {
  const out = {}, snap = pfSnapshot();
  for (const path in snap) if (snap[path] !== 'dir') out[path] = FS.readFile(path, { encoding: 'utf8' });
  return out;
};
// Leaving the page (closed, reloaded, navigated away, or sent to the background on a phone):
// what is unsaved goes to storage now, even beside a write still under way.
addEventListener('pagehide', () => {
  if (!Module['pfStorage'] || !pfStored) return;
  pfWriteChanges((err) => pfReportWrite(err));
});
addEventListener('visibilitychange', () => { if (document.hidden) Module['pfPersist'](); });

Module['preRun'].push(function () {
  FS.mkdir(PF_DATA);
  let storage = true;
  try {
    // Private modes may have no IndexedDB at all, or one that throws on first use.
    if (typeof indexedDB === 'undefined' || !indexedDB) storage = false;
    else FS.mount(IDBFS, {}, PF_DATA);
  } catch (e) {
    storage = false;
  }
  const done = (ok, why) => {
    Module['pfStorage'] = ok;
    if (ok) pfStored = pfSnapshot();
    else {
      // The game plays on with its files in memory for this visit.
      try { FS.unmount(PF_DATA); } catch (e) {}
      try { FS.mkdirTree(PF_DATA); } catch (e) {}
      if (typeof Module['pfStorageLost'] === 'function') Module['pfStorageLost']('saves', String(why || ''));
    }
    removeRunDependency('pf-storage');
  };
  addRunDependency('pf-storage');
  if (!storage) return done(false, 'no IndexedDB');
  try {
    FS.syncfs(true, (err) => done(!err, err));
  } catch (e) {
    done(false, e);
  }
});

// ---- sound: opened by the first touch, paused while hidden -------------------------------------
// The game opens its sound device (the audio context) only here, inside the player's first
// touch, click or key: before it the browser would keep it suspended, and making it costs the
// start a long task. The music and the sounds already playing start with it.
function pfAudioContexts() {
  const out = [];
  if (typeof AL !== 'undefined' && AL.contexts)
    for (const id in AL.contexts) if (AL.contexts[id] && AL.contexts[id].audioCtx) out.push(AL.contexts[id].audioCtx);
  return out;
}
let pfGestured = false;  // the game's sound device is open
// What the sound does, for the page's tests: each audio context's state and time, and the voices
// playing in it.
Module['pfSound'] = () => pfAudioContexts().map((ac) => {
  const ctx = Object.values(AL.contexts).find((c) => c && c.audioCtx === ac);
  const playing = Object.values(ctx.sources || {}).filter((s) => s && s.state === 0x1012 /* AL_PLAYING */).length;
  return { state: ac.state, time: ac.currentTime, playing };
});
function pfResumeAudio() {
  if (document.hidden) return;
  for (const ac of pfAudioContexts()) if (ac.state === 'suspended') ac.resume().catch(() => {});
}
// iOS counts only the end of a touch as a gesture that may start sound.
['pointerdown', 'pointerup', 'touchend', 'keydown', 'click'].forEach((type) =>
  document.addEventListener(type, () => {
    // Before the game runs there is nothing to open yet: the next gesture tries again.
    if (!pfGestured && typeof _pf_open_sound === 'function' && !document.hidden) pfGestured = !!_pf_open_sound();
    pfResumeAudio();
  }, { capture: true, passive: true }));
document.addEventListener('visibilitychange', () => {
  if (document.hidden) for (const ac of pfAudioContexts()) ac.suspend().catch(() => {});
  else if (pfGestured) pfResumeAudio();
});
