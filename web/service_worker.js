// The game's offline copy. Installing keeps every file the game needs in a cache named after
// the build, requests are answered from it first, and a new build's worker drops the old caches.
// The build stamp below is filled in when the build copies this file into its output.
'use strict';

const kCache = 'strikepoint-@STRIKEPOINT_BUILD_STAMP@';
const kPage = 'strikepoint.html';
const kGameFiles = [
  './', 'index.html', kPage, 'strikepoint.js', 'strikepoint.wasm', 'strikepoint.data',
  'manifest.webmanifest', 'icons/strikepoint-192.png', 'icons/strikepoint-256.png',
  'icons/strikepoint-512.png',
];

// The modules the page's import map names (the navigation library): the page loads them by
// name, so they are read from the page rather than listed twice.
function importMapFiles(pageText) {
  const block = /<script type="importmap">([\s\S]*?)<\/script>/.exec(pageText);
  if (!block) return [];
  const map = JSON.parse(block[1]);
  const targets = Object.values(map.imports || {});
  for (const scope of Object.values(map.scopes || {})) targets.push(...Object.values(scope));
  return targets.filter(t => !t.endsWith('/'));  // a prefix mapping names no file
}

async function fillCache() {
  const cache = await caches.open(kCache);
  // Past the HTTP cache: the copy must be this build's files.
  const fresh = url => new Request(url, {cache: 'reload'});
  const page = await fetch(fresh(kPage));
  if (!page.ok) throw new Error(`${kPage}: HTTP ${page.status}`);
  const files = [...kGameFiles.filter(f => f !== kPage), ...importMapFiles(await page.clone().text())];
  await cache.put(kPage, page);
  await cache.addAll(files.map(fresh));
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
