// SPDX-License-Identifier: GPL-3.0-or-later
// The page's side of the browser platform: options from the query string, the
// data folder in IndexedDB, content fetched from beside the page, the log on
// the console, the end of the run reported as "bimsy-exit STATUS".
(function () {
  'use strict';
  // Milestones of the start on the page's timeline (bench/web_profile.py reads them).
  function mark(name) {
    if (typeof performance !== 'undefined' && performance.mark) performance.mark('bimsy-' + name);
  }
  mark('script');
  var dataDir = '/bimsy-data';  // engine::web::kDataDir
  // Options without a value: present when given as 1 (or empty), absent as 0.
  var flags = ['dump-data', 'headless', 'fullscreen', 'help', 'mute', 'hide-cursor', 'windowed', 'kiosk'];

  var args = [];
  var sizeGiven = false;
  new URLSearchParams(location.search).forEach(function (value, name) {
    if (flags.indexOf(name) >= 0) {
      if (value === '' || value === '1' || value === 'true') args.push('--' + name);
      return;
    }
    if (name === 'size') sizeGiven = true;
    args.push('--' + name, value);
  });
  if (!sizeGiven) {
    args.push('--size', Math.max(1, window.innerWidth) + 'x' + Math.max(1, window.innerHeight));
  }
  Module.arguments = args;
  Module.canvas = document.getElementById('canvas');
  Module.print = function (text) { console.log(text); };
  Module.printErr = function (text) { console.log(text); };

  var syncing = null;   // the sync under way
  var again = false;    // another write came during it
  function syncNow(done) {
    FS.syncfs(false, function (err) {
      if (err) console.log('[error] data: cannot write to IndexedDB: ' + err);
      done();
    });
  }
  function sync() {
    if (syncing) { again = true; return syncing; }
    syncing = new Promise(function (resolve) {
      function round() {
        again = false;
        syncNow(function () {
          if (again) { round(); return; }
          syncing = null;
          resolve();
        });
      }
      round();
    });
    return syncing;
  }

  // Files of the site (files.HASH.json, named by the page): one bundle of
  // what the first screen needs before main, and one of its clips once its
  // first frame is drawn (nothing plays before a touch); a language's spoken clips when it
  // is chosen; the rest, at low priority, once the first puzzle is under way;
  // puzzle pictures when asked for. Every URL but the page's is named by its
  // content's hash.
  function meta(name) {
    var m = document.querySelector('meta[name="' + name + '"]');
    return m ? m.getAttribute('content') : null;
  }
  var wasmUrl = meta('bimsy-wasm');
  if (wasmUrl) {
    Module.locateFile = function (path, prefix) { return /\.wasm$/.test(path) ? wasmUrl : prefix + path; };
  }
  var state = {};     // file system path -> 1 arrived, -1 failed, 0 on its way
  var urlOf = {};     // file system path -> its own URL
  var bundleOf = {};  // file system path -> the bundle that carries it
  var files = null;
  var voices = [];    // the bundles of the languages asked for
  var chosen = null;  // the one the app speaks
  var drawn = false;  // the first frame: the first screen's clips may come
  var clipsLater = [];  // clips asked for before it
  function prefetchVoice(b) {
    if (voices.indexOf(b) >= 0) return;
    voices.push(b);
    fetchBundle(b);
    // A language chosen once the rest is in: its whole faces, then the copy.
    if (restStarted) fetchAll(b.later || [], 2, true).then(keepOffline);
  }
  // The file system writes into the wasm's memory's buffer: a file that
  // arrives before the program waits for it.
  var heapReady = false, arrived = [];
  function put(path, bytes) {
    if (!heapReady) { arrived.push([path, bytes]); return; }
    var dir = path.substring(0, path.lastIndexOf('/'));
    if (dir) FS.mkdirTree(dir);
    FS.writeFile(path, bytes);
  }
  function get(url, low) {
    // Low priority: the rest of the site gives way to what a screen asks for.
    return fetch(url, low ? { priority: 'low' } : {}).then(function (r) {
      if (!r.ok) throw new Error(r.status + ' ' + r.statusText);
      return r.arrayBuffer();
    });
  }
  function fetchFile(url, path, low) {
    state[path] = 0;
    return get(url, low).then(function (bytes) {
      put(path, new Uint8Array(bytes));
      state[path] = 1;
    }).catch(function (e) {
      state[path] = -1;
      console.log('[error] content: cannot fetch ' + url + ': ' + e.message);
    });
  }
  function fetchBundle(b) {
    if (b.fetching) return b.fetching;
    b.files.forEach(function (f) { if (state[f[0]] !== 1) state[f[0]] = 0; });
    b.fetching = get(b.url, false).then(function (bytes) {
      b.files.forEach(function (f) {
        put(f[0], new Uint8Array(bytes, f[1], f[2]));
        state[f[0]] = 1;
      });
      if (b === files.start) decodeAhead(b, bytes);
    }).catch(function (e) {
      b.files.forEach(function (f) { state[f[0]] = -1; });
      console.log('[error] content: cannot fetch ' + b.url + ': ' + e.message);
    }).then(function () { b.done = true; });
    return b.fetching;
  }
  function fetchAll(list, parallel, low) {
    var next = 0;
    function worker() {
      if (next >= list.length) return Promise.resolve();
      var f = list[next++];
      if (state[f[1]] !== undefined) return worker();
      return fetchFile(f[0], f[1], low).then(worker);
    }
    var workers = [];
    for (var i = 0; i < parallel; ++i) workers.push(worker());
    return Promise.all(workers);
  }

  // Once the first puzzle is under way (or the home screen has stood a while),
  // the rest comes in, and then the service worker keeps the whole site.
  var restStarted = false;
  function fetchRest() {
    if (restStarted || !files) return;
    restStarted = true;
    var later = files.later.slice();
    voices.forEach(function (b) { later = later.concat(b.later || []); });
    fetchAll(later, 2, true).then(keepOffline);
  }
  function keepOffline() {
    if (!('serviceWorker' in navigator) || location.protocol === 'file:') return;
    var keep = files.shell.concat([meta('bimsy-files'), meta('bimsy-decoder'), files.wasm, files.start.url]);
    if (files.cover) keep.push(files.cover);  // a second tab's "already open", offline too
    if (files.after) keep.push(files.after.url);
    document.querySelectorAll('script[src]').forEach(function (s) { keep.push(s.getAttribute('src')); });
    voices.forEach(function (b) {
      keep.push(b.url);
      (b.later || []).forEach(function (f) { keep.push(f[0]); });
    });
    files.later.concat(files.demand).forEach(function (f) { keep.push(f[0]); });
    var known = keep.slice();
    Object.keys(files.voices).forEach(function (code) {
      known.push(files.voices[code].url);
      (files.voices[code].later || []).forEach(function (f) { known.push(f[0]); });
    });
    navigator.serviceWorker.ready.then(function (reg) {
      if (reg.active) reg.active.postMessage({ keep: keep, known: known });
    });
  }

  // Pictures decoded by the browser on a worker (decode.js), so a large one
  // costs the page's thread a copy rather than a decode. Without a worker
  // that can (an older browser), the app decodes them itself.
  var decoder, decodes = {}, decodeIds = {}, nextDecode = 1;
  function decodeWorker() {
    if (decoder !== undefined) return decoder;
    decoder = null;
    var url = meta('bimsy-decoder');
    if (url && typeof Worker !== 'undefined' && typeof OffscreenCanvas !== 'undefined' &&
        typeof createImageBitmap !== 'undefined') {
      try {
        decoder = new Worker(url);
        decoder.onmessage = function (e) {
          var path = decodeIds[e.data.id];
          delete decodeIds[e.data.id];
          var d = decodes[path];
          if (!d) return;
          if (e.data.error) { d.state = -1; return; }
          d.state = 1; d.w = e.data.w; d.h = e.data.h; d.pixels = e.data.pixels;
        };
        decoder.onerror = function () { decoder = null; };
      } catch (e) {
        decoder = null;
      }
    }
    return decoder;
  }
  function decode(path, buffer, early) {
    var w = decodeWorker();
    if (!w) {
      decodeHere(path, buffer);
      decodes[path].early = early;
      return;
    }
    var id = nextDecode++;
    decodeIds[id] = path;
    decodes[path] = { state: 0, early: early };
    w.postMessage({ id: id, bytes: buffer }, [buffer]);
  }
  // The first screen's pictures, decoded as their bundle arrives, largest
  // first, while the program still downloads and compiles: the app takes
  // them decoded when it builds that screen.
  var early = 0;
  function decodeAhead(b, bytes) {
    b.files.filter(function (f) { return /\.png$/.test(f[0]); })
      .sort(function (x, y) { return y[2] - x[2]; })
      .forEach(function (f) {
        if (decodes[f[0]]) return;
        decode(f[0], bytes.slice(f[1], f[1] + f[2]), true);
        early += 1;
      });
  }
  // Those the first screen did not take are let go once it has stood a while.
  function dropEarlyDecodes() {
    var taken = early;
    Object.keys(decodes).forEach(function (path) {
      if (!decodes[path].early) return;
      taken -= 1;
      delete decodes[path];
    });
    if (early) console.log('web: ' + taken + ' of the first screen\'s ' + early + ' pictures decoded by the page');
  }

  // Without such a worker, on the page: the program's own decoder reads PNG
  // only, and the site sends WebP too.
  function decodeHere(path, bytes) {
    if (typeof createImageBitmap === 'undefined') { decodes[path] = { state: -1 }; return; }
    var d = decodes[path] = { state: 0 };
    createImageBitmap(new Blob([bytes]), { premultiplyAlpha: 'none', colorSpaceConversion: 'none' })
      .then(function (bitmap) {
        var c = document.createElement('canvas');
        c.width = bitmap.width; c.height = bitmap.height;
        var g = c.getContext('2d', { willReadFrequently: true });
        g.drawImage(bitmap, 0, 0);
        bitmap.close();
        var px = g.getImageData(0, 0, c.width, c.height).data;
        for (var i = 0; i < px.length; i += 4) {
          var r = px[i];
          px[i] = px[i + 2];
          px[i + 2] = r;
        }
        d.state = 1; d.w = c.width; d.h = c.height; d.pixels = px.buffer;
      })
      .catch(function () { d.state = -1; });
  }

  // The safe area (env(safe-area-inset-*): notches, rounded corners, the
  // home bar) read off a hidden element styled with it, again when the page
  // is resized or turned; the app keeps its edge buttons inside it.
  var insets = null, insetsRead = 0;
  var probe = document.createElement('div');
  probe.id = 'bimsy-safe-area';
  probe.style.cssText = 'position:fixed;left:0;top:0;width:0;height:0;visibility:hidden;pointer-events:none;' +
    'padding:env(safe-area-inset-top,0px) env(safe-area-inset-right,0px) env(safe-area-inset-bottom,0px) ' +
    'env(safe-area-inset-left,0px);';
  document.body.appendChild(probe);
  function readInsets() {
    var cs = getComputedStyle(probe);
    insetsRead = performance.now();
    insets = [cs.paddingTop, cs.paddingRight, cs.paddingBottom, cs.paddingLeft].map(function (v) {
      return parseFloat(v) || 0;
    });
  }
  ['resize', 'orientationchange'].forEach(function (t) {
    window.addEventListener(t, function () { insets = null; });
  });
  if (window.visualViewport) visualViewport.addEventListener('resize', function () { insets = null; });

  Module.bimsy = {
    // top, right, bottom, left (0–3), in the canvas's pixels.
    safeInset: function (side) {
      // Also twice a second: a browser's bars may change them without a resize.
      if (!insets || (side === 0 && performance.now() - insetsRead > 500)) readInsets();
      // CSS pixels to the canvas's own, which the app draws in.
      var c = Module.canvas, across = side === 1 || side === 3;
      var css = across ? c.clientWidth : c.clientHeight, own = across ? c.width : c.height;
      return insets[side] * (css ? own / css : 1);
    },
    // -2 not asked, 0 decoding, 1 decoded, -1 the browser cannot: the app decodes it.
    decodeState: function (path) { return decodes[path] ? decodes[path].state : -2; },
    startDecode: function (path) {
      if (decodes[path]) return;
      var bytes;
      try { bytes = FS.readFile(path); } catch (e) { decodes[path] = { state: -1 }; return; }
      decode(path, bytes.buffer, false);
    },
    decodedSize: function (path, which) { var d = decodes[path]; return d && d.state === 1 ? d[which] : 0; },
    takeDecoded: function (path, ptr) {
      var d = decodes[path];
      delete decodes[path];
      if (d && d.state === 1 && ptr) HEAPU8.set(new Uint8Array(d.pixels), ptr);
    },
    forget: function (path) { delete decodes[path]; },
    sync: sync,
    request: function (path) {
      if (state[path] !== undefined) return;
      if (bundleOf[path]) {
        // Asked for while the first screen is built: it comes after its first frame.
        if (bundleOf[path] !== files.after || drawn) fetchBundle(bundleOf[path]);
        return;
      }
      var url = urlOf[path];
      if (!url) { state[path] = -1; return; }
      if (!drawn && /\.ogg$/.test(path)) {
        if (clipsLater.indexOf(path) < 0) clipsLater.push(path);
        return;
      }
      fetchFile(url, path, false);
    },
    fileState: function (path) { return state[path] === undefined ? 0 : state[path]; },
    known: function (path) { return urlOf[path] !== undefined || bundleOf[path] !== undefined ? 1 : 0; },
    voice: function (code) {
      var b = files && files.voices[code];
      if (!b) return;
      chosen = b;
      prefetchVoice(b);
    },
    // What is on the screen (src/app/WebProbe.cpp), for the browser test.
    probe: function () { return Module._bimsy_probe ? JSON.parse(UTF8ToString(Module._bimsy_probe())) : null; },
    // A face file that has the character c and is not here yet, fetched now
    // (a name in another script than the language's): its path, or '' when
    // the site has none or it failed.
    faceFor: function (c) {
      var faces = (files && files.faces) || [];
      for (var i = 0; i < faces.length; ++i) {
        var f = faces[i], r = f.ranges, lo = 0, hi = r.length;
        while (lo < hi) {
          var mid = (lo + hi) >> 1;
          if (r[mid][1] < c) lo = mid + 1; else hi = mid;
        }
        if (lo >= r.length || r[lo][0] > c || state[f.files[0]] === -1) continue;
        // Kept in the offline copy with the language's own bundle.
        if (f.bundle && files.voices[f.bundle]) prefetchVoice(files.voices[f.bundle]);
        else f.files.forEach(function (path) { Module.bimsy.request(path); });
        return f.files[0];
      }
      return '';
    },
    // The chosen language's faces and clips are in (or failed): its first text can be drawn.
    languageReady: function () { return !chosen || chosen.done ? 1 : 0; },
    mark: mark,
    drawn: function () {
      // Once this frame is on the screen, after the task that drew it.
      setTimeout(function () {
        drawn = true;
        if (files && files.after) fetchBundle(files.after);
        clipsLater.splice(0).forEach(function (path) { Module.bimsy.request(path); });
        setTimeout(dropEarlyDecodes, 3000);
      }, 0);
    },
    screen: function (name) {
      if (name === 'Puzzles') setTimeout(fetchRest, 1500);  // its own pictures first
    },
  };

  Module.onRuntimeInitialized = function () { mark('main'); };

  // All the start needs but the program itself begins at once, side by side
  // with the wasm's download and compile: the file list, the first screen's
  // bundle (its pictures decoded as they arrive) and the language's bundle.
  // main waits for them in preRun.
  var contentRead = fetch(meta('bimsy-files') || 'files.json').then(function (r) { return r.json(); }).then(function (index) {
    files = index;
    mark('files-listed');
    files.later.concat(files.demand).forEach(function (f) { urlOf[f[1]] = f[0]; });
    if (files.after) files.after.files.forEach(function (f) { bundleOf[f[0]] = files.after; });
    Object.keys(files.voices).forEach(function (code) {
      files.voices[code].files.forEach(function (f) { bundleOf[f[0]] = files.voices[code]; });
      (files.voices[code].later || []).forEach(function (f) { urlOf[f[1]] = f[0]; });
    });
    // The language the app will most likely speak, fetched before it starts:
    // the one asked for, else the browser's (the app may still choose another).
    var asked = new URLSearchParams(location.search).get('lang');
    var guess = [asked].concat(navigator.languages || [navigator.language]).filter(Boolean);
    for (var i = 0; i < guess.length; ++i) {
      var code = guess[i].replace('-', '_');
      var b = files.voices[code] || files.voices[code.split('_')[0]];
      if (b) { prefetchVoice(b); break; }
      if (/^en([_-]|$)/.test(guess[i])) break;
    }
    return fetchBundle(files.start);
  }, function (e) {
    console.log('[error] content: cannot read the list of files: ' + e.message);
    throw e;
  }).then(function () { mark('start-bundle'); });

  Module.preRun = Module.preRun || [];
  Module.preRun.push(function () {
    mark('wasm-ready');
    heapReady = true;
    arrived.splice(0).forEach(function (f) { put(f[0], f[1]); });
    FS.mkdirTree(dataDir);
    FS.mount(IDBFS, {}, dataDir);
    addRunDependency('bimsy-data');
    // Read only once no other tab plays (tab.js): what it wrote is then here.
    Module.bimsyTab.ready.then(function () {
      FS.syncfs(true, function (err) {
        if (err) console.log('[error] data: cannot read IndexedDB: ' + err);
        mark('data-read');
        removeRunDependency('bimsy-data');
      });
    });
    addRunDependency('bimsy-content');
    contentRead.then(function () {
      setTimeout(fetchRest, 15000);  // a child who stays on the home screen
      removeRunDependency('bimsy-content');  // starts main
    });
  });

  var exited = false;
  Module.onExit = function (status) {
    if (exited) return;
    exited = true;
    fetchRest();
    sync().then(function () { console.log('bimsy-exit ' + status); });
  };
  Module.onAbort = function (what) {
    console.log('[error] the app stopped: ' + what);
    if (!exited) { exited = true; console.log('bimsy-exit 134'); }
  };

  // Browsers start sound only after a touch: resume it on the first one.
  function unlockAudio() {
    var sdl = Module.SDL2;
    if (sdl && sdl.audioContext && sdl.audioContext.state === 'suspended') sdl.audioContext.resume();
    if (sdl && sdl.audioContext && sdl.audioContext.state === 'running') {
      ['touchstart', 'touchend', 'pointerdown', 'keydown'].forEach(function (t) {
        window.removeEventListener(t, unlockAudio, true);
      });
    }
  }
  ['touchstart', 'touchend', 'pointerdown', 'keydown'].forEach(function (t) {
    window.addEventListener(t, unlockAudio, true);
  });

  // A hidden page (another tab, the screen locked) stops its frames and its
  // sound device, for the battery; both come back with the page.
  var pausedSound = false, pausedLoop = false;
  document.addEventListener('visibilitychange', function () {
    var ctx = Module.SDL2 && Module.SDL2.audioContext;
    var loop = typeof Browser !== 'undefined' && Browser.mainLoop;
    if (document.hidden) {
      pausedLoop = !!(loop && loop.func && loop.scheduler && !exited);
      // The paused loop's last runner lets go of the runtime once; held
      // here, so that does not end the app.
      if (pausedLoop) { runtimeKeepalivePush(); Module.pauseMainLoop(); }
      pausedSound = !!ctx && ctx.state === 'running';
      if (pausedSound) ctx.suspend();
      console.log('bimsy-hidden: frames and sound paused');
    } else {
      if (pausedLoop && !exited) Module.resumeMainLoop();
      if (ctx && pausedSound) ctx.resume();
      pausedSound = pausedLoop = false;
      console.log('bimsy-visible: frames and sound resumed');
    }
  });

  // No page scroll, pinch zoom, pull-to-refresh, long-press menu or double-tap zoom.
  function block(e) { if (e.cancelable) e.preventDefault(); }
  document.addEventListener('touchmove', block, { passive: false });
  document.addEventListener('gesturestart', block, { passive: false });
  document.addEventListener('contextmenu', block);
  document.addEventListener('dblclick', block);
  document.addEventListener('selectstart', block);
})();
