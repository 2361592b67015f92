'use strict';
// The alarms' wording in several languages: times in the clock's hour format, instants, repeat
// days as a list, lateness with its plural. Intl writes the times, days and lists.
const test = require('node:test');
const assert = require('node:assert/strict');
const { load } = require('./load.js');

const T = load(
  'lib/i18n',
  'i18n/en',
  'i18n/de',
  'i18n/ru',
  'lib/timefmt',
  'lib/walltime',
  'alarms/schedule',
  'alarms/alarm-text'
);

function wording(language, locale, hour12) {
  T.i18n.use(language);
  return T.alarmText.create(() => ({ locale, hour12 }));
}

test('alarm wording in English, German and Russian', (t) => {
  t.after(() => T.i18n.use('en'));
  const june12 = new Date(2024, 5, 12, 6, 45).getTime();
  const cases = [
    // [language, locale, 12 h, time of 19:05, instant, Mon+Wed+Fri, 1 min late, 5 min late]
    ['en', 'en-GB', false, '19:05', 'Wed 12 Jun, 06:45', 'Mon, Wed, Fri', '1 minute late', '5 minutes late'],
    [
      'en',
      'en-US',
      true,
      '7:05\u202fPM',
      'Wed, Jun 12, 6:45\u202fAM',
      'Mon, Wed, Fri',
      '1 minute late',
      '5 minutes late',
    ],
    ['de', 'de-DE', false, '19:05', 'Mi., 12. Juni, 06:45', 'Mo, Mi und Fr', '1 Minute zu spät', '5 Minuten zu spät'],
  ];
  for (const [language, locale, hour12, time, instant, days, late1, late5] of cases) {
    const w = wording(language, locale, hour12);
    // Spaces as Intl writes them (some engines use a narrow no-break space before AM/PM).
    const spaces = (s) => s.replace(/[\u202f\u00a0]/g, ' ');
    assert.equal(spaces(w.time('19:05')), spaces(time), locale);
    assert.equal(spaces(w.instant(june12)), spaces(instant), locale);
    assert.equal(w.repeat([5, 1, 3]), days, locale);
    assert.deepEqual([w.late(60000), w.late(5 * 60000), w.late(20000)], [late1, late5, ''], locale);
    assert.equal(w.name({ time: '19:05', label: 'Gym' }).endsWith(' Gym'), true);
  }
  // Russian plurals: one, few, many.
  const ru = wording('ru', 'ru-RU', false);
  assert.deepEqual(
    [1, 3, 5, 21].map((n) => ru.late(n * 60000)),
    [
      T.i18n.catalogs.ru['ring.late'].one.replace('{count}', '1'),
      T.i18n.catalogs.ru['ring.late'].few.replace('{count}', '3'),
      T.i18n.catalogs.ru['ring.late'].many.replace('{count}', '5'),
      T.i18n.catalogs.ru['ring.late'].one.replace('{count}', '21'),
    ]
  );
  const en = wording('en', 'en-GB', false);
  assert.deepEqual(
    [[], [0, 1, 2, 3, 4, 5, 6], [1, 2, 3, 4, 5], [0, 6]].map((d) => en.repeat(d)),
    ['Once', 'Every day', 'Weekdays', 'Weekends']
  );
  assert.deepEqual([en.weekday(0, 'long'), en.weekday(1, 'short')], ['Sunday', 'Mon']);
  assert.equal(en.time('7:30'), '7:30', 'a time that is not HH:MM is shown as it is');
});

test('the countdown to the next alarm: rounded up to the minute, never "0 min", days beyond a day', (t) => {
  t.after(() => T.i18n.use('en'));
  const MIN = 60000;
  const cases = [
    // [time left, English, German (the units from Intl)]
    [59999, 'in less than a minute', null],
    [1, 'in less than a minute', null],
    [MIN, 'in less than a minute', null],
    [MIN + 1, 'in 2 mins', 'in 2 Min.'],
    [2 * MIN, 'in 2 mins', 'in 2 Min.'],
    [(7 * 60 + 11) * MIN + 30000, 'in 7 hrs 12 mins', 'in 7 Std., 12 Min.'],
    [5 * 60 * MIN, 'in 5 hrs', 'in 5 Std.'],
    [24 * 60 * MIN, 'in 1 day', 'in 1 Tg.'],
    [(2 * 1440 + 3 * 60 + 59) * MIN, 'in 2 days 3 hrs', 'in 2 Tg., 3 Std.'],
  ];
  const at = Date.parse('2026-12-16T12:00:00Z');
  for (const [left, english, german] of cases) {
    assert.equal(wording('en', 'en-GB', false).countdown({ at, snoozed: false }, at - left), english, String(left));
    if (german === null) continue;
    T.i18n.use('de');
    const de = T.alarmText.create(() => ({ locale: 'de-DE', hour12: false }));
    const wanted = T.i18n.catalogs.de['face.in'].replace('{duration}', german.replace(/^in /, ''));
    assert.equal(de.countdown({ at, snoozed: false }, at - left), wanted, 'de ' + left);
  }
  assert.equal(wording('en', 'en-GB', false).countdown(null, at), '', 'no alarm: no countdown');
});

test('the countdown says when it next changes: the exact ms, mid-minute for a snooze', () => {
  const en = wording('en', 'en-GB', false);
  const MIN = 60000;
  // A ring on the minute and a snooze that ends 25.4 s into one, seen from various distances.
  for (const at of [Date.parse('2026-12-16T12:00:00Z'), Date.parse('2026-12-16T12:00:25.400Z')]) {
    for (const left of [1, 30000, MIN, MIN + 1, 2 * MIN - 1, 2 * MIN, 95 * MIN + 7, 1440 * MIN + 3]) {
      const next = { at, snoozed: false };
      const now = at - left;
      const change = en.countdownChange(next, now);
      assert.ok(change > now && change <= at, `${left}: ${change - now}`);
      assert.equal(en.countdown(next, change - 1), en.countdown(next, now), `${left}: same until then`);
      // Beyond a day it counts hours: the minute it gives may pass with the same words.
      if (change < at && left < 1440 * MIN)
        assert.notEqual(en.countdown(next, change), en.countdown(next, now), `${left}: new at then`);
    }
  }
  assert.equal(en.countdownChange(null, 0), null);
});

test('the countdown uses Intl.DurationFormat where the engine has one', () => {
  const seen = [];
  class DurationFormat {
    constructor(locale, options) {
      seen.push([locale, options]);
    }
    format(fields) {
      return JSON.stringify(fields);
    }
  }
  T.i18n.use('en');
  const w = T.alarmText.create(() => ({ locale: 'ar-EG', hour12: false }), { ...Intl, DurationFormat });
  const at = Date.parse('2026-12-16T12:00:00Z');
  assert.equal(w.countdown({ at }, at - (3 * 60 + 5) * 60000), 'in {"hours":3,"minutes":5}');
  assert.equal(w.countdown({ at }, at - 26 * 3600000), 'in {"days":1,"hours":2}');
  assert.deepEqual(seen[0], ['ar-EG', { style: 'short' }]);
});

test('dated alarms and holidays: days and ranges of days from Intl', (t) => {
  t.after(() => T.i18n.use('en'));
  const en = wording('en', 'en-GB', false);
  assert.equal(en.repeat([], '2031-12-24'), 'On Wed, 24 Dec 2031');
  assert.equal(en.day('2031-12-24', 'long'), 'Wednesday, 24 December 2031');
  // Spaces as Intl writes them (thin ones around the dash in some engines).
  assert.equal(
    en.dayRange('2031-12-22', '2032-01-02').replace(/[\u2009\u202f\u00a0]/g, ' '),
    '22 Dec 2031 – 2 Jan 2032'
  );
  assert.equal(en.dayRange('2031-12-22', '2031-12-22'), '22 Dec 2031');
  const de = wording('de', 'de-DE', false);
  assert.equal(de.day('2031-12-24', 'long'), 'Mittwoch, 24. Dezember 2031');
});

test('how long until a ring: hours and minutes within a day, days beyond; a date beyond the week', (t) => {
  t.after(() => T.i18n.use('en'));
  const text = wording('en', 'en-GB', false);
  const now = new Date(2027, 0, 4, 10, 29).getTime(); // a Monday
  const min = 60000;
  assert.equal(text.until(now + 3 * min, now), '3 mins');
  // Intl writes it: "16 days, 20 hr" or "16 days 20 hrs" as the engine's data has it.
  assert.match(text.until(now + (16 * 1440 + 20 * 60 + 44) * min, now), /^16 days,? 20 hrs?$/);
  const face = (ms) => text.nextLine({ at: ms, snoozed: false }, now);
  assert.equal(face(new Date(2027, 0, 4, 18, 0).getTime()), 'Alarm 18:00');
  assert.equal(face(new Date(2027, 0, 10, 6, 45).getTime()), 'Alarm Sun 06:45');
  // A holiday to the end of the week: next Monday's ring says its date.
  assert.equal(face(new Date(2027, 0, 11, 6, 45).getTime()), 'Alarm Mon 11 Jan, 06:45');
});
