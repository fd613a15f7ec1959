// The game's offline copy. Installing keeps every file the game needs in a cache named after
// the build, requests are answered from it first, and a new build's worker drops the old caches.
// The build fills in the stamp and the file list (web/stamp_service_worker.cmake).
'use strict';

const kCache = 'strikepoint-@STRIKEPOINT_BUILD_STAMP@';
// Filled in with every file of the build's output the game loads (the page, its script, wasm
// and data, the manifest, the icons and the navigation module).
const kGameFiles = ['./',@STRIKEPOINT_OFFLINE_FILES@
];

async function fillCache() {
  const cache = await caches.open(kCache);
  // Past the HTTP cache: the copy must be this build's files.
  await cache.addAll(kGameFiles.map(url => new Request(url, {cache: 'reload'})));
}

self.addEventListener('install', event => {
  event.waitUntil(fillCache().then(() => self.skipWaiting()));
});

self.addEventListener('activate', event => {
  event.waitUntil((async () => {
    for (const name of await caches.keys())
      if (name.startsWith('strikepoint-') && name !== kCache) await caches.delete(name);
    await self.clients.claim();
  })());
});

// From the cache first; anything else of the game's own that arrives is kept for next time.
self.addEventListener('fetch', event => {
  const request = event.request;
  if (request.method !== 'GET' || new URL(request.url).origin !== self.location.origin) return;
  event.respondWith((async () => {
    const cache = await caches.open(kCache);
    const kept = await cache.match(request, {ignoreSearch: true});
    if (kept) return kept;
    const response = await fetch(request);
    if (response.ok && response.type === 'basic') await cache.put(request, response.clone());
    return response;
  })());
});
