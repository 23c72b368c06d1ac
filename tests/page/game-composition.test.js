'use strict';
// Input-method compositions against the commands of the answer field: the Enter that
// only commits a composition is no command, on every screen that takes one.
const assert = require('node:assert/strict');
const { test } = require('./harness.js');
const { openGame, lesson, course } = require('./game-fixture.js');

// Keydowns of an Enter that belongs to a composition, as browsers report them. WebKitGTK
// with fcitx5 names neither the key nor its code: only 229 and the flag tell.
const COMPOSED_KEYDOWNS = Object.freeze([
  Object.freeze({
    name: 'WebKitGTK (unidentified, 229 and composing)',
    init: { key: 'Unidentified', code: 'Unidentified', keyCode: 229, isComposing: true },
  }),
  Object.freeze({ name: 'composing flag only', init: { key: 'Enter', code: 'Enter', keyCode: 13, isComposing: true } }),
  Object.freeze({ name: 'key code 229 only', init: { key: 'Enter', code: 'Enter', keyCode: 229, isComposing: false } }),
]);

// WebKitGTK's order when the Return key commits a composition: the keydown still
// inside it, compositionend, the committed input, and then a keyup that carries no
// composing flag at all.
function commitWithEnter(page, text, keydown) {
  return page.evaluate(
    ([value, init]) => {
      const field = document.getElementById('title_inputForm');
      const committed = value.slice(-1);
      field.focus();
      field.dispatchEvent(new CompositionEvent('compositionstart', { bubbles: true, data: '' }));
      field.value = value;
      field.dispatchEvent(
        new KeyboardEvent('keydown', { bubbles: true, cancelable: true, ...init })
      );
      field.dispatchEvent(new CompositionEvent('compositionend', { bubbles: true, data: committed }));
      field.dispatchEvent(new InputEvent('input', { bubbles: true, data: committed, inputType: 'insertText' }));
      field.dispatchEvent(
        new KeyboardEvent('keyup', { bubbles: true, key: 'Enter', code: 'Enter', keyCode: 13, isComposing: false })
      );
    },
    [text, keydown.init]
  );
}

function plainEnter(page) {
  return page.evaluate(() => {
    const field = document.getElementById('title_inputForm');
    for (const type of ['keydown', 'keyup']) {
      field.dispatchEvent(new KeyboardEvent(type, { bubbles: true, key: 'Enter', code: 'Enter', keyCode: 13 }));
    }
  });
}

test('the Enter that commits a composition runs no command on the title, the explanation or the result', async () => {
  const game = await openGame({
    courses: {
      'list_general.json': course(
        'g',
        '確定',
        [lesson('1', '猫', 'ねこ', { detail: '猫は小さな肉食の動物です。' }), lesson('2', '山', 'やま')],
        { timer: { limitSeconds: 8 } }
      ),
    },
    game: { studyMode: 'question' },
  });
  try {
    await game.untilState('title');
    for (const keydown of COMPOSED_KEYDOWNS) {
      await commitWithEnter(game.page, 'Enter', keydown);
      await game.run(200);
      assert.equal(await game.state(), 'title', `title, ${keydown.name}`);
      assert.equal(await game.page.inputValue('#title_inputForm'), 'Enter', `field kept, ${keydown.name}`);
    }
    await plainEnter(game.page);
    await game.run(50);
    assert.equal(await game.state(), 'preparing', 'a plain Enter still starts the game');

    await game.untilState('playing');
    await game.typeAnswer('neko');
    await game.untilState('info');
    await commitWithEnter(game.page, 'つぎ', COMPOSED_KEYDOWNS[0]);
    await game.run(200);
    assert.equal(await game.state(), 'info', 'the explanation stays');
    await plainEnter(game.page);
    await game.untilState('playing');

    await game.untilState('result');
    await commitWithEnter(game.page, 'Exit', COMPOSED_KEYDOWNS[0]);
    await game.run(200);
    assert.equal(await game.state(), 'result', 'the result screen stays');
    await plainEnter(game.page);
    await game.run(50);
    assert.equal(await game.state(), 'exiting', 'a plain Enter still runs Exit');
    assert.deepEqual(game.errors, []);
  } finally {
    await game.close();
  }
});

test('a time-out in the middle of a composition leaves the result screen taking commands', async () => {
  const game = await openGame({
    courses: {
      'list_general.json': course('g', '変換中', [lesson('1', '寿司', 'すし')], { timer: { limitSeconds: 2 } }),
    },
  });
  try {
    await game.startGame();
    const cdp = await game.page.context().newCDPSession(game.page);
    await game.page.focus('#title_inputForm');
    await cdp.send('Input.imeSetComposition', { text: 'す', selectionStart: 1, selectionEnd: 1 });
    await game.page.clock.runFor(10);
    assert.equal(await game.page.evaluate(() => TovrikApp.composing), true);

    await game.untilState('result');
    await game.command('Exit');
    assert.equal(await game.state(), 'exiting', 'Exit after a composition cut by the time-out');
    assert.deepEqual(game.errors, []);
  } finally {
    await game.close();
  }
});
