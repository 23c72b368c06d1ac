'use strict';
// The page helpers (waits, typewriter, focus keeping, key clicks) in the real page.
const assert = require('node:assert/strict');
const harness = require('./harness.js');

const { test } = harness;

const shared = harness.sharedPage({ open: 'index.html' });

// A fresh page for every test, with setTimeout recorded so that the number of steps a
// helper waits can be counted rather than timed.
test.beforeEach(async () => {
  await shared.page.evaluate(() => {
    const original = window.setTimeout.bind(window);
    window.__timers = [];
    window.setTimeout = (fn, ms, ...rest) => {
      window.__timers.push(ms);
      return original(fn, ms, ...rest);
    };
    window.__sandbox = document.createElement('div');
    document.body.appendChild(window.__sandbox);
  });
});

test('the helpers are globals of the page', async () => {
  const kinds = await shared.page.evaluate(() => ({
    tasks: Object.keys(TovrikTasks).sort().join(','),
    formatTime: typeof Format_Time,
    force: typeof FocusInput_Force,
    unforce: typeof FocusInput_UnForce,
    key: typeof PlaySound_InputKey,
    clock: Format_Time(65000, 'mm:ss.fff'),
  }));
  assert.deepEqual(kinds, {
    tasks: 'erase,text,wait,waitAnimation',
    formatTime: 'function',
    force: 'function',
    unforce: 'function',
    key: 'function',
    clock: '01:05.000',
  });
});

test('wait: resolves after its time, and a cancellation rejects with AbortError "中断"', async () => {
  const outcome = await shared.page.evaluate(async () => {
    const describe = (error) => ({ isDomException: error instanceof DOMException, name: error.name, message: error.message });
    const aborted = new AbortController();
    aborted.abort();
    window.__timers.length = 0;
    const early = await TovrikTasks.wait(10, aborted.signal).then(() => 'resolved', describe);
    const timersForEarly = window.__timers.length;

    const plain = await TovrikTasks.wait(5).then(() => 'resolved');
    const signalled = await TovrikTasks.wait(5, new AbortController().signal).then(() => 'resolved');

    const late = new AbortController();
    const pending = TovrikTasks.wait(60000, late.signal).then(() => 'resolved', describe);
    late.abort();
    return { early, timersForEarly, plain, signalled, late: await pending };
  });
  const cancelled = { isDomException: true, name: 'AbortError', message: '中断' };
  assert.deepEqual(outcome, {
    early: cancelled,
    timersForEarly: 0,
    plain: 'resolved',
    signalled: 'resolved',
    late: cancelled,
  });
});

test('waitAnimation: ends at the time-out, at its own animation end, not at a child\'s, and on abort', async () => {
  const outcome = await shared.page.evaluate(async () => {
    const box = document.createElement('div');
    const child = document.createElement('span');
    box.appendChild(child);
    window.__sandbox.appendChild(box);
    const frames = () => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));

    window.__timers.length = 0;
    const timedOut = await TovrikTasks.waitAnimation(box, 20).then(() => 'resolved');
    const timeoutSet = window.__timers.includes(20);

    let settled = false;
    const waiting = TovrikTasks.waitAnimation(box, 60000).then(() => {
      settled = true;
    });
    child.dispatchEvent(new AnimationEvent('animationend', { bubbles: true, animationName: 'x' }));
    await frames();
    const afterChild = settled;
    box.dispatchEvent(new AnimationEvent('animationend', { bubbles: true, animationName: 'x' }));
    await waiting;

    const controller = new AbortController();
    const aborting = TovrikTasks.waitAnimation(box, 60000, controller.signal).then(
      () => 'resolved',
      (e) => `${e.name} ${e.message}`,
    );
    controller.abort();
    const pre = new AbortController();
    pre.abort();
    const preAborted = await TovrikTasks.waitAnimation(box, 10, pre.signal).then(
      () => 'resolved',
      (e) => `${e.name} ${e.message}`,
    );
    return { timedOut, timeoutSet, afterChild, ownEnd: settled, aborted: await aborting, preAborted };
  });
  assert.deepEqual(outcome, {
    timedOut: 'resolved',
    timeoutSet: true,
    afterChild: false,
    ownEnd: true,
    aborted: 'AbortError 中断',
    preAborted: 'AbortError 中断',
  });
});

test('waitAnimation: a real CSS animation of the element ends the wait before the time-out', async () => {
  const ended = await shared.page.evaluate(async () => {
    const style = document.createElement('style');
    style.textContent = '@keyframes probe-fade { from { opacity: 0 } to { opacity: 1 } } .probe { animation: probe-fade 30ms linear; }';
    document.head.appendChild(style);
    const box = document.createElement('div');
    window.__sandbox.appendChild(box);
    const started = performance.now();
    const waiting = TovrikTasks.waitAnimation(box, 60000);
    box.className = 'probe';
    await waiting;
    return performance.now() - started < 60000;
  });
  assert.equal(ended, true);
});

test('text: types code points one step apart, then waits one more step', async () => {
  const cases = [
    // [text, expected hook calls]
    ['', []],
    ['a😀b', [['a', 0], ['😀', 1], ['b', 2]]],
    ['漢字', [['漢', 0], ['字', 1]]],
  ];
  for (const [text, calls] of cases) {
    const outcome = await shared.page.evaluate(async (value) => {
      const el = document.createElement('p');
      el.textContent = 'old text';
      window.__sandbox.appendChild(el);
      window.__timers.length = 0;
      const hooked = [];
      await TovrikTasks.text(el, value, 3, undefined, (ch, i) => hooked.push([ch, i]));
      return { text: el.textContent, hooked, steps: window.__timers.filter((ms) => ms === 3).length };
    }, text);
    assert.deepEqual(outcome, { text, hooked: calls, steps: Array.from(text).length + 1 }, `text ${JSON.stringify(text)}`);
  }
});

test('text: cancelled after three characters keeps those three and writes nothing more', async () => {
  const outcome = await shared.page.evaluate(async () => {
    const el = document.createElement('p');
    window.__sandbox.appendChild(el);
    const controller = new AbortController();
    const indices = [];
    const error = await TovrikTasks.text(el, 'abcdef', 2, controller.signal, (ch, i) => {
      indices.push(i);
      if (i === 2) controller.abort();
    }).then(() => null, (e) => `${e.name} ${e.message}`);
    await new Promise((r) => setTimeout(r, 30));
    return { error, indices, text: el.textContent };
  });
  assert.deepEqual(outcome, { error: 'AbortError 中断', indices: [0, 1, 2], text: 'abc' });
});

test('erase: removes one code point per step, flattens markup, and stops on cancellation', async () => {
  const outcome = await shared.page.evaluate(async () => {
    const make = (html) => {
      const el = document.createElement('p');
      el.innerHTML = html;
      window.__sandbox.appendChild(el);
      return el;
    };
    const steps = () => window.__timers.filter((ms) => ms === 4).length;

    const empty = make('');
    window.__timers.length = 0;
    await TovrikTasks.erase(empty, 4);
    const emptySteps = steps();

    const marked = make('<span class="red">a😀</span>b');
    const seen = [];
    const observer = new MutationObserver(() => seen.push(marked.innerHTML));
    observer.observe(marked, { childList: true, characterData: true, subtree: true });
    window.__timers.length = 0;
    await TovrikTasks.erase(marked, 4);
    observer.disconnect();
    const markedSteps = steps();

    const stopped = make('abcd');
    const controller = new AbortController();
    const stopper = new MutationObserver(() => {
      if (stopped.textContent === 'ab') controller.abort();
    });
    stopper.observe(stopped, { childList: true, characterData: true, subtree: true });
    const error = await TovrikTasks.erase(stopped, 2, controller.signal).then(() => null, (e) => `${e.name} ${e.message}`);
    stopper.disconnect();
    return { emptySteps, seen, markedSteps, markedText: marked.textContent, error, left: stopped.textContent };
  });
  assert.deepEqual(outcome, {
    emptySteps: 1,
    seen: ['a😀', 'a', ''],
    markedSteps: 4,
    markedText: '',
    error: 'AbortError 中断',
    left: 'ab',
  });
});

test('focus keeping: takes the focus back after a blur and a click, once per element, until released', async () => {
  const outcome = await shared.page.evaluate(async () => {
    const settle = () => new Promise((r) => setTimeout(r, 20));
    const field = document.createElement('input');
    const other = document.createElement('input');
    window.__sandbox.append(field, other);
    let focusEvents = 0;
    field.addEventListener('focus', () => {
      focusEvents += 1;
    });

    FocusInput_UnForce(field); // not kept: nothing happens
    FocusInput_Force(field);
    const focusedAtOnce = document.activeElement === field;
    FocusInput_Force(field); // already kept: not focused again
    const focusesAfterSecondForce = focusEvents;

    other.focus();
    await settle();
    const backAfterBlur = document.activeElement === field;

    field.blur();
    await settle();
    document.body.click();
    await settle();
    const backAfterClick = document.activeElement === field;

    FocusInput_UnForce(field);
    other.focus();
    await settle();
    document.body.click();
    await settle();
    const releasedStaysAway = document.activeElement === other;
    FocusInput_UnForce(field);
    return { focusedAtOnce, focusesAfterSecondForce, backAfterBlur, backAfterClick, releasedStaysAway };
  });
  assert.deepEqual(outcome, {
    focusedAtOnce: true,
    focusesAfterSecondForce: 1,
    backAfterBlur: true,
    backAfterClick: true,
    releasedStaysAway: true,
  });
});

test('key clicks: which keydowns click and with which kind', async () => {
  const cases = [
    // [field value, read-only, key, code, composing, expected kind or null]
    ['', false, 'Shift', 'ShiftLeft', false, null],
    ['', false, 'ArrowLeft', 'ArrowLeft', false, null],
    ['', false, 'Tab', 'Tab', false, null],
    ['', false, 'Escape', 'Escape', false, null],
    ['', false, 'a', 'KeyA', false, 'normal'],
    ['', false, 'あ', 'KeyA', false, 'normal'],
    ['', false, 'Backspace', 'Backspace', false, 'normal'],
    ['', false, 'Delete', 'Delete', false, 'normal'],
    ['', false, 'Enter', 'Enter', false, 'enter'],
    ['', false, ' ', 'Space', false, 'enter'],
    ['x', false, 'Shift', 'ShiftLeft', false, 'normal'],
    ['x', false, 'ArrowLeft', 'ArrowLeft', false, 'normal'],
    ['', false, 'Process', 'KeyK', true, 'normal'],
    ['', false, 'Process', 'Space', true, 'enter'],
    ['', true, 'a', 'KeyA', false, null],
    ['done', true, 'Enter', 'Enter', false, null],
  ];
  const results = await shared.page.evaluate((rows) => {
    const calls = [];
    Object.defineProperty(window, 'TypingAudio', {
      configurable: true,
      writable: true,
      value: {
        key(kind, use) {
          calls.push([kind, use]);
          return Promise.resolve();
        },
      },
    });
    const field = document.createElement('input');
    window.__sandbox.appendChild(field);
    field.addEventListener('keydown', (event) => PlaySound_InputKey(event));
    return rows.map(([value, readOnly, key, code, isComposing]) => {
      field.value = value;
      field.readOnly = readOnly;
      calls.length = 0;
      field.dispatchEvent(new KeyboardEvent('keydown', { key, code, isComposing, bubbles: true }));
      return calls.slice();
    });
  }, cases);
  cases.forEach(([value, readOnly, key, code, composing, kind], i) => {
    const expected = kind === null ? [] : [[kind, 'input']];
    assert.deepEqual(results[i], expected, `value ${JSON.stringify(value)} readOnly ${readOnly} key ${JSON.stringify(key)} code ${code} composing ${composing}`);
  });
});

test('key clicks: a sound that fails is only written to the console', async () => {
  const messages = [];
  const listener = (message) => {
    if (message.type() === 'error') messages.push(message.text());
  };
  shared.page.on('console', listener);
  const threw = await shared.page.evaluate(async () => {
    const field = document.createElement('input');
    window.__sandbox.appendChild(field);
    const event = { target: field, key: 'a', code: 'KeyA', isComposing: false };
    const attempts = [
      { key: () => Promise.reject(new Error('rejected click')) },
      {
        key: () => {
          throw new Error('thrown click');
        },
      },
    ];
    let threwAny = false;
    for (const audio of attempts) {
      Object.defineProperty(window, 'TypingAudio', { configurable: true, writable: true, value: audio });
      try {
        PlaySound_InputKey(event);
      } catch {
        threwAny = true;
      }
    }
    await new Promise((r) => setTimeout(r, 20));
    return threwAny;
  });
  shared.page.off('console', listener);
  assert.equal(threw, false);
  assert.ok(messages.some((m) => m.includes('rejected click')), messages.join('\n'));
  assert.ok(messages.some((m) => m.includes('thrown click')), messages.join('\n'));
});
