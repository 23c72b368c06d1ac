'use strict';
// The audio engine reaches into private members of howler.js that a new version may
// rename or rework without a word; the engine would go on, only its memory would grow
// again. The members were read from one version, which the comment at the top of the
// engine names: this trips when the vendored library is another one.
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');

const DIST = path.resolve(__dirname, '../../dist');
const ENGINE = 'App-Typing/typing-audio.js';
const LIBRARY = 'Lib-JS-Ext/howler.min.js';
const VERSION = /howler\.js v(\d+\.\d+\.\d+)/;

test('the vendored howler.js is the version whose private members the audio engine names', () => {
  const libraryPath = path.join(DIST, LIBRARY);
  assert.ok(fs.existsSync(libraryPath), `dist/${LIBRARY} is missing: make build vendors it from node_modules`);
  const versionLine = fs.readFileSync(libraryPath, 'utf8').split('\n', 1)[0];
  const vendored = VERSION.exec(versionLine);
  assert.ok(vendored, `dist/${LIBRARY} does not open with its version line: ${versionLine.slice(0, 120)}`);

  const engine = fs.readFileSync(path.join(DIST, ENGINE), 'utf8');
  const head = engine.slice(0, engine.indexOf('(function (root)'));
  const named = VERSION.exec(head);
  assert.ok(named, `the comment at the top of dist/${ENGINE} names no howler.js version`);

  assert.equal(vendored[1], named[1],
    `dist/${LIBRARY} is howler.js v${vendored[1]}, but the private members listed in the comment at the top ` +
    `of dist/${ENGINE} were read from v${named[1]}: read each of them again in the new version's source, ` +
    'mend the engine where one has changed, and name the new version in that comment');
});
