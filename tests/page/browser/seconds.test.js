'use strict';
// The seconds hidden: the digits and the hand leave the face, which then changes once a minute on
// the minute, across a clock change too, while alarms and snoozes still ring at their second.
const { test } = require('node:test');
const assert = require('node:assert/strict');
const { sharedBrowser, openClock, storedValue, ui, withClock } = require('./helpers/page.js');
const { alarmsUi, storedAlarm, openPausedAt } = require('./alarm-helpers.js');

const shared = sharedBrowser();
const PREFS = 'tavrin.clock.prefs';

// Thursday 12 June 2025 in Paris.
const at = (hhmmss) => Date.parse(`2025-06-12T${hhmmss}+02:00`);
const hidden = (extra = {}) => ({ pageStore: { [PREFS]: JSON.stringify({ seconds: false, ...extra }) } });

// Records the wall-clock instant of every change anywhere in the document from now on.
// A font that arrives (the stopwatch's, once it shows) refits the face first.
function watchWrites(page) {
  return page.evaluate(async () => {
    await document.fonts.ready;
    if (window.__watch) window.__watch.disconnect();
    const writes = (window.__writes = []);
    window.__watch = new MutationObserver((records) => {
      writes.push({ at: Date.now(), n: records.length });
    });
    window.__watch.observe(document.documentElement, {
      subtree: true,
      childList: true,
      characterData: true,
      attributes: true,
    });
  });
}
async function writesAt(page) {
  // Mutation records are delivered at the end of the task that made them, before this one.
  return page.evaluate(() => window.__writes.map((w) => new Date(w.at).toISOString()));
}
const iso = (hhmmss) => new Date(at(hhmmss)).toISOString();
const now = (page) => page.evaluate(() => Date.now());
// What a reader gets of the digital time: the flex layout puts each part on a line of its own.
const shown = async (page) => (await page.locator('#clock-time').innerText()).replace(/\s+/g, '');

test('seconds hidden: no seconds digits or hand, for screen readers too, and one write a minute, on the minute', async () => {
  for (const analog of [false, true]) {
    await withClock(openPausedAt(shared.browser, shared.server, at('08:41:27.500'), hidden({ analog })), async (c) => {
      const { page } = c;
      const second = analog ? page.locator('#analog .hand.second') : page.locator('#clock-ss');
      assert.equal(await second.isVisible(), false, `analog ${analog}: no seconds`);
      assert.equal(
        await second.evaluate(
          (e) => getComputedStyle(e).display === 'none' || getComputedStyle(e.parentNode).display === 'none'
        ),
        true
      );
      if (!analog) {
        assert.equal(await shown(page), '08:41');
        assert.doesNotMatch(await page.locator('#face').ariaSnapshot(), /--|27/);
      }
      // The controls fade after a few still seconds: from then on only the time changes.
      await page.clock.runFor(at('08:41:55') - (await now(page)));
      await watchWrites(page);
      await page.clock.runFor(at('08:44:30') - (await now(page)));
      assert.deepEqual(await writesAt(page), [iso('08:42:00'), iso('08:43:00'), iso('08:44:00')], `analog ${analog}`);
      if (analog) {
        // The minute hand steps on the minute: 44 minutes, not 44.5.
        assert.equal(await page.locator('#analog .hand.minute').evaluate((e) => e.style.transform), 'rotate(264deg)');
        assert.match(await ui.analog(page).getAttribute('aria-label'), /08:44/);
      } else assert.equal(await shown(page), '08:44');
      assert.deepEqual(c.errors, []);
    });
  }
});

test('seconds hidden: the page wakes once a minute, on the minute, and for nothing else', async () => {
  // Every timer and animation frame callback the page asks for from its start, and when each runs.
  const watchWakes = () => {
    const wakes = (window.__wakes = []);
    ['setTimeout', 'setInterval', 'requestAnimationFrame'].forEach((name) => {
      const original = window[name];
      window[name] = (f, ...rest) =>
        original.call(
          window,
          (...args) => {
            wakes.push({ kind: name, at: Date.now() });
            return typeof f === 'function' ? f(...args) : undefined;
          },
          ...rest
        );
    });
  };
  for (const analog of [false, true]) {
    const opened = openPausedAt(shared.browser, shared.server, at('08:41:27.500'), {
      ...hidden({ analog }),
      initScript: watchWakes,
    });
    await withClock(opened, async (c) => {
      const { page } = c;
      // The controls fade after a few still seconds: from then on only the minute's tick.
      await page.clock.runFor(at('08:45:30') - (await now(page)));
      const wakes = await page.evaluate((from) => window.__wakes.filter((w) => w.at >= from), at('08:41:55'));
      assert.deepEqual(
        wakes.map((w) => `${w.kind} ${new Date(w.at).toISOString()}`),
        ['08:42:00', '08:43:00', '08:44:00', '08:45:00'].map((t) => `setTimeout ${iso(t)}`),
        `analog ${analog}`
      );
      assert.deepEqual(c.errors, []);
    });
  }
});

test('the seconds choice: a toggle with its tooltip, the key ":", kept across a reload', async () => {
  await withClock(openClock(shared.browser, shared.server, { time: at('08:41:27.500'), paused: true }), async (c) => {
    const { page } = c;
    const button = page.getByRole('button', { name: 'Seconds', exact: true });
    const state = async () => ({
      pressed: await button.getAttribute('aria-pressed'),
      title: await button.getAttribute('title'),
      digits: await ui.seconds(page).isVisible(),
      stored: JSON.parse((await storedValue(page, PREFS)) || '{}').seconds,
    });
    const on = { pressed: 'true', title: 'Hide the seconds (:)', digits: true };
    const off = { pressed: 'false', title: 'Show the seconds (:)', digits: false };
    assert.deepEqual(await state(), { ...on, stored: undefined }, 'shown by default');
    await button.click();
    assert.deepEqual(await state(), { ...off, stored: false });
    assert.equal(await shown(page), '08:41');

    await page.reload();
    await page.waitForFunction(() => document.documentElement.dataset.ready === '1');
    assert.deepEqual(await state(), { ...off, stored: false }, 'still hidden after a reload');

    await page.keyboard.press(':');
    assert.deepEqual(await state(), { ...on, stored: true });
    assert.match(await shown(page), /^08:41\d\d$/);
    // The key waits while a dialog is open, and is a colon in a text field.
    await ui.zoneButton(page).click();
    await ui.pickerSearch(page).waitFor();
    await page.keyboard.press(':');
    assert.equal(await ui.pickerSearch(page).inputValue(), ':');
    assert.deepEqual(await state(), { ...on, stored: true });
    await page.keyboard.press('Escape');
    await page.keyboard.press('Escape');
    await ui.picker(page).waitFor({ state: 'hidden' });

    await ui.helpButton(page).click();
    assert.match(await ui.help(page).innerText(), /:\s*Clock: show or hide the seconds/);
    assert.deepEqual(c.errors, []);
  });
});

test('seconds hidden: the system clock set forward or back, the face follows at the real next minute', async () => {
  await withClock(openPausedAt(shared.browser, shared.server, at('12:00:30'), hidden()), async (c) => {
    const { page } = c;
    assert.equal(await shown(page), '12:00');
    // Forward an hour and a half while a minute tick is pending: that tick draws the new time,
    // and the next comes on the new time's minute.
    await page.clock.setSystemTime(at('13:30:10'));
    await watchWrites(page);
    await page.clock.runFor(30000);
    assert.equal(await shown(page), '13:30');
    await page.clock.runFor(at('13:31:30') - (await now(page)));
    assert.equal(await shown(page), '13:31');
    assert.deepEqual(await writesAt(page), [iso('13:30:40'), iso('13:31:00')]);

    // Back an hour (30 s before the pending tick): that tick draws 12:32, and the next comes on
    // 12:33, not on the old 13:32 an hour later.
    await page.clock.setSystemTime(at('12:31:35'));
    await watchWrites(page);
    await page.clock.runFor(at('12:33:30') - (await now(page)));
    assert.equal(await shown(page), '12:33');
    assert.deepEqual(await writesAt(page), [iso('12:32:05'), iso('12:33:00')]);

    // Back 20 s within a minute: the face is still right and changes when the minute comes again.
    await page.clock.setSystemTime(at('12:33:10'));
    await watchWrites(page);
    await page.clock.runFor(at('12:34:30') - (await now(page)));
    assert.deepEqual(await writesAt(page), [iso('12:34:00')]);
    assert.deepEqual(c.errors, []);
  });
});

// What the program runs in the page after a resume from sleep or a change of the system clock.
const clockJumped = (page) => page.evaluate(() => window.tavrinClockJumped && window.tavrinClockJumped());

test('seconds hidden: told of a wake or a set clock, the face shows the new minute at once and ticks on the next', async () => {
  // The wall clock moves and the pending tick does not, as through a suspend (page timers stand
  // still) or a clock set back (a timer's delay is not moved).
  const cases = [
    { what: 'ten minutes asleep', to: '12:10:40', shows: '12:10', next: '12:11:00' },
    { what: 'the clock set back an hour', to: '11:00:35', shows: '11:00', next: '11:01:00' },
  ];
  for (const k of cases) {
    await withClock(openPausedAt(shared.browser, shared.server, at('12:00:30'), hidden()), async (c) => {
      const { page } = c;
      assert.equal(await shown(page), '12:00');
      await page.clock.setSystemTime(at(k.to));
      await watchWrites(page);
      await clockJumped(page);
      assert.equal(await shown(page), k.shows, `${k.what}: at once`);
      await page.clock.runFor(at(k.next) + 30000 - (await now(page)));
      assert.deepEqual(await writesAt(page), [iso(k.to), iso(k.next)], k.what);
      assert.deepEqual(c.errors, []);
    });
  }
});

test('seconds hidden: an alarm that fell due while the computer slept rings when the program says it woke, once', async () => {
  const alarm = storedAlarm({ time: '07:30', days: [], handled: at('07:00:00') });
  await withClock(
    openPausedAt(shared.browser, shared.server, at('07:25:10'), {
      alarms: JSON.stringify([alarm]),
      ...hidden(),
    }),
    async (c) => {
      const { page } = c;
      const rings = () => page.evaluate(() => window.__tavrinPosted.filter((m) => m === 'alarm').length);
      await page.waitForFunction(() => window.__tavrinPosted.includes('getalarms'));
      await page.clock.setSystemTime(at('07:35:10'));
      await clockJumped(page);
      assert.equal(await alarmsUi.ringing(page).count(), 1, 'at once');
      // Told twice (logind's signal and the kernel's cancelled timer both come after a resume).
      await clockJumped(page);
      await page.clock.runFor(at('07:36:30') - (await now(page)));
      assert.equal(await rings(), 1);
      assert.equal(await alarmsUi.ringing(page).count(), 1);
      assert.deepEqual(c.errors, []);
    }
  );
});

test('seconds hidden: an alarm and a snooze ending mid-minute ring at their second; the countdown follows the snooze', async () => {
  const alarm = storedAlarm({ time: '07:30', days: [], handled: at('07:00:00'), snoozeUntil: at('07:20:25') });
  await withClock(
    openPausedAt(shared.browser, shared.server, at('07:18:10'), {
      alarms: JSON.stringify([alarm]),
      ...hidden(),
    }),
    async (c) => {
      const { page } = c;
      const countdown = page.locator('#next-alarm-in');
      await page.waitForFunction(() => window.__tavrinPosted.includes('getalarms'));
      await countdown.waitFor();
      assert.equal(await countdown.innerText(), 'in 3 mins');
      await page.clock.runFor(at('07:18:24.999') - (await now(page)));
      assert.equal(await countdown.innerText(), 'in 3 mins');
      await page.clock.runFor(1);
      assert.equal(await countdown.innerText(), 'in 2 mins', 'changes 2 min before the snooze ends, mid-minute');

      await page.clock.runFor(at('07:20:24.999') - (await now(page)));
      assert.equal(await alarmsUi.ringing(page).count(), 0);
      await page.clock.runFor(1);
      await alarmsUi.ringing(page).waitFor();
      await page.keyboard.press('Enter');
      await alarmsUi.ringing(page).waitFor({ state: 'detached' });

      await page.clock.runFor(at('07:29:59.999') - (await now(page)));
      assert.equal(await alarmsUi.ringing(page).count(), 0);
      await page.clock.runFor(1);
      await alarmsUi.ringing(page).waitFor();
      assert.deepEqual(c.errors, []);
    }
  );
});

test('seconds hidden: a stopwatch beside the clock ticks each second while it runs, then the face goes back to minutes', async () => {
  await withClock(openPausedAt(shared.browser, shared.server, at('09:00:00.500'), hidden()), async (c) => {
    const { page } = c;
    const chip = page.locator('#sw-chip');
    await page.keyboard.press('s');
    await page.keyboard.press(' ');
    await page.keyboard.press('c');
    await page.clock.runFor(at('09:00:10.500') - (await now(page)));
    await watchWrites(page);
    await page.clock.runFor(3000);
    const running = await writesAt(page);
    assert.deepEqual(running, [iso('09:00:11'), iso('09:00:12'), iso('09:00:13')], 'its seconds, each second');
    assert.match(await chip.innerText(), /\b0:12$/, 'started half a second after 09:00:00');

    await page.keyboard.press('s');
    await page.keyboard.press(' ');
    await page.keyboard.press('c');
    await page.clock.runFor(at('09:00:30') - (await now(page)));
    await watchWrites(page);
    await page.clock.runFor(at('09:02:30') - (await now(page)));
    assert.deepEqual(await writesAt(page), [iso('09:01:00'), iso('09:02:00')], 'stopped: once a minute again');
    assert.deepEqual(c.errors, []);
  });
});
