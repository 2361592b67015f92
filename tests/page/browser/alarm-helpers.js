'use strict';
// The alarms part's elements, by role and label, what the program stub recorded of it, and a
// page whose clock stands still at a chosen instant.
const { openClock } = require('./helpers/page.js');

const dialog = (page) => page.getByRole('dialog', { name: 'Alarms' });
const ringing = (page) => page.getByRole('alertdialog');

const alarmsUi = {
  dialog,
  add: (page) => dialog(page).getByRole('button', { name: 'Add alarm' }),
  // A new alarm's editor: the view opens on one while the list is empty, else Add alarm makes one.
  newAlarm: async (page) => {
    if (!(await alarmsUi.editor(page).isVisible())) await alarmsUi.add(page).click();
  },
  // The list itself, with its holiday and settings: a view opened on a new alarm puts it away.
  toList: async (page) => {
    if (await alarmsUi.editor(page).isVisible()) await alarmsUi.cancel(page).click();
  },
  close: (page) => dialog(page).getByRole('button', { name: 'Close' }),
  list: (page) => dialog(page).getByRole('list', { name: 'Alarms list' }),
  rows: (page) => alarmsUi.list(page).getByRole('listitem'),
  message: (page) => dialog(page).locator('.alarms-message'),
  editor: (page) => dialog(page).getByRole('form'),
  time: (page) => dialog(page).getByLabel('Time', { exact: true }),
  label: (page) => dialog(page).getByLabel('Label', { exact: true }),
  snooze: (page) => dialog(page).getByLabel('Snooze minutes'),
  day: (page, name) => dialog(page).getByRole('checkbox', { name, exact: true }),
  save: (page) => dialog(page).getByRole('button', { name: 'Save' }),
  cancel: (page) => dialog(page).getByRole('button', { name: 'Cancel' }),
  edit: (page, name) => dialog(page).getByRole('button', { name: `Edit ${name}`, exact: true }),
  remove: (page, name) => dialog(page).getByRole('button', { name: `Delete ${name}`, exact: true }),
  skip: (page, name) => dialog(page).getByRole('button', { name: `Skip next ${name}`, exact: true }),
  unskip: (page, name) => dialog(page).getByRole('button', { name: `Do not skip ${name}`, exact: true }),
  enabled: (page, name) => dialog(page).getByRole('switch', { name: `Alarm ${name}`, exact: true }),
  cancelSnooze: (page, name) => dialog(page).getByRole('button', { name: `Cancel snooze of ${name}`, exact: true }),
  undo: (page) => dialog(page).getByRole('button', { name: 'Undo', exact: true }),
  // A day field (by its label), its calendar button and its calendar; the holiday's form.
  dayField: (page, label) => dialog(page).getByLabel(label, { exact: true }),
  dayShown: (page, id) => dialog(page).locator(`#${id}-shown`),
  datePick: (page, id) =>
    dialog(page).locator(`#${id}`).locator('xpath=..').getByRole('button', { name: 'Pick a date' }),
  calendar: (page, id) =>
    dialog(page)
      .getByRole('group', { name: 'Calendar' })
      .and(page.locator(`#${id}-calendar`)),
  calendarDay: (page, id, name) => page.locator(`#${id}-calendar`).getByRole('button', { name, exact: true }),
  setHoliday: (page) => dialog(page).getByRole('button', { name: 'Set a holiday' }),
  saveHoliday: (page) => dialog(page).getByRole('button', { name: 'Save holiday' }),
  holidayStatus: (page) => dialog(page).locator('.holiday-status'),
  holidayForm: (page) => dialog(page).locator('.holiday-form'),
  preset: (page, name) => dialog(page).getByRole('button', { name, exact: true }),
  noWake: (page) => dialog(page).locator('.alarms-nowake'),
  nextAlarm: (page) => page.locator('#next-alarm'),
  // The next alarm's own words, without the countdown and holiday beside them.
  nextAlarmText: (page) => page.locator('#next-alarm-text'),
  ringNow: (page) => ringing(page).locator('#alarm-ring-now'),
  ringDetail: (page) => ringing(page).locator('#alarm-ring-detail'),
  raw: (page) => dialog(page).getByLabel('Stored alarms list'),
  replace: (page) => dialog(page).getByRole('button', { name: 'Replace with an empty list' }),
  ringing,
  ringTitle: (page) => ringing(page).getByRole('heading'),
  snoozeButton: (page) => ringing(page).getByRole('button', { name: /^Snooze/ }),
  dismissButton: (page) => ringing(page).getByRole('button', { name: /^Dismiss/ }),
  notices: (page) => page.locator('.alarm-notices'),
  missedNotice: (page) => page.locator('.alarm-notices .alarm-missed'),
  blockedNotice: (page) => page.locator('.alarm-notices .alarm-blocked'),
};

// Every list the page handed to the program, oldest first, parsed.
async function storedLists(clock) {
  return (await clock.posted()).filter((m) => m.startsWith('alarms:')).map((m) => JSON.parse(m.slice(7)));
}

async function lastStored(clock) {
  const lists = await storedLists(clock);
  return lists.length ? lists[lists.length - 1] : null;
}

// A version-1 item as the page writes it.
function storedAlarm(fields) {
  return {
    v: 1,
    id: 'a1',
    time: '07:30',
    label: 'Wake up',
    days: [1, 2, 3, 4, 5],
    enabled: true,
    snooze: 10,
    skipNext: null,
    snoozeUntil: null,
    handled: Date.parse('2024-06-01T00:00:00Z'),
    missed: null,
    ...fields,
  };
}

// Opens the clock running from a little before `time` and pauses it at `time`: pausing right at
// the install time fails whenever the fake clock has moved on by a millisecond.
async function openPausedAt(browser, server, time, options = {}) {
  const t = typeof time === 'number' ? time : Date.parse(time);
  // The page gets ready on the installed clock, which runs meanwhile; a busy machine may take
  // longer than the lead, and a clock past `t` cannot be paused at it: open again with more lead.
  for (let lead = 20000; ; lead *= 2) {
    const clock = await openClock(browser, server, { ...options, time: t - lead, paused: false });
    const now = await clock.page.evaluate(() => Date.now());
    if (now < t - 2000 || lead >= 320000) {
      await clock.page.clock.pauseAt(t);
      return clock;
    }
    await clock.close();
  }
}

// The clock at `time` with the alarms list stored as the program hands it over, once the page
// has asked for it; openAlarmList opens the alarms view on top.
async function openWithAlarms(shared, alarms, time, options = {}) {
  const clock = await openPausedAt(shared.browser, shared.server, time, { alarms: JSON.stringify(alarms), ...options });
  await clock.page.waitForFunction(() => window.__tavrinPosted.includes('getalarms'));
  return clock;
}

async function openAlarmList(shared, alarms, time, options) {
  const clock = await openWithAlarms(shared, alarms, time, options);
  await clock.page.evaluate(() => window.tavrinKey('alarms'));
  await alarmsUi.dialog(clock.page).waitFor();
  return clock;
}

module.exports = { alarmsUi, storedLists, lastStored, storedAlarm, openPausedAt, openWithAlarms, openAlarmList };
