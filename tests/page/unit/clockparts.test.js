'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { load } = require('./load.js');

const T = load(
  'lib/i18n',
  'i18n/en',
  'i18n/de',
  'lib/timefmt',
  'lib/zones',
  'lib/address',
  'clock/screencare',
  'lib/prefs'
);

const MINUS = '\u2212';
const at = (iso) => Date.parse(iso);

test('the bottom panel: offset from local time and the day mark', () => {
  const cases = [
    // [moment (UTC), panel zone, local zone, offset, day mark]
    ['2025-01-15T12:00:00Z', 'Asia/Kolkata', 'UTC', '+5 hrs 30 mins', ''],
    ['2025-01-15T12:00:00Z', 'Asia/Kathmandu', 'UTC', '+5 hrs 45 mins', ''],
    ['2025-01-15T12:00:00Z', 'Australia/Eucla', 'UTC', '+8 hrs 45 mins', ''],
    ['2025-01-15T12:00:00Z', 'Asia/Kolkata', 'Asia/Kathmandu', '-15 mins', ''],
    ['2025-01-15T12:00:00Z', 'America/St_Johns', 'Europe/Paris', '-4 hrs 30 mins', ''],
    ['2025-01-15T12:00:00Z', 'Europe/Paris', 'Europe/Berlin', 'same time', ''],
    ['2025-01-15T18:30:00Z', 'Asia/Kolkata', 'UTC', '+5 hrs 30 mins', 'tomorrow'],
    ['2025-01-15T18:29:59Z', 'Asia/Kolkata', 'UTC', '+5 hrs 30 mins', ''],
    ['2025-01-15T05:00:00Z', 'Pacific/Honolulu', 'Europe/London', '-10 hrs', 'yesterday'],
    ['2025-01-15T10:30:00Z', 'Pacific/Kiritimati', 'Pacific/Pago_Pago', '+25 hrs', 'in 2 days'],
    ['2025-01-15T12:00:00Z', 'Etc/GMT+5', 'UTC', '-5 hrs', ''],
    // New York moves on 9 March 2025, London only on 30 March: the gap is 4 h in between.
    ['2025-03-08T12:00:00Z', 'America/New_York', 'Europe/London', '-5 hrs', ''],
    ['2025-03-10T12:00:00Z', 'America/New_York', 'Europe/London', '-4 hrs', ''],
    ['2025-03-31T12:00:00Z', 'America/New_York', 'Europe/London', '-5 hrs', ''],
    // Around the very hour of a change (Europe/London springs forward at 01:00 UTC).
    ['2025-03-30T00:59:59Z', 'Asia/Kolkata', 'Europe/London', '+5 hrs 30 mins', ''],
    ['2025-03-30T01:00:00Z', 'Asia/Kolkata', 'Europe/London', '+4 hrs 30 mins', ''],
    // Sydney leaves summer time on 6 April 2025 at 16:00 UTC.
    ['2025-04-05T15:59:59Z', 'Australia/Sydney', 'UTC', '+11 hrs', 'tomorrow'],
    ['2025-04-05T16:00:00Z', 'Australia/Sydney', 'UTC', '+10 hrs', 'tomorrow'],
  ];
  for (const [iso, zone, localZone, offset, day] of cases) {
    const s = T.zones.zoneSummary(at(iso), zone, { locale: 'en-GB', hour12: false, localZone });
    assert.equal(s.offset, offset, `${zone} against ${localZone} at ${iso}`);
    assert.equal(s.day, day, `day mark of ${zone} against ${localZone} at ${iso}`);
  }
  // Other languages: their own units, signs and plurals (from Intl), their own words (the catalogue).
  const others = [
    // [language, locale, offset in minutes, day difference, offset text, day mark]
    ['de', 'de-DE', 330, 1, '+5 Std., 30 Min.', 'morgen'],
    // French spaces numbers from their units with (narrow) no-break spaces.
    ['fr', 'fr-FR', -60, -2, '-1\u202fh', 'avant-hier'],
    ['ja', 'ja-JP', 45, 0, '+45 分', ''],
    ['de', 'de-DE', 0, 0, 'gleiche Uhrzeit', ''],
  ];
  try {
    for (const [language, locale, minutes, days, offset, day] of others) {
      T.i18n.use(language);
      assert.equal(T.zones.offsetText(minutes, locale), offset, `${locale} ${minutes}`);
      assert.equal(T.zones.dayMark(days, locale), day, `${locale} ${days}`);
    }
  } finally {
    T.i18n.use('en');
  }
});

test("the bottom panel: the zone's own time, in the clock's hour format", () => {
  const t = at('2025-01-15T18:35:00Z');
  assert.equal(
    T.zones.zoneSummary(t, 'Asia/Kathmandu', { locale: 'en-GB', hour12: false, localZone: 'UTC' }).time,
    '00:20'
  );
  assert.equal(
    T.zones.zoneSummary(t, 'Asia/Kathmandu', { locale: 'en-US', hour12: true, localZone: 'UTC' }).time,
    '12:20 AM'
  );
  assert.equal(
    T.zones.zoneSummary(t, 'Australia/Eucla', { locale: 'en-GB', hour12: false, localZone: 'UTC' }).time,
    '03:20'
  );
});

test('offsets in force, DST included', () => {
  assert.equal(T.zones.zoneOffsetMinutes(at('2025-07-01T00:00:00Z'), 'America/New_York'), -240);
  assert.equal(T.zones.zoneOffsetMinutes(at('2025-12-01T00:00:00Z'), 'America/New_York'), -300);
  assert.equal(T.zones.zoneOffsetMinutes(at('2025-07-01T00:00:00Z'), 'Asia/Kathmandu'), 345);
  assert.equal(T.zones.zoneOffsetMinutes(at('2025-07-01T00:00:00Z'), 'Australia/Lord_Howe'), 630);
  assert.equal(T.zones.zoneOffsetMinutes(at('2025-01-01T00:00:00Z'), 'Australia/Lord_Howe'), 660);
  assert.deepEqual([0, 330, 345, -210, -600, 60].map(T.zones.utcLabel), [
    'UTC',
    'UTC+5:30',
    'UTC+5:45',
    `UTC${MINUS}3:30`,
    `UTC${MINUS}10`,
    'UTC+1',
  ]);
});

test('place names from zone ids', () => {
  const cases = [
    ['America/Argentina/Buenos_Aires', 'Buenos Aires', 'America / Argentina'],
    ['America/New_York', 'New York', 'America'],
    ['America/Port-au-Prince', 'Port-au-Prince', 'America'],
    ['America/North_Dakota/New_Salem', 'New Salem', 'America / North Dakota'],
    ['Asia/Kolkata', 'Kolkata', 'Asia'],
    ['UTC', 'UTC', ''],
    ['Etc/UTC', 'UTC', 'Etc'],
    ['Etc/GMT+5', `UTC${MINUS}5`, 'Etc'],
    ['Etc/GMT-14', 'UTC+14', 'Etc'],
  ];
  for (const [zone, place, region] of cases) {
    assert.equal(T.zones.placeName(zone), place, zone);
    assert.equal(T.zones.regionName(zone), region, zone);
  }
});

test('12 or 24 hours as the locale says, and the digits split for display', () => {
  const t = at('2025-01-15T21:05:07Z');
  const cases = [
    // [locale, 12-hour?, hour, separator, day period, period before the hour?]
    ['en-US', true, '9', ':', 'PM', false],
    ['en-GB', false, '21', ':', '', false],
    ['de-DE', false, '21', ':', '', false],
    ['fi-FI', false, '21', '.', '', false],
    ['ja-JP', false, '21', ':', '', false],
  ];
  for (const [locale, twelve, hour, sep, period, first] of cases) {
    assert.equal(T.timefmt.uses12Hour(locale), twelve, locale);
    const p = T.timefmt.timeParts(t, { locale, hour12: twelve, timeZone: 'UTC' });
    assert.deepEqual(
      [p.hour, p.minute, p.second, p.separator, p.dayPeriod, p.periodFirst],
      [hour, '05', '07', sep, period, first],
      locale
    );
  }
  // The user's choice wins over the locale: hours padded in 24-hour mode, not in 12-hour mode.
  assert.equal(
    T.timefmt.timeParts(at('2025-01-15T09:05:07Z'), { locale: 'en-US', hour12: false, timeZone: 'UTC' }).hour,
    '09'
  );
  assert.equal(
    T.timefmt.timeParts(at('2025-01-15T00:05:07Z'), { locale: 'en-GB', hour12: true, timeZone: 'UTC' }).hour,
    '12'
  );
  assert.equal(
    T.timefmt.timeParts(at('2025-01-15T00:05:07Z'), { locale: 'en-GB', hour12: false, timeZone: 'UTC' }).hour,
    '00'
  );
});

test("the date line: weekday, day and month in the locale's words", () => {
  const t = at('2025-12-15T10:00:00Z');
  assert.equal(T.timefmt.dateLine(t, { locale: 'en-GB', timeZone: 'UTC' }), 'Monday 15 December');
  assert.equal(T.timefmt.dateLine(t, { locale: 'en-US', timeZone: 'UTC' }), 'Monday, December 15');
  assert.equal(T.timefmt.dateLine(t, { locale: 'de-DE', timeZone: 'UTC' }), 'Montag, 15. Dezember');
  // Late evening in New York is already the next day in UTC.
  assert.equal(
    T.timefmt.dateLine(at('2025-12-16T02:00:00Z'), { locale: 'en-GB', timeZone: 'America/New_York' }),
    'Monday 15 December'
  );
});

test('the zones the picker offers: current names, sorted', () => {
  const zones = T.zones.zoneList(Intl.supportedValuesOf('timeZone'));
  assert.ok(zones.includes('UTC'));
  assert.ok(zones.includes('Asia/Kolkata'), "current names replace the engine's old ones");
  assert.ok(!zones.includes('Asia/Calcutta'));
  assert.deepEqual([...zones].sort(), zones);
});

test('zones: known to the engine, and what the program accepts', () => {
  for (const z of ['Asia/Kolkata', 'America/Argentina/Buenos_Aires', 'Etc/GMT+5', 'UTC'])
    assert.ok(T.zones.isKnownZone(z), z);
  for (const z of ['', 'Mars/Olympus_Mons', 'Europe/Paris ', 'Europe/../Paris', 'x'.repeat(65), 'Local']) {
    assert.ok(!T.zones.isKnownZone(z), JSON.stringify(z));
  }
  assert.ok(T.zones.isPostableZone(''));
  assert.ok(T.zones.isPostableZone('America/Port-au-Prince'));
  assert.ok(!T.zones.isPostableZone('Europe/Paris.'));
  assert.ok(!T.zones.isPostableZone('x'.repeat(65)));
});

test('the address keys tz and ab', () => {
  const cases = [
    ['', '', false],
    ['?tz=America/Chicago', 'America/Chicago', false],
    ['?tz=Etc/GMT%2B5&ab=1', 'Etc/GMT+5', true],
    ['?tz=Etc/GMT+5', 'Etc/GMT+5', false],
    ['?ab=1', '', true],
    ['?ab=0&tz=', '', false],
  ];
  for (const [search, tz, ab] of cases) assert.deepEqual(T.address.read(search), { tz, ab }, search);
  assert.equal(T.address.withZone('?tz=Asia/Tokyo&ab=1', 'Etc/GMT+5'), '?tz=Etc/GMT%2B5&ab=1');
  assert.equal(T.address.withZone('?tz=Asia/Tokyo&ab=1', ''), '?ab=1');
  assert.equal(T.address.withZone('', ''), '');
  assert.equal(T.address.read(T.address.withZone('', 'Etc/GMT-14')).tz, 'Etc/GMT-14');
});

test('night dimming: the times between which the clock dims, to the minute', () => {
  const cases = [
    // [from, until, [hour, minute] pairs that dim, pairs that do not]
    [
      '22:00',
      '07:00',
      [
        [22, 0],
        [23, 59],
        [0, 0],
        [6, 59],
      ],
      [
        [21, 59],
        [7, 0],
        [12, 0],
      ],
    ],
    [
      '22:30',
      '06:45',
      [
        [22, 30],
        [6, 44],
      ],
      [
        [22, 29],
        [6, 45],
      ],
    ],
    [
      '01:15',
      '05:00',
      [
        [1, 15],
        [4, 59],
      ],
      [
        [1, 14],
        [5, 0],
        [23, 0],
      ],
    ],
    [
      '00:00',
      '00:00',
      [],
      [
        [0, 0],
        [12, 0],
      ],
    ],
  ];
  for (const [from, until, dim, bright] of cases) {
    for (const [h, m] of dim)
      assert.equal(T.screenCare.isDimTime(h, m, from, until), true, `${h}:${m} in ${from}-${until}`);
    for (const [h, m] of bright)
      assert.equal(T.screenCare.isDimTime(h, m, from, until), false, `${h}:${m} not in ${from}-${until}`);
  }
});

test('night dimming preferences: whole hours stored before read as times; the level kept in range', () => {
  const cases = [
    [undefined, { on: false, from: '22:00', until: '07:00', level: 40 }],
    [
      { on: true, from: 23, until: 6 },
      { on: true, from: '23:00', until: '06:00', level: 40 },
    ],
    [
      { on: true, from: '22:30', until: '06:45', level: 20 },
      { on: true, from: '22:30', until: '06:45', level: 20 },
    ],
    [
      { on: 'yes', from: '24:00', until: 7.5, level: 5 },
      { on: false, from: '22:00', until: '07:00', level: 40 },
    ],
    [
      { from: '9:30', until: '07:60', level: 71 },
      { on: false, from: '22:00', until: '07:00', level: 40 },
    ],
  ];
  for (const [dim, want] of cases) assert.deepEqual(T.prefs.clean({ dim }).dim, want, JSON.stringify(dim));
});

test('the dimmed colours darken with the level and keep their warm hue', () => {
  const ink = (level) => parseInt(T.screenCare.dimPalette(level).ink.slice(1, 3), 16);
  assert.equal(T.screenCare.dimPalette(40).ink, '#665c50');
  assert.ok(ink(10) < ink(40) && ink(40) < ink(70));
  for (const level of [10, 40, 70]) assert.match(T.screenCare.dimPalette(level).red, /^#[0-9a-f]{6}$/);
});

test('burn-in drift: a few pixels a minute, never past 1% either way', () => {
  for (const [w, h] of [
    [320, 240],
    [1100, 820],
    [3840, 2160],
  ]) {
    let prev = T.screenCare.drift(0, w, h);
    const seen = new Set();
    for (let m = 1; m < 24 * 60; m++) {
      const d = T.screenCare.drift(m, w, h);
      assert.ok(Math.abs(d.x) <= w * 0.01 && Math.abs(d.y) <= h * 0.01, `${w}x${h} minute ${m}`);
      assert.ok(Math.abs(d.x - prev.x) <= 3 && Math.abs(d.y - prev.y) <= 3, `step at minute ${m}`);
      seen.add(`${d.x},${d.y}`);
      prev = d;
    }
    assert.ok(seen.size > 20, 'the face really moves');
  }
});

test('times and dates in the language chosen, as the system writes it where it speaks it', () => {
  const cases = [
    // [language shown, system languages, locale of the formats, 12 hours]
    ['en', ['en-GB', 'de-DE'], 'en-GB', false],
    ['en', ['en-US'], 'en-US', true],
    ['de', ['en-GB', 'de-AT'], 'de-AT', false],
    ['fr', ['en-US'], 'fr', false],
    ['ar', ['ar-EG'], 'ar-EG', true],
    ['zh-CN', ['zh-CN', 'en'], 'zh-CN', false],
    ['en', ['not a tag', 'en-IE'], 'en-IE', false],
    ['ja', [], 'ja', false],
  ];
  for (const [language, system, locale, hour12] of cases) {
    assert.equal(T.timefmt.localeFor(language, system), locale, `${language} on ${system}`);
    assert.equal(T.timefmt.uses12Hour(locale), hour12, locale);
  }
});
