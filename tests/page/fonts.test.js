'use strict';
// Every character the game page can show must be in both serif faces: the shipped
// courses, the page's own markup and the texts inside its scripts. The faces are read
// with Debian's fontTools (the same tool that made them).
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { execFileSync } = require('node:child_process');
const { test, DIST } = require('./harness.js');

const FONT_DIR = path.join(DIST, 'Src-Font', '源ノ明朝');
const FACES = ['SourceHanSerifJP-Bold.woff2', 'SourceHanSerifJP-Heavy.woff2'];

function codepoints(file) {
  const script = [
    'import json, sys',
    'from fontTools.ttLib import TTFont',
    'print(json.dumps(sorted(TTFont(sys.argv[1]).getBestCmap())))',
  ].join('\n');
  const out = execFileSync('/usr/bin/python3', ['-c', script, file], { maxBuffer: 64 << 20 });
  return new Set(JSON.parse(out));
}

// Characters that are drawn: no controls, no format characters, no ASCII white space.
function drawable(ch) {
  return !/[\p{Cc}\p{Cf}\s]/u.test(ch) || ch === '\u3000';
}

function add(found, text, where) {
  for (const ch of text) {
    if (drawable(ch) && !found.has(ch)) found.set(ch, where);
  }
}

function collectStrings(value, out) {
  if (typeof value === 'string') out.push(value);
  else if (Array.isArray(value)) value.forEach((v) => collectStrings(v, out));
  else if (value && typeof value === 'object') {
    for (const [k, v] of Object.entries(value)) {
      out.push(k);
      collectStrings(v, out);
    }
  }
  return out;
}

// The contents of a script's string, template and regular-expression literals (the
// texts it can put on screen), without its comments.
function scriptTexts(source) {
  const texts = [];
  let i = 0;
  let last = '';
  const regexAfter = /[(,=:[!&|?{};+\-*%<>~^]/;
  while (i < source.length) {
    const c = source[i];
    const next = source[i + 1];
    if (c === '/' && next === '/') {
      i = source.indexOf('\n', i);
      if (i === -1) break;
      continue;
    }
    if (c === '/' && next === '*') {
      i = source.indexOf('*/', i + 2);
      if (i === -1) break;
      i += 2;
      continue;
    }
    const regexStart = c === '/' && (last === '' || regexAfter.test(last) || /\b(return|typeof|case|in|of)$/.test(source.slice(Math.max(0, i - 8), i).trimEnd()));
    if (c === '"' || c === "'" || c === '`' || regexStart) {
      const quote = c;
      let j = i + 1;
      let inClass = false;
      let text = '';
      while (j < source.length) {
        const d = source[j];
        if (d === '\\') {
          text += source.slice(j, j + 2);
          j += 2;
          continue;
        }
        if (quote === '/' && d === '[') inClass = true;
        if (quote === '/' && d === ']') inClass = false;
        if (d === quote && !(quote === '/' && inClass)) break;
        if (quote !== '`' && d === '\n') break;
        text += d;
        j += 1;
      }
      texts.push(text);
      i = j + 1;
      last = 'x';
      continue;
    }
    if (!/\s/.test(c)) last = c;
    i += 1;
  }
  return texts;
}

function pageCharacters() {
  const found = new Map();
  const dataDir = path.join(DIST, 'data');
  const courses = fs.existsSync(dataDir) ? fs.readdirSync(dataDir).filter((f) => f.endsWith('.json')).sort() : [];
  for (const name of courses) {
    const value = JSON.parse(fs.readFileSync(path.join(dataDir, name), 'utf8'));
    for (const text of collectStrings(value, [])) add(found, text, `data/${name}`);
  }
  const html = fs.readFileSync(path.join(DIST, 'index.html'), 'utf8');
  add(found, html, 'index.html');
  const scripts = Array.from(html.matchAll(/<script src="([^"]+)"/g), (m) => m[1])
    .filter((src) => !src.startsWith('Lib-JS-Ext/') && fs.existsSync(path.join(DIST, src)));
  for (const src of scripts) {
    for (const text of scriptTexts(fs.readFileSync(path.join(DIST, src), 'utf8'))) add(found, text, src);
  }
  return { found, courses, scripts };
}

test('the literal scanner keeps strings and drops comments', () => {
  const texts = scriptTexts([
    "// 注釈は画面に出ない",
    "const a = '残り' + \"時間\"; /* 注釈 */",
    "const b = `突破${n}数`;",
    "const url = 'http://x/'; const c = 'あ';",
    "const r = /[ぁ-ゖ\\/]/u.test(s) ? 1 : 2 / 3;",
  ].join('\n'));
  const joined = texts.join('|');
  assert.ok(!joined.includes('注釈'), joined);
  for (const word of ['残り', '時間', '突破', 'あ', 'ぁ-ゖ']) assert.ok(joined.includes(word), `${word} in ${joined}`);
});

test('both serif faces hold every character of the courses and the page texts', () => {
  const { found, courses, scripts } = pageCharacters();
  assert.ok(found.size > 0);
  assert.ok(scripts.includes('Lib-JS/wk-short.js'), 'the page scripts were read');
  for (const face of FACES) {
    const cmap = codepoints(path.join(FONT_DIR, face));
    const missing = [];
    for (const [ch, where] of found) {
      if (!cmap.has(ch.codePointAt(0))) {
        missing.push(`${ch} U+${ch.codePointAt(0).toString(16).toUpperCase().padStart(4, '0')} (${where})`);
      }
    }
    assert.deepEqual(missing, [], `${face} lacks characters (courses read: ${courses.join(', ') || 'none'})`);
  }
});

test('the licence of the faces stands beside them', () => {
  const licence = fs.readFileSync(path.join(FONT_DIR, 'OFL.txt'), 'utf8');
  assert.match(licence, /SIL OPEN FONT LICENSE Version 1\.1/);
  assert.match(licence, /Adobe/);
});
