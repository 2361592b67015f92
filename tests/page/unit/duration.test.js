// Durations as typed into a timer, and the digits of a countdown and a stopwatch.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const path = require('node:path');

require(path.join(process.env.TAVRIN_HTML || path.join(__dirname, '../../../html'), 'lib/duration.js'));
const D = globalThis.Tavrin.duration;

const S = 1000;
const M = 60 * S;
const H = 60 * M;

test('durations people type', () => {
  const cases = [
    ['90', 90 * M],
    ['5', 5 * M],
    [' 3 ', 3 * M],
    ['0090', 90 * M],
    ['1:30', M + 30 * S],
    ['0:45', 45 * S],
    ['90:00', 90 * M],
    ['1:30:00', H + 30 * M],
    ['2:05:09', 2 * H + 5 * M + 9 * S],
    ['1h 30m', H + 30 * M],
    ['1h30m', H + 30 * M],
    ['1h30', H + 30 * M],
    ['1 h 30 min', H + 30 * M],
    ['2 h', 2 * H],
    ['2 hours', 2 * H],
    ['1 hour 5 minutes 3 seconds', H + 5 * M + 3 * S],
    ['45s', 45 * S],
    ['45 sec', 45 * S],
    ['5m30', 5 * M + 30 * S],
    ['5m 30s', 5 * M + 30 * S],
    ['1.5h', 90 * M],
    ['1,5 h', 90 * M],
    ['2.5 min', 150 * S],
    ['3\' 20"', 3 * M + 20 * S],
    ['3\u2032', 3 * M],
    ['1H 30M', H + 30 * M],
    ['99:59:59', D.MAX],
    ['5999', 5999 * M],
  ];
  for (const [text, ms] of cases) assert.deepEqual(D.parse(text), { ok: true, ms }, text);
});

test('what is not a duration gets its reason, never a guess', () => {
  const cases = [
    ['', 'empty'],
    ['   ', 'empty'],
    [null, 'empty'],
    ['abc', 'format'],
    ['1:5', 'format'],
    ['1:60', 'format'],
    ['1:60:00', 'format'],
    ['1:2:3:4', 'format'],
    ['30m 1h', 'format'],
    ['1m 1m', 'format'],
    ['1 30', 'format'],
    ['1h30.5', 'format'],
    ['45s 10', 'format'],
    ['-5', 'format'],
    ['5 apples', 'format'],
    ['h', 'format'],
    ['1:30 pm', 'format'],
    ['1.5', 'format'],
    ['0', 'zero'],
    ['0:00', 'zero'],
    ['0h 0m', 'zero'],
    ['0.2s', 'zero'],
    ['6000', 'range'],
    ['100:00:00', 'range'],
    ['100h', 'range'],
    ['99:59:60', 'format'],
  ];
  for (const [text, error] of cases) assert.deepEqual(D.parse(text), { ok: false, error }, String(text));
});

test('a countdown rounds a part second up, a stopwatch rounds down and may show tenths', () => {
  const cases = [
    [5 * M, { up: true }, '5:00'],
    [5 * M - 1, { up: true }, '5:00'],
    [5 * M - S, { up: true }, '4:59'],
    [1, { up: true }, '0:01'],
    [0, { up: true }, '0:00'],
    [-5000, { up: true }, '0:00'],
    [H, { up: true }, '1:00:00'],
    [H + 5 * M + 9 * S, {}, '1:05:09'],
    [7 * S + 399, { tenths: true }, '0:07.3'],
    [7 * S + 999, {}, '0:07'],
    [12 * M + 3 * S + 50, { tenths: true, up: true }, '12:04'],
  ];
  for (const [ms, opts, text] of cases) assert.equal(D.clock(ms, opts), text, `${ms} ${JSON.stringify(opts)}`);
});

test("a stopwatch's digits in the numbering system of the locale", () => {
  assert.equal(D.inDigits('1:02:07.3', 'en'), '1:02:07.3');
  assert.equal(D.inDigits('0:07.3', 'ar-EG'), '٠:٠٧٫٣');
  assert.equal(D.inDigits('12:59', 'ar-EG'), '١٢:٥٩');
  assert.equal(D.inDigits('12:59', 'hi-IN-u-nu-deva'), '१२:५९');
});
