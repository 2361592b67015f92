'use strict';
// The row of controls: toggles that read plainly on or off, tooltips that say what a click will
// do, the full-screen button that says it leaves full screen, and the key help.
const { test } = require('node:test');
const assert = require('node:assert/strict');
const { sharedBrowser, openClock, ui, withClock } = require('./helpers/page.js');

const shared = sharedBrowser();

const MORNING = new Date('2024-06-10T09:15:00+02:00');
const NIGHT = new Date('2024-06-10T23:15:00+02:00');

// WCAG contrast of two computed colours (rgb() or rgba() with full alpha).
function contrast(a, b) {
  const lum = (c) => {
    const [r, g, bl] = c
      .match(/[\d.]+/g)
      .slice(0, 3)
      .map((v) => {
        const s = Number(v) / 255;
        return s <= 0.03928 ? s / 12.92 : ((s + 0.055) / 1.055) ** 2.4;
      });
    return 0.2126 * r + 0.7152 * g + 0.0722 * bl;
  };
  const [hi, lo] = [lum(a), lum(b)].sort((x, y) => y - x);
  return (hi + 0.05) / (lo + 0.05);
}

const look = (button) =>
  button.evaluate((e) => {
    const s = getComputedStyle(e);
    return {
      pressed: e.getAttribute('aria-pressed'),
      title: e.title,
      label: e.textContent.trim(),
      background: s.backgroundColor,
      color: s.color,
    };
  });

test('toggles: pressed or not by aria-pressed and by a plain fill; the tooltip says what a click does', async (t) => {
  const cases = [
    {
      name: '24-hour clock',
      button: ui.hour24Button,
      locale: 'en-US',
      tips: ['Use the 24-hour clock', 'Use the 12-hour clock'],
    },
    { name: 'analog face', button: ui.analogButton, tips: ['Show the analog face', 'Show the digital face'] },
  ];
  for (const c of cases) {
    await t.test(c.name, async () => {
      for (const time of [MORNING, NIGHT]) {
        await withClock(
          openClock(shared.browser, shared.server, {
            time,
            paused: true,
            locale: c.locale || 'en-GB',
            storage: { 'tavrin.clock.prefs': JSON.stringify({ dim: { on: true, from: 22, until: 7 } }) },
          }),
          async (clock) => {
            const { page } = clock;
            const off = await look(c.button(page));
            await c.button(page).click();
            await page.mouse.move(1, 1);
            const on = await look(c.button(page));
            assert.deepEqual([off.pressed, on.pressed], ['false', 'true']);
            assert.deepEqual([off.title, on.title], c.tips);
            assert.notEqual(off.title, off.label, 'the tooltip is not the label again');
            assert.notEqual(off.background, on.background, 'on is filled, off is not');
            assert.ok(contrast(on.color, on.background) >= 4.5, `readable when on (${on.color} on ${on.background})`);
          }
        );
      }
    });
  }
  await t.test('night dimming', async () => {
    await withClock(
      openClock(shared.browser, shared.server, {
        time: NIGHT,
        paused: true,
        storage: { 'tavrin.clock.prefs': JSON.stringify({ dim: { on: true, from: 22, until: 7 } }) },
      }),
      async (clock) => {
        const on = await look(ui.dimButton(clock.page));
        assert.equal(on.pressed, 'true');
        assert.equal(on.title, 'Night dimming is on: change it');
        assert.ok(contrast(on.color, on.background) >= 4.5, `readable when dimmed (${on.color} on ${on.background})`);
      }
    );
  });
});

test('the full-screen button says it leaves full screen when the window fills the screen', async () => {
  for (const [screen, label, title] of [
    [{ width: 1100, height: 860 }, 'Full screen', 'Full screen (F11)'],
    [{ width: 1100, height: 820 }, 'Leave full screen', 'Leave full screen (F11)'],
  ]) {
    await withClock(
      openClock(shared.browser, shared.server, { time: MORNING, paused: true, screen }),
      async (clock) => {
        const button = clock.page.locator('#btn-full');
        assert.equal((await button.textContent()).trim(), label);
        assert.equal(await button.getAttribute('title'), title);
      }
    );
  }
});

test('the key help: "?" and its button open it, it lists the window\'s and the page\'s keys, "?" closes it', async () => {
  await withClock(
    openClock(shared.browser, shared.server, { time: MORNING, paused: true, query: 'ab=1' }),
    async (clock) => {
      const { page } = clock;
      await page.keyboard.press('?');
      await ui.help(page).waitFor();
      const text = await ui.help(page).innerText();
      for (const key of ['F11', 'Esc', 'F5', 'Ctrl+A', 'Ctrl+T', 'S', 'Space', 'Enter', 'Tab'])
        assert.ok(text.includes(key), `${key} is listed`);
      assert.match(text, /key that opened it/);
      await page.keyboard.press('?');
      await ui.help(page).waitFor({ state: 'hidden' });
      await ui.helpButton(page).click();
      await ui.help(page).waitFor();
      assert.equal(await ui.helpClose(page).evaluate((e) => e === document.activeElement), true);
      await page.keyboard.press('Escape');
      await ui.help(page).waitFor({ state: 'hidden' });
      assert.deepEqual(clock.errors, []);
    }
  );
});
