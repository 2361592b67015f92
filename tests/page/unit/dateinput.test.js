'use strict';
// A day as the user types it into the alarm editor and the holiday form: read in the order the
// language writes a short date, with any separator or none, or as ISO; written back the same way.
const test = require('node:test');
const assert = require('node:assert/strict');
const { load } = require('./load.js');

const T = load('lib/timefmt', 'lib/timeinput', 'lib/dateinput');

test('a typed day is read in the order of the locale, or as ISO, and nothing else', () => {
  const cases = [
    // [locale, typed, day]
    ['en-US', '01052027', '2027-01-05'],
    ['en-US', '01082027', '2027-01-08'],
    ['en-US', '1/8/2027', '2027-01-08'],
    ['en-US', '01/08/27', '2027-01-08'],
    ['en-US', '2027-01-08', '2027-01-08'],
    ['en-GB', '01052027', '2027-05-01'],
    ['en-GB', '1.5.2027', '2027-05-01'],
    ['de', '05.01.2027', '2027-01-05'],
    ['ja', '2027/01/05', '2027-01-05'],
    ['ja', '20270105', '2027-01-05'],
    ['ar-EG', '٠٥/٠١/٢٠٢٧', '2027-01-05'],
    ['en-US', '  ', ''],
    ['en-US', '02302027', null],
    ['en-US', '13/01/2027', null],
    ['en-US', '0105207', null],
    ['en-US', 'tomorrow', null],
    ['en-US', '1/5', null],
    ['en-US', '2028-02-29', '2028-02-29'],
    ['en-US', '2027-02-29', null],
  ];
  for (const [locale, typed, day] of cases) {
    assert.equal(T.dateInput.parse(typed, locale), day, `${locale} ${JSON.stringify(typed)}`);
  }
});

test('a day is written as the locale writes a short date and read back the same', () => {
  for (const locale of ['en-US', 'en-GB', 'de', 'fr', 'ja', 'ko', 'zh-CN', 'ar-EG', 'he', 'hi', 'ru', 'nl', 'tr']) {
    for (const day of ['2027-01-05', '2027-12-31', '2028-02-29']) {
      const shown = T.dateInput.format(day, locale);
      assert.notEqual(shown, '', locale);
      assert.equal(T.dateInput.parse(shown, locale), day, `${locale}: ${shown}`);
    }
  }
  assert.equal(T.dateInput.format('2027-01-05', 'en-US'), '01/05/2027');
  assert.equal(T.dateInput.format('', 'en-US'), '');
  assert.deepEqual(T.dateInput.shape('de'), { order: ['day', 'month', 'year'], sep: '.' });
});
