// Keeps the page and its module, so that once loaded it plays offline and can be installed:
// every file is fetched from the network when there is one (so that a new build shows at
// once) and kept; without a network the kept copy answers.
'use strict';

const CACHE = 'vortex-page';
const FILES = ['./', 'index.html', 'vortex_page.js', 'media_session.js', 'vortex_states.js',
               'vortex.js', 'vortex.wasm', 'pako_deflate.min.js', 'favicon.svg', 'icon-256.png',
               'icon-512.png', 'manifest.webmanifest'];

self.addEventListener('install', (event) => {
  event.waitUntil(caches.open(CACHE).then((cache) => cache.addAll(FILES)).then(() => self.skipWaiting()));
});

self.addEventListener('activate', (event) => event.waitUntil(self.clients.claim()));

self.addEventListener('fetch', (event) => {
  const request = event.request;
  if (request.method !== 'GET' || new URL(request.url).origin !== self.location.origin) return;
  event.respondWith((async () => {
    const cache = await caches.open(CACHE);
    try {
      const response = await fetch(request);
      if (response.ok) await cache.put(request, response.clone());
      return response;
    } catch (error) {
      // Offline: the kept copy (a page with a query or a link's moment is the same page).
      const kept = await cache.match(request, { ignoreSearch: true });
      if (kept) return kept;
      throw error;
    }
  })());
});
