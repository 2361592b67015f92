// The zone picker's search, on the real city table: places as people name them, countries, zone
// names in the user's language, offsets in numeric order; and the table itself.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const path = require('node:path');
const fs = require('node:fs');

const html = process.env.TAVRIN_HTML || path.join(__dirname, '../../../html');
for (const f of ['lib/timefmt.js', 'lib/zones.js', 'picker/cities.js', 'picker/zone-search.js'])
  require(path.join(html, f));
const { zoneSearch: Z, cityData } = globalThis.Tavrin;

const NOW = Date.parse('2024-06-10T12:00:00Z');
const ENGINE = Intl.supportedValuesOf('timeZone');
const indexes = {};
function index(locale) {
  if (!indexes[locale]) {
    indexes[locale] = Z.build({ zones: ENGINE, cities: cityData, locale, now: NOW });
    while (Z.addNames(indexes[locale], 50) > 0);
  }
  return indexes[locale];
}
const line = (r) => `${r.city || '-'} ${r.zone}`;

test('places, countries and zone names find their zone first', () => {
  const cases = [
    // [locale, query, the first result, every result's zone matches this (optional)]
    ['en', 'Mumbai', 'Mumbai Asia/Kolkata'],
    ['en', 'mumbai ', 'Mumbai Asia/Kolkata'],
    ['en', 'Bombay', 'Mumbai Asia/Kolkata'],
    ['en', 'India', 'Mumbai Asia/Kolkata'],
    ['de', 'Indien', 'Mumbai Asia/Kolkata'],
    ['en', 'india standard', 'Mumbai Asia/Kolkata'],
    ['en', 'Kolkata', 'Kolkata Asia/Kolkata'],
    ['en', 'calcutta', 'Kolkata Asia/Kolkata'],
    ['en', 'Sao Paulo', 'São Paulo America/Sao_Paulo'],
    ['en', 'são paulo', 'São Paulo America/Sao_Paulo'],
    ['en', 'München', 'Munich Europe/Berlin'],
    ['en', 'Москва', 'Moscow Europe/Moscow'],
    ['en', '東京', 'Tokyo Asia/Tokyo'],
    ['en', 'new york', 'New York City America/New_York'],
    ['en', 'Japan', 'Tokyo Asia/Tokyo'],
    ['fr', 'Allemagne', 'Berlin Europe/Berlin'],
    ['en', 'Pacific Time', 'Los Angeles America/Los_Angeles', /^America\//],
    ['de', 'Mitteleuropäische', 'Berlin Europe/Berlin', /^(Europe|Africa|Arctic)\//],
    ['en', 'America/Argentina/Buenos_Aires', 'Buenos Aires America/Argentina/Buenos_Aires'],
    ['en', 'Argentina', 'Buenos Aires America/Argentina/Buenos_Aires', /^America\/Argentina\//],
    ['en', 'Nuuk', 'Nuuk America/Nuuk'],
  ];
  for (const [locale, q, first, all] of cases) {
    const r = Z.find(index(locale), q);
    assert.ok(r.length > 0, q);
    assert.equal(line(r[0]), first, q);
    if (all) for (const x of r) assert.match(x.zone, all, `${q}: ${line(x)}`);
  }
});

test('each zone once, under its current name, and one line for a place found twice', () => {
  const idx = index('en');
  const names = idx.zones.map((z) => z.zone);
  assert.equal(new Set(names).size, names.length);
  for (const old of ['Asia/Calcutta', 'Europe/Kiev', 'America/Godthab', 'Asia/Saigon'])
    assert.ok(!names.includes(old), old);
  for (const now of ['Asia/Kolkata', 'Europe/Kyiv', 'America/Nuuk', 'Asia/Ho_Chi_Minh', 'UTC'])
    assert.ok(names.includes(now), now);
  const kolkata = Z.find(idx, 'kolkata').filter((r) => r.zone === 'Asia/Kolkata');
  assert.deepEqual(kolkata.map(line), ['Kolkata Asia/Kolkata']);
  const springfields = Z.find(idx, 'springfield').filter((r) => r.city === 'Springfield');
  assert.ok(new Set(springfields.map((r) => r.zone)).size >= 2, 'Springfields in more than one zone');
  assert.deepEqual(Z.find(idx, 'qqqzzz'), []);
});

test('offsets: exact with minutes, the whole hour without, always in numeric order', () => {
  const idx = index('en');
  const offsets = (q) => Z.find(idx, q, 1000).map((r) => r.offset);
  const ascending = (xs) => xs.every((x, i) => i === 0 || xs[i - 1] <= x);
  assert.deepEqual(new Set(Z.find(idx, 'UTC+5:30').map((r) => r.zone)), new Set(['Asia/Kolkata', 'Asia/Colombo']));
  assert.deepEqual(new Set(Z.find(idx, 'GMT +0530').map((r) => r.zone)), new Set(['Asia/Kolkata', 'Asia/Colombo']));
  const cases = [
    ['+9', 540, 599],
    ['UTC+9', 540, 599],
    ['utc + 9', 540, 599],
    ['-3', -239, -180],
    ['\u22123', -239, -180],
    ['UTC-2:30', -150, -150],
    ['+5', 300, 359],
    ['+5:45', 345, 345],
    ['+14', 840, 840],
    ['-0', -59, 59],
  ];
  for (const [q, lo, hi] of cases) {
    const xs = offsets(q);
    assert.ok(xs.length > 0, q);
    assert.ok(
      xs.every((x) => x >= lo && x <= hi),
      `${q}: ${xs}`
    );
    assert.ok(ascending(xs), `${q} in numeric order`);
  }
  assert.ok(Z.find(idx, '+9').some((r) => r.zone === 'Asia/Tokyo'));
  assert.deepEqual(offsets('+5').slice(0, 1), [300]);
  const all = offsets('');
  assert.equal(all.length, idx.zones.length);
  assert.ok(ascending(all), 'no query: every zone, west to east');
  assert.equal(all[0], -660, 'Pago Pago and Niue, the farthest west of the places');
  assert.equal(Z.find(idx, 'UTC')[0].zone, 'UTC');
  const utc = offsets('UTC');
  const zeros = utc.filter((x) => x === 0).length;
  assert.ok(zeros > 0 && utc.slice(0, zeros).every((x) => x === 0), 'UTC itself first');
  assert.ok(ascending(utc.slice(zeros)), 'then the rest west to east: -12, ..., +1, +2, ..., +10, not +1, +10, +11');
  for (const q of ['+15', '+5:60', '5', 'UTC+', '++5']) {
    assert.ok(!Z.find(idx, q).some((r) => r.kind === 'offset'), `${q} is no offset`);
  }
});

test('without the city table (not loaded yet, or failed) zones are still found by name and offset', () => {
  const zones = ['Asia/Kolkata', 'Asia/Tokyo', 'Asia/Seoul', 'Asia/Jayapura', 'Europe/Paris'];
  const idx = Z.build({ zones, cities: null, locale: 'en', now: NOW });
  Z.addNames(idx, 100);
  assert.equal(Z.find(idx, 'kolkata')[0].zone, 'Asia/Kolkata');
  assert.equal(Z.find(idx, 'india standard')[0].zone, 'Asia/Kolkata');
  assert.deepEqual(Z.find(idx, 'Mumbai'), []);
  assert.deepEqual(
    Z.find(idx, '+9')
      .map((r) => r.zone)
      .sort(),
    ['Asia/Jayapura', 'Asia/Seoul', 'Asia/Tokyo']
  );
});

test('the city table: a few thousand places, current zone names, the licence beside it', () => {
  const rows = cityData.rows.split('\n').map((l) => l.split('|'));
  assert.ok(rows.length > 3000 && rows.length < 8000, `${rows.length} places`);
  for (const z of cityData.zones) assert.doesNotThrow(() => new Intl.DateTimeFormat('en', { timeZone: z }), z);
  const pops = rows.map((r) => Number(r[4]));
  assert.ok(
    pops.every((p, i) => Number.isInteger(p) && (i === 0 || pops[i - 1] >= p)),
    'largest first'
  );
  for (const r of rows) {
    assert.ok(r[0] && /^[A-Z]{2}$/.test(r[2]) && cityData.zones[Number(r[3])], r.join('|'));
  }
  const licence = fs.readFileSync(path.join(html, 'picker', 'cities-LICENSE.txt'), 'utf8');
  assert.match(licence, /GeoNames/);
  assert.match(licence, /Attribution 4\.0 International/);
  const head = fs.readFileSync(path.join(html, 'picker/cities.js'), 'utf8').slice(0, 400);
  assert.match(head, /Generated by scripts\/make_cities\.js/);
});
