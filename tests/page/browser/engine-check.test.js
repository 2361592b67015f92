'use strict';
// An engine without what the page needs (on Windows without the WebView2 Runtime the window
// takes the old Internet Explorer engine) gets a plain message that says what to install, not a
// blank or broken clock. Chromium plays the old engine: an init script deletes what is checked.
const { test } = require('node:test');
const assert = require('node:assert/strict');
const { sharedBrowser, openClock, withClock } = require('./helpers/page.js');

const shared = sharedBrowser();

const WINDOWS_AGENT =
  'Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/120.0.0.0 Safari/537.36';

// Each removes one thing the page's scripts use and older engines lack.
const MISSING = [
  ['no Intl', () => delete window.Intl],
  ['no Intl.ListFormat', () => delete Intl.ListFormat],
  ['no Intl.DisplayNames', () => delete Intl.DisplayNames],
  ['no formatToParts', () => delete Intl.DateTimeFormat.prototype.formatToParts],
  [
    'no time zones but UTC',
    () => {
      const Original = Intl.DateTimeFormat;
      Intl.DateTimeFormat = function (locales, options) {
        if (options && options.timeZone && options.timeZone !== 'UTC') throw new RangeError('invalid time zone');
        return new Original(locales, options);
      };
    },
  ],
  [
    'no Web Audio',
    () => {
      delete window.AudioContext;
      delete window.webkitAudioContext;
    },
  ],
  ['no globalThis', () => delete window.globalThis],
  ['no Map', () => delete window.Map],
];

async function openWithout(remove, { locale = 'en-GB', userAgent } = {}) {
  const context = await shared.browser.newContext({ locale, userAgent });
  const page = await context.newPage();
  const errors = [];
  page.on('pageerror', (err) => errors.push(err));
  await page.addInitScript(remove);
  await page.goto(shared.server.url + '/index.html');
  return { page, errors, close: () => context.close() };
}

test('an engine without what the page needs shows what to install, and nothing of the clock', async (t) => {
  for (const [name, remove] of MISSING) {
    await t.test(name, async () => {
      await withClock(openWithout(remove, { userAgent: WINDOWS_AGENT }), async ({ page, errors }) => {
        const alert = page.getByRole('alert');
        await alert.waitFor();
        assert.match(await alert.textContent(), /needs a newer web engine/);
        assert.match(await alert.textContent(), /Microsoft Edge WebView2 Runtime/);
        const link = alert.getByRole('link');
        assert.equal(await link.getAttribute('href'), 'https://developer.microsoft.com/microsoft-edge/webview2/');
        // None of the page's own scripts ran, so nothing of it shows and nothing failed.
        assert.equal(await page.locator('#clock-time').count(), 0);
        assert.equal(await page.locator('script[src="main.js"]').count(), 0);
        assert.deepEqual(errors, []);
      });
    });
  }
});

test('the message is in the system language, right to left where that language is', async (t) => {
  const cases = [
    ['de-DE', 'de', 'ltr', /neuere Web-Engine/],
    ['pt-PT', 'pt-BR', 'ltr', /mecanismo web/],
    ['zh-TW', 'zh-CN', 'ltr', /网页引擎/],
    ['he-IL', 'he', 'rtl', /מנוע אינטרנט/],
    ['sw-KE', 'en', 'ltr', /needs a newer web engine/],
  ];
  for (const [locale, lang, dir, text] of cases) {
    await t.test(locale, async () => {
      await withClock(openWithout(MISSING[0][1], { locale, userAgent: WINDOWS_AGENT }), async ({ page }) => {
        const alert = page.getByRole('alert');
        assert.match(await alert.textContent(), text);
        assert.equal(await alert.getAttribute('lang'), lang);
        assert.equal(await alert.getAttribute('dir'), dir);
      });
    });
  }
});

test('elsewhere than on Windows the message leaves out the Windows runtime', async () => {
  await withClock(openWithout(MISSING[0][1], { userAgent: 'Mozilla/5.0 (X11; Linux x86_64)' }), async ({ page }) => {
    const alert = page.getByRole('alert');
    assert.match(await alert.textContent(), /needs a newer web engine/);
    assert.doesNotMatch(await alert.textContent(), /WebView2/);
  });
});

test('an engine with everything the page needs shows the clock and no message', async () => {
  await withClock(openClock(shared.browser, shared.server), async (clock) => {
    assert.equal(await clock.page.getByRole('alert').count(), 0);
    assert.equal(await clock.page.locator('#engine-too-old').count(), 0);
    assert.deepEqual(clock.errors, []);
  });
});
