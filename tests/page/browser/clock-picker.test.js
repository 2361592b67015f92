'use strict';
const { test } = require('node:test');
const assert = require('node:assert/strict');
const { sharedBrowser, openClock, ui, withClock } = require('./helpers/page.js');

const shared = sharedBrowser();

const MORNING = new Date('2025-06-12T08:41:27+02:00');

async function open(options = {}) {
  const c = await openClock(shared.browser, shared.server, { time: MORNING, paused: true, ...options });
  return c;
}
async function zonePosts(c) {
  return (await c.posted()).filter((m) => m.startsWith('timezone:'));
}
const cities = (page) => page.locator('#picker-list [role="option"] .city').allTextContents();

test('type to filter, choose with Enter: posted, shown at once, kept over a reload', async () => {
  await withClock(open({ query: 'ab=1' }), async (c) => {
    const { page } = c;
    await ui.zoneButton(page).click();
    assert.equal(await ui.picker(page).isVisible(), true);
    assert.equal(await page.evaluate(() => document.activeElement.id), 'picker-search');
    assert.ok((await cities(page)).length > 300, 'every zone to begin with');

    await page.keyboard.type('buenos');
    assert.deepEqual(await cities(page), ['Buenos Aires']);
    await page.keyboard.press('Enter');

    assert.equal(await ui.picker(page).isVisible(), false);
    assert.deepEqual(await zonePosts(c), ['timezone:America/Argentina/Buenos_Aires']);
    assert.equal(await ui.zonePlace(page).textContent(), 'Buenos Aires');
    assert.equal(await ui.zoneTime(page).textContent(), '03:41');
    // The address follows, so a reload (the program's F5) shows the same zone.
    assert.equal(new URL(page.url()).search, '?ab=1&tz=America/Argentina/Buenos_Aires');
    await page.reload();
    await page.waitForFunction(() => document.documentElement.dataset.ready === '1');
    assert.equal(await ui.zonePlace(page).textContent(), 'Buenos Aires');
    assert.deepEqual(c.errors, []);
  });
});

test('the search ignores case and underscores, by city, country, zone or offset', async () => {
  await withClock(open(), async (c) => {
    const { page } = c;
    await page.evaluate(() => window.tavrinKey('timezone'));
    const cases = [
      ['NEW_YORK', ['New York City', 'East New York']],
      ['new york', ['New York City', 'East New York']],
      ['kolkata', ['Kolkata']],
      ['kathmandu', ['Kathmandu']],
    ];
    for (const [query, wanted] of cases) {
      await ui.pickerSearch(page).fill(query);
      assert.deepEqual(await cities(page), wanted, query);
    }
    // Places as people name them, the country's zones, the offset in numeric order.
    for (const [query, first] of [
      ['Mumbai', 'Mumbai'],
      ['India', 'Mumbai'],
      ['UTC+5:30', 'Mumbai'],
      ['utc', 'UTC'],
    ]) {
      await ui.pickerSearch(page).waitFor();
      await ui.pickerSearch(page).fill(query);
      await page.waitForFunction(() => window.Tavrin.cityData);
      await ui.pickerSearch(page).fill(query + ' ');
      assert.equal((await cities(page))[0], first, query);
    }
    const offsets = await page.locator('#picker-list [role="option"] .offset').allTextContents();
    const minutes = offsets.map((o) => {
      const m = /^UTC(?:([+\u2212])(\d+)(?::(\d+))?)?$/.exec(o);
      return m[1] ? (m[1] === '+' ? 1 : -1) * (Number(m[2]) * 60 + Number(m[3] || 0)) : 0;
    });
    const rest = minutes.slice(minutes.findIndex((x) => x !== 0));
    assert.ok(
      rest.every((x, i) => i === 0 || rest[i - 1] <= x),
      `UTC first, then west to east: ${offsets.slice(0, 30)}`
    );

    await ui.pickerSearch(page).fill('argentina');
    const regions = await page.locator('#picker-list [role="option"] .region').allTextContents();
    assert.ok(
      regions.length >= 10 && regions.every((r) => r.startsWith('Argentina \u00b7 America/Argentina/')),
      regions.join(',')
    );

    await ui.pickerSearch(page).fill('atlantis');
    assert.deepEqual(await cities(page), []);
    assert.equal(await page.getByText('No zone matches.').isVisible(), true);
    await page.keyboard.press('Enter');
    assert.equal(await ui.picker(page).isVisible(), true, 'nothing to choose');
    assert.deepEqual(await zonePosts(c), []);
  });
});

test('keys move the highlight; the mouse chooses too', async () => {
  await withClock(open(), async (c) => {
    const { page } = c;
    await page.evaluate(() => window.tavrinKey('timezone'));
    await ui.pickerSearch(page).fill('ka');
    const names = await cities(page);
    const highlighted = () => page.locator('#picker-list [aria-selected="true"] .city').allTextContents();
    assert.deepEqual(await highlighted(), [names[0]]);
    await page.keyboard.press('ArrowDown');
    await page.keyboard.press('ArrowDown');
    await page.keyboard.press('ArrowUp');
    assert.deepEqual(await highlighted(), [names[1]]);
    const active = await ui.pickerSearch(page).getAttribute('aria-activedescendant');
    assert.equal(await page.locator(`#${active} .city`).textContent(), names[1]);
    await page.keyboard.press('ArrowUp');
    await page.keyboard.press('ArrowUp');
    assert.deepEqual(await highlighted(), [names[0]], 'stops at the top');
    const zone = await page.locator('#picker-list [aria-selected="true"]').getAttribute('data-zone');
    await page.keyboard.press('Enter');
    // The panel names the zone the place lies in.
    assert.equal(await ui.zonePlace(page).textContent(), zone.split('/').pop().replace(/_/g, ' '));

    await ui.zoneButton(page).click();
    await ui.pickerSearch(page).fill('eucla');
    await ui.pickerOption(page, 'Eucla').click();
    assert.equal(await ui.picker(page).isVisible(), false);
    assert.equal(await ui.zonePlace(page).textContent(), 'Eucla');
    assert.equal(await ui.zoneOffset(page).textContent(), '+6 hrs 45 mins');
    assert.equal((await zonePosts(c)).at(-1), 'timezone:Australia/Eucla');
  });
});

test('clear: "timezone:" alone, and the panel goes', async () => {
  await withClock(open({ query: 'tz=Asia/Tokyo' }), async (c) => {
    const { page } = c;
    assert.equal(await ui.zonePanel(page).isVisible(), true);
    await ui.zoneButton(page).click();
    // The current zone is marked and highlighted when the picker opens.
    assert.equal(await page.locator('#picker-list li.current .city').textContent(), 'Tokyo');
    assert.equal(await page.locator('#picker-list [aria-selected="true"] .city').textContent(), 'Tokyo');
    await ui.pickerClear(page).click();
    assert.deepEqual(await zonePosts(c), ['timezone:']);
    assert.equal(await ui.zonePanel(page).isVisible(), false);
    assert.equal(new URL(page.url()).search, '');
  });
});

test('Esc, Close and a click outside leave without posting; focus goes back', async () => {
  await withClock(open({ query: 'tz=Asia/Tokyo' }), async (c) => {
    const { page } = c;
    const closers = [
      async () => page.keyboard.press('Escape'),
      async () => ui.pickerClose(page).click(),
      async () => page.mouse.click(5, 400),
    ];
    for (const close of closers) {
      await ui.zoneButton(page).click();
      await ui.pickerSearch(page).fill('paris');
      await close();
      assert.equal(await ui.picker(page).isVisible(), false);
    }
    await ui.zoneButton(page).focus();
    await page.keyboard.press('Enter');
    assert.equal(await ui.picker(page).isVisible(), true);
    await page.keyboard.press('Escape');
    assert.equal(await page.evaluate(() => document.activeElement.id), 'btn-zone');
    assert.deepEqual(await zonePosts(c), []);
    assert.equal(await ui.zonePlace(page).textContent(), 'Tokyo');
    assert.deepEqual(c.errors, []);
  });
});

test('Tab stays inside the picker', async () => {
  await withClock(open(), async (c) => {
    const { page } = c;
    await page.evaluate(() => window.tavrinKey('timezone'));
    const seen = [];
    for (let i = 0; i < 4; i++) {
      await page.keyboard.press('Tab');
      seen.push(await page.evaluate(() => document.activeElement.id));
    }
    assert.deepEqual(seen, ['picker-clear', 'picker-close', 'picker-search', 'picker-clear']);
  });
});
