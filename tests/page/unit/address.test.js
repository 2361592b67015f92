'use strict';
// The page's address keys.
const test = require('node:test');
const assert = require('node:assert/strict');
const { load } = require('./load.js');

const T = load('lib/address');

test('the address keys tz and ab', () => {
  const cases = [
    ['', '', false],
    ['?tz=America/Chicago', 'America/Chicago', false],
    ['?tz=Etc/GMT%2B5&ab=1', 'Etc/GMT+5', true],
    ['?tz=Etc/GMT+5', 'Etc/GMT+5', false],
    ['?ab=1', '', true],
    ['?ab=0&tz=', '', false],
  ];
  for (const [search, tz, ab] of cases) assert.deepEqual(T.address.read(search), { tz, ab }, search);
  assert.equal(T.address.withZone('?tz=Asia/Tokyo&ab=1', 'Etc/GMT+5'), '?tz=Etc/GMT%2B5&ab=1');
  assert.equal(T.address.withZone('?tz=Asia/Tokyo&ab=1', ''), '?ab=1');
  assert.equal(T.address.withZone('', ''), '');
  assert.equal(T.address.read(T.address.withZone('', 'Etc/GMT-14')).tz, 'Etc/GMT-14');
});
