'use strict';
// The page's shortcuts against text fields and unsaved input, closing every dialog without Esc, and
// telling the program while a dialog is open (its Esc in full screen is then the dialog's).
const { test } = require('node:test');
const assert = require('node:assert/strict');
const { sharedBrowser, openClock, ui, storedValue, withClock } = require('./helpers/page.js');
const { alarmsUi, storedAlarm } = require('./alarm-helpers.js');

const shared = sharedBrowser();

const MORNING = new Date('2024-06-10T09:15:00+02:00');

// What the program does on Ctrl+A / Ctrl+T: it calls tavrinKey and lets the key reach the page.
async function shortcut(page, letter) {
  await page.evaluate((name) => window.tavrinKey(name), letter === 'a' ? 'alarms' : 'timezone');
  await page.keyboard.press(`Control+${letter}`);
}

const selection = (page) =>
  page.evaluate(() => {
    const e = document.activeElement;
    return { id: e.id, all: e.selectionStart === 0 && e.selectionEnd === e.value.length && e.value.length > 0 };
  });

test('Ctrl+A and Ctrl+T in a text field, or over unsaved input, are left to the field', async (t) => {
  const cases = [
    {
      name: 'Ctrl+A in the alarm editor time field',
      letter: 'a',
      setup: async (page) => {
        await alarmsUi.newAlarm(page);
        await alarmsUi.time(page).fill('07:3');
      },
      field: 'alarm-time',
    },
    {
      name: 'Ctrl+T in the alarm editor label field',
      letter: 't',
      setup: async (page) => {
        await alarmsUi.newAlarm(page);
        await alarmsUi.label(page).fill('Dentist');
      },
      field: 'alarm-label',
    },
    {
      name: 'Ctrl+A on a ticked day of an unsaved alarm',
      letter: 'a',
      setup: async (page) => {
        await alarmsUi.newAlarm(page);
        await alarmsUi.day(page, 'Tuesday').check();
      },
      field: null,
    },
    {
      name: 'Ctrl+A in the zone search',
      letter: 'a',
      zone: true,
      setup: async (page) => {
        await page.evaluate(() => window.tavrinKey('timezone'));
        await ui.pickerSearch(page).fill('par');
      },
      field: 'picker-search',
    },
  ];
  for (const c of cases) {
    await t.test(c.name, async () => {
      await withClock(
        openClock(shared.browser, shared.server, { query: 'ab=1', time: MORNING, paused: true }),
        async (clock) => {
          const { page } = clock;
          if (!c.zone) await page.evaluate(() => window.tavrinKey('alarms'));
          await c.setup(page);
          await shortcut(page, c.letter);
          if (c.zone) {
            assert.equal(await ui.picker(page).isVisible(), true, 'the picker stays');
            assert.equal(await alarmsUi.dialog(page).count(), 0, 'the alarms view does not open');
          } else {
            assert.equal(await alarmsUi.editor(page).isVisible(), true, 'the unsaved alarm stays');
            assert.equal(await ui.picker(page).isVisible(), false, 'the picker does not open');
          }
          if (c.field) assert.deepEqual(await selection(page), { id: c.field, all: c.letter === 'a' });
          assert.deepEqual(clock.errors, []);
        }
      );
    });
  }
});

test('a shortcut still acts outside text fields, and closes what it opened', async () => {
  await withClock(
    openClock(shared.browser, shared.server, { query: 'ab=1', time: MORNING, paused: true }),
    async (clock) => {
      const { page } = clock;
      await shortcut(page, 'a');
      await alarmsUi.dialog(page).waitFor();
      // On a button, not in the new alarm's time it opened on.
      await alarmsUi.close(page).focus();
      await shortcut(page, 'a');
      assert.equal(await alarmsUi.dialog(page).count(), 0, 'Ctrl+A closes the alarms view it opened');
      await shortcut(page, 't');
      assert.equal(await ui.picker(page).isVisible(), true);
      await shortcut(page, 't');
      assert.equal(await ui.picker(page).isVisible(), false, 'Ctrl+T closes the picker from its empty search');
    }
  );
});

// Each dialog: how to open it, and its visible close control.
const dialogs = [
  {
    name: 'alarms view',
    open: (page) => page.evaluate(() => window.tavrinKey('alarms')),
    dialog: alarmsUi.dialog,
    close: alarmsUi.close,
  },
  {
    name: 'zone picker',
    open: (page) => page.evaluate(() => window.tavrinKey('timezone')),
    dialog: ui.picker,
    close: ui.pickerClose,
  },
  { name: 'night dimming', open: (page) => ui.dimButton(page).click(), dialog: ui.dimDialog, close: ui.dimClose },
  { name: 'key help', open: (page) => page.keyboard.press('?'), dialog: ui.help, close: ui.helpClose },
];

test('every dialog closes with Enter on its focused Close, with nothing chosen', async (t) => {
  for (const d of dialogs) {
    await t.test(d.name, async () => {
      await withClock(
        openClock(shared.browser, shared.server, { query: 'ab=1', time: MORNING, paused: true }),
        async (clock) => {
          const { page } = clock;
          await d.open(page);
          await d.dialog(page).waitFor();
          await d.close(page).focus();
          await page.keyboard.press('Enter');
          await d.dialog(page).waitFor({ state: 'hidden' });
          assert.deepEqual(
            (await clock.posted()).filter((m) => m.startsWith('timezone:')),
            [],
            'closing chooses nothing'
          );
        }
      );
    });
  }
});

test('leaving full screen under an open dialog keeps it whole, its Close in view and the focus inside', async (t) => {
  for (const d of dialogs) {
    await t.test(d.name, async () => {
      await withClock(
        openClock(shared.browser, shared.server, {
          query: 'ab=1',
          time: MORNING,
          paused: true,
          viewport: { width: 1920, height: 1080 },
        }),
        async (clock) => {
          const { page } = clock;
          await d.open(page);
          await d.dialog(page).waitFor();
          await page.setViewportSize({ width: 640, height: 480 });
          await page.waitForFunction(() => document.documentElement.dataset.fit === '640x480');
          const box = await d.close(page).boundingBox();
          assert.ok(box && box.x >= 0 && box.y >= 0 && box.x + box.width <= 640 && box.y + box.height <= 480);
          assert.equal(
            await d.dialog(page).evaluate((e) => e.contains(document.activeElement)),
            true,
            'the focus is inside'
          );
          await d.close(page).click();
          await d.dialog(page).waitFor({ state: 'hidden' });
        }
      );
    });
  }
});

test('the page tells the program while a dialog is open, so that Esc closes it before full screen', async () => {
  await withClock(openClock(shared.browser, shared.server, { time: MORNING, paused: true }), async (c) => {
    const { page } = c;
    const told = async () => (await c.posted()).filter((m) => m.startsWith('dialog:'));
    // The page's messages arrive after the change that caused them: wait for the expected count.
    const expect = async (list, what) => {
      await page.waitForFunction(
        (n) => window.__tavrinPosted.filter((m) => m.startsWith('dialog:')).length >= n,
        list.length
      );
      assert.deepEqual(await told(), list, what);
    };
    assert.deepEqual(await told(), [], 'nothing while none is open');
    await page.evaluate(() => window.tavrinKey('alarms'));
    await expect(['dialog:1'], 'the alarms');
    // One dialog in place of another: still one open.
    await alarmsUi.time(page).waitFor();
    await page.keyboard.press('F2');
    await page.locator('#language').waitFor();
    await page.keyboard.press('Escape');
    await expect(['dialog:1', 'dialog:0'], 'the language in its place, then closed');
    await page.keyboard.press('?');
    await page.keyboard.press('Escape');
    await page.evaluate(() => window.tavrinKey('timezone'));
    await ui.picker(page).waitFor();
    await page.keyboard.press('Escape');
    await expect(['dialog:1', 'dialog:0', 'dialog:1', 'dialog:0', 'dialog:1', 'dialog:0'], 'the key help, the picker');
    // A view is not a dialog: Esc there is full screen's.
    await page.keyboard.press('t');
    await page.locator('#timers-view').waitFor();
    await page.keyboard.press('Escape');
    await page.locator('#timers-view').waitFor({ state: 'hidden' });
    assert.equal((await told()).length, 6, 'the timers view');
    // A page that goes away with a dialog open leaves none behind.
    await page.evaluate(() => window.tavrinKey('alarms'));
    await expect(['dialog:1', 'dialog:0', 'dialog:1', 'dialog:0', 'dialog:1', 'dialog:0', 'dialog:1']);
    await page.evaluate(() => {
      const post = window.tavrin.postMessage;
      window.tavrin.postMessage = (m) => {
        sessionStorage.setItem('__lastPosted', m);
        post(m);
      };
    });
    await page.reload();
    assert.equal(await page.evaluate(() => sessionStorage.getItem('__lastPosted')), 'dialog:0');
    assert.deepEqual(c.errors, []);
  });
});

test('opening alarms or timers puts the focus where one types next, and what is typed there stays text', async (t) => {
  const paused = {
    v: 1,
    id: 't1',
    name: 'Tea',
    duration: 5 * 60000,
    state: 'paused',
    total: 5 * 60000,
    left: 3 * 60000,
  };
  const cases = [
    {
      name: 'alarms, none yet: the new alarm’s time',
      options: {},
      opening: (page) => page.evaluate(() => window.tavrinKey('alarms')),
      focus: 'alarm-time',
      keys: ['1', '1', ':', '1', '7', 'Enter'],
      done: async (c) => (await lastAlarms(c)).map((a) => a.time),
      result: ['11:17'],
    },
    {
      name: 'alarms, one set: its Edit, which Enter presses',
      options: { alarms: JSON.stringify([storedAlarm({})]) },
      opening: (page) => page.evaluate(() => window.tavrinKey('alarms')),
      focus: 'edit:a1',
      keys: ['Enter', 'Control+a', '1', '1', ':', '1', '7', 'Enter'],
      done: async (c) => (await lastAlarms(c)).map((a) => a.time),
      result: ['11:17'],
    },
    {
      name: 'timers at 640 × 480, one there already: the duration',
      options: { viewport: { width: 640, height: 480 }, storage: { 'tavrin.timers': JSON.stringify([paused]) } },
      opening: (page) => page.keyboard.press('t'),
      focus: 'timer-duration',
      keys: ['0', ':', '3', '0', 'Enter'],
      done: async (c) => JSON.parse(await storedValue(c.page, 'tavrin.timers')).map((x) => x.duration),
      result: [5 * 60000, 30000],
    },
  ];
  async function lastAlarms(c) {
    const lists = (await c.posted()).filter((m) => m.startsWith('alarms:'));
    return lists.length ? JSON.parse(lists[lists.length - 1].slice(7)) : [];
  }
  for (const k of cases) {
    await t.test(k.name, async () => {
      await withClock(
        openClock(shared.browser, shared.server, { time: MORNING, paused: true, ...k.options }),
        async (c) => {
          const { page } = c;
          // Shown or hidden by ':', whether a view covers the clock or not.
          const seconds = () => page.evaluate(() => !document.getElementById('clock-ss').parentNode.hidden);
          const secondsShown = await seconds();
          await k.opening(page);
          await page.waitForFunction(
            (want) => {
              const a = document.activeElement;
              return a && (a.id === want || a.dataset.key === want);
            },
            k.focus,
            { timeout: 10000 }
          );
          // Ctrl+A in a text field selects its text; the program calls tavrinKey too, which the page
          // leaves to the field.
          for (const key of k.keys) {
            if (key === 'Control+a') await page.evaluate(() => window.tavrinKey('alarms'));
            await page.keyboard.press(key);
          }
          await page.waitForFunction(() => !document.querySelector('.alarm-editor'));
          assert.deepEqual(await k.done(c), k.result);
          assert.equal(await seconds(), secondsShown, '":" typed as text left the seconds alone');
          assert.deepEqual(c.errors, []);
        }
      );
    });
  }
});

test('Esc closes the alarms view that opened on a new alarm, unless something was typed in it', async () => {
  await withClock(openClock(shared.browser, shared.server, { time: MORNING, paused: true }), async (c) => {
    const { page } = c;
    await page.evaluate(() => window.tavrinKey('alarms'));
    await alarmsUi.time(page).waitFor();
    await page.keyboard.press('Escape');
    await alarmsUi.dialog(page).waitFor({ state: 'hidden' });
    await page.evaluate(() => window.tavrinKey('alarms'));
    await page.keyboard.type('7');
    await page.keyboard.press('Escape');
    await alarmsUi.add(page).waitFor();
    assert.equal(await alarmsUi.dialog(page).isVisible(), true, 'Esc gave up the typing and kept the view');
    assert.deepEqual(c.errors, []);
  });
});
