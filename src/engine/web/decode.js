// SPDX-License-Identifier: GPL-3.0-or-later
// Decodes pictures off the page's thread with the browser's own decoder: the
// file's bytes in, the pixels out in SDL's ARGB8888 order (B, G, R, A in memory).
self.onmessage = function (e) {
  var id = e.data.id;
  createImageBitmap(new Blob([e.data.bytes]), { premultiplyAlpha: 'none', colorSpaceConversion: 'none' })
    .then(function (bitmap) {
      var w = bitmap.width, h = bitmap.height;
      var g = new OffscreenCanvas(w, h).getContext('2d', { willReadFrequently: true });
      g.drawImage(bitmap, 0, 0);
      bitmap.close();
      var px = g.getImageData(0, 0, w, h).data;
      for (var i = 0; i < px.length; i += 4) {
        var r = px[i];
        px[i] = px[i + 2];
        px[i + 2] = r;
      }
      self.postMessage({ id: id, w: w, h: h, pixels: px.buffer }, [px.buffer]);
    })
    .catch(function (err) { self.postMessage({ id: id, error: String(err) }); });
};
