'use strict';
// An alarm's own sound in the stored list: written only when chosen, read back whole, and an item
// whose sound cannot be read kept as it was.
const test = require('node:test');
const assert = require('node:assert/strict');
const { load } = require('./load.js');

const { alarmList: A } = load(
  'lib/timefmt',
  'lib/timeinput',
  'alarms/schedule',
  'lib/liststore',
  'alarms/alarm-list',
  'ring/tones'
);

const NOW = Date.parse('2024-06-10T12:00:00Z');
const base = { v: 1, id: 'a1', time: '07:30', label: '', days: [], enabled: true, snooze: 10 };

test('a chosen sound is stored after the other keys; the default one is not stored at all', () => {
  const draft = (sound) => A.validateDraft({ time: '7:30', label: 'Run', days: [1], snooze: '10', sound });
  const chosen = draft({ tone: 'bell', volume: 0.4, seconds: 60 });
  const made = A.makeAlarm(chosen.value, [], NOW);
  const text = A.serialise([made]);
  assert.match(text, /"missed":null,"tone":"bell","volume":0\.4,"ring":60\}\]$/);
  const back = A.parse(text, NOW).entries[0];
  assert.deepEqual([back.tone, back.volume, back.ring], ['bell', 0.4, 60]);

  const plain = A.makeAlarm(draft({ tone: 'rising', volume: 1, seconds: 600 }).value, [], NOW);
  assert.doesNotMatch(A.serialise([plain]), /tone|volume|ring/);
  // Editing back to the default takes the keys away again.
  const r = A.applyDraft([back], 'a1', draft({ tone: 'rising', volume: 1, seconds: 600 }).value, NOW);
  assert.doesNotMatch(A.serialise(r.entries), /tone|volume|ring/);
});

test('a sound that is not whole or not readable keeps the alarm as it was written', () => {
  const cases = [
    { tone: 'bell' },
    { tone: 'bell', volume: 2, ring: 60 },
    { tone: 'Bell!', volume: 0.5, ring: 60 },
    { tone: 'bell', volume: 0.5, ring: 0 },
    { tone: 'bell', volume: 0.5, ring: 1.5 },
  ];
  for (const sound of cases) {
    const text = JSON.stringify([{ ...base, ...sound }]);
    const r = A.parse(text, NOW);
    assert.equal(r.entries[0].why, 'unreadable', JSON.stringify(sound));
    assert.equal(A.serialise(r.entries), text);
  }
  // A tone this page does not know (a newer page's) is kept, and rings as the default.
  const newer = A.parse(JSON.stringify([{ ...base, tone: 'harp', volume: 0.5, ring: 60 }]), NOW).entries[0];
  assert.equal(newer.tone, 'harp');
  assert.equal(globalThis.Tavrin.tones.settings({ tone: newer.tone }).tone, 'rising');
});
