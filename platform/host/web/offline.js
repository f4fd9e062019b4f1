// The page's service worker: keeps the page's files, so the page works offline once loaded.
// The network is asked first (a new build shows at once); the kept copy answers without it.
var CACHE = "brakemoor-1";
var FILES = ["./", "index.html", "brakemoor.js", "brakemoor.wasm"];
self.addEventListener("install", function (e) {
  e.waitUntil(caches.open(CACHE).then(function (c) { return c.addAll(FILES); }));
});
self.addEventListener("fetch", function (e) {
  if (e.request.method !== "GET") return;
  e.respondWith(fetch(e.request).then(function (r) {
    var copy = r.clone();
    if (r.ok) caches.open(CACHE).then(function (c) { c.put(e.request, copy); });
    return r;
  }).catch(function () {
    return caches.match(e.request, {ignoreSearch: true});
  }));
});
