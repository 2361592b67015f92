'use strict';
// Where the alarms are kept: through the program when it is there, else in the page's storage,
// and the holiday in the page's storage either way. A refused storage is told, never thrown.
const test = require('node:test');
const assert = require('node:assert/strict');
const { load } = require('./load.js');

const T = load(
  'lib/timefmt',
  'lib/timeinput',
  'lib/liststore',
  'alarms/schedule',
  'alarms/alarm-list',
  'alarms/holiday',
  'alarms/alarm-store'
);

function memory(refuse) {
  const items = new Map();
  return {
    items,
    getItem: (k) => (items.has(k) ? items.get(k) : null),
    setItem: (k, v) => {
      if (refuse) throw new Error('QuotaExceededError');
      items.set(k, String(v));
    },
    removeItem: (k) => {
      if (refuse) throw new Error('refused');
      items.delete(k);
    },
  };
}

function program() {
  const sent = [];
  return { sent, saveAlarms: (text) => sent.push(text) && true };
}

test("the program's list is read and saved through the program, never into the page's storage", () => {
  const p = program();
  const s = memory();
  s.setItem(T.alarmStore.LIST_KEY, '["left over"]');
  const store = T.alarmStore.create({ program: p, storage: () => s });
  assert.equal(store.read('[{"v":1}]'), '[{"v":1}]');
  assert.equal(store.read(''), '', "a blank list is the program's too");
  assert.equal(store.save('[]'), true);
  assert.deepEqual(p.sent, ['[]']);
  assert.equal(s.getItem(T.alarmStore.LIST_KEY), '["left over"]');
});

test("without the program the list is the page's own: read, saved, and a refusal is told", () => {
  const p = program();
  const s = memory();
  const store = T.alarmStore.create({ program: p, storage: () => s });
  assert.equal(store.read(null), '[]', 'none kept yet');
  assert.equal(store.save('[1]'), true);
  assert.equal(store.read(undefined), '[1]');
  assert.deepEqual(p.sent, []);
  const full = T.alarmStore.create({ program: p, storage: () => memory(true) });
  full.read(null);
  assert.equal(full.save('[1]'), false);
  const none = T.alarmStore.create({
    program: p,
    storage: () => {
      throw new Error('SecurityError');
    },
  });
  assert.equal(none.read(null), '[]');
  assert.equal(none.save('[1]'), false);
});

test("the holiday is kept in the page's storage, and one that cannot be read counts as none", () => {
  const s = memory();
  const store = T.alarmStore.create({ program: program(), storage: () => s });
  assert.equal(store.readHoliday(), null);
  const h = { first: '2026-12-24', last: '2027-01-02' };
  assert.equal(store.saveHoliday(h), true);
  assert.deepEqual(store.readHoliday(), h);
  assert.equal(store.saveHoliday(null), true);
  assert.equal(store.readHoliday(), null);
  s.setItem(T.holiday.KEY, '{not json');
  assert.equal(store.readHoliday(), null);
  assert.equal(T.alarmStore.create({ program: program(), storage: () => memory(true) }).saveHoliday(h), false);
});
