'use strict';
// An automated accessibility check (axe-core) over each view of the page: no serious or critical
// finding. The ringing view is also checked for less motion and for a high-contrast theme.
const { test } = require('node:test');
const assert = require('node:assert/strict');
const { sharedBrowser, openClock, ui, withClock } = require('./helpers/page.js');
const { alarmsUi, storedAlarm, openPausedAt } = require('./alarm-helpers.js');

const AXE = require.resolve('axe-core/axe.min.js');

const shared = sharedBrowser();

const at = (hhmmss) => Date.parse(`2024-06-10T${hhmmss}+02:00`);
const ALARMS = [
  storedAlarm({ handled: at('07:00:00') }),
  storedAlarm({ id: 'a2', time: '09:00', label: 'Gym', enabled: false, days: [6] }),
];

// The serious and critical findings, as "rule: target" lines.
async function findings(page) {
  // The controls fade out a few seconds after the last mouse move; caught half-way through that
  // fade, their labels fail the contrast rule. Without transitions every element is either shown
  // or hidden while axe looks.
  await page.addStyleTag({ content: '*, *::before, *::after { transition: none !important; }' });
  // axe waits on timers: let the page's clock run.
  await page.clock.resume();
  await page.addScriptTag({ path: AXE });
  const result = await page.evaluate(() => window.axe.run(document, { resultTypes: ['violations'] }));
  return result.violations
    .filter((v) => v.impact === 'serious' || v.impact === 'critical')
    .flatMap((v) => v.nodes.map((n) => `${v.id} (${v.impact}): ${n.target.join(' ')}`));
}

test('no serious or critical finding in any view', async (t) => {
  const views = [
    // A focused control keeps the row shown, so its contrast is checked however long axe takes.
    ['the clock', (page) => ui.controls(page).getByRole('button').first().focus()],
    ['the alarms list', (page) => page.evaluate(() => window.tavrinKey('alarms'))],
    [
      'the alarm editor',
      async (page) => {
        await page.evaluate(() => window.tavrinKey('alarms'));
        await alarmsUi.edit(page, '07:30 Wake up').click();
      },
    ],
    [
      'the alarm editor with a date refused',
      async (page) => {
        await page.evaluate(() => window.tavrinKey('alarms'));
        await alarmsUi.edit(page, '07:30 Wake up').click();
        await alarmsUi.dialog(page).getByLabel('Or on a date (rings once)').fill('2024-06-20');
        await alarmsUi.save(page).click();
      },
    ],
    [
      'the holiday form with its errors',
      async (page) => {
        await page.evaluate(() => window.tavrinKey('alarms'));
        await alarmsUi.dialog(page).getByRole('button', { name: 'Set a holiday' }).click();
        await alarmsUi.dialog(page).getByRole('button', { name: 'Save holiday' }).click();
      },
    ],
    ['the zone picker', (page) => page.evaluate(() => window.tavrinKey('timezone'))],
    ['the dimming dialog', (page) => ui.dimButton(page).click()],
    ['the key help', (page) => page.keyboard.press('?')],
    [
      'the ringing view',
      async (page) => {
        await page.clock.runFor(at('07:30:01') - (await page.evaluate(() => Date.now())));
        await alarmsUi.ringing(page).waitFor();
      },
    ],
  ];
  for (const [name, show] of views) {
    await t.test(name, async () => {
      await withClock(
        openPausedAt(shared.browser, shared.server, at('07:29:50'), {
          alarms: JSON.stringify(ALARMS),
          query: 'ab=1&tz=Asia/Tokyo',
        }),
        async (clock) => {
          await clock.page.waitForFunction(() => window.__tavrinPosted.includes('getalarms'));
          await show(clock.page);
          assert.deepEqual(await findings(clock.page), []);
        }
      );
    });
  }
});

test('the ringing view does not flash for those who ask for less motion, and shows in high contrast', async (t) => {
  for (const media of [{ reducedMotion: 'reduce' }, { forcedColors: 'active' }]) {
    await t.test(JSON.stringify(media), async () => {
      await withClock(
        openPausedAt(shared.browser, shared.server, at('07:29:58'), {
          alarms: JSON.stringify(ALARMS),
        }),
        async (clock) => {
          const { page } = clock;
          await page.emulateMedia(media);
          await page.waitForFunction(() => window.__tavrinPosted.includes('getalarms'));
          await page.clock.runFor(3000);
          await alarmsUi.ringing(page).waitFor();
          const running = await page.evaluate(
            () => document.getAnimations().filter((a) => a.animationName === 'alarm-flash').length
          );
          assert.equal(running, 0, 'no flash');
          const buttons = await alarmsUi
            .ringing(page)
            .getByRole('button')
            .evaluateAll((bs) => bs.map((b) => parseFloat(getComputedStyle(b).borderTopWidth)));
          assert.ok(
            buttons.every((w) => w >= 1),
            'every button keeps a border'
          );
        }
      );
    });
  }
});

test('toggles keep on and off apart in a high-contrast theme', async () => {
  await withClock(
    openClock(shared.browser, shared.server, { time: new Date(at('09:00:00')), paused: true }),
    async (clock) => {
      const { page } = clock;
      await page.emulateMedia({ forcedColors: 'active' });
      const background = () => ui.analogButton(page).evaluate((e) => getComputedStyle(e).backgroundColor);
      const off = await background();
      await ui.analogButton(page).click();
      assert.notEqual(await background(), off);
    }
  );
});
