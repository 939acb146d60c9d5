// The assets of the browser build (a --pre-js after the index pack_assets.py writes): the
// package every device needs and the one package of pictures that this page's content scale
// picks are fetched at once, while the program itself loads, and unpacked at /assets before
// main (a run dependency holds it). The content scale is kiln's: the canvas' pixels (the
// viewport at the device's pixel ratio) over the 480x800 content, turned with the viewport; the
// copy taken is the nearest at or above it, else the largest there is. A package whose size is
// not the index's is refused (nothing past that size is kept), and the page's status line says
// the assets could not be loaded.
(function () {
  var index = typeof kilnAssetPackages === 'undefined' ? null : kilnAssetPackages;
  if (!index) return;

  function contentScale() {
    var ratio = typeof devicePixelRatio === 'number' && devicePixelRatio > 0 ?
        devicePixelRatio : 1;
    var w = (typeof innerWidth === 'number' && innerWidth > 0 ? innerWidth : 480) * ratio;
    var h = (typeof innerHeight === 'number' && innerHeight > 0 ? innerHeight : 800) * ratio;
    return h >= w ? Math.min(w / 480, h / 800) : Math.min(w / 800, h / 480);
  }

  function pickScale(scale, scales) {
    // A scale a rounding away from a whole one wants that copy, not the next one up.
    var wanted = scale > 1 ? Math.ceil(scale - 1e-6) : 1;
    var above = scales.filter(function (s) { return s >= wanted; });
    return above.length ? Math.min.apply(null, above) : Math.max.apply(null, scales);
  }

  var scales = Object.keys(index.scales).map(Number);
  var chosen = [index.common];
  if (scales.length) {
    var scale = pickScale(contentScale(), scales);
    chosen.push(index.scales[String(scale)]);
    Module['kilnAssetScale'] = scale;
  }

  var arrived = [];
  var failed = false;
  var mainWaits = false;

  function fail(pkg, why) {
    failed = true;
    var message = 'assets: cannot load ' + pkg.file + ': ' + why;
    console.error(message);
    if (Module['setStatus']) Module['setStatus'](message);
  }

  function unpack(pkg, bytes) {
    pkg.files.forEach(function (entry) {
      // A name from the assets is under the mount; one packed with --file is absolute.
      var path = entry[0].charAt(0) === '/' ? entry[0] : index.mount + '/' + entry[0];
      var slash = path.lastIndexOf('/');
      FS.mkdirTree(path.slice(0, slash));
      // The file owns its slice of the package: no copy is made.
      FS.createDataFile(path.slice(0, slash), path.slice(slash + 1),
                        bytes.subarray(entry[1], entry[2]), true, true, true);
    });
  }

  function place() {
    if (!mainWaits || failed || arrived.length < chosen.length) return;
    arrived.forEach(function (a) { unpack(a.pkg, a.bytes); });
    arrived = [];
    removeRunDependency('kiln-assets');
  }

  // The page's status line hears of the download as it goes, in the words Emscripten's own
  // loader uses: "Downloading data... (got/total)", then "" once all is in.
  var total = chosen.reduce(function (sum, pkg) { return sum + pkg.bytes; }, 0);
  var got = 0;
  function progressed(bytes) {
    got += bytes;
    var text = got < total ? 'Downloading data... (' + got + '/' + total + ')' : '';
    if (Module['setStatus']) Module['setStatus'](text);
  }

  // The package's bytes, read as they come and never more than the index says it holds.
  function download(pkg) {
    var url = Module['locateFile'] ? Module['locateFile'](pkg.file, '') : pkg.file;
    return fetch(url).then(function (reply) {
      if (!reply.ok) throw new Error('HTTP status ' + reply.status);
      var bytes = new Uint8Array(pkg.bytes);
      var filled = 0;
      if (!reply.body || !reply.body.getReader) {
        return reply.arrayBuffer().then(function (buffer) {
          if (buffer.byteLength !== pkg.bytes) {
            throw new Error(buffer.byteLength + ' bytes where the index says ' + pkg.bytes);
          }
          bytes.set(new Uint8Array(buffer));
          progressed(pkg.bytes);
          return bytes;
        });
      }
      var reader = reply.body.getReader();
      function next() {
        return reader.read().then(function (part) {
          if (part.done) {
            if (filled !== pkg.bytes) {
              throw new Error(filled + ' bytes where the index says ' + pkg.bytes);
            }
            return bytes;
          }
          if (filled + part.value.length > pkg.bytes) {
            reader.cancel();
            throw new Error('more bytes than the index says (' + pkg.bytes + ')');
          }
          bytes.set(part.value, filled);
          filled += part.value.length;
          progressed(part.value.length);
          return next();
        });
      }
      return next();
    });
  }

  chosen.forEach(function (pkg) {
    download(pkg).then(function (bytes) {
      arrived.push({pkg: pkg, bytes: bytes});
      place();
    }).catch(function (e) {
      fail(pkg, e && e.message ? e.message : String(e));
    });
  });

  if (!Module['preRun']) Module['preRun'] = [];
  else if (typeof Module['preRun'] === 'function') Module['preRun'] = [Module['preRun']];
  Module['preRun'].push(function () {
    mainWaits = true;
    addRunDependency('kiln-assets');
    place();
  });
})();
