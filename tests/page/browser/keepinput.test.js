'use strict';
// A reload the program starts on its own (the system's zone changed) asks the page first to keep
// what the user was typing: the alarm being edited, a timer's duration, the zone picker's search.
// The page puts it back after the load, once.
const { test } = require('node:test');
const assert = require('node:assert/strict');
const { sharedBrowser, openClock, ui, withClock } = require('./helpers/page.js');
const { alarmsUi, storedAlarm } = require('./alarm-helpers.js');

const shared = sharedBrowser();

async function reloadAsTheProgramDoes(page) {
  const kept = await page.evaluate(() => window.tavrinKeepInput && window.tavrinKeepInput());
  await page.reload();
  await page.waitForFunction(() => document.documentElement.dataset.ready === '1');
  return kept;
}

test('unsaved input comes back after the reload, in its dialog, and only once', async (t) => {
  const cases = [
    [
      'an alarm being edited',
      async (page) => {
        await page.evaluate(() => window.tavrinKey('alarms'));
        await alarmsUi.edit(page, '07:30 Wake up').click();
        await alarmsUi.time(page).fill('06:15');
        await alarmsUi.label(page).fill('Half typed');
        await alarmsUi.day(page, 'Saturday').check();
      },
      async (page) => {
        await alarmsUi.editor(page).waitFor();
        assert.equal(await alarmsUi.time(page).inputValue(), '06:15');
        assert.equal(await alarmsUi.label(page).inputValue(), 'Half typed');
        assert.equal(await alarmsUi.day(page, 'Saturday').isChecked(), true);
        assert.equal(await alarmsUi.day(page, 'Monday').isChecked(), true);
        // Still unsaved input: a stray shortcut does not throw it away.
        assert.equal(await alarmsUi.editor(page).getAttribute('data-changed'), '1');
      },
      async (page) => (await alarmsUi.editor(page).count()) === 0,
    ],
    [
      "a timer's duration",
      async (page) => {
        await page.keyboard.press('t');
        await page.getByLabel('Duration', { exact: true }).fill('12m');
      },
      async (page) => {
        assert.equal(await page.getByLabel('Duration', { exact: true }).inputValue(), '12m');
      },
      async (page) => !(await page.locator('#timers-view').isVisible()),
    ],
    [
      "the zone picker's search",
      async (page) => {
        await ui.zoneButton(page).click();
        await ui.pickerSearch(page).fill('Kolk');
      },
      async (page) => {
        await ui.picker(page).waitFor();
        assert.equal(await ui.pickerSearch(page).inputValue(), 'Kolk');
        await ui
          .pickerOption(page, /Kolkata/)
          .first()
          .waitFor();
      },
      async (page) => !(await ui.picker(page).isVisible()),
    ],
  ];
  for (const [name, type, check, gone] of cases) {
    await t.test(name, async () => {
      await withClock(
        openClock(shared.browser, shared.server, {
          alarms: JSON.stringify([storedAlarm({})]),
          // Far from the stored alarm's 07:30: on the real clock it rang over the dialogs for the
          // minutes after 07:30 each morning.
          time: '2026-03-02T12:00:00+01:00',
        }),
        async (c) => {
          const { page } = c;
          await page.waitForFunction(() => window.__tavrinPosted.includes('getalarms'));
          await type(page);
          assert.equal(await reloadAsTheProgramDoes(page), true, 'the page said it keeps nothing');
          await check(page);
          // Kept for one load only.
          await page.reload();
          await page.waitForFunction(() => document.documentElement.dataset.ready === '1');
          await page.waitForFunction(() => window.__tavrinPosted.includes('getalarms'));
          assert.equal(await gone(page), true, 'the input came back a second time');
        }
      );
    });
  }
});

test('nothing typed: nothing kept, nothing opened', async () => {
  await withClock(openClock(shared.browser, shared.server), async (c) => {
    const { page } = c;
    await page.evaluate(() => window.tavrinKey('alarms'));
    await alarmsUi.newAlarm(page);
    assert.equal(await reloadAsTheProgramDoes(page), false);
    assert.equal(await alarmsUi.dialog(page).count(), 0);
  });
});
