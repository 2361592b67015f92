'use strict';
// Right to left and other scripts: fields show the digits the page writes and take them back, the
// Language list is the page's own (styled, keyboard-operable, in both directions), and every
// language leaves a way back to that list that can be drawn and read.
const { test } = require('node:test');
const assert = require('node:assert/strict');
const { sharedBrowser, control, withClock } = require('./helpers/page.js');
const { lastStored, openPausedAt } = require('./alarm-helpers.js');

const shared = sharedBrowser();

// Monday 10 June 2024, 08:41 in Paris.
const MORNING = '2024-06-10T08:41:00+02:00';
const prefs = (p) => ({ 'tavrin.clock.prefs': JSON.stringify(p) });

async function openAlarms(options) {
  const clock = await openPausedAt(shared.browser, shared.server, MORNING, options);
  await clock.page.waitForFunction(() => window.__tavrinPosted.includes('getalarms'));
  await clock.page.evaluate(() => window.tavrinKey('alarms'));
  // With no alarm yet it opens on a new one.
  await clock.page.locator('.alarm-editor').waitFor();
  return clock;
}

test('the snooze field writes the digits the page writes and takes them, or Western ones, back', async () => {
  await withClock(openAlarms({ locale: 'ar-EG', storage: prefs({ lang: 'ar' }) }), async (clock) => {
    const { page } = clock;
    const snooze = page.locator('#alarm-snooze');
    // The page writes Arabic-Indic digits here (the list's snooze, the times): so does the field.
    assert.equal(await page.evaluate(() => window.Tavrin.i18n.number(10)), '١٠');
    assert.equal(await snooze.inputValue(), '١٠');
    for (const [typed, stored] of [
      ['١٥', 15],
      ['20', 20],
    ]) {
      if (!(await page.locator('.alarm-editor').count())) await page.locator('.alarms-add').click();
      await page.fill('#alarm-time', '٧:٣٠');
      await snooze.fill(typed);
      await page.keyboard.press('Enter');
      await page.waitForFunction(() => !document.querySelector('.alarm-editor'));
      const list = await lastStored(clock);
      assert.equal(list[list.length - 1].snooze, stored, typed);
    }
    // Out of range in either digits: the error, in the page's digits.
    await page.locator('.alarms-add').click();
    await page.fill('#alarm-time', '٧');
    await snooze.fill('٣١');
    await page.keyboard.press('Enter');
    assert.equal(await snooze.getAttribute('aria-invalid'), 'true');
    assert.match(await page.locator('#alarm-snooze-error').innerText(), /١.*٣٠/);
    assert.deepEqual(clock.errors, []);
  });
});

// The Language list's entries as [data-tag, own name, name in the page's language].
const entries = (page) =>
  page.$$eval('#lang-choice [role="option"]', (os) =>
    os.map((o) => [o.dataset.tag, o.querySelector('.own').textContent, o.querySelector('.here')?.textContent ?? ''])
  );
// Letters typed in one go, as a fast typist sends them (one by one through the test's keyboard, a
// busy machine could space them further apart than a run of type-ahead lasts), on any layout.
const typeAhead = (page, text) =>
  page.evaluate((t) => {
    const list = document.getElementById('lang-choice');
    for (const key of t) list.dispatchEvent(new KeyboardEvent('keydown', { key, bubbles: true, cancelable: true }));
  }, text);
const activeTag = (page) =>
  page.evaluate(() => {
    const id = document.getElementById('lang-choice').getAttribute('aria-activedescendant');
    return id ? document.getElementById(id).dataset.tag : null;
  });

test('the Language list is the page’s own dark list box, worked by the keys, left to right and right to left', async () => {
  for (const [locale, lang, dir] of [
    ['en-GB', '', 'ltr'],
    ['ar-EG', 'ar', 'rtl'],
  ]) {
    await withClock(
      openPausedAt(shared.browser, shared.server, MORNING, { locale, storage: prefs({ lang }) }),
      async (clock) => {
        const { page } = clock;
        await page.click('#btn-lang');
        const list = page.getByRole('listbox');
        await list.waitFor();
        assert.equal(await page.locator('#language select').count(), 0, 'no native drop-down');
        assert.ok(await list.evaluate((e) => e === document.activeElement), 'the list has the focus');
        // Dark like the page: no white pop-up.
        const bg = await list.evaluate((e) =>
          getComputedStyle(e).backgroundColor.match(/\d+/g).slice(0, 3).map(Number)
        );
        assert.ok(Math.max(...bg) < 60, `background ${bg}`);
        assert.equal(await page.getByRole('option').count(), 18);
        assert.equal(await activeTag(page), lang, 'the chosen entry is the active one');
        assert.equal(await page.getAttribute(`#lang-opt-${lang || 'system'}`, 'aria-selected'), 'true');

        for (const [key, tag] of [
          ['Home', ''],
          ['ArrowDown', 'en'],
          ['ArrowDown', 'de'],
          ['ArrowUp', 'en'],
          ['End', 'zh-CN'],
          ['ArrowDown', 'zh-CN'],
          ['Home', ''],
          ['ArrowUp', ''],
        ]) {
          await page.keyboard.press(key);
          assert.equal(await activeTag(page), tag, `${lang} ${key}`);
        }
        // Type-ahead, by either name: the own name or the one in the page's language.
        await typeAhead(page, 'po');
        assert.equal(await activeTag(page), 'pt-BR', 'po');
        await page.keyboard.press('ArrowUp');
        await typeAhead(page, 'pol');
        assert.equal(await activeTag(page), 'pl', 'pol');
        await page.keyboard.press('ArrowUp'); // ends the typed run
        // Letters of another layout, as a Russian keyboard sends them.
        await typeAhead(page, 'ру');
        assert.equal(await activeTag(page), 'ru');
        if (!lang) {
          await page.keyboard.press('ArrowUp');
          await typeAhead(page, 'jap');
          assert.equal(await activeTag(page), 'ja', 'by its English name');
        }
        // The active entry is in sight inside the list.
        const inSight = await page.evaluate(() => {
          const l = document.getElementById('lang-choice');
          const a = document.getElementById(l.getAttribute('aria-activedescendant')).getBoundingClientRect();
          const b = l.getBoundingClientRect();
          return a.top >= b.top - 1 && a.bottom <= b.bottom + 1;
        });
        assert.ok(inSight);
        // Each language's own name sits at the start of its line, in the page's direction.
        const sides = await page.evaluate(() => {
          const o = document.getElementById('lang-opt-de');
          const own = o.querySelector('.own').getBoundingClientRect();
          const here = o.querySelector('.here').getBoundingClientRect();
          return own.left > here.left ? 'rtl' : 'ltr';
        });
        assert.equal(sides, dir);

        await page.keyboard.press('Escape');
        assert.equal(await list.isVisible(), false);
        assert.ok(await page.evaluate(() => document.activeElement.id === 'btn-lang'), 'focus back on the button');

        // F2 opens it; Enter chooses the active entry and the page starts again in that language.
        await page.keyboard.press('F2');
        await list.waitFor();
        await page.keyboard.type('d');
        await Promise.all([page.waitForEvent('load'), page.keyboard.press('Enter')]);
        await page.waitForFunction(() => document.documentElement.dataset.ready === '1');
        assert.equal(await page.evaluate(() => document.documentElement.lang), 'de');
        // A click chooses too.
        await page.keyboard.press('F2');
        await Promise.all([page.waitForEvent('load'), page.click(`#lang-opt-${lang || 'system'}`)]);
        await page.waitForFunction(() => document.documentElement.dataset.ready === '1');
        assert.equal(await page.evaluate(() => document.documentElement.dir), dir);
        assert.deepEqual(clock.errors, []);
      }
    );
  }
});

test('whatever the language, the way back to the Language list can be drawn and read', async () => {
  const LANGS = [
    'en',
    'de',
    'fr',
    'es',
    'it',
    'pt-BR',
    'nl',
    'pl',
    'ru',
    'uk',
    'tr',
    'ar',
    'he',
    'hi',
    'ja',
    'ko',
    'zh-CN',
  ];
  const missing = [];
  for (const lang of LANGS) {
    await withClock(
      openPausedAt(shared.browser, shared.server, MORNING, {
        viewport: { width: 640, height: 480 },
        storage: prefs({ lang }),
      }),
      async (clock) => {
        const { page } = clock;
        // The page names a face for every script it speaks, whichever language it shows.
        const stack = await page.evaluate(() => getComputedStyle(document.body).fontFamily);
        for (const face of [
          'Noto Sans',
          'Noto Sans Arabic',
          'Noto Sans Hebrew',
          'Noto Sans Devanagari',
          'Noto Sans CJK JP',
          'Noto Sans CJK KR',
          'Noto Sans CJK SC',
        ]) {
          if (!stack.includes(`"${face}"`)) missing.push(`${lang}: no ${face}`);
        }
        // A page whose faces for its script are gone: the Language button still shows its drawn
        // sign (no letters needed), F2 still opens the list, and the list names English in Latin
        // letters and each language in its own script.
        await page.addStyleTag({ content: ':root, body, * { font-family: "No Such Face" !important; }' });
        await page.mouse.move(320, 240);
        // At this size the Language button is listed under "More", with its sign too.
        const button = await control(page, 'btn-lang');
        const icon = await button.locator('svg').boundingBox();
        if (!icon || icon.width < 12 || icon.height < 12) missing.push(`${lang}: Language button without its sign`);
        await page.keyboard.press('Escape');
        await page.keyboard.press('F2');
        await page.getByRole('listbox').waitFor();
        const list = await entries(page);
        const english = list.find((e) => e[0] === 'en');
        if (!english || english[1] !== 'English') missing.push(`${lang}: no English entry`);
        const langs = await page.$$eval('#lang-choice [role="option"] .own', (os) => os.map((o) => o.lang));
        assert.deepEqual(langs, [''].concat(LANGS), lang);
        // Beside its own name, each other language is named in the page's language.
        for (const [tag, own, here] of list.slice(1)) {
          if (tag !== lang && !here) missing.push(`${lang}: ${own} has no name in ${lang}`);
        }
        await page.keyboard.press('F2');
        assert.equal(await page.getByRole('listbox').isVisible(), false, `${lang}: F2 closes it`);
        assert.deepEqual(clock.errors, []);
      }
    );
  }
  assert.deepEqual(missing, []);
});
