'use strict';
// The zones: offsets, place names, the bottom panel's words, the picker's list and what the program accepts.
const test = require('node:test');
const assert = require('node:assert/strict');
const { load } = require('./load.js');

const T = load('lib/i18n', 'i18n/en', 'i18n/de', 'lib/timefmt', 'lib/zones');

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
