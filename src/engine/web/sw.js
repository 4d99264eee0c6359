// SPDX-License-Identifier: GPL-3.0-or-later
// Keeps every file of the site, so a tablet that opened it once plays offline.
// scripts/web writes the build's version in place of the marker below.
var VERSION = '@BIMSY_SITE_VERSION@';
var CACHE = 'bimsy-toddlers-' + VERSION;

self.addEventListener('install', function (event) {
  event.waitUntil(
    fetch('files.json', { cache: 'no-cache' })
      .then(function (r) { return r.json(); })
      .then(function (files) {
        var urls = files.site.slice();
        ['start', 'later', 'demand'].forEach(function (g) {
          files[g].forEach(function (f) { urls.push(f[0]); });
        });
        return caches.open(CACHE).then(function (cache) { return cache.addAll(urls); });
      })
      .then(function () { return self.skipWaiting(); }));
});

self.addEventListener('activate', function (event) {
  event.waitUntil(caches.keys().then(function (keys) {
    return Promise.all(keys.filter(function (k) {
      return k.indexOf('bimsy-toddlers-') === 0 && k !== CACHE;
    }).map(function (k) { return caches.delete(k); }));
  }).then(function () { return self.clients.claim(); }));
});

self.addEventListener('fetch', function (event) {
  var req = event.request;
  if (req.method !== 'GET' || new URL(req.url).origin !== self.location.origin) return;
  // The page's options are in its query string; the file is the same. Only
  // such requests drop it: a match with ignoreSearch reads the whole cache.
  var url = new URL(req.url);
  var key = url.search ? url.origin + url.pathname : req;
  event.respondWith(caches.open(CACHE).then(function (cache) {
    return cache.match(key).then(function (hit) {
      return hit || fetch(req).then(function (r) {
        if (r.ok) cache.put(req, r.clone());
        return r;
      });
    });
  }));
});
