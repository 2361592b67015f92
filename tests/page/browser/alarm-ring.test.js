'use strict';
// Alarms falling due: the ringing view, its keys, snooze and a ring through a reload, the 10-minute stop,
// a clock that jumps, and sound held back until the user acts.
const { test } = require('node:test');
const assert = require('node:assert/strict');
const { sharedBrowser, withClock } = require('./helpers/page.js');
const { alarmsUi: ui, storedLists, lastStored, storedAlarm, openPausedAt } = require('./alarm-helpers.js');

const shared = sharedBrowser();

// Monday 10 June 2024 in Paris.
const at = (hhmmss) => Date.parse(`2024-06-10T${hhmmss}+02:00`);
const MIN = 60 * 1000;

async function openRinging(fields = {}, options = {}) {
  const alarm = storedAlarm({ handled: at('07:00:00'), ...fields });
  const clock = await openPausedAt(shared.browser, shared.server, at(options.start || '07:29:58'), {
    alarms: JSON.stringify([alarm]),
    ...options,
  });
  await clock.page.waitForFunction(() => window.__tavrinPosted.includes('getalarms'));
  return clock;
}

async function ringNow(clock) {
  await clock.page.clock.runFor(3000);
  await ui.ringing(clock.page).waitFor();
}

const posts = async (clock, text) => (await clock.posted()).filter((m) => m === text).length;
const flashing = (page) =>
  page.evaluate(
    () => document.getAnimations().filter((a) => a.animationName === 'alarm-flash' && a.playState === 'running').length
  );

test('rings on time: the program is told, the window shows it, dimming lifts; Enter dismisses', async () => {
  await withClock(
    openRinging({}, { storage: { 'tavrin.clock.prefs': JSON.stringify({ dim: { on: true, from: 22, until: 8 } }) } }),
    async (clock) => {
      const { page } = clock;
      const isDim = () => page.evaluate(() => document.documentElement.classList.contains('dim'));
      assert.equal(await posts(clock, 'alarm'), 0);
      assert.equal(await isDim(), true, 'night dimming is on before the alarm');
      assert.equal(await flashing(page), 0);
      await ringNow(clock);

      assert.equal(await posts(clock, 'alarm'), 1);
      assert.equal(await ui.ringTitle(page).textContent(), 'Wake up');
      assert.match(await ui.ringing(page).innerText(), /07:30/);
      assert.equal((await lastStored(clock))[0].handled, at('07:30:00'), 'the occurrence is stored as handled');
      assert.equal(await isDim(), false);
      assert.equal(await flashing(page), 1);
      assert.match(await page.evaluate(() => window.tavrinAudioState()), /^(running|suspended)$/);
      for (const button of [ui.snoozeButton(page), ui.dismissButton(page)]) {
        const box = await button.boundingBox();
        assert.ok(box.width >= 200 && box.height >= 88, JSON.stringify(box));
      }
      const cover = await ui.ringing(page).boundingBox();
      assert.deepEqual([cover.x, cover.y, cover.width, cover.height], [0, 0, 1100, 820]);

      // Still ringing a few minutes on, and the program was told only once.
      await page.clock.runFor(3 * MIN);
      assert.equal(await ui.ringing(page).count(), 1);
      assert.equal(await posts(clock, 'alarm'), 1);

      await page.keyboard.press('Enter');
      await ui.ringing(page).waitFor({ state: 'detached' });
      assert.equal(await isDim(), true);
      assert.equal(await flashing(page), 0);
      await page.waitForFunction(() => window.tavrinAudioState() !== 'running');
      assert.equal(await ui.missedNotice(page).count(), 0);
      assert.deepEqual(clock.errors, []);
    }
  );
});

test("S, Space or the button snooze for the alarm's own length; Enter or the button dismiss", async (t) => {
  const ways = [
    ['Space', 'snooze'],
    ['s', 'snooze'],
    ['Shift+S', 'snooze'],
    ['Snooze button', 'snooze'],
    ['Enter', 'dismiss'],
    ['Dismiss button', 'dismiss'],
  ];
  for (const [how, effect] of ways) {
    await t.test(how, async () => {
      await withClock(openRinging({ snooze: 7 }), async (clock) => {
        const { page } = clock;
        await ringNow(clock);
        const now = await page.evaluate(() => Date.now());
        if (how === 'Snooze button') await ui.snoozeButton(page).click();
        else if (how === 'Dismiss button') await ui.dismissButton(page).click();
        else await page.keyboard.press(how);
        await ui.ringing(page).waitFor({ state: 'detached' });
        const stored = (await lastStored(clock))[0];
        // Snoozed for 7 minutes from the press, as its button says.
        assert.equal(stored.snoozeUntil, effect === 'snooze' ? now + 7 * MIN : null);
        assert.equal(stored.enabled, true, 'a weekly alarm stays on');
      });
    });
  }
});

test('a snooze survives a reload and rings again, once', async () => {
  await withClock(openRinging({ snooze: 5, days: [] }), async (clock) => {
    const { page } = clock;
    await ringNow(clock);
    await page.keyboard.press('s');
    await ui.ringing(page).waitFor({ state: 'detached' });
    const stored = (await lastStored(clock))[0];
    assert.equal(stored.enabled, false, 'a one-time alarm switches itself off once it rang');

    await page.reload();
    await page.waitForFunction(() => document.documentElement.dataset.ready === '1');
    await page.waitForFunction(() => window.__tavrinPosted.includes('getalarms'));
    await page.clock.runFor(4 * MIN);
    assert.equal(await ui.ringing(page).count(), 0);
    await page.clock.runFor(1 * MIN + 2000);
    await ui.ringing(page).waitFor();
    assert.match(await ui.ringing(page).innerText(), /snoozed/);
    assert.equal(await posts(clock, 'alarm'), 1, 'posts since the reload');
    await page.keyboard.press('Enter');
    await page.clock.runFor(30 * MIN);
    assert.equal(await ui.ringing(page).count(), 0);
    assert.equal((await lastStored(clock))[0].snoozeUntil, null);
  });
});

async function reload(page) {
  await page.reload();
  await page.waitForFunction(() => document.documentElement.dataset.ready === '1');
  await page.waitForFunction(() => window.__tavrinPosted.includes('getalarms'));
}

test('a ring goes on after a reload (a new zone, a crashed engine, F5) and is answered as before', async (t) => {
  // [how it is answered after the reload, what follows]
  const ways = ['stop', 'snooze', 'nothing'];
  for (const how of ways) {
    await t.test(how, async () => {
      await withClock(openRinging({ label: 'Dentist', days: [], snooze: 5 }), async (clock) => {
        const { page } = clock;
        await ringNow(clock);
        await page.clock.runFor(3 * MIN);
        assert.ok((await lastStored(clock))[0].ringing, 'the ring is stored as going on');
        await reload(page);

        await ui.ringing(page).waitFor();
        assert.equal(await ui.ringTitle(page).textContent(), 'Dentist');
        assert.match(await ui.ringing(page).innerText(), /07:30/);
        assert.equal(await posts(clock, 'alarm'), 1, 'the program is told again, so the window shows it');
        assert.equal(await ui.missedNotice(page).count(), 0);
        assert.equal(await flashing(page), 1);

        if (how === 'stop') {
          await page.keyboard.press('Enter');
          await ui.ringing(page).waitFor({ state: 'detached' });
          const stored = (await lastStored(clock))[0];
          assert.equal(stored.ringing, undefined);
          assert.equal(stored.enabled, false);
          // Stopped for good: another reload rings nothing and reports nothing missed.
          await reload(page);
          await page.clock.runFor(15 * MIN);
          assert.equal(await ui.ringing(page).count(), 0);
          assert.equal(await ui.missedNotice(page).count(), 0);
          assert.equal(await posts(clock, 'alarm'), 0);
        } else if (how === 'snooze') {
          await page.keyboard.press('s');
          await ui.ringing(page).waitFor({ state: 'detached' });
          await reload(page);
          assert.equal(await ui.ringing(page).count(), 0, 'a snoozed ring waits for its snooze');
          await page.clock.runFor(5 * MIN + 2000);
          await ui.ringing(page).waitFor();
          assert.match(await ui.ringing(page).innerText(), /snoozed/);
        } else {
          // It ends ten minutes after it first began, not ten minutes after the reload.
          await page.clock.runFor(6 * MIN);
          assert.equal(await ui.ringing(page).count(), 1);
          await page.clock.runFor(1 * MIN);
          await ui.ringing(page).waitFor({ state: 'detached' });
          assert.match(await ui.missedNotice(page).innerText(), /Missed alarm[\s\S]*Dentist/);
          assert.equal((await lastStored(clock))[0].ringing, undefined);
        }
        assert.deepEqual(clock.errors, []);
      });
    });
  }
});

test('a stored ring goes on only within its ten minutes; an older one is missed', async (t) => {
  const ringing = { at: at('07:30:00'), since: at('07:30:00'), source: 'schedule' };
  // [page loads at, rings]
  const cases = [
    ['07:36:00', true],
    ['07:40:30', false],
  ];
  for (const [start, rings] of cases) {
    await t.test(start, async () => {
      const fields = { label: 'Dentist', days: [], enabled: false, handled: at('07:30:00'), ringing };
      await withClock(openRinging(fields, { start }), async (clock) => {
        const { page } = clock;
        await page.clock.runFor(1000);
        if (rings) {
          await ui.ringing(page).waitFor();
          assert.equal(await ui.ringTitle(page).textContent(), 'Dentist');
          await page.clock.runFor(4 * MIN - 2000);
          assert.equal(await ui.ringing(page).count(), 1);
          await page.clock.runFor(2000);
          await ui.ringing(page).waitFor({ state: 'detached' });
        } else {
          await ui.missedNotice(page).waitFor();
          assert.equal(await ui.ringing(page).count(), 0);
          assert.equal(await posts(clock, 'alarm'), 0);
        }
        assert.match(await ui.missedNotice(page).innerText(), /Missed alarm[\s\S]*Dentist[\s\S]*07:30/);
        const stored = (await lastStored(clock))[0];
        assert.deepEqual([stored.ringing, stored.missed], [undefined, at('07:30:00')]);
      });
    });
  }
});

test('unanswered, it stops after 10 minutes and is shown as missed until acknowledged', async () => {
  await withClock(openRinging({ label: 'Dentist', days: [] }), async (clock) => {
    const { page } = clock;
    await ringNow(clock);
    await page.clock.runFor(9 * MIN);
    assert.equal(await ui.ringing(page).count(), 1);
    await page.clock.runFor(1 * MIN);
    await ui.ringing(page).waitFor({ state: 'detached' });
    assert.equal(await flashing(page), 0);
    assert.match(await ui.missedNotice(page).innerText(), /Missed alarm[\s\S]*Dentist[\s\S]*Mon 10 Jun, 07:30/);
    let stored = (await lastStored(clock))[0];
    assert.equal(stored.missed, at('07:30:00'));
    assert.equal(stored.enabled, false);
    assert.equal(await page.evaluate(() => document.documentElement.classList.contains('dim')), false);

    await page.getByRole('button', { name: 'Clear missed alarms' }).click();
    await ui.missedNotice(page).waitFor({ state: 'detached' });
    stored = (await lastStored(clock))[0];
    assert.equal(stored.missed, null);
  });
});

test('when the clock jumps: due within 15 minutes rings saying how late, older is missed', async (t) => {
  const cases = [
    ['10 minutes forward', 10 * MIN, true, /5 minutes late/],
    ['3 hours forward (a resume)', 3 * 60 * MIN, false, /Missed alarm[\s\S]*07:30/],
  ];
  for (const [name, jump, rings, text] of cases) {
    await t.test(name, async () => {
      await withClock(openRinging({}, { start: '07:25:00' }), async (clock) => {
        const { page } = clock;
        await page.clock.runFor(1000);
        await page.clock.fastForward(jump);
        await page.clock.runFor(1000);
        if (rings) {
          await ui.ringing(page).waitFor();
          assert.match(await ui.ringing(page).innerText(), text);
          assert.equal(await posts(clock, 'alarm'), 1);
        } else {
          await ui.missedNotice(page).waitFor();
          assert.match(await ui.missedNotice(page).innerText(), text);
          assert.equal(await ui.ringing(page).count(), 0);
          assert.equal(await posts(clock, 'alarm'), 0);
        }
      });
    });
  }
});

test('in New York: inside the skipped hour it rings when the gap ends; the repeated hour rings once', async (t) => {
  const nyOptions = { timezoneId: 'America/New_York', locale: 'en-US' };
  await t.test('spring forward, 02:30', async () => {
    const alarm = storedAlarm({ time: '02:30', days: [0], handled: Date.parse('2024-03-09T12:00:00-05:00') });
    await withClock(
      openPausedAt(shared.browser, shared.server, '2024-03-10T01:59:58-05:00', {
        ...nyOptions,
        alarms: JSON.stringify([alarm]),
      }),
      async (clock) => {
        await clock.page.clock.runFor(3000);
        await ui.ringing(clock.page).waitFor();
        assert.equal(await clock.page.evaluate(() => new Date().toISOString()), '2024-03-10T07:00:01.000Z');
        assert.doesNotMatch(await ui.ringing(clock.page).innerText(), /late/);
      }
    );
  });
  await t.test('fall back, 01:30', async () => {
    const alarm = storedAlarm({ time: '01:30', days: [0], handled: Date.parse('2024-11-02T12:00:00-04:00') });
    await withClock(
      openPausedAt(shared.browser, shared.server, '2024-11-03T01:29:58-04:00', {
        ...nyOptions,
        alarms: JSON.stringify([alarm]),
      }),
      async (clock) => {
        const { page } = clock;
        await page.clock.runFor(3000);
        await ui.ringing(page).waitFor();
        await page.keyboard.press('Enter');
        await page.clock.fastForward(60 * MIN - 5000); // 01:29:56, now in standard time
        await page.clock.runFor(2 * MIN);
        assert.equal(await page.evaluate(() => new Date().toISOString()), '2024-11-03T06:31:56.000Z');
        assert.equal(await ui.ringing(page).count(), 0);
        assert.equal(await posts(clock, 'alarm'), 1);
      }
    );
  });
});

// Headless Chromium lets audio start without a gesture (and Playwright's evaluations count as
// one); this stands in for an engine that does not: audio starts only while the page handles
// a real key press or pointer press, as WebKit decides.
function holdAudioUntilGesture() {
  const Real = window.AudioContext;
  const inGesture = () => {
    const e = window.event;
    return !!e && e.isTrusted && (e.type === 'keydown' || e.type === 'pointerdown');
  };
  window.AudioContext = class extends Real {
    constructor(...args) {
      super(...args);
      this.held = !inGesture();
      if (this.held) super.suspend();
    }
    get state() {
      return this.held ? 'suspended' : super.state;
    }
    resume() {
      if (this.held && !inGesture()) return Promise.reject(new DOMException('needs a gesture', 'NotAllowedError'));
      this.held = false;
      return super.resume();
    }
  };
}

test('with sound held back until a gesture, it still shows, flashes and tells the program; a key starts the sound', async () => {
  await withClock(openRinging(), async (clock) => {
    const { page } = clock;
    await page.evaluate(holdAudioUntilGesture);
    await ringNow(clock);
    assert.equal(await page.evaluate(() => window.tavrinAudioState()), 'suspended');
    assert.equal(await flashing(page), 1);
    assert.equal(await posts(clock, 'alarm'), 1);
    await page.keyboard.press('x'); // any input, not an answer
    await page.waitForFunction(() => window.tavrinAudioState() === 'running');
    assert.equal(await ui.ringing(page).count(), 1);
  });
});

test('nothing of the alarms part runs between ticks unless one rings', async () => {
  await withClock(openRinging({}, { start: '07:28:00' }), async (clock) => {
    const { page } = clock;
    // Counts timers and frame callbacks that alarms.js asks for.
    await page.evaluate(() => {
      window.__alarmTimers = 0;
      for (const name of ['setTimeout', 'setInterval', 'requestAnimationFrame']) {
        const original = window[name];
        window[name] = function (...args) {
          if (/alarms\.js/.test(new Error().stack)) window.__alarmTimers += 1;
          return original.apply(this, args);
        };
      }
    });
    await page.clock.runFor(60 * 1000);
    assert.equal(await page.evaluate(() => window.__alarmTimers), 0);
    assert.equal((await storedLists(clock)).length, 0, 'nothing stored while nothing happens');
    await page.clock.runFor(62 * 1000);
    await ui.ringing(page).waitFor();
    assert.ok((await page.evaluate(() => window.__alarmTimers)) > 0, 'the 10-minute stop is a timer');
  });
});
