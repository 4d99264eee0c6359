// SPDX-License-Identifier: GPL-3.0-or-later
// Keeps the site, so a tablet that opened it once plays offline. Every file
// but the page, its manifest and icons is named by its content's hash: those
// never change and come from the copy; the page is asked of the server first
// whenever there is a connection, so a new build reaches a returning visitor
// on that visit. scripts/web writes the build's version in place of the marker.
var VERSION = '@BIMSY_SITE_VERSION@';
var CACHE = 'bimsy-toddlers-files';
var HASHED = /\.[0-9a-f]{16}\.[a-z0-9]+$/;
var PAGE_WAIT_MS = 4000;  // a link that slow plays the copy instead

self.addEventListener('install', function () { self.skipWaiting(); });

self.addEventListener('activate', function (event) {
  // Copies of earlier versions of this worker, which kept one cache a build.
  event.waitUntil(caches.keys().then(function (keys) {
    return Promise.all(keys.filter(function (k) {
      return k.indexOf('bimsy-toddlers-') === 0 && k !== CACHE;
    }).map(function (k) { return caches.delete(k); }));
  }).then(function () { return self.clients.claim(); }));
});

function keyOf(request) {
  // The page's options are in its query string; the file is the same.
  var url = new URL(request.url);
  return url.origin + url.pathname;
}

function fromNetwork(cache, request, key) {
  return fetch(request).then(function (r) {
    if (r.ok && r.type === 'basic') cache.put(key, r.clone());
    return r;
  });
}

self.addEventListener('fetch', function (event) {
  var req = event.request;
  if (req.method !== 'GET' || new URL(req.url).origin !== self.location.origin) return;
  var key = keyOf(req);
  event.respondWith(caches.open(CACHE).then(function (cache) {
    if (HASHED.test(key)) {
      return cache.match(key).then(function (hit) { return hit || fromNetwork(cache, req, key); });
    }
    // The page and its few unhashed companions: the server's when it answers in time.
    var network = fromNetwork(cache, req, key);
    var late = new Promise(function (resolve) { setTimeout(resolve, PAGE_WAIT_MS); });
    return Promise.race([network.catch(function () { return null; }), late]).then(function (r) {
      if (r) return r;
      return cache.match(key).then(function (hit) { return hit || network; });
    });
  }));
});

// The page lists what the copy needs (keep) and every URL of its build
// (known); the missing ones are fetched two at a time, at low priority, and
// files of other builds are dropped.
self.addEventListener('message', function (event) {
  var data = event.data || {};
  if (!data.keep) return;
  var base = self.registration.scope;
  var keep = data.keep.map(function (u) { return new URL(u, base).href; });
  var known = {};
  data.known.concat(data.keep).forEach(function (u) { known[new URL(u, base).href] = true; });
  var client = event.source;
  event.waitUntil(caches.open(CACHE).then(function (cache) {
    var next = 0, failed = 0;
    function worker() {
      if (next >= keep.length) return Promise.resolve();
      var url = keep[next++];
      return cache.match(url).then(function (hit) {
        if (hit) return;
        return fetch(url, { priority: 'low' }).then(function (r) {
          if (!r.ok) throw new Error(r.status);
          return cache.put(url, r);
        }).catch(function () { failed += 1; });
      }).then(worker);
    }
    return Promise.all([worker(), worker()]).then(function () {
      return cache.keys();
    }).then(function (requests) {
      return Promise.all(requests.filter(function (r) { return !known[r.url]; }).map(function (r) {
        return cache.delete(r);
      }));
    }).then(function () {
      if (client) client.postMessage({ kept: keep.length, failed: failed, version: VERSION });
    });
  }));
});
