'use strict';
// The settings dialog of the title screen in a plain browser: opening, the course
// labels, the count rules, saving to local storage, the ways to close it and the
// failure texts, and a next game that uses the saved settings.
const assert = require('node:assert/strict');
const harness = require('./harness.js');

const { test } = harness;
const { openGame } = require('./game-fixture.js');

async function openDialog(game) {
  await game.untilState('title');
  await game.page.click('#typing_settings_open');
  await game.run(300);
  assert.equal(await game.state(), 'settings');
  assert.equal(await game.page.evaluate(() => typing_settings_dialog.open), true);
}

async function dialogTexts(page) {
  return page.evaluate(() => ({
    selection: settings_selection_info.textContent,
    error: settings_error.textContent,
    total: settings_count_total.textContent,
    count: settings_count.value,
    countDisabled: settings_count.disabled,
    study: settings_study_info.textContent,
  }));
}

// Whether the dialog is open once a close that the browser has begun is complete:
// close() takes the open flag at once, while its close event follows as a task.
function openAfterClose(page) {
  return page.evaluate(
    () =>
      new Promise((resolve) => {
        const dialog = typing_settings_dialog;
        if (dialog.open || window.closeEvents > 0) resolve(dialog.open);
        else dialog.addEventListener('close', () => resolve(dialog.open), { once: true });
      })
  );
}

async function setCount(page, text) {
  await page.evaluate((value) => {
    settings_count.value = value;
    settings_count.dispatchEvent(new Event('input', { bubbles: true }));
  }, text);
}

test('opening shows the saved settings, the course labels and the help texts', async () => {
  const game = await openGame({ game: { random: false, questionCount: 10 } });
  try {
    await openDialog(game);
    const options = await game.page.evaluate(() =>
      [...settings_course.options].map((o) => [o.value, o.textContent])
    );
    assert.deepEqual(options, [
      ['list_type.json', 'タイプ練習（2問）'],
      ['list_general.json', '一般単語3問'],
      ['list_it.json', 'IT用語（2問）'],
      ['list_semiconductor.json', '半導体用語と解説（1問）'],
    ]);
    const texts = await dialogTexts(game.page);
    assert.equal(await game.page.evaluate(() => settings_course.value), 'list_general.json');
    assert.equal(texts.count, '3', 'the count is capped at the course');
    assert.equal(texts.countDisabled, true, 'order mode disables the count');
    assert.equal(texts.selection, '全3問を順番に出題します。');
    assert.equal(texts.total, ' / 3問');
    assert.equal(texts.study, '正答後に解説。Enterで次のお題へ。');
    assert.equal(await game.page.evaluate(() => settings_course_info.textContent), '全3問');
    assert.equal(await game.page.evaluate(() => document.activeElement.id), 'settings_course');
    await game.page.waitForTimeout(600); // the dialog's fade runs on the real clock
    await game.page.screenshot({ path: harness.artifactPath('game-settings.png') });
  } finally {
    await game.close();
  }
});

test('count rules in random order, and a save that the next game uses', async () => {
  const game = await openGame({ game: { random: false } });
  try {
    await openDialog(game);
    await game.page.click('#settings_random');
    assert.equal((await dialogTexts(game.page)).countDisabled, false);

    for (const text of ['', '0', '3.5', '1e1', '4']) {
      await setCount(game.page, text);
      assert.equal(
        (await dialogTexts(game.page)).selection,
        '1～3問の整数で指定してください。',
        `count ${JSON.stringify(text)}`
      );
      await game.page.click('#settings_save');
      await game.run(50);
      const after = await dialogTexts(game.page);
      assert.equal(after.error, '出題数は1～3問の整数で指定してください。', `count ${JSON.stringify(text)}`);
      assert.equal(await game.page.evaluate(() => document.activeElement.id), 'settings_count');
      assert.equal(await game.state(), 'settings');
    }

    await setCount(game.page, '002');
    assert.equal((await dialogTexts(game.page)).selection, '全3問から2問を重複なしで出題します。');
    await game.page.selectOption('#settings_study_mode', 'memorize');
    assert.equal((await dialogTexts(game.page)).study, 'お題のすぐ下に解説。正答後は次のお題へ。');
    await game.page.click('#settings_save');
    await game.run(300);
    assert.equal(await game.state(), 'title');
    assert.equal(await game.page.evaluate(() => typing_settings_dialog.open), false);
    const stored = await game.page.evaluate(() => localStorage.getItem('tovrik-settings-v1'));
    assert.match(stored, /^question_count=2$/m);
    assert.match(stored, /^random=true$/m);
    assert.match(stored, /^study_mode=memorize$/m);
    assert.equal(await game.page.evaluate(() => TovrikApp.settings.game.questionCount), 2);

    await game.command('Enter');
    await game.untilState('playing');
    assert.equal(await game.page.evaluate(() => TovrikApp.session.lessons.length), 2);
    assert.equal(await game.page.evaluate(() => TovrikApp.isMemorize()), true);
  } finally {
    await game.close();
  }
});

test('switching courses caps the count; the next opening forgets cancelled edits', async () => {
  const game = await openGame({ game: { random: true, questionCount: 3 } });
  try {
    await openDialog(game);
    await game.page.selectOption('#settings_course', 'list_semiconductor.json');
    assert.equal((await dialogTexts(game.page)).count, '1');
    await game.page.selectOption('#settings_course', 'list_general.json');
    assert.equal((await dialogTexts(game.page)).count, '1');
    await setCount(game.page, '0');
    await game.page.selectOption('#settings_course', 'list_type.json');
    assert.equal((await dialogTexts(game.page)).count, '2', 'a count of 0 becomes the smaller of 10 and N');

    await game.page.click('#settings_cancel');
    await game.run(300);
    assert.equal(await game.state(), 'title');
    await openDialog(game);
    assert.equal(await game.page.evaluate(() => settings_course.value), 'list_general.json');
    assert.equal((await dialogTexts(game.page)).count, '3');
  } finally {
    await game.close();
  }
});

test('Escape and the backdrop close the dialog; a press that ends inside does not', async () => {
  const game = await openGame();
  try {
    await openDialog(game);
    await game.page.keyboard.press('Escape');
    await game.run(300);
    assert.equal(await game.state(), 'title');
    assert.equal(await game.page.evaluate(() => document.activeElement.id), 'typing_settings_open');

    await openDialog(game);
    const box = await game.page.evaluate(() => {
      const r = typing_settings_dialog.getBoundingClientRect();
      return { left: r.left, top: r.top, width: r.width, height: r.height };
    });
    // Press on the veil, release inside the dialog: stays open.
    await game.page.mouse.move(5, 5);
    await game.page.mouse.down();
    await game.page.mouse.move(box.left + box.width / 2, box.top + 10);
    await game.page.mouse.up();
    await game.run(100);
    assert.equal(await game.state(), 'settings', 'a press on the veil ending inside');
    // Press inside, release on the veil: stays open.
    await game.page.mouse.move(box.left + box.width / 2, box.top + 10);
    await game.page.mouse.down();
    await game.page.mouse.move(5, 5);
    await game.page.mouse.up();
    await game.run(100);
    assert.equal(await game.state(), 'settings', 'a press inside ending on the veil');
    // A click on the veil closes it.
    await game.page.mouse.click(5, 5);
    await game.run(300);
    assert.equal(await game.state(), 'title');
    assert.equal(await game.page.evaluate(() => typing_settings_dialog.open), false);
  } finally {
    await game.close();
  }
});

test('failed saves keep the dialog open with their texts and the old settings', async () => {
  const game = await openGame({ game: { random: true, questionCount: 3 } });
  try {
    await openDialog(game);
    // A host that refuses: its plain-string rejection shows the generic text.
    await game.page.evaluate(() => {
      window.TovrikHost = { invoke: () => Promise.reject('設定を保存できません: disk full') };
    });
    await setCount(game.page, '1');
    await game.page.click('#settings_save');
    await game.run(100);
    assert.equal((await dialogTexts(game.page)).error, '設定を保存できませんでした。');
    assert.equal(await game.page.evaluate(() => settings_save.textContent), '保存する');
    assert.equal(await game.page.evaluate(() => settings_save.disabled), false);
    assert.equal(await game.page.evaluate(() => TovrikApp.settings.game.questionCount), 3);

    // Local storage that throws: the page's own message is shown.
    await game.page.evaluate(() => {
      delete window.TovrikHost;
      Storage.prototype.setItem = () => {
        throw new Error('quota');
      };
    });
    await game.page.click('#settings_save');
    await game.run(100);
    const error = (await dialogTexts(game.page)).error;
    assert.ok(error.startsWith('設定を保存できません: '), `error: ${error}`);
    assert.equal(await game.state(), 'settings');

    // Once a save has failed, Escape still closes the dialog.
    await game.page.keyboard.press('Escape');
    await game.run(300);
    assert.equal(await game.state(), 'title');
    assert.equal(await game.page.evaluate(() => TovrikApp.settings.game.questionCount), 3);
  } finally {
    await game.close();
  }
});

test('a save in progress blocks closing and a second save; the game after it plays', async () => {
  const game = await openGame();
  try {
    await openDialog(game);
    await game.page.evaluate(() => {
      window.releaseSave = null;
      window.saveCalls = 0;
      window.TovrikHost = {
        invoke: () => {
          window.saveCalls += 1;
          return new Promise((resolve) => {
            window.releaseSave = () => resolve(null);
          });
        },
      };
    });
    await game.page.click('#settings_save');
    await game.run(50);
    assert.equal(await game.page.evaluate(() => settings_save.textContent), '保存中…');
    assert.equal(await game.page.evaluate(() => settings_cancel.disabled), true);
    // Chromium stops honouring a prevented cancel after a few Escapes without user
    // activation and closes the modal itself.
    for (let press = 1; press <= 3; press++) {
      await game.page.evaluate(() => {
        window.closeEvents = 0;
        typing_settings_dialog.addEventListener('close', () => (window.closeEvents += 1), { once: true });
      });
      await game.page.keyboard.press('Escape');
      assert.equal(await openAfterClose(game.page), true, `Escape ${press}`);
      await game.run(50);
      assert.equal(await game.state(), 'settings', `Escape ${press}`);
    }
    await game.page.evaluate(() => TovrikSettings.save());
    await game.run(100);
    assert.equal(await game.page.evaluate(() => window.saveCalls), 1);
    await game.page.evaluate(() => window.releaseSave());
    await game.run(300);
    assert.equal(await game.state(), 'title');
    assert.equal(await game.page.evaluate(() => typing_settings_dialog.open), false);

    await game.command('Enter');
    await game.untilState('playing');
    const before = await game.page.evaluate(() => TovrikApp.session.remaining);
    await game.run(500);
    assert.ok((await game.page.evaluate(() => TovrikApp.session.remaining)) < before, 'the clock runs');
    await game.typeAnswer('susi');
    assert.equal(await game.state(), 'transition', 'the answer is taken');
  } finally {
    await game.close();
  }
});
