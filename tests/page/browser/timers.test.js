'use strict';
// Timers on the page, with its fake clock: typed and preset durations, errors beside the field,
// the keys, the timer in view and the small ones beside the clock, an end that rings as an alarm
// does, and what a reload or a restart finds (a ring going on included).
const { test } = require('node:test');
const assert = require('node:assert/strict');
const { sharedBrowser, openClock, storedValue, withClock } = require('./helpers/page.js');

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
  await withClock(open(), async (c) => {
    const { page } = c;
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
  });
});

test('opened while the pointer is still, the view shows its form and offers the duration field', async () => {
  await withClock(open(), async (c) => {
    const { page } = c;
    await page.clock.runFor(5000);
    await page.waitForFunction(() => document.documentElement.classList.contains('idle'));
    for (const timers of [0, 1]) {
      await page.keyboard.press('t');
      await view(page).waitFor();
      assert.equal(await page.evaluate(() => document.activeElement.id), 'timer-duration', `${timers} timers`);
      assert.equal(await duration(page).isVisible(), true, `${timers} timers`);
      const side = await page.evaluate(() => {
        const style = getComputedStyle(document.querySelector('.timer-side'));
        return [style.visibility, style.opacity];
      });
      assert.deepEqual(side, ['visible', '1'], `${timers} timers`);
      if (!timers) {
        await duration(page).fill('5');
        await page.keyboard.press('Enter');
        await items(page).first().waitFor();
      }
      await page.keyboard.press('Escape');
      await view(page).waitFor({ state: 'hidden' });
      await page.clock.runFor(5000);
    }
    assert.equal(await page.evaluate(() => document.documentElement.classList.contains('idle')), true);
    assert.deepEqual(c.errors, []);
  });
});

test('presets and keys: Space pauses and resumes, + adds a minute, R resets, Delete removes', async () => {
  await withClock(open(), async (c) => {
    const { page } = c;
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
  });
});

test('a running timer shows small beside the clock; clicking it brings the timer into view', async () => {
  await withClock(open(), async (c) => {
    const { page } = c;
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
  });
});

test('an end rings as an alarm does: the program is told, the name is spoken once; +1 min, then Stop', async () => {
  await withClock(open(), async (c) => {
    const { page } = c;
    await page.keyboard.press('t');
    await duration(page).fill('1');
    await page.getByLabel('Name (optional)').fill('Tea');
    await page.keyboard.press('Enter');
    await page.keyboard.press('Escape');
    const alarmPosts = async () => (await c.posted()).filter((m) => m === 'alarm').length;
    await page.clock.runFor(59 * 1000);
    assert.equal(await ringing(page).count(), 0);
    assert.equal(await page.locator('#ring-announce').innerText(), '', 'no ticking read out');
    await page.clock.runFor(1500);
    await ringing(page).waitFor();
    assert.equal(await alarmPosts(), 1);
    assert.equal(await ringing(page).getByRole('heading').innerText(), 'Tea');
    assert.match(await ringing(page).innerText(), /Time is up/);
    assert.equal(await page.locator('#ring-announce').innerText(), 'Tea: time is up.');
    assert.equal(await page.locator('#ring-announce').getAttribute('aria-live'), 'assertive');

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
  });
});

test('a timer rings and is answered though the alarms part could not start', async () => {
  await withClock(open(), async (c) => {
    const { page } = c;
    // From the next load on, the alarms part throws as it starts.
    await page.addInitScript(() => {
      const T = (globalThis.Tavrin = {});
      Object.defineProperty(T, 'alarms', {
        get: () => ({
          create() {
            throw new Error('alarms broken');
          },
        }),
        set() {},
      });
    });
    await page.reload();
    await page.waitForFunction(() => document.documentElement.dataset.ready === '1');
    assert.equal(await page.locator('#btn-alarms').isVisible(), false, 'no alarms on this page');
    await page.keyboard.press('t');
    await duration(page).fill('1');
    await page.getByLabel('Name (optional)').fill('Tea');
    await page.keyboard.press('Enter');
    await page.keyboard.press('Escape');
    await page.clock.runFor(61 * 1000);
    await ringing(page).waitFor();
    assert.equal(await ringing(page).getByRole('heading').innerText(), 'Tea');
    assert.ok((await c.posted()).includes('alarm'), 'the program is told');
    await page.keyboard.press('Enter');
    await ringing(page).waitFor({ state: 'detached' });
    assert.deepEqual(
      (await stored(page)).map((x) => [x.state, x.left]),
      [['idle', MIN]],
      'stopped: set again to its length'
    );
  });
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
  await withClock(open({ storage: { 'tavrin.timers': JSON.stringify([running, old]) } }), async (c) => {
    const { page } = c;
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
  });
});

async function reload(page) {
  await page.reload();
  await page.waitForFunction(() => document.documentElement.dataset.ready === '1');
}

const alarmPosts = async (c) => (await c.posted()).filter((m) => m === 'alarm').length;
const audio = (page) => page.evaluate(() => window.tavrinAudioState());

test('a ring goes on after a reload (a new zone, a crashed engine, F5) and is answered as before', async (t) => {
  for (const how of ['stop', '+1 min', 'nothing', 'away past its ring']) {
    await t.test(how, async () => {
      await withClock(open(), async (c) => {
        const { page } = c;
        await page.keyboard.press('t');
        await duration(page).fill('1');
        await page.getByLabel('Name (optional)').fill('Tea');
        await page.keyboard.press('Enter');
        await page.keyboard.press('Escape');
        await page.clock.runFor(MIN + 500);
        await ringing(page).waitFor();
        await page.clock.runFor(3 * MIN);
        assert.equal((await stored(page))[0].state, 'ringing', 'stored as ringing');
        if (how === 'away past its ring') {
          // The page comes back twelve minutes after the end: its ten-minute ring is over.
          await page.clock.setSystemTime(T0 + MIN + 12 * MIN);
          await reload(page);
          await page.clock.runFor(1000);
          assert.equal(await ringing(page).count(), 0);
          assert.equal(await alarmPosts(c), 0);
          assert.equal(await audio(page), 'none');
          assert.deepEqual(
            (await stored(page)).map((x) => [x.state, x.missed, x.endedAt]),
            [['ended', true, T0 + MIN]],
            'missed at once, with its end'
          );
          await page.keyboard.press('t');
          assert.match(await items(page).filter({ hasText: 'Tea' }).innerText(), /Ended at 09:01/);
          assert.deepEqual(c.errors, []);
          return;
        }
        await reload(page);

        await ringing(page).waitFor();
        assert.equal(await ringing(page).getByRole('heading').innerText(), 'Tea');
        assert.match(await ringing(page).innerText(), /Time is up/);
        assert.equal(await alarmPosts(c), 1, 'the program is told again, so the window shows it');
        assert.notEqual(await audio(page), 'none', 'its tone started');
        assert.equal(await page.locator('#ring-announce').innerText(), 'Tea: time is up.');

        if (how === 'stop') {
          await page.keyboard.press('Enter');
          await ringing(page).waitFor({ state: 'detached' });
          assert.deepEqual(
            (await stored(page)).map((x) => [x.state, x.left]),
            [['idle', MIN]]
          );
          await reload(page);
          await page.clock.runFor(15 * MIN);
          assert.equal(await ringing(page).count(), 0, 'stopped for good');
          assert.equal(await alarmPosts(c), 0);
        } else if (how === '+1 min') {
          await page.keyboard.press('s');
          await ringing(page).waitFor({ state: 'detached' });
          await reload(page);
          assert.equal(await ringing(page).count(), 0, 'a minute more runs first');
          assert.equal((await stored(page))[0].state, 'running');
          await page.clock.runFor(MIN - 2000);
          assert.equal(await ringing(page).count(), 0);
          await page.clock.runFor(2500);
          await ringing(page).waitFor();
          assert.equal(await alarmPosts(c), 1);
        } else {
          // It ends ten minutes after the timer ran out, not ten minutes after the reload.
          await page.clock.runFor(6 * MIN);
          assert.equal(await ringing(page).count(), 1);
          await page.clock.runFor(MIN);
          await ringing(page).waitFor({ state: 'detached' });
          assert.deepEqual(
            (await stored(page)).map((x) => [x.state, x.missed, x.endedAt]),
            [['ended', true, T0 + MIN]]
          );
          await reload(page);
          await page.keyboard.press('t');
          assert.match(await items(page).filter({ hasText: 'Tea' }).innerText(), /Ended at 09:01/);
          assert.equal(await ringing(page).count(), 0);
        }
        assert.deepEqual(c.errors, []);
      });
    });
  }
});

test('a stored ring goes on only within its length, counted from its end; an older one is missed', async (t) => {
  // [ended this long before the page loads, the timers' ring length (s), it rings on for]
  const cases = [
    [4 * MIN, 600, 6 * MIN],
    [11 * MIN, 600, null],
    [30 * 1000, 60, 30 * 1000],
    [2 * MIN, 60, null],
  ];
  for (const [ago, seconds, rest] of cases) {
    await t.test(`${ago / 1000} s ago, a ring of ${seconds} s`, async () => {
      const tea = {
        v: 1,
        id: 't1',
        name: 'Tea',
        duration: 5 * MIN,
        state: 'ringing',
        total: 5 * MIN,
        endedAt: T0 - ago,
        missed: false,
      };
      await withClock(
        open({
          storage: {
            'tavrin.timers': JSON.stringify([tea]),
            'tavrin.timersound': JSON.stringify({ tone: 'bell', volume: 0.5, seconds }),
          },
        }),
        async (c) => {
          const { page } = c;
          if (rest !== null) {
            await ringing(page).waitFor();
            assert.equal(await ringing(page).getByRole('heading').innerText(), 'Tea');
            assert.equal(await alarmPosts(c), 1);
            await page.clock.runFor(rest - 1000);
            assert.equal(await ringing(page).count(), 1);
            await page.clock.runFor(1500);
            await ringing(page).waitFor({ state: 'detached' });
          } else {
            await page.clock.runFor(1000);
            assert.equal(await ringing(page).count(), 0);
            assert.equal(await alarmPosts(c), 0);
            assert.equal(await audio(page), 'none');
          }
          const s = (await stored(page))[0];
          assert.deepEqual([s.state, s.missed, s.endedAt], ['ended', true, T0 - ago], 'missed, with its end');
          await page.keyboard.press('t');
          // The only timer is the one in view, large, with its list out of sight.
          assert.match(await page.locator('#timers-view').innerText(), /Tea[\s\S]*Ended at/);
          assert.deepEqual(c.errors, []);
        }
      );
    });
  }
});

test('a stored list that cannot be read is reported and left as it was', async () => {
  const broken = '[{"v":1,"id":"t1"';
  await withClock(open({ storage: { 'tavrin.timers': broken } }), async (c) => {
    const { page } = c;
    await page.keyboard.press('t');
    assert.match(await view(page).locator('.timer-notice').innerText(), /cannot be read/);
    await duration(page).fill('5');
    await page.keyboard.press('Enter');
    assert.equal(await items(page).count(), 1, 'timers still work');
    assert.equal(await storedValue(page, 'tavrin.timers'), broken);
  });
});
