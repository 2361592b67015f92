'use strict';
// What the page tells the program about the computer: the instant to wake it for, the ring for a
// notification and its answers, and what the program tells back (no wake-up, autostart, whether the
// system starts the clock for its alarms).
const { test } = require('node:test');
const assert = require('node:assert/strict');
const { sharedBrowser, withClock } = require('./helpers/page.js');
const { alarmsUi: ui, storedAlarm, openPausedAt } = require('./alarm-helpers.js');

const shared = sharedBrowser();

// Monday 10 June 2024 in Paris.
const at = (hhmmss) => Date.parse(`2024-06-10T${hhmmss}+02:00`);

const wakes = async (clock) => (await clock.posted()).filter((m) => m.startsWith('wake:'));
const rings = async (clock) => (await clock.posted()).filter((m) => m.startsWith('ring:'));

test('the program is told to wake for the next alarm, its snooze, and nothing once it is off', async () => {
  const alarm = storedAlarm({ handled: at('07:00:00') });
  await withClock(
    openPausedAt(shared.browser, shared.server, at('07:29:58'), {
      alarms: JSON.stringify([alarm]),
    }),
    async (clock) => {
      const { page } = clock;
      await clock.waitForPost(`wake:${at('07:30:00')}`);
      assert.deepEqual(await wakes(clock), [`wake:${at('07:30:00')}`], 'once, after the list was read');

      await page.clock.runFor(3000);
      await ui.ringing(page).waitFor();
      assert.deepEqual(await rings(clock), ['ring:07:30\nWake up\nDismiss\nSnooze 10 min']);
      const posted = await clock.posted();
      assert.ok(posted.indexOf('ring:07:30\nWake up\nDismiss\nSnooze 10 min') < posted.lastIndexOf('alarm'));

      // The notification's Snooze, as the program passes it on: ten minutes from the answer.
      const answered = await page.evaluate(() => Date.now());
      await page.evaluate(() => window.tavrinAnswer('snooze'));
      await ui.ringing(page).waitFor({ state: 'detached' });
      await clock.waitForPost(`wake:${answered + 10 * 60 * 1000}`);
      assert.deepEqual((await rings(clock)).slice(-1), ['ring:'], 'the notice is withdrawn');

      await page.evaluate(() => window.tavrinKey('alarms'));
      await ui.enabled(page, '07:30 Wake up').uncheck();
      await clock.waitForPost('wake:');
      assert.equal((await wakes(clock)).slice(-1)[0], 'wake:');
      assert.deepEqual(clock.errors, []);
    }
  );
});

test('a running timer that ends first is the instant; Stop from the notification stops its ring', async () => {
  const timer = { v: 1, id: 't1', name: 'Tea', duration: 180000, state: 'running', total: 180000 };
  await withClock(
    openPausedAt(shared.browser, shared.server, at('07:25:00'), {
      alarms: JSON.stringify([storedAlarm({ handled: at('07:00:00') })]),
      storage: { 'tavrin.timers': JSON.stringify([{ ...timer, endsAt: at('07:27:00') }]) },
    }),
    async (clock) => {
      const { page } = clock;
      await clock.waitForPost(`wake:${at('07:27:00')}`);
      await page.clock.runFor(121000);
      await ui.ringing(page).waitFor();
      assert.match((await rings(clock))[0], /^ring:Tea\nTime.*3:00\nStop\n$/);
      await page.evaluate(() => window.tavrinAnswer('stop'));
      await ui.ringing(page).waitFor({ state: 'detached' });
      await clock.waitForPost(`wake:${at('07:30:00')}`);
      assert.deepEqual((await rings(clock)).slice(-1), ['ring:']);
    }
  );
});

test('the alarms view says when the computer cannot wake, and offers to start with it once the program told', async () => {
  await withClock(
    openPausedAt(shared.browser, shared.server, at('07:00:00'), {
      alarms: JSON.stringify([storedAlarm({ id: 'a1', time: '07:30', label: 'Wake up' })]),
    }),
    async (clock) => {
      const { page } = clock;
      const notice = () => ui.dialog(page).getByText('This computer will not wake for alarms while it sleeps');
      const toggle = () => ui.dialog(page).getByRole('switch', { name: 'Start with the computer' });
      await clock.waitForPost('getautostart');
      await page.evaluate(() => window.tavrinKey('alarms'));
      await ui.dialog(page).waitFor();
      // With an alarm the view opens on its list (with none, on a new alarm).
      assert.equal(await notice().isVisible(), false, 'nothing said before the program answers');
      assert.equal(await toggle().isVisible(), false);

      await page.evaluate(() => {
        window.tavrinWake({ canWake: false });
        window.tavrinAutostart(false);
      });
      await notice().waitFor();
      // With what to do about it, and only while an alarm is set.
      assert.match(await ui.dialog(page).locator('.alarms-nowake').innerText(), /turn off automatic sleep/);
      await ui.enabled(page, '07:30 Wake up').uncheck();
      await notice().waitFor({ state: 'hidden' });
      await ui.enabled(page, '07:30 Wake up').check();
      await notice().waitFor();
      assert.equal(await toggle().isChecked(), false);
      await toggle().click();
      await clock.waitForPost('autostart:1');
      await page.evaluate(() => window.tavrinAutostart(true));
      assert.equal(await toggle().isChecked(), true);
      assert.equal(await ui.dialog(page).getByRole('status').textContent(), 'The clock will start when you log in.');

      await page.evaluate(() => window.tavrinWake({ canWake: true }));
      await notice().waitFor({ state: 'hidden' });
      // Reopened, the view shows what the program told last.
      await ui.close(page).click();
      await page.evaluate(() => window.tavrinKey('alarms'));
      assert.equal(await toggle().isChecked(), true);
      await toggle().click();
      await clock.waitForPost('autostart:0');
      assert.deepEqual(clock.errors, []);
    }
  );
});

test('the choice to have the clock started for its alarms shows only where the system can, and is confirmed', async () => {
  await withClock(
    openPausedAt(shared.browser, shared.server, at('07:00:00'), {
      alarms: JSON.stringify([storedAlarm({ handled: at('07:00:00') })]),
    }),
    async (clock) => {
      const { page } = clock;
      const choice = () => ui.dialog(page).getByRole('switch', { name: 'Start the clock for its alarms' });
      const line = () => page.locator('.alarms-running').textContent();
      const timersLine = () => page.locator('.timers-running').textContent();
      const status = () => ui.dialog(page).getByRole('status').textContent();
      const onlyWhileRunning = 'Alarms ring only while the clock is running: closing it silences them.';
      const comesBack = 'When it is closed, the clock starts again a minute before its next alarm or timer.';
      await clock.waitForPost('getstartclock');
      await page.evaluate(() => window.tavrinKey('alarms'));
      await ui.dialog(page).waitFor();
      assert.equal(await choice().isVisible(), false, 'nothing offered before the program answers');
      assert.equal(await line(), onlyWhileRunning);

      // Nothing can be scheduled: no choice, and the view says what closing the clock does.
      await page.evaluate(() => window.tavrinStartClock({ on: true, can: false }));
      assert.equal(await choice().isVisible(), false);
      assert.equal(await line(), onlyWhileRunning);

      await page.evaluate(() => window.tavrinStartClock({ on: true, can: true }));
      await choice().waitFor();
      assert.equal(await choice().isChecked(), true, 'on by default');
      assert.equal(await line(), comesBack);
      assert.equal(await timersLine(), comesBack, 'the timers view says the same of a running timer');

      await choice().click();
      await clock.waitForPost('startclock:0');
      await page.evaluate(() => window.tavrinStartClock({ on: false, can: true }));
      assert.equal(await status(), onlyWhileRunning, 'turning it off is confirmed');
      assert.equal(await line(), onlyWhileRunning);
      assert.equal(await timersLine(), 'Timers ring only while the clock is running: closing it silences them.');
      await choice().click();
      await clock.waitForPost('startclock:1');
      await page.evaluate(() => window.tavrinStartClock({ on: true, can: true }));
      assert.equal(await status(), comesBack);
      assert.equal(await line(), comesBack);
      assert.deepEqual(clock.errors, []);
    }
  );
});
