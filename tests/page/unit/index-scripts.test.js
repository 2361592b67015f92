'use strict';
// index.html loads every script of the page exactly once: a script it forgets leaves its part out
// of the Tavrin namespace, and one it names twice runs twice. The few loaded later, on demand, are
// named by the part that loads them.
const { test } = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { htmlDir } = require('./load.js');

// Loaded on demand, each by the file that names it: the chosen language's catalogue (English,
// the fallback of every other, comes with the page) and the picker's city table, which is large
// and needed only once the picker opens.
const ON_DEMAND = [
  { file: /^i18n\/(?!en\.js$)[^/]+\.js$/, loader: 'lib/i18n.js', named: "'i18n/'" },
  { file: /^picker\/cities\.js$/, loader: 'picker/picker.js', named: "'picker/cities.js'" },
];

function scriptsIn(html) {
  return [...html.matchAll(/<script\b[^>]*\bsrc="([^"]+)"/g)].map((m) => m[1]);
}

function pageScripts(dir, under = '') {
  return fs.readdirSync(path.join(dir, under), { withFileTypes: true }).flatMap((e) => {
    const rel = under ? under + '/' + e.name : e.name;
    if (e.isDirectory()) return pageScripts(dir, rel);
    return e.name.endsWith('.js') ? [rel] : [];
  });
}

test('every script index.html names exists, and it names none twice', () => {
  const named = scriptsIn(fs.readFileSync(path.join(htmlDir, 'index.html'), 'utf8'));
  assert.ok(named.includes('main.js'), 'the entry is loaded');
  assert.equal(named.at(-1), 'main.js', 'the entry comes last: it wires the parts loaded before it');
  for (const src of named) assert.ok(fs.existsSync(path.join(htmlDir, src)), `${src} exists`);
  const twice = named.filter((src, i) => named.indexOf(src) !== i);
  assert.deepEqual(twice, [], 'scripts named more than once');
});

test('every script of the page is loaded: by index.html, or on demand by the part that names it', () => {
  const named = new Set(scriptsIn(fs.readFileSync(path.join(htmlDir, 'index.html'), 'utf8')));
  const forgotten = [];
  for (const file of pageScripts(htmlDir)) {
    const later = ON_DEMAND.find((d) => d.file.test(file));
    if (later) {
      assert.ok(!named.has(file), `${file} is loaded on demand, not with the page`);
      const loader = fs.readFileSync(path.join(htmlDir, later.loader), 'utf8');
      assert.ok(loader.includes(later.named), `${later.loader} loads ${file} by ${later.named}`);
    } else if (!named.has(file)) forgotten.push(file);
  }
  assert.deepEqual(forgotten, [], 'scripts index.html does not load');
});
