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

  // The cover's texts in the language the app speaks: the one asked for
  // (?lang=), else the one the running tab last spoke, else the browser's.
  // The site packer wrote them out of the catalogues (cover.HASH.json).
  var LANGUAGE_KEY = 'bimsy-toddlers-language';
  var texts = {};
  function tr(s) { return texts[s] || s; }
  function pick(languages) {
    var wanted = [new URLSearchParams(location.search).get('lang')];
    try { wanted.push(localStorage.getItem(LANGUAGE_KEY)); } catch (e) { /* storage off */ }
    wanted = wanted.concat(navigator.languages || [navigator.language]).filter(Boolean);
    function find(test) {
      for (var code in languages) if (test(code, languages[code])) return code;
      return null;
    }
    for (var i = 0; i < wanted.length; ++i) {
      var code = String(wanted[i]).replace('-', '_').toLowerCase();
      var base = code.split('_')[0];
      if (base === 'en') return null;
      var found = find(function (c, l) {
        return c.toLowerCase() === code || (l.locales || []).some(function (x) { return x.toLowerCase() === code; });
      }) || find(function (c, l) { return l.listed !== false && c.split('_')[0].toLowerCase() === base; });
      if (found) return { code: found, rtl: !!languages[found].rtl, texts: languages[found].texts || {} };
    }
    return null;
  }
  // The language shown (null for English); its texts are set by then.
  function loadTexts() {
    var m = document.querySelector('meta[name="bimsy-cover"]');
    if (!m) return Promise.resolve(null);
    return fetch(m.getAttribute('content')).then(function (r) { return r.json(); }).then(function (languages) {
      var language = pick(languages);
      if (language) texts = language.texts;
      return language;
    }).catch(function () { return null; });  // English then
  }
  // The running tab says which language it speaks, for a cover shown later.
  Module.bimsyTab.spoken = function (code) {
    try { localStorage.setItem(LANGUAGE_KEY, code); } catch (e) { /* storage off */ }
  };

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
      cover.lang = language.code.replace('_', '-').replace(/@.*/, '');
      if (language.rtl) cover.dir = 'rtl';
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
