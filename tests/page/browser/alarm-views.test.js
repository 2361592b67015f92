'use strict';
// What the alarms show around the face: the ringing view with the time now, a snoozed ring on
// time, the next alarm on the face, cancelling a snooze, and the list laid out as alarm lists are.
const { test } = require('node:test');
const assert = require('node:assert/strict');
const { sharedBrowser, withClock } = require('./helpers/page.js');
const { alarmsUi: ui, lastStored, storedAlarm, openWithAlarms, openAlarmList } = require('./alarm-helpers.js');

const shared = sharedBrowser();

// Monday 10 June 2024 in Paris.
const at = (hhmmss, day = '10') => Date.parse(`2024-06-${day}T${hhmmss}+02:00`);
const MIN = 60 * 1000;

const open = (alarms, time, options) => openWithAlarms(shared, alarms, time, options);
const openList = (alarms, time, options) => openAlarmList(shared, alarms, time, options);

test("the ringing view: the time now large and ticking, the alarm's own time small, how late it is", async (t) => {
  const cases = [
    {
      name: 'on time',
      alarm: { time: '07:30', handled: at('07:00:00') },
      start: '07:29:58',
      big: ['07:30', '07:31'],
      detail: /^set for 07:30$/,
    },
    {
      name: 'late, after the machine slept',
      alarm: { time: '07:30', handled: at('07:00:00') },
      start: '07:36:10',
      big: ['07:36', '07:37'],
      detail: /^set for 07:30 · 6 minutes late$/,
    },
    {
      name: 'snoozed',
      alarm: { time: '12:06', days: [], enabled: false, snoozeUntil: at('12:16:00'), handled: at('12:06:00') },
      start: '12:15:58',
      big: ['12:16', '12:17'],
      detail: /^set for 12:06 · snoozed$/,
    },
  ];
  for (const c of cases) {
    await t.test(c.name, async () => {
      await withClock(open([storedAlarm(c.alarm)], at(c.start)), async (clock) => {
        const { page } = clock;
        await page.clock.runFor(3000);
        await ui.ringing(page).waitFor();
        assert.equal(await ui.ringNow(page).textContent(), c.big[0]);
        assert.match((await ui.ringDetail(page).innerText()).trim(), c.detail);
        const big = await ui.ringNow(page).evaluate((e) => parseFloat(getComputedStyle(e).fontSize));
        const small = await ui.ringDetail(page).evaluate((e) => parseFloat(getComputedStyle(e).fontSize));
        assert.ok(big > 3 * small, `the time now (${big}px) is far larger than the alarm's (${small}px)`);
        await page.clock.runFor(MIN);
        assert.equal(await ui.ringNow(page).textContent(), c.big[1], 'it ticks');
      });
    });
  }
});

test("a snoozed alarm is on screen within a second of the snooze's end", async (t) => {
  // Snoozed 4 and 31 seconds into the ring at 12:06: ten minutes from the press, as its button says.
  for (const wait of [4, 31]) {
    await t.test(`snoozed ${wait} s into the ring`, async () => {
      await withClock(
        open([storedAlarm({ time: '12:06', handled: at('11:00:00') })], at('12:05:58')),
        async (clock) => {
          const { page } = clock;
          await page.clock.runFor(2500);
          await ui.ringing(page).waitFor();
          await page.clock.runFor(wait * 1000);
          const pressed = await page.evaluate(() => Date.now());
          await page.keyboard.press('s');
          await ui.ringing(page).waitFor({ state: 'detached' });
          const end = (await lastStored(clock))[0].snoozeUntil;
          assert.equal(end, pressed + 10 * MIN);
          await page.clock.runFor(end - 500 - (await page.evaluate(() => Date.now())));
          assert.equal(await ui.ringing(page).count(), 0, 'not before the snooze ends');
          await page.clock.runFor(1400);
          assert.equal(await ui.ringing(page).count(), 1, 'on screen within a second of its end');
          assert.equal(await ui.ringNow(page).textContent(), '12:16');
        }
      );
    });
  }
});

test('the next alarm on the face, whether or not the face has the alarm button', async (t) => {
  const weekdays = storedAlarm({ time: '07:30', days: [1, 2, 3, 4, 5], handled: at('00:00:00') });
  const cases = [
    ['later today', [weekdays], at('06:00:00'), 'ab=1', 'Alarm 07:30'],
    ['after the weekend', [weekdays], at('08:00:00', '14'), 'ab=1', 'Alarm Mon 07:30'],
    ['snoozed', [{ ...weekdays, snoozeUntil: at('07:40:00') }], at('07:35:00'), 'ab=1', 'Snoozed until 07:40'],
    ['all off', [{ ...weekdays, enabled: false }], at('06:00:00'), 'ab=1', null],
    ['no alarm button', [weekdays], at('06:00:00'), '', 'Alarm 07:30'],
    [
      'no alarm button, snoozed',
      [{ ...weekdays, snoozeUntil: at('07:40:00') }],
      at('07:35:00'),
      '',
      'Snoozed until 07:40',
    ],
  ];
  for (const [name, alarms, time, query, text] of cases) {
    await t.test(name, async () => {
      await withClock(open(alarms, time, { query }), async (clock) => {
        const { page } = clock;
        await page.clock.runFor(1000);
        if (text === null) assert.equal(await ui.nextAlarm(page).isVisible(), false);
        else assert.equal((await ui.nextAlarmText(page).innerText()).trim(), text);
      });
    });
  }
});

test('the next-alarm line is written only when it changes, its countdown once a minute, not at each tick', async () => {
  await withClock(
    open([storedAlarm({ time: '07:30', handled: at('00:00:00') })], at('06:00:30'), {
      query: 'ab=1',
    }),
    async (clock) => {
      const { page } = clock;
      await page.clock.runFor(1000);
      await page.evaluate(() => {
        window.__nextWrites = { line: 0, countdown: 0 };
        const watch = (id, key) =>
          new MutationObserver((list) => (window.__nextWrites[key] += list.length)).observe(
            document.getElementById(id),
            {
              subtree: true,
              childList: true,
              characterData: true,
              attributes: true,
            }
          );
        watch('next-alarm-text', 'line');
        watch('next-alarm-in', 'countdown');
      });
      await page.clock.runFor(3 * MIN);
      assert.deepEqual(await page.evaluate(() => window.__nextWrites), { line: 0, countdown: 3 });
    }
  );
});

test('the alarms view cancels a snooze: nothing rings at its end, and the face says so', async () => {
  const name = '07:30 Wake up';
  const alarm = storedAlarm({
    time: '07:30',
    days: [1, 2, 3, 4, 5],
    snoozeUntil: at('07:40:00'),
    handled: at('07:30:00'),
  });
  await withClock(openList([alarm], at('07:35:00'), { query: 'ab=1' }), async (clock) => {
    const { page } = clock;
    assert.equal((await ui.nextAlarmText(page).innerText()).trim(), 'Snoozed until 07:40');
    await ui.cancelSnooze(page, name).click();
    assert.equal((await lastStored(clock))[0].snoozeUntil, null);
    assert.equal(await ui.cancelSnooze(page, name).count(), 0);
    assert.equal((await ui.nextAlarmText(page).innerText()).trim(), 'Alarm Tue 07:30');
    await ui.close(page).click();
    await page.clock.runFor(10 * MIN);
    assert.equal(await ui.ringing(page).count(), 0);
  });
});

const LONG = 'Take the blue folder, the passport and the train tickets to the office before the meeting';

test('an alarm in the list: the time large, the label on one line, the days, a switch', async (t) => {
  for (const viewport of [
    { width: 640, height: 480 },
    { width: 1920, height: 1080 },
  ]) {
    await t.test(`${viewport.width}×${viewport.height}`, async () => {
      await withClock(
        openList(
          [
            storedAlarm({ label: LONG }),
            storedAlarm({ id: 'a2', time: '09:00', label: 'Gym', enabled: false, days: [6] }),
          ],
          at('12:00:00'),
          { viewport }
        ),
        async (clock) => {
          const { page } = clock;
          const row = ui.rows(page).first();
          const look = await row.evaluate((li) => {
            const px = (e) => parseFloat(getComputedStyle(e).fontSize);
            const label = li.querySelector('.alarm-label');
            return {
              rowHeight: li.getBoundingClientRect().height,
              timeSize: px(li.querySelector('.alarm-time')),
              labelSize: px(label),
              oneLine: label.getBoundingClientRect().height < 2 * px(label),
              labelTitle: label.title,
              cut: label.scrollWidth > label.clientWidth,
              labelShare: label.clientWidth / li.clientWidth,
            };
          });
          assert.ok(look.timeSize >= 1.8 * look.labelSize, `time ${look.timeSize}px, label ${look.labelSize}px`);
          assert.ok(look.oneLine && look.cut, `the label is one line, cut with an ellipsis (${JSON.stringify(look)})`);
          assert.equal(look.labelTitle, LONG, 'the whole label on hover');
          assert.ok(look.labelShare >= 0.4, `the label has the room (${look.labelShare})`);
          assert.ok(look.rowHeight < 130, `the row is compact (${look.rowHeight}px)`);
          assert.match(await row.innerText(), /Weekdays/);
          // With the focus in the row, its whole label shows.
          await ui.enabled(page, `07:30 ${LONG}`).focus();
          assert.equal(await row.locator('.alarm-label-full').isVisible(), true);
          // The switch of an alarm that is off reads off, and nothing in its row says "On".
          const off = ui.enabled(page, '09:00 Gym');
          assert.equal(await off.isChecked(), false);
          assert.doesNotMatch(await ui.rows(page).nth(1).innerText(), /\bOn\b/);
          assert.equal(await ui.enabled(page, `07:30 ${LONG}`).isChecked(), true);
          assert.deepEqual(clock.errors, []);
        }
      );
    });
  }
});

test('delete can be undone, and the notices name the time, not the whole label', async () => {
  await withClock(
    openList(
      [storedAlarm({ id: 'a1', time: '07:30', label: LONG }), storedAlarm({ id: 'a2', time: '09:00', label: 'Gym' })],
      at('12:00:00')
    ),
    async (clock) => {
      const { page } = clock;
      await ui.remove(page, `07:30 ${LONG}`).click();
      assert.equal(await ui.message(page).innerText(), 'Alarm 07:30 deleted.');
      assert.deepEqual(
        (await lastStored(clock)).map((a) => a.id),
        ['a2']
      );
      await ui.undo(page).click();
      assert.deepEqual(
        (await lastStored(clock)).map((a) => a.id),
        ['a1', 'a2'],
        'back in its place'
      );
      assert.equal(await ui.undo(page).isVisible(), false);

      await ui.edit(page, '09:00 Gym').click();
      await ui.label(page).fill(LONG);
      await ui.save(page).click();
      const said = await ui.message(page).innerText();
      assert.match(said, /^Alarm set for 09:00, 21 hrs? from now\.$/);
      assert.ok(!said.includes(LONG));
    }
  );
});

test('the time field follows the 12- or 24-hour choice', async (t) => {
  const cases = [
    // [locale, shown for 07:30, typed, stored]
    ['en-GB', '07:30', '18:15', '18:15'],
    ['en-US', '7:30 AM', '6:15 pm', '18:15'],
  ];
  for (const [locale, shown, typed, stored] of cases) {
    await t.test(locale, async () => {
      await withClock(openList([storedAlarm({ label: 'Up' })], at('12:00:00'), { locale }), async (clock) => {
        const { page } = clock;
        await ui.edit(page, `${shown} Up`).click();
        assert.equal(await ui.time(page).inputValue(), shown);
        await ui.time(page).fill(typed);
        await ui.save(page).click();
        await ui.editor(page).waitFor({ state: 'detached' });
        assert.equal((await lastStored(clock))[0].time, stored);
      });
    });
  }
});

test('the list goes by time of day; a snoozed one-off alarm is on beside its snooze', async () => {
  const alarms = [
    storedAlarm({ id: 'a1', time: '21:15', label: 'Late', days: [] }),
    // A one-off alarm that rang at 07:30 and was snoozed: its ring turned it off, the snooze runs.
    storedAlarm({
      id: 'a2',
      time: '07:30',
      label: 'Nap',
      days: [],
      enabled: false,
      snoozeUntil: at('07:41:00'),
      handled: at('07:30:00'),
    }),
    storedAlarm({ id: 'a3', time: '06:05', label: 'Early', days: [1, 2, 3, 4, 5] }),
  ];
  await withClock(openList(alarms, at('07:31:00')), async (clock) => {
    const { page } = clock;
    const times = await ui.rows(page).locator('time.alarm-time').allInnerTexts();
    assert.deepEqual(times, ['06:05', '07:30', '21:15'], 'by time');
    const nap = ui.enabled(page, '07:30 Nap');
    assert.equal(await nap.isChecked(), true, 'on while its snooze runs');
    assert.match(await ui.rows(page).nth(1).innerText(), /Snoozed until .*07:41/);
    // Switched off, the snooze goes with it.
    await nap.uncheck();
    const stored = (await lastStored(clock)).find((a) => a.id === 'a2');
    assert.equal(stored.snoozeUntil, null);
    assert.equal(await nap.isChecked(), false);
    // A delete can be undone, and the row comes back in its place by time.
    await ui.remove(page, '06:05 Early').click();
    assert.equal(await ui.message(page).innerText(), 'Alarm 06:05 deleted.');
    await ui.undo(page).click();
    assert.deepEqual(await ui.rows(page).locator('time.alarm-time').allInnerTexts(), ['06:05', '07:30', '21:15']);
    assert.deepEqual(clock.errors, []);
  });
});

test('"Alarm set for …" goes after a few seconds, at the latest when the alarm rings; days for a far date', async () => {
  await withClock(openList([], at('07:27:00')), async (clock) => {
    const { page } = clock;
    await ui.newAlarm(page);
    await ui.time(page).fill('07:28');
    await ui.save(page).click();
    assert.equal(await ui.message(page).innerText(), 'Alarm set for 07:28, 1 min from now.');
    await page.clock.runFor(10 * 1000);
    assert.equal(await ui.message(page).innerText(), '', 'gone after a few seconds');
    // A date 16 days away says days, not hundreds of hours.
    await ui.add(page).click();
    await ui.time(page).fill('06:45');
    await page.locator('#alarm-date').fill('2024-06-27');
    await ui.save(page).click();
    assert.match(await ui.message(page).innerText(), /^Alarm set for 06:45, 16 days,? 23 hrs? from now\.$/);
    assert.deepEqual(clock.errors, []);
  });
});

test('the editor ticks the weekdays or the weekend in one press', async () => {
  await withClock(openList([], at('12:00:00')), async (clock) => {
    const { page } = clock;
    await ui.newAlarm(page);
    await ui.time(page).fill('06:45');
    await ui.preset(page, 'Weekdays').click();
    const ticked = async () =>
      page.locator('.alarm-day input').evaluateAll((es) => es.filter((e) => e.checked).map((e) => Number(e.value)));
    assert.deepEqual((await ticked()).sort(), [1, 2, 3, 4, 5]);
    await ui.preset(page, 'Weekends').click();
    assert.deepEqual((await ticked()).sort(), [0, 6]);
    await ui.save(page).click();
    await clock.waitForPost(/^alarms:\[\{/);
    assert.deepEqual((await lastStored(clock))[0].days, [0, 6]);
    assert.match(await ui.rows(page).first().innerText(), /Weekends/);
    assert.deepEqual(clock.errors, []);
  });
});
