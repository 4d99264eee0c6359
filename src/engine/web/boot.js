// SPDX-License-Identifier: GPL-3.0-or-later
// Offline play: the service worker keeps the site once the page has told it
// what to keep (pre.js, after the first puzzle) and says when it has it all.
if ('serviceWorker' in navigator && location.protocol !== 'file:') {
  navigator.serviceWorker.register('sw.js').catch(function (e) {
    console.log('[warning] offline copy unavailable: ' + e.message);
  });
  navigator.serviceWorker.addEventListener('message', function (e) {
    if (!e.data || e.data.kept === undefined) return;
    if (e.data.failed) console.log('[warning] offline copy: ' + e.data.failed + ' files missing, kept next time');
    else console.log('bimsy-offline-ready');
  });
}
