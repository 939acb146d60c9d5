// NAG ME on the main screen, in the browser: a direction is spoken, then the nag, one after
// the other (the trace's sound lines on the console).
'use strict';
const h = require('./harness');
h.skipUnlessReady();
const {test} = require('node:test');
const assert = require('node:assert');

const web = h.useBrowser();

test('NAG ME gives a direction, then a nag once the direction ended', async () => {
  const app = await h.AppPage.open(web.browser);
  const status = await h.play(app, web.server.base, 'nag.txt');
  assert.equal(status, 0, app.tail());
  const sounds = app.traces().filter((l) => l.ev.startsWith('sound.') && !l.file.startsWith('audio/traffic/'));
  const direction = sounds.findIndex((l) => l.ev === 'sound.play' && l.file.startsWith('audio/directions/'));
  assert.ok(direction >= 0, `no direction played: ${JSON.stringify(sounds)}`);
  const ended = sounds.findIndex((l, i) => i > direction && l.ev === 'sound.end' &&
                                         l.file === sounds[direction].file);
  const nag = sounds.findIndex((l) => l.ev === 'sound.play' && l.file.startsWith('audio/nags/'));
  assert.ok(ended > direction, `the direction did not end: ${JSON.stringify(sounds)}`);
  assert.ok(nag > ended, `no nag after the direction: ${JSON.stringify(sounds)}`);
  await app.close();
});
