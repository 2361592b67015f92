'use strict';
// Times and dates as the locale writes them, 12 or 24 hours.
const test = require('node:test');
const assert = require('node:assert/strict');
const { load } = require('./load.js');

const T = load('lib/timefmt');

const at = (iso) => Date.parse(iso);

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
