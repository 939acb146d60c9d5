// The settings kept across a reload of the page: written to the page's file system, synced to
// IndexedDB, and there again when the page is opened anew.
'use strict';
const h = require('./harness');
h.skipUnlessReady();
const {test} = require('node:test');
const assert = require('node:assert');

const web = h.useBrowser();

// Whether the folder is kept in IndexedDB (IDBFS), or only in the page's memory.
function keptInIndexedDb(app, folder) {
  return app.page.evaluate((dir) => {
    const fs = Module.FS;
    if (!fs.filesystems || !fs.filesystems.IDBFS) return false;
    try {
      return fs.lookupPath(dir).node.mount.type === fs.filesystems.IDBFS;
    } catch (e) {
      return false;
    }
  }, folder);
}

test('the horn switch turned on About is as it was after a reload', async () => {
  const app = await h.AppPage.open(web.browser);
  assert.equal(await h.play(app, web.server.base, 'horn.txt'), 0, app.tail());
  const writes = app.traces().filter((l) => l.ev === 'settings.write');
  assert.ok(writes.length > 0, `turning the horn wrote no settings; ${app.tail()}`);
  const name = writes[writes.length - 1].file;
  const files = await app.findFiles(name);
  assert.equal(files.length, 1, `the settings file ${name} is not one file: ${files}`);
  const file = files[0];
  const written = await app.readFile(file);
  const folder = file.slice(0, file.lastIndexOf('/'));
  assert.ok(await keptInIndexedDb(app, folder), `${folder} is not kept in IndexedDB`);
  // The same page opened anew: nothing of the first run's memory is left.
  assert.equal(await h.play(app, web.server.base, 'moment.txt'), 0, app.tail());
  const exists = await app.page.evaluate((f) => Module.FS.analyzePath(f).exists, file);
  assert.ok(exists, `${file} is gone after the reload`);
  assert.deepEqual(await app.readFile(file), written, `${file} is not as it was written`);
  await app.close();
});
