'use strict';
// The alarms view: adding, editing, switching, skipping and deleting alarms, what reaches the
// program's store, and the lists it must not overwrite.
const { test } = require('node:test');
const assert = require('node:assert/strict');
const { sharedBrowser, withClock } = require('./helpers/page.js');
const { alarmsUi: ui, storedLists, lastStored, storedAlarm, openPausedAt } = require('./alarm-helpers.js');

const shared = sharedBrowser();

// Monday 10 June 2024, 12:00 in Paris; the clock stands still unless a test moves it.
const NOON = '2024-06-10T12:00:00+02:00';

async function openAlarms(options = {}) {
  const clock = await openPausedAt(shared.browser, shared.server, NOON, options);
  if (options.program !== false) await clock.page.waitForFunction(() => window.__tavrinPosted.includes('getalarms'));
  // The program calls this on Ctrl+A.
  await clock.page.evaluate(() => window.tavrinKey('alarms'));
  await ui.dialog(clock.page).waitFor();
  return clock;
}

test('keyboard alone: add a weekly alarm, and Esc closes the view', async () => {
  await withClock(openAlarms(), async (clock) => {
    const { page } = clock;
    // With no alarm yet the view opens on a new one, its time ready for typing.
    await page.waitForFunction(() => document.activeElement && document.activeElement.id === 'alarm-time');
    await page.keyboard.type('6:45 am');
    await page.keyboard.press('Tab');
    await page.keyboard.type('Gym');
    await page.keyboard.press('Tab');
    await page.keyboard.press('Space'); // Monday
    await page.keyboard.press('Tab');
    await page.keyboard.press('Tab');
    await page.keyboard.press('Space'); // Wednesday
    await page.keyboard.press('Enter'); // submits the form
    await clock.waitForPost(/^alarms:/);
    const [alarm] = await lastStored(clock);
    assert.deepEqual(
      {
        time: alarm.time,
        label: alarm.label,
        days: alarm.days,
        enabled: alarm.enabled,
        snooze: alarm.snooze,
        v: alarm.v,
      },
      { time: '06:45', label: 'Gym', days: [1, 3], enabled: true, snooze: 10, v: 1 }
    );
    assert.equal(alarm.handled, Date.parse(NOON));
    await assert.doesNotReject(ui.rows(page).filter({ hasText: 'Gym' }).waitFor());
    assert.match(await ui.rows(page).innerText(), /06:45[\s\S]*Mon, Wed[\s\S]*Next: Wed 12 Jun, 06:45/);
    assert.equal(await page.evaluate(() => document.activeElement.getAttribute('aria-label')), 'Edit 06:45 Gym');

    // Tab stays inside the view.
    for (let i = 0; i < 8; i++) {
      await page.keyboard.press('Tab');
      assert.ok(await ui.dialog(page).evaluate((d) => d.contains(document.activeElement)), `Tab ${i}`);
    }
    await page.keyboard.press('Escape');
    await ui.dialog(page).waitFor({ state: 'detached' });
    assert.equal(await page.evaluate(() => document.querySelector('#alarms-layer').textContent), '');
  });
});

test('edit keeps the id, delete removes, the switch and skip-next are stored', async () => {
  const alarms = JSON.stringify([
    storedAlarm({ id: 'a1', time: '07:30', label: 'Work', days: [1, 2, 3, 4, 5] }),
    storedAlarm({ id: 'k7', time: '09:00', label: 'Bins', days: [4], snooze: 5 }),
  ]);
  await withClock(openAlarms({ alarms }), async (clock) => {
    const { page } = clock;
    await ui.edit(page, '07:30 Work').click();
    assert.equal(await ui.time(page).inputValue(), '07:30');
    assert.equal(await ui.day(page, 'Friday').isChecked(), true);
    await ui.time(page).fill('7:15');
    await ui.label(page).fill('Early shift');
    await ui.day(page, 'Friday').uncheck();
    await ui.snooze(page).fill('30');
    await ui.save(page).click();
    await clock.waitForPost(/^alarms:/);
    let list = await lastStored(clock);
    assert.deepEqual(
      list.map((a) => [a.id, a.time, a.label, a.days, a.snooze]),
      [
        ['a1', '07:15', 'Early shift', [1, 2, 3, 4], 30],
        ['k7', '09:00', 'Bins', [4], 5],
      ]
    );
    assert.equal(list[0].handled, Date.parse(NOON), 'a moved alarm counts from the edit');

    await ui.enabled(page, '09:00 Bins').uncheck();
    list = await lastStored(clock);
    assert.equal(list[1].enabled, false);
    assert.equal(await ui.enabled(page, '09:00 Bins').evaluate((e) => e === document.activeElement), true);
    assert.match(await ui.rows(page).nth(1).innerText(), /Off/);
    await ui.enabled(page, '09:00 Bins').check();
    assert.equal((await lastStored(clock))[1].enabled, true);

    await ui.skip(page, '07:15 Early shift').click();
    assert.equal((await lastStored(clock))[0].skipNext, '2024-06-11');
    assert.match(await ui.rows(page).first().innerText(), /Skipping Tue 11 Jun, 07:15\. Next: Wed 12 Jun, 07:15/);
    await ui.unskip(page, '07:15 Early shift').click();
    assert.equal((await lastStored(clock))[0].skipNext, null);

    await ui.remove(page, '07:15 Early shift').click();
    list = await lastStored(clock);
    assert.deepEqual(
      list.map((a) => a.id),
      ['k7']
    );
    assert.equal(await ui.rows(page).count(), 1);
    assert.deepEqual(clock.errors, []);
  });
});

test('wrong input is explained and nothing is stored', async () => {
  await withClock(openAlarms(), async (clock) => {
    const { page } = clock;
    await ui.newAlarm(page);
    for (const [time, snooze, field, text] of [
      ['25:00', '10', 'time', /Enter a time/],
      ['', '10', 'time', /Enter a time/],
      ['7:00', '0', 'snooze', /1 to 30 minutes/],
      ['7:00', '31', 'snooze', /1 to 30 minutes/],
    ]) {
      await ui.time(page).fill(time);
      await ui.snooze(page).fill(snooze);
      await ui.save(page).click();
      const input = field === 'time' ? ui.time(page) : ui.snooze(page);
      assert.equal(await input.getAttribute('aria-invalid'), 'true', `${time} ${snooze}`);
      assert.ok(await input.evaluate((e) => e === document.activeElement));
      const described = await input.getAttribute('aria-describedby');
      assert.match(await page.locator(`#${described}`).innerText(), text);
    }
    assert.deepEqual(await storedLists(clock), []);
    await ui.cancel(page).click();
    assert.equal(await ui.editor(page).count(), 0);
  });
});

test('a label is shown as text, never as markup', async () => {
  const label = '<img src=x onerror=alert(1)>';
  await withClock(
    openAlarms({
      alarms: JSON.stringify([storedAlarm({ label, time: '12:00', days: [], handled: Date.parse(NOON) - 1000 })]),
    }),
    async (clock) => {
      const { page } = clock;
      let dialogs = 0;
      page.on('dialog', (d) => {
        dialogs += 1;
        d.dismiss();
      });
      await assert.doesNotReject(ui.rows(page).first().waitFor());
      assert.equal(await page.locator('#alarms-layer img').count(), 0);
      assert.equal(await ui.rows(page).first().locator('.alarm-label').textContent(), label);
      // It rang at 12:00: the ringing view shows it the same way.
      await ui.ringing(page).waitFor();
      assert.equal(await ui.ringTitle(page).textContent(), label);
      assert.equal(await page.locator('#alarms-layer img').count(), 0);
      assert.equal(dialogs, 0);
    }
  );
});

test('an edit that would make the list too long is refused with a message; nothing longer is posted', async () => {
  const base = storedAlarm({ label: '', handled: Date.parse(NOON) });
  // Fill the list with one long label so that a second alarm fits only with a short label; sizes
  // count the widest values later rings can write.
  const widest = (fields) =>
    JSON.stringify({
      ...base,
      enabled: false,
      skipNext: '9999-12-31',
      snoozeUntil: 9999999999999,
      handled: 9999999999999,
      missed: 9999999999999,
      ringing: { at: 9999999999999, since: 9999999999999, source: 'schedule' },
      ...fields,
    }).length;
  const second = widest({ id: 'a2', time: '08:00', label: 'Short', days: [] }) + 1;
  const label = 'z'.repeat(32767 - 2 - widest({}) - second - 10);
  await withClock(openAlarms({ alarms: JSON.stringify([{ ...base, label }]) }), async (clock) => {
    const { page } = clock;
    await ui.newAlarm(page);
    await ui.time(page).fill('08:00');
    await ui.label(page).fill('A label long enough to pass the limit of the stored list');
    await ui.save(page).click();
    await assert.doesNotReject(
      ui
        .message(page)
        .filter({ hasText: /Not saved/ })
        .waitFor()
    );
    assert.match(await ui.message(page).innerText(), /32,767/);
    assert.equal(await ui.editor(page).count(), 1, 'the editor stays open with the text');
    assert.equal((await storedLists(clock)).length, 0);

    await ui.label(page).fill('Short');
    await ui.save(page).click();
    await clock.waitForPost(/^alarms:/);
    const posted = (await clock.posted()).filter((m) => m.startsWith('alarms:'));
    assert.ok(posted.every((m) => m.length - 7 <= 32767));
    assert.equal((await lastStored(clock)).length, 2);
  });
});

test('a stored list that is not a JSON array is kept until the user replaces it', async (t) => {
  for (const stored of ['{"alarms":[{"time":"07:30"}]}', 'wake me at 7', '[{"v":1,"time":"07:30"']) {
    await t.test(stored, async () => {
      await withClock(openPausedAt(shared.browser, shared.server, NOON, { alarms: stored }), async (clock) => {
        const { page } = clock;
        await assert.doesNotReject(ui.blockedNotice(page).waitFor());
        assert.match(await ui.blockedNotice(page).innerText(), /cannot be read/);
        await page.clock.runFor(2 * 60 * 1000);
        await page.evaluate(() => window.tavrinKey('alarms'));
        assert.equal(await ui.raw(page).inputValue(), stored);
        assert.equal(await ui.add(page).isDisabled(), true);
        assert.deepEqual(await storedLists(clock), [], 'nothing posted before the user chose');
        assert.equal(await page.evaluate(() => sessionStorage.getItem('__tavrinStored')), stored);

        await ui.replace(page).click();
        await clock.waitForPost('alarms:[]');
        assert.equal(await ui.add(page).isDisabled(), false);
        assert.equal(await ui.blockedNotice(page).count(), 0);
      });
    });
  }
});

test('items of a newer version stay as written, in their place, through edits', async () => {
  const newer = { v: 3, id: 'n1', rule: 'FREQ=MONTHLY', label: 'Rent' };
  await withClock(
    openAlarms({
      alarms: JSON.stringify([newer, storedAlarm({ id: 'a1', extraFromLater: [1] }), 'by hand']),
    }),
    async (clock) => {
      const { page } = clock;
      assert.equal(await ui.rows(page).count(), 3);
      assert.match(await ui.rows(page).first().innerText(), /newer version/);
      await ui.edit(page, '07:30 Wake up').click();
      await ui.label(page).fill('Up');
      await ui.save(page).click();
      await clock.waitForPost(/^alarms:/);
      const list = await lastStored(clock);
      assert.deepEqual(list[0], newer);
      assert.equal(list[1].label, 'Up');
      assert.deepEqual(list[1].extraFromLater, [1]);
      assert.equal(list[2], 'by hand');
    }
  );
});

test('without the program the list lives in the browser and survives a reload', async () => {
  await withClock(openAlarms({ program: false }), async (clock) => {
    const { page } = clock;
    await ui.newAlarm(page);
    await ui.time(page).fill('21:30');
    await ui.label(page).fill('Read');
    await ui.save(page).click();
    await assert.doesNotReject(ui.rows(page).filter({ hasText: 'Read' }).waitFor());
    await page.reload();
    await page.waitForFunction(() => document.documentElement.dataset.ready === '1');
    await page.evaluate(() => window.tavrinKey('alarms'));
    await assert.doesNotReject(ui.rows(page).filter({ hasText: 'Read' }).waitFor());
    assert.equal(await page.evaluate(() => typeof window.tavrin), 'undefined');
  });
});
