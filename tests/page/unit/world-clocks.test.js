// World clocks: order by offset, day marks across the date line, offset from here, night there,
// and the list's limits and stored form.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const path = require('node:path');

const html = process.env.TAVRIN_HTML || path.join(__dirname, '../../../html');
for (const f of ['lib/liststore.js', 'world/world-clocks.js']) require(path.join(html, f));
const { worldClocks: WC, listStore: L } = globalThis.Tavrin;

function places(zones) {
  let entries = [];
  for (const z of zones) {
    const [zone, name = ''] = z.split('=');
    const r = WC.add(entries, { zone, name });
    assert.equal(r.ok, true, z);
    entries = r.entries;
  }
  return entries;
}

test('rows: ordered by offset west to east, each with its day, offset from here and night', () => {
  const cases = [
    // [instant, here, places, expected rows as "name hh:mm day diff night"]
    [
      '2024-06-10T21:30:00Z',
      'Europe/Berlin',
      ['Asia/Tokyo', 'America/New_York', 'Asia/Kolkata=Mumbai', 'Europe/London'],
      [
        'America/New_York 17:30 0 -360 day',
        'Europe/London 22:30 0 -60 night',
        'Mumbai 03:00 1 210 night',
        'Asia/Tokyo 06:30 1 420 day',
      ],
    ],
    // Across the date line: an hour apart on the clock, a day apart on the calendar.
    [
      '2024-06-10T12:00:00Z',
      'Pacific/Pago_Pago',
      ['Pacific/Kiritimati', 'Pacific/Honolulu', 'Pacific/Apia'],
      ['Pacific/Honolulu 02:00 0 60 night', 'Pacific/Apia 01:00 1 1440 night', 'Pacific/Kiritimati 02:00 1 1500 night'],
    ],
    [
      '2024-06-10T14:00:00Z',
      'Pacific/Auckland',
      ['America/Los_Angeles', 'Pacific/Chatham', 'Asia/Kathmandu'],
      [
        'America/Los_Angeles 07:00 -1 -1140 day',
        'Asia/Kathmandu 19:45 -1 -375 day',
        'Pacific/Chatham 02:45 0 45 night',
      ],
    ],
    // Offsets follow summer time at that instant: New York is 5 hours behind London in winter.
    [
      '2024-01-10T12:00:00Z',
      'Europe/London',
      ['America/New_York', 'UTC'],
      ['America/New_York 07:00 0 -300 day', 'UTC 12:00 0 0 day'],
    ],
  ];
  for (const [when, here, zones, want] of cases) {
    const rows = WC.rows(places(zones), Date.parse(when), here);
    const got = rows.map(
      (r) =>
        `${r.name || r.zone} ${String(r.hour).padStart(2, '0')}:${String(r.minute).padStart(2, '0')} ` +
        `${r.day} ${r.diff} ${r.night ? 'night' : 'day'}`
    );
    assert.deepEqual(got, want, `${when} from ${here}`);
  }
});

test('places with the same offset are ordered by name; night runs from 21:00 to 06:00', () => {
  const rows = WC.rows(
    places(['Europe/Paris=Paris', 'Europe/Berlin=Berlin', 'Africa/Lagos=Lagos']),
    Date.parse('2024-01-10T20:00:00Z'),
    'UTC'
  );
  assert.deepEqual(
    rows.map((r) => [r.name, r.night]),
    [
      ['Berlin', true],
      ['Lagos', true],
      ['Paris', true],
    ]
  );
  const at = (iso) => WC.rows(places(['UTC']), Date.parse(iso), 'UTC')[0].night;
  assert.deepEqual(
    ['20:59', '21:00', '05:59', '06:00'].map((t) => at(`2024-01-10T${t}:00Z`)),
    [false, true, true, false]
  );
});

test('adding: at most twelve, no twin, only zones the engine knows', () => {
  let entries = places(['Europe/Paris=Paris']);
  assert.deepEqual(WC.add(entries, { zone: 'Europe/Paris', name: 'Paris' }), { ok: false, error: 'duplicate' });
  assert.equal(WC.add(entries, { zone: 'Europe/Paris', name: 'Lyon' }).ok, true, 'another place in the same zone');
  for (const z of ['Mars/Olympus', '', 'Europe/Paris ', '../etc', null]) {
    assert.deepEqual(WC.add(entries, { zone: z }), { ok: false, error: 'zone' }, String(z));
  }
  entries = places([
    'UTC',
    'Asia/Tokyo',
    'Asia/Dubai',
    'Asia/Kolkata',
    'Asia/Shanghai',
    'Europe/Moscow',
    'Europe/Kyiv',
    'Africa/Cairo',
    'America/Sao_Paulo',
    'America/Chicago',
    'America/Denver',
    'Australia/Sydney',
  ]);
  assert.deepEqual(WC.add(entries, { zone: 'Europe/Paris' }), { ok: false, error: 'full' });
  const fewer = WC.remove(entries, entries[3].id);
  assert.equal(fewer.length, 11);
  assert.equal(WC.add(fewer, { zone: 'Europe/Paris' }).ok, true);
});

test('stored list: round trip; zones this engine does not know are kept, not dropped', () => {
  const entries = places(['Asia/Kolkata=Mumbai', 'UTC']);
  entries[0].cc = 'IN';
  const text = L.serialise(entries, WC.KIND);
  assert.equal(
    text,
    '[{"v":1,"id":"w1","zone":"Asia/Kolkata","name":"Mumbai","cc":"IN"},{"v":1,"id":"w2","zone":"UTC","name":"","cc":""}]'
  );
  const stored =
    '[{"v":1,"id":"w1","zone":"Asia/Kolkata"},{"v":1,"id":"w2","zone":"Moon/Tranquility","name":"Base"},{"v":3,"id":"w3","zone":"UTC"}]';
  const r = L.parse(stored, WC.KIND);
  assert.deepEqual(
    r.entries.map((e) => e.why || e.zone),
    ['Asia/Kolkata', 'unreadable', 'newer']
  );
  assert.equal(
    L.serialise(r.entries, WC.KIND),
    '[{"v":1,"id":"w1","zone":"Asia/Kolkata","name":"","cc":""},{"v":1,"id":"w2","zone":"Moon/Tranquility","name":"Base"},{"v":3,"id":"w3","zone":"UTC"}]'
  );
  assert.equal(WC.add(r.entries, { zone: 'UTC' }).id, 'w4', "a new id never takes a kept item's");
});
