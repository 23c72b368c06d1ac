'use strict';
// A page folder for the game tests: every file of dist/ linked in, with data/ replaced
// by small courses and settings of the test's own, and helpers that drive the game
// on the page clock so that a whole game runs in a moment.
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const harness = require('./harness.js');
const TypingData = require('../../dist/App-Typing/typing-data.js');

const COURSE_FILES = Object.freeze([
  'list_type.json',
  'list_general.json',
  'list_it.json',
  'list_semiconductor.json',
]);

function lesson(id, target, reading, extra = {}) {
  return { id, target, reading, ...extra };
}

function course(id, title, lessons, extra = {}) {
  return { schemaVersion: 1, id, version: '1', title, lessons, ...extra };
}

const DEFAULT_COURSES = Object.freeze({
  'list_type.json': course('type', 'タイプ練習', [lesson('001', '寿司', 'すし'), lesson('002', '猫', 'ねこ')]),
  'list_general.json': course('general', '一般単語3問', [
    lesson('001', '寿司', 'すし'),
    lesson('002', '猫', 'ねこ'),
    lesson('003', '山', 'やま'),
  ]),
  'list_it.json': course(
    'it',
    'IT用語',
    [
      lesson('001', '猫', 'ねこ', { description: '動物', detail: '猫は小さな肉食の動物です。' }),
      lesson('002', '山', 'やま', { description: '地形' }),
    ],
    { timer: { limitSeconds: 60 } }
  ),
  'list_semiconductor.json': course('semi', '半導体用語と解説', [lesson('001', '石', 'いし')], {
    allowRetry: false,
  }),
});

const DEFAULT_GAME = Object.freeze({
  courseFile: 'list_general.json',
  studyMode: 'question',
  random: false,
  questionCount: 10,
});

function settingsText(game = {}) {
  return TypingData.serializeSettings({
    audio: { bgmVolume: 0.1, effectVolume: 1, keyVolume: 2 },
    game: { ...DEFAULT_GAME, ...game },
  });
}

// Builds the folder: `courses` replaces course files by name (a string is written as
// it stands, so a broken file can be served), `game` overrides the game settings.
function makeRoot({ courses = {}, game = {} } = {}) {
  const root = fs.mkdtempSync(path.join(os.tmpdir(), 'tovrik-game-'));
  for (const name of fs.readdirSync(harness.DIST)) {
    if (name === 'data') continue;
    fs.symlinkSync(path.join(harness.DIST, name), path.join(root, name));
  }
  const data = path.join(root, 'data');
  fs.mkdirSync(data);
  for (const file of COURSE_FILES) {
    const value = file in courses ? courses[file] : DEFAULT_COURSES[file];
    fs.writeFileSync(path.join(data, file), typeof value === 'string' ? value : JSON.stringify(value));
  }
  fs.writeFileSync(path.join(data, 'setting.ini'), settingsText(game));
  return root;
}

// Opens the game on the page clock. Sounds are refused unless `sound` is set, so
// that every run is silent in the same way and no real load races the fake clock.
// `init` is a script that runs in the page before any of its own.
async function openGame(options = {}) {
  const root = makeRoot(options);
  const h = await harness.start({ root });
  const page = await h.newPage();
  const errors = [];
  page.on('pageerror', (error) => errors.push(error.message));
  if (!options.sound) {
    await page.route(/\.(mp3|wav)$/, (route) => route.abort());
  }
  if (options.init) await page.addInitScript(options.init);
  await page.clock.install();
  await page.goto(h.url + 'index.html');
  const game = {
    page,
    errors,
    async close() {
      await h.close();
      fs.rmSync(root, { recursive: true, force: true });
    },
    state() {
      return page.evaluate(() => TovrikApp.state);
    },
    text(id) {
      return page.evaluate((x) => document.getElementById(x).textContent, id);
    },
    hasClass(id, name) {
      return page.evaluate(([x, c]) => document.getElementById(x).classList.contains(c), [id, name]);
    },
    label() {
      return game.text('title_inputFormLabel');
    },
    // Runs the page clock in small steps until the page says yes, so that timers,
    // animation frames and the promises between them interleave as in real time.
    async until(predicate, arg, { step = 50, limit = 120000 } = {}) {
      for (let spent = 0; spent <= limit; spent += step) {
        if (await page.evaluate(predicate, arg)) return spent;
        await page.clock.runFor(step);
      }
      throw new Error('the page never reached: ' + predicate.toString());
    },
    untilState(state, limits) {
      return game.until((s) => TovrikApp.state === s, state, limits);
    },
    async run(ms) {
      for (let left = ms; left > 0; left -= 50) await page.clock.runFor(Math.min(50, left));
    },
    // Types into the answer field and presses Enter.
    async command(text) {
      await page.focus('#title_inputForm');
      await page.fill('#title_inputForm', text);
      await page.keyboard.press('Enter');
      await page.clock.runFor(10);
    },
    // From the title, a first game up to the first question that can be typed.
    async startGame() {
      await game.untilState('title');
      await game.command('Enter');
      await game.untilState('playing');
    },
    async typeAnswer(text) {
      await page.focus('#title_inputForm');
      for (const ch of text) {
        await page.keyboard.type(ch);
        await page.clock.runFor(10);
      }
    },
    async session(expression) {
      return page.evaluate(expression);
    },
  };
  return game;
}

module.exports = { openGame, makeRoot, lesson, course, settingsText, DEFAULT_COURSES };
