'use strict';
const { test } = require('node:test');
const assert = require('node:assert/strict');
const { sharedBrowser, openClock, ui, withClock } = require('./helpers/page.js');

const MINUS = '\u2212';
const shared = sharedBrowser();

// Paris in June is UTC+2; every test below runs with the page's local zone in Paris.
const MORNING = new Date('2025-06-12T08:41:27+02:00');

async function text(locator) {
  return (await locator.textContent()).trim();
}

test('time and date shown, changing exactly at each second boundary', async () => {
  await withClock(
    openClock(shared.browser, shared.server, {
      time: MORNING.getTime() + 500,
      paused: true,
      benchStats: true,
    }),
    async (c) => {
      const { page } = c;
      assert.deepEqual(
        [await text(ui.hours(page)), await text(ui.minutes(page)), await text(ui.seconds(page))],
        ['08', '41', '27']
      );
      assert.equal(await text(ui.dateLine(page)), 'Thursday 12 June');
      assert.equal(await ui.time(page).getAttribute('datetime'), '2025-06-12T08:41');

      // Half a second in: the display waits for the boundary, then changes on it.
      await page.clock.runFor(499);
      assert.equal(await text(ui.seconds(page)), '27');
      await page.clock.runFor(1);
      assert.equal(await text(ui.seconds(page)), '28');

      // Across midnight the date line follows.
      await page.clock.fastForward(new Date('2025-06-12T23:59:59+02:00').getTime() - (MORNING.getTime() + 1000));
      await page.clock.runFor(1000);
      assert.deepEqual(
        [await text(ui.hours(page)), await text(ui.minutes(page)), await text(ui.seconds(page))],
        ['00', '00', '00']
      );
      assert.equal(await text(ui.dateLine(page)), 'Friday 13 June');

      // The system clock set back an hour: the display follows at the next second, not an hour later.
      await page.clock.setSystemTime(new Date('2025-06-12T23:00:00+02:00'));
      await page.clock.runFor(1000);
      assert.deepEqual(
        [await text(ui.hours(page)), await text(ui.minutes(page)), await text(ui.seconds(page))],
        ['23', '00', '01']
      );
      assert.equal(await text(ui.dateLine(page)), 'Thursday 12 June');

      const marks = await page.evaluate(() => ({
        ready: document.documentElement.dataset.ready,
        lags: window.tavrinStats.lags.length,
        live: document.querySelectorAll('[aria-live]:not(#alarms-layer [aria-live])').length,
      }));
      assert.deepEqual(marks, { ready: '1', lags: marks.lags, live: 0 });
      assert.ok(marks.lags >= 2);
      assert.deepEqual(c.errors, []);
    }
  );

  // page.clock stands in for performance too: look for the mark on the real clock. The tick
  // lags are kept only when the bench asks.
  await withClock(openClock(shared.browser, shared.server), async (real) => {
    assert.equal(await real.page.evaluate(() => performance.getEntriesByName('tavrin-first-face').length), 1);
    assert.equal(await real.page.evaluate(() => typeof window.tavrinStats), 'undefined');
  });
});

test('12 or 24 hours as the locale says; the toggle is remembered', async () => {
  const cases = [
    // [locale, hours shown, day period, 24-hour pressed]
    ['en-US', '8', 'AM', 'false'],
    ['en-GB', '08', '', 'true'],
  ];
  for (const [locale, hour, period, pressed] of cases) {
    await withClock(openClock(shared.browser, shared.server, { locale, time: MORNING, paused: true }), async (c) => {
      const { page } = c;
      assert.equal(await text(ui.hours(page)), hour, locale);
      assert.equal(await text(ui.dayPeriod(page)), period, locale);
      assert.equal(await ui.hour24Button(page).getAttribute('aria-pressed'), pressed, locale);

      await ui.hour24Button(page).click();
      const flipped = pressed === 'true' ? 'false' : 'true';
      assert.equal(await ui.hour24Button(page).getAttribute('aria-pressed'), flipped);
      assert.equal(await text(ui.hours(page)), pressed === 'true' ? '8' : '08');
      await page.reload();
      await page.waitForFunction(() => document.documentElement.dataset.ready === '1');
      assert.equal(await ui.hour24Button(page).getAttribute('aria-pressed'), flipped, `${locale} after reload`);
      assert.deepEqual(c.errors, []);
    });
  }
});

test('analog face as the other view, remembered', async () => {
  await withClock(openClock(shared.browser, shared.server, { time: MORNING, paused: true }), async (c) => {
    const { page } = c;
    assert.equal(await ui.analog(page).isVisible(), false);
    await ui.analogButton(page).click();
    assert.equal(await ui.analog(page).isVisible(), true);
    assert.equal(await ui.time(page).isVisible(), false);
    const hand = (name) => page.locator(`#analog .hand.${name}`).evaluate((el) => el.style.transform);
    // 08:41:27: hour hand at 8 × 30 + 41 × 0.5 degrees.
    assert.deepEqual(
      [await hand('hour'), await hand('minute'), await hand('second')],
      ['rotate(260.5deg)', 'rotate(248.7deg)', 'rotate(162deg)']
    );
    await page.clock.runFor(1000);
    assert.equal(await hand('second'), 'rotate(168deg)');
    await page.reload();
    await page.waitForFunction(() => document.documentElement.dataset.ready === '1');
    assert.equal(await ui.analog(page).isVisible(), true);
    await ui.analogButton(page).click();
    assert.equal(await ui.time(page).isVisible(), true);
    assert.deepEqual(c.errors, []);
  });
});

test('the address: tz fills the bottom panel, an unknown zone shows none', async () => {
  const cases = [
    // [query, place, zone time, offset, day mark] (null: no panel)
    ['tz=America/Argentina/Buenos_Aires', 'Buenos Aires', '03:41', '-5 hrs', ''],
    ['tz=Asia/Kolkata', 'Kolkata', '12:11', '+3 hrs 30 mins', ''],
    ['tz=Asia/Kathmandu&ab=1', 'Kathmandu', '12:26', '+3 hrs 45 mins', ''],
    ['tz=Pacific/Honolulu', 'Honolulu', '20:41', '-12 hrs', 'yesterday'],
    ['tz=Pacific/Kiritimati', 'Kiritimati', '20:41', '+12 hrs', ''],
    ['tz=Etc/GMT%2B5', `UTC${MINUS}5`, '01:41', '-7 hrs', ''],
    ['tz=Europe/Paris', 'Paris', '08:41', 'same time', ''],
    ['tz=Mars/Olympus_Mons', null],
    ['tz=Europe/Paris.', null],
    ['tz=', null],
    ['', null],
  ];
  for (const [query, place, time, offset, day] of cases) {
    await withClock(openClock(shared.browser, shared.server, { query, time: MORNING, paused: true }), async (c) => {
      const { page } = c;
      if (place === null) {
        assert.equal(await ui.zonePanel(page).isVisible(), false, query);
      } else {
        assert.equal(await ui.zonePanel(page).isVisible(), true, query);
        assert.deepEqual(
          [await text(ui.zonePlace(page)), await text(ui.zoneTime(page)), await text(ui.zoneOffset(page))],
          [place, time, offset],
          query
        );
        assert.equal((await ui.zoneDay(page).isVisible()) ? await text(ui.zoneDay(page)) : '', day, query);
      }
      assert.deepEqual(c.errors, [], query);
    });
  }
});

test('the day mark follows the other zone across its midnight', async () => {
  await withClock(
    openClock(shared.browser, shared.server, {
      query: 'tz=Asia/Tokyo',
      time: new Date('2025-06-12T16:59:30+02:00'),
      paused: true,
    }),
    async (c) => {
      const { page } = c;
      assert.equal(await ui.zoneDay(page).isVisible(), false);
      await page.clock.runFor(30000);
      assert.equal(await text(ui.zoneTime(page)), '00:00');
      assert.equal(await text(ui.zoneDay(page)), 'tomorrow');
    }
  );
});

test('the controls always have an Alarms entry; ab=1 adds a button on the face that stays when they fade', async () => {
  for (const [query, onFace] of [
    ['ab=1', true],
    ['ab=0', false],
    ['', false],
  ]) {
    await withClock(openClock(shared.browser, shared.server, { query, time: MORNING, paused: true }), async (c) => {
      const { page } = c;
      await page.mouse.move(300, 300);
      assert.equal(await ui.alarmButton(page).isVisible(), true, query);
      const faceButton = page.getByRole('button', { name: 'Alarms (Ctrl+A)', exact: true });
      assert.equal(await faceButton.isVisible(), onFace, query);
      if (onFace) {
        // Still there once the pointer has rested and the controls have faded.
        await page.clock.runFor(10000);
        assert.equal(await page.evaluate(() => document.documentElement.classList.contains('idle')), true);
        const opacity = (sel) => page.evaluate((s) => getComputedStyle(document.querySelector(s)).opacity, sel);
        assert.equal(await opacity('#face-alarms'), '1');
        await faceButton.click();
        await page.getByRole('dialog', { name: 'Alarms' }).waitFor();
      }
      assert.deepEqual(c.errors, []);
    });
  }
});

test('the alarms part is wired in: one "getalarms", the button and tavrinKey open it', async () => {
  await withClock(
    openClock(shared.browser, shared.server, { query: 'ab=1', time: MORNING, paused: true }),
    async (c) => {
      const { page } = c;
      assert.equal(
        await page.evaluate(() => !!(window.Tavrin && window.Tavrin.alarms)),
        true,
        'the alarms part loaded'
      );
      const shown = () =>
        ui.alarmsLayer(page).evaluate((layer) =>
          [...layer.querySelectorAll('*')].some(
            // The spoken notices' region is there all the time, but for screen readers only.
            (e) =>
              e.getClientRects().length > 0 &&
              getComputedStyle(e).visibility !== 'hidden' &&
              !e.classList.contains('visually-hidden')
          )
        );
      assert.deepEqual(
        (await c.posted()).filter((m) => m === 'getalarms'),
        ['getalarms']
      );
      assert.equal(await shown(), false);
      await ui.alarmButton(page).click();
      assert.equal(await shown(), true, 'the button opens the alarms view');
      await page.evaluate(() => window.tavrinKey('alarms'));
      assert.equal(await shown(), false, 'tavrinKey(alarms) toggles it');
      await page.evaluate(() => window.tavrinKey('alarms'));
      assert.equal(await shown(), true);
      // The picker takes the place of the alarms view, not a place under it.
      await page.evaluate(() => window.tavrinKey('timezone'));
      assert.equal(await shown(), false);
      assert.equal(await ui.picker(page).isVisible(), true);
      assert.deepEqual(c.errors, []);
    }
  );
});

test('digits fill the window without overflow, from 320 × 240 to 3840 × 2160', async () => {
  const sizes = [
    [320, 240],
    [240, 320],
    [640, 360],
    [1100, 820],
    [1920, 1080],
    [1080, 1920],
    [3840, 2160],
    [3840, 600],
  ];
  for (const analog of [false, true]) {
    const storage = { 'tavrin.clock.prefs': JSON.stringify({ analog }) };
    // 12-hour English with a long-named zone: the widest face there is.
    await withClock(
      openClock(shared.browser, shared.server, {
        locale: 'en-US',
        query: 'tz=America/Argentina/Buenos_Aires',
        storage,
        time: new Date('2025-12-17T10:58:58+01:00'),
        paused: true,
        viewport: { width: sizes[0][0], height: sizes[0][1] },
      }),
      async (c) => {
        const { page } = c;
        for (const [width, height] of sizes) {
          await page.setViewportSize({ width, height });
          await page.waitForFunction((size) => document.documentElement.dataset.fit === size, `${width}x${height}`);
          const m = await page.evaluate((analogFace) => {
            const box = (sel) => {
              const r = document.querySelector(sel).getBoundingClientRect();
              return {
                left: r.left,
                top: r.top,
                right: r.right,
                bottom: r.bottom,
                width: r.width,
                height: r.height,
              };
            };
            return {
              face: box(analogFace ? '#analog svg' : '#clock-time'),
              date: box('#date-line'),
              zone: box('#zone-panel'),
              scroll: [document.scrollingElement.scrollWidth, document.scrollingElement.scrollHeight],
            };
          }, analog);
          const where = `${analog ? 'analog' : 'digital'} ${width}x${height}`;
          for (const [name, b] of Object.entries({ face: m.face, date: m.date, zone: m.zone })) {
            assert.ok(
              b.left >= 0 && b.top >= 0 && b.right <= width && b.bottom <= height,
              `${name} inside at ${where}: ${JSON.stringify(b)}`
            );
          }
          assert.ok(m.date.top >= m.face.bottom - 1 && m.zone.top >= m.date.bottom - 1, `no overlap at ${where}`);
          assert.deepEqual(m.scroll, [width, height], where);
          // Large: the face takes most of the window one way or the other.
          assert.ok(
            m.face.width >= width * 0.5 || m.face.height >= height * 0.4,
            `large at ${where}: ${JSON.stringify(m.face)}`
          );
        }
        if (!analog) {
          // From 9:59 to 10:00 the digits stay the same size, and still fit.
          // Each resize is measured only once the face has been fitted to it: under load the refit
          // can come after the next line runs.
          const resize = async (width, height) => {
            await page.setViewportSize({ width, height });
            await page.waitForFunction((size) => document.documentElement.dataset.fit === size, `${width}x${height}`);
          };
          await resize(320, 240);
          await page.clock.setSystemTime(new Date('2025-12-17T09:59:58+01:00'));
          await page.clock.runFor(1000);
          const sizeAt = async () =>
            page.evaluate(() => {
              const r = document.querySelector('#clock-time').getBoundingClientRect();
              return { fs: getComputedStyle(document.documentElement).getPropertyValue('--fs'), right: r.right };
            });
          const atNine = await sizeAt();
          await page.clock.runFor(1000);
          assert.equal(await text(ui.hours(page)), '10');
          const atTen = await sizeAt();
          assert.equal(atTen.fs, atNine.fs);
          assert.ok(atTen.right <= 320, `10:00 fits: ${atTen.right}`);
          await resize(sizes.at(-1)[0], sizes.at(-1)[1]);
          await page.clock.setSystemTime(new Date('2025-12-17T10:58:57+01:00'));
          await page.clock.runFor(1000);
          // From 10:58:59 to 11:00:00 nothing moves: the digits keep their places.
          const place = () =>
            page.evaluate(() =>
              ['#clock-hh', '#clock-mm', '#clock-ss', '#date-line'].map((s) =>
                Math.round(document.querySelector(s).getBoundingClientRect().left * 10)
              )
            );
          const before = await place();
          await page.clock.runFor(1000);
          const ten = await place();
          await page.clock.runFor(61000);
          assert.equal(await text(ui.hours(page)), '11');
          assert.deepEqual([before, ten], [before, before]);
          const after = await place();
          assert.deepEqual(
            after.slice(0, 3).map((x, i) => Math.abs(x - before[i]) <= 60),
            [true, true, true],
            'only the burn-in drift moves the face'
          );
        }
        assert.deepEqual(c.errors, []);
      }
    );
  }
});

test('burn-in care: the face moves a few pixels a minute, within 2% of the window', async () => {
  await withClock(
    openClock(shared.browser, shared.server, {
      query: 'tz=Asia/Tokyo',
      time: MORNING,
      paused: true,
      viewport: { width: 1100, height: 820 },
    }),
    async (c) => {
      const { page } = c;
      const spot = () =>
        page.evaluate(() => {
          const r = document.querySelector('#clock-time').getBoundingClientRect();
          return [r.left, r.top, r.width];
        });
      const seen = [];
      for (let minute = 0; minute < 30; minute++) {
        seen.push(await spot());
        await page.clock.runFor(60000);
      }
      const xs = seen.map((p) => p[0]);
      const ys = seen.map((p) => p[1]);
      const spreadX = Math.max(...xs) - Math.min(...xs);
      const spreadY = Math.max(...ys) - Math.min(...ys);
      assert.ok(spreadX > 0 && spreadY > 0, 'it moves');
      assert.equal(new Set(seen.map((p) => p[2])).size, 1, 'tabular digits: the width never changes');
      assert.ok(spreadX <= 1100 * 0.02 && spreadY <= 820 * 0.02, `within 2%: ${spreadX} × ${spreadY}`);
      for (let i = 1; i < seen.length; i++) {
        assert.ok(Math.abs(xs[i] - xs[i - 1]) <= 4 && Math.abs(ys[i] - ys[i - 1]) <= 4, 'a few pixels at a time');
      }
    }
  );
});

test('night dimming: off by default, then between the hours the user sets', async () => {
  await withClock(
    openClock(shared.browser, shared.server, {
      time: new Date('2025-06-12T23:30:00+02:00'),
      paused: true,
    }),
    async (c) => {
      const { page } = c;
      const dimmed = () => page.evaluate(() => document.documentElement.classList.contains('dim'));
      assert.equal(await dimmed(), false, 'off by default');

      await ui.dimButton(page).click();
      assert.equal(await ui.dimDialog(page).isVisible(), true);
      assert.equal(await ui.dimFrom(page).isDisabled(), true);
      await ui.dimEnabled(page).check();
      await ui.dimFrom(page).fill('23:00');
      await ui.dimUntil(page).fill('6:00');
      await ui.dimUntil(page).press('Enter');
      assert.equal(await dimmed(), true, 'applies at once');
      await page.keyboard.press('Escape');
      assert.equal(await ui.dimDialog(page).isVisible(), false);

      await page.clock.fastForward('06:30:00');
      assert.equal(await dimmed(), false, 'bright again at 06:00');
      await page.reload();
      await page.waitForFunction(() => document.documentElement.dataset.ready === '1');
      await page.clock.fastForward('17:00:00');
      assert.equal(await dimmed(), true, 'remembered, and dim again from 23:00');
      assert.equal(await ui.dimButton(page).getAttribute('aria-pressed'), 'true');
      assert.deepEqual(c.errors, []);
    }
  );
});

test('full screen: a double click and the button post "fullscreen"', async () => {
  await withClock(openClock(shared.browser, shared.server, { time: MORNING, paused: true }), async (c) => {
    const { page } = c;
    await ui.face(page).dblclick({ position: { x: 200, y: 200 } });
    await ui.fullScreenButton(page).click();
    assert.deepEqual(
      (await c.posted()).filter((m) => m === 'fullscreen'),
      ['fullscreen', 'fullscreen']
    );
  });
});

test('Ctrl+A and Ctrl+T keydowns are left to the program; tavrinKey acts once', async () => {
  await withClock(openClock(shared.browser, shared.server, { time: MORNING, paused: true }), async (c) => {
    const { page } = c;
    await page.keyboard.press('Control+t');
    await page.keyboard.press('Control+a');
    assert.equal(await ui.picker(page).isVisible(), false);
    const selected = await page.evaluate(() => String(window.getSelection()));
    assert.equal(selected, '', 'select-all is prevented');
    await page.evaluate(() => window.tavrinKey('timezone'));
    assert.equal(await ui.picker(page).isVisible(), true);
    await page.keyboard.press('Control+t');
    assert.equal(await ui.picker(page).isVisible(), true, 'the keydown itself does not toggle');
    await page.evaluate(() => window.tavrinKey('timezone'));
    assert.equal(await ui.picker(page).isVisible(), false);
    await page.evaluate(() => window.tavrinKey('nonsense'));
    assert.deepEqual(c.errors, []);
  });
});

test('controls fade after a few still seconds and come back on mouse move', async () => {
  await withClock(openClock(shared.browser, shared.server, { time: MORNING, paused: true }), async (c) => {
    const { page } = c;
    const idle = () => page.evaluate(() => document.documentElement.classList.contains('idle'));
    await page.mouse.move(300, 300);
    await page.clock.runFor(2000);
    assert.equal(await idle(), false);
    await page.clock.runFor(1500);
    assert.equal(await idle(), true);
    assert.equal(await page.evaluate(() => getComputedStyle(document.body).cursor), 'none');
    await page.mouse.move(320, 310);
    assert.equal(await idle(), false);
    // No endless animation anywhere on the page.
    const running = await page.evaluate(
      () => document.getAnimations().filter((a) => a.effect && a.effect.getTiming().iterations === Infinity).length
    );
    assert.equal(running, 0);
  });
});

test('without the program: everything shows and nothing throws', async () => {
  const cases = [
    ['plain browser', null],
    // Storage that refuses: preferences last for the session.
    [
      'storage refused',
      () => {
        Object.defineProperty(window, 'localStorage', {
          get() {
            throw new Error('denied');
          },
        });
      },
    ],
  ];
  for (const [name, init] of cases) {
    await withClock(
      openClock(shared.browser, shared.server, {
        program: false,
        query: 'tz=Asia/Kolkata&ab=1',
        time: MORNING,
        paused: true,
        waitReady: false,
      }),
      async (c) => {
        const { page } = c;
        if (init) {
          await page.addInitScript(init);
          await page.reload();
        }
        await page.waitForFunction(() => document.documentElement.dataset.ready === '1');
        assert.equal(await page.evaluate(() => typeof window.tavrin), 'undefined', name);
        assert.equal(await text(ui.minutes(page)), '41', name);
        assert.equal(await text(ui.zonePlace(page)), 'Kolkata', name);
        await ui.hour24Button(page).click();
        assert.equal(await ui.hour24Button(page).getAttribute('aria-pressed'), 'false', name);
        await ui.analogButton(page).click();
        assert.equal(await ui.analog(page).isVisible(), true, name);
        await ui.zoneButton(page).click();
        await ui.pickerSearch(page).fill('tokyo');
        await page.keyboard.press('Enter');
        assert.equal(await text(ui.zonePlace(page)), 'Tokyo', name);
        await ui.fullScreenButton(page).click();
        await ui.face(page).dblclick({ position: { x: 100, y: 100 } });
        await page.keyboard.press('Control+a');
        await page.keyboard.press('Escape');
        await page.clock.runFor(3000);
        assert.deepEqual(c.errors, [], name);
      }
    );
  }
});
