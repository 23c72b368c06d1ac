'use strict';
// The static game page: its element tree, its styles where a rule is easy to get wrong,
// the two serif faces and a picture of the title screen. The application script is kept
// out, so nothing here moves the page but the test itself.
const assert = require('node:assert/strict');
const harness = require('./harness.js');

const { test } = harness;

const shared = harness.sharedPage();

async function open({ night } = {}) {
  await shared.page.setViewportSize({ width: 720, height: 512 });
  await shared.page.goto(shared.h.url + 'index.html', { waitUntil: 'load' });
  await shared.page.evaluate((value) => {
    if (value !== undefined) document.documentElement.dataset.night = value;
    // The splash would cover everything until the flow fades it out.
    document.getElementById('boot_window').style.display = 'none';
  }, night);
}

// Computed style values of one element, with every transition and animation of the page
// switched off first so the values are the end states.
function styles(selector, properties, pseudo) {
  return shared.page.evaluate(([sel, props, pse]) => {
    const el = document.querySelector(sel);
    const cs = getComputedStyle(el, pse || null);
    return Object.fromEntries(props.map((p) => [p, cs.getPropertyValue(p).trim()]));
  }, [selector, properties, pseudo]);
}

async function instant() {
  await shared.page.addStyleTag({ content: '*, *::before, *::after, *::backdrop { transition: none !important; }' });
}

test('the head: title, base, the bridge script before the sheets, the icon', async () => {
  await open();
  const head = await shared.page.evaluate(() => ({
    lang: document.documentElement.lang,
    title: document.title,
    charset: document.characterSet,
    base: document.querySelector('base').getAttribute('href'),
    order: Array.from(document.head.children)
      .filter((e) => e.matches('script, link'))
      .map((e) => e.getAttribute('src') || `${e.rel}:${e.getAttribute('href')}`),
    iconSizes: document.querySelector('link[rel="icon"]').getAttribute('sizes'),
    body: [document.body.getAttribute('oncontextmenu'), document.body.draggable, document.body.getAttribute('ondrop')],
  }));
  assert.equal(head.lang, 'ja');
  assert.equal(head.title, 'Tovrik ヴォルネ');
  assert.equal(head.charset, 'UTF-8');
  assert.equal(head.base, './');
  assert.deepEqual(head.order, [
    'script-desktop-bridge.js',
    'icon:Src-Icon/icon.ico',
    'stylesheet:Lib-CSS/wk-font.css',
    'stylesheet:Lib-CSS/wk-anime.css',
    'stylesheet:style.css',
    'stylesheet:style-addon.css',
  ]);
  assert.equal(head.iconSizes, 'any');
  assert.deepEqual(head.body, ['return false;', false, 'return false;']);
});

test('the scripts at the end of the body, plain and in load order', async () => {
  await open();
  const scripts = await shared.page.evaluate(() => Array.from(document.body.querySelectorAll('script'))
    .map((s) => `${s.getAttribute('src')}${s.defer || s.async || s.type ? ' (not plain)' : ''}`));
  assert.deepEqual(scripts, [
    'Lib-JS/wk-short.js',
    'Lib-JS-Ext/ua-parser.min.js',
    'Lib-JS-Ext/cdate.min.js',
    'Lib-JS-Ext/howler.min.js',
    'Lib-JS/wicklet_library_min.js',
    'Lib-JS/wicklet_library_image.js',
    'Lib-JS/wicklet_library_ioput.js',
    'Lib-JS/wicklet_library_sound.js',
    'Lib-JS/wicklet_library_native.js',
    'script-control.js',
    'script-function.js',
    'script-step.js',
    'App-Typing/typing-core.js',
    'App-Typing/typing-session.js',
    'App-Typing/typing-data.js',
    'App-Typing/typing-audio-config.js',
    'App-Typing/typing-audio.js',
    'Addon-Tovrik/script-view.js',
    'Addon-Tovrik/script-settings.js',
    'script.js',
  ]);
  const libraries = await shared.page.evaluate(() => [typeof Howl, typeof Howler.ctx, typeof Howl.prototype.stereo, typeof UAParser, typeof cdate]);
  assert.deepEqual(libraries, ['function', 'object', 'function', 'function', 'function']);
});

test('every element sits in its place with its fixed text', async () => {
  await open();
  // [id, parent id (or selector of the parent), tag, fixed text or null for empty]
  const tree = [
    ['boot_window', '.Main', 'DIV', undefined],
    ['boot_picture', 'boot_window', 'IMG', undefined],
    ['boot_background', 'boot_window', 'SPAN', ''],
    ['content_window', '.Main', 'DIV', undefined],
    ['title_window', 'content_window', 'DIV', undefined],
    ['title_image', 'title_window', 'SPAN', ''],
    ['title_text', 'title_window', 'DIV', undefined],
    ['title_text01', 'title_text', 'SPAN', 'Tov'],
    ['title_text02', 'title_text', 'SPAN', 'rik'],
    ['title_text03', 'title_text', 'SPAN', '─ ヴォルネ ─'],
    ['title_text04', 'title_text', 'SPAN', 'version 1.0.0'],
    ['title_form', 'title_window', 'DIV', undefined],
    ['title_inputForm', '.p5.inputForm_withCap', 'INPUT', undefined],
    ['title_inputFormLabel', '.p5.inputForm_withCap', 'LABEL', 'Input and Enter "Enter" here.'],
    ['typing_settings_open', 'title_form', 'BUTTON', '設定'],
    ['typing_settings_label', 'typing_settings_open', 'SPAN', '設定'],
    ['title_explanatipn', 'title_window', 'DIV', undefined],
    ['tovrik_start_transition', 'content_window', 'DIV', ''],
    ['typing_settings_dialog', 'content_window', 'DIALOG', undefined],
    ['typing_settings_form', 'typing_settings_dialog', 'FORM', undefined],
    ['settings_heading', 'typing_settings_form', 'H2', '出題設定'],
    ['settings_course', '.settings_row', 'SELECT', ''],
    ['settings_course_info', '.settings_row', 'P', ''],
    ['settings_study_mode', '.settings_row', 'SELECT', '解説出題'],
    ['settings_study_info', '.settings_row', 'P', ''],
    ['settings_random', '.settings_check', 'INPUT', undefined],
    ['settings_count', '.settings_count_row', 'INPUT', undefined],
    ['settings_count_total', '.settings_count_row', 'SPAN', ''],
    ['settings_selection_info', '.settings_row', 'P', ''],
    ['settings_error', 'typing_settings_form', 'P', ''],
    ['settings_cancel', '.settings_actions', 'BUTTON', 'キャンセル'],
    ['settings_save', '.settings_actions', 'BUTTON', '保存する'],
    ['game_window', 'content_window', 'DIV', undefined],
    ['game_ready', 'game_window', 'DIV', undefined],
    ['game_ready_text_area', 'game_ready', 'DIV', undefined],
    ['game_ready_text01', 'game_ready_text_area', 'P', ''],
    ['game_ready_text02', 'game_ready_text_area', 'P', ''],
    ['game_ready_signal_area', 'game_ready', 'DIV', undefined],
    ['game_ready_signal_text01', 'game_ready_signal_area', 'P', ''],
    ['game_ready_signal_text02', 'game_ready_signal_area', 'P', ''],
    ['game_start_text_area', 'game_ready', 'DIV', undefined],
    ['game_start_text01', 'game_start_text_area', 'SPAN', 'START !'],
    ['game_end', 'game_window', 'DIV', undefined],
    ['game_end_text_area', 'game_end', 'DIV', undefined],
    ['game_clear_text01', 'game_end_text_area', 'SPAN', 'CLEAR !'],
    ['game_over_text01', 'game_end_text_area', 'SPAN', 'OVER ...'],
    ['game_typing_topic_area', 'game_window', 'DIV', undefined],
    ['game_typing_topic_text01', 'game_typing_topic_area', 'DIV', ''],
    ['game_typing_topic_detail', 'game_typing_topic_area', 'P', ''],
    ['game_typing_topic_text02', 'game_typing_topic_area', 'DIV', ''],
    ['game_typing_timer_area', 'game_window', 'DIV', undefined],
    ['game_typing_timer_text01-1', 'game_typing_timer_area', 'P', '残'],
    ['game_typing_timer_text01-2', 'game_typing_timer_area', 'P', 'り'],
    ['game_typing_timer_text01-3', 'game_typing_timer_area', 'P', '時間'],
    ['game_typing_timer_text02', 'game_typing_timer_area', 'P', '00:15.00'],
    ['game_typing_timer_text03', 'game_typing_timer_area', 'P', ''],
    ['game_typing_count_area', 'game_window', 'DIV', undefined],
    ['game_typing_count_text01-1', 'game_typing_count_area', 'P', '突'],
    ['game_typing_count_text01-2', 'game_typing_count_area', 'P', '破数'],
    ['game_typing_count_text02', 'game_typing_count_area', 'P', '000'],
    ['game_typing_count_text03', 'game_typing_count_area', 'P', '+1'],
    ['typing_description', 'game_window', 'DIV', ''],
  ];
  const found = await shared.page.evaluate((rows) => rows.map(([id, parent]) => {
    const el = document.getElementById(id);
    if (!el) return null;
    const up = el.parentElement;
    const parentOk = parent.startsWith('.') ? up.matches(parent) : up.id === parent;
    return [el.tagName, parentOk, el.textContent.replace(/\s+/g, (s) => (s.includes('\n') ? '' : s))];
  }), tree);
  tree.forEach(([id, parent, tag, text], i) => {
    assert.ok(found[i], `#${id} is missing`);
    assert.equal(found[i][0], tag, `#${id} tag`);
    assert.ok(found[i][1], `#${id} is not inside ${parent}`);
    if (text !== undefined) assert.equal(found[i][2], text, `#${id} text`);
  });
  const ids = await shared.page.evaluate(() => Array.from(document.querySelectorAll('[id]'), (e) => e.id));
  assert.equal(new Set(ids).size, ids.length, 'an id is used twice');
});

test('the form controls carry their attributes', async () => {
  await open();
  const attrs = await shared.page.evaluate(() => {
    const a = (id, ...names) => [id, ...names.map((n) => document.getElementById(id).getAttribute(n))];
    const options = Array.from(document.querySelectorAll('#settings_study_mode option'), (o) => `${o.value}:${o.textContent}`);
    const rows = Array.from(document.querySelectorAll('.settings_row'), (r) => r.textContent.replace(/\s+/g, ''));
    const spans = Array.from(document.querySelectorAll('#tovrik_start_transition > span'), (s) => s.className);
    return {
      field: a('title_inputForm', 'type', 'class', 'name', 'required', 'autocomplete', 'placeholder'),
      label: a('title_inputFormLabel', 'class', 'for'),
      wrapper: document.getElementById('title_inputForm').parentElement.className,
      open: a('typing_settings_open', 'type'),
      wipe: a('tovrik_start_transition', 'aria-hidden'),
      dialog: a('typing_settings_dialog', 'aria-labelledby'),
      form: a('typing_settings_form', 'novalidate'),
      course: a('settings_course', 'name'),
      courseInfo: a('settings_course_info', 'hidden'),
      study: a('settings_study_mode', 'name', 'aria-describedby'),
      studyInfo: a('settings_study_info', 'class', 'aria-live'),
      random: a('settings_random', 'type', 'name'),
      count: a('settings_count', 'type', 'name', 'min', 'step', 'inputmode', 'required', 'aria-describedby'),
      selection: a('settings_selection_info', 'class', 'aria-live'),
      error: a('settings_error', 'role'),
      buttons: [a('settings_cancel', 'type'), a('settings_save', 'type')],
      detail: a('game_typing_topic_detail', 'aria-live'),
      options,
      rows,
      spans,
      countLabel: document.querySelector('label[for="settings_count"]').innerHTML,
    };
  });
  assert.deepEqual(attrs.field, ['title_inputForm', 'text', 'form_Field', 'title_inputForm', '', 'off', '']);
  assert.deepEqual(attrs.label, ['title_inputFormLabel', 'form_Label', 'title_inputForm']);
  assert.equal(attrs.wrapper, 'p5 inputForm_withCap');
  assert.deepEqual(attrs.open, ['typing_settings_open', 'button']);
  assert.deepEqual(attrs.wipe, ['tovrik_start_transition', 'true']);
  assert.deepEqual(attrs.dialog, ['typing_settings_dialog', 'settings_heading']);
  assert.deepEqual(attrs.form, ['typing_settings_form', '']);
  assert.deepEqual(attrs.course, ['settings_course', 'courseFile']);
  assert.deepEqual(attrs.courseInfo, ['settings_course_info', '']);
  assert.deepEqual(attrs.study, ['settings_study_mode', 'studyMode', 'settings_study_info']);
  assert.deepEqual(attrs.studyInfo, ['settings_study_info', 'settings_help', 'polite']);
  assert.deepEqual(attrs.random, ['settings_random', 'checkbox', 'random']);
  assert.deepEqual(attrs.count, ['settings_count', 'number', 'questionCount', '1', '1', 'numeric', '', 'settings_selection_info']);
  assert.deepEqual(attrs.selection, ['settings_selection_info', 'settings_help', 'polite']);
  assert.deepEqual(attrs.error, ['settings_error', 'alert']);
  assert.deepEqual(attrs.buttons, [['settings_cancel', 'button'], ['settings_save', 'submit']]);
  assert.deepEqual(attrs.detail, ['game_typing_topic_detail', 'polite']);
  assert.deepEqual(attrs.options, ['memorize:解説', 'question:出題']);
  assert.deepEqual(attrs.rows, [
    'お題セット',
    '学習モード解説出題',
    '出題順ランダムに出題する再挑戦時は新しく抽選します。',
    '出題数ランダム時のみ',
  ]);
  assert.deepEqual(attrs.spans, ['tovrik_start_top', 'tovrik_start_bottom', 'tovrik_start_line']);
  assert.match(attrs.countLabel, /^出題数<small>ランダム時のみ<\/small>$/);
});
