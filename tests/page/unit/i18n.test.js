'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const path = require('node:path');

const htmlDir = process.env.TAVRIN_HTML || path.join(__dirname, '..', '..', '..', 'html');
require(path.join(htmlDir, 'lib', 'i18n.js'));
const i18n = globalThis.Tavrin.i18n;

// Small catalogues of their own, so these cases do not move when the real texts change.
i18n.add('en', {
  'a.plain': 'Close',
  'a.named': 'Edit {name}',
  'a.two': 'Skipping {when}. {status}',
  'a.count': { one: '{count} minute late', other: '{count} minutes late' },
  'a.wordy': { one: 'Missed alarm', other: 'Missed alarms' },
  'a.only.en': 'Only in English',
  'a.sizes': 'At most {limit} characters',
});
i18n.add('de', {
  'a.plain': 'Schließen',
  'a.count': { one: '{count} Minute zu spät', other: '{count} Minuten zu spät' },
});
i18n.add('ru', {
  'a.count': {
    one: 'опоздание {count} минута',
    few: 'опоздание {count} минуты',
    many: 'опоздание {count} минут',
    other: 'опоздание {count} минуты',
  },
});
i18n.add('ar', {
  'a.count': {
    zero: 'z{count}',
    one: 'o{count}',
    two: 't{count}',
    few: 'f{count}',
    many: 'm{count}',
    other: 'x{count}',
  },
});

function inLanguage(tag, fn) {
  const before = i18n.locale();
  i18n.use(tag);
  try {
    return fn();
  } finally {
    i18n.use(before);
  }
}

test('negotiation: the explicit choice, then the system languages in order, exactly or by language, then English', () => {
  const cases = [
    // [navigator.languages, preference, expected]
    [['de-DE', 'en-US'], '', 'de'],
    [['en-US', 'de-DE'], '', 'en'],
    [['de-DE'], 'fr', 'fr'],
    [['de-DE'], 'pt-PT', 'pt-BR'],
    [['pt-PT', 'en-US'], '', 'pt-BR'],
    [['pt-BR'], '', 'pt-BR'],
    [['pt'], '', 'pt-BR'],
    [['zh-CN'], '', 'zh-CN'],
    [['zh-Hans-CN'], '', 'zh-CN'],
    [['zh-Hans-HK'], '', 'zh-CN'],
    [['zh-SG'], '', 'zh-CN'],
    [['zh'], '', 'zh-CN'],
    // Traditional Chinese readers get their next language, not the simplified script.
    [['zh-TW', 'ja'], '', 'ja'],
    [['zh-Hant-HK'], '', 'en'],
    // Locale names as the system writes them, any case.
    [['de_AT.UTF-8'], '', 'de'],
    [['PT_br'], '', 'pt-BR'],
    [['ES-419'], '', 'es'],
    [['iw-IL'], '', 'he'],
    [['fr-CA', 'de'], '', 'fr'],
    // Nothing shipped, or nothing usable.
    [['sv-SE', 'nl-BE'], '', 'nl'],
    [['sv-SE', 'fi'], '', 'en'],
    [[], '', 'en'],
    [['C'], '', 'en'],
    [['POSIX', 'ko-KR'], '', 'ko'],
    [undefined, undefined, 'en'],
    [null, 'garbage!!', 'en'],
    [['uk-UA'], 'xx', 'uk'],
    // The pseudo-language is reachable only by its own tag.
    [['en-XA'], '', 'en-XA'],
    [['de'], 'en-XA', 'en-XA'],
    [['en-GB'], '', 'en'],
  ];
  for (const [prefs, choice, want] of cases) {
    assert.equal(i18n.negotiate(prefs, choice), want, JSON.stringify([prefs, choice]));
  }
});

test('languages: each shipped once under its own name, right to left only for Arabic and Hebrew', () => {
  const tags = i18n.languages.map((l) => l.tag);
  assert.equal(new Set(tags).size, tags.length);
  assert.ok(tags.includes('en') && !tags.includes(i18n.PSEUDO));
  for (const l of i18n.languages) {
    assert.ok(l.name && l.name.trim() === l.name, l.tag);
    assert.equal(l.dir, ['ar', 'he'].includes(l.tag) ? 'rtl' : 'ltr', l.tag);
    assert.equal(i18n.dir(l.tag), l.dir, l.tag);
    // Each name is what the language calls itself.
    const own = new Intl.DisplayNames([l.tag], { type: 'language' }).of(l.tag.split('-')[0]);
    assert.ok(l.name.toLocaleLowerCase(l.tag).includes(own.toLocaleLowerCase(l.tag)), l.tag + ': ' + own);
  }
  assert.equal(i18n.dir('he-IL'), 'rtl');
  assert.equal(i18n.dir('ar_EG.UTF-8'), 'rtl');
  assert.equal(i18n.dir('en-XA'), 'ltr');
});

test('use() settles on a shipped language; locale() and dir() follow it', () => {
  assert.equal(i18n.use('ar-EG'), 'ar');
  assert.equal(i18n.locale(), 'ar');
  assert.equal(i18n.dir(), 'rtl');
  assert.equal(i18n.use('sv'), 'en');
  assert.equal(i18n.dir(), 'ltr');
});

test('t(): placeholders, plurals by the language rules, numbers the language way, English where a text is missing', () => {
  i18n.use('en');
  const cases = [
    // [language, key, params, expected]
    ['en', 'a.plain', undefined, 'Close'],
    ['en', 'a.named', { name: '06:45 Gym' }, 'Edit 06:45 Gym'],
    ['en', 'a.two', { when: 'Fri', status: 'Off' }, 'Skipping Fri. Off'],
    // A value that looks like a placeholder is not filled again.
    ['en', 'a.two', { when: '{status}', status: 'x' }, 'Skipping {status}. x'],
    ['en', 'a.named', {}, 'Edit {name}'],
    ['en', 'a.count', { count: 1 }, '1 minute late'],
    ['en', 'a.count', { count: 0 }, '0 minutes late'],
    ['en', 'a.count', { count: 1234 }, '1,234 minutes late'],
    ['en', 'a.wordy', { count: 3 }, 'Missed alarms'],
    ['en', 'a.count', {}, '{count} minutes late'],
    ['en', 'a.sizes', { limit: 65536 }, 'At most 65,536 characters'],
    ['en', 'a.sizes', { limit: '65536' }, 'At most 65536 characters'],
    ['de', 'a.plain', undefined, 'Schließen'],
    ['de', 'a.count', { count: 1 }, '1 Minute zu spät'],
    ['de', 'a.count', { count: 1234 }, '1.234 Minuten zu spät'],
    ['de', 'a.sizes', { limit: 65536 }, 'At most 65.536 characters'],
    ['de', 'a.only.en', undefined, 'Only in English'],
    ['de', 'a.nowhere', undefined, 'a.nowhere'],
    ['ru', 'a.count', { count: 1 }, 'опоздание 1 минута'],
    ['ru', 'a.count', { count: 21 }, 'опоздание 21 минута'],
    ['ru', 'a.count', { count: 3 }, 'опоздание 3 минуты'],
    ['ru', 'a.count', { count: 5 }, 'опоздание 5 минут'],
    ['ru', 'a.count', { count: 11 }, 'опоздание 11 минут'],
    ['ru', 'a.count', { count: 1.5 }, 'опоздание 1,5 минуты'],
    ['ar', 'a.count', { count: 0 }, 'z' + new Intl.NumberFormat('ar').format(0)],
    ['ar', 'a.count', { count: 2 }, 't' + new Intl.NumberFormat('ar').format(2)],
    ['ar', 'a.count', { count: 7 }, 'f' + new Intl.NumberFormat('ar').format(7)],
    ['ar', 'a.count', { count: 11 }, 'm' + new Intl.NumberFormat('ar').format(11)],
    ['ar', 'a.count', { count: 100 }, 'x' + new Intl.NumberFormat('ar').format(100)],
  ];
  for (const [tag, key, params, want] of cases) {
    assert.equal(
      inLanguage(tag, () => i18n.t(key, params)),
      want,
      JSON.stringify([tag, key, params])
    );
  }
});

test('the pseudo-language: every letter accented, a third longer, placeholders and numbers intact', () => {
  const texts = [
    'Close',
    'OK',
    'Edit {name}',
    'Skipping {when}. {status}',
    '{count} minutes late',
    '24-hour clock (F11)',
  ];
  for (const text of texts) {
    const p = i18n.pseudo(text);
    const placeholders = (s) => (s.match(/\{[A-Za-z0-9_]+\}/g) || []).sort();
    assert.deepEqual(placeholders(p), placeholders(text), text);
    const bare = p.replace(/\{[A-Za-z0-9_]+\}/g, '');
    assert.doesNotMatch(bare, /[A-Za-z]/, p);
    // Placeholders take the length of their values: the third is of the rest.
    const own = text.replace(/\{[A-Za-z0-9_]+\}/g, '');
    assert.ok(bare.length >= Math.ceil((own.length * 4) / 3), p);
    assert.ok(bare.length <= own.length * 2 + 8, p);
    for (const digit of text.match(/[0-9]/g) || []) assert.ok(p.includes(digit), p);
  }
  const plural = i18n.pseudo({ one: '{count} minute late', other: '{count} minutes late' });
  assert.deepEqual(Object.keys(plural).sort(), ['one', 'other']);
  assert.match(plural.other, /\{count\}/);

  inLanguage('en-XA', () => {
    assert.equal(i18n.locale(), 'en-XA');
    assert.equal(i18n.t('a.named', { name: 'Gym' }), i18n.pseudo('Edit {name}').replace('{name}', 'Gym'));
    assert.match(i18n.t('a.count', { count: 1 }), /^\[1 /);
    assert.match(i18n.t('a.count', { count: 2 }), /^\[2 /);
    assert.equal(i18n.t('a.nowhere'), 'a.nowhere');
  });
});
