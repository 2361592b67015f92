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
      globals: { ...globals.browser },
    },
    rules: {
      strict: ['error', 'function'],
      'no-implicit-globals': 'error',
      'no-unused-vars': ['error', { args: 'none', caughtErrors: 'none' }],
      eqeqeq: ['error', 'always'],
    },
  },
  {
    // Runs first in any engine, the oldest included, to tell the user that one is too old.
    files: ['html/engine-check.js'],
    languageOptions: { ecmaVersion: 5 },
  },
  {
    files: ['tests/page/**/*.js'],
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
