// An emoji typed into the social screen's text area: the site's symbol face is fetched then,
// and only then, and the emoji is drawn from it rather than as the main face's box. The box is
// what the same text shows when the face that comes is refused (a reply cut short), and a page
// that never types one never asks for the face.
'use strict';
const h = require('./harness');
h.skipUnlessReady();
const fs = require('node:fs');
const path = require('node:path');
const {execFileSync} = require('node:child_process');
const {test} = require('node:test');
const assert = require('node:assert');

const web = h.useBrowser();

const FACE = 'symbols.ttf';
const CAR = '\u{1F697}';
// The social screen's field, where the typed text shows (in 480x800 content pixels).
const FIELD = '25,360,430,200';

// Whether the site holds the face apart from its packages.
function siteHasFace() {
  return fs.existsSync(path.join(h.SITE, FACE));
}

// Plays the emoji script, typing `text` into the page's text area while the box has the
// focus; resolves to the shot of the social screen afterwards and the site's files the page
// asked for by name.
async function typeAndShoot(base, text) {
  const app = await h.AppPage.open(web.browser);
  const asked = [];
  app.page.on('request', (request) => asked.push(path.basename(new URL(request.url()).pathname)));
  const ran = h.play(app, base, 'emoji.txt');
  await app.waitForLine((l) => l.startsWith('trace: ') && JSON.parse(l.slice(7)).ev === 'scene' &&
                                  JSON.parse(l.slice(7)).name === 'input', 60000, 'the input scene');
  await new Promise((resolve) => setTimeout(resolve, 1500));
  const area = await app.page.$('textarea');
  assert.ok(area, 'no <textarea> over the focused text box');
  const beforeTyping = asked.filter((name) => name === FACE).length;
  await area.type(text);
  const status = await ran;
  assert.equal(status, 0, app.tail());
  const shot = await app.readFile('/tmp/emoji.png');
  const logged = app.traces().filter((l) => l.ev === 'log').map((l) => l.text);
  await app.close();
  return {shot, asked, beforeTyping, logged, lines: app.lines};
}

// The share of the pixels of `region` that differ between two shots, by the comparing tool.
function differing(a, b, name, region) {
  fs.mkdirSync(h.KEEP, {recursive: true});
  const first = path.join(h.KEEP, `${name}-a.png`);
  const second = path.join(h.KEEP, `${name}-b.png`);
  fs.writeFileSync(first, a);
  fs.writeFileSync(second, b);
  const out = execFileSync(process.env.VEXMAP_SHOT_COMPARE,
                           [first, second, path.join(h.KEEP, `${name}-difference.png`),
                            '--region', region], {encoding: 'utf8'});
  const m = /^differing share ([0-9.]+)/m.exec(out);
  if (!m) throw new Error(`the comparing tool said: ${out}`);
  return Number(m[1]);
}

// A server for the site whose symbol face comes cut short: the page must refuse it.
function serveCutFace() {
  const face = fs.readFileSync(path.join(h.SITE, FACE));
  return h.serve([h.SITE, h.SCRIPTS], {
    [`/${FACE}`]: (req, res) => {
      res.writeHead(200, {'Content-Type': 'font/ttf', 'Cache-Control': 'no-store'});
      res.end(face.subarray(0, face.length >> 1));
    },
  });
}

test('an emoji typed is drawn from the symbol face, fetched once it was typed', async (t) => {
  if (!siteHasFace()) return t.skip(`no ${FACE} in the site: build it again with make web`);
  const typed = `Mind the ${CAR}`;
  const drawn = await typeAndShoot(web.server.base, typed);
  assert.equal(drawn.beforeTyping, 0, 'the face was fetched before an emoji was typed');
  assert.equal(drawn.asked.filter((name) => name === FACE).length, 1,
               `the face was not fetched once (asked: ${drawn.asked.join(', ')})`);

  const cut = await serveCutFace();
  let boxed;
  try {
    boxed = await typeAndShoot(cut.base, typed);
  } finally {
    await cut.close();
  }
  assert.equal(boxed.asked.filter((name) => name === FACE).length, 1, 'a refused face is asked for again');
  // The debug log's lines, as the trace gives them.
  const refusals = boxed.logged.filter((l) => /the symbol face could not be fetched/.test(l));
  assert.equal(refusals.length, 1, `the refusal is not logged once:\n${boxed.lines.slice(-30).join('\n')}`);
  assert.match(refusals[0], /bytes where the site's index says/);

  // The same text with and without the face differs where the emoji stands, and nowhere else
  // in the field: the glyph is drawn, not the box.
  const withFace = differing(drawn.shot, boxed.shot, 'emoji-face-or-box', FIELD);
  assert.ok(withFace > 0.002, `the emoji looks the same with the face as without (${withFace})`);
  assert.ok(withFace < 0.05, `more than the emoji differs in the field (${withFace}; see ${h.KEEP})`);
  const again = await typeAndShoot(web.server.base, typed);
  const same = differing(drawn.shot, again.shot, 'emoji-face-twice', FIELD);
  assert.ok(same < withFace / 4, `two pages with the face differ as much (${same} against ${withFace})`);
});

test('a page that never types an emoji never fetches the symbol face', async (t) => {
  if (!siteHasFace()) return t.skip(`no ${FACE} in the site: build it again with make web`);
  const plain = await typeAndShoot(web.server.base, 'Mind the car');
  assert.deepEqual(plain.asked.filter((name) => name === FACE), [],
                   'the face was fetched for a text that does not need it');
});
