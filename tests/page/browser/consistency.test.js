'use strict';
// The page says one thing one way: an alarm's time is typed as a timer's length is, its error
// shows the field's own example, a toggle's tooltip says what a click does in each state, a
// value that ends in a full stop does not get a second one, and each language's week starts on
// its own first day.
const { test } = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { sharedBrowser, htmlDir, withClock } = require('./helpers/page.js');
const { alarmsUi: ui, lastStored, openPausedAt } = require('./alarm-helpers.js');

const shared = sharedBrowser();

// The page's words and time formats, as node runs them, with every catalogue.
const HTML = htmlDir();
for (const f of [
  'lib/i18n.js',
  'lib/timefmt.js',
  ...fs.readdirSync(path.join(HTML, 'i18n')).map((n) => path.join('i18n', n)),
]) {
  require(path.join(HTML, f));
}
const T = globalThis.Tavrin;

// Monday 10 June 2024, 08:41 in Paris.
const MORNING = '2024-06-10T08:41:00+02:00';

async function openAlarms(options = {}) {
  const clock = await openPausedAt(shared.browser, shared.server, MORNING, options);
  await clock.page.waitForFunction(() => window.__tavrinPosted.includes('getalarms'));
  await clock.page.evaluate(() => window.tavrinKey('alarms'));
  // With no alarm yet it opens on a new one, in every language.
  await clock.page.locator('.alarms-sheet #alarm-time').waitFor();
  return clock;
}

test('an alarm time is typed as freely as a timer: a bare hour, three or four digits; the error shows the placeholder', async () => {
  for (const [locale, hour12] of [
    ['en-GB', false],
    ['en-US', true],
  ]) {
    await withClock(openAlarms({ locale }), async (clock) => {
      const { page } = clock;
      await ui.newAlarm(page);
      await ui.time(page).fill('7');
      await ui.save(page).click();
      await page.waitForFunction(() => !document.querySelector('.alarm-editor'));
      assert.equal((await lastStored(clock))[0].time, '07:00', `${locale}: "7" is 7:00`);

      await ui.newAlarm(page);
      const parse = (typed) =>
        page.evaluate(
          ([s, h12]) => window.Tavrin.timeInput.parse(s, { locale: document.documentElement.lang, hour12: h12 }),
          [typed, hour12]
        );
      for (const [typed, wanted] of [
        ['19', '19:00'],
        ['0', '00:00'],
        ['730', '07:30'],
        ['0730', '07:30'],
        ['1945', '19:45'],
        ['7 pm', '19:00'],
        ['12am', '00:00'],
        // Contradictions and impossible times are refused, never guessed.
        ['19 pm', null],
        ['24', null],
        ['760', null],
        ['12345', null],
      ]) {
        assert.equal(await parse(typed), wanted, `${locale}: "${typed}"`);
      }

      // The error's example is the placeholder, written as the clock writes times.
      await ui.time(page).fill('25');
      await ui.save(page).click();
      const placeholder = await ui.time(page).getAttribute('placeholder');
      assert.match(placeholder, hour12 ? /^7:30\s?AM$/ : /^07:30$/);
      assert.equal(await page.locator('#alarm-time-error').innerText(), `Enter a time such as ${placeholder}.`);
    });
  }
});

test('each toggle’s tooltip says what a click does, in both of its states', async () => {
  await withClock(
    openPausedAt(shared.browser, shared.server, MORNING, {
      locale: 'en-GB',
      storage: {
        'tavrin.worldclocks': JSON.stringify([{ v: 1, id: 'w1', zone: 'Asia/Tokyo', name: 'Tokyo', cc: 'JP' }]),
      },
    }),
    async (clock) => {
      const { page } = clock;
      const title = (id) => page.getAttribute(id, 'title');
      for (const [id, off, on] of [
        ['#btn-analog', 'Show the analog face', 'Show the digital face'],
        ['#btn-24h', 'Use the 12-hour clock', 'Use the 24-hour clock'],
        ['#btn-timers', 'Timers (T)', 'Back to the clock (T)'],
        ['#btn-stopwatch', 'Stopwatch (S)', 'Back to the clock (S)'],
        ['#btn-world', 'World clocks (W)', 'Back to the clock (W)'],
      ]) {
        const before = await title(id);
        await page.click(id);
        const after = await title(id);
        assert.deepEqual([before, after], [off, on], id);
        await page.click(id);
        assert.equal(await title(id), before, `${id} back`);
      }
      // A view opened by its key: its button says the way back; the other views' say theirs.
      await page.keyboard.press('s');
      assert.equal(await title('#btn-stopwatch'), 'Back to the clock (S)');
      assert.equal(await title('#btn-timers'), 'Timers (T)');
      await page.keyboard.press('Escape');
      assert.equal(await title('#btn-stopwatch'), 'Stopwatch (S)');
      // The world clocks' Edit shows the Remove buttons, and hides them again.
      await page.keyboard.press('w');
      const edit = page.locator('.world-edit');
      assert.equal(await edit.getAttribute('title'), 'Show buttons to remove places');
      await edit.click();
      assert.equal(await edit.getAttribute('aria-pressed'), 'true');
      assert.equal(await edit.getAttribute('title'), 'Hide the buttons to remove places');
      await edit.click();
      assert.equal(await edit.getAttribute('title'), 'Show buttons to remove places');
    }
  );
});

test('a sentence ends in one full stop when its last value ends in one (German "Min."), in every language', async () => {
  await withClock(openAlarms({ locale: 'de-DE' }), async (clock) => {
    const { page } = clock;
    await page.fill('#alarm-time', '07:30');
    await page.keyboard.press('Enter');
    const message = page.locator('.alarms-message');
    await message.filter({ hasText: /\S/ }).waitFor();
    const said = await message.innerText();
    assert.match(said, /^Wecker auf 07:30 gestellt, in 22 Std\., 49 Min\.$/);
  });

  // Every catalogue, with the values that end in a stop in some language.
  const doubled = [];
  try {
    for (const { tag } of T.i18n.languages) {
      T.i18n.use(tag);
      const duration = T.timefmt.duration(22 * 60 + 49, tag, false);
      const when = new Intl.DateTimeFormat(tag, { weekday: 'short', day: 'numeric', month: 'short' }).format(
        Date.parse(MORNING)
      );
      for (const [key, params] of [
        ['alarms.savedIn', { time: '07:30', duration }],
        ['alarms.status.skipping', { when, status: 'x' }],
        ['alarms.deleted', { time: 'a.m.' }],
        ['alarms.savedAt', { time: 'a.m.' }],
      ]) {
        const text = T.i18n.t(key, params);
        if (/\.\.(?!\.)|\u2026\.|\.\u2026/.test(text)) doubled.push(`${tag} ${key}: ${text}`);
      }
      for (const [key, value] of Object.entries(T.i18n.catalogs[tag])) {
        for (const v of typeof value === 'string' ? [value] : Object.values(value)) {
          if (/\.\.|\u2026\.|\.\u2026|\.\s+\./.test(v)) doubled.push(`${tag} ${key}: ${v}`);
        }
      }
    }
  } finally {
    T.i18n.use('en');
  }
  assert.deepEqual(doubled, []);
});

test('the week starts where the language’s calendar starts it, in the editor and in the list; Monday without week data', async () => {
  const stored = JSON.stringify([
    {
      v: 1,
      id: 'a1',
      time: '07:30',
      label: '',
      days: [0, 1, 6],
      enabled: true,
      snooze: 10,
      skipNext: null,
      snoozeUntil: null,
      handled: 0,
      missed: null,
    },
  ]);
  // What engines may lack: the method (older engines have a getter) or both.
  const onlyGetter = () => {
    const get = Intl.Locale.prototype.getWeekInfo;
    if (get) {
      delete Intl.Locale.prototype.getWeekInfo;
      Object.defineProperty(Intl.Locale.prototype, 'weekInfo', {
        configurable: true,
        get() {
          return get.call(this);
        },
      });
    }
  };
  const none = () => {
    delete Intl.Locale.prototype.getWeekInfo;
    delete Intl.Locale.prototype.weekInfo;
  };
  for (const [locale, patch, first, list] of [
    ['en-US', null, '0', 'Sun, Mon, Sat'],
    ['en-GB', null, '1', 'Mon, Sat, Sun'],
    ['en-US', onlyGetter, '0', 'Sun, Mon, Sat'],
    ['en-US', none, '1', 'Mon, Sat, Sun'],
    ['ar-EG', null, '6', null],
    ['de-DE', null, '1', null],
  ]) {
    await withClock(openPausedAt(shared.browser, shared.server, MORNING, { locale, alarms: stored }), async (clock) => {
      const { page } = clock;
      if (patch) {
        await page.addInitScript(patch);
        await page.reload();
        await page.waitForFunction(() => document.documentElement.dataset.ready === '1');
      }
      await page.evaluate(() => window.tavrinKey('alarms'));
      await page.locator('.alarms-add').waitFor();
      if (list) assert.match(await page.locator('.alarms-list').innerText(), new RegExp(list), locale);
      await page.locator('.alarms-add').click();
      const order = await page.$$eval('.alarm-day input', (els) => els.map((e) => e.value));
      assert.equal(order.length, 7);
      assert.equal(order[0], first, `${locale} ${patch ? patch.name : ''}`);
      assert.deepEqual([...order].sort(), ['0', '1', '2', '3', '4', '5', '6']);
    });
  }
});

test('at 640 × 480 the alarm editor’s Save and Cancel are in sight without scrolling, in every language', async () => {
  const tags = T.i18n.languages.map((l) => l.tag).concat('en-XA');
  const hidden = [];
  for (const lang of tags) {
    await withClock(
      openAlarms({
        viewport: { width: 640, height: 480 },
        storage: { 'tavrin.clock.prefs': JSON.stringify({ lang }) },
      }),
      async (clock) => {
        const { page } = clock;
        await page.locator('.alarm-editor').waitFor();
        // The buttons themselves, not something over them, are under their centre, inside the window.
        const seen = await page.$$eval('.alarm-editor-buttons button', (buttons) =>
          buttons.map((b) => {
            const r = b.getBoundingClientRect();
            const x = r.left + r.width / 2;
            const y = r.top + r.height / 2;
            const inside = r.top >= 0 && r.bottom <= innerHeight && r.left >= 0 && r.right <= innerWidth;
            return inside && document.elementFromPoint(x, y) === b ? '' : `${b.textContent} at ${Math.round(r.top)}`;
          })
        );
        for (const s of seen) if (s) hidden.push(`${lang}: ${s}`);
        assert.equal(seen.length, 2, lang);
      }
    );
  }
  assert.deepEqual(hidden, []);
});
