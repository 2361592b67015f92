'use strict';
// What a screen reader hears by itself: a ring, with its time and label, in an assertive region
// that only the ring writes; and, only when the user asks with I, the time and the next alarm in a
// polite region. Never the ticking clock.
const { test } = require('node:test');
const assert = require('node:assert/strict');
const { sharedBrowser, withClock } = require('./helpers/page.js');
const { alarmsUi: ui, storedAlarm, openPausedAt } = require('./alarm-helpers.js');

const shared = sharedBrowser();

const at = (hhmmss) => Date.parse(`2024-06-10T${hhmmss}+02:00`);
const MIN = 60 * 1000;

// Counts every change to the two regions from now on, and what each said last.
async function watchRegions(page) {
  await page.evaluate(() => {
    window.__regionWrites = { 'ring-announce': [], 'read-out': [] };
    for (const id of Object.keys(window.__regionWrites)) {
      const region = document.getElementById(id);
      new MutationObserver(() => window.__regionWrites[id].push(region.textContent)).observe(region, {
        childList: true,
        characterData: true,
        subtree: true,
      });
    }
  });
  return () => page.evaluate(() => JSON.parse(JSON.stringify(window.__regionWrites)));
}

async function open(alarms, time, options = {}) {
  const clock = await openPausedAt(shared.browser, shared.server, time, { alarms: JSON.stringify(alarms), ...options });
  await clock.page.waitForFunction(() => window.__tavrinPosted.includes('getalarms'));
  return clock;
}

test('a ring is read out at once with its time and label, by a region only the ring writes', async (t) => {
  const tea = {
    v: 1,
    id: 't1',
    name: 'Tea',
    duration: 5 * MIN,
    state: 'running',
    total: 5 * MIN,
    endsAt: at('07:30:01'),
  };
  const cases = [
    ['an alarm with a label', [storedAlarm({ handled: at('07:00:00') })], {}, ['Alarm 07:30: Wake up']],
    ['an alarm without one', [storedAlarm({ handled: at('07:00:00'), label: '' })], {}, ['Alarm 07:30']],
    [
      'an alarm and a timer at once',
      [storedAlarm({ handled: at('07:00:00') })],
      { storage: { 'tavrin.timers': JSON.stringify([tea]) } },
      // Only what begins: the alarm, then the timer a second later.
      ['Alarm 07:30: Wake up', 'Tea: time is up.'],
    ],
  ];
  for (const [name, alarms, options, heard] of cases) {
    await t.test(name, async () => {
      await withClock(open(alarms, at('07:29:00'), options), async (clock) => {
        const { page } = clock;
        const region = page.locator('#ring-announce');
        assert.equal(await region.getAttribute('aria-live'), 'assertive');
        const writes = await watchRegions(page);
        // A minute of the clock ticking: nothing is said.
        await page.clock.runFor(58000);
        assert.deepEqual(await writes(), { 'ring-announce': [], 'read-out': [] });
        await page.clock.runFor(3500);
        await ui.ringing(page).waitFor();
        assert.deepEqual((await writes())['ring-announce'], heard);
        assert.equal(await page.locator('[aria-live="assertive"]').count(), 1, 'one assertive region in the page');
        // The ring's clock goes on while it rings; the region stays as it was, and is emptied at the end.
        await page.clock.runFor(2 * MIN);
        assert.deepEqual((await writes())['ring-announce'], heard);
        await page.keyboard.press('Enter');
        await ui.ringing(page).waitFor({ state: 'hidden' });
        assert.equal(await region.textContent(), '');
        assert.deepEqual((await writes())['read-out'], []);
        assert.deepEqual(clock.errors, []);
      });
    });
  }
});

test('I reads out the time and the next alarm, only when pressed, and not over a dialog or into a field', async () => {
  await withClock(open([storedAlarm({ handled: at('07:00:00') })], at('09:15:20')), async (clock) => {
    const { page } = clock;
    const region = page.locator('#read-out');
    assert.equal(await region.getAttribute('aria-live'), 'polite');
    const writes = await watchRegions(page);
    await page.clock.runFor(2 * MIN);
    assert.deepEqual(await writes(), { 'ring-announce': [], 'read-out': [] }, 'nothing read out by itself');
    const said = 'It is 09:17. Alarm Tue 07:30, in 22 hrs, 13 mins';
    await page.keyboard.press('i');
    await page.keyboard.press('Shift+I');
    assert.deepEqual((await writes())['read-out'], [said, said], 'each press is read out, the same words too');
    // Over the alarms dialog, and in its fields, I is a letter.
    await page.evaluate(() => window.tavrinKey('alarms'));
    await ui.dialog(page).waitFor();
    await page.keyboard.press('i');
    await page.keyboard.press('Enter');
    await ui.label(page).focus();
    await page.keyboard.type('Hi');
    assert.equal(await ui.label(page).inputValue(), 'Wake upHi');
    assert.deepEqual((await writes())['read-out'], [said, said]);
    assert.deepEqual(clock.errors, []);
  });
});

test('with no alarm I says so, and the key help lists I', async () => {
  await withClock(open([], at('09:15:20')), async (clock) => {
    const { page } = clock;
    await page.keyboard.press('i');
    assert.equal(await page.locator('#read-out').textContent(), 'It is 09:15. No alarm is set.');
    await page.keyboard.press('?');
    const help = page.getByRole('dialog', { name: 'Keys', exact: true });
    await help.waitFor();
    assert.match(await help.innerText(), /I\s+Read out the time and the next alarm/);
    assert.deepEqual(clock.errors, []);
  });
});
