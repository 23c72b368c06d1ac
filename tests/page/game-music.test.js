'use strict';
// The game's music over a long sitting in a plain browser with real Web Audio: scene
// after scene, each music file is fetched and decoded once for the page's life.
const assert = require('node:assert/strict');
const harness = require('./harness.js');

const { test, countDecodes } = harness;
const { openGame, lesson, course } = require('./game-fixture.js');

// The files of the scenes a game plays (title, ready, game, menu) and of the preview.
const MUSIC = Object.freeze([
  'Factorial', 'Nova_Logos', 'Nova_Logos_Loop', 'Sterile_Body', 'Sterile_Body_Loop', 'Synthtic_Think', 'Synthtic_Think_Loop',
].map((name) => `/Src-Music/${name}.mp3`));

test('ten scene cycles with a retry, an explanation screen and a music preview decode each music file once',
  { timeout: 900000 }, async () => {
    const game = await openGame({
      sound: true,
      init: countDecodes,
      courses: {
        'list_general.json': course('g', '音楽', [
          lesson('1', '猫', 'ねこ', { description: '動物', detail: '猫は小さな肉食の動物です。' }),
          lesson('2', '山', 'やま'),
        ], { timer: { limitSeconds: 60 } }),
      },
      game: { studyMode: 'question', questionCount: 2 },
    });
    const { page } = game;
    // The music of the screen has loaded: waited for in real time, so that a load
    // never meets its time-out on the jumping page clock.
    const musicLoaded = async (where) => {
      for (let i = 0; i < 600; i += 1) {
        const loading = await page.evaluate(() => Howler._howls
          .filter((howl) => String(howl._src).startsWith('Src-Music/') && howl.state() !== 'loaded')
          .map((howl) => String(howl._src)));
        if (loading.length === 0) return;
        if (i === 599) throw new Error(`music still loading at ${where}: ${loading.join(', ')}`);
        await new Promise((resolve) => setTimeout(resolve, 100));
      }
    };
    const step = { step: 100, limit: 180000 };
    const reach = async (state, where) => {
      await game.untilState(state, step);
      await musicLoaded(where);
    };
    // From the first question of a game to its result, through the explanation screen.
    const playGame = async (cycle, which) => {
      await reach('playing', `the first question of the ${which} of cycle ${cycle}`);
      await game.typeAnswer('neko');
      await reach('info', `the explanation screen of the ${which} of cycle ${cycle}`);
      await page.focus('#title_inputForm');
      await page.keyboard.press('Enter');
      await reach('playing', `the second question of the ${which} of cycle ${cycle}`);
      await game.typeAnswer('yama');
      await reach('result', `the result of the ${which} of cycle ${cycle}`);
    };
    try {
      for (let cycle = 1; cycle <= 10; cycle += 1) {
        await reach('title', `the title of cycle ${cycle}`);
        await page.evaluate(() => { window.preview = TypingAudio.previewAsset('Synthtic_Think').catch(String); });
        await musicLoaded(`the preview of cycle ${cycle}`);
        await page.evaluate(() => TypingAudio.stopPreviews());
        await game.command('Enter');
        await playGame(cycle, 'game');
        await game.command('Continue');
        await playGame(cycle, 'retry');
        await game.command('Exit');
      }
      await reach('title', 'the title after ten cycles');
      const seen = await page.evaluate(() => ({ ready: TypingAudio.ready, decodes: window.decodes }));
      assert.equal(seen.ready, true, 'the engine is ready, so the music really played');
      const music = Object.fromEntries(Object.entries(seen.decodes).filter(([file]) => file.includes('/Src-Music/')));
      assert.deepEqual(music, Object.fromEntries(MUSIC.map((file) => [file, 1])),
        'decodes of each music file over ten cycles');
      assert.deepEqual(game.errors, []);
    } finally {
      await game.close();
    }
  });
