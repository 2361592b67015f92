'use strict';
// With the program, what the page keeps goes to the program's store (this clock's tavrin.ini),
// not to the engine's storage that every copy of the program shares; what a user had there is
// taken over once, by the first clock that finds it. Without the program, localStorage as before.
const { test } = require('node:test');
const assert = require('node:assert/strict');
const { sharedBrowser, openClock, programStub, storedValue, ui, withClock } = require('./helpers/page.js');

const shared = sharedBrowser();

const PREFS = 'tavrin.clock.prefs';
const SW = 'tavrin.stopwatch';
const MARK = 'tavrin.pagestore.taken';
const T0 = Date.parse('2024-06-10T09:00:00+02:00');
const analogShown = (page) => ui.analog(page).isVisible();
const local = (page, key) => page.evaluate((k) => localStorage.getItem(k), key);
const chip = (page) => page.locator('#sw-chip');
const RUNNING = JSON.stringify({ v: 1, state: 'running', startedAt: T0 - 65000, elapsed: 0, laps: [] });

test('the first clock takes over the shared values once and keeps its own from then on', async () => {
  await withClock(
    openClock(shared.browser, shared.server, {
      time: T0,
      paused: true,
      storage: { [PREFS]: JSON.stringify({ analog: true }), [SW]: RUNNING },
    }),
    async (c) => {
      const { page } = c;
      assert.equal(await analogShown(page), true, 'the preferences were taken over');
      await chip(page).waitFor();
      assert.match(await chip(page).innerText(), /1:05/, 'the running stopwatch was taken over');
      const taken = (await c.posted()).filter((m) => m.startsWith('store:' + PREFS) || m.startsWith('store:' + SW));
      assert.deepEqual(taken, [
        'store:' + PREFS + '=' + JSON.stringify({ analog: true }),
        'store:' + SW + '=' + RUNNING,
      ]);
      assert.equal(await storedValue(page, PREFS), JSON.stringify({ analog: true }));
      assert.equal(await local(page, MARK), '1');

      // A change goes to this clock's store; the shared value stays as it was.
      await ui.analogButton(page).click();
      assert.equal(JSON.parse(await storedValue(page, PREFS)).analog, false);
      assert.equal(await local(page, PREFS), JSON.stringify({ analog: true }));

      // Another clock on the same engine storage (same origin, a store of its own) starts fresh.
      const other = await c.context.newPage();
      await other.addInitScript(programStub, { alarms: '[]' });
      await other.goto(page.url());
      await other.waitForFunction(() => document.documentElement.dataset.ready === '1');
      assert.equal(await analogShown(other), false, 'a second clock took the shared values too');
      assert.equal(await chip(other).isVisible(), false, "the first clock's stopwatch shows in the second");
      assert.equal(await storedValue(other, PREFS), null);
      assert.equal(await other.evaluate(() => window.__tavrinPosted.some((m) => m.startsWith('store:'))), false);
    }
  );
});

test("a clock's own store wins over the shared storage, which is never written", async () => {
  await withClock(
    openClock(shared.browser, shared.server, {
      storage: { [PREFS]: JSON.stringify({ analog: true }) },
      pageStore: { [PREFS]: JSON.stringify({ analog: false, hour12: true }) },
    }),
    async (c) => {
      const { page } = c;
      assert.equal(await analogShown(page), false);
      assert.match(await ui.time(page).innerText(), /AM|PM/i, '12-hour clock from the own store');
      await ui.hour24Button(page).click();
      assert.equal(JSON.parse(await storedValue(page, PREFS)).hour12, false);
      assert.equal(await local(page, PREFS), JSON.stringify({ analog: true }));
      assert.equal(await local(page, MARK), null);
      // A reload reads the store again from the program.
      await page.reload();
      await page.waitForFunction(() => document.documentElement.dataset.ready === '1');
      assert.doesNotMatch(await ui.time(page).innerText(), /AM|PM/i);
    }
  );
});

test('a program that never answers "getstore": the page starts after a while, on localStorage', async () => {
  await withClock(
    openClock(shared.browser, shared.server, {
      time: T0,
      paused: true,
      waitReady: false,
      storage: { [PREFS]: JSON.stringify({ analog: true }) },
    }),
    async (c) => {
      const { page } = c;
      await page.addInitScript(() => {
        const post = window.tavrin.postMessage;
        window.tavrin.postMessage = (text) => (text === 'getstore' ? undefined : post(text));
      });
      await page.reload();
      await page.clock.runFor(4000);
      assert.equal(await page.evaluate(() => document.documentElement.dataset.ready), undefined, 'started too soon');
      await page.clock.runFor(1500);
      await page.waitForFunction(() => document.documentElement.dataset.ready === '1');
      assert.equal(await analogShown(page), true);
      await ui.analogButton(page).click();
      assert.equal(JSON.parse(await local(page, PREFS)).analog, false);
      assert.equal(await page.evaluate(() => window.__tavrinPosted.some((m) => m.startsWith('store:'))), false);
    }
  );
});
