// SPDX-License-Identifier: GPL-3.0-or-later
// The page's side of the browser platform: options from the query string, the
// data folder in IndexedDB, content fetched from beside the page, the log on
// the console, the end of the run reported as "bimsy-exit STATUS".
(function () {
  'use strict';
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

  // Files of the site: the ones the first screen needs come before main, the
  // rest behind it, and pictures of puzzles when asked for.
  var state = {};  // file system path -> 1 arrived, -1 failed, 0 on its way
  var urlOf = {};  // file system path -> URL beside the page
  function put(path, bytes) {
    var dir = path.substring(0, path.lastIndexOf('/'));
    if (dir) FS.mkdirTree(dir);
    FS.writeFile(path, new Uint8Array(bytes));
  }
  function fetchFile(url, path) {
    state[path] = 0;
    return fetch(url).then(function (r) {
      if (!r.ok) throw new Error(r.status + ' ' + r.statusText);
      return r.arrayBuffer();
    }).then(function (bytes) {
      put(path, bytes);
      state[path] = 1;
    }).catch(function (e) {
      state[path] = -1;
      console.log('[error] content: cannot fetch ' + url + ': ' + e.message);
    });
  }
  function fetchAll(list, parallel) {
    var next = 0;
    function worker() {
      if (next >= list.length) return Promise.resolve();
      var f = list[next++];
      if (state[f[1]] !== undefined) return worker();
      return fetchFile(f[0], f[1]).then(worker);
    }
    var workers = [];
    for (var i = 0; i < parallel; ++i) workers.push(worker());
    return Promise.all(workers);
  }

  Module.bimsy = {
    sync: sync,
    request: function (path) {
      if (state[path] !== undefined) return;
      var url = urlOf[path];
      if (!url) { state[path] = -1; return; }
      fetchFile(url, path);
    },
    fileState: function (path) { return state[path] === undefined ? 0 : state[path]; },
  };

  Module.preRun = Module.preRun || [];
  Module.preRun.push(function () {
    FS.mkdirTree(dataDir);
    FS.mount(IDBFS, {}, dataDir);
    addRunDependency('bimsy-data');
    FS.syncfs(true, function (err) {
      if (err) console.log('[error] data: cannot read IndexedDB: ' + err);
      removeRunDependency('bimsy-data');
    });
    addRunDependency('bimsy-content');
    fetch('files.json').then(function (r) { return r.json(); }).then(function (files) {
      ['start', 'later', 'demand'].forEach(function (group) {
        files[group].forEach(function (f) { urlOf[f[1]] = f[0]; });
      });
      Module.bimsyFiles = files;
      return fetchAll(files.start, 8);
    }, function (e) {
      console.log('[error] content: cannot read files.json: ' + e.message);
      throw e;
    }).then(function () {
      // After the first frame, the rest comes in while the child plays.
      requestAnimationFrame(function () { fetchAll(Module.bimsyFiles.later, 4); });
      removeRunDependency('bimsy-content');  // starts main
    });
  });

  var exited = false;
  Module.onExit = function (status) {
    if (exited) return;
    exited = true;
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

  // No page scroll, pinch zoom, pull-to-refresh, long-press menu or double-tap zoom.
  function block(e) { if (e.cancelable) e.preventDefault(); }
  document.addEventListener('touchmove', block, { passive: false });
  document.addEventListener('gesturestart', block, { passive: false });
  document.addEventListener('contextmenu', block);
  document.addEventListener('dblclick', block);
  document.addEventListener('selectstart', block);
})();
