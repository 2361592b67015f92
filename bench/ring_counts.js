#!/usr/bin/env node
// What one ring leaves behind in the page itself: the same page copy and driver as ring_memory.py,
// run in headless Chromium, with the page's own counts read over the DevTools protocol after each
// ring's gap (after a full garbage collection): documents, nodes and JS event listeners
// (Memory.getDOMCounters), the JS heap in use (Runtime.getHeapUsage), the page's elements and
// what it stores. A count that climbs ring after ring is kept alive by the page: a leak of its own,
// whatever the engine's allocator does. --snapshot N writes heap snapshots after ring 1 and ring N
// and prints the object kinds whose count grew between them.
//
//   node bench/ring_counts.js --html build/html [--variant alarm] [--rings 30] [--ring 120]
//        [--gap 1200] [--speed 200] [--snapshot 20]
//
// Needs playwright-core (tests/page/node_modules) and Debian's chromium.
'use strict';

const http = require('node:http');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { execFileSync } = require('node:child_process');
const { chromium } = require(path.join(__dirname, '..', 'tests', 'page', 'node_modules', 'playwright-core'));

function parseArgs(argv) {
  if (argv.includes('--help') || argv.includes('-h')) {
    const head = fs.readFileSync(__filename, 'utf8').split('\n').slice(1, 13);
    process.stdout.write(head.map((l) => l.replace(/^\/\/ ?/, '')).join('\n') + '\n');
    process.exit(0);
  }
  const a = { html: null, variant: 'alarm', rings: 30, ring: 120, gap: 1200, speed: 200, snapshot: 0 };
  for (let i = 0; i < argv.length; i += 2) {
    const k = argv[i].replace(/^--/, '');
    if (!(k in a)) throw new Error('unknown option ' + argv[i]);
    a[k] = k === 'html' || k === 'variant' ? argv[i + 1] : Number(argv[i + 1]);
  }
  if (!a.html) throw new Error('--html DIR (the page) is needed');
  return a;
}

// The page copy ring_memory.py makes for the real program, here through its own function.
function pageCopy(args, dest, reportUrl) {
  const cfg = {
    url: reportUrl,
    variant: args.variant,
    rings: args.rings,
    ringMs: args.ring * 1000,
    gapMs: args.gap * 1000,
    tone: 'chime',
    toneSeconds: 600,
  };
  const py =
    'import json, sys; sys.path.insert(0, sys.argv[1]); import ring_memory; ' +
    'ring_memory.page_copy(sys.argv[2], sys.argv[3], json.loads(sys.argv[4]), int(sys.argv[5]))';
  execFileSync('/usr/bin/python3', ['-c', py, __dirname, args.html, dest, JSON.stringify(cfg), String(args.speed)], {
    stdio: 'inherit',
  });
}

// The program's side of the channel, as ring_memory.py seeds it: one stored alarm; what the page
// stores is kept in the page (the last list, and how many lists were posted).
function programStub(list) {
  window.__posted = { alarms: 0, other: 0, lastAlarms: '' };
  window.tavrin = {
    postMessage(message) {
      const text = String(message);
      if (text === 'getalarms') Promise.resolve().then(() => window.tavrinAlarms && window.tavrinAlarms(list));
      else if (text === 'getstore') Promise.resolve().then(() => window.tavrinStore && window.tavrinStore('{}'));
      else if (text.startsWith('alarms:')) {
        window.__posted.alarms++;
        window.__posted.lastAlarms = text.slice(7);
      } else window.__posted.other++;
    },
  };
}

const TYPES = { '.html': 'text/html', '.js': 'text/javascript', '.css': 'text/css', '.svg': 'image/svg+xml' };

async function snapshot(cdp, file) {
  const chunks = [];
  const onChunk = (e) => chunks.push(e.chunk);
  cdp.on('HeapProfiler.addHeapSnapshotChunk', onChunk);
  await cdp.send('HeapProfiler.collectGarbage');
  await cdp.send('HeapProfiler.takeHeapSnapshot', { reportProgress: false });
  cdp.off('HeapProfiler.addHeapSnapshotChunk', onChunk);
  fs.writeFileSync(file, chunks.join(''));
  return JSON.parse(chunks.join(''));
}

// Object counts by kind and name ("object Foo", "closure bar", "native HTMLLIElement"...).
function countsOf(snap) {
  const m = snap.snapshot.meta;
  const fields = m.node_fields.length;
  const types = m.node_types[0];
  const ti = m.node_fields.indexOf('type');
  const ni = m.node_fields.indexOf('name');
  const si = m.node_fields.indexOf('self_size');
  const out = new Map();
  for (let i = 0; i < snap.nodes.length; i += fields) {
    const key = types[snap.nodes[i + ti]] + ' ' + String(snap.strings[snap.nodes[i + ni]]).slice(0, 80);
    const c = out.get(key) || { n: 0, size: 0 };
    c.n++;
    c.size += snap.nodes[i + si];
    out.set(key, c);
  }
  return out;
}

async function main() {
  const args = parseArgs(process.argv.slice(2));
  const tmp = fs.mkdtempSync(path.join(os.tmpdir(), 'tavrin-ringcounts-'));
  const dir = path.join(tmp, 'html');
  const reports = [];
  let wake = null;
  const server = http.createServer((req, res) => {
    const p = decodeURIComponent(new URL(req.url, 'http://x').pathname);
    if (p === '/report') {
      let body = '';
      req.on('data', (d) => (body += d));
      req.on('end', () => {
        reports.push(JSON.parse(body));
        res.writeHead(204).end();
        if (wake) wake();
      });
      return;
    }
    const file = path.resolve(dir, '.' + p);
    if (!file.startsWith(dir + path.sep)) return res.writeHead(403).end();
    fs.readFile(file, (err, data) => {
      if (err) return res.writeHead(404).end();
      res.writeHead(200, { 'Content-Type': TYPES[path.extname(file)] || 'application/octet-stream' }).end(data);
    });
  });
  await new Promise((r) => server.listen(0, '127.0.0.1', r));
  const base = `http://127.0.0.1:${server.address().port}`;
  pageCopy(args, dir, base + '/report');
  const alarm = {
    v: 1,
    id: 'drive',
    time: '03:00',
    label: 'Drive',
    days: [],
    enabled: true,
    snooze: 10,
    tone: 'chime',
    volume: 0.5,
    ring: 600,
  };
  const browser = await chromium.launch({
    executablePath: fs.existsSync('/usr/lib/chromium/chromium-headless-shell')
      ? '/usr/lib/chromium/chromium-headless-shell'
      : '/usr/bin/chromium',
    args: ['--headless', '--no-sandbox', '--disable-gpu', '--autoplay-policy=no-user-gesture-required'],
    headless: true,
  });
  try {
    const context = await browser.newContext({ locale: 'en-GB', timezoneId: 'Europe/Paris' });
    const page = await context.newPage();
    page.on('pageerror', (e) => console.error('page error:', e.message));
    await page.addInitScript(programStub, JSON.stringify([alarm]));
    const cdp = await context.newCDPSession(page);
    await page.goto(base + '/index.html');
    let seen = 0;
    async function next() {
      for (;;) {
        if (seen < reports.length) return reports[seen++];
        await new Promise((r) => (wake = r));
      }
    }
    let first = null;
    console.log('ring  nodes  docs  listeners  jsHeapKiB  elements  notices  posted  storedChars');
    for (;;) {
      const r = await next();
      if (r.what === 'done') break;
      if (r.what !== 'quiet' && r.what !== 'ready') continue;
      await cdp.send('HeapProfiler.collectGarbage');
      const dom = await cdp.send('Memory.getDOMCounters');
      const heap = await cdp.send('Runtime.getHeapUsage');
      const pageCounts = await page.evaluate(() => ({
        elements: document.getElementsByTagName('*').length,
        notices: document.querySelectorAll('.alarm-notices *').length,
        posted: window.__posted.alarms,
        stored: window.__posted.lastAlarms.length,
      }));
      console.log(
        [
          r.what === 'ready' ? 'ready' : String(r.i + 1),
          dom.nodes,
          dom.documents,
          dom.jsEventListeners,
          Math.round(heap.usedSize / 1024),
          pageCounts.elements,
          pageCounts.notices,
          pageCounts.posted,
          pageCounts.stored,
        ].join('  ')
      );
      if (args.snapshot && r.what === 'quiet' && r.i === 0)
        first = countsOf(await snapshot(cdp, path.join(tmp, 'a.heapsnapshot')));
      if (args.snapshot && r.what === 'quiet' && r.i + 1 === args.snapshot && first) {
        const later = countsOf(await snapshot(cdp, path.join(tmp, 'b.heapsnapshot')));
        const grew = [];
        for (const [k, v] of later) {
          const was = first.get(k) || { n: 0, size: 0 };
          if (v.n > was.n) grew.push([k, v.n - was.n, v.size - was.size]);
        }
        grew.sort((x, y) => y[1] - x[1]);
        console.log(`grew from ring 1 to ring ${args.snapshot} (kind name: +count, +bytes):`);
        for (const g of grew.slice(0, 25)) console.log(`  ${g[0]}: +${g[1]}, +${g[2]}`);
      }
    }
  } finally {
    await browser.close();
    server.close();
    fs.rmSync(tmp, { recursive: true, force: true });
  }
}

main().catch((e) => {
  console.error(e);
  process.exit(1);
});
