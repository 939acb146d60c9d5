// Start-up in the browser: the page opens on its "tap to start" card, main waits for the tap,
// and the splash (with its horn) leads to the main screen.
'use strict';
const h = require('./harness');
h.skipUnlessReady();
const {test} = require('node:test');
const assert = require('node:assert');

const web = h.useBrowser();

test('the splash leads to the main screen, the first frame said once', async () => {
  const app = await h.AppPage.open(web.browser);
  const status = await h.play(app, web.server.base, 'startup.txt');
  assert.equal(status, 0, app.tail());
  const scenes = app.traces().filter((l) => l.ev === 'scene').map((l) => l.name);
  assert.deepEqual(scenes, ['splash', 'main']);
  assert.ok(app.traces().some((l) => l.ev === 'sound.play' && l.file === 'audio/traffic/honk.mp3'),
            'the splash sounds its horn');
  assert.equal(app.lines.filter((l) => l === 'presented').length, 1, app.tail());
  await app.close();
});

test('the page holds main on its "tap to start" card until it is tapped', async () => {
  const app = await h.AppPage.open(web.browser);
  await app.start(web.server.base, 'size=480x800');
  assert.ok(app.cardShown, 'no button #tap-to-start on the page');
  assert.ok(!app.linesBeforeCard.includes('presented'), 'main ran before the card was tapped');
  await app.close();
});
