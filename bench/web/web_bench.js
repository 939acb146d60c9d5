// make web-bench: what the site costs a visitor. Its download with gzip (as a server would send
// it), split into the code (wasm and JS) and the assets (each packed package), and the time from
// navigation to the first drawn frame (the program's "presented") in headless Chromium from a
// server on 127.0.0.1, the median of several fresh visits (no cache). Each beside its goal.
//
//   node bench/web/web_bench.js SITE [RUNS]     (NODE_PATH: scripts/web-node's folder)
//
// A page that opens on its "tap to start" card is tapped as soon as the card shows: the time to
// the card is printed beside it.
'use strict';
const fs = require('node:fs');
const path = require('node:path');
const zlib = require('node:zlib');
const h = require('../../tests/web/harness');

const MB = 1e6;
const GOALS = {code: 1.5 * MB, site: 6 * MB, firstFrameMs: 1000};

function gzipSize(file) {
  return zlib.gzipSync(fs.readFileSync(file), {level: 6}).length;
}

function sizes(site) {
  const parts = {code: [], assets: [], page: []};
  for (const name of fs.readdirSync(site).sort()) {
    const file = path.join(site, name);
    if (!fs.statSync(file).isFile()) continue;
    const ext = path.extname(name);
    const part = ext === '.wasm' || ext === '.js' ? 'code' : ext === '.html' ? 'page' : 'assets';
    parts[part].push({name, bytes: fs.statSync(file).size, gzip: gzipSize(file)});
  }
  return parts;
}

const total = (list) => list.reduce((sum, f) => sum + f.gzip, 0);
const mb = (bytes) => `${(bytes / MB).toFixed(2)} MB`;
const median = (list) => [...list].sort((a, b) => a - b)[Math.floor(list.length / 2)];

// One fresh visit: milliseconds from navigation to "presented", and to the card if there is one.
async function visit(browser, base) {
  const context = await browser.createBrowserContext();
  const page = await context.newPage();
  await page.setViewport({width: 480, height: 800, deviceScaleFactor: 1, hasTouch: true, isMobile: true});
  // Stamped in the page on its own clock, whose zero is the navigation's start.
  await page.evaluateOnNewDocument(() => {
    const log = console.log;
    console.log = function (...args) {
      if (args[0] === 'presented' && window.__presentedAt === undefined) window.__presentedAt = performance.now();
      return log.apply(this, args);
    };
  });
  await page.goto(`${base}/index.html?size=480x800`, {waitUntil: 'domcontentloaded'});
  let cardMs = null;
  const card = await Promise.race([
    page.waitForSelector('#tap-to-start', {visible: true, timeout: 60000}).catch(() => null),
    page.waitForFunction(() => window.__presentedAt !== undefined, {timeout: 60000}).then(() => null),
  ]);
  if (card) {
    cardMs = await page.evaluate(() => performance.now());
    const box = await card.boundingBox();
    await page.touchscreen.tap(box.x + box.width / 2, box.y + box.height / 2);
  }
  await page.waitForFunction(() => window.__presentedAt !== undefined, {timeout: 60000});
  const presentedMs = await page.evaluate(() => window.__presentedAt);
  await context.close();
  return {presentedMs, cardMs};
}

async function main() {
  const site = process.argv[2];
  const runs = Number(process.argv[3] || 5);
  if (!site || !fs.existsSync(path.join(site, 'index.html'))) {
    console.error(`web-bench: no site in ${site}: run make web`);
    process.exit(2);
  }
  const parts = sizes(site);
  const code = total(parts.code), assets = total(parts.assets), all = code + assets + total(parts.page);
  console.log('the site\'s download, gzip (MB = 1,000,000 bytes)');
  const row = (label, bytes, goal) =>
    console.log(`  ${label.padEnd(24)} ${mb(bytes).padStart(9)}${goal ? `   goal <= ${mb(goal)}: ${bytes <= goal ? 'met' : 'over'}` : ''}`);
  row('code (wasm + JS)', code, GOALS.code);
  for (const f of parts.code) row(`  ${f.name}`, f.gzip);
  row('assets', assets);
  for (const f of parts.assets) row(`  ${f.name}`, f.gzip);
  row('page', total(parts.page));
  row('whole site, every package', all);
  // A page fetches the common package and the one package of its picture scale only: what a
  // visitor downloads is that, held to the goal at each scale.
  const common = parts.assets.filter((f) => f.name === 'assets-common.data');
  for (const f of parts.assets.filter((f) => /^assets-\d+x\.data$/.test(f.name))) {
    const scale = f.name.slice(7, -5);
    row(`a page at ${scale}`, code + total(parts.page) + total(common) + f.gzip, GOALS.site);
  }

  const server = await h.serve([site]);
  const browser = await h.launch();
  const visits = [];
  for (let i = 0; i < runs; ++i) visits.push(await visit(browser, server.base));
  await browser.close();
  await server.close();
  const first = median(visits.map((v) => v.presentedMs));
  console.log(`first frame, navigation to "presented", median of ${runs} fresh visits from 127.0.0.1:`);
  console.log(`  ${first.toFixed(0)} ms   goal <= ${GOALS.firstFrameMs} ms: ${first <= GOALS.firstFrameMs ? 'met' : 'over'}` +
              `   (each: ${visits.map((v) => v.presentedMs.toFixed(0)).join(', ')} ms)`);
  const cards = visits.filter((v) => v.cardMs !== null);
  if (cards.length) {
    console.log(`  the "tap to start" card showed at ${median(cards.map((v) => v.cardMs)).toFixed(0)} ms ` +
                '(median), tapped at once');
  }
}

main().catch((e) => {
  console.error(`web-bench: ${e.message}`);
  process.exit(1);
});
