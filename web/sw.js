// The page's service worker: keeps this version's files (VERSION and FILES are written above by the
// build), so that the game starts and plays with no network. A new version installs beside the old one
// and waits; the page offers it ("New version: reload") and only the player's tap lets it take over, so
// a level is never cut short. Test mode (?script=) always goes to the network: a test must see the
// files just built, never a kept copy.
/* global VERSION, FILES */
const CACHE = `busgame-${VERSION}`;
const scopeUrl = (path) => new URL(path, self.registration.scope).href;
const KEPT = new Set(FILES.map((f) => scopeUrl(f.url)));

self.addEventListener('install', (event) => {
  event.waitUntil((async () => {
    const cache = await caches.open(CACHE);
    // Each file checked against its hash: a server caught mid-update fails the install (tried again
    // later) instead of keeping a mix of two versions. The HTTP cache is asked first (revalidated), so
    // the files the page just loaded are not downloaded twice.
    await Promise.all(FILES.map(async (f) => {
      const response = await fetch(scopeUrl(f.url), { cache: 'no-cache', integrity: f.integrity });
      if (!response.ok) throw new Error(`${f.url}: HTTP ${response.status}`);
      await cache.put(scopeUrl(f.url), response);
    }));
  })());
});

self.addEventListener('activate', (event) => {
  event.waitUntil((async () => {
    for (const name of await caches.keys()) if (name.startsWith('busgame-') && name !== CACHE) await caches.delete(name);
  })());
});

self.addEventListener('message', (event) => {
  if (event.data === 'take over') self.skipWaiting();
});

const isTestMode = (url) => new URL(url).searchParams.has('script');

async function answer(event) {
  const request = event.request;
  const url = new URL(request.url);
  if (event.clientId) {
    const client = await self.clients.get(event.clientId);
    if (client && isTestMode(client.url)) return fetch(request);
  }
  // Files by their address whatever the query (the page is loaded with ?store= and such).
  let key = url.origin + url.pathname;
  if (key === self.registration.scope) key = scopeUrl('index.html');
  if (!KEPT.has(key)) return fetch(request);
  const cache = await caches.open(CACHE);
  return (await cache.match(key)) || fetch(request);
}

self.addEventListener('fetch', (event) => {
  const request = event.request;
  if (request.method !== 'GET' || new URL(request.url).origin !== self.location.origin) return;
  if (request.mode === 'navigate' && isTestMode(request.url)) return;  // the browser's own fetch, untouched
  event.respondWith(answer(event));
});
