'use strict';
// The stopwatch, the world clocks and the key help, with the page's fake clock: keys, tenths only
// while running, laps marked, time kept over a reload; places found by name and ordered by offset;
// the picker that keeps its size.
const { test } = require('node:test');
const assert = require('node:assert/strict');
const { sharedBrowser, openClock, storedValue, ui, withClock } = require('./helpers/page.js');

const shared = sharedBrowser();

const T0 = Date.parse('2024-06-10T21:30:00+02:00');

function open(options = {}) {
  return openClock(shared.browser, shared.server, { time: T0, paused: true, ...options });
}

test('stopwatch: Space, L and R; tenths while it runs; best and worst laps; its time kept over a reload', async () => {
  await withClock(open(), async (c) => {
    const { page } = c;
    const digits = page.locator('.sw-digits');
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
  });
});

test("stopwatch beside the clock: whole seconds on the clock's tick, opens its view by click, goes once stopped", async () => {
  await withClock(open(), async (c) => {
    const { page } = c;
    const chip = page.locator('#sw-chip button');
    const view = page.locator('#stopwatch-view');
    assert.equal(await chip.isVisible(), false, 'idle: no chip');
    await page.keyboard.press('s');
    await page.keyboard.press(' ');
    assert.equal(await chip.isVisible(), false, 'not while its own view is shown');
    await page.clock.runFor(1250);
    await page.keyboard.press('Escape');
    await view.waitFor({ state: 'hidden' });
    assert.equal(await chip.innerText(), 'Stopwatch\n0:01', 'whole seconds, no tenths');
    // Its digits change only with the clock's tick: once a second at most.
    await page.evaluate(() => {
      window.__chipWrites = 0;
      new MutationObserver((records) => (window.__chipWrites += records.length)).observe(
        document.getElementById('sw-chip'),
        { subtree: true, childList: true, characterData: true }
      );
    });
    await page.clock.runFor(5000);
    assert.equal(await chip.innerText(), 'Stopwatch\n0:06');
    assert.ok((await page.evaluate(() => window.__chipWrites)) <= 5, 'at most one write a second');
    // Still for more than the idle delay: the controls fade, the chip stays to be read from afar.
    await page.waitForFunction(() => document.documentElement.classList.contains('idle'));
    assert.equal(await page.evaluate(() => getComputedStyle(document.getElementById('sw-chip')).opacity), '1');
    await page.reload();
    await page.waitForFunction(() => document.documentElement.dataset.ready === '1');
    assert.equal(await chip.innerText(), 'Stopwatch\n0:06', 'back after a reload');
    await chip.click();
    await view.waitFor();
    assert.equal(await page.locator('#btn-stopwatch').getAttribute('aria-pressed'), 'true');
    assert.equal(await page.locator('.sw-digits').innerText(), '0:06.2', 'tenths again in its view');
    // Stopped in its view, where its time was read: the face keeps to what still runs, and
    // the stopwatch keeps its time in its view.
    await page.keyboard.press(' ');
    await page.keyboard.press('Escape');
    await view.waitFor({ state: 'hidden' });
    assert.equal(await chip.isVisible(), false, 'stopped: the chip goes');
    await page.clock.runFor(3000);
    assert.equal(await chip.isVisible(), false);
    await page.keyboard.press('s');
    await view.waitFor();
    assert.equal(await page.locator('.sw-digits').innerText(), '0:06.2', 'its time kept in its view');
    await page.keyboard.press(' ');
    await page.keyboard.press('Escape');
    await view.waitFor({ state: 'hidden' });
    assert.equal(await chip.isVisible(), true, 'started again: beside the clock again');
    assert.deepEqual(c.errors, []);
  });
});

test('stopwatch: Ctrl+C copies the laps, but not over selected text; the key help lists it', async () => {
  await withClock(open(), async (c) => {
    const { page } = c;
    const status = page.locator('.sw-status');
    await c.context.grantPermissions(['clipboard-read', 'clipboard-write'], { origin: shared.server.url });
    await page.keyboard.press('s');
    await page.keyboard.press('Control+c');
    assert.equal(await status.innerText(), '', 'no laps: nothing to copy');
    await page.keyboard.press(' ');
    await page.clock.runFor(1500);
    await page.keyboard.press('l');
    await page.clock.runFor(2000);
    await page.keyboard.press('l');
    await page.keyboard.press('Control+c');
    await page.waitForFunction(() => document.querySelector('.sw-status').textContent === 'Laps copied.');
    assert.equal(
      await page.evaluate(() => navigator.clipboard.readText()),
      'Lap 1\t0:01.5\t0:01.5\tfastest\nLap 2\t0:02.0\t0:03.5\tslowest'
    );
    await page.keyboard.press('l');
    await page.evaluate(() => {
      document.querySelector('.sw-status').textContent = '';
      getSelection().selectAllChildren(document.querySelector('.sw-digits'));
    });
    await page.keyboard.press('Control+c');
    assert.equal(await status.innerText(), '', 'selected text is copied as anywhere else');
    await page.keyboard.press('?');
    const help = await page.getByRole('dialog', { name: 'Keys' }).innerText();
    assert.match(help, /Ctrl\+C\s+Stopwatch: copy the laps/);
    assert.deepEqual(c.errors, []);
  });
});

test('world clocks: places found by name, ordered by offset, with day and night; a row under the clock', async () => {
  await withClock(open({ timezoneId: 'Europe/Paris' }), async (c) => {
    const { page } = c;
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
      .locator('.world-item:not(.here)')
      .evaluateAll((lis) =>
        lis.map((li) => [li.querySelector('.place').textContent, li.querySelector('time').textContent, li.className])
      );
    assert.deepEqual(items, [
      ['Honolulu', '09:30', 'world-item'],
      ['Mumbai', '01:00', 'world-item night'],
      ['Tokyo', '04:30', 'world-item night'],
    ]);
    assert.match(
      await page.locator('.world-item:not(.here)').nth(2).innerText(),
      /Japan · \+7 hr?s? · tomorrow · night/
    );
    assert.match(await page.locator('.world-item:not(.here)').first().innerText(), /−12 hr?s?/);
    const stored = JSON.parse(await storedValue(page, 'tavrin.worldclocks'));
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
  });
});

test('the picker keeps its size as the list changes; ? lists the keys and Esc closes it', async () => {
  await withClock(open(), async (c) => {
    const { page } = c;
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
  });
});

test('stopwatch in Arabic: its digits as the face writes them, the key hints apart from the names', async () => {
  await withClock(
    open({ locale: 'ar-EG', storage: { 'tavrin.clock.prefs': JSON.stringify({ lang: 'ar' }) } }),
    async (c) => {
      const { page } = c;
      // The face's numbering system, from Intl.
      const faceDigits = await page.evaluate(() =>
        new Intl.NumberFormat(globalThis.Tavrin.i18n.numbersLocale()).format(7)
      );
      assert.equal(faceDigits, '٧');
      await page.keyboard.press('s');
      await page.locator('#stopwatch-view').waitFor();
      assert.equal(await page.locator('.sw-digits').innerText(), '٠:٠٠٫٠');
      await page.keyboard.press(' ');
      await page.clock.runFor(7350);
      assert.match(await page.locator('.sw-digits').innerText(), /^٠:٠٧٫[٣٤]$/);
      await page.keyboard.press('l');
      assert.match(await page.locator('.sw-laps tbody').innerText(), /٠:٠٧٫[٣٤]/);
      // Each key hint keeps a gap from its button's name, on the reading side.
      const gaps = await page.locator('.sw-buttons button').evaluateAll((buttons) =>
        buttons
          .filter((b) => b.querySelector('small').textContent)
          .map((b) => {
            const name = b.querySelector('span').getBoundingClientRect();
            const hint = b.querySelector('small').getBoundingClientRect();
            return { name: b.querySelector('span').textContent, gap: name.left - hint.right };
          })
      );
      assert.ok(gaps.length >= 3);
      for (const g of gaps) assert.ok(g.gap >= 6, `${g.name}: the hint ${g.gap}px from the name`);
      // Beside the clock too, in the same digits.
      await page.keyboard.press('Escape');
      await page.clock.runFor(1000);
      assert.match(await page.locator('#sw-chip').innerText(), /٠:٠٨/);
      assert.deepEqual(c.errors, []);
    }
  );
});

test("world clocks at 640 × 480: a place's line is whole, on two lines where one is too narrow", async () => {
  const places = [
    ['Pacific/Honolulu', 'Honolulu', 'US'],
    ['Asia/Tokyo', 'Tokyo', 'JP'],
    ['America/Argentina/Buenos_Aires', 'Buenos Aires', 'AR'],
    ['Europe/London', 'London', 'GB'],
    ['Australia/Sydney', 'Sydney', 'AU'],
  ].map(([zone, name, cc], i) => ({ v: 1, id: 'w' + (i + 1), zone, name, cc }));
  await withClock(
    open({
      viewport: { width: 640, height: 480 },
      locale: 'en-US',
      storage: { 'tavrin.worldclocks': JSON.stringify(places) },
    }),
    async (c) => {
      const { page } = c;
      await page.keyboard.press('w');
      await page.locator('#world-view').waitFor();
      const lines = await page.locator('.world-item .where').evaluateAll((es) =>
        es.map((e) => {
          const card = e.closest('.world-item').getBoundingClientRect();
          const r = e.getBoundingClientRect();
          return {
            text: e.textContent,
            cut:
              e.scrollWidth > e.clientWidth + 1 ||
              r.bottom > card.bottom ||
              r.left < card.left - 1 ||
              r.right > card.right + 1,
          };
        })
      );
      const honolulu = lines.find((l) => l.text.startsWith('United States'));
      assert.match(honolulu.text, /^United States · −12 hr/);
      assert.deepEqual(
        lines.filter((l) => l.cut),
        [],
        'no line cut'
      );
      assert.deepEqual(c.errors, []);
    }
  );
});
