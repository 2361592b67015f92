'use strict';
// Makes the README's pictures of the views beside the clock (timers, stopwatch, world clocks, the
// search, a timer's ring, the key help) at 1920 × 1080, 1100 × 820 and 640 × 480:
// node tools/screenshots/view-shots.js docs [name ...] (names without the size)
const path = require('node:path');
const { startServer, launchBrowser, openClock } = require('../../tests/page/browser/helpers/page.js');

const T0 = Date.parse('2025-06-12T08:41:27+02:00');
const MIN = 60 * 1000;
const SIZES = [
  { width: 1920, height: 1080 },
  { width: 1100, height: 820 },
  { width: 640, height: 480 },
];

// A kitchen: the bread in view, tea and eggs beside it, one paused.
const timers = [
  {
    v: 1,
    id: 't1',
    name: 'Bread',
    duration: 45 * MIN,
    state: 'running',
    total: 45 * MIN,
    endsAt: T0 + 28 * MIN + 13000,
  },
  { v: 1, id: 't2', name: 'Tea', duration: 4 * MIN, state: 'running', total: 4 * MIN, endsAt: T0 + 2 * MIN + 41000 },
  { v: 1, id: 't3', name: 'Eggs', duration: 7 * MIN, state: 'paused', total: 7 * MIN, left: 3 * MIN + 5000 },
];
const places = [
  ['Asia/Tokyo', 'Tokyo', 'JP'],
  ['America/New_York', 'New York City', 'US'],
  ['Asia/Kolkata', 'Mumbai', 'IN'],
  ['Europe/London', 'London', 'GB'],
  ['America/Los_Angeles', 'Los Angeles', 'US'],
  ['Australia/Sydney', 'Sydney', 'AU'],
  ['Pacific/Auckland', 'Auckland', 'NZ'],
  ['America/Sao_Paulo', 'São Paulo', 'BR'],
].map(([zone, name, cc], i) => ({ v: 1, id: 'w' + (i + 1), zone, name, cc }));

const shots = {
  timers: async (page) => {
    await page.keyboard.press('t');
    await page.mouse.move(300, 200);
  },
  'timers-beside-clock': async () => {},
  'timer-ringing': async (page) => {
    await page.clock.runFor(2 * MIN + 42000);
    await page.getByRole('alertdialog').waitFor();
  },
  stopwatch: async (page) => {
    await page.keyboard.press('s');
    await page.keyboard.press(' ');
    for (const ms of [61300, 58800, 63100, 59900]) {
      await page.clock.runFor(ms);
      await page.keyboard.press('l');
    }
    await page.clock.runFor(21400);
    await page.mouse.move(300, 200);
  },
  'world-clocks': async (page) => {
    await page.keyboard.press('w');
    await page.mouse.move(300, 200);
  },
  'picker-search': async (page) => {
    await page.evaluate(() => window.tavrinKey('timezone'));
    await page.getByLabel('Find a time zone').fill('India');
    await page.waitForFunction(() => window.Tavrin.cityData);
    await page.getByLabel('Find a time zone').fill('India ');
  },
  'keys-help': async (page) => {
    await page.keyboard.press('?');
  },
};

async function main() {
  const [folder, ...names] = process.argv.slice(2);
  if (!folder) throw new Error('usage: node view-shots.js <folder> [name ...]');
  const server = await startServer();
  const browser = await launchBrowser();
  try {
    for (const [name, act] of Object.entries(shots)) {
      if (names.length && !names.includes(name)) continue;
      for (const viewport of SIZES) {
        const c = await openClock(browser, server, {
          viewport,
          query: 'tz=Asia/Kolkata',
          time: T0,
          paused: true,
          // The stopwatch's minutes would see Tea's end ring over it.
          storage: {
            'tavrin.timers': JSON.stringify(name === 'stopwatch' ? [] : timers),
            'tavrin.worldclocks': JSON.stringify(places),
          },
        });
        await act(c.page);
        await c.page.waitForTimeout(300);
        const file = `${name}-${viewport.width}x${viewport.height}.png`;
        await c.page.screenshot({ path: path.join(folder, file) });
        await c.close();
        console.log(file);
      }
    }
  } finally {
    await browser.close();
    await server.close();
  }
}

main().catch((e) => {
  console.error(e);
  process.exit(1);
});
