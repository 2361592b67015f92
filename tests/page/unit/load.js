'use strict';
// Loads parts of the clock page the way the page does (classic scripts adding to one Tavrin
// namespace) and returns that namespace.
const path = require('node:path');

const htmlDir = process.env.TAVRIN_HTML || path.join(__dirname, '..', '..', '..', 'html');

function load(...parts) {
  for (const part of parts) require(path.join(htmlDir, part + '.js'));
  return globalThis.Tavrin;
}

module.exports = { load, htmlDir };
