'use strict';
// Night dimming to the minute, at a brightness the user picks with a preview, in a dialog whose
// controls stay dark.
const { test } = require('node:test');
const assert = require('node:assert/strict');
const { sharedBrowser, openClock, storedValue, ui, withClock } = require('./helpers/page.js');

const shared = sharedBrowser();

const PREFS = 'tavrin.clock.prefs';
const dimmed = (page) => page.evaluate(() => document.documentElement.classList.contains('dim'));
const stored = async (page) => JSON.parse(await storedValue(page, PREFS)).dim;
const colour = (locator) => locator.evaluate((e) => getComputedStyle(e).color);
const level = (page) => page.getByLabel('Brightness');
const preview = (page) => page.locator('#dim-preview-time');

test("from and until take minutes, in the clock's 12- or 24-hour form", async (t) => {
  const cases = [
    // [locale, from typed, until typed, shown back, stored]
    ['en-GB', '22:30', '6:45', ['22:30', '06:45'], ['22:30', '06:45']],
    ['en-US', '10:30 pm', '6.45am', ['10:30 PM', '6:45 AM'], ['22:30', '06:45']],
  ];
  for (const [locale, from, until, shown, want] of cases) {
    await t.test(locale, async () => {
      await withClock(
        openClock(shared.browser, shared.server, {
          locale,
          time: new Date('2024-06-10T22:29:50+02:00'),
          paused: true,
        }),
        async (clock) => {
          const { page } = clock;
          await ui.dimButton(page).click();
          await ui.dimEnabled(page).check();
          await ui.dimFrom(page).fill(from);
          await ui.dimUntil(page).fill(until);
          await ui.dimUntil(page).press('Enter');
          assert.deepEqual([(await stored(page)).from, (await stored(page)).until], want);
          assert.deepEqual([await ui.dimFrom(page).inputValue(), await ui.dimUntil(page).inputValue()], shown);
          await ui.dimClose(page).click();
          assert.equal(await dimmed(page), false, 'not yet at 22:29:50');
          await page.clock.runFor(10000);
          assert.equal(await dimmed(page), true, 'dim from 22:30:00');
          await page.clock.fastForward('08:30:00');
          assert.equal(await dimmed(page), false, 'bright again from 06:45');
          assert.deepEqual(clock.errors, []);
        }
      );
    });
  }
});

test('a time that cannot be read is shown as wrong, and nothing is stored', async () => {
  await withClock(
    openClock(shared.browser, shared.server, {
      time: new Date('2024-06-10T12:00:00+02:00'),
      paused: true,
      storage: { [PREFS]: JSON.stringify({ dim: { on: true, from: '22:00', until: '07:00' } }) },
    }),
    async (clock) => {
      const { page } = clock;
      await ui.dimButton(page).click();
      await ui.dimFrom(page).fill('25:00');
      await ui.dimFrom(page).press('Enter');
      assert.equal(await ui.dimFrom(page).getAttribute('aria-invalid'), 'true');
      assert.match(await page.locator('#dim-error').textContent(), /22:30/);
      assert.equal((await stored(page)).from, '22:00');
    }
  );
});

test('the brightness: the preview shows it as it moves, the dimmed clock takes it', async () => {
  await withClock(
    openClock(shared.browser, shared.server, {
      time: new Date('2024-06-10T23:00:00+02:00'),
      paused: true,
      storage: { [PREFS]: JSON.stringify({ dim: { on: true, from: '22:00', until: '07:00' } }) },
    }),
    async (clock) => {
      const { page } = clock;
      assert.equal(await dimmed(page), true);
      await ui.dimButton(page).click();
      assert.equal(await level(page).inputValue(), '40');
      assert.equal(await preview(page).textContent(), '23:00');
      const at40 = await colour(preview(page));
      assert.equal(at40, await colour(ui.minutes(page)), 'the preview is the clock as it dims');
      await level(page).fill('15');
      const at15 = await colour(preview(page));
      assert.notEqual(at15, at40);
      assert.equal(await page.locator('#dim-level-value').textContent(), '15%');
      await level(page).dispatchEvent('change');
      assert.equal((await stored(page)).level, 15);
      await ui.dimClose(page).click();
      assert.equal(await colour(ui.minutes(page)), at15, 'the clock dims to the chosen level');
    }
  );
});

test('every control of the dialog keeps the dark theme, drop-down lists included', async () => {
  await withClock(
    openClock(shared.browser, shared.server, {
      time: new Date('2024-06-10T12:00:00+02:00'),
      paused: true,
    }),
    async (clock) => {
      const { page } = clock;
      await ui.dimButton(page).click();
      await ui.dimEnabled(page).check();
      // A drop-down list as any dialog may hold one: it opens in the page's dark scheme.
      await page.evaluate(() => {
        const s = document.createElement('select');
        s.id = 'probe';
        s.add(new Option('x'));
        document.querySelector('#dimming .card').appendChild(s);
      });
      const looks = await page.evaluate(() =>
        Array.from(
          document.querySelectorAll(
            '#dimming input:not([type=checkbox]):not([type=range]), #dimming select, #dimming option, #dimming button'
          )
        ).map((e) => {
          const s = getComputedStyle(e);
          return { what: e.id || e.tagName, scheme: s.colorScheme, bg: s.backgroundColor, color: s.color };
        })
      );
      // Over the card (#121214): a faint fill counts as the card's colour showing through.
      const light = (c) => {
        const [r, g, b, a = 1] = c.match(/[\d.]+/g).map(Number);
        return [r, g, b].reduce((sum, v) => sum + a * v + (1 - a) * 18, 0) / 3;
      };
      for (const l of looks) {
        assert.equal(l.scheme, 'dark', `${l.what} uses the dark scheme`);
        assert.ok(light(l.bg) < 60, `${l.what}: dark background (${l.bg})`);
        assert.ok(light(l.color) > 180, `${l.what}: light text (${l.color})`);
      }
    }
  );
});
