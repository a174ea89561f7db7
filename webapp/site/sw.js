// Keeps the game's files so that it starts offline after the first visit. It is registered once
// the first frame is drawn and the rest of the assets are in, and the page has already put each
// file it fetched into the cache FILES: installing adds only what is not there yet, taken from
// the browser's own HTTP cache where it has it, so the first visit downloads each file once.
// The program and data files are named by their contents: one kept under its name is never
// fetched again, and a new build fetches only the files whose names are new. The page's own
// small files keep their names and are checked again (a 304 when unchanged) by each new build.
// The cache keeps the current build's files only (and the icons): activating drops the rest.
'use strict';
const VERSION = '__PF_VERSION__';
const FILES_CACHE = 'partforge-files';
const FILES = __PF_FILES__;
const HASHED = /\.[0-9a-f]{12,}\.[a-z0-9]+$/;

async function install() {
  const cache = await caches.open(FILES_CACHE);
  // The page itself was opened under an address with its parameters (?seed=3): the browser holds
  // it under that address, and the copy is kept under the bare one.
  const pages = (await self.clients.matchAll({ type: 'window', includeUncontrolled: true }))
    .map((c) => new URL(c.url)).filter((u) => u.origin === location.origin);
  for (const file of FILES) {
    const url = new URL(file, self.registration.scope).href;
    const kept = await cache.match(url);
    if (kept && HASHED.test(url)) continue;
    // Kept under a name that a new build may change: asked again with the kept copy's ETag,
    // which costs a 304 when it did not change.
    const tag = kept && kept.headers.get('ETag');
    if (tag) {
      const answer = await fetch(new Request(url, { cache: 'no-store', headers: { 'If-None-Match': tag } }));
      if (answer.status === 304) continue;
      if (!answer.ok) throw new Error(file + ': ' + answer.status);
      await cache.put(url, answer);
      continue;
    }
    // Not kept yet: whatever the browser already holds will do.
    const opened = pages.find((u) => u.href.split(/[?#]/)[0] === url);
    const from = !kept && opened ? opened.href : url;
    const response = await fetch(new Request(from, { cache: kept ? 'no-cache' : 'force-cache' }));
    if (!response.ok) throw new Error(file + ': ' + response.status);
    await cache.put(url, response);
  }
}

self.addEventListener('install', (e) => {
  e.waitUntil(install().then(() => self.skipWaiting()));
});
self.addEventListener('activate', (e) => {
  e.waitUntil((async () => {
    const wanted = new Set(FILES.map((f) => new URL(f, self.registration.scope).href));
    const cache = await caches.open(FILES_CACHE);
    const icons = new URL('icons/', self.registration.scope).href;
    for (const request of await cache.keys())
      if (!wanted.has(request.url) && !request.url.startsWith(icons)) await cache.delete(request);
    for (const key of await caches.keys()) if (key.startsWith('partforge-') && key !== FILES_CACHE) await caches.delete(key);
    await self.clients.claim();
  })());
});
// The game's files come from the cache; anything else goes to the network as usual. The icons
// are fetched by the browser itself (for the home screen), so they are kept when first asked
// for through the worker instead of fetched a second time at install.
self.addEventListener('fetch', (e) => {
  if (e.request.method !== 'GET') return;
  const url = new URL(e.request.url);
  if (url.origin !== location.origin) return;
  e.respondWith(caches.open(FILES_CACHE).then((c) =>
    c.match(e.request, { ignoreSearch: true }).then((hit) => hit || fetch(e.request).then((response) => {
      if (response.ok && url.pathname.startsWith(new URL('icons/', self.registration.scope).pathname))
        c.put(url.href.split(/[?#]/)[0], response.clone()).catch(() => {});
      return response;
    }))));
});
// The build's version, so that a new build is a new worker: __PF_VERSION__ stamps it.
self.pfVersion = VERSION;
