'use strict';
// The clock page's scripts are classic scripts (the engine loads no ES modules from a file:
// address) that share one Tavrin namespace; the tests are CommonJS for node.
const js = require('@eslint/js');
const globals = require('globals');

module.exports = [
  { ignores: ['**/node_modules/**'] },
  js.configs.recommended,
  {
    files: ['html/**/*.js'],
    languageOptions: {
      ecmaVersion: 2022,
      sourceType: 'script',
      // Pure by default: a part that needs the page says so below.
      globals: {},
    },
    rules: {
      strict: ['error', 'function'],
      'no-implicit-globals': 'error',
      'no-unused-vars': ['error', { args: 'none', caughtErrors: 'none' }],
      eqeqeq: ['error', 'always'],
    },
  },
  {
    // The parts that work on the page: the entry, the page's furniture (ui/, but for the key list,
    // the dialogs' register and the key routing, which only decide), the views (-view) and each
    // feature's controller (the file named after its folder).
    // Every other script is pure, checked here by its having no browser globals: it runs in node.
    files: [
      'html/main.js',
      'html/engine-check.js',
      'html/ui/*.js',
      'html/**/*-view.js',
      'html/clock/clock.js',
      'html/dimming/dimming.js',
      'html/picker/picker.js',
      'html/language/language.js',
      'html/ring/ringer.js',
      'html/alarms/alarms.js',
      'html/timers/timers.js',
      'html/stopwatch/stopwatch.js',
      'html/world/world.js',
    ],
    ignores: ['html/ui/keyhelp.js', 'html/ui/sheets.js', 'html/ui/keys.js'],
    languageOptions: { globals: { ...globals.browser } },
  },
  {
    // Reads the page's query; node has URLSearchParams too, so it still runs there.
    files: ['html/lib/address.js'],
    languageOptions: { globals: { URLSearchParams: 'readonly' } },
  },
  {
    // Runs first in any engine, the oldest included, to tell the user that one is too old.
    files: ['html/engine-check.js'],
    languageOptions: { ecmaVersion: 5 },
  },
  {
    // The screenshot makers are node scripts that drive the page as the browser tests do.
    files: ['tests/page/**/*.js', 'tools/screenshots/*.js'],
    languageOptions: {
      ecmaVersion: 2024,
      sourceType: 'commonjs',
      // Functions handed to page.evaluate run in the page.
      globals: { ...globals.node, ...globals.browser },
    },
    rules: {
      'no-unused-vars': ['error', { args: 'none', caughtErrors: 'none' }],
    },
  },
];
