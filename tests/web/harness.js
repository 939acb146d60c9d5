// The browser tests' harness: the site served from 127.0.0.1, headless Chromium driven by
// puppeteer-core, a script played through the page's address and its trace read from the
// console, the shots it took read from the page's file system.
//
// The tests run under ctest (label web) with VEXMAP_WEB_SITE (the site's folder), NODE_PATH
// (where scripts/web-node installed puppeteer-core) and VEXMAP_SHOT_COMPARE (the comparing
// tool) set; a machine without the site or the browser skips them with ctest's skip status.
'use strict';

const fs = require('node:fs');
const http = require('node:http');
const path = require('node:path');
const {execFileSync} = require('node:child_process');
const {before, after} = require('node:test');

const SKIP = 77;  // ctest's SKIP_RETURN_CODE for these tests
const CHROMIUM = process.env.VEXMAP_CHROMIUM || '/usr/bin/chromium';
const SITE = process.env.VEXMAP_WEB_SITE || path.join(__dirname, '../../build-web/site');
const SCRIPTS = path.join(__dirname, 'scripts');
const REFERENCE = path.join(__dirname, '../e2e/reference');

// What the tests cannot run without; the reason to skip, or null.
function missing() {
  if (!fs.existsSync(path.join(SITE, 'index.html')))
    return `no site in ${SITE}: build it with make web`;
  if (!fs.existsSync(CHROMIUM)) return `no browser at ${CHROMIUM}: install it with scripts/setup --web`;
  try {
    require.resolve('puppeteer-core');
  } catch (e) {
    return 'puppeteer-core is not installed: scripts/setup --web (scripts/web-node)';
  }
  return null;
}

// Skips the whole file (ctest shows it as skipped, with the reason) when something is missing.
function skipUnlessReady() {
  const why = missing();
  if (!why) return;
  console.log(`web tests skipped: ${why}`);
  process.exit(SKIP);
}

const TYPES = {
  '.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm',
  '.data': 'application/octet-stream', '.txt': 'text/plain', '.png': 'image/png',
  '.json': 'application/json',
};

// Serves `folders` in order (the site first, then the tests' scripts) on 127.0.0.1 at a free
// port. `routes` answers paths of its own first: {'/path': (req, res) => ...}.
function serve(folders, routes = {}) {
  const server = http.createServer((req, res) => {
    const url = new URL(req.url, 'http://127.0.0.1');
    const route = routes[url.pathname];
    if (route) return route(req, res, url);
    let name;
    try {
      name = path.normalize(decodeURIComponent(url.pathname)).replace(/^(\.\.[/\\])+/, '');
    } catch (e) {
      res.writeHead(400, {'Content-Type': 'text/plain'});
      return res.end('not an address\n');
    }
    for (const folder of folders) {
      const file = path.join(folder, name === '/' ? 'index.html' : name);
      if (!file.startsWith(folder + path.sep)) break;
      if (fs.existsSync(file) && fs.statSync(file).isFile()) {
        res.writeHead(200, {'Content-Type': TYPES[path.extname(file)] || 'application/octet-stream',
                            'Cache-Control': 'no-store'});
        return fs.createReadStream(file).pipe(res);
      }
    }
    res.writeHead(404, {'Content-Type': 'text/plain'});
    res.end('not found\n');
  });
  return new Promise((resolve) => {
    server.listen(0, '127.0.0.1', () => {
      const base = `http://127.0.0.1:${server.address().port}`;
      resolve({base, close: () => new Promise((done) => server.close(done))});
    });
  });
}

function serveSite() {
  return serve([SITE, SCRIPTS]);
}

async function launch() {
  const puppeteer = require('puppeteer-core');
  return puppeteer.launch({
    executablePath: CHROMIUM,
    headless: true,
    // A page that is not in front gets no animation frames (the app's turns) unless the
    // browser is told to keep it running.
    args: ['--no-sandbox', '--use-gl=swiftshader', '--enable-unsafe-swiftshader',
           '--autoplay-policy=no-user-gesture-required', '--disable-background-timer-throttling',
           '--disable-renderer-backgrounding', '--disable-backgrounding-occluded-windows'],
  });
}

// One page of the app: every console line kept, and waits on them.
class AppPage {
  constructor(page) {
    this.page = page;
    this.lines = [];
    this.waiters = [];
    this.requests = [];  // the paths the page asked the server for
    page.on('console', (message) => this.addLine(message.text()));
    page.on('pageerror', (error) => this.addLine(`pageerror: ${error.message}\n${error.stack}`));
  }

  // `scale` is the device pixel ratio: a phone's is 2 or 3; `landscape`, the screen is turned
  // (its orientation landscape-primary).
  static async open(browser, {width = 480, height = 800, scale = 1, landscape = false} = {}) {
    const page = await browser.newPage();
    await page.setViewport({width, height, deviceScaleFactor: scale, hasTouch: true, isMobile: true,
                            isLandscape: landscape});
    const app = new AppPage(page);
    page.on('request', (request) => app.requests.push(new URL(request.url()).pathname));
    return app;
  }

  addLine(text) {
    for (const line of text.split('\n')) this.lines.push(line);
    this.waiters = this.waiters.filter((w) => !w.check());
  }

  // The first console line that `test` accepts (a RegExp or a function), waited for.
  waitForLine(test, timeoutMs, what) {
    const matches = typeof test === 'function' ? test : (line) => test.test(line);
    return new Promise((resolve, reject) => {
      const waiter = {
        check: () => {
          const line = this.lines.find(matches);
          if (line === undefined) return false;
          clearTimeout(waiter.timer);
          resolve(line);
          return true;
        },
      };
      if (waiter.check()) return;
      waiter.timer = setTimeout(() => {
        this.waiters = this.waiters.filter((w) => w !== waiter);
        reject(new Error(`no console line ${what || test} in ${timeoutMs} ms; ${this.tail()}`));
      }, timeoutMs);
      this.waiters.push(waiter);
    });
  }

  // Opens the app at `query` and, when the page holds main on its "tap to start" card, taps
  // it; resolves once the first frame was presented (or the run ended before it).
  async start(base, query, {timeoutMs = 60000} = {}) {
    this.lines.length = 0;
    await this.page.goto(`${base}/index.html${query ? '?' + query : ''}`, {waitUntil: 'load'});
    await this.tapStartCard(timeoutMs);
    await this.waitForLine(/^(presented|the run ended with status \d+)$/, timeoutMs, '"presented"');
  }

  // The card is there until it is tapped; a page without one starts by itself.
  async tapStartCard(timeoutMs) {
    const card = '#tap-to-start';
    const shown = await Promise.race([
      this.page.waitForSelector(card, {visible: true, timeout: timeoutMs}).then(() => true, () => false),
      this.waitForLine(/^(presented|the run ended with status \d+)$/, timeoutMs)
          .then(() => false, () => false),
    ]);
    this.cardShown = shown;
    this.linesBeforeCard = this.lines.slice();
    if (!shown) return;
    const box = await (await this.page.$(card)).boundingBox();
    await this.page.touchscreen.tap(box.x + box.width / 2, box.y + box.height / 2);
  }

  // The run's exit status, once the script played out.
  async ended(timeoutMs) {
    const line = await this.waitForLine(/^the run ended with status \d+$/, timeoutMs,
                                        '"the run ended with status N"');
    return Number(/\d+$/.exec(line)[0]);
  }

  // The trace lines so far, as objects.
  traces() {
    return this.lines.filter((l) => l.startsWith('trace: ')).map((l) => JSON.parse(l.slice(7)));
  }

  // The files of the page's file system named `name`, outside the packed assets.
  findFiles(name) {
    return this.page.evaluate((wanted) => {
      const fs = Module.FS;
      const found = [];
      const walk = (dir) => {
        for (const entry of fs.readdir(dir)) {
          if (entry === '.' || entry === '..') continue;
          const p = (dir === '/' ? '' : dir) + '/' + entry;
          if (['/proc', '/dev', '/assets'].includes(p)) continue;
          if (fs.isDir(fs.stat(p).mode)) walk(p);
          else if (entry === wanted) found.push(p);
        }
      };
      walk('/');
      return found;
    }, name);
  }

  // A file the app wrote in the page's file system (a shot), as bytes.
  async readFile(file) {
    const base64 = await this.page.evaluate((p) => {
      const bytes = Module.FS.readFile(p);
      let text = '';
      for (let i = 0; i < bytes.length; i += 0x8000)
        text += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
      return btoa(text);
    }, file);
    return Buffer.from(base64, 'base64');
  }

  // The last console lines, for a failure's message.
  tail(count = 40) {
    return 'the console said:\n' + this.lines.slice(-count).join('\n');
  }

  said(pattern) {
    return this.lines.some((l) => pattern.test(l));
  }

  close() {
    return this.page.close();
  }
}

// The address's query for tests/web/scripts/NAME with the trace on; `params` adds to it
// (size=480x800 is the default; size: null leaves it to the page, which takes the viewport's).
function scriptQuery(name, params = {}) {
  const query = new URLSearchParams();
  for (const [key, value] of Object.entries({script: name, trace: 'console', size: '480x800',
                                             ...params})) {
    if (value === null || value === undefined) continue;
    for (const v of [].concat(value)) query.append(key, v);
  }
  return query.toString();
}

// Plays tests/web/scripts/NAME (see scriptQuery). Resolves to the run's status once the script
// ended.
async function play(app, base, name, params = {}) {
  await app.start(base, scriptQuery(name, params));
  return app.ended(180000);
}

// The share of pixels of `png` (bytes) that differ from the desktop's reference shot NAME, by
// the comparing tool (tests/web/shot_compare.cpp); the picture and where they differ are kept
// in `keep` for looking at.
// `region` ("X,Y,W,H") limits the count to that part of the screen; `reference` is another
// picture to compare with (a desktop shot taken by desktopShot()).
function differingShare(png, name, keep, region, reference = path.join(REFERENCE, `${name}.png`)) {
  fs.mkdirSync(keep, {recursive: true});
  const taken = path.join(keep, `${name}.png`);
  fs.writeFileSync(taken, png);
  const tool = process.env.VEXMAP_SHOT_COMPARE;
  if (!tool) throw new Error('VEXMAP_SHOT_COMPARE is not set: run the tests through ctest');
  const args = [reference, taken, path.join(keep, `${name}-difference.png`)];
  if (region) args.push('--region', region);
  const out = execFileSync(tool, args, {encoding: 'utf8'});
  const m = /^differing share ([0-9.]+)/m.exec(out);
  if (!m) throw new Error(`the comparing tool said: ${out}`);
  return Number(m[1]);
}

// The desktop's shot of a moment that has no reference shot (a turn or a tilt at a phone's
// size), drawn as the reference shots are: offscreen, on the virtual clock, with the software
// renderer, at the end of `script` (its lines). `options` are the app's own (--size WxH,
// --simulator...). Resolves to the picture's file, kept in `keep` as NAME-desktop.png.
function desktopShot(name, options, script, keep) {
  const app = process.env.VEXMAP_APP;
  if (!app) throw new Error('VEXMAP_APP is not set: run the tests through ctest');
  const dir = fs.mkdtempSync(path.join(require('node:os').tmpdir(), 'vexmap-desktop-'));
  fs.mkdirSync(keep, {recursive: true});
  const shot = path.join(keep, `${name}-desktop.png`);
  const file = path.join(dir, 'script.txt');
  fs.writeFileSync(file, [...script, `shot ${shot}`, ''].join('\n'));
  try {
    execFileSync(app, ['--offscreen', '--clock', 'virtual', '--renderer', 'software', ...options,
                       '--documents', path.join(dir, 'documents'), '--state',
                       path.join(dir, 'state'), '--script', file],
                 {encoding: 'utf8', stdio: ['ignore', 'ignore', 'pipe'],
                  env: {...process.env, SDL_AUDIODRIVER: 'dummy'}});
  } finally {
    fs.rmSync(dir, {recursive: true, force: true});
  }
  return shot;
}

// The site served and one browser, for the tests of one file (one page at a time: a browser
// gives animation frames to the page in front).
function useBrowser() {
  const context = {};
  before(async () => {
    context.server = await serveSite();
    context.browser = await launch();
  });
  after(async () => {
    if (context.browser) await context.browser.close();
    if (context.server) await context.server.close();
  });
  return context;
}

// Where a test keeps what it took, for looking at.
const KEEP = process.env.VEXMAP_WEB_KEEP || path.join(require('node:os').tmpdir(), 'vexmap-web-shots');

module.exports = {
  skipUnlessReady, serve, serveSite, launch, useBrowser, AppPage, play, scriptQuery,
  differingShare, desktopShot, KEEP,
  SITE, SCRIPTS,
};
