'use strict';
// A resize (leaving full screen does one) puts a focus that was lost back inside whatever holds
// it: each dialog, the alarms view and the ringing view, each from its own part.
const { test } = require('node:test');
const assert = require('node:assert/strict');
const { sharedBrowser, openClock, ui, withClock } = require('./helpers/page.js');
const { alarmsUi, storedAlarm, openPausedAt } = require('./alarm-helpers.js');

const shared = sharedBrowser();

const at = (hhmmss) => Date.parse(`2024-06-10T${hhmmss}+02:00`);
const language = (page) => page.getByRole('dialog', { name: 'Language' });

const holders = [
  { name: 'alarms view', open: (page) => page.evaluate(() => window.tavrinKey('alarms')), shown: alarmsUi.dialog },
  { name: 'zone picker', open: (page) => page.evaluate(() => window.tavrinKey('timezone')), shown: ui.picker },
  { name: 'night dimming', open: (page) => ui.dimButton(page).click(), shown: ui.dimDialog },
  { name: 'language', open: (page) => page.keyboard.press('F2'), shown: language },
  { name: 'key help', open: (page) => page.keyboard.press('?'), shown: ui.help },
  {
    name: 'ringing view',
    alarm: true,
    open: async (page) => {
      await page.clock.runFor(3000);
      await alarmsUi.ringing(page).waitFor();
    },
    shown: alarmsUi.ringing,
  },
];

test('a resize puts a lost focus back inside the open dialog or the ringing view', async (t) => {
  for (const h of holders) {
    await t.test(h.name, async () => {
      const options = { query: 'ab=1', viewport: { width: 1920, height: 1080 } };
      const opening = h.alarm
        ? openPausedAt(shared.browser, shared.server, at('07:29:58'), {
            ...options,
            alarms: JSON.stringify([storedAlarm({ handled: at('07:00:00') })]),
          })
        : openClock(shared.browser, shared.server, { ...options, time: new Date(at('09:15:00')), paused: true });
      await withClock(opening, async ({ page }) => {
        if (h.alarm) await page.waitForFunction(() => window.__tavrinPosted.includes('getalarms'));
        await h.open(page);
        await h.shown(page).waitFor();
        await page.evaluate(() => document.activeElement && document.activeElement.blur());
        assert.equal(await h.shown(page).evaluate((e) => e.contains(document.activeElement)), false, 'lost first');
        await page.setViewportSize({ width: 1100, height: 820 });
        await page.waitForFunction(() => document.documentElement.dataset.fit === '1100x820');
        await page.waitForFunction((e) => e.contains(document.activeElement), await h.shown(page).elementHandle(), {
          timeout: 5000,
        });
      });
    });
  }
});
