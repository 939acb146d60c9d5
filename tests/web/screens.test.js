// Each screen in the browser against the desktop's reference shot of the same moment
// (tests/e2e/reference, 480x800), and the social screen's text box typed into.
//
// The browser draws with WebGL and its own font hinting, so a pixel counts as differing only
// past 32 on a channel, and a share of them may differ. A screen whose moment the real clock
// cannot hit exactly (tiles on their way up, signs tumbling) is held to that share in the part
// that stands still, and to a loose share as a whole.
'use strict';
const h = require('./harness');
h.skipUnlessReady();
const {test} = require('node:test');
const assert = require('node:assert');

const web = h.useBrowser();

const STILL_SHARE = 0.02;  // of a screen at rest, or of the part of one that stands still
const MOVING_SHARE = 0.4;  // of a whole screen with moving parts
const BOTTOM_BAND = '0,730,480,70';  // inside the controls' band, over what moves below it

const screens = [
  {shot: 'main-options', script: 'options.txt'},
  {shot: 'soundboard', script: 'soundboard.txt', params: {start: 'soundboard'}, still: BOTTOM_BAND},
  {shot: 'about', script: 'about.txt', params: {seed: 5489}, still: BOTTOM_BAND},
];

for (const screen of screens) {
  test(`${screen.shot} looks as its desktop reference shot`, async () => {
    const app = await h.AppPage.open(web.browser);
    const status = await h.play(app, web.server.base, screen.script, screen.params);
    assert.equal(status, 0, app.tail());
    const png = await app.readFile(`/tmp/${screen.shot}.png`);
    const whole = h.differingShare(png, screen.shot, h.KEEP);
    assert.ok(whole <= (screen.still ? MOVING_SHARE : STILL_SHARE),
              `${screen.shot}: ${whole} of the pixels differ (see ${h.KEEP})`);
    if (screen.still) {
      const still = h.differingShare(png, screen.shot, h.KEEP, screen.still);
      assert.ok(still <= STILL_SHARE, `${screen.shot}: ${still} of ${screen.still} differs`);
    }
    await app.close();
  });
}

test('social and its text input: what is typed is posted, and each looks as its shot', async (t) => {
  const app = await h.AppPage.open(web.browser);
  const ran = h.play(app, web.server.base, 'social.txt');
  // The script waits with the box focused: type then, into the page's own text area (a phone's
  // keyboard comes up for it).
  await app.waitForLine((l) => l.startsWith('trace: ') && JSON.parse(l.slice(7)).ev === 'scene' &&
                                  JSON.parse(l.slice(7)).name === 'input', 60000, 'the input scene');
  await new Promise((resolve) => setTimeout(resolve, 1500));
  const area = await app.page.$('textarea');
  assert.ok(area, 'no <textarea> on the page while the text box had the focus');
  await area.type('Left at the lights, then right');
  const status = await ran;
  assert.equal(status, 0, app.tail());
  const popups = app.traces().filter((l) => l.ev === 'popup.show').map((l) => l.kind);
  assert.equal(popups[0], 'sending', `the post was not sent (popups: ${popups}); ${app.tail()}`);

  assert.ok(!app.said(/cannot open the system font/), 'the site has no system font');
  for (const shot of ['social', 'input']) {
    await t.test(`${shot} looks as its desktop reference shot`, async () => {
      const share = h.differingShare(await app.readFile(`/tmp/${shot}.png`), shot, h.KEEP);
      assert.ok(share <= STILL_SHARE, `${shot}: ${share} of the pixels differ (see ${h.KEEP})`);
    });
  }
  await app.close();
});
