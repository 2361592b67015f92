'use strict';
// Makes the README's pictures of the clock page: node screenshots.js <folder>
const path = require('node:path');
const { startServer, launchBrowser, openClock } = require('./page.js');

const shots = [
  {
    name: 'clock-digital-1100x820.png',
    viewport: { width: 1100, height: 820 },
    query: 'tz=America/Argentina/Buenos_Aires&ab=1',
    controls: true,
  },
  {
    name: 'clock-digital-1920x1080.png',
    viewport: { width: 1920, height: 1080 },
    query: 'tz=Asia/Kolkata',
    locale: 'en-US',
  },
  { name: 'clock-analog-1100x820.png', viewport: { width: 1100, height: 820 }, query: 'tz=Asia/Tokyo', analog: true },
  {
    name: 'clock-analog-1920x1080.png',
    viewport: { width: 1920, height: 1080 },
    query: 'tz=America/New_York',
    analog: true,
  },
  {
    name: 'clock-picker-1100x820.png',
    viewport: { width: 1100, height: 820 },
    query: 'tz=Asia/Kathmandu',
    picker: 'ka',
  },
];

(async () => {
  const out = path.resolve(process.argv[2] || '.');
  const server = await startServer();
  const browser = await launchBrowser();
  try {
    for (const s of shots) {
      const storage = { 'tavrin.clock.prefs': JSON.stringify({ analog: !!s.analog }) };
      const c = await openClock(browser, server, {
        viewport: s.viewport,
        query: s.query,
        locale: s.locale || 'en-GB',
        timezoneId: 'Europe/Paris',
        time: new Date('2025-06-12T08:41:27+02:00'),
        paused: true,
        storage,
      });
      await c.page.evaluate(() => document.fonts.ready);
      if (s.picker !== undefined) {
        await c.page.getByRole('button', { name: 'Time zone', exact: true }).click();
        await c.page.getByLabel('Find a time zone').fill(s.picker);
      } else if (s.controls) {
        await c.page.mouse.move(s.viewport.width / 2, s.viewport.height / 2);
      } else {
        // Still for a few seconds: the controls fade out (a real-time transition).
        await c.page.clock.runFor(5000);
        await new Promise((r) => setTimeout(r, 800));
      }
      await c.page.screenshot({ path: path.join(out, s.name) });
      await c.close();
      console.log(s.name);
    }
  } finally {
    await browser.close();
    await server.close();
  }
})();
