// SPDX-License-Identifier: GPL-3.0-or-later
// One running copy per browser profile: two tabs would each keep their own
// progress in memory and overwrite the other's. The copy that runs holds a
// Web Lock (or, where Locks are missing, answers on a BroadcastChannel); a
// further tab shows "already open" with a button that moves play to it, and
// starts nothing until then: it never reads or writes the data folder.
// Module.bimsyTab.ready resolves once this tab may run.
(function () {
  'use strict';
  var LOCK = 'bimsy-toddlers-play';
  var hasLocks = !!(navigator.locks && navigator.locks.request);
  var channel = typeof BroadcastChannel === 'function' ? new BroadcastChannel('bimsy-toddlers-tabs') : null;
  var running = false;
  var start;
  var ready = new Promise(function (resolve) { start = resolve; });
  Module.bimsyTab = { ready: ready };

  // The shown language's texts, from the app's own list of languages and
  // catalogues (assets/languages.json, content/locale/CODE.mo).
  var texts = {};
  function tr(s) { return texts[s] || s; }
  function pick(languages) {
    var wanted = [];
    (navigator.languages || [navigator.language || '']).forEach(function (l) { wanted.push(l); });
    var listed = languages.filter(function (l) { return l.listed !== false; });
    for (var i = 0; i < wanted.length; ++i) {
      var code = String(wanted[i]).replace('-', '_').toLowerCase();
      var base = code.split('_')[0];
      if (base === 'en') return null;
      var found = listed.filter(function (l) { return l.code.toLowerCase() === code; })[0] ||
        listed.filter(function (l) { return l.code.split('_')[0].toLowerCase() === base; })[0];
      if (found) return found;
    }
    return null;
  }
  function readMo(buffer) {
    var view = new DataView(buffer);
    var little = view.getUint32(0, true) === 0x950412de;
    if (!little && view.getUint32(0, false) !== 0x950412de) return;
    var n = view.getUint32(8, little), originals = view.getUint32(12, little), translations = view.getUint32(16, little);
    var decoder = new TextDecoder('utf-8');
    function at(table, i) {
      var length = view.getUint32(table + 8 * i, little), offset = view.getUint32(table + 8 * i + 4, little);
      return decoder.decode(new Uint8Array(buffer, offset, length));
    }
    for (var i = 0; i < n; ++i) {
      var id = at(originals, i);
      if (id) texts[id.split('\0')[0]] = at(translations, i).split('\0')[0];
    }
  }
  // The language shown (null for English); its texts are loaded by then.
  function loadTexts() {
    return fetch('assets/languages.json').then(function (r) { return r.json(); }).then(function (doc) {
      var language = pick(doc.languages || []);
      if (!language) return null;
      return fetch('content/locale/' + language.code + '.mo').then(function (r) {
        if (r.ok) return r.arrayBuffer().then(readMo);
      }).then(function () { return language; });
    }).catch(function () { return null; });  // English then
  }

  var cover = null;
  function showCover(language) {
    if (cover) return;
    cover = document.createElement('div');
    cover.id = 'already-open';
    cover.style.cssText = 'position:fixed;inset:0;z-index:10;display:flex;flex-direction:column;align-items:center;' +
      'justify-content:center;gap:1.5em;background:#9fe0ff;color:#17345c;text-align:center;' +
      'font:600 clamp(20px,4vmin,40px)/1.3 system-ui,sans-serif;' +
      'padding:env(safe-area-inset-top) env(safe-area-inset-right) env(safe-area-inset-bottom) env(safe-area-inset-left);';
    cover.setAttribute('role', 'dialog');
    if (language) {
      cover.lang = language.code.replace('_', '-');
      if (language.script === 'Arab' || language.script === 'Hebr') cover.dir = 'rtl';
    }
    var message = document.createElement('p');
    message.style.cssText = 'margin:0 1em;max-width:24em;';
    message.textContent = tr('Bimsy Toddlers is already open in another tab.');
    var button = document.createElement('button');
    button.id = 'play-here';
    button.type = 'button';
    button.style.cssText = 'font:inherit;min-height:2.6em;padding:0.4em 1.6em;border:0;border-radius:1.3em;' +
      'background:#ffc928;color:#17345c;box-shadow:0 0.15em 0 #d99b00;touch-action:manipulation;';
    button.textContent = tr('Play here');
    button.addEventListener('click', function () {
      button.disabled = true;
      takePlay();
    });
    cover.appendChild(message);
    cover.appendChild(button);
    document.body.appendChild(cover);
  }
  function hideCover() {
    if (cover) cover.remove();
    cover = null;
  }
  function blocked() {
    loadTexts().then(showCover);
  }

  function run() {
    if (running) return;
    running = true;
    hideCover();
    start();
  }
  // Play moves to another tab: what this one has is written first, then it
  // starts over as a waiting tab (its copy in memory would be out of date).
  function giveUp(writeFirst, then) {
    var done = function () {
      if (then) then();
      location.reload();
    };
    try {
      if (writeFirst && running && Module.bimsy && Module.bimsy.sync) { Module.bimsy.sync().then(done, done); return; }
    } catch (e) { /* the app has ended: its data is written */ }
    done();
  }

  function holdLock(options) {
    return navigator.locks.request(LOCK, options, function (lock) {
      if (!lock) { blocked(); return null; }
      run();
      return new Promise(function () {});  // held as long as the page
    }).catch(function (e) {
      // Taken by a tab that stopped waiting for us (stolen): write nothing more.
      if (e && e.name === 'AbortError') giveUp(false);
    });
  }

  function takePlay() {
    if (running) return;
    if (channel) channel.postMessage({ type: 'take' });
    if (hasLocks) {
      var granted = false;
      navigator.locks.request(LOCK, function () {
        granted = true;
        run();
        return new Promise(function () {});
      });
      // A tab that does not answer (frozen in the background) loses the lock.
      setTimeout(function () { if (!granted) holdLock({ steal: true }); }, 5000);
    } else {
      var waited = setTimeout(run, 3000);
      if (channel) {
        channel.addEventListener('message', function (e) {
          if (e.data && e.data.type === 'released') { clearTimeout(waited); run(); }
        });
      }
    }
  }

  if (channel) {
    channel.addEventListener('message', function (e) {
      if (!e.data || !running) return;
      if (e.data.type === 'who') channel.postMessage({ type: 'here' });
      if (e.data.type === 'take') {
        giveUp(true, hasLocks ? null : function () { channel.postMessage({ type: 'released' }); });
      }
    });
  }

  if (hasLocks) {
    holdLock({ ifAvailable: true });
  } else if (channel) {
    var answered = false;
    channel.addEventListener('message', function (e) { if (e.data && e.data.type === 'here') answered = true; });
    channel.postMessage({ type: 'who' });
    setTimeout(function () { if (answered) blocked(); else run(); }, 400);
  } else {
    run();  // nothing to coordinate with
  }
})();
