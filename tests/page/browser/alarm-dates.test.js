'use strict';
// The countdown to the next alarm on the face, alarms on a date, and the holiday in which the
// repeating alarms stay silent: as the user sets them, as they are kept, and what rings.
const { test } = require('node:test');
const assert = require('node:assert/strict');
const { sharedBrowser, storedValue, withClock } = require('./helpers/page.js');
const { alarmsUi: ui, lastStored, storedAlarm, openWithAlarms, openAlarmList } = require('./alarm-helpers.js');

const shared = sharedBrowser();

// Monday 10 June 2024 in Paris.
const at = (hhmmss, day = '10') => Date.parse(`2024-06-${day}T${hhmmss}+02:00`);
const MIN = 60 * 1000;

const countdown = (page) => page.locator('#next-alarm-in');
const faceHoliday = (page) => page.locator('#next-alarm-holiday');
const faceLine = (page) => page.locator('#next-alarm-text');
const dateField = (page) => ui.dialog(page).getByLabel('Or on a date (rings once)');
const holiday = {
  status: (page) => ui.dialog(page).locator('.holiday-status'),
  set: (page) => ui.dialog(page).getByRole('button', { name: 'Set a holiday' }),
  change: (page) => ui.dialog(page).getByRole('button', { name: 'Change holiday' }),
  clear: (page) => ui.dialog(page).getByRole('button', { name: 'End holiday' }),
  first: (page) => ui.dialog(page).getByLabel('First day'),
  last: (page) => ui.dialog(page).getByLabel('Last day'),
  save: (page) => ui.dialog(page).getByRole('button', { name: 'Save holiday' }),
};

const open = (alarms, time, options) => openWithAlarms(shared, alarms, time, options);
const openList = (alarms, time, options) => openAlarmList(shared, alarms, time, options);

// The last "wake:" the page posted, as an instant (null: none needed).
async function lastWake(clock) {
  const wakes = (await clock.posted()).filter((m) => m.startsWith('wake:'));
  const text = wakes[wakes.length - 1].slice(5);
  return text === '' ? null : Number(text);
}

// Hours and minutes as the engine's Intl writes them, with or without DurationFormat
// (DurationFormat: "2 hr, 13 min"; units joined as a list: "2 hrs 13 mins").
const span = (text) =>
  text
    .replace(/,/g, '')
    .replace(/\b(hr|min)s\b/g, '$1')
    .replace(/\s+/g, ' ');

test('the countdown on the face: beside the next alarm, each minute, never "0 min", gone with the alarm', async () => {
  const alarm = storedAlarm({ time: '07:30', days: [1, 2, 3, 4, 5], handled: at('00:00:00') });
  await withClock(open([alarm], at('05:17:30'), { query: 'ab=1' }), async (clock) => {
    const { page } = clock;
    await page.clock.runFor(1000);
    assert.equal(await faceLine(page).innerText(), 'Alarm 07:30');
    assert.equal(span(await countdown(page).innerText()), 'in 2 hr 13 min');
    await page.clock.runFor(MIN);
    assert.equal(span(await countdown(page).innerText()), 'in 2 hr 12 min');
    await page.clock.runFor(at('07:28:30') - (await page.evaluate(() => Date.now())));
    assert.equal(span(await countdown(page).innerText()), 'in 2 min');
    // Its last minute, from 07:29:00 on.
    await page.clock.runFor(MIN);
    assert.equal(await countdown(page).innerText(), 'in less than a minute');
    // Switched off: the line and its countdown go.
    await page.evaluate(() => window.tavrinKey('alarms'));
    await ui.enabled(page, '07:30 Wake up').click();
    assert.equal(await ui.nextAlarm(page).isVisible(), false);
    assert.equal(await countdown(page).isVisible(), false);
  });
});

test('the countdown counts a snooze and days ahead, and dims with its line at night', async (t) => {
  const weekdays = storedAlarm({ time: '07:30', days: [1, 2, 3, 4, 5], handled: at('00:00:00') });
  const cases = [
    ['snoozed', [{ ...weekdays, snoozeUntil: at('07:40:00') }], at('07:35:00'), 'in 5 min'],
    ['after the weekend', [weekdays], at('08:00:00', '14'), 'in 2 days 23 hr'],
  ];
  for (const [name, alarms, time, expected] of cases) {
    await t.test(name, async () => {
      await withClock(open(alarms, time, { query: 'ab=1' }), async (clock) => {
        await clock.page.clock.runFor(1000);
        assert.equal(span(await countdown(clock.page).innerText()), expected);
      });
    });
  }
  await t.test('night dimming', async () => {
    const prefs = JSON.stringify({ dim: { on: true, from: '22:00', until: '07:00', level: 40 } });
    await withClock(
      open([weekdays], at('05:00:00'), { query: 'ab=1', pageStore: { 'tavrin.clock.prefs': prefs } }),
      async (clock) => {
        const { page } = clock;
        await page.clock.runFor(1000);
        const colours = () =>
          page.evaluate(() =>
            ['next-alarm-text', 'next-alarm-in'].map((id) => getComputedStyle(document.getElementById(id)).color)
          );
        const dim = await colours();
        assert.equal(await page.evaluate(() => document.documentElement.classList.contains('dim')), true);
        assert.equal(dim[1], dim[0], 'the countdown as dim as its line');
        await page.clock.runFor(at('07:00:30') - (await page.evaluate(() => Date.now())));
        const day = await colours();
        assert.equal(day[1], day[0]);
        assert.notEqual(day[0], dim[0], 'brighter by day');
      }
    );
  });
});

test('an alarm on a date: chosen in the editor, shown with its day, refused in the past, rings once', async () => {
  await withClock(openList([], at('12:00:00'), { query: 'ab=1' }), async (clock) => {
    const { page } = clock;
    await ui.newAlarm(page);
    assert.equal(await holiday.set(page).isVisible(), false, 'one form at a time');
    await ui.time(page).fill('07:15');
    await dateField(page).fill('2024-06-10');
    await ui.save(page).click();
    assert.match(await ui.editor(page).innerText(), /That day and time have passed: choose a later one\./);
    assert.equal(await dateField(page).getAttribute('aria-invalid'), 'true');
    assert.equal(await lastStored(clock), null, 'nothing stored');
    await ui.day(page, 'Monday').check();
    await dateField(page).fill('2024-06-20');
    assert.equal(await ui.dialog(page).locator('#alarm-date-shown').innerText(), 'Thursday, 20 June 2024');
    await ui.save(page).click();
    assert.match(await ui.editor(page).innerText(), /untick the days or clear the date/);
    await ui.day(page, 'Monday').uncheck();
    await ui.save(page).click();
    await clock.waitForPost(/^alarms:/);
    const [stored] = await lastStored(clock);
    assert.deepEqual([stored.v, stored.date, stored.days, stored.time], [2, '2024-06-20', [], '07:15']);
    const row = ui.rows(page).first();
    assert.match(await row.innerText(), /On Thu 20 Jun · snooze 10 min/);
    assert.match(await row.innerText(), /Next: Thu 20 Jun, 07:15/);
    const due = at('07:15:00', '20');
    assert.equal(await lastWake(clock), due, 'the computer wakes for it');
    assert.equal(await faceLine(page).innerText(), 'Alarm Thu 20 Jun, 07:15', 'a date beyond the week');
    await ui.close(page).click();
  });
  // On its day it rings once, then switches itself off; the day after nothing is due.
  const alarm = storedAlarm({ time: '07:15', days: [], date: '2024-06-20', v: 2, handled: at('12:00:00') });
  await withClock(open([alarm], at('07:14:58', '20')), async (ring) => {
    await ring.page.clock.runFor(3000);
    await ui.ringing(ring.page).waitFor();
    await ui.dismissButton(ring.page).click();
    await ring.waitForPost(/^alarms:/);
    assert.equal((await lastStored(ring))[0].enabled, false);
    assert.equal(await ui.nextAlarm(ring.page).isVisible(), false);
    assert.equal(await lastWake(ring), null);
  });
});

test('a holiday: repeating alarms stay silent on its days, the others ring, the face and the wake skip it', async () => {
  const weekdays = storedAlarm({ id: 'a1', time: '07:30', days: [1, 2, 3, 4, 5], handled: at('00:00:00') });
  // Handled this morning: nothing from before is due or missed.
  const morning = at('07:00:00', '12');
  const once = storedAlarm({ id: 'a2', time: '09:00', label: 'Dentist', days: [], handled: morning });
  await withClock(openList([weekdays], at('08:00:00'), { query: 'ab=1' }), async (clock) => {
    const { page } = clock;
    assert.match(await holiday.status(page).innerText(), /^Repeating alarms can stay silent/);
    await holiday.set(page).click();
    await holiday.first(page).fill('2024-06-12');
    await holiday.last(page).fill('2024-06-11');
    await holiday.save(page).click();
    assert.match(await ui.dialog(page).innerText(), /The last day cannot come before the first\./);
    await holiday.last(page).fill('2024-06-14');
    assert.equal(await ui.dialog(page).locator('#holiday-last-shown').innerText(), 'Friday, 14 June 2024');
    await holiday.save(page).click();
    assert.equal(
      await holiday.status(page).innerText(),
      'Holiday 12–14 Jun: repeating alarms will be silent'.replace('–', await rangeDash(page))
    );
    assert.equal(await storedValue(page, 'tavrin.holiday'), '{"first":"2024-06-12","last":"2024-06-14"}');
    // Tomorrow still rings; then nothing until Monday.
    assert.match(await ui.rows(page).first().innerText(), /Next: Tue 11 Jun, 07:30/);
    await page.clock.runFor(at('07:30:30', '11') - (await page.evaluate(() => Date.now())));
    assert.equal(await ui.ringing(page).count(), 1, 'Tuesday, before the holiday, rings');
    await ui.dismissButton(page).click();
    assert.match(await ui.rows(page).first().innerText(), /Next: Mon 17 Jun, 07:30/);
    assert.equal(await lastWake(clock), at('07:30:00', '17'));
  });
  // On its days: the face says so; a one-time alarm rings, the repeating one does not.
  await withClock(
    open([{ ...weekdays, handled: morning }, once], at('07:29:00', '12'), {
      query: 'ab=1',
      pageStore: { 'tavrin.holiday': '{"first":"2024-06-12","last":"2024-06-14"}' },
    }),
    async (during) => {
      const { page: p } = during;
      await p.clock.runFor(1000);
      assert.equal(await faceLine(p).innerText(), 'Alarm 09:00');
      assert.equal(await faceHoliday(p).innerText(), 'Holiday until Fri 14 Jun');
      await p.clock.runFor(2 * MIN);
      assert.equal(await ui.ringing(p).count(), 0, 'the weekday alarm keeps quiet');
      await p.clock.runFor(at('09:00:30', '12') - (await p.evaluate(() => Date.now())));
      assert.equal(await ui.ringing(p).count(), 1, 'the one-time alarm rings');
      assert.match(await ui.ringTitle(p).innerText(), /Dentist/);
      await ui.dismissButton(p).click();
      assert.equal(await faceLine(p).innerText(), 'Alarm Mon 07:30');
      assert.equal(await lastWake(during), at('07:30:00', '17'));
      await p.evaluate(() => window.tavrinKey('alarms'));
      assert.equal(await holiday.status(p).innerText(), 'Holiday until Fri 14 Jun: repeating alarms are silent');
      assert.equal(await ui.missedNotice(p).count(), 0, 'nothing reported missed');
    }
  );
});

test('a holiday ends by itself after its last day, or when it is ended; nothing is then reported missed', async () => {
  const weekdays = storedAlarm({ time: '07:30', days: [1, 2, 3, 4, 5], handled: at('00:00:00') });
  const pageStore = { 'tavrin.holiday': '{"first":"2024-06-10","last":"2024-06-11"}' };
  await withClock(openList([weekdays], at('23:59:30', '11'), { query: 'ab=1', pageStore }), async (clock) => {
    const { page } = clock;
    assert.match(await holiday.status(page).innerText(), /^Holiday until Tue 11 Jun/);
    await page.clock.runFor(MIN);
    assert.match(await holiday.status(page).innerText(), /^Repeating alarms can stay silent/);
    assert.equal(await storedValue(page, 'tavrin.holiday'), null);
    assert.match(await ui.rows(page).first().innerText(), /Next: Wed 12 Jun, 07:30/);
  });
  // Ended by hand at noon on a holiday: the morning's alarm is not missed, tomorrow rings.
  await withClock(openList([weekdays], at('12:00:00'), { query: 'ab=1', pageStore }), async (ended) => {
    const { page: p } = ended;
    assert.equal(await faceHoliday(p).innerText(), 'Holiday until Tue 11 Jun');
    await holiday.clear(p).click();
    assert.equal(await ui.message(p).innerText(), 'Holiday ended: repeating alarms ring again.');
    assert.equal(await storedValue(p, 'tavrin.holiday'), null);
    assert.equal(await holiday.set(p).evaluate((b) => b === document.activeElement), true);
    await p.clock.runFor(2000);
    assert.equal(await ui.missedNotice(p).count(), 0, 'nothing reported missed');
    assert.match(await ui.rows(p).first().innerText(), /Next: Tue 11 Jun, 07:30/);
    assert.equal(await faceHoliday(p).isVisible(), false);
  });
});

// The dash Intl puts between two days of a range ("12–14 Jun"), with its spaces.
function rangeDash(page) {
  return page.evaluate(() => {
    const f = new Intl.DateTimeFormat('en-GB', { day: 'numeric', month: 'short' });
    const text = f.formatRange(new Date(2024, 5, 12), new Date(2024, 5, 14));
    return text.slice(2, text.length - 6);
  });
}
