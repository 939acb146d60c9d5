// The page on a phone, as far as Chromium emulates one: a 360 x 780 viewport at a device pixel
// ratio of 3 with touch (a phone of 1080 x 2340 pixels), held sideways from the start, turned
// to each side, tilted (devicemotion events dispatched in the page), touched with two fingers at
// once, and typed into through the text area over the text box. A moment with a reference
// shot is compared with it; one without (turned, tilted) with the desktop app's own shot of
// the same moment, drawn when the test runs.
//
// What a browser cannot emulate is not checked here: the phone's own keyboard coming up for
// the text area (and the viewport it takes), the motion sensor's permission asked from the tap
// (Chromium has no DeviceMotionEvent.requestPermission), a real sensor's readings, sound
// through the phone's speaker under its browser's rules, and a real phone's speed.
'use strict';
const h = require('./harness');
h.skipUnlessReady();
const {test} = require('node:test');
const assert = require('node:assert');

const web = h.useBrowser();

const PHONE = {width: 360, height: 780, scale: 3};  // CSS pixels and the device pixel ratio
// Of a part of the screen that stands still. At 2.25 pixels a content unit most edges fall at
// a fraction of a pixel, which the page's WebGL blends and the desktop's copies set at the
// nearest whole pixel: twice the share of a 480 x 800 screen (screens.test.js). Measured: 1.4 %
// of a turned main screen, 2.1 % of the soundboard's band, 3.1 % of the wheel; the band drawn
// from 1x pictures stretched (soft edges) 7 %, the wheel left upright 16 %.
const STILL_SHARE = 0.04;
// The soundboard's bottom band at the phone's 2.25 content scale, inside its 157 pixels.
const PHONE_BOTTOM_BAND = '0,2190,1080,150';
const STANDARD_GRAVITY = 9.80665;
const WHEEL = '0,2120,560,220';  // the wheel's top, at the phone's bottom left

// A phone's page: the viewport's size is the device's screen (no size in the address).
async function openPhone() {
  return h.AppPage.open(web.browser, PHONE);
}

// Content units (480 x 800, the screen extended to the phone's taller shape: its top at -120)
// as the phone's CSS pixels.
function phoneCss(x, y) {
  const unit = 1080 / 480 / PHONE.scale;
  return {x: x * unit, y: (y + 120) * unit};
}

function scenes(app) {
  return app.traces().filter((l) => l.ev === 'scene').map((l) => l.name);
}

function waitForScene(app, name) {
  return app.waitForLine((l) => l.startsWith('trace: ') && JSON.parse(l.slice(7)).ev === 'scene' &&
                                  JSON.parse(l.slice(7)).name === name, 60000, `the ${name} scene`);
}

const pause = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

test('on a phone the canvas has the device\'s pixels and the 3x pictures draw them', async () => {
  const app = await openPhone();
  const status = await h.play(app, web.server.base, 'soundboard.txt',
                              {start: 'soundboard', size: null});
  assert.equal(status, 0, app.tail());
  // The app lays out for the phone's taller shape: 480 content units wide, 1040 high.
  assert.ok(app.said(/starting on the device start path, screen 480x1040$/), app.tail());
  const canvas = await app.page.evaluate(() => {
    const c = document.getElementById('canvas');
    const page = document.scrollingElement;
    return {width: c.width, height: c.height, css: [c.clientWidth, c.clientHeight],
            // The page fills the viewport: nothing to scroll, nothing zoomed.
            scrolls: page.scrollWidth > innerWidth || page.scrollHeight > innerHeight,
            zoom: window.visualViewport.scale};
  });
  assert.deepEqual(canvas, {width: 1080, height: 2340, css: [360, 780], scrolls: false, zoom: 1});
  // The page fetches the pictures of one scale, the one for its 2.25 content scale.
  const packages = app.requests.filter((p) => /assets-\d+x\.data$/.test(p));
  assert.deepEqual(packages, ['/assets-3x.data']);
  // Drawn from the 3x pictures, the band's edges are as sharp as the desktop's at the same
  // size (see STILL_SHARE). Only the band: the tiles above it are on their way up, at another
  // moment on the real clock than on the virtual one.
  const png = await app.readFile('/tmp/soundboard.png');
  const band = h.differingShare(png, 'phone-soundboard', h.KEEP, PHONE_BOTTOM_BAND);
  assert.ok(band <= STILL_SHARE, `phone-soundboard: ${band} of ${PHONE_BOTTOM_BAND} differs`);
  await app.close();
});

test('held sideways from the start, the page lays out as the desktop started sideways', async () => {
  const app = await h.AppPage.open(web.browser, {width: PHONE.height, height: PHONE.width,
                                                 scale: PHONE.scale, landscape: true});
  const status = await h.play(app, web.server.base, 'options.txt', {size: null});
  assert.equal(status, 0, app.tail());
  assert.ok(app.said(/starting on the device start path, screen 1040x480$/), app.tail());
  const png = await app.readFile('/tmp/main-options.png');
  const share = h.differingShare(png, 'phone-main-options-sideways', h.KEEP);
  assert.ok(share <= STILL_SHARE, `phone-main-options-sideways: ${share} of the pixels differ`);
  await app.close();
});

// The phone turned as a browser sees it: the screen's orientation and the viewport's shape.
// The session stays open: closing it would take its emulation back.
async function turnPhone(app, type, angle) {
  const sideways = type.startsWith('landscape');
  app.session = app.session || await app.page.target().createCDPSession();
  await app.session.send('Emulation.setDeviceMetricsOverride', {
    width: sideways ? PHONE.height : PHONE.width, height: sideways ? PHONE.width : PHONE.height,
    deviceScaleFactor: PHONE.scale, mobile: true, screenOrientation: {type, angle},
  });
}

// The page's picture as the phone shows it, in device pixels (the canvas, nothing over it).
async function screenPicture(app) {
  app.session = app.session || await app.page.target().createCDPSession();
  const {data} = await app.session.send('Page.captureScreenshot', {format: 'png'});
  return Buffer.from(data, 'base64');
}

test('turned to each side, the page turns the engine and the screen is laid out again', async () => {
  const app = await openPhone();
  const ran = h.play(app, web.server.base, 'phone-turn.txt', {size: null});
  await waitForScene(app, 'main');
  await pause(1000);
  // The browser's orientation, its angle, and the engine's orientation it is.
  const turns = [['landscapePrimary', 90, 'landscapeRight'], ['portraitPrimary', 0, 'portrait'],
                 ['landscapeSecondary', 270, 'landscapeLeft'],
                 ['portraitSecondary', 180, 'portraitUpsideDown']];
  const seen = [];
  for (const [type, angle, orientation] of turns) {
    await turnPhone(app, type, angle);
    await pause(800);
    // While the run goes on (its end lets the canvas go).
    const canvas = await app.page.evaluate(() => {
      const c = document.getElementById('canvas');
      return [c.width, c.height];
    });
    seen.push({orientation, canvas, png: await screenPicture(app)});
  }
  assert.equal(await ran, 0, app.tail());
  for (const {orientation, canvas, png} of seen) {
    const sideways = orientation.startsWith('landscape');
    assert.deepEqual(canvas, sideways ? [2340, 1080] : [1080, 2340], orientation);
    // The desktop turned the same way: its shot is the page's picture.
    const name = `phone-turned-${orientation}`;
    const desktop = h.desktopShot(name, ['--size', '1080x2340'],
                                  ['wait 7100', `orient ${orientation}`, 'wait 500'], h.KEEP);
    const share = h.differingShare(png, name, h.KEEP, null, desktop);
    assert.ok(share <= STILL_SHARE, `${name}: ${share} of the pixels differ (see ${h.KEEP})`);
  }
  await app.close();
});

// What a phone's motion sensor reports for the engine's gravity (gx, gy, 0) in g: the push that
// holds the device up, in m/s².
function motionFor(gx, gy) {
  return {x: -gx * STANDARD_GRAVITY, y: -gy * STANDARD_GRAVITY, z: 0};
}

test('tilted, the page turns the wheel as the desktop\'s tilt does', async () => {
  const app = await openPhone();
  const ran = h.play(app, web.server.base, 'phone-tilt.txt', {size: null});
  await waitForScene(app, 'main');
  await pause(1000);
  // Rolled 30 degrees to the right, a few readings as a sensor sends them.
  const gravity = [0.5, -0.866];
  for (let i = 0; i < 5; i++) {
    await app.page.evaluate((a) => {
      window.dispatchEvent(new DeviceMotionEvent('devicemotion', {accelerationIncludingGravity: a,
                                                                  interval: 16}));
    }, motionFor(...gravity));
    await pause(50);
  }
  assert.equal(await ran, 0, app.tail());
  const png = await app.readFile('/tmp/tilted.png');
  const tilted = h.desktopShot('phone-tilted', ['--size', '1080x2340'],
                               ['wait 7100', `tilt ${gravity.join(' ')}`, 'wait 2500'], h.KEEP);
  const upright = h.desktopShot('phone-upright', ['--size', '1080x2340'], ['wait 9600'], h.KEEP);
  const share = h.differingShare(png, 'phone-tilted', h.KEEP, WHEEL, tilted);
  assert.ok(share <= STILL_SHARE, `phone-tilted: ${share} of the wheel differs (see ${h.KEEP})`);
  // The wheel did turn: it is not where it stands untilted.
  const still = h.differingShare(png, 'phone-tilted', h.KEEP, WHEEL, upright);
  assert.ok(still > 2 * STILL_SHARE, `the wheel did not turn: ${still} of it differs from upright`);
  await app.close();
});

// Touches as a phone's browser delivers them: each point {x, y, id} in CSS pixels.
async function touch(app, type, points) {
  app.session = app.session || await app.page.target().createCDPSession();
  await app.session.send('Input.dispatchTouchEvent', {
    type, touchPoints: points.map((p) => ({x: p.x, y: p.y, id: p.id, radiusX: 4, radiusY: 4,
                                          force: 1})),
  });
}

test('two fingers at once reach the engine as two touches', async () => {
  const app = await openPhone();
  const ran = h.play(app, web.server.base, 'phone-touches.txt', {start: 'soundboard', size: null});
  await waitForScene(app, 'soundboard');
  await pause(1500);
  // Back (its middle 32 units above the bottom) and the sound switch beside it, together.
  const back = {...phoneCss(240, 883), id: 1};
  const sound = {...phoneCss(438, 883), id: 2};
  await touch(app, 'touchStart', [back, sound]);
  await pause(100);
  await touch(app, 'touchEnd', []);
  assert.equal(await ran, 0, app.tail());
  assert.deepEqual(scenes(app).slice(-2), ['soundboard', 'main'], 'Back was not pressed');
  assert.ok(app.said(/sound muted$/), `the sound switch was not pressed; ${app.tail()}`);
  await app.close();
});

// Where the rows of column `x` and the columns of row `y` of a picture in the page's file
// system are `colour` (within 16 a channel): [first, last] each, or null.
function edgesOf(app, file, x, y, colour) {
  return app.page.evaluate(async (f, x, y, colour) => {
    const bytes = Module.FS.readFile(f);
    const picture = await createImageBitmap(new Blob([bytes], {type: 'image/png'}));
    const canvas = new OffscreenCanvas(picture.width, picture.height);
    const context = canvas.getContext('2d');
    context.drawImage(picture, 0, 0);
    const near = (d, i) => [0, 1, 2].every((c) => Math.abs(d[i * 4 + c] - colour[c]) <= 16);
    const span = (d, n) => {
      let first = -1, last = -1;
      for (let i = 0; i < n; i++) {
        if (!near(d, i)) continue;
        if (first < 0) first = i;
        last = i;
      }
      return first < 0 ? null : [first, last];
    };
    return {rows: span(context.getImageData(x, 0, 1, picture.height).data, picture.height),
            columns: span(context.getImageData(0, y, picture.width, 1).data, picture.width)};
  }, file, x, y, colour);
}

test('the text area stands over the social screen\'s text box at the phone\'s scale', async () => {
  const app = await openPhone();
  const ran = h.play(app, web.server.base, 'social.txt', {size: null});
  await waitForScene(app, 'input');
  await pause(1500);  // the script's tap on the box gave it the focus
  const area = await app.page.$('textarea');
  assert.ok(area, 'no text area on the page while the box has the focus');
  const placed = await area.evaluate((e) => {
    const r = e.getBoundingClientRect();
    return {left: r.left, top: r.top, right: r.right, bottom: r.bottom,
            focused: document.activeElement === e, shown: getComputedStyle(e).display !== 'none'};
  });
  const text = 'Left at the lights, then right';
  await area.type(text);
  assert.equal(await ran, 0, app.tail());
  assert.ok(placed.focused && placed.shown, JSON.stringify(placed));
  // The box as the app drew it just before (the input's shot): its grey border, in device
  // pixels across the middle of the screen and down the middle of the box.
  const box = await edgesOf(app, '/tmp/input.png', 540, 700, [0x78, 0x78, 0x78]);
  assert.ok(box.rows && box.columns, `no box's border in the input's shot: ${JSON.stringify(box)}`);
  const drawn = {top: box.rows[0] / PHONE.scale, bottom: (box.rows[1] + 1) / PHONE.scale,
                 right: (box.columns[1] + 1) / PHONE.scale};
  for (const side of ['top', 'bottom', 'right']) {
    assert.ok(Math.abs(placed[side] - drawn[side]) <= 1,
              `the text area's ${side} is at ${placed[side]} CSS pixels, the box's at ` +
              `${drawn[side]}: ${JSON.stringify({placed, drawn})}`);
  }
  // The box reaches past the screen's left edge: so does the text area.
  if (box.columns[0] === 0) assert.ok(placed.left <= 0.5, JSON.stringify(placed));
  const popups = app.traces().filter((l) => l.ev === 'popup.show').map((l) => l.kind);
  assert.equal(popups[0], 'sending', `the post was not sent (popups: ${popups}); ${app.tail()}`);
  await app.close();
});
