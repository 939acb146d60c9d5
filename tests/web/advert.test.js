// The advert break in the browser against a local advert server: the app pointed at it from
// the address (?set=), the server answering as the advert server does (an XML reply naming the
// picture) with the CORS headers a page's fetch needs.
'use strict';
const h = require('./harness');
h.skipUnlessReady();
const fs = require('node:fs');
const path = require('node:path');
const {test, before, after} = require('node:test');
const assert = require('node:assert');

const web = h.useBrowser();
const picture = fs.readFileSync(path.join(__dirname, '../../assets/images/ads/house.png'));
const requests = [];
let ads;

// Every answer may be read by the page, whatever its origin.
const CORS = {'Access-Control-Allow-Origin': '*', 'Access-Control-Allow-Methods': 'GET',
              'Access-Control-Allow-Headers': '*'};

before(async () => {
  ads = await h.serve([], {
    '/simpleM2M/clientRequestAd': (req, res, url) => {
      requests.push(url);
      res.writeHead(200, {...CORS, 'Content-Type': 'text/xml'});
      res.end('<?xml version="1.0"?><tns:Response xmlns:tns="urn:ad"><tns:Client ID="C-1"/>' +
              `<tns:Ad><tns:Url>http://127.0.0.1/click</tns:Url><tns:Image>${ads.base}/ad.png` +
              '</tns:Image></tns:Ad></tns:Response>');
    },
    '/ad.png': (req, res) => {
      res.writeHead(200, {...CORS, 'Content-Type': 'image/png'});
      res.end(picture);
    },
    '/': (req, res) => {
      res.writeHead(200, {...CORS, 'Content-Type': 'text/plain'});
      res.end('ok\n');
    },
  });
});
after(async () => {
  if (ads) await ads.close();
});

test('the third nag brings the advert break from the advert server', async () => {
  const app = await h.AppPage.open(web.browser);
  const host = ads.base.replace('http://', '');
  const status = await h.play(app, web.server.base, 'advert.txt', {
    set: [`InnerActive_BASE_URL=${ads.base}/simpleM2M/`, `reachableDomain=${host}`,
          'Http_CONNECT_TIMEOUT_MS=2000', 'Http_TIMEOUT_MS=4000'],
  });
  assert.equal(status, 0, app.tail());
  assert.ok(requests.some((u) => u.searchParams.has('fs')),
            `the advert server was not asked for a full-screen advert: ${requests.map(String)}`);
  const shown = app.traces().filter((l) => l.ev === 'ad.show').map((l) => l.kind);
  assert.ok(shown.includes('fullscreen'), `adverts shown: ${shown}`);
  await app.close();
});
