'use strict';
// The alarms' wording in several languages: times in the clock's hour format, instants, repeat
// days as a list, lateness with its plural. Intl writes the times, days and lists.
const test = require('node:test');
const assert = require('node:assert/strict');
const { load } = require('./load.js');

const T = load('i18n', 'i18n/en', 'i18n/de', 'i18n/ru', 'timefmt', 'schedule', 'alarmtext');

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
