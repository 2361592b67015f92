'use strict';
// What a newcomer meets first: every view uses the screen it is on, at a wall's 1920 × 1080 as at
// 640 × 480, and the keys and words stay plain wherever the focus is.
const { test } = require('node:test');
const assert = require('node:assert/strict');
const { sharedBrowser, openClock, ui, withClock } = require('./helpers/page.js');

const shared = sharedBrowser();

const T0 = Date.parse('2025-06-12T08:41:27+02:00');

const PLACES = [
  ['Asia/Tokyo', 'Tokyo', 'JP'],
  ['America/New_York', 'New York City', 'US'],
  ['Asia/Kolkata', 'Mumbai', 'IN'],
  ['Europe/London', 'London', 'GB'],
].map(([zone, name, cc], i) => ({ v: 1, id: 'w' + (i + 1), zone, name, cc }));

function open(options = {}) {
  return openClock(shared.browser, shared.server, { time: T0, paused: true, ...options });
}

test('world clocks fill the screen with large digits, here among them, and Remove only while editing', async () => {
  const digits = {};
  for (const [w, h] of [
    [1920, 1080],
    [640, 480],
  ]) {
    await withClock(
      open({
        viewport: { width: w, height: h },
        storage: { 'tavrin.worldclocks': JSON.stringify(PLACES) },
      }),
      async (c) => {
        const { page } = c;
        await page.keyboard.press('w');
        const cards = page.locator('.world-item');
        const boxes = await cards.evaluateAll((lis) =>
          lis.map((li) => {
            const r = li.getBoundingClientRect();
            const t = li.querySelector('time').getBoundingClientRect();
            return { place: li.querySelector('.place').textContent, area: r.width * r.height, digits: t.height };
          })
        );
        assert.deepEqual(
          boxes.map((b) => b.place),
          ['New York City', 'London', 'Here', 'Mumbai', 'Tokyo']
        );
        const covered = boxes.reduce((sum, b) => sum + b.area, 0) / (w * h);
        assert.ok(covered > 0.5, `${w}: the cards cover ${Math.round(covered * 100)} % of the screen`);
        digits[w] = Math.min(...boxes.map((b) => b.digits));
        const removes = page.getByRole('button', { name: /^Remove / });
        assert.equal(await removes.first().isVisible(), false, 'no Remove while not editing');
        await page.getByRole('button', { name: 'Edit', exact: true }).click();
        assert.equal(await removes.count(), 4);
        await removes.first().click();
        assert.equal(await cards.count(), 4);
        assert.deepEqual(c.errors, []);
      }
    );
  }
  assert.ok(digits[1920] >= 120, `digits ${digits[1920]} px tall at 1920 × 1080`);
  assert.ok(digits[1920] > digits[640] * 2, `larger at 1920 (${digits[1920]}) than at 640 (${digits[640]})`);
});

test('the alarms and the timers say that they ring only while the clock runs', async () => {
  await withClock(open(), async (c) => {
    const { page } = c;
    await page.evaluate(() => window.tavrinKey('alarms'));
    const alarms = page.getByRole('dialog', { name: 'Alarms' });
    // With no alarm yet it opens on a new one; the list and its notes are behind Cancel.
    await alarms.getByRole('button', { name: 'Cancel' }).click();
    assert.match(await alarms.innerText(), /ring only while the clock is running/);
    await page.keyboard.press('Escape');
    await page.keyboard.press('t');
    const timers = page.locator('#timers-view');
    await timers.waitFor();
    assert.match(await timers.innerText(), /Timers ring only while the clock is running/);
    assert.deepEqual(c.errors, []);
  });
});

// Where the focus is as each key arrives and once the page has handled it, written down in the
// page itself: a look taken afterwards races with the engine, which takes the focus off a hidden
// field only at its next style update. Returns what was written since the last call.
async function focusLog(page) {
  await page.evaluate(() => {
    if (window.__focusLog) return;
    const where = () => {
      const a = document.activeElement;
      if (!a || a === document.body) return 'body';
      return (a.id || a.className || a.tagName.toLowerCase()) + (a.getClientRects().length ? '' : ' (hidden)');
    };
    window.__focusLog = [];
    window.addEventListener('keydown', (ev) => window.__focusLog.push({ key: ev.key, before: where() }), true);
    window.addEventListener('keydown', () => {
      window.__focusLog[window.__focusLog.length - 1].after = where();
    });
  });
  return page.evaluate(() => window.__focusLog.splice(0));
}

test('view keys work wherever the focus is, except in text being typed', async () => {
  await withClock(open({ storage: { 'tavrin.worldclocks': JSON.stringify(PLACES) } }), async (c) => {
    const { page } = c;
    const inMode = () => page.evaluate(() => document.documentElement.classList.contains('in-mode'));
    const duration = page.getByLabel('Duration', { exact: true });
    const timers = page.locator('#timers-view');
    const world = page.locator('#world-view');
    const help = page.getByRole('dialog', { name: 'Keys', exact: true });
    const box = page.getByLabel('Show under the clock');
    // Each key with the focus it met and left: [key, before, after].
    const keys = async () => (await focusLog(page)).map((k) => [k.key, k.before, k.after]);
    await focusLog(page);
    // T opens the timers with the Duration field ready; C still goes back to the clock.
    await page.keyboard.press('t');
    await timers.waitFor();
    await page.keyboard.press('c');
    await timers.waitFor({ state: 'hidden' });
    assert.equal(await inMode(), false, 'C from the offered field goes back to the clock');
    await page.keyboard.press('t');
    await timers.waitFor();
    assert.equal(await duration.inputValue(), '');
    assert.deepEqual(await keys(), [
      ['t', 'body', 'timer-duration'],
      ['c', 'timer-duration', 'body'],
      ['t', 'body', 'timer-duration'],
    ]);
    // Once typing has begun, letters are text.
    await page.keyboard.type('1h 3');
    await page.keyboard.press('s');
    assert.equal(await duration.inputValue(), '1h 3s');
    assert.equal(await inMode(), true);
    await focusLog(page);
    // Esc closes the view and takes the focus out of it: W, pressed at once, opens the world clocks.
    await page.keyboard.press('Escape');
    await page.keyboard.press('w');
    await world.waitFor({ timeout: 10000 });
    assert.deepEqual(await keys(), [
      ['Escape', 'timer-duration', 'body'],
      ['w', 'body', 'world-add'],
    ]);
    // A checkbox is not typing: ? and C act from it, and the key help gives the focus back to it.
    await box.focus();
    await page.keyboard.press('?');
    await help.waitFor();
    await page.keyboard.press('Escape');
    await help.waitFor({ state: 'hidden' });
    await page.keyboard.press('c');
    await world.waitFor({ state: 'hidden' });
    assert.equal(await inMode(), false, 'C from a checkbox goes back to the clock');
    assert.deepEqual(await keys(), [
      ['?', 'world-row-on', 'help-close'],
      ['Escape', 'help-close', 'world-row-on'],
      ['c', 'world-row-on', 'body'],
    ]);
    assert.deepEqual(c.errors, []);
  });
});

test('every view and dialog that Esc closes gives the focus back to where it was', async () => {
  await withClock(open({ storage: { 'tavrin.worldclocks': JSON.stringify(PLACES) } }), async (c) => {
    const { page } = c;
    // [what, the focus before it opens ('body' or a control's id), how it opens, what shows then]
    const cases = [
      ['timers', 'body', (p) => p.keyboard.press('t'), '#timers-view'],
      ['stopwatch', 'body', (p) => p.keyboard.press('s'), '#stopwatch-view'],
      ['world clocks', 'btn-world', (p) => p.keyboard.press('Enter'), '#world-view'],
      ['key help', 'body', (p) => p.keyboard.press('?'), '#help'],
      ['language', 'btn-zone', (p) => p.keyboard.press('F2'), '#language'],
      ['zone picker', 'btn-zone', (p) => p.keyboard.press('Enter'), '#picker'],
      ['night dimming', 'btn-dim', (p) => p.keyboard.press('Enter'), '#dimming'],
      ['alarms', 'btn-help', (p) => p.evaluate(() => window.tavrinKey('alarms')), '.alarms-sheet'],
    ];
    for (const [what, from, opening, shown] of cases) {
      if (from !== 'body') await page.locator('#' + from).focus();
      await opening(page);
      await page.locator(shown).first().waitFor();
      await focusLog(page);
      await page.keyboard.press('Escape');
      await page.locator(shown).first().waitFor({ state: 'hidden' });
      const [esc] = await focusLog(page);
      assert.equal(esc.after, from, `${what}: the focus after Esc`);
      assert.notEqual(esc.before, from, `${what}: the focus was inside it`);
      if (from !== 'body') await page.evaluate(() => document.activeElement.blur());
    }
    assert.deepEqual(c.errors, []);
  });
});

test("a timer's end says it is up and counts the overtime; two at once are two timers", async (t) => {
  const MIN = 60 * 1000;
  const timer = (id, name, minutes) => ({
    v: 1,
    id,
    name,
    duration: minutes * MIN,
    state: 'running',
    total: minutes * MIN,
    endsAt: T0 + minutes * MIN,
  });
  for (const [name, timers, title] of [
    ['one', [timer('t1', 'Eggs', 6)], 'Eggs'],
    ['two together', [timer('t1', 'Eggs', 6), timer('t2', 'Tea', 6)], '2 timers'],
  ]) {
    await t.test(name, async () => {
      await withClock(open({ storage: { 'tavrin.timers': JSON.stringify(timers) } }), async (c) => {
        const { page } = c;
        const ring = page.getByRole('alertdialog');
        await page.clock.runFor(6 * MIN + 500);
        await ring.waitFor();
        assert.equal(await ring.getByRole('heading').innerText(), title);
        assert.match(await ring.innerText(), /Time is up/);
        await page.clock.runFor(12 * 1000);
        assert.equal(await ring.locator('.alarm-ring-time').innerText(), '\u22120:12');
        await page.clock.runFor(60 * 1000);
        assert.equal(await ring.locator('.alarm-ring-time').innerText(), '\u22121:12');
        assert.doesNotMatch(await ring.innerText(), /6:00/);
        assert.deepEqual(c.errors, []);
      });
    });
  }
});

test('night dimming dims the timers beside the clock and in their view as it dims the clock', async () => {
  const night = Date.parse('2025-06-12T23:30:00+02:00');
  const timers = [
    {
      v: 1,
      id: 't1',
      name: 'Bread',
      duration: 45 * 60000,
      state: 'running',
      total: 45 * 60000,
      endsAt: night + 30 * 60000,
    },
  ];
  await withClock(
    open({
      time: night,
      storage: {
        'tavrin.timers': JSON.stringify(timers),
        'tavrin.clock.prefs': JSON.stringify({ dim: { on: true, from: '22:00', until: '07:00', level: 40 } }),
      },
    }),
    async (c) => {
      const { page } = c;
      // The brightest of a colour's channels: dimmed ink is far below the day's (#d4d0c8 is 212).
      const brightest = (sel) =>
        page.evaluate((s) => {
          const e = document.querySelector(s);
          return Math.max(
            ...getComputedStyle(e)
              .color.match(/[\d.]+/g)
              .slice(0, 3)
              .map(Number)
          );
        }, sel);
      assert.equal(await page.evaluate(() => document.documentElement.classList.contains('dim')), true);
      const clockInk = await brightest('#clock-hh');
      assert.ok(clockInk < 160, `the clock is dimmed (${clockInk})`);
      assert.ok((await brightest('.timer-chips .chip-digits')) <= clockInk, 'the chip beside the clock');
      await page.keyboard.press('t');
      await page.locator('#timers-view').waitFor();
      assert.ok((await brightest('.timer-item .timer-pick')) <= clockInk, 'the timer list');
      assert.ok((await brightest('.timer-actions button')) <= clockInk, "the list's buttons");
      assert.deepEqual(c.errors, []);
    }
  );
});

test('an offset zone reads the right way round: Etc/GMT-9 is UTC+9 in the panel, the card and the row', async () => {
  const etc = [
    { v: 1, id: 'w1', zone: 'Etc/GMT-9', name: '', cc: '' },
    { v: 1, id: 'w2', zone: 'Etc/GMT+5', name: '', cc: '' },
  ];
  await withClock(
    open({
      query: 'tz=Etc/GMT-9',
      storage: { 'tavrin.worldclocks': JSON.stringify(etc), 'tavrin.worldrow': '1' },
    }),
    async (c) => {
      const { page } = c;
      assert.equal(await page.locator('#zone-place').innerText(), 'UTC+9');
      assert.equal(await page.locator('.world-row').innerText(), 'UTC\u22125 01:41\nUTC+9 15:41');
      await page.keyboard.press('w');
      const places = await page.locator('.world-item .place').allInnerTexts();
      assert.deepEqual(places, ['UTC\u22125', 'Here', 'UTC+9']);
      assert.doesNotMatch(await page.locator('#world-view').innerText(), /GMT/);
      assert.deepEqual(c.errors, []);
    }
  );
});

// Boxes of the elements that match, as {sel, x, y, w, h}, for overlap checks.
function overlaps(a, b) {
  return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
}
const boxesOf = (page, sel) =>
  page.locator(sel).evaluateAll((es) =>
    es
      .filter((e) => e.getClientRects().length)
      .map((e) => {
        const r = e.getBoundingClientRect();
        return { x: r.x, y: r.y, w: r.width, h: r.height };
      })
  );

// Every control of the row with the name it shows; where it sits (the row or the "More" list).
const namedControls = (page) =>
  page.evaluate(() => {
    const shown = (e) => e.getClientRects().length > 0;
    const named = (b) => {
      const span = b.querySelector('span');
      return span && shown(span) && span.getBoundingClientRect().width > 8 ? span.textContent.trim() : '';
    };
    const out = [];
    for (const b of document.querySelectorAll('#controls > button')) {
      if (b.id !== 'btn-more' && shown(b)) out.push({ id: b.id, where: 'row', name: named(b) });
    }
    for (const b of document.querySelectorAll('#controls-more > button')) {
      if (shown(b)) out.push({ id: b.dataset.for, where: 'more', name: named(b) });
    }
    return out;
  });

test('the controls name themselves: two rows at most in the window, one with "More" at 640 px, each icon its own', async (t) => {
  const weekdays = {
    v: 1,
    id: 'a1',
    time: '07:30',
    label: '',
    days: [1, 2, 3, 4, 5],
    enabled: true,
    snooze: 10,
    skipNext: null,
    snoozeUntil: null,
    handled: T0,
    missed: null,
  };
  const timers = [
    { v: 1, id: 't1', name: 'Bread', duration: 2700000, state: 'running', total: 2700000, endsAt: T0 + 1200000 },
  ];
  const ALL = 12;
  for (const locale of ['en-GB', 'he', 'de']) {
    await t.test(`1100 × 820, ${locale}`, async () => {
      await withClock(
        open({
          locale,
          alarms: JSON.stringify([weekdays]),
          storage: { 'tavrin.timers': JSON.stringify(timers) },
        }),
        async (c) => {
          const { page } = c;
          await page.mouse.move(500, 300);
          const controls = await namedControls(page);
          assert.equal(controls.length, ALL, 'every control in the row');
          assert.deepEqual(
            controls.filter((x) => !x.name),
            [],
            'each shows its name'
          );
          const buttons = await boxesOf(page, '#controls > button');
          assert.ok(new Set(buttons.map((b) => Math.round(b.y))).size <= 2, 'two rows at most');
          const [line] = await boxesOf(page, '#next-alarm');
          assert.ok(line, 'the next alarm is shown');
          assert.ok(!buttons.some((b) => overlaps(b, line)), 'no control over the next-alarm line');
          await page.keyboard.press('t');
          await page.locator('#timers-view').waitFor();
          await page.mouse.move(500, 300);
          const cards = await boxesOf(page, '.timer-item, .timer-focus');
          const now = await boxesOf(page, '#controls > button');
          assert.ok(!now.some((b) => cards.some((k) => overlaps(b, k))), 'no control over the timers');
          assert.deepEqual(c.errors, []);
        }
      );
    });
  }
  await t.test('640 × 480: one row, the rest named under "More"', async () => {
    await withClock(open({ viewport: { width: 640, height: 480 }, alarms: JSON.stringify([weekdays]) }), async (c) => {
      const { page } = c;
      await page.mouse.move(300, 300);
      const buttons = await boxesOf(page, '#controls > button');
      assert.equal(new Set(buttons.map((b) => Math.round(b.y))).size, 1, 'one row');
      const [line] = await boxesOf(page, '#next-alarm');
      assert.ok(!buttons.some((b) => overlaps(b, line)), 'no control over the next-alarm line');
      await ui.moreButton(page).click();
      assert.equal(await ui.moreButton(page).getAttribute('aria-expanded'), 'true');
      const controls = await namedControls(page);
      assert.deepEqual(
        controls.map((x) => x.id).sort(),
        [
          'btn-24h',
          'btn-alarms',
          'btn-analog',
          'btn-dim',
          'btn-full',
          'btn-help',
          'btn-lang',
          'btn-seconds',
          'btn-stopwatch',
          'btn-timers',
          'btn-world',
          'btn-zone',
        ],
        'each control once, in the row or the list'
      );
      assert.deepEqual(
        controls.filter((x) => !x.name),
        [],
        'each shows its name'
      );
      assert.ok(controls.some((x) => x.where === 'more'));
      // A press in the list is the control's own, and closes the list.
      const was = await page.locator('#btn-24h').getAttribute('aria-pressed');
      await ui.moreList(page).getByRole('button', { name: '24-hour clock' }).click();
      assert.equal(await ui.moreList(page).isVisible(), false, 'the list closes');
      assert.equal(await page.locator('#btn-24h').getAttribute('aria-pressed'), String(was !== 'true'));
      // Esc closes the list and leaves the focus on "More".
      await ui.moreButton(page).click();
      await page.keyboard.press('Escape');
      assert.equal(await ui.moreList(page).isVisible(), false);
      assert.equal(await page.evaluate(() => document.activeElement.id), 'btn-more');
      // Each control its own icon.
      const icons = await page
        .locator('#controls > button:not(#btn-more) svg')
        .evaluateAll((es) => es.map((e) => e.innerHTML));
      assert.equal(new Set(icons).size, icons.length, 'no two controls share an icon');
      assert.deepEqual(c.errors, []);
    });
  });
});

test('the key help: Close below its list, and one column of keys across the groups', async (t) => {
  for (const [w, h] of [
    [1100, 820],
    [640, 480],
  ]) {
    await t.test(`${w} × ${h}`, async () => {
      await withClock(open({ viewport: { width: w, height: h } }), async (c) => {
        const { page } = c;
        await page.keyboard.press('?');
        const help = page.getByRole('dialog', { name: 'Keys', exact: true });
        await help.waitFor();
        const body = (await boxesOf(page, '#help .help-body'))[0];
        const close = (await help.getByRole('button', { name: 'Close', exact: true }).boundingBox()) || {};
        assert.ok(close.y >= body.y + body.h - 1, `Close (${close.y}) below the list (ends ${body.y + body.h})`);
        const starts = await page
          .locator('#help dd')
          .evaluateAll((dds) => [...new Set(dds.map((d) => Math.round(d.getBoundingClientRect().x)))]);
        assert.equal(starts.length, 1, `the descriptions start at ${starts}`);
        assert.deepEqual(c.errors, []);
      });
    });
  }
});

test('the page names a face for the script of each of its languages', async (t) => {
  for (const [locale, face] of [
    ['ja', 'Noto Sans CJK JP'],
    ['ko', 'Noto Sans CJK KR'],
    ['zh-CN', 'Noto Sans CJK SC'],
    ['hi', 'Noto Sans Devanagari'],
    ['ar', 'Noto Sans Arabic'],
    ['he', 'Noto Sans Hebrew'],
  ]) {
    await t.test(locale, async () => {
      await withClock(open({ locale }), async (c) => {
        const families = await c.page.evaluate(() => [
          getComputedStyle(document.querySelector('#date-line')).fontFamily,
          getComputedStyle(document.querySelector('#controls button')).fontFamily,
        ]);
        for (const f of families) assert.ok(f.includes(face), `${face} in ${f}`);
        // Han characters take the language's own face before another language's.
        if (face.includes('CJK')) assert.equal(/CJK \w\w/.exec(families[0])[0], face.slice(-6));
      });
    });
  }
});

test("with the timers' list out of sight the timer in view is centred", async () => {
  const timers = [
    { v: 1, id: 't1', name: 'Bread', duration: 2700000, state: 'running', total: 2700000, endsAt: T0 + 1200000 },
  ];
  await withClock(
    open({
      viewport: { width: 1920, height: 1080 },
      storage: { 'tavrin.timers': JSON.stringify(timers) },
    }),
    async (c) => {
      const { page } = c;
      await page.keyboard.press('t');
      await page.locator('#timers-view').waitFor();
      await page.evaluate(() => document.activeElement.blur());
      await page.clock.runFor(5000);
      await page.waitForFunction(() => document.documentElement.classList.contains('idle'));
      const ring = (await boxesOf(page, '.timer-focus'))[0];
      const centre = ring.x + ring.w / 2;
      assert.ok(Math.abs(centre - 960) < 40, `the ring's centre at ${centre}`);
      assert.deepEqual(c.errors, []);
    }
  );
});

test('right to left, an alarm that is on has its switch knob at the left end', async () => {
  const on = {
    v: 1,
    id: 'a1',
    time: '07:30',
    label: '',
    days: [1, 2, 3, 4, 5],
    enabled: true,
    snooze: 10,
    skipNext: null,
    snoozeUntil: null,
    handled: T0,
    missed: null,
  };
  await withClock(open({ locale: 'he', alarms: JSON.stringify([on]) }), async (c) => {
    const { page } = c;
    await page.evaluate(() => window.tavrinKey('alarms'));
    const knob = await page
      .locator('.alarm-switch')
      .first()
      .evaluate((e) => {
        const track = e.getBoundingClientRect();
        const s = getComputedStyle(e, '::before');
        return { track: track.width, left: s.left, right: s.right };
      });
    assert.equal(knob.right, '23px', JSON.stringify(knob));
  });
});

test('at 640 × 480 a timer\'s "Ends at" stays on one line', async () => {
  const timers = [
    { v: 1, id: 't1', name: 'Bread', duration: 2700000, state: 'running', total: 2700000, endsAt: T0 + 1200000 },
  ];
  await withClock(
    open({
      locale: 'en-US',
      viewport: { width: 640, height: 480 },
      storage: { 'tavrin.timers': JSON.stringify(timers) },
    }),
    async (c) => {
      const { page } = c;
      await page.keyboard.press('t');
      const state = page.locator('.timer-item-state').first();
      assert.match(await state.innerText(), /^Ends at 9:01\sAM$/);
      // One box a line: a range over the text has as many client rects as lines.
      const lines = await state.evaluate((e) => {
        const r = document.createRange();
        r.selectNodeContents(e);
        return new Set([...r.getClientRects()].map((b) => Math.round(b.top))).size;
      });
      assert.equal(lines, 1);
    }
  );
});

test('at 640 × 480 a label that fits its row lays no copy of itself over the rows below', async () => {
  const alarm = (id, time, label) => ({
    v: 1,
    id,
    time,
    label,
    days: [1, 2, 3, 4, 5],
    enabled: true,
    snooze: 10,
    skipNext: null,
    snoozeUntil: null,
    handled: T0,
    missed: null,
  });
  await withClock(
    open({
      viewport: { width: 640, height: 480 },
      alarms: JSON.stringify([alarm('a1', '06:45', 'Run by the river before work'), alarm('a2', '07:30', 'Work')]),
    }),
    async (c) => {
      const { page } = c;
      await page.evaluate(() => window.tavrinKey('alarms'));
      await page.getByRole('switch', { name: 'Alarm 06:45 Run by the river before work' }).focus();
      assert.equal(await page.locator('.alarm-label-full').first().isVisible(), false);
    }
  );
});
