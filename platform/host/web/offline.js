// SPDX-License-Identifier: MIT
// The page's service worker: keeps the page's files, so the page works offline once loaded.
// The page itself (index.html, the manifest) is asked of the network first, past the
// browser's HTTP cache, so a reload after a deploy shows the new build at once; the module's
// files carry their content's hash in their names and never change, so a kept copy answers
// for them. Each build keeps its own cache; the caches of older builds go when this one
// takes over.
var CACHE = "brakemoor-@BRK_BUILD@";
var FILES = ["./", "index.html", "@BRK_SCRIPT@", "@BRK_WASM@", "manifest.webmanifest", "icon.svg"];
self.addEventListener("install", function (e) {
  e.waitUntil(caches.open(CACHE).then(function (c) {
    return c.addAll(FILES.map(function (f) { return new Request(f, {cache: "no-cache"}); }));
  }).then(function () { return self.skipWaiting(); }));
});
self.addEventListener("activate", function (e) {
  e.waitUntil(caches.keys().then(function (keys) {
    return Promise.all(keys.filter(function (k) { return k !== CACHE && /^brakemoor-/.test(k); })
                           .map(function (k) { return caches.delete(k); }));
  }).then(function () { return self.clients.claim(); }));
});
function keep(request, response) {
  if (response.ok) {
    var copy = response.clone();
    caches.open(CACHE).then(function (c) { c.put(request, copy); });
  }
  return response;
}
self.addEventListener("fetch", function (e) {
  if (e.request.method !== "GET") return;
  var url = new URL(e.request.url);
  if (url.origin !== location.origin) return;
  if (/\/brakemoor-[0-9a-f]+\.(js|wasm)$/.test(url.pathname)) {
    e.respondWith(caches.match(e.request).then(function (kept) {
      return kept || fetch(e.request).then(function (r) { return keep(e.request, r); });
    }));
    return;
  }
  e.respondWith(fetch(e.request.url, {cache: "no-cache", credentials: "same-origin"})
    .then(function (r) { return keep(e.request, r); })
    .catch(function () { return caches.match(e.request, {ignoreSearch: true}); }));
});
