// SPDX-License-Identifier: GPL-3.0-or-later
// Offline play: the service worker keeps the whole site once it has been opened.
if ('serviceWorker' in navigator && location.protocol !== 'file:') {
  navigator.serviceWorker.register('sw.js').catch(function (e) {
    console.log('[warning] offline copy unavailable: ' + e.message);
  });
  // An active worker has its copy of every file (it activates only after caching them).
  navigator.serviceWorker.ready.then(function () { console.log('bimsy-offline-ready'); });
}
