// The page's address as the program's command line (src/kiln/backend/web/page_args.js): each
// parameter checked, at its limits and one past them, and nothing else reaching the program.
'use strict';
const h = require('./harness');
h.skipUnlessReady();
const {test} = require('node:test');
const assert = require('node:assert');

const web = h.useBrowser();

// What the program was given for each address; a left-out parameter is said on the console.
const cases = [
  {query: 'script=startup.txt&trace=console&size=480x800&start=about&seed=7&set=Http_TIMEOUT_MS=300',
   args: ['--script', '/scripts/startup.txt', '--trace', '/dev/trace', '--size', '480x800',
          '--start', 'about', '--seed', '7', '--set', 'Http_TIMEOUT_MS=300']},
  {query: 'script=../index.html', args: [], leftOut: 'script'},
  {query: 'script=a%2Fb.txt', args: [], leftOut: 'script'},
  {query: 'script=http%3A%2F%2F127.0.0.1%2Fx.txt', args: [], leftOut: 'script'},
  {query: 'trace=%2Ftmp%2Fx', args: [], leftOut: 'trace'},
  {query: 'size=16x8192', args: ['--size', '16x8192']},
  {query: 'size=15x800', args: [], leftOut: 'size'},
  {query: 'size=480x8193', args: [], leftOut: 'size'},
  {query: 'size=480x800x2', args: [], leftOut: 'size'},
  {query: 'seed=4294967295', args: ['--seed', '4294967295']},
  {query: 'seed=4294967296', args: [], leftOut: 'seed'},
  {query: 'seed=1&seed=2', args: ['--seed', '1'], leftOut: 'seed'},
  {query: 'start=input', args: [], leftOut: 'start'},
  {query: 'set=InnerActive_BASE_URL=http://127.0.0.1:9/simpleM2M/&set=reachableDomain=127.0.0.1:9',
   args: ['--set', 'InnerActive_BASE_URL=http://127.0.0.1:9/simpleM2M/', '--set',
          'reachableDomain=127.0.0.1:9']},
  {query: 'set=Graph_BASE_URL=https://graph.example.com/', args: [], leftOut: 'set'},
  {query: 'set=Graph_BASE_URL=http://127.0.0.1.example.com/', args: [], leftOut: 'set'},
  {query: 'set==value', args: [], leftOut: 'set'},
  {query: 'headless=1&renderer=gl', args: [], leftOut: 'headless'},
];

test('each parameter reaches the command line only as it is checked', async () => {
  const app = await h.AppPage.open(web.browser);
  for (const c of cases) {
    app.lines.length = 0;
    await app.page.goto(`${web.server.base}/index.html?${c.query}`, {waitUntil: 'load'});
    const args = await app.page.evaluate(() => Module.arguments);
    assert.deepEqual(args, c.args, c.query);
    if (c.leftOut) {
      assert.ok(app.said(new RegExp(`^page_args: left out \\?${c.leftOut}`)),
                `${c.query}: nothing said of ?${c.leftOut}; ${app.tail()}`);
    }
  }
  await app.close();
});

test('a script the site does not have ends the run, saying why', async () => {
  const app = await h.AppPage.open(web.browser);
  const status = await h.play(app, web.server.base, 'no-such-script.txt');
  assert.equal(status, 2, app.tail());
  assert.ok(app.said(/^page_args: cannot fetch the script no-such-script.txt: the site answered 404$/),
            app.tail());
  assert.ok(app.said(/cannot read script \/scripts\/no-such-script.txt/), app.tail());
  await app.close();
});

test('a failed check in the script ends the run with status 1 and says which line', async () => {
  const app = await h.AppPage.open(web.browser);
  const status = await h.play(app, web.server.base, 'wrong-scene.txt');
  assert.equal(status, 1, app.tail());
  assert.ok(app.said(/wrong-scene.txt: line 3: expected scene 'about' but the scene shown is 'splash'/),
            app.tail());
  await app.close();
});
