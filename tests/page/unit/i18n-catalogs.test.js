'use strict';
// The catalogues themselves: each language says everything English says, with the same values
// to fill in and the plural forms its grammar needs.
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');

const htmlDir = process.env.TAVRIN_HTML || path.join(__dirname, '..', '..', '..', 'html');
require(path.join(htmlDir, 'lib', 'i18n.js'));
const i18n = globalThis.Tavrin.i18n;

// Each file must register exactly the language its name says.
const files = fs.readdirSync(path.join(htmlDir, 'i18n')).filter((f) => f.endsWith('.js'));
const fileTags = {};
for (const f of files) {
  const before = new Set(Object.keys(i18n.catalogs));
  require(path.join(htmlDir, 'i18n', f));
  fileTags[f] = Object.keys(i18n.catalogs).filter((t) => !before.has(t));
}
const en = i18n.catalogs.en;
const others = Object.keys(i18n.catalogs).filter((t) => t !== 'en');

const placeholders = (text) => [...new Set(String(text).match(/\{[A-Za-z0-9_]+\}/g) || [])].sort();

// The categories a language's plural rules can give, and whether one covers a single number
// only (Arabic "two", German "one"), where a form may spell the number out instead of {count}.
function categories(tag) {
  return new Intl.PluralRules(tag).resolvedOptions().pluralCategories.slice().sort();
}
function singleNumber(tag, category) {
  const rules = new Intl.PluralRules(tag);
  let hits = 0;
  for (let n = 0; n <= 1000 && hits < 2; n++) if (rules.select(n) === category) hits++;
  return hits === 1;
}

test('each catalogue file registers the language of its name, and the shipped languages all have one', () => {
  for (const [f, tags] of Object.entries(fileTags)) assert.deepEqual(tags, [f.replace(/\.js$/, '')], f);
  assert.ok(en, 'the English catalogue');
  const shipped = i18n.languages.map((l) => l.tag).sort();
  assert.deepEqual(Object.keys(i18n.catalogs).sort(), shipped);
});

// Texts that may read the same as in English: key names and words the language shares. Any
// other text equal to the English one is most likely a key added without its translation.
const SAME_AS_ENGLISH = {
  '*': ['notice.missedItem', 'notice.ok', 'ring.dismissKeys', 'timers.addMinute'].concat(
    // Key caps: most languages print them as English keyboards do.
    ['f11', 'esc', 'f5', 'ctrlA', 'ctrlT', 'ctrlC', 'tab', 'list', 'enter', 'delete'].map((k) => 'help.key.' + k)
  ),
  nl: [
    // A date field's pattern is "dd-mm-jjjj".
    'date.dayLetters',
    'date.monthLetters',
    'alarms.repeatSnooze',
    'editor.label',
    'ring.snooze',
    'ring.timerCount',
    'ring.snoozeFor',
    'notice.later',
    // Dutch says "timer" and "stopwatch" too.
    'view.timers',
    'view.stopwatch',
    'timers.title',
    'stopwatch.title',
    'help.timers',
    'help.stopwatch',
    'help.do.snooze',
  ],
  // German writes "in 5 Std." as English writes "in 5 hrs".
  de: ['face.in'],
  // French says "notification" too; a date field's pattern is "jj/mm/aaaa".
  fr: ['help.key.notice', 'date.monthLetters'],
  pl: [
    'alarms.untitled',
    'face.nextAlarm',
    'alarms.switchNamed',
    'ring.announce',
    'ring.announceUntitled',
    'date.dayLetters',
    'date.monthLetters',
  ],
  tr: [
    'alarms.untitled',
    'face.nextAlarm',
    'alarms.switchNamed',
    'ring.announce',
    'ring.announceUntitled',
    'date.yearLetters',
  ],
  // A date field's pattern: "dd/mm/aaaa", "gg/mm/aaaa", "dd-mm-jjjj".
  es: ['date.dayLetters', 'date.monthLetters'],
  'pt-BR': ['date.dayLetters', 'date.monthLetters'],
  it: ['date.monthLetters'],
};

test('no catalogue keeps an English text it should translate', () => {
  for (const tag of others) {
    const allowed = SAME_AS_ENGLISH['*'].concat(SAME_AS_ENGLISH[tag] || []);
    const same = Object.keys(en).filter(
      (k) => !allowed.includes(k) && JSON.stringify(i18n.catalogs[tag][k]) === JSON.stringify(en[k])
    );
    assert.deepEqual(same, [], `${tag}: texts still in English`);
  }
});

test('English: every text is filled, and plural texts have the forms English grammar needs', () => {
  for (const [key, value] of Object.entries(en)) {
    assert.match(key, /^[a-z][A-Za-z0-9]*(\.[a-z][A-Za-z0-9]*)+$/, key);
    if (typeof value === 'string') {
      assert.ok(value.trim() !== '' && value.trim() === value, key);
    } else {
      assert.deepEqual(Object.keys(value).sort(), categories('en'), key);
      assert.deepEqual(placeholders(value.one), placeholders(value.other), key);
    }
  }
});

for (const tag of others) {
  test(`${tag}: the same keys as English, the same values to fill in, every plural form the language needs`, () => {
    const cat = i18n.catalogs[tag];
    const missing = Object.keys(en).filter((k) => !(k in cat));
    const extra = Object.keys(cat).filter((k) => !(k in en));
    assert.deepEqual(missing, [], `${tag} lacks keys English has`);
    assert.deepEqual(extra, [], `${tag} has keys English lacks`);
    const wanted = categories(tag);
    for (const [key, ref] of Object.entries(en)) {
      const value = cat[key];
      if (typeof ref === 'string') {
        assert.equal(typeof value, 'string', `${tag} ${key} is a plain text in English`);
        assert.ok(value.trim() !== '' && value.trim() === value, `${tag} ${key} is blank or padded`);
        assert.deepEqual(placeholders(value), placeholders(ref), `${tag} ${key}`);
        continue;
      }
      assert.ok(value && typeof value === 'object', `${tag} ${key} needs plural forms`);
      assert.deepEqual(Object.keys(value).sort(), wanted, `${tag} ${key}: plural categories`);
      const want = placeholders(ref.other);
      for (const [category, text] of Object.entries(value)) {
        assert.ok(typeof text === 'string' && text.trim() !== '', `${tag} ${key}.${category}`);
        let have = placeholders(text);
        // "eine Minute", "دقيقتان": a form for a single number may name it in words.
        if (want.includes('{count}') && !have.includes('{count}') && singleNumber(tag, category))
          have = placeholders(text + '{count}');
        // The count is always given: a language whose "one" also means 21 needs to write it.
        if (!want.includes('{count}')) have = have.filter((p) => p !== '{count}');
        assert.deepEqual(have, want, `${tag} ${key}.${category}`);
      }
    }
  });
}
