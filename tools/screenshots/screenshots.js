'use strict';
// Makes the README's pictures of the clock page: node tools/screenshots/screenshots.js docs [name ...]
// (the Arabic and Japanese pictures need Arabic and CJK fonts, such as fonts-noto-cjk).
const path = require('node:path');
const { startServer, launchBrowser, openClock } = require('../../tests/page/browser/helpers/page.js');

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
  {
    name: 'clock-digital-640x480.png',
    viewport: { width: 640, height: 480 },
    query: 'tz=Asia/Kolkata&ab=1',
    // Handled this morning: the face shows the next one, not a missed one.
    alarmsOnFace: [
      { id: 'a1', time: '07:30', label: '', days: [1, 2, 3, 4, 5], handled: Date.parse('2025-06-12T06:00:00Z') },
    ],
  },
  { name: 'clock-analog-640x480.png', viewport: { width: 640, height: 480 }, query: 'tz=Asia/Tokyo', analog: true },
  {
    name: 'clock-analog-1100x820.png',
    viewport: { width: 1100, height: 820 },
    query: 'tz=Asia/Tokyo',
    analog: true,
  },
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
  {
    name: 'clock-arabic-alarms-1100x820.png',
    viewport: { width: 1100, height: 820 },
    query: 'tz=Asia/Tokyo&ab=1',
    locale: 'ar-EG',
    lang: 'ar',
    alarms: [
      { id: 'a1', time: '06:45', label: 'رياضة', days: [0, 2, 4] },
      { id: 'a2', time: '07:30', label: 'العمل', days: [1, 2, 3, 4, 5] },
      { id: 'a3', time: '21:00', label: '', days: [], enabled: false },
    ],
  },
  {
    name: 'clock-japanese-1100x820.png',
    viewport: { width: 1100, height: 820 },
    query: 'tz=America/New_York&ab=1',
    locale: 'ja-JP',
    lang: 'ja',
    controls: true,
  },
];

// A version-1 alarm as the page stores it.
const alarm = (fields) => ({
  v: 1,
  snooze: 10,
  enabled: true,
  skipNext: null,
  snoozeUntil: null,
  handled: Date.parse('2025-06-12T00:00:00Z'),
  missed: null,
  ...fields,
});

(async () => {
  const out = path.resolve(process.argv[2] || '.');
  const server = await startServer();
  const browser = await launchBrowser();
  try {
    const only = process.argv.slice(3);
    for (const s of shots.filter((x) => !only.length || only.includes(x.name))) {
      const storage = { 'tavrin.clock.prefs': JSON.stringify({ analog: !!s.analog, lang: s.lang || '' }) };
      const c = await openClock(browser, server, {
        viewport: s.viewport,
        query: s.query,
        locale: s.locale || 'en-GB',
        timezoneId: 'Europe/Paris',
        time: new Date('2025-06-12T08:41:27+02:00'),
        paused: true,
        storage,
        alarms: JSON.stringify((s.alarms || s.alarmsOnFace || []).map(alarm)),
      });
      await c.page.evaluate(() => document.fonts.ready);
      if (s.picker !== undefined) {
        await c.page.getByRole('button', { name: 'Time zone', exact: true }).click();
        await c.page.getByLabel('Find a time zone').fill(s.picker);
      } else if (s.alarms) {
        await c.page.evaluate(() => window.tavrinKey('alarms'));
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
