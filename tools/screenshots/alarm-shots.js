'use strict';
// Makes the README's pictures of the alarms list, the alarm editor and the ringing view at
// 1920 × 1080 and 640 × 480: node tools/screenshots/alarm-shots.js docs
const path = require('node:path');
const { startServer, launchBrowser } = require('../../tests/page/browser/helpers/page.js');
const { storedAlarm, openPausedAt } = require('../../tests/page/browser/alarm-helpers.js');

// Monday 10 June 2024 in Paris, just before the weekday alarm.
const at = (hhmmss) => Date.parse(`2024-06-10T${hhmmss}+02:00`);
const alarms = [
  storedAlarm({
    id: 'a1',
    time: '06:45',
    label: 'Run by the river before work',
    days: [2, 4, 6],
    handled: at('00:00:00'),
  }),
  storedAlarm({ id: 'a2', time: '07:30', label: 'Wake up', days: [1, 2, 3, 4, 5], handled: at('00:00:00') }),
  storedAlarm({
    id: 'a3',
    time: '21:00',
    label: 'Water the plants',
    days: [],
    enabled: false,
    handled: at('00:00:00'),
  }),
  // Once, on a date.
  storedAlarm({
    id: 'a4',
    v: 2,
    time: '09:15',
    label: 'Dentist',
    days: [],
    date: '2024-06-20',
    handled: at('00:00:00'),
  }),
];

const shots = {
  'alarms-list': async (page) => {
    await page.evaluate(() => window.tavrinKey('alarms'));
    await page.getByRole('dialog').first().waitFor();
  },
  'alarm-editor': async (page) => {
    await page.evaluate(() => window.tavrinKey('alarms'));
    await page.getByRole('button', { name: 'Add alarm' }).click();
  },
  'alarm-ringing': async (page) => {
    await page.clock.runFor(2 * 60 * 1000 + 3000);
    await page.getByRole('alertdialog').waitFor();
  },
};
const sizes = [
  { width: 1920, height: 1080 },
  { width: 1100, height: 820 },
  { width: 640, height: 480 },
];

async function main() {
  const folder = process.argv[2];
  if (!folder) throw new Error('usage: node tools/screenshots/alarm-shots.js docs');
  const server = await startServer();
  const browser = await launchBrowser();
  try {
    for (const [name, act] of Object.entries(shots)) {
      for (const viewport of sizes) {
        const c = await openPausedAt(browser, server, at('07:28:00'), {
          viewport,
          query: 'ab=1',
          alarms: JSON.stringify(alarms),
        });
        await c.page.waitForFunction(() => window.__tavrinPosted.includes('getalarms'));
        await act(c.page);
        await c.page.waitForTimeout(300);
        const file = `${name}-${viewport.width}x${viewport.height}.png`;
        await c.page.screenshot({ path: path.join(folder, file) });
        await c.close();
        console.log(file);
      }
    }
  } finally {
    await browser.close();
    await server.close();
  }
}

main().catch((e) => {
  console.error(e);
  process.exit(1);
});
