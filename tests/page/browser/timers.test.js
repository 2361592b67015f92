'use strict';
// Timers on the page, with its fake clock: typed and preset durations, errors beside the field,
// the keys, the timer in view and the small ones beside the clock, an end that rings as an alarm
// does, and what a reload or a restart finds.
const { test } = require('node:test');
const assert = require('node:assert/strict');
const { sharedBrowser, openClock, storedValue } = require('./helpers/page.js');

const shared = sharedBrowser();

const T0 = Date.parse('2024-06-10T09:00:00+02:00');
const MIN = 60 * 1000;

const view = (page) => page.locator('#timers-view');
const duration = (page) => page.getByLabel('Duration', { exact: true });
const bigDigits = (page) => view(page).locator('.timer-digits');
const items = (page) => view(page).locator('.timer-item');
const ringing = (page) => page.getByRole('alertdialog');
const stored = async (page) => JSON.parse((await storedValue(page, 'tavrin.timers')) || 'null');

function open(options = {}) {
  return openClock(shared.browser, shared.server, { time: T0, paused: true, ...options });
}

test('typed durations start a timer; what is not one is said beside the field and changes nothing', async () => {
  const c = await open();
  const { page } = c;
  try {
    await page.keyboard.press('t');
    await view(page).waitFor();
    assert.equal(await page.evaluate(() => document.activeElement.id), 'timer-duration');
    for (const [text, message] of [
      ['', /Enter a duration/],
      ['soon', /not a duration/],
      ['0:00', /at least one second/],
      ['200h', /at most 99 hours/],
    ]) {
      await duration(page).fill(text);
      await page.keyboard.press('Enter');
      assert.match(await page.locator('#timer-duration-error').innerText(), message, text);
      assert.equal(await duration(page).getAttribute('aria-invalid'), 'true');
      assert.equal(await items(page).count(), 0, `${text}: no timer`);
    }
    assert.equal(await stored(page), null, 'nothing stored');

    await duration(page).fill('1h 30m');
    await page.getByLabel('Name (optional)').fill('Bread');
    await page.keyboard.press('Enter');
    assert.equal(await page.locator('#timer-duration-error').isVisible(), false);
    assert.equal(await bigDigits(page).innerText(), '1:30:00');
    assert.equal(await view(page).locator('.timer-name').innerText(), 'Bread');
    await page.clock.runFor(61 * 1000);
    assert.equal(await bigDigits(page).innerText(), '1:28:59');
    const s = await stored(page);
    assert.deepEqual(
      s.map((x) => [x.name, x.state, x.endsAt]),
      [['Bread', 'running', T0 + 90 * MIN]],
      'stored by its end time'
    );
    assert.deepEqual(c.errors, []);
  } finally {
    await c.close();
  }
});

test('presets and keys: Space pauses and resumes, + adds a minute, R resets, Delete removes', async () => {
  const c = await open();
  const { page } = c;
  try {
    await page.keyboard.press('t');
    await view(page).getByRole('button', { name: '5 min', exact: false }).first().click();
    assert.equal(await bigDigits(page).innerText(), '5:00');
    await page.clock.runFor(10 * 1000);
    assert.equal(await bigDigits(page).innerText(), '4:50');
    await page.keyboard.press(' ');
    assert.match(await view(page).locator('.timer-state').innerText(), /Paused/);
    await page.clock.runFor(60 * 1000);
    assert.equal(await bigDigits(page).innerText(), '4:50', 'a paused timer stands');
    await page.keyboard.press(' ');
    await page.keyboard.press('+');
    assert.equal(await bigDigits(page).innerText(), '5:50');
    await page.keyboard.press('r');
    assert.equal(await bigDigits(page).innerText(), '5:00');
    assert.match(await view(page).locator('.timer-state').innerText(), /Ready/);
    // The ring shows what has passed: none after a reset.
    assert.equal(Number(await view(page).locator('.bar').getAttribute('stroke-dashoffset')), 0);
    await page.keyboard.press('Delete');
    assert.equal(await items(page).count(), 0);
    assert.deepEqual(await stored(page), []);
  } finally {
    await c.close();
  }
});

test('a running timer shows small beside the clock; clicking it brings the timer into view', async () => {
  const c = await open();
  const { page } = c;
  try {
    await page.keyboard.press('t');
    await duration(page).fill('3');
    await page.keyboard.press('Enter');
    await page.keyboard.press('Escape');
    await view(page).waitFor({ state: 'hidden' });
    const chip = page.locator('#timer-chips button');
    assert.match(await chip.innerText(), /^3 mins? timer\n3:00$/, 'unnamed: its length in Intl units');
    await page.clock.runFor(2 * 1000);
    assert.match(await chip.innerText(), /2:58/);
    await chip.click();
    await view(page).waitFor();
    assert.equal(await bigDigits(page).innerText(), '2:58');
  } finally {
    await c.close();
  }
});

test('an end rings as an alarm does: the program is told, the name is spoken once; +1 min, then Stop', async () => {
  const c = await open();
  const { page } = c;
  try {
    await page.keyboard.press('t');
    await duration(page).fill('1');
    await page.getByLabel('Name (optional)').fill('Tea');
    await page.keyboard.press('Enter');
    await page.keyboard.press('Escape');
    const alarmPosts = async () => (await c.posted()).filter((m) => m === 'alarm').length;
    await page.clock.runFor(59 * 1000);
    assert.equal(await ringing(page).count(), 0);
    assert.equal(await page.locator('#timer-announce').innerText(), '', 'no ticking read out');
    await page.clock.runFor(1500);
    await ringing(page).waitFor();
    assert.equal(await alarmPosts(), 1);
    assert.equal(await ringing(page).getByRole('heading').innerText(), 'Tea');
    assert.match(await ringing(page).innerText(), /Time is up/);
    assert.equal(await page.locator('#timer-announce').innerText(), 'Tea: time is up.');
    assert.equal(await page.locator('#timer-announce').getAttribute('aria-live'), 'assertive');

    await page.keyboard.press('s');
    await ringing(page).waitFor({ state: 'detached' });
    await page.clock.runFor(59 * 1000);
    assert.equal(await ringing(page).count(), 0);
    await page.clock.runFor(1500);
    await ringing(page).waitFor();
    assert.equal(await alarmPosts(), 2);
    await ringing(page).getByRole('button', { name: /^Stop/ }).click();
    await ringing(page).waitFor({ state: 'detached' });
    const s = await stored(page);
    assert.deepEqual(
      s.map((x) => [x.state, x.left]),
      [['idle', MIN]],
      'stopped: set again to its length'
    );
  } finally {
    await c.close();
  }
});

test('across a reload: a running timer runs on; one that ended while closed shows when, and never rings', async () => {
  const running = {
    v: 1,
    id: 't1',
    name: 'Pasta',
    duration: 10 * MIN,
    state: 'running',
    total: 10 * MIN,
    endsAt: T0 + 4 * MIN,
  };
  const old = {
    v: 1,
    id: 't2',
    name: 'Oven',
    duration: 30 * MIN,
    state: 'running',
    total: 30 * MIN,
    endsAt: T0 - 3 * 3600 * 1000,
  };
  const c = await open({ storage: { 'tavrin.timers': JSON.stringify([running, old]) } });
  const { page } = c;
  try {
    await page.keyboard.press('t');
    await view(page).waitFor();
    assert.equal(await bigDigits(page).innerText(), '4:00');
    const oven = items(page).filter({ hasText: 'Oven' });
    assert.match(await oven.innerText(), /Ended at 06:00/);
    await page.clock.runFor(5000);
    assert.equal(await ringing(page).count(), 0);
    assert.deepEqual(
      (await c.posted()).filter((m) => m === 'alarm'),
      []
    );
    await page.reload();
    await page.waitForFunction(() => document.documentElement.dataset.ready === '1');
    await page.keyboard.press('t');
    assert.equal(await bigDigits(page).innerText(), '3:55');
  } finally {
    await c.close();
  }
});

test('a stored list that cannot be read is reported and left as it was', async () => {
  const broken = '[{"v":1,"id":"t1"';
  const c = await open({ storage: { 'tavrin.timers': broken } });
  const { page } = c;
  try {
    await page.keyboard.press('t');
    assert.match(await view(page).locator('.timer-notice').innerText(), /cannot be read/);
    await duration(page).fill('5');
    await page.keyboard.press('Enter');
    assert.equal(await items(page).count(), 1, 'timers still work');
    assert.equal(await storedValue(page, 'tavrin.timers'), broken);
  } finally {
    await c.close();
  }
});
