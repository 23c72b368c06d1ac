'use strict';
// The game played end to end in a plain browser on the page clock: title commands,
// instructions and countdown, romaji and input-method answers, bonuses, the low-time
// warning, clear and time-out, the result commands, both study modes and the error
// funnel at boot.
const assert = require('node:assert/strict');
const harness = require('./harness.js');

const { test } = harness;
const { openGame, lesson, course } = require('./game-fixture.js');

const TITLE_PROMPT = 'Input and Enter "Enter" here.';

async function screenshot(game, name) {
  await game.page.screenshot({ path: harness.artifactPath(name) });
}

// Counts the effects the game asks for, by wrapping the audio engine's global.
async function recordEffects(page) {
  await page.evaluate(() => {
    const engine = window.TypingAudio;
    window.effectLog = [];
    window.TypingAudio = Object.assign({}, engine, {
      effect(name, options) {
        window.effectLog.push(name);
        return engine.effect(name, options);
      },
    });
  });
}

test('boot, title commands, instructions, countdown and START !', async () => {
  const game = await openGame({
    courses: {
      'list_general.json': course('g', '進行', [lesson('1', '寿司', 'すし')], {
        timer: { mode: 'progressive', answerBonusSeconds: 2.5 },
      }),
    },
  });
  try {
    await game.untilState('title');
    assert.equal(await game.text('game_typing_timer_text02'), '00:15.00');
    for (const text of ['enter', ' Enter', 'Enter ', 'Exit', 'Continue']) {
      await game.command(text);
      await game.run(200);
      assert.equal(await game.state(), 'title', `title took ${JSON.stringify(text)}`);
      assert.equal(await game.page.inputValue('#title_inputForm'), text, `field kept ${JSON.stringify(text)}`);
    }

    await game.command('Enter');
    assert.equal(await game.state(), 'preparing');
    const sentences = [];
    await game.until(() => document.getElementById('game_ready_text01').textContent.length > 0);
    for (let i = 0; i < 3; i++) {
      await game.until(() => {
        const text = document.getElementById('game_ready_text01').textContent;
        return text.endsWith('。');
      });
      sentences.push(await game.text('game_ready_text01'));
      await game.until(() => !document.getElementById('game_ready_text01').textContent.endsWith('。'));
    }
    assert.deepEqual(sentences, [
      '表示される言葉、または読みをローマ字で入力してください。',
      '正解で通常2.5秒、特別正解で15秒加算します。',
      '後半に進むほど、残り時間の減り方が速くなります。',
    ]);

    const counts = [];
    for (const n of ['3', '2', '1']) {
      await game.until((x) => document.getElementById('game_ready_signal_text01').textContent === x, n);
      counts.push(n);
    }
    assert.deepEqual(counts, ['3', '2', '1']);
    assert.equal(await game.hasClass('game_typing_count_area', 'show'), true);
    assert.equal(await game.hasClass('game_typing_timer_area', 'show'), true);
    await game.until(() => document.getElementById('game_start_text_area').classList.contains('show'));
    assert.equal(await game.text('game_start_text01'), 'START !');
    await game.untilState('playing');
    assert.equal(await game.text('game_typing_topic_text01'), '寿司');
    assert.equal(await game.text('game_typing_topic_text02'), 'sushi');
    await screenshot(game, 'game-question.png');
  } finally {
    await game.close();
  }
});

test('a course without answer bonus tells so in its second sentence', async () => {
  const game = await openGame({
    courses: {
      'list_general.json': course('g', '加算なし', [lesson('1', '寿司', 'すし')], {
        timer: { answerBonusSeconds: 0 },
      }),
    },
  });
  try {
    await game.untilState('title');
    await game.command('Enter');
    const expected = '通常の時間加算はありません。特別正解では15秒加算します。';
    await game.until(() => document.getElementById('game_ready_text01').textContent.startsWith('通常'));
    await game.until((n) => document.getElementById('game_ready_text01').textContent.length >= n, expected.length);
    assert.equal(await game.text('game_ready_text01'), expected);
  } finally {
    await game.close();
  }
});

test('romaji typed letter by letter: the guide follows the spelling, a mistype ends the streak', async () => {
  const game = await openGame();
  try {
    await game.startGame();
    const steps = [];
    for (const ch of 'susi') {
      await game.typeAnswer(ch);
      steps.push(
        await game.page.evaluate(() => {
          const guide = document.getElementById('game_typing_topic_text02');
          const red = guide.querySelector('.red');
          return guide.textContent + '|' + (red ? red.textContent : '');
        })
      );
    }
    assert.deepEqual(steps, ['sushi|s', 'sushi|su', 'sushi|sus', 'susi|susi']);
    assert.equal(await game.state(), 'transition');
    assert.equal(await game.text('game_typing_count_text02'), '0001');
    assert.equal(await game.text('game_typing_timer_text03'), '+00:05.00');
    assert.equal(await game.hasClass('game_typing_timer_text03', 'show'), true);
    assert.equal(await game.page.evaluate(() => TovrikApp.session.cleanStreak), 1);

    await game.untilState('playing');
    assert.equal(await game.text('game_typing_topic_text01'), '猫');
    await game.typeAnswer('nx');
    assert.equal(await game.page.evaluate(() => TovrikApp.session.hadMistype), true);
    assert.equal(await game.page.evaluate(() => TovrikApp.session.cleanStreak), 0);
    await game.page.keyboard.press('Backspace');
    await game.typeAnswer('eko');
    assert.equal(await game.state(), 'transition');
    assert.equal(await game.page.evaluate(() => TovrikApp.session.lastAnswer.perfect), false);
  } finally {
    await game.close();
  }
});

test('an answer through the input method counts no mistype while composing', async () => {
  const game = await openGame();
  try {
    await game.startGame();
    const cdp = await game.page.context().newCDPSession(game.page);
    await game.page.focus('#title_inputForm');
    for (const text of ['s', 'す', 'すs', 'すし']) {
      await cdp.send('Input.imeSetComposition', { text, selectionStart: text.length, selectionEnd: text.length });
      await game.page.clock.runFor(10);
    }
    assert.equal(await game.page.evaluate(() => TovrikApp.composing), true);
    assert.equal(await game.page.evaluate(() => TovrikApp.session.hadMistype), false);
    assert.equal(await game.state(), 'playing');
    await cdp.send('Input.insertText', { text: '寿司' });
    await game.page.clock.runFor(10);
    assert.equal(await game.state(), 'transition');
    assert.equal(await game.page.evaluate(() => TovrikApp.session.lastAnswer.perfect), true);
    assert.equal(await game.page.evaluate(() => TovrikApp.composing), false);
  } finally {
    await game.close();
  }
});

test('the fifth clean answer is special and adds +00:15.00; a clear shows CLEAR ! and the time left', async () => {
  const words = [
    ['寿司', 'すし', 'susi'],
    ['猫', 'ねこ', 'neko'],
    ['山', 'やま', 'yama'],
    ['川', 'かわ', 'kawa'],
    ['空', 'そら', 'sora'],
  ];
  const game = await openGame({
    courses: {
      'list_general.json': course(
        'g',
        '五問',
        words.map(([target, reading], i) => lesson(String(i + 1), target, reading)),
        { timer: { limitSeconds: 120 } }
      ),
    },
  });
  try {
    await game.startGame();
    const bonuses = [];
    for (const [, , typed] of words) {
      await game.untilState('playing');
      await game.typeAnswer(typed);
      bonuses.push(await game.text('game_typing_timer_text03'));
    }
    assert.deepEqual(bonuses, ['+00:05.00', '+00:05.00', '+00:05.00', '+00:05.00', '+00:15.00']);
    await game.until(() => document.getElementById('game_clear_text01').classList.contains('show'));
    assert.equal(await game.hasClass('game_over_text01', 'show'), false);
    const summary = await game.page.evaluate(() => TovrikApp.session.summary());
    assert.equal(summary.reason, 'clear');
    assert.ok(summary.remainingTime > 0);
    await game.untilState('result');
    assert.equal(await game.text('game_typing_count_text02'), '0005');
    assert.equal(
      await game.text('game_typing_timer_text02'),
      await game.page.evaluate(
        (ms) => Format_Time(ms, 'mm:ss.fff').slice(0, -1),
        summary.remainingTime
      )
    );
    assert.equal(await game.label(), 'Input "Continue" or "Exit" and Enter here.');
    await screenshot(game, 'game-result.png');
  } finally {
    await game.close();
  }
});

test('the low-time warning sounds once per dip and re-arms after a bonus lifts the time', async () => {
  const game = await openGame({
    courses: {
      'list_general.json': course(
        'g',
        '警告',
        [lesson('1', '寿司', 'すし'), lesson('2', '猫', 'ねこ'), lesson('3', '山', 'やま')],
        { timer: { limitSeconds: 11, answerBonusSeconds: 5 } }
      ),
    },
  });
  try {
    await game.untilState('title');
    await recordEffects(game.page);
    await game.startGame();
    await game.until(() =>
      document.getElementById('game_typing_timer_text02').classList.contains('tovrik-time-warning')
    );
    await game.run(500);
    const alerts = () => game.page.evaluate(() => window.effectLog.filter((n) => n === 'alert').length);
    assert.equal(await alerts(), 1);
    await game.typeAnswer('susi');
    // 5 s of bonus lift the time above 10 s: the warning goes off and re-arms.
    await game.until(() => !TovrikApp.lowTimeWarned);
    assert.equal(await game.hasClass('game_typing_timer_text02', 'tovrik-time-warning'), false);
    await game.until(() =>
      document.getElementById('game_typing_timer_text02').classList.contains('tovrik-time-warning')
    );
    assert.equal(await alerts(), 2);
  } finally {
    await game.close();
  }
});

test('a time-out ends in OVER ...; Continue skips the instructions with a new order; Exit returns to the title', async () => {
  const lessons = Array.from({ length: 6 }, (_, i) => lesson(String(i + 1), '寿司' + i, 'すし'));
  const game = await openGame({
    courses: {
      'list_general.json': course('g', '時間切れ', lessons, { timer: { limitSeconds: 3 } }),
    },
    game: { random: true, questionCount: 6 },
  });
  try {
    await game.startGame();
    const firstOrder = await game.page.evaluate(() => TovrikApp.session.lessons.map((l) => l.id).join());
    await game.until(() => document.getElementById('game_over_text01').classList.contains('show'));
    assert.equal(await game.hasClass('game_clear_text01', 'show'), false);
    await game.untilState('result');
    assert.equal(await game.text('game_typing_timer_text02'), '00:00.00');
    assert.equal(await game.page.evaluate(() => TovrikApp.session.summary().reason), 'timeout');

    await game.command('Enter');
    assert.equal(await game.state(), 'result', 'Enter does nothing on the result screen');

    // Continue draws a new order; with six lessons two draws may agree, so try a few.
    let different = false;
    for (let round = 0; round < 5 && !different; round++) {
      await game.command('Continue');
      assert.equal(await game.state(), 'preparing');
      await game.untilState('playing');
      assert.equal(await game.text('game_ready_text01'), '', 'no instructions on Continue');
      const order = await game.page.evaluate(() => TovrikApp.session.lessons.map((l) => l.id).join());
      different = order !== firstOrder;
      assert.equal(await game.page.evaluate(() => TovrikApp.session.answered), 0);
      await game.untilState('result');
    }
    assert.ok(different, 'Continue drew a new order');

    await game.command('Exit');
    assert.equal(await game.state(), 'exiting');
    await game.untilState('title');
    assert.equal(await game.label(), TITLE_PROMPT);
    assert.equal(await game.text('game_typing_timer_text02'), '00:03.00');
    assert.equal(await game.page.evaluate(() => TovrikApp.session), null);
    await game.page.evaluate(() => document.getElementById('title_inputForm').blur());
    await game.run(100);
    assert.equal(
      await game.page.evaluate(() => document.activeElement === document.getElementById('title_inputForm')),
      false,
      'the title does not take the focus back'
    );
  } finally {
    await game.close();
  }
});

test('Continue is not offered when the course allows no retry', async () => {
  const game = await openGame({
    courses: {
      'list_general.json': course('g', '再挑戦なし', [lesson('1', '寿司', 'すし')], {
        allowRetry: false,
        timer: { limitSeconds: 2 },
      }),
    },
  });
  try {
    await game.startGame();
    await game.untilState('result');
    assert.equal(await game.label(), 'Input "Exit" and Enter here.');
    await game.command('Continue');
    await game.run(300);
    assert.equal(await game.state(), 'result');
  } finally {
    await game.close();
  }
});

test('study mode "question": a detail opens the explanation screen and the clock stands still', async () => {
  const game = await openGame({
    courses: {
      'list_general.json': course('g', '解説', [
        lesson('1', '猫', 'ねこ', { description: '動物', detail: '猫は小さな肉食の動物です。' }),
        lesson('2', '山', 'やま', { description: '地形' }),
      ], { timer: { limitSeconds: 60 } }),
    },
    game: { studyMode: 'question' },
  });
  try {
    await game.startGame();
    assert.equal(await game.text('typing_description'), '動物');
    await game.typeAnswer('neko');
    await game.untilState('info');
    assert.equal(await game.text('typing_description'), '動物\n\n猫は小さな肉食の動物です。');
    assert.equal(await game.hasClass('typing_description', 'detail'), true);
    assert.equal(await game.label(), '説明を読んだらEnterで次へ');
    const before = await game.page.evaluate(() => TovrikApp.session.remaining);
    await game.run(5000);
    assert.equal(await game.page.evaluate(() => TovrikApp.session.remaining), before);
    await screenshot(game, 'game-explanation.png');

    await game.page.focus('#title_inputForm');
    await game.page.keyboard.press('Enter');
    await game.untilState('playing');
    assert.equal(await game.text('game_typing_topic_text01'), '山');
    assert.equal(await game.text('typing_description'), '地形');
    // A lesson with only a description has no explanation screen.
    await game.typeAnswer('yama');
    await game.until(() => ['ending', 'result'].includes(TovrikApp.state));
  } finally {
    await game.close();
  }
});

test('study mode "memorize": the explanation stands under the target and no screen opens', async () => {
  const game = await openGame({
    courses: {
      'list_general.json': course('g', '覚える', [
        lesson('1', '猫', 'ねこ', { description: '動物', detail: '猫は小さな肉食の動物です。' }),
        lesson('2', '山', 'やま'),
      ]),
    },
    game: { studyMode: 'memorize' },
  });
  try {
    await game.startGame();
    assert.equal(await game.text('game_typing_topic_detail'), '動物\n\n猫は小さな肉食の動物です。');
    assert.equal(await game.hasClass('game_typing_topic_area', 'memorize'), true);
    assert.equal(await game.text('typing_description'), '');
    await game.typeAnswer('neko');
    await game.untilState('playing');
    assert.equal(await game.text('game_typing_topic_text01'), '山');
    assert.equal(await game.hasClass('game_typing_topic_area', 'memorize'), false);
  } finally {
    await game.close();
  }
});

test('a broken course file leaves the boot in "error" with the course message in the label', async () => {
  const game = await openGame({
    courses: { 'list_it.json': { schemaVersion: 2, lessons: [] } },
  });
  try {
    await game.untilState('error');
    const label = await game.label();
    assert.ok(label.length > 0 && label !== '処理を続けられません', `label: ${label}`);
    assert.equal(await game.page.evaluate(() => document.getElementById('title_inputForm').readOnly), true);
    assert.equal(await game.hasClass('boot_window', 'hidden'), true);
    await game.page.click('#typing_settings_open', { force: true });
    assert.equal(await game.page.evaluate(() => document.getElementById('typing_settings_dialog').open), false);
  } finally {
    await game.close();
  }
});
