'use strict';
// The page in other languages: the pseudo-language leaves no English text and overflows nothing,
// the choice in the preferences wins over the system's language, and right-to-left languages lay
// the page out from the right while the digits keep their order.
const { test } = require('node:test');
const assert = require('node:assert/strict');
const path = require('node:path');
const { sharedBrowser, openClock, htmlDir, control, withClock } = require('./helpers/page.js');
const { storedAlarm, openPausedAt } = require('./alarm-helpers.js');

require(path.join(htmlDir(), 'lib', 'i18n.js'));
require(path.join(htmlDir(), 'i18n', 'en.js'));
require(path.join(htmlDir(), 'i18n', 'de.js'));
const { catalogs } = globalThis.Tavrin.i18n;

const shared = sharedBrowser();

const prefs = (p) => ({ 'tavrin.clock.prefs': JSON.stringify(p) });
// Monday 10 June 2024 in Paris.
const at = (hhmmss) => Date.parse(`2024-06-10T${hhmmss}+02:00`);

// Every text of the document and every attribute a person sees or hears, hidden parts included.
function pageTexts() {
  const out = [];
  const name = (e) => e.id || (typeof e.className === 'string' && e.className) || e.nodeName;
  const walker = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT);
  for (let n = walker.nextNode(); n; n = walker.nextNode()) {
    const text = n.data.replace(/\s+/g, ' ').trim();
    if (text && n.parentNode.nodeName !== 'SCRIPT') out.push(['text', name(n.parentNode), text]);
  }
  for (const e of document.querySelectorAll('[aria-label], [title], [placeholder]')) {
    for (const a of ['aria-label', 'title', 'placeholder']) {
      const v = e.getAttribute(a);
      if (v && v.trim()) out.push([a, name(e), v.trim()]);
    }
  }
  return out;
}

// Shown elements with text (and controls) that stick out of the window or of the box that clips
// them, or whose text is cut inside their own box. Visually hidden names (the icon-only buttons
// of small windows) are left out: they are clipped on purpose.
function overflowing() {
  const bad = [];
  const view = { left: 0, top: 0, right: innerWidth, bottom: innerHeight };
  for (const el of document.querySelectorAll('body *')) {
    const hasText = [...el.childNodes].some((n) => n.nodeType === 3 && n.data.trim());
    if (!hasText && !el.matches('button, input, select, textarea')) continue;
    const r = el.getBoundingClientRect();
    const style = getComputedStyle(el);
    if ((!r.width && !r.height) || style.visibility === 'hidden' || style.clip !== 'auto') continue;
    let clip = null;
    for (let a = el.parentElement; a && a !== document.body; a = a.parentElement) {
      const s = getComputedStyle(a);
      if (s.clip !== 'auto') {
        clip = 'hidden';
        break;
      }
      if (s.overflowX !== 'visible' || s.overflowY !== 'visible') {
        clip = a;
        break;
      }
    }
    if (clip === 'hidden') continue;
    const box = clip ? clip.getBoundingClientRect() : view;
    const scrolls = clip && /auto|scroll/.test(getComputedStyle(clip).overflowY);
    const where = `${el.id || el.className || el.nodeName} "${(el.textContent || el.value || '').trim().slice(0, 40)}"`;
    const outside =
      r.left < Math.max(box.left, 0) - 1 ||
      r.right > Math.min(box.right, view.right) + 1 ||
      (!scrolls && (r.top < Math.max(box.top, 0) - 1 || r.bottom > Math.min(box.bottom, view.bottom) + 1));
    if (outside) bad.push(`${where} sticks out: ${JSON.stringify([r.left, r.top, r.right, r.bottom])}`);
    if (style.overflowX !== 'visible' && el.scrollWidth > el.clientWidth + 1 && !el.matches('input, select')) {
      bad.push(`${where} is cut: ${el.scrollWidth} > ${el.clientWidth}`);
    }
  }
  return bad;
}

// A whole-text pattern for each English text, its {placeholders} standing for any value; texts
// made of placeholders and punctuation alone say nothing in any language and are left out.
function englishPatterns(en) {
  const out = [];
  for (const value of Object.values(en)) {
    for (const text of typeof value === 'string' ? [value] : Object.values(value)) {
      const parts = text.split(/\{[A-Za-z0-9_]+\}/);
      if (!parts.some((p) => /[A-Za-z]{2}/.test(p))) continue;
      out.push(new RegExp('^' + parts.map((p) => p.replace(/[.*+?^${}()|[\]\\]/g, '\\$&')).join('.+?') + '$', 's'));
    }
  }
  return out;
}

test('the pseudo-language at 640 × 480 and 1920 × 1080: no English text left, nothing overflows', async () => {
  const english = englishPatterns(catalogs.en);
  const alarms = [
    storedAlarm({ id: 'a1', time: '07:30', label: 'Work', skipNext: '2024-06-11', missed: at('06:00:00') }),
    storedAlarm({ id: 'a2', time: '07:30', label: 'Gym', days: [] }),
    storedAlarm({ id: 'a3', time: '21:15', label: '', days: [0, 6], enabled: false }),
    { v: 3, id: 'z9', when: 'later' },
  ];
  for (const [width, height] of [
    [640, 480],
    [1920, 1080],
  ]) {
    const size = `${width}x${height}`;
    await withClock(
      openPausedAt(shared.browser, shared.server, at('07:29:57'), {
        viewport: { width, height },
        query: 'tz=America/Argentina/Buenos_Aires&ab=1',
        storage: prefs({ lang: 'en-XA' }),
        alarms: JSON.stringify(alarms),
      }),
      async (clock) => {
        const { page } = clock;
        const seen = [];
        const look = async (state) => {
          seen.push(...(await page.evaluate(pageTexts)).map((t) => [state, ...t]));
          assert.deepEqual(await page.evaluate(overflowing), [], `${state} at ${size}`);
        };
        assert.equal(await page.evaluate(() => document.documentElement.lang), 'en-XA');
        await page.mouse.move(width / 2, height / 2);
        await look('face');
        await (await control(page, 'btn-zone')).click();
        await page.fill('#picker-search', 'ar');
        await look('picker');
        await page.keyboard.press('Escape');
        await (await control(page, 'btn-dim')).click();
        await page.check('#dim-on');
        await look('dimming');
        await page.keyboard.press('Escape');
        await (await control(page, 'btn-lang')).click();
        await look('language');
        await page.keyboard.press('Escape');
        for (const view of ['timers', 'stopwatch', 'world']) {
          await (await control(page, `btn-${view}`)).click();
          assert.equal(await page.getAttribute(`#btn-${view}`, 'aria-pressed'), 'true', view);
          await look(view);
        }
        await (await control(page, 'btn-world')).click();
        await (await control(page, 'btn-alarms')).click();
        await look('alarms');
        await page.click('.alarms-add');
        await page.fill('#alarm-time', '99');
        await page.fill('#alarm-snooze', '0');
        await page.keyboard.press('Enter');
        await look('editor');
        await page.keyboard.press('Escape');
        await page.keyboard.press('Escape');
        await page.clock.runFor(4000);
        await page.waitForSelector('.alarm-ringing');
        await look('ringing');
        await page.keyboard.press('Enter');
        await (await control(page, 'btn-alarms')).click();
        await page.fill('#alarm-time', '').catch(() => {});
        await look('after ringing');

        const left = seen.filter((t) => english.some((p) => p.test(t[3])));
        assert.deepEqual(left, [], `English left at ${size}: [state, kind, element, text]`);
        assert.ok(
          seen.some((t) => t[3].startsWith('[') && /ţŵö|ôñé/.test(t[3])),
          'pseudo texts shown'
        );
        assert.deepEqual(clock.errors, []);
      }
    );
  }
});

test('the language chosen in the preferences wins over the system; "same as the system" goes back', async () => {
  await withClock(
    openClock(shared.browser, shared.server, { locale: 'de-DE', time: at('08:41:27'), paused: true }),
    async (c) => {
      const { page } = c;
      const zoneLabel = () => page.locator('#btn-zone span').textContent();
      assert.equal(await zoneLabel(), catalogs.de['controls.zone'], 'German, as the system speaks');
      assert.equal(await page.evaluate(() => document.documentElement.lang), 'de');
      // 24 hours, as German writes times.
      assert.equal(await page.locator('#clock-hh').textContent(), '08');

      await (await control(page, 'btn-lang')).click();
      const choice = page.locator('#lang-choice');
      assert.equal(
        await page.getAttribute('#lang-opt-system', 'aria-selected'),
        'true',
        'the system language is chosen'
      );
      const names = await choice.locator('[role="option"] .own').allTextContents();
      assert.equal(names.length, 18);
      assert.ok(names.includes('English') && names.includes('日本語') && names.includes('العربية'));
      await Promise.all([page.waitForEvent('load'), page.click('#lang-opt-en')]);
      await page.waitForFunction(() => document.documentElement.dataset.ready === '1');
      assert.equal(await zoneLabel(), 'Time zone');
      assert.equal(await page.evaluate(() => document.documentElement.lang), 'en');
      // The date is English as German systems write it, or as English has it; never German.
      assert.doesNotMatch(await page.locator('#date-line').textContent(), /Donnerstag|Juni/);

      await (await control(page, 'btn-lang')).click();
      await Promise.all([page.waitForEvent('load'), page.click('#lang-opt-system')]);
      await page.waitForFunction(() => document.documentElement.dataset.ready === '1');
      assert.equal(await zoneLabel(), catalogs.de['controls.zone']);
      assert.deepEqual(c.errors, []);

      // A catalogue that cannot be read: the page starts in English all the same.
      await page.route('**/i18n/de.js', (route) => route.abort());
      await page.reload();
      await page.waitForFunction(() => document.documentElement.dataset.ready === '1');
      assert.equal(await zoneLabel(), 'Time zone');
      assert.equal(await page.evaluate(() => document.documentElement.lang), 'en');
    }
  );
});

test('right to left: the controls, the dialogs and the zone panel mirror; the digits keep their order', async () => {
  for (const lang of ['ar', 'he']) {
    await withClock(
      openClock(shared.browser, shared.server, {
        locale: 'en-GB',
        storage: prefs({ lang, hour12: false }),
        query: 'tz=Asia/Tokyo',
        time: at('08:41:27'),
        paused: true,
      }),
      async (c) => {
        const { page } = c;
        const box = (sel) => page.locator(sel).evaluate((e) => e.getBoundingClientRect().toJSON());
        assert.equal(await page.evaluate(() => document.documentElement.dir), 'rtl', lang);
        const [hh, mm, ss] = [await box('#clock-hh'), await box('#clock-mm'), await box('#clock-ss')];
        assert.ok(hh.right <= mm.left && mm.right <= ss.left, `${lang}: hours, minutes, seconds from left to right`);
        // The first control sits at the right end of the row.
        const [first, last] = [await box('#btn-24h'), await box('#btn-full')];
        assert.ok(first.left > last.left, `${lang}: controls start at the right`);
        // The zone panel's place name comes first, on the right.
        const [place, offset] = [await box('#zone-place'), await box('#zone-offset')];
        assert.ok(place.left > offset.left, `${lang}: zone panel from the right`);
        // In a dialog, the labels stand at the right and the buttons at the left.
        await (await control(page, 'btn-dim')).click();
        const [card, label, close] = [
          await box('#dimming .card'),
          await box('label[for="dim-on"]'),
          await box('#dim-close'),
        ];
        assert.ok(card.right - label.right < label.left - card.left, `${lang}: labels at the right`);
        assert.ok(close.left - card.left < card.right - close.right, `${lang}: buttons at the left`);
        assert.deepEqual(c.errors, []);
      }
    );
  }
});
