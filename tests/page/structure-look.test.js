'use strict';
// Computed styles of the game page where a rule is easy to get wrong, the two serif
// faces, and the picture of the title screen kept under build/artifacts. The application
// script is kept out; the tests put the page into each state themselves.
const assert = require('node:assert/strict');
const harness = require('./harness.js');

const { test } = harness;

const shared = harness.sharedPage();

async function open({ width = 720, height = 512, night, instant = true } = {}) {
  await shared.page.setViewportSize({ width, height });
  await shared.page.goto(shared.h.url + 'index.html', { waitUntil: 'load' });
  await shared.page.evaluate(([value, noTransitions]) => {
    if (value !== undefined) document.documentElement.dataset.night = value;
    // The splash covers everything until the flow fades it out.
    document.getElementById('boot_window').style.display = 'none';
    if (noTransitions) {
      const style = document.createElement('style');
      style.textContent = '*, *::backdrop { transition: none !important; }';
      document.head.append(style);
    }
  }, [night, instant]);
}

// Computed values of one element (or its pseudo-element).
function computed(selector, properties, pseudo) {
  return shared.page.evaluate(([sel, props, pse]) => {
    const el = document.querySelector(sel);
    if (!el) throw new Error(`no element ${sel}`);
    const cs = getComputedStyle(el, pse || null);
    return Object.fromEntries(props.map((p) => [p, cs.getPropertyValue(p).trim()]));
  }, [selector, properties, pseudo]);
}

function rect(selector) {
  return shared.page.evaluate((sel) => {
    const r = document.querySelector(sel).getBoundingClientRect();
    return { top: r.top, left: r.left, width: r.width, height: r.height, bottom: r.bottom, right: r.right };
  }, selector);
}

function near(actual, expected, what) {
  assert.ok(Math.abs(actual - expected) < 0.6, `${what}: ${actual} is not ${expected}`);
}

test('title screen and game layout: positions in the 720 x 512 viewport', async () => {
  await open();
  // [selector, top, left, width] in px; 1rem is 14px, 50vw 360px, 50vh 256px.
  const title = [
    ['#title_text01', 256 - 84, 360 - 189, 168],
    ['#title_text02', 256 - 176.4, 360 - 56, 350],
    ['#title_text03', 256 - 18.2, 360 - 210, 420],
    ['#title_form', 256 + 70, 360 - 182, 364],
    ['#title_explanatipn', 512 - 56, 0, 720],
    ['#game_ready_signal_area', 256 - 112, 360 - 98, 196],
    ['#game_typing_timer_area', 28, 360 + 196, 119],
    ['#game_typing_count_area', 28, 360 + 112, 70],
    ['#typing_description', 256 + 28, 144, 432],
  ];
  for (const [sel, top, left, width] of title) {
    const r = await rect(sel);
    near(r.top, top, `${sel} top`);
    near(r.left, left, `${sel} left`);
    near(r.width, width, `${sel} width`);
  }
  const field = await rect('#title_inputForm');
  near(field.height, 35, 'answer field height');
  near((await rect('#typing_settings_open')).width, 70, 'settings button width');

  await shared.page.evaluate(() => {
    document.getElementById('title_window').classList.add('mini');
    document.getElementById('title_text').classList.add('mini');
  });
  const form = await rect('#title_form');
  near(form.left, 360 - 280, 'mini #title_form left');
  near(form.width, 560, 'mini #title_form width');
  const mini = await rect('#title_inputForm');
  near(mini.bottom, field.bottom, 'mini answer field keeps its height');
  near(mini.width, 560, 'mini answer field takes the whole row');
  assert.equal((await computed('#typing_settings_open', ['display'])).display, 'none');
  const credit = await computed('#title_explanatipn', ['top', 'width', 'height', 'font-size', 'text-align']);
  assert.deepEqual(credit, { top: '477px', width: '678px', height: '35px', 'font-size': '12.6px', 'text-align': 'right' });
  assert.equal((await computed('#title_text', ['transform'])).transform, 'matrix(1, 0, 0, 1, -720, -512)');
});

test('the floating label and the underline of the answer field', async () => {
  await open();
  const state = async () => ({
    ...(await computed('#title_inputFormLabel', ['top', 'color', 'font-size', 'opacity'])),
    line: (await computed('#title_inputForm', ['border-bottom-color']))['border-bottom-color'],
    button: (await computed('#typing_settings_label', ['opacity'])).opacity,
  });
  const setField = (props) => shared.page.evaluate((p) => {
    const field = document.getElementById('title_inputForm');
    if (p.blur) field.blur();
    if ('placeholder' in p) field.placeholder = p.placeholder;
    if ('value' in p) field.value = p.value;
    if ('readOnly' in p) field.readOnly = p.readOnly;
    if (p.focus) field.focus();
    document.getElementById('title_inputFormLabel').classList.toggle('hidden', Boolean(p.hidden));
  }, props);
  const grey = 'rgb(128, 128, 128)';
  const black = 'rgb(0, 0, 0)';
  // The label's font is .9em (resting) or .8em (raised) of the row's 17.5px.
  const resting = { top: '28.35px', color: grey, 'font-size': '15.75px', opacity: '1' };
  const raised = { top: '-4.2px', color: black, 'font-size': '14px', opacity: '1' };
  const cases = [
    ['prompt in the empty field', { placeholder: 'Input', value: '', blur: true }, resting, grey],
    ['focused empty field', { placeholder: 'Input', value: '', focus: true }, raised, grey],
    ['field holding text', { placeholder: 'Input', value: 'a', blur: true }, raised, black],
    ['empty placeholder', { placeholder: '', value: '', blur: true }, raised, grey],
    ['read-only field with text', { placeholder: '', value: 'abc', readOnly: true, blur: true }, raised, grey],
  ];
  for (const [name, props, label, line] of cases) {
    await setField(props);
    const s = await state();
    assert.deepEqual({ top: s.top, color: s.color, 'font-size': s['font-size'], opacity: s.opacity }, label, name);
    assert.equal(s.line, line, `${name}: underline`);
    assert.equal(s.button, '1', `${name}: settings text`);
  }
  await setField({ placeholder: '', value: '', readOnly: true, hidden: true });
  const hidden = await state();
  assert.equal(hidden.opacity, '0', 'hidden label');
  assert.equal(hidden.button, '0', 'settings text with the label hidden');
  const button = await computed('#typing_settings_open', ['background-color', 'border-bottom-color', 'border-bottom-width']);
  assert.deepEqual(button, { 'background-color': 'rgb(255, 255, 255)', 'border-bottom-color': grey, 'border-bottom-width': '2px' });
});

test('a notice longer than its line grows upward and never crosses the answer field', async () => {
  await open();
  const silent = '音声を読み込めないため、無音で続行します。';
  const failure = 'list_it.json: lessons[3].segments[1].reading がレッスンの読みと一致しません。' +
    'list_it.json/lessons/3/segments/1/reading';
  // [case, label text, field state]: the title with its prompt, the focused title, and
  // the read-only field of a failed boot
  const resting = { placeholder: 'Input and Enter "Enter" here.', readOnly: false };
  const raised = { placeholder: '', readOnly: true };
  const cases = [
    ['short notice, resting', 'Short notice', resting],
    ['short notice, raised', 'Short notice', raised],
    ['silent-mode notice, resting', silent, resting],
    ['silent-mode notice, focused', silent, { ...resting, focus: true }],
    ['long boot failure, raised', failure, raised],
  ];
  const measure = (text, state) => shared.page.evaluate(([value, st]) => {
    const field = document.getElementById('title_inputForm');
    const label = document.getElementById('title_inputFormLabel');
    field.blur();
    field.value = '';
    field.placeholder = st.placeholder;
    field.readOnly = st.readOnly;
    if (st.focus) field.focus();
    label.classList.remove('hidden');
    label.textContent = value;
    const box = (el) => {
      const r = el.getBoundingClientRect();
      return { top: r.top, bottom: r.bottom, left: r.left, right: r.right, height: r.height };
    };
    return {
      label: box(label),
      field: box(field),
      wrapper: box(label.parentElement),
      line: parseFloat(getComputedStyle(label).lineHeight),
      underline: parseFloat(getComputedStyle(field).borderBottomWidth),
    };
  }, [text, state]);

  // Every case is pictured and judged before the test reports, so one run shows them all.
  const faults = [];
  const check = (ok, what) => { if (!ok) faults.push(what); };
  for (const [name, text, state] of cases) {
    const m = await measure(text, state);
    const file = 'label-' + name.replace(/[^a-z]+/g, '-') + '.png';
    await shared.page.screenshot({ path: harness.artifactPath(file), clip: { x: 150, y: 200, width: 420, height: 190 } });
    const oneLine = await measure('Short notice', state);
    const underlineTop = m.field.bottom - m.underline;
    check(m.label.right <= m.wrapper.right + 0.5, `${name}: runs past the row (${m.label.right} > ${m.wrapper.right})`);
    check(Math.abs(m.label.bottom - oneLine.label.bottom) < 0.6,
      `${name}: last line at ${m.label.bottom}, a single line at ${oneLine.label.bottom}`);
    check(m.label.bottom <= underlineTop, `${name}: reaches the underline (${m.label.bottom} > ${underlineTop})`);
    if (state.readOnly || state.focus) {
      check(m.label.bottom <= m.field.top + 0.5, `${name}: a raised label runs into the field`);
    }
    if (text === 'Short notice') check(Math.abs(m.label.height - m.line) < 0.6, `${name}: more than one line`);
  }
  assert.deepEqual(faults, []);
});

test('memorize layout: target, explanation and guide in one column', async () => {
  await open();
  assert.equal((await computed('#game_typing_topic_detail', ['display'])).display, 'none');
  await shared.page.evaluate(() => {
    document.getElementById('game_typing_topic_text01').textContent = '半導体';
    document.getElementById('game_typing_topic_detail').textContent = '電気を通す性質が導体と絶縁体の中間にある物質。\n'.repeat(8);
    document.getElementById('game_typing_topic_text02').textContent = 'handoutai '.repeat(20);
    document.getElementById('game_typing_topic_area').classList.add('memorize');
  });
  const area = await rect('#game_typing_topic_area');
  near(area.top, 256 - 112, 'area top');
  near(area.left, 36, 'area left');
  near(area.width, 648, 'area width');
  const target = await rect('#game_typing_topic_text01');
  const detail = await rect('#game_typing_topic_detail');
  const guide = await rect('#game_typing_topic_text02');
  assert.ok(target.bottom <= detail.top && detail.bottom <= guide.top, 'column order: target, explanation, guide');
  near(detail.width, 432, 'explanation width');
  near(detail.left, 36 + 108, 'explanation centred');
  near(detail.height, 84, 'explanation stops at 6rem');
  near(guide.height, 35, 'guide stops at 2.5rem');
  const styles = await computed('#game_typing_topic_detail', ['overflow-y', 'white-space', 'text-align', 'font-family', 'line-height']);
  assert.deepEqual(styles, { 'overflow-y': 'auto', 'white-space': 'pre-wrap', 'text-align': 'left', 'font-family': '源ノ明朝Bold', 'line-height': '21px' });
  assert.deepEqual(await computed('#game_typing_topic_text01', ['position', 'font-size']), { position: 'static', 'font-size': '32.2px' });
  await shared.page.evaluate(() => document.getElementById('game_typing_topic_area').classList.remove('memorize'));
  near((await rect('#game_typing_topic_area')).top, 256 - 42, 'area top without memorize');
  assert.equal((await computed('#game_typing_topic_detail', ['display'])).display, 'none');
});

test('night mode: five changes, the CLEAR and OVER colours as complements', async () => {
  const look = async () => {
    await shared.page.evaluate(() => document.getElementById('typing_settings_dialog').showModal());
    const result = {
      instruction: (await computed('#game_ready_text_area', ['color'])).color,
      backdrop: (await computed('#typing_settings_dialog', ['background-color'], '::backdrop'))['background-color'],
      option: await computed('#settings_study_mode option', ['background-color', 'color']),
      clear: (await computed('#game_clear_text01', ['--clear-color']))['--clear-color'],
      over: (await computed('#game_over_text01', ['color'])).color,
      page: (await computed('#title_image', ['background-color']))['background-color'],
    };
    await shared.page.evaluate(() => document.getElementById('typing_settings_dialog').close());
    return result;
  };
  // [data-night, expected]; without the attribute the day values hold.
  const day = {
    instruction: 'rgb(31, 49, 52)',
    backdrop: 'rgba(0, 0, 0, 0.65)',
    option: { 'background-color': 'rgba(0, 0, 0, 0)', color: 'rgb(0, 0, 0)' },
    clear: '',
    over: 'rgb(186, 38, 54)',
    page: 'rgb(255, 255, 255)',
  };
  const cases = [
    [undefined, day],
    ['false', day],
    ['true', {
      instruction: 'rgb(0, 0, 0)',
      backdrop: 'rgba(255, 255, 255, 0.8)',
      option: { 'background-color': 'rgb(0, 0, 0)', color: 'rgb(255, 255, 255)' },
      clear: '#ff6a26',
      over: 'rgb(69, 217, 201)',
      page: 'rgb(255, 255, 255)',
    }],
  ];
  for (const [night, expected] of cases) {
    await open({ night });
    const got = await look();
    // Options take the select's background unless a rule sets their own.
    if (night !== 'true') got.option['background-color'] = expected.option['background-color'];
    assert.deepEqual(got, expected, `data-night ${night}`);
  }
  // The flash itself: the clear colour at 40 % of show_game_clear.
  await open({ night: 'true' });
  const flash = await shared.page.evaluate(() => {
    const el = document.getElementById('game_clear_text01');
    el.classList.add('show');
    const animation = el.getAnimations().find((a) => a.animationName === 'show_game_clear');
    animation.pause();
    animation.currentTime = 340;
    return getComputedStyle(el).color;
  });
  assert.equal(flash, 'rgb(255, 106, 38)');
});

test('the dialog: compact below 540px of height, narrow below 520px of width', async () => {
  const measure = async () => {
    await shared.page.evaluate(() => document.getElementById('typing_settings_dialog').showModal());
    const result = {
      dialog: await computed('#typing_settings_dialog', ['padding-top', 'padding-left', 'opacity']),
      heading: (await computed('#settings_heading', ['margin-bottom']))['margin-bottom'],
      row: await computed('.settings_row', ['margin-bottom', 'grid-template-columns', 'column-gap']),
      help: (await computed('.settings_help', ['grid-column-start', 'grid-column-end'])),
      actions: await computed('.settings_actions', ['margin-top', 'padding-top']),
      error: (await computed('#settings_error', ['display'])).display,
    };
    await shared.page.evaluate(() => document.getElementById('typing_settings_dialog').close());
    return result;
  };
  // [viewport, dialog padding top/left, heading margin, row margin, row columns, help columns, action margin/padding]
  const cases = [
    [[720, 512], ['15.4px', '22.4px'], '12.6px', '11.2px', /^112px /, ['2', 'auto'], ['11.2px', '9.8px']],
    [[720, 600], ['19.6px', '25.2px'], '16.8px', '13.3px', /^112px /, ['2', 'auto'], ['14px', '12.6px']],
    [[500, 512], ['14px', '14px'], '12.6px', '11.2px', /^84px /, ['1', '-1'], ['11.2px', '9.8px']],
  ];
  for (const [[width, height], padding, heading, rowMargin, columns, help, actions] of cases) {
    await open({ width, height });
    const m = await measure();
    const name = `viewport ${width} x ${height}`;
    assert.deepEqual([m.dialog['padding-top'], m.dialog['padding-left']], padding, `${name}: padding`);
    assert.equal(m.dialog.opacity, '1', `${name}: open dialog opacity`);
    assert.equal(m.heading, heading, `${name}: heading margin`);
    assert.equal(m.row['margin-bottom'], rowMargin, `${name}: row margin`);
    assert.match(m.row['grid-template-columns'], columns, `${name}: row columns`);
    assert.deepEqual([m.help['grid-column-start'], m.help['grid-column-end']], help, `${name}: help columns`);
    assert.deepEqual([m.actions['margin-top'], m.actions['padding-top']], actions, `${name}: actions`);
    assert.equal(m.error, 'none', `${name}: empty error`);
  }
});

test('the dialog and its veil fade in from transparent', async () => {
  await open({ instant: false });
  const start = await shared.page.evaluate(() => {
    const dialog = document.getElementById('typing_settings_dialog');
    dialog.showModal();
    const first = [getComputedStyle(dialog).opacity, getComputedStyle(dialog, '::backdrop').backgroundColor];
    return first;
  });
  assert.deepEqual(start, ['0', 'rgba(0, 0, 0, 0)']);
  await shared.page.waitForFunction(() => getComputedStyle(document.getElementById('typing_settings_dialog')).opacity === '1');
});

test('wipe, countdown disc and result blink run their keyframes to the end', async () => {
  await open({ instant: false });
  const finish = (selector) => shared.page.evaluate(async (sel) => {
    const els = Array.from(document.querySelectorAll(sel));
    for (const el of els) for (const a of el.getAnimations()) a.finish();
  }, selector);
  await shared.page.evaluate(() => {
    const layer = document.getElementById('tovrik_start_transition');
    layer.style.setProperty('--start-y', '300px');
    layer.style.setProperty('--start-left', '100px');
    layer.style.setProperty('--start-right', '50px');
    layer.classList.add('cover');
  });
  assert.equal((await computed('#tovrik_start_transition', ['visibility'])).visibility, 'visible');
  const coverNames = await shared.page.evaluate(() => document.getAnimations().map((a) => a.animationName).sort());
  assert.deepEqual(coverNames, ['tovrik-start-line-cover', 'tovrik-start-panels-cover', 'tovrik-start-panels-cover']);
  await finish('#tovrik_start_transition span');
  assert.deepEqual(await computed('.tovrik_start_line', ['left', 'right', 'top', 'height']), { left: '0px', right: '0px', top: '299px', height: '2px' });
  assert.equal((await computed('.tovrik_start_top', ['transform'])).transform, 'matrix(1, 0, 0, 1, 0, 0)');
  near((await rect('.tovrik_start_top')).bottom, 301, 'upper panel ends on the line');
  near((await rect('.tovrik_start_bottom')).top, 300, 'lower panel starts on the line');

  await shared.page.evaluate(() => {
    const layer = document.getElementById('tovrik_start_transition');
    layer.classList.remove('cover');
    layer.classList.add('reveal');
  });
  await finish('#tovrik_start_transition span');
  assert.deepEqual(await computed('.tovrik_start_line', ['left', 'right']), { left: '100px', right: '50px' });
  assert.equal((await computed('.tovrik_start_bottom', ['transform'])).transform, 'matrix(1, 0, 0, 0, 0, 0)');
  await shared.page.evaluate(() => document.getElementById('tovrik_start_transition').classList.remove('reveal'));
  assert.equal((await computed('#tovrik_start_transition', ['visibility'])).visibility, 'hidden');

  // The registered angle: 0deg at rest, 360deg after one sweep.
  assert.equal((await computed('#game_ready_signal_area', ['--circle-angle']))['--circle-angle'], '0deg');
  const sweep = await shared.page.evaluate(() => {
    const disc = document.getElementById('game_ready_signal_area');
    disc.style.setProperty('--count-duration', '1000ms');
    disc.classList.add('show');
    const a = disc.getAnimations()[0];
    a.pause();
    a.currentTime = 250;
    const quarter = getComputedStyle(disc).getPropertyValue('--circle-angle');
    a.finish();
    return [a.animationName, a.effect.getTiming().duration, quarter, getComputedStyle(disc).getPropertyValue('--circle-angle')];
  });
  assert.deepEqual(sweep, ['circle-sweep', 1000, '90deg', '360deg']);

  // Three blinks of one digit, one loop apart, from the inline properties.
  const blinks = await shared.page.evaluate(() => {
    const span = document.createElement('span');
    span.className = 'tovrik-result-digit';
    span.style.setProperty('--digit-delay', '40ms');
    span.style.setProperty('--blink-duration', '80ms');
    span.style.setProperty('--blink-loop-duration', '280ms');
    document.getElementById('game_typing_count_text02').append(span);
    return span.getAnimations().map((a) => [a.animationName, Math.round(a.effect.getTiming().delay), a.effect.getTiming().duration]);
  });
  assert.deepEqual(blinks, [
    ['tovrik-result-digit-blink', 40, 80],
    ['tovrik-result-digit-blink', 320, 80],
    ['tovrik-result-digit-blink', 600, 80],
  ]);
});

// The web view keeps a font for every size it draws, so a size that moved once a frame
// would leave hundreds of fonts behind in each game. Every font-size transition instead
// passes through a few fixed sizes. Each transition is paused and sampled at 600 points.
test('font sizes move in a few fixed steps, never once a frame', async () => {
  const result = ['#game_typing_timer_text01-1', '#game_typing_timer_text01-2', '#game_typing_timer_text01-3',
    '#game_typing_timer_text02', '#game_typing_count_text01-1', '#game_typing_count_text01-2',
    '#game_typing_count_text02'];
  // [what changes, the elements whose size moves, the most sizes one may pass through]
  const cases = [
    ['result layout', result, 16],
    ['game layout', ['#title_explanatipn'], 4],
    ['label rising over typed text', ['#title_inputFormLabel'], 3],
  ];
  for (const [change, selectors, most] of cases) {
    await open({ instant: false });
    await shared.page.evaluate(() => {
      const field = document.getElementById('title_inputForm');
      field.placeholder = 'Input';
      field.value = '';
      field.blur();
      for (const animation of document.getAnimations()) animation.finish();
    });
    const seen = await shared.page.evaluate(([what, sels]) => {
      const field = document.getElementById('title_inputForm');
      for (const sel of sels) getComputedStyle(document.querySelector(sel)).fontSize;
      if (what === 'result layout') {
        for (const id of ['game_typing_timer_area', 'game_typing_count_area']) document.getElementById(id).classList.add('result');
      } else if (what === 'game layout') {
        document.getElementById('title_window').classList.add('mini');
      } else {
        field.value = 'a';
      }
      const out = {};
      for (const sel of sels) {
        const el = document.querySelector(sel);
        const moving = el.getAnimations().filter((a) => a.transitionProperty === 'font-size');
        if (moving.length !== 1) { out[sel] = { transitions: moving.length }; continue; }
        const [transition] = moving;
        transition.pause();
        const end = transition.effect.getComputedTiming().endTime;
        const sizes = new Set();
        for (let i = 0; i <= 600; i += 1) {
          transition.currentTime = (end * i) / 600;
          sizes.add(getComputedStyle(el).fontSize);
        }
        out[sel] = { transitions: 1, sizes: sizes.size };
      }
      return out;
    }, [change, selectors]);
    for (const sel of selectors) {
      assert.equal(seen[sel].transitions, 1, `${change}: ${sel} has one font-size transition`);
      assert.ok(seen[sel].sizes >= 2 && seen[sel].sizes <= most,
        `${change}: ${sel} passes through ${seen[sel].sizes} font sizes (wanted 2 to ${most})`);
    }
  }
});

test('both serif faces load and draw the page texts', async () => {
  await open();
  const faces = await shared.page.evaluate(async () => {
    await document.fonts.ready;
    await Promise.all([
      document.fonts.load('16px "源ノ明朝Bold"', '出題設定'),
      document.fonts.load('16px "源ノ明朝Heavy"', 'ヴォルネ'),
    ]);
    return {
      list: Array.from(document.fonts, (f) => [f.family.replace(/"/g, ''), f.status]).sort(),
      check: [document.fonts.check('16px "源ノ明朝Bold"', '出題設定'), document.fonts.check('16px "源ノ明朝Heavy"', '残り時間')],
    };
  });
  assert.deepEqual(faces.list, [['源ノ明朝Bold', 'loaded'], ['源ノ明朝Heavy', 'loaded']]);
  assert.deepEqual(faces.check, [true, true]);
});

test('the title screen at 720 x 512', async () => {
  await open();
  await shared.page.evaluate(async () => {
    // What the views show on the title: the prompt inside the empty field.
    const field = document.getElementById('title_inputForm');
    field.placeholder = document.getElementById('title_inputFormLabel').textContent;
    await document.fonts.ready;
  });
  const file = harness.artifactPath('title-screen.png');
  const png = await shared.page.screenshot({ path: file });
  assert.equal(png.readUInt32BE(16), 720);
  assert.equal(png.readUInt32BE(20), 512);
});

test('state classes start the keyframes the views wait for', async () => {
  await open({ instant: false });
  // [element, class, keyframes, duration, delay, fill, iterations]
  const cases = [
    ['boot_window', 'hidden', 'fadeOut_hidden', 1000, 1000, 'forwards', 1],
    ['game_typing_topic_text01', 'show', 'spiral_in', 750, 0, 'none', 1],
    ['game_clear_text01', 'show', 'show_game_clear', 850, 0, 'none', 1],
    ['game_over_text01', 'show', 'show_game_over', 850, 0, 'none', 1],
    ['game_ready_signal_area', 'show', 'circle-sweep', 800, 0, 'forwards', 1],
    ['game_typing_timer_text02', 'tovrik-time-warning', 'tovrik-time-warning', 600, 0, 'none', Infinity],
  ];
  for (const [id, cls, ...expected] of cases) {
    const got = await shared.page.evaluate(([elementId, name]) => {
      const el = document.getElementById(elementId);
      el.style.display = '';
      el.classList.add(name);
      return el.getAnimations().filter((a) => a.animationName).map((a) => {
        const t = a.effect.getTiming();
        return [a.animationName, t.duration, t.delay, t.fill, t.iterations];
      });
    }, [id, cls]);
    assert.deepEqual(got, [expected], `#${id}.${cls}`);
  }
  // End states: the splash is gone, CLEAR ends black, OVER keeps its colour.
  const ends = await shared.page.evaluate(() => {
    for (const id of ['boot_window', 'game_clear_text01', 'game_over_text01']) {
      for (const a of document.getElementById(id).getAnimations()) a.finish();
    }
    const cs = (id) => getComputedStyle(document.getElementById(id));
    return [cs('boot_window').visibility, cs('game_clear_text01').color, cs('game_over_text01').color];
  });
  assert.deepEqual(ends, ['hidden', 'rgb(0, 0, 0)', 'rgb(186, 38, 54)']);
});
