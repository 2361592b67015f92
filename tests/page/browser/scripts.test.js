'use strict';
// Right to left and other scripts: fields show the digits the page writes and take them back, the
// Language list is the page's own (styled, keyboard-operable, in both directions), and every
// language leaves a way back to that list that can be drawn and read.
const { test } = require('node:test');
const assert = require('node:assert/strict');
const { sharedBrowser } = require('./helpers/page.js');
const { lastStored, openPausedAt } = require('./alarm-helpers.js');

const shared = sharedBrowser();

// Monday 10 June 2024, 08:41 in Paris.
const MORNING = '2024-06-10T08:41:00+02:00';
const prefs = (p) => ({ 'tavrin.clock.prefs': JSON.stringify(p) });

async function openAlarms(options) {
  const clock = await openPausedAt(shared.browser, shared.server, MORNING, options);
  await clock.page.waitForFunction(() => window.__tavrinPosted.includes('getalarms'));
  await clock.page.evaluate(() => window.tavrinKey('alarms'));
  await clock.page.locator('.alarms-add').waitFor();
  return clock;
}

test('the snooze field writes the digits the page writes and takes them, or Western ones, back', async () => {
  const clock = await openAlarms({ locale: 'ar-EG', storage: prefs({ lang: 'ar' }) });
  const { page } = clock;
  try {
    await page.locator('.alarms-add').click();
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
  } finally {
    await clock.close();
  }
});
