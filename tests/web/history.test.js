// The browser's back is the app's back key: one history entry for each screen the app went
// forward into, the browser's back taking the app one screen back (several at once from the
// long-press list), the app's own way back taking its entries with it, a forward undone, and
// a back on main leaving the page for the one before it. The page is opened from a page of
// the same server, so that leaving shows as that page's address.
'use strict';
const h = require('./harness');
h.skipUnlessReady();
const {test, before, after} = require('node:test');
const assert = require('node:assert');

// The app's screens, reached with the script's taps; each ends by waiting, so that the run
// goes on while the test goes back and forth.
const TO_OPTIONS = 'wait 7600\ntap-id hoodRelease\nwait 2500\nexpect-scene main\n';
const TO_SOUNDBOARD = TO_OPTIONS + 'tap-id optSounds\nwait 1500\nexpect-scene soundboard\n';
const STAY = 'wait 3600000\n';
const SCRIPTS = {
  'history-soundboard.txt': TO_SOUNDBOARD + STAY,
  // The soundboard's own BACK: back on main with the options open.
  'history-own-back.txt': TO_SOUNDBOARD + 'tap-id back\nwait 1500\nexpect-scene main\n' + STAY,
  'history-advert.txt': 'wait 7600\ntap-id nagButton\nwait 12000\ntap-id nagButton\n' +
      'wait 12000\ntap-id nagButton\nwait 1500\nexpect-scene ad\n' + STAY,
};
const BEFORE = '/before.html';
const WAIT_MS = 60000;

let server;
let browser;

before(async () => {
  const routes = {
    [BEFORE]: (req, res) => {
      res.writeHead(200, {'Content-Type': 'text/html', 'Cache-Control': 'no-store'});
      res.end('<!doctype html><title>before</title><p>the page before the app</p>\n');
    },
  };
  for (const [name, text] of Object.entries(SCRIPTS)) {
    routes[`/${name}`] = (req, res) => {
      res.writeHead(200, {'Content-Type': 'text/plain', 'Cache-Control': 'no-store'});
      res.end(text);
    };
  }
  server = await h.serve([h.SITE], routes);
  browser = await h.launch();
});
after(async () => {
  if (browser) await browser.close();
  if (server) await server.close();
});

// Resolves once `check` (async or not) answers true, polling; fails naming `what`.
async function until(app, check, what, timeoutMs = WAIT_MS) {
  const end = Date.now() + timeoutMs;
  for (;;) {
    if (await check()) return;
    if (Date.now() > end) throw new Error(`no ${what} in ${timeoutMs} ms; ${app.tail()}`);
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
}

function scenes(app) {
  return app.traces().filter((l) => l.ev === 'scene').map((l) => l.name);
}

function count(app, name) {
  return scenes(app).filter((n) => n === name).length;
}

// The options overlay closing: the bonnet shuts with its sound.
function overlayClosings(app) {
  return app.traces().filter((l) => l.ev === 'sound.play' && /hoodclose/.test(l.file)).length;
}

// The depth of the history entry the page shows (how many backs lead to its own entry).
function depth(app) {
  return app.page.evaluate(() => (history.state ? history.state.kilnDepth : undefined));
}

// The entries of the tab's history: the page before, the page's own and the app's.
function entries(app) {
  return app.page.evaluate(() => history.length);
}

async function untilDepth(app, want) {
  await until(app, async () => (await depth(app)) === want, `history entry of depth ${want}`);
}

// The app opened from the page before, playing `script`.
async function open(script) {
  const app = await h.AppPage.open(browser);
  await app.page.goto(`${server.base}${BEFORE}`, {waitUntil: 'load'});
  const query = new URLSearchParams({script, trace: 'console', size: '480x800'});
  await app.start(server.base, query.toString());
  return app;
}

function onApp(app) {
  return new URL(app.page.url()).pathname === '/index.html';
}

// A back on main with nothing open: the page goes, and the one before shows.
async function expectLeaves(app) {
  await app.page.goBack({waitUntil: 'load'});
  assert.equal(new URL(app.page.url()).pathname, BEFORE, 'the back on main did not leave the page');
}

test('main, options, soundboard: two backs land on main, and one more leaves the page',
     async () => {
       const app = await open('history-soundboard.txt');
       const lengths = [];
       await until(app, () => count(app, 'main') === 1, 'main');
       lengths.push(await entries(app));
       await until(app, () => count(app, 'soundboard') === 1, 'soundboard');
       await untilDepth(app, 2);
       lengths.push(await entries(app));
       assert.equal(lengths[1], lengths[0] + 2, 'one entry for the options, one for the soundboard');
       await app.page.goBack();
       await until(app, () => count(app, 'main') === 2, 'main again after the first back');
       assert.ok(onApp(app), app.page.url());
       await untilDepth(app, 1);
       await app.page.goBack();
       await until(app, () => overlayClosings(app) === 1, 'the options closing on the second back');
       await untilDepth(app, 0);
       assert.deepEqual(scenes(app), ['splash', 'main', 'soundboard', 'main']);
       await expectLeaves(app);
       await app.close();
     });

test('two entries gone back over at once (the long-press list) are two backs', async () => {
  const app = await open('history-soundboard.txt');
  await until(app, () => count(app, 'soundboard') === 1, 'soundboard');
  await untilDepth(app, 2);
  await app.page.evaluate(() => history.go(-2));
  await until(app, () => overlayClosings(app) === 1, 'the options closing');
  assert.deepEqual(scenes(app), ['splash', 'main', 'soundboard', 'main']);
  await untilDepth(app, 0);
  assert.ok(onApp(app), app.page.url());
  await expectLeaves(app);
  await app.close();
});

test('after the app\'s own BACK, a forward does nothing and the browser\'s back goes on from there',
     async () => {
       const app = await open('history-own-back.txt');
       await until(app, () => count(app, 'main') === 2, 'main after the soundboard\'s BACK');
       await untilDepth(app, 1);
       // The soundboard's entry is still ahead: a forward to it is undone.
       await app.page.goForward();
       await untilDepth(app, 1);
       await new Promise((resolve) => setTimeout(resolve, 500));
       assert.deepEqual(scenes(app), ['splash', 'main', 'soundboard', 'main'], 'a forward moved the app');
       assert.equal(overlayClosings(app), 0);
       // The browser's back closes the options the app's BACK came back to, and stays.
       await app.page.goBack();
       await until(app, () => overlayClosings(app) === 1, 'the options closing');
       await untilDepth(app, 0);
       assert.ok(onApp(app), app.page.url());
       assert.equal(count(app, 'main'), 2);
       await expectLeaves(app);
       await app.close();
     });

test('a back during an advert break goes back to main, and the next one leaves', async () => {
  const app = await open('history-advert.txt');
  await until(app, () => count(app, 'ad') === 1, 'the advert break', 120000);
  await untilDepth(app, 1);
  await app.page.goBack();
  await until(app, () => count(app, 'main') === 2, 'main after the break');
  await untilDepth(app, 0);
  assert.ok(onApp(app), app.page.url());
  await expectLeaves(app);
  await app.close();
});

test('a reload starts again on main at the page\'s own entry', async () => {
  const app = await open('history-soundboard.txt');
  await until(app, () => count(app, 'soundboard') === 1, 'soundboard');
  await untilDepth(app, 2);
  app.lines.length = 0;
  await app.page.reload({waitUntil: 'load'});
  await app.tapStartCard(WAIT_MS);
  // The script plays again from the splash: its entries come after the page's own.
  await until(app, () => count(app, 'splash') === 1, 'the splash after the reload');
  await untilDepth(app, 0);
  await until(app, () => count(app, 'soundboard') === 1, 'soundboard again');
  await untilDepth(app, 2);
  await app.page.goBack();
  await until(app, () => count(app, 'main') === 2, 'main');
  await app.page.goBack();
  await until(app, () => overlayClosings(app) === 1, 'the options closing');
  await untilDepth(app, 0);
  await expectLeaves(app);
  await app.close();
});
