#!/usr/bin/env node
'use strict';
// Tick lag of the clock page in headless Chromium, next to a naive setInterval(1000) clock
// running in the same browser at the same time.
//
//   node bench/page_tick_lag.js [--seconds 60] [--size 1920x1080]
//
// Lag: from each true second boundary to the moment the shown second changes, seen by a
// MutationObserver that both pages get before their own scripts. CPU: the main thread's
// busy time (CDP Performance.getMetrics TaskDuration) per second of wall time.
// Needs the page tests' node modules (scripts/setup.sh installs them).

const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const helpers = require(path.join(__dirname, '..', 'tests', 'page', 'browser', 'helpers', 'page.js'));

function option(name, fallback) {
  const i = process.argv.indexOf('--' + name);
  return i > 0 && process.argv[i + 1] ? process.argv[i + 1] : fallback;
}
const seconds = Number(option('seconds', process.env.BENCH_SECONDS || 60));
const [width, height] = option('size', '1920x1080').split('x').map(Number);

// The naive clock: what most hand-made clock pages do.
const NAIVE = `<!DOCTYPE html><html><head><meta charset="utf-8"><style>
html,body{margin:0;height:100%;background:#000;color:#eee;font-family:sans-serif}
body{display:flex;align-items:center;justify-content:center;font-size:20vw;font-variant-numeric:tabular-nums}
</style></head><body><div id="t"></div><script>
function show(){document.getElementById('t').textContent=new Date().toLocaleTimeString();}
show();setInterval(show,1000);
</script></body></html>`;

// Records, for each DOM change that shows a new second, how long after that second began it came.
function observer() {
  const lags = [];
  window.__benchLags = lags;
  let last = -1;
  const start = () => {
    new MutationObserver(() => {
      const now = Date.now();
      const second = Math.floor(now / 1000);
      if (second !== last) {
        if (last >= 0) lags.push(now - second * 1000);
        last = second;
      }
    }).observe(document.body, { subtree: true, childList: true, characterData: true });
  };
  if (document.body) start();
  else document.addEventListener('DOMContentLoaded', start);
}

function percentile(sorted, p) {
  if (!sorted.length) return NaN;
  return sorted[Math.min(sorted.length - 1, Math.max(0, Math.ceil((p / 100) * sorted.length) - 1))];
}
function summary(values) {
  const s = [...values].sort((a, b) => a - b);
  return { n: s.length, p50: percentile(s, 50), p99: percentile(s, 99), max: s.length ? s[s.length - 1] : NaN };
}

async function metrics(cdp) {
  const { metrics: list } = await cdp.send('Performance.getMetrics');
  const m = Object.fromEntries(list.map((x) => [x.name, x.value]));
  return { task: m.TaskDuration, script: m.ScriptDuration, layout: m.LayoutDuration, style: m.RecalcStyleDuration, at: m.Timestamp };
}

async function open(context, url) {
  const page = await context.newPage();
  await page.addInitScript(observer);
  // As the bench's probe does: asks the clock page to keep its own tick lags (window.tavrinStats).
  await page.addInitScript(() => { window.benchProbeConfig = {}; });
  await page.goto(url);
  const cdp = await context.newCDPSession(page);
  await cdp.send('Performance.enable', { timeDomain: 'threadTicks' });
  return { page, cdp };
}

(async () => {
  const naiveDir = fs.mkdtempSync(path.join(os.tmpdir(), 'tavrin-bench-'));
  fs.writeFileSync(path.join(naiveDir, 'naive.html'), NAIVE);
  const server = await helpers.startServer({ '/': helpers.htmlDir(), '/naive/': naiveDir });
  const browser = await helpers.launchBrowser();
  try {
    const context = await browser.newContext({ viewport: { width, height } });
    const contenders = [
      { name: 'clock page', ...(await open(context, server.url + '/index.html?tz=Asia/Kolkata')) },
      { name: 'setInterval(1000)', ...(await open(context, server.url + '/naive/naive.html')) },
    ];
    // Let start-up work (fonts, first fit) pass before measuring.
    await new Promise((r) => setTimeout(r, 3000));
    for (const c of contenders) {
      await c.page.evaluate(() => { window.__benchLags.length = 0; });
      c.before = await metrics(c.cdp);
    }
    process.stderr.write(`measuring ${seconds} s at ${width}x${height}...\n`);
    await new Promise((r) => setTimeout(r, seconds * 1000));
    const rows = [];
    for (const c of contenders) {
      const after = await metrics(c.cdp);
      const lags = await c.page.evaluate(() => window.__benchLags.slice());
      const wall = after.at - c.before.at;
      const perSecond = (k) => ((after[k] - c.before[k]) / wall) * 1000;
      const row = {
        name: c.name, ...summary(lags),
        cpuMsPerS: perSecond('task'), scriptMsPerS: perSecond('script'),
        styleLayoutMsPerS: perSecond('style') + perSecond('layout'),
      };
      if (c.name === 'clock page') {
        const own = await c.page.evaluate(() => window.tavrinStats.lags.slice());
        row.ownLags = summary(own.slice(-Math.min(own.length, seconds)));
      }
      rows.push(row);
    }
    const f = (x) => (Number.isFinite(x) ? x.toFixed(1) : '-');
    console.log(`Tick lag over ${seconds} s, headless Chromium ${browser.version()}, ${width}x${height}`);
    console.log('contender            ticks  p50 ms  p99 ms  max ms  main-thread ms/s  (script, style+layout)');
    for (const r of rows) {
      console.log(`${r.name.padEnd(20)} ${String(r.n).padStart(5)} ${f(r.p50).padStart(7)} ${f(r.p99).padStart(7)} ${f(r.max).padStart(7)}` +
        `  ${f(r.cpuMsPerS).padStart(16)}  (${f(r.scriptMsPerS)}, ${f(r.styleLayoutMsPerS)})`);
    }
    const own = rows[0].ownLags;
    if (own) console.log(`clock page, its own tavrinStats: p50 ${f(own.p50)} ms, p99 ${f(own.p99)} ms, max ${f(own.max)} ms over ${own.n} ticks`);
    console.log(JSON.stringify({ seconds, width, height, rows }));
  } finally {
    await browser.close();
    await server.close();
    fs.rmSync(naiveDir, { recursive: true, force: true });
  }
})().catch((err) => {
  console.error(err);
  process.exit(1);
});
