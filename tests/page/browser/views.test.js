'use strict';
// The stopwatch, the world clocks and the key help, with the page's fake clock: keys, tenths only
// while running, laps marked, time kept over a reload; places found by name and ordered by offset;
// the picker that keeps its size.
const { test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const { startServer, launchBrowser, openClock, ui } = require('./helpers/page.js');

let server;
let browser;
before(async () => {
  server = await startServer();
  browser = await launchBrowser();
});
after(async () => {
  await browser?.close();
  await server?.close();
});

const T0 = Date.parse('2024-06-10T21:30:00+02:00');

function open(options = {}) {
  return openClock(browser, server, { time: T0, paused: true, ...options });
}

test('stopwatch: Space, L and R; tenths while it runs; best and worst laps; its time kept over a reload', async () => {
  const c = await open();
  const { page } = c;
  const digits = page.locator('.sw-digits');
  try {
    await page.keyboard.press('s');
    await page.locator('#stopwatch-view').waitFor();
    assert.equal(await digits.innerText(), '0:00.0');
    await page.keyboard.press(' ');
    await page.clock.runFor(1250);
    assert.equal(await digits.innerText(), '0:01.2');
    await page.keyboard.press('l');
    await page.clock.runFor(3000);
    await page.keyboard.press('l');
    await page.clock.runFor(2000);
    await page.keyboard.press('l');
    const rows = await page
      .locator('.sw-laps tbody tr')
      .evaluateAll((trs) =>
        trs.map((tr) => [tr.className, tr.querySelector('th').textContent, tr.children[1].firstChild.textContent])
      );
    assert.deepEqual(rows, [
      ['', 'Lap 3', '0:02.0'],
      ['worst', 'Lap 2', '0:03.0'],
      ['best', 'Lap 1', '0:01.2'],
    ]);
    await page.keyboard.press(' ');
    const stopped = await digits.innerText();
    await page.clock.runFor(5000);
    assert.equal(await digits.innerText(), stopped, 'stopped: no more drawing');
    await page.keyboard.press(' ');
    await page.clock.runFor(1000);
    await page.reload();
    await page.waitForFunction(() => document.documentElement.dataset.ready === '1');
    await page.keyboard.press('s');
    assert.equal(await digits.innerText(), '0:07.2', 'the start time is stored: it ran on');
    await page.keyboard.press('r');
    assert.equal(await digits.innerText(), '0:00.0');
    assert.equal(await page.locator('.sw-laps').isVisible(), false);
  } finally {
    await c.close();
  }
});

test('world clocks: places found by name, ordered by offset, with day and night; a row under the clock', async () => {
  const c = await open({ timezoneId: 'Europe/Paris' });
  const { page } = c;
  try {
    await page.keyboard.press('w');
    for (const place of ['Tokyo', 'Mumbai', 'Honolulu']) {
      await page.keyboard.press('a');
      const picker = page.getByRole('dialog', { name: 'Add a place' });
      await picker.waitFor();
      await ui.pickerSearch(page).fill(place);
      await page.waitForFunction(() => window.Tavrin.cityData);
      await ui.pickerSearch(page).fill(place + ' ');
      await page.keyboard.press('Enter');
      await picker.waitFor({ state: 'hidden' });
    }
    const items = await page
      .locator('.world-item')
      .evaluateAll((lis) =>
        lis.map((li) => [li.querySelector('.place').textContent, li.querySelector('time').textContent, li.className])
      );
    assert.deepEqual(items, [
      ['Honolulu', '09:30', 'world-item'],
      ['Mumbai', '01:00', 'world-item night'],
      ['Tokyo', '04:30', 'world-item night'],
    ]);
    assert.match(await page.locator('.world-item').nth(2).innerText(), /Japan · \+7 hr?s? · tomorrow · night/);
    assert.match(await page.locator('.world-item').first().innerText(), /−12 hr?s?/);
    const stored = await page.evaluate(() => JSON.parse(localStorage.getItem('tavrin.worldclocks')));
    assert.deepEqual(
      stored.map((p) => [p.zone, p.name, p.cc]),
      [
        ['Asia/Tokyo', 'Tokyo', 'JP'],
        ['Asia/Kolkata', 'Mumbai', 'IN'],
        ['Pacific/Honolulu', 'Honolulu', 'US'],
      ]
    );
    await page.getByLabel('Show under the clock').check();
    await page.keyboard.press('Escape');
    assert.equal(
      await page.locator('.world-row').innerText(),
      'Honolulu 09:30\nMumbai 01:00 tomorrow\nTokyo 04:30 tomorrow'
    );
  } finally {
    await c.close();
  }
});

test('the picker keeps its size as the list changes; ? lists the keys and Esc closes it', async () => {
  const c = await open();
  const { page } = c;
  try {
    await ui.zoneButton(page).click();
    const card = page.locator('#picker .card');
    const heights = [];
    for (const q of ['', 'Mumbai', 'qqqq', '+9']) {
      await ui.pickerSearch(page).fill(q);
      heights.push((await card.boundingBox()).height);
    }
    assert.equal(new Set(heights).size, 1, `heights ${heights}`);
    await page.keyboard.press('Escape');
    await page.keyboard.press('?');
    const help = page.getByRole('dialog', { name: 'Keys' });
    await help.waitFor();
    const text = await help.innerText();
    for (const key of ['Timers', 'Stopwatch', 'World clocks', 'Back to the clock']) assert.ok(text.includes(key), key);
    await page.keyboard.press('Escape');
    await help.waitFor({ state: 'hidden' });
    assert.deepEqual(c.errors, []);
  } finally {
    await c.close();
  }
});
