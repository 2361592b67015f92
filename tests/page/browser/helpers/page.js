'use strict';
// Shared by every browser test of the clock page: a loopback static server for html/,
// one headless Chromium per test file, a stub of the program's message channel, and the
// selectors of the page in one place.

const { before, after } = require('node:test');
const http = require('node:http');
const fs = require('node:fs');
const path = require('node:path');
const { chromium } = require('playwright-core');

// Debian's headless build of chromium: the same engine without the desktop browser around it, which
// opens a page with half the work. The full browser serves where the headless one is missing.
const HEADLESS = '/usr/lib/chromium/chromium-headless-shell';
const CHROMIUM = process.env.TAVRIN_CHROMIUM || (fs.existsSync(HEADLESS) ? HEADLESS : '/usr/bin/chromium');
const CHROMIUM_ARGS = [
  '--headless',
  '--no-sandbox',
  '--disable-gpu',
  '--disable-quic',
  '--no-first-run',
  '--disable-background-networking',
  '--disable-component-update',
  '--disable-sync',
];

function htmlDir() {
  return path.resolve(process.env.TAVRIN_HTML || path.join(__dirname, '..', '..', '..', '..', 'html'));
}

const TYPES = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.svg': 'image/svg+xml',
  '.png': 'image/png',
  '.json': 'application/json',
  '.ttf': 'font/ttf',
  '.woff2': 'font/woff2',
  '.txt': 'text/plain; charset=utf-8',
};

// mounts: { '/': dir, '/fixtures/': otherDir }; the longest matching prefix wins.
async function startServer(mounts = { '/': htmlDir() }) {
  const prefixes = Object.keys(mounts).sort((a, b) => b.length - a.length);
  const server = http.createServer((req, res) => {
    const urlPath = decodeURIComponent(new URL(req.url, 'http://x').pathname);
    const prefix = prefixes.find((p) => urlPath.startsWith(p));
    const root = prefix && path.resolve(mounts[prefix]);
    const file = root && path.resolve(root, '.' + path.sep + urlPath.slice(prefix.length));
    if (!file || (file !== root && !file.startsWith(root + path.sep))) {
      res.writeHead(403).end();
      return;
    }
    fs.readFile(file, (err, data) => {
      if (err) {
        res.writeHead(404).end();
        return;
      }
      res.writeHead(200, {
        'Content-Type': TYPES[path.extname(file)] || 'application/octet-stream',
        'Cache-Control': 'no-store',
      });
      res.end(data);
    });
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  const url = `http://127.0.0.1:${server.address().port}`;
  return {
    url,
    close: () =>
      new Promise((resolve) => {
        server.closeAllConnections();
        server.close(resolve);
      }),
  };
}

async function launchBrowser() {
  // Playwright gives each launch a fresh temporary profile of its own.
  return chromium.launch({ executablePath: CHROMIUM, args: CHROMIUM_ARGS, headless: true });
}

// Runs in the page before its own scripts. It plays the program's side of the channel:
// records every posted text, keeps "alarms:", "timezone:" and the page's entries ("store:",
// "unstore:") like the settings file would (in sessionStorage, so a reload sees them) and
// answers "getalarms" and "getstore".
function programStub({ alarms, seed, pageStore }) {
  if (seed && !sessionStorage.getItem('__tavrinSeeded')) {
    sessionStorage.setItem('__tavrinSeeded', '1');
    for (const [k, v] of Object.entries(seed)) localStorage.setItem(k, v);
  }
  if (alarms === undefined) return;
  if (alarms !== null && sessionStorage.getItem('__tavrinStored') === null) {
    sessionStorage.setItem('__tavrinStored', alarms);
  }
  if (sessionStorage.getItem('__tavrinPageStore') === null) {
    sessionStorage.setItem('__tavrinPageStore', JSON.stringify(pageStore || {}));
  }
  const entries = () => JSON.parse(sessionStorage.getItem('__tavrinPageStore'));
  window.__tavrinPosted = [];
  window.tavrin = {
    postMessage(message) {
      const text = String(message);
      window.__tavrinPosted.push(text);
      if (text === 'getalarms') {
        const stored = sessionStorage.getItem('__tavrinStored');
        // The program answers later, from its event loop.
        Promise.resolve().then(() => window.tavrinAlarms && window.tavrinAlarms(stored === null ? '[]' : stored));
      } else if (text === 'getstore') {
        const stored = sessionStorage.getItem('__tavrinPageStore');
        Promise.resolve().then(() => window.tavrinStore && window.tavrinStore(stored));
      } else if (text.startsWith('store:')) {
        const eq = text.indexOf('=');
        const key = text.slice(6, eq);
        const value = text.slice(eq + 1);
        if (eq > 0 && /^[A-Za-z0-9._-]{1,64}$/.test(key) && value.length <= 32767) {
          const all = entries();
          all[key] = value;
          sessionStorage.setItem('__tavrinPageStore', JSON.stringify(all));
        }
      } else if (text.startsWith('unstore:')) {
        const all = entries();
        delete all[text.slice(8)];
        sessionStorage.setItem('__tavrinPageStore', JSON.stringify(all));
      } else if (text.startsWith('alarms:')) {
        const list = text.slice(7);
        if (list.startsWith('[') && list.length <= 32767) sessionStorage.setItem('__tavrinStored', list);
      } else if (text.startsWith('timezone:')) {
        const zone = text.slice(9);
        if (/^[A-Za-z0-9+\-/_]{0,64}$/.test(zone)) sessionStorage.setItem('__tavrinZone', zone);
      }
    },
  };
}

/**
 * Opens the clock page in a new context.
 * options:
 *   query      '?tz=Asia/Kolkata&ab=1' or 'tz=...' (default none)
 *   path       page path on the server (default '/index.html')
 *   program    true: stub window.tavrin (default); false: a plain browser
 *   alarms     the stored list the stub answers "getalarms" with (default '[]'); null: nothing stored
 *   storage    { key: value } put in localStorage before the first load only
 *   pageStore  { key: value } the program's store of the page's entries at the first load (default empty)
 *   locale, timezoneId, viewport ({ width, height }), screen (default: a little taller than the viewport)
 *   time       install page.clock at this time (Date | number | string) before loading
 *   paused     with time: pause the clock there (advance with page.clock.runFor / fastForward)
 *   waitReady  wait for the first face (default true)
 *   benchStats ask the page to keep its tick lags, as the bench does (default false)
 *   initScript a function run in the page before its own scripts, after the installed clock
 * Returns { page, context, errors, posted(), waitForPost(text|RegExp), close() }.
 */
async function openClock(browser, server, options = {}) {
  const {
    query = '',
    path: pagePath = '/index.html',
    program = true,
    alarms = '[]',
    storage = null,
    pageStore = null,
    locale = 'en-GB',
    timezoneId = 'Europe/Paris',
    viewport = { width: 1100, height: 820 },
    // A window on a larger screen; a screen of the window's size is full screen.
    screen = { width: viewport.width, height: viewport.height + 40 },
    time,
    paused = false,
    waitReady = true,
    benchStats = false,
    initScript = null,
  } = options;
  const context = await browser.newContext({ locale, timezoneId, viewport, screen });
  const page = await context.newPage();
  const errors = [];
  page.on('pageerror', (err) => errors.push(err));
  page.on('console', (msg) => {
    // A missing optional file shows as a failed load; the page must cope, the test decides.
    if (msg.type() === 'error' && !/Failed to load resource/.test(msg.text())) errors.push(new Error(msg.text()));
  });
  await page.addInitScript(programStub, { alarms: program ? alarms : undefined, seed: storage, pageStore });
  // What the bench's probe defines before the page starts: the page then keeps its tick lags.
  if (benchStats)
    await page.addInitScript(() => {
      window.benchProbeConfig = {};
    });
  if (time !== undefined) {
    const t = new Date(time).getTime();
    // The installed clock runs on its own until paused: start it a little early.
    await page.clock.install({ time: paused ? t - 5000 : t });
    if (paused) await page.clock.pauseAt(t);
  }
  if (initScript) await page.addInitScript(initScript);
  const q = query && !query.startsWith('?') ? '?' + query : query;
  await page.goto(server.url + pagePath + q);
  if (waitReady) {
    await page.waitForFunction(() => document.documentElement.dataset.ready === '1');
    // The digits' font arrives a moment after the first face and the face is refitted then.
    await page.evaluate(() => document.fonts && document.fonts.ready.then(() => undefined));
  }
  return {
    page,
    context,
    errors,
    posted: () => page.evaluate(() => (window.__tavrinPosted || []).slice()),
    waitForPost: (expected) =>
      page.waitForFunction(
        ({ source, flags, text }) =>
          (window.__tavrinPosted || []).some((m) => (source !== null ? new RegExp(source, flags).test(m) : m === text)),
        expected instanceof RegExp
          ? { source: expected.source, flags: expected.flags, text: null }
          : { source: null, flags: '', text: expected }
      ),
    close: () => context.close(),
  };
}

// The fixture of every test that opens a page: waits for opening (openClock, or any opener that
// returns something with close()), hands what it opened to use, and closes it when use is done,
// passed or failed. Returns what use returns.
async function withClock(opening, use) {
  const clock = await opening;
  try {
    return await use(clock);
  } finally {
    await clock.close();
  }
}

// What the page keeps under `key`: in the program stub's store, or (program: false) in localStorage.
function storedValue(page, key) {
  return page.evaluate((k) => {
    const store = sessionStorage.getItem('__tavrinPageStore');
    if (window.tavrin && store !== null) {
      const entries = JSON.parse(store);
      return Object.prototype.hasOwnProperty.call(entries, k) ? entries[k] : null;
    }
    return localStorage.getItem(k);
  }, key);
}

// The clock page's elements, by role and label where the page gives them one.
const ui = {
  time: (page) => page.locator('time#clock-time'),
  hours: (page) => page.locator('#clock-hh'),
  minutes: (page) => page.locator('#clock-mm'),
  seconds: (page) => page.locator('#clock-ss'),
  dayPeriod: (page) => page.locator('#clock-period'),
  dateLine: (page) => page.locator('#date-line'),
  analog: (page) => page.getByRole('img', { name: /analog clock/i }),
  face: (page) => page.locator('#stage'),
  zonePanel: (page) => page.getByRole('region', { name: 'Second time zone' }),
  zonePlace: (page) => page.locator('#zone-place'),
  zoneTime: (page) => page.locator('#zone-time'),
  zoneOffset: (page) => page.locator('#zone-offset'),
  zoneDay: (page) => page.locator('#zone-day'),
  hour24Button: (page) => page.getByRole('button', { name: '24-hour clock', exact: true }),
  analogButton: (page) => page.getByRole('button', { name: 'Analog face', exact: true }),
  zoneButton: (page) => page.getByRole('button', { name: 'Time zone', exact: true }),
  dimButton: (page) => page.getByRole('button', { name: 'Night dimming', exact: true }),
  fullScreenButton: (page) => page.getByRole('button', { name: 'Full screen', exact: true }),
  alarmButton: (page) => page.getByRole('button', { name: 'Alarms', exact: true }),
  controls: (page) => page.locator('#controls'),
  moreButton: (page) => page.getByRole('button', { name: 'More', exact: true }),
  moreList: (page) => page.locator('#controls-more'),
  picker: (page) => page.getByRole('dialog', { name: 'Time zone' }),
  pickerSearch: (page) => page.getByLabel('Find a time zone'),
  pickerList: (page) => page.getByRole('listbox', { name: 'Time zones' }),
  pickerOption: (page, name) => page.getByRole('option', { name }),
  pickerClear: (page) => page.getByRole('button', { name: 'No second zone', exact: true }),
  pickerClose: (page) => ui.picker(page).getByRole('button', { name: 'Close', exact: true }),
  dimDialog: (page) => page.getByRole('dialog', { name: 'Night dimming' }),
  dimEnabled: (page) => page.getByLabel('Dim the clock at night'),
  dimFrom: (page) => page.getByLabel('From'),
  dimUntil: (page) => page.getByLabel('Until'),
  dimClose: (page) => ui.dimDialog(page).getByRole('button', { name: 'Close', exact: true }),
  alarmsLayer: (page) => page.locator('#alarms-layer'),
  helpButton: (page) => page.getByRole('button', { name: 'Keys', exact: true }),
  help: (page) => page.getByRole('dialog', { name: 'Keys', exact: true }),
  helpClose: (page) => ui.help(page).getByRole('button', { name: 'Close', exact: true }),
};

// A control of the row by its id ('btn-zone'): the button itself, or, where the row is short of
// room, its named copy under "More" (the list is opened for it).
async function control(page, id) {
  const own = page.locator(`#${id}`);
  if (await own.isVisible()) return own;
  const copy = page.locator(`#controls-more [data-for="${id}"]`);
  if (!(await copy.isVisible())) await page.locator('#btn-more').click();
  return copy;
}

// A page server and a browser shared by a whole test file: started before its first test, closed
// after its last; its tests read them from the returned object. setUp(shared), when given, runs
// once both are up (a file's own before hook may run beside this one, not after it).
function sharedBrowser(setUp) {
  const shared = { server: null, browser: null };
  before(async () => {
    shared.server = await startServer();
    shared.browser = await launchBrowser();
    if (setUp) await setUp(shared);
  });
  after(async () => {
    await shared.browser?.close();
    await shared.server?.close();
  });
  return shared;
}

module.exports = {
  htmlDir,
  startServer,
  launchBrowser,
  sharedBrowser,
  openClock,
  withClock,
  programStub,
  storedValue,
  control,
  ui,
  CHROMIUM,
  CHROMIUM_ARGS,
};
