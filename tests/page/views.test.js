'use strict';
// The game views driven directly in the real page (the application object is kept out).
const assert = require('node:assert/strict');
const harness = require('./harness.js');

const { test } = harness;

const shared = harness.sharedPage({ open: 'index.html' });

// The answer field's and its label's visible state.
function fieldState() {
  return shared.page.evaluate(() => {
    const field = byId('title_inputForm');
    const label = byId('title_inputFormLabel');
    return {
      readOnly: field.readOnly,
      pointerEvents: field.style.pointerEvents,
      value: field.value,
      placeholder: field.placeholder,
      label: label.textContent,
      labelHidden: label.classList.contains('hidden'),
    };
  });
}

test('the constants the flow waits on', async () => {
  const constants = await shared.page.evaluate(() => {
    const v = TovrikView;
    return [v.RESULT_BLINK_MS, v.RESULT_DIGIT_DELAY_MS, v.RESULT_BLINK_LOOPS, v.COUNT_HOLD_MS, v.COVER_MS, v.REVEAL_MS, v.EXIT_MS];
  });
  assert.deepEqual(constants, [80, 40, 3, 200, 900, 600, 900]);
});

test('counters: the answered count and the clock text', async () => {
  const cases = [
    // [record, count text, clock text]
    [{}, '0000', '00:00.00'],
    [{ answered: null, remaining: null }, '0000', '00:00.00'],
    [{ answered: 5, remaining: 15000 }, '0005', '00:15.00'],
    [{ answered: 123, remaining: 754321 }, '0123', '12:34.32'],
    [{ answered: 10000, remaining: 1 }, '10000', '00:00.00'],
    [{ answered: 7, remaining: 9999.9 }, '0007', '00:09.99'],
    [{ answered: 0, remaining: 59999 }, '0000', '00:59.99'],
    [{ answered: 0, remaining: 60000 }, '0000', '01:00.00'],
    [{ answered: 0, remaining: 6000000 }, '0000', '100:00.00'],
    [{ answered: 2, remainingTime: 7530 }, '0002', '00:07.53'],
    [{ answered: 2, remaining: null, remainingTime: 7530 }, '0002', '00:07.53'],
    [{ answered: 2, remaining: 1000, remainingTime: 7530 }, '0002', '00:01.00'],
    [{ remaining: '1500' }, '0000', '00:01.50'],
    [{ remaining: -250 }, '0000', '00:00.00'],
    [{ remaining: 'soon' }, '0000', '00:00.00'],
  ];
  const results = await shared.page.evaluate((rows) => rows.map(([record]) => {
    TovrikView.counters(record);
    return [byId('game_typing_count_text02').textContent, byId('game_typing_timer_text02').textContent];
  }), cases);
  cases.forEach(([record, count, clock], i) => {
    assert.deepEqual(results[i], [count, clock], `counters(${JSON.stringify(record)})`);
  });
});

test('counters: a time of 0, below 0 or not a number switches the low-time blink off; others leave it', async () => {
  const cases = [
    // [remaining, blink still on]
    [0, false],
    [-1, false],
    ['soon', false],
    [undefined, false],
    [1, true],
    [4999, true],
  ];
  const results = await shared.page.evaluate((rows) => rows.map(([remaining]) => {
    TovrikView.timeWarning(true);
    TovrikView.counters({ answered: 1, remaining });
    return byId('game_typing_timer_text02').classList.contains('tovrik-time-warning');
  }), cases);
  cases.forEach(([remaining, on], i) => assert.equal(results[i], on, `remaining ${String(remaining)}`));
});

test('paint and match: the first n UTF-16 units in a red span, the rest as text', async () => {
  const cases = [
    // [text, n, expected HTML]
    ['かんじ', 0, 'かんじ'],
    ['かんじ', 2, '<span class="red">かん</span>じ'],
    ['かんじ', 3, '<span class="red">かんじ</span>'],
    ['かんじ', 9, '<span class="red">かんじ</span>'],
    ['<b>&</b>', 3, '<span class="red">&lt;b&gt;</span>&amp;&lt;/b&gt;'],
  ];
  const results = await shared.page.evaluate((rows) => rows.map(([text, n]) => {
    const el = byId('game_typing_topic_text01');
    el.innerHTML = '<i>old</i>';
    TovrikView.paint(el, text, n);
    return { html: el.innerHTML, nodes: el.childNodes.length, lastIsText: el.lastChild.nodeType === Node.TEXT_NODE };
  }), cases);
  cases.forEach(([text, n, html], i) => {
    assert.equal(results[i].html, html, `paint(${JSON.stringify(text)}, ${n})`);
    // the rest always stands as its own text node, empty when all of it is red
    assert.equal(results[i].lastIsText, true, `paint(${JSON.stringify(text)}, ${n}) ends in a text node`);
    assert.equal(results[i].nodes, n > 0 ? 2 : 1, `paint(${JSON.stringify(text)}, ${n}) node count`);
  });

  const matched = await shared.page.evaluate(() => {
    TovrikView.match(
      { id: 'l1', target: '漢字', reading: 'かんじ', description: '', detail: '' },
      { valid: true, complete: false, route: 'romaji', targetProgress: 1, readingProgress: 2, guide: 'kanji', guideProgress: 3 },
    );
    return [byId('game_typing_topic_text01').innerHTML, byId('game_typing_topic_text02').innerHTML];
  });
  assert.deepEqual(matched, ['<span class="red">漢</span>字', '<span class="red">kan</span>ji']);
});

test('enable, disable and notice: the answer field and its label', async () => {
  const steps = [
    // [operation, expected state]
    [['enable', ''], { readOnly: false, pointerEvents: 'auto', value: 'typed', placeholder: '', label: '', labelHidden: true }],
    [['disable'], { readOnly: true, pointerEvents: 'none', value: '', placeholder: '', label: '', labelHidden: true }],
    [['enable', 'Press Enter', false], { readOnly: false, pointerEvents: 'auto', value: 'typed', placeholder: 'Press Enter', label: 'Press Enter', labelHidden: false }],
    [['notice', 'お知らせ'], { readOnly: false, pointerEvents: 'auto', value: 'typed', placeholder: 'Press Enter', label: 'お知らせ', labelHidden: false }],
    [['disable'], { readOnly: true, pointerEvents: 'none', value: '', placeholder: '', label: '', labelHidden: true }],
    [['notice', '処理を続けられません'], { readOnly: true, pointerEvents: 'none', value: 'typed', placeholder: '', label: '処理を続けられません', labelHidden: false }],
  ];
  for (const [[name, ...args], expected] of steps) {
    await shared.page.evaluate(([op, rest]) => {
      // the field's text is the player's: only disable may empty it
      byId('title_inputForm').value = 'typed';
      TovrikView[op](...rest);
    }, [name, args]);
    assert.deepEqual(await fieldState(), expected, `${name}(${args.map((a) => JSON.stringify(a)).join(', ')})`);
  }
});

test('enable keeps the focus unless told not to; disable releases it', async () => {
  const outcome = await shared.page.evaluate(async () => {
    const settle = () => new Promise((r) => setTimeout(r, 20));
    const field = TovrikView.input();
    field.blur();
    TovrikView.enable('x', false);
    const focusedWithout = document.activeElement === field;
    TovrikView.enable();
    const focusedWith = document.activeElement === field;
    byId('typing_settings_open').focus();
    await settle();
    const keptAfterBlur = document.activeElement === field;
    TovrikView.disable();
    byId('typing_settings_open').focus();
    await settle();
    const releasedAfterDisable = document.activeElement !== field;
    return { isField: field === document.getElementById('title_inputForm'), focusedWithout, focusedWith, keptAfterBlur, releasedAfterDisable };
  });
  assert.deepEqual(outcome, { isField: true, focusedWithout: false, focusedWith: true, keptAfterBlur: true, releasedAfterDisable: true });
});

test('title: the title screen with the prompt, without the focus; enableInput false keeps the field disabled', async () => {
  const prompt = 'Input and Enter "Enter" here.';
  const outcome = await shared.page.evaluate(() => {
    TovrikView.mini();
    addCl('game_typing_timer_area', 'show');
    addCl('game_typing_count_area', 'show');
    TovrikView.input().blur();
    TovrikView.title();
    const classes = ['title_window', 'title_text', 'game_typing_timer_area', 'game_typing_count_area'].map((id) => byId(id).className);
    const clock = byId('game_typing_timer_text02').textContent;
    const count = byId('game_typing_count_text02').textContent;
    const focused = document.activeElement === TovrikView.input();
    TovrikView.title(30000, { enableInput: false });
    return { classes, clock, count, focused, laterClock: byId('game_typing_timer_text02').textContent };
  });
  assert.deepEqual(outcome, { classes: ['', '', '', ''], clock: '00:15.00', count: '0000', focused: false, laterClock: '00:30.00' });
  assert.deepEqual(await fieldState(), { readOnly: true, pointerEvents: 'none', value: '', placeholder: '', label: '', labelHidden: true });
  await shared.page.evaluate(() => TovrikView.title(15000, {}));
  assert.deepEqual(await fieldState(), { readOnly: false, pointerEvents: 'auto', value: '', placeholder: prompt, label: prompt, labelHidden: false });
});

test('reset: every game element goes back to its resting state', async () => {
  const outcome = await shared.page.evaluate(() => {
    // the state classes the flow leaves on the game screen
    const dirty = {
      game_typing_topic_text01: ['show', 'hide'],
      game_typing_topic_text02: ['show', 'hide'],
      game_typing_topic_detail: ['hide'],
      game_typing_timer_area: ['show', 'result'],
      game_typing_count_area: ['show', 'result'],
      game_clear_text01: ['show'],
      game_over_text01: ['show'],
      game_ready_signal_area: ['show'],
      game_start_text_area: ['show'],
      game_typing_count_text03: ['show'],
      game_typing_timer_text03: ['show'],
    };
    TovrikView.enable('prompt');
    TovrikView.inlineExplanation('解説');
    TovrikView.info('説明', true);
    TovrikView.paint('game_typing_topic_text01', '漢字', 1);
    byId('game_typing_topic_text02').textContent = 'kanji';
    for (const [id, names] of Object.entries(dirty)) for (const name of names) addCl(id, name);
    TovrikView.timeWarning(true);
    byId('game_ready_text01').textContent = 'instruction';
    byId('game_ready_text02').textContent = 'more';
    byId('game_typing_timer_text03').textContent = '+00:05.00';
    TovrikView.countDown(3, 1000);
    TovrikView.counters({ answered: 9, remaining: 2000 });
    TovrikView.resultBlink();

    TovrikView.reset(20000);
    const leftClasses = {};
    const checked = { ...dirty, game_typing_topic_area: ['memorize'], typing_description: ['detail'], game_typing_timer_text02: ['tovrik-time-warning'] };
    for (const [id, names] of Object.entries(checked)) {
      const left = names.filter((n) => byId(id).classList.contains(n));
      if (left.length) leftClasses[id] = left;
    }
    return {
      leftClasses,
      texts: ['game_typing_topic_text01', 'game_typing_topic_text02', 'game_typing_topic_detail', 'game_ready_text01', 'game_ready_text02', 'typing_description']
        .map((id) => byId(id).innerHTML),
      kept: [byId('game_typing_timer_text03').textContent, byId('game_typing_count_text03').textContent, byId('game_clear_text01').textContent],
      counters: [byId('game_typing_count_text02').innerHTML, byId('game_typing_timer_text02').innerHTML],
      countDuration: byId('game_ready_signal_area').style.getPropertyValue('--count-duration'),
      blinkElements: TovrikView.blinkElements.length,
    };
  });
  assert.deepEqual(outcome, {
    leftClasses: {},
    texts: ['', '', '', '', '', ''],
    kept: ['+00:05.00', '+1', 'CLEAR !'],
    counters: ['0000', '00:20.00'],
    countDuration: '',
    blinkElements: 0,
  });
  assert.deepEqual(await fieldState(), { readOnly: true, pointerEvents: 'none', value: '', placeholder: '', label: '', labelHidden: true });
});

test('mini: the game layout, with the field disabled', async () => {
  const outcome = await shared.page.evaluate(() => {
    TovrikView.enable('prompt', false);
    TovrikView.mini();
    return [byId('title_window').classList.contains('mini'), byId('title_text').classList.contains('mini'), TovrikView.input().readOnly];
  });
  assert.deepEqual(outcome, [true, true, true]);
});

test('startCover: the line starts under the answer field, between its edges', async () => {
  const outcome = await shared.page.evaluate(() => {
    const layer = byId('tovrik_start_transition');
    const given = TovrikView.startCover();
    const rect = TovrikView.input().getBoundingClientRect();
    const px = (v) => `${v}px`;
    return {
      given,
      cover: layer.classList.contains('cover'),
      written: TovrikView.startProperties.map((name) => layer.style.getPropertyValue(name)),
      expected: [px(Math.min(Math.max(rect.bottom, 0), innerHeight)), px(Math.min(Math.max(rect.left, 0), innerWidth)), px(Math.max(0, innerWidth - rect.right))],
      visible: getComputedStyle(layer).visibility,
    };
  });
  assert.equal(outcome.given, 900);
  assert.equal(outcome.cover, true);
  assert.deepEqual(outcome.written, outcome.expected);
  assert.notEqual(outcome.visible, 'hidden');
  // the field sits in the middle of the page, so none of the values is a limit
  assert.ok(outcome.written.every((v) => parseFloat(v) > 0), outcome.written.join(' '));
});

test('startCover: a field outside the viewport is limited to its edges', async () => {
  const written = await shared.page.evaluate(() => {
    const field = TovrikView.input();
    field.style.position = 'fixed';
    field.style.left = '-50px';
    field.style.top = `${innerHeight + 40}px`;
    field.style.transition = 'none';
    field.style.maxWidth = 'none';
    field.style.width = `${innerWidth + 200}px`;
    TovrikView.startCover();
    const layer = byId('tovrik_start_transition');
    return TovrikView.startProperties.map((name) => layer.style.getPropertyValue(name));
  });
  const height = (await shared.page.viewportSize()).height;
  assert.deepEqual(written, [`${height}px`, '0px', '0px']);
});

test('startReveal: opens the wipe and re-measures the line ends 400 ms later', async () => {
  const outcome = await shared.page.evaluate(async () => {
    const layer = byId('tovrik_start_transition');
    TovrikView.startCover();
    const y = layer.style.getPropertyValue('--start-y');
    const given = TovrikView.startReveal();
    const classes = layer.className;
    const pending = TovrikView.startTimer !== 0;
    // stand-ins for values measured before the answer row moved
    layer.style.setProperty('--start-left', '999px');
    layer.style.setProperty('--start-right', '999px');
    await new Promise((r) => setTimeout(r, 550));
    const rect = TovrikView.input().getBoundingClientRect();
    return {
      given,
      classes,
      pending,
      after: TovrikView.startProperties.map((name) => layer.style.getPropertyValue(name)),
      expected: [y, `${rect.left}px`, `${innerWidth - rect.right}px`],
      timer: TovrikView.startTimer,
    };
  });
  assert.equal(outcome.given, 600);
  assert.equal(outcome.classes, 'reveal');
  assert.equal(outcome.pending, true);
  assert.deepEqual(outcome.after, outcome.expected);
  assert.equal(outcome.timer, 0);
});

test('startReveal: a clearStartTransition before the re-measure drops it', async () => {
  const outcome = await shared.page.evaluate(async () => {
    const layer = byId('tovrik_start_transition');
    TovrikView.startCover();
    TovrikView.startReveal();
    const revision = TovrikView.startRevision;
    TovrikView.clearStartTransition();
    const cleared = {
      classes: layer.className,
      props: TovrikView.startProperties.map((name) => layer.style.getPropertyValue(name)),
      timer: TovrikView.startTimer,
      raised: TovrikView.startRevision === revision + 1,
    };
    // even with the layer revealing again by other means, the old re-measure stays dropped
    addCl(layer, 'reveal');
    layer.style.setProperty('--start-left', '999px');
    await new Promise((r) => setTimeout(r, 550));
    return { cleared, left: layer.style.getPropertyValue('--start-left') };
  });
  assert.deepEqual(outcome, {
    cleared: { classes: '', props: ['', '', ''], timer: 0, raised: true },
    left: '999px',
  });
});

test('reset keeps a running wipe with preserveStartTransition, and stops it without', async () => {
  const outcome = await shared.page.evaluate(() => {
    const layer = byId('tovrik_start_transition');
    const snapshot = () => ({ classes: layer.className, props: TovrikView.startProperties.map((n) => layer.style.getPropertyValue(n) !== '') });
    TovrikView.startCover();
    TovrikView.reset(15000, { preserveStartTransition: true });
    TovrikView.title(15000, { preserveStartTransition: true, enableInput: false });
    const preserved = snapshot();
    TovrikView.reset();
    return { preserved, stopped: snapshot() };
  });
  assert.deepEqual(outcome, {
    preserved: { classes: 'cover', props: [true, true, true] },
    stopped: { classes: '', props: [false, false, false] },
  });
});

test('countDown: writes the step, and every call restarts the sweep with its duration', async () => {
  const cases = [
    // [duration argument, inline value, sweep length in ms]
    [1000, '1000ms', 1000],
    [900, '900ms', 900],
    [0, '800ms', 800],
    ['fast', '800ms', 800],
    [undefined, '800ms', 800],
    [-20, '1ms', 1],
  ];
  const results = await shared.page.evaluate((rows) => rows.map(([duration]) => {
    const disc = byId('game_ready_signal_area');
    TovrikView.countDown(3, 1000);
    const before = disc.getAnimations()[0];
    TovrikView.countDown(3, duration);
    const after = disc.getAnimations();
    return {
      inline: disc.style.getPropertyValue('--count-duration'),
      texts: [byId('game_ready_signal_text01').textContent, byId('game_ready_signal_text02').textContent],
      show: disc.classList.contains('show'),
      restarted: after.length === 1 && after[0] !== before && before.playState === 'idle',
      name: after[0] && after[0].animationName,
      length: after[0] && after[0].effect.getComputedTiming().duration,
    };
  }), cases);
  cases.forEach(([duration, inline, length], i) => {
    assert.deepEqual(results[i], { inline, texts: ['3', 'count'], show: true, restarted: true, name: 'circle-sweep', length }, `countDown(3, ${String(duration)})`);
  });
  const cleared = await shared.page.evaluate(() => {
    TovrikView.clearEffects();
    return byId('game_ready_signal_area').style.getPropertyValue('--count-duration');
  });
  assert.equal(cleared, '');
});

test('resultBlink: digits wrapped with their delays, the blink length given, and cleared back to text', async () => {
  const cases = [
    // [answered text, time text, blink length, digit delays of each number]
    ['0012', '00:07.53', 840, [[0, 40, 80, 120], [0, 40, 80, 120, 160, 200]]],
    ['10000', '100:00.00', 3 * (6 * 40 + 80), [[0, 40, 80, 120, 160], [0, 40, 80, 120, 160, 200, 240]]],
    ['--', 'none', 240, [[], []]],
  ];
  const results = await shared.page.evaluate((rows) => rows.map(([count, clock]) => {
    const ids = TovrikView.resultNumberIds;
    byId(ids[0]).textContent = count;
    byId(ids[1]).textContent = clock;
    TovrikView.resultBlink();
    const length = TovrikView.resultBlink(); // a second call starts afresh, never nests
    const spans = ids.map((id) => Array.from(byId(id).children));
    const wrapped = {
      length,
      delays: spans.map((list) => list.map((s) => parseFloat(s.style.getPropertyValue('--digit-delay')))),
      allDigitSpans: spans.every((list) => list.every((s) => s.className === 'tovrik-result-digit' && /^[0-9]$/.test(s.textContent) && s.children.length === 0)),
      loops: [...new Set(spans.flat().map((s) => s.style.getPropertyValue('--blink-loop-duration')))],
      blinks: [...new Set(spans.flat().map((s) => s.style.getPropertyValue('--blink-duration')))],
      texts: ids.map((id) => byId(id).textContent),
      listed: TovrikView.blinkElements.map((el) => el.id),
    };
    TovrikView.clearResultBlink();
    wrapped.cleared = ids.map((id) => [byId(id).childNodes.length, byId(id).firstChild.nodeType === Node.TEXT_NODE, byId(id).textContent]);
    wrapped.listedAfter = TovrikView.blinkElements.length;
    return wrapped;
  }), cases);
  cases.forEach(([count, clock, length, delays], i) => {
    const label = `resultBlink of ${count} and ${clock}`;
    const digits = Math.max(delays[0].length, delays[1].length);
    const loop = digits ? `${(digits - 1) * 40 + 80}ms` : null;
    assert.equal(results[i].length, length, label);
    assert.deepEqual(results[i].delays, delays, label);
    assert.equal(results[i].allDigitSpans, true, label);
    assert.deepEqual(results[i].loops, loop ? [loop] : [], label);
    assert.deepEqual(results[i].blinks, loop ? ['80ms'] : [], label);
    assert.deepEqual(results[i].texts, [count, clock], label);
    assert.deepEqual(results[i].listed, ['game_typing_count_text02', 'game_typing_timer_text02'], label);
    assert.deepEqual(results[i].cleared, [[1, true, count], [1, true, clock]], label);
    assert.equal(results[i].listedAfter, 0, label);
  });
});

test('info, inlineExplanation, hideTopic and result set their layouts', async () => {
  const outcome = await shared.page.evaluate(() => {
    const has = (id, name) => byId(id).classList.contains(name);
    const box = byId('typing_description');
    TovrikView.info('説明\n'.repeat(40), true);
    box.scrollTop = 200;
    TovrikView.info('短い説明', true);
    const info = { text: box.textContent, detail: has('typing_description', 'detail'), top: box.scrollTop };
    TovrikView.info('ふつう');
    const plain = has('typing_description', 'detail');

    addCl('game_typing_topic_detail', 'hide');
    TovrikView.inlineExplanation('解説の文');
    const memorizeOn = [has('game_typing_topic_area', 'memorize'), has('game_typing_topic_detail', 'hide'), byId('game_typing_topic_detail').textContent];
    const shown = getComputedStyle(byId('game_typing_topic_detail')).display;
    TovrikView.inlineExplanation('');
    const memorizeOff = has('game_typing_topic_area', 'memorize');
    const hiddenDisplay = getComputedStyle(byId('game_typing_topic_detail')).display;

    const topics = ['game_typing_topic_text01', 'game_typing_topic_text02', 'game_typing_topic_detail'];
    topics.forEach((id) => addCl(id, 'show'));
    TovrikView.hideTopic();
    const hidden = topics.map((id) => [has(id, 'show'), has(id, 'hide')]);

    TovrikView.timeWarning(true);
    TovrikView.result();
    const result = [has('game_typing_timer_area', 'result'), has('game_typing_count_area', 'result'), has('game_typing_timer_text02', 'tovrik-time-warning')];
    return { info, plain, memorizeOn, shown, memorizeOff, hiddenDisplay, hidden, result };
  });
  assert.deepEqual(outcome, {
    info: { text: '短い説明', detail: true, top: 0 },
    plain: false,
    memorizeOn: [true, false, '解説の文'],
    shown: 'block',
    memorizeOff: false,
    hiddenDisplay: 'none',
    hidden: [[false, true], [false, true], [false, true]],
    result: [true, true, false],
  });
});

test('the unused exit animation: its classes come and go, and clearEffects removes them', async () => {
  const outcome = await shared.page.evaluate(() => {
    const classes = () => ['game_typing_count_area', 'game_typing_timer_area', 'title_window'].map((id) => byId(id).className);
    const given = TovrikView.exitBegin();
    const begun = classes();
    TovrikView.exitEnd();
    const ended = classes();
    TovrikView.exitBegin();
    TovrikView.clearEffects({ preserveStartTransition: true });
    return { given, begun, ended, cleared: classes() };
  });
  assert.deepEqual(outcome, {
    given: 900,
    begun: ['tovrik-exit-left', 'tovrik-exit-right', ''],
    ended: ['', '', 'tovrik-return'],
    cleared: ['', '', ''],
  });
});
