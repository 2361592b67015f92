'use strict';
// The day fields of the alarm editor and the holiday form: empty looks empty, a day is typed in
// the order the language writes it (or as ISO) and read the same in both, and a pick in the
// calendar fills the field, closes the calendar and moves nothing.
const { test } = require('node:test');
const assert = require('node:assert/strict');
const { sharedBrowser, withClock } = require('./helpers/page.js');
const { alarmsUi: ui, lastStored, openAlarmList } = require('./alarm-helpers.js');

const shared = sharedBrowser();

// Sunday 20 December 2026 in Paris.
const NOW = Date.parse('2026-12-20T10:00:00+01:00');

test("a typed day: the language's order or ISO, read alike in the holiday form and the editor", async (t) => {
  const cases = [
    // [locale, pattern, first typed, last typed, first shown, last shown, status]
    [
      'en-US',
      'mm/dd/yyyy',
      '01052027',
      '01082027',
      'Tuesday, January 5, 2027',
      'Friday, January 8, 2027',
      /Jan 5\s*–\s*8, 2027/,
    ],
    [
      'en-GB',
      'dd/mm/yyyy',
      '05012027',
      '8/1/2027',
      'Tuesday, 5 January 2027',
      'Friday, 8 January 2027',
      /5\s*–\s*8 Jan 2027/,
    ],
    // ISO, and the short forms of the language's order.
    [
      'en-US',
      'mm/dd/yyyy',
      '2027-01-05',
      '1/8/27',
      'Tuesday, January 5, 2027',
      'Friday, January 8, 2027',
      /Jan 5\s*–\s*8, 2027/,
    ],
  ];
  for (const [locale, pattern, first, last, firstShown, lastShown, status] of cases) {
    await t.test(`${locale} ${first} ${last}`, async () => {
      await withClock(
        openAlarmList(shared, [], NOW, {
          locale,
          // The clock in English, its days as the system's locale writes them.
          storage: { 'tavrin.clock.prefs': JSON.stringify({ lang: 'en' }) },
        }),
        async (clock) => {
          const { page } = clock;
          await ui.toList(page);
          await ui.toList(page);
          await ui.setHoliday(page).click();
          const firstField = page.locator('#holiday-first');
          const lastField = page.locator('#holiday-last');
          // Empty: the pattern it takes, dimmed; no day in it.
          for (const field of [firstField, lastField]) {
            assert.equal(await field.inputValue(), '');
            assert.equal(await field.getAttribute('placeholder'), pattern);
          }
          assert.equal(await ui.dayShown(page, 'holiday-first').isVisible(), false);
          // Typed as people type a range: the first day, Tab, the last day.
          await firstField.focus();
          await page.keyboard.type(first);
          await page.keyboard.press('Tab');
          assert.equal(
            await page.evaluate(() => document.activeElement.id),
            'holiday-last',
            'Tab goes to the last day'
          );
          await page.keyboard.type(last);
          assert.equal(await ui.dayShown(page, 'holiday-first').innerText(), firstShown);
          assert.equal(await ui.dayShown(page, 'holiday-last').innerText(), lastShown);
          await page.keyboard.press('Enter');
          await ui.holidayForm(page).waitFor({ state: 'detached' });
          assert.match(await ui.holidayStatus(page).innerText(), status);

          // The editor reads the same typing the same way.
          await ui.newAlarm(page);
          await page.locator('#alarm-time').fill('07:15');
          const dateField = page.locator('#alarm-date');
          assert.equal(await dateField.inputValue(), '');
          assert.equal(await dateField.getAttribute('placeholder'), pattern);
          await dateField.fill(first);
          assert.equal(await ui.dayShown(page, 'alarm-date').innerText(), firstShown);
          await page.keyboard.press('Enter');
          await clock.waitForPost(/^alarms:\[\{/);
          assert.equal((await lastStored(clock))[0].date, '2027-01-05');
          assert.deepEqual(clock.errors, []);
        }
      );
    });
  }
});

test("what is not a day is refused with the field's own example", async () => {
  await withClock(openAlarmList(shared, [], NOW, { locale: 'en-US' }), async (clock) => {
    const { page } = clock;
    await ui.newAlarm(page);
    await page.locator('#alarm-time').fill('07:15');
    await page.locator('#alarm-date').fill('13/45/2027');
    await ui.save(page).click();
    assert.match(await ui.editor(page).innerText(), /Enter a date such as 12\/21\/2026, or leave the field empty\./);
    assert.equal(await page.locator('#alarm-date').getAttribute('aria-invalid'), 'true');
    assert.equal(await lastStored(clock), null);
  });
});

test('a pick in the calendar fills the field, closes the calendar and moves nothing', async () => {
  await withClock(openAlarmList(shared, [], NOW, { locale: 'en-US' }), async (clock) => {
    const { page } = clock;
    await ui.toList(page);
    await ui.setHoliday(page).click();
    await page.locator('#holiday-first').fill('01/05/2027');
    const form = ui.holidayForm(page);
    const before = await form.boundingBox();
    await ui.datePick(page, 'holiday-last').click();
    const calendar = ui.calendar(page, 'holiday-last');
    await calendar.waitFor();
    assert.equal(await ui.datePick(page, 'holiday-last').getAttribute('aria-expanded'), 'true');
    assert.deepEqual(await form.boundingBox(), before, 'the open calendar moves nothing');
    // The month of today, whose past days cannot be picked for a last day.
    assert.equal(await ui.calendarDay(page, 'holiday-last', 'Saturday, December 19, 2026').isDisabled(), true);
    await calendar.getByRole('button', { name: 'Next month' }).click();
    await ui.calendarDay(page, 'holiday-last', 'Monday, January 11, 2027').click();
    assert.equal(await calendar.isVisible(), false, 'a pick closes the calendar');
    assert.deepEqual(await form.boundingBox(), before, 'and moves nothing');
    assert.equal(await page.locator('#holiday-last').inputValue(), '01/11/2027');
    assert.equal(await page.evaluate(() => document.activeElement.id), 'holiday-last');
    assert.equal(await ui.dayShown(page, 'holiday-last').innerText(), 'Monday, January 11, 2027');
    // From the keyboard: Alt+Down opens it on the day in the field, Esc closes it alone.
    await page.keyboard.press('Alt+ArrowDown');
    await calendar.waitFor();
    assert.equal(
      await page.evaluate(() => document.activeElement.getAttribute('aria-label')),
      'Monday, January 11, 2027'
    );
    await page.keyboard.press('Escape');
    assert.equal(await calendar.isVisible(), false);
    assert.equal(await ui.dialog(page).isVisible(), true, 'Esc closed the calendar, not the dialog');
    await ui.saveHoliday(page).click();
    assert.match(await ui.holidayStatus(page).innerText(), /Jan 5\s*–\s*11, 2027/);
    assert.deepEqual(clock.errors, []);
  });
});
