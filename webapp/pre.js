// Runs inside the game's module before main(): the data folder in the browser's storage, and the
// audio that browsers keep silent until a gesture and that goes quiet while the page is hidden.

// ---- saves: /data lives in IndexedDB -----------------------------------------------------------
Module['preRun'] = [].concat(Module['preRun'] || [], function () {
  FS.mkdir('/data');
  let storage = true;
  try {
    // Private modes may have no IndexedDB at all, or one that throws on first use.
    if (typeof indexedDB === 'undefined' || !indexedDB) storage = false;
    else FS.mount(IDBFS, {}, '/data');
  } catch (e) {
    storage = false;
  }
  const done = (ok, why) => {
    Module['pfStorage'] = ok;
    if (!ok) {
      // The game plays on with its files in memory for this visit.
      try { FS.unmount('/data'); } catch (e) {}
      if (typeof Module['pfStorageLost'] === 'function') Module['pfStorageLost'](String(why || ''));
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

// Writes the data folder to storage. One write at a time; a change during a write queues one more.
let pfSyncing = false, pfSyncAgain = false;
Module['pfPersist'] = function () {
  if (!Module['pfStorage']) return;
  if (pfSyncing) { pfSyncAgain = true; return; }
  pfSyncing = true;
  FS.syncfs(false, (err) => {
    pfSyncing = false;
    if (err) {
      Module['pfStorage'] = false;
      if (typeof Module['pfStorageLost'] === 'function') Module['pfStorageLost'](String(err));
      return;
    }
    if (Module['pfSynced'] !== undefined) Module['pfSynced']++;
    if (pfSyncAgain) { pfSyncAgain = false; Module['pfPersist'](); }
  });
};
Module['pfSynced'] = 0;
Module['pfSyncIdle'] = () => !pfSyncing && !pfSyncAgain;

// ---- sound: started by the first touch, paused while hidden ------------------------------------
function pfAudioContexts() {
  const out = [];
  if (typeof AL !== 'undefined' && AL.contexts)
    for (const id in AL.contexts) if (AL.contexts[id] && AL.contexts[id].audioCtx) out.push(AL.contexts[id].audioCtx);
  return out;
}
let pfGestured = false;
function pfResumeAudio() {
  if (document.hidden) return;
  for (const ac of pfAudioContexts()) if (ac.state === 'suspended') ac.resume().catch(() => {});
}
// iOS counts only the end of a touch as a gesture that may start sound.
['pointerdown', 'pointerup', 'touchend', 'keydown', 'click'].forEach((type) =>
  document.addEventListener(type, () => { pfGestured = true; pfResumeAudio(); }, { capture: true, passive: true }));
document.addEventListener('visibilitychange', () => {
  if (document.hidden) for (const ac of pfAudioContexts()) ac.suspend().catch(() => {});
  else if (pfGestured) pfResumeAudio();
});
