'use strict';
// The audio configuration and the mix: what the engine accepts, what it refuses with
// which message and error kind, and the mix it derives. Runs in Chromium, since the
// engine reads its configuration from the page.
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const harness = require('./harness.js');

const { test } = harness;

const CONFIG_FILE = path.join(harness.DIST, 'App-Typing', 'typing-audio-config.js');
const KEYS = ['keyboard', 'keyboard2', 'keyboard3', 'keyboard4', 'keyboard5'];

function shippedConfig() {
  const text = fs.readFileSync(CONFIG_FILE, 'utf8');
  const match = /^window\.TypingAudioConfig = ([\s\S]*);\s*$/.exec(text);
  assert.ok(match, 'the configuration file is one assignment of a JSON literal');
  return JSON.parse(match[1]);
}

function variant(change) {
  const config = shippedConfig();
  change(config);
  return config;
}

function layer(asset, fields = {}) {
  return { asset, gain: 0.5, delayMs: 0, pan: 0, enabled: true, ...fields };
}

function defaultMixOf(config) {
  const keyboards = {};
  for (const [use, entry] of Object.entries(config.keyboards)) {
    keyboards[use] = entry.assets.map((asset, i) => ({ asset, gain: entry.gains[i], delayMs: 0, pan: 0, enabled: true }));
  }
  return { assets: Object.fromEntries(Object.keys(config.assets).map((name) => [name, 1])), keyboards };
}

async function openEngine(h, config) {
  const page = await h.newPage();
  await page.goto(h.url + 'App-Typing/typing-audio-config.js');
  await page.setContent(`<!doctype html><html><head><base href="${h.url}"></head><body></body></html>`);
  await page.addScriptTag({ url: 'Lib-JS-Ext/howler.min.js' });
  await page.addScriptTag({ url: 'App-Typing/typing-audio-config.js' });
  if (config !== undefined) {
    await page.evaluate((replacement) => {
      if (replacement === null) delete window.TypingAudioConfig;
      else window.TypingAudioConfig = replacement;
    }, config);
  }
  await page.addScriptTag({ url: 'App-Typing/typing-audio.js' });
  return page;
}

// Runs `getMix` (or `applyMix` with a mix) and reports the result or the error.
function attempt(page, mix) {
  return page.evaluate((given) => {
    try {
      return { ok: true, mix: given === undefined ? TypingAudio.getMix() : TypingAudio.applyMix(given) };
    } catch (error) {
      return { ok: false, kind: error.constructor.name, message: error.message };
    }
  }, mix);
}

const shared = harness.sharedBrowser();

test('the shipped configuration', async () => {
  const config = shippedConfig();
  assert.equal(config.schemaVersion, 2);
  assert.equal(Object.keys(config.assets).length, 36);
  assert.deepEqual(Object.keys(config.music), ['title', 'ready', 'game', 'gameAlt', 'menu']);
  assert.equal(Object.keys(config.effects).length, 17);
  for (const [name, file] of Object.entries(config.assets)) {
    assert.ok(fs.existsSync(path.join(harness.DIST, file)), `${name}: ${file} exists`);
    assert.equal(path.basename(file).replace(/\.\w+$/, ''), name);
  }

  const page = await openEngine(shared.h);
  const result = await attempt(page);
  assert.deepEqual(result, { ok: true, mix: defaultMixOf(config) }, 'its effective mix is the default mix');
  const frozen = await page.evaluate(() => {
    const c = TypingAudio.config;
    // sloppy-mode writes: ignored rather than thrown
    c.keyboards.input.gains[0] = 2;
    TypingAudio.getMix().assets.type_ok = 0;
    TypingAudio.ready = true;
    return {
      deep: Object.isFrozen(c) && Object.isFrozen(c.keyboards.input.gains) && Object.isFrozen(c.music.title),
      gain: c.keyboards.input.gains[0], ready: TypingAudio.ready,
      assetsAreConfig: TypingAudio.assets === c.assets,
      copyKept: TypingAudio.getMix().assets.type_ok,
    };
  });
  assert.deepEqual(frozen, { deep: true, gain: 0.12, ready: false, assetsAreConfig: true, copyKept: 1 });
  await page.close();
});

test('bad configurations fail the check with their message and kind', async () => {
  const error = (kind, message) => ({ ok: false, kind, message });
  const notFound = error('Error', '音声設定が見つからないか、対応していない形式です。');
  const cases = [
    ['no configuration', null, notFound],
    ['schemaVersion as text', variant((c) => { c.schemaVersion = '2'; }), notFound],
    ['schemaVersion 1', variant((c) => { c.schemaVersion = 1; }), notFound],
    ['no keyboards', variant((c) => { delete c.keyboards; }), notFound],
    ['effectOptions a list', variant((c) => { c.effectOptions = []; }), error('TypeError', '効果音設定が不正です。')],
    ['effectOptions entry a number', variant((c) => { c.effectOptions = { start_count2: 5 }; }),
      error('TypeError', '効果音レイヤーが不正です。')],
    ['effectOptions for a key click', variant((c) => { c.effectOptions = { keyboard: { gain: 1 } }; }),
      error('TypeError', '効果音設定の音源または項目が不正です。')],
    ['effectOptions with pan', variant((c) => { c.effectOptions = { start_count2: { gain: 1, pan: 0 } }; }),
      error('TypeError', '効果音設定の音源または項目が不正です。')],
    ['effect gain 2.01', variant((c) => { c.effectOptions = { start_count2: { gain: 2.01 } }; }),
      error('RangeError', '効果音の音量は0から2の値を指定してください。')],
    ['effect delay 1000.5', variant((c) => { c.effectOptions = { start_count2: { delayMs: 1000.5 } }; }),
      error('RangeError', '効果音の遅延は0から1000の値を指定してください。')],
    ['mix a list', variant((c) => { c.mix = []; }), error('TypeError', 'ミックス設定が不正です。')],
    ['mix with another field', variant((c) => { c.mix = { assets: {}, master: 1 }; }),
      error('TypeError', 'ミックス設定の項目が不正です。')],
    ['mix of an unknown asset', variant((c) => { c.mix = { assets: { fanfare: 1 } }; }),
      error('TypeError', '音源名が不正です: fanfare')],
  ];
  for (const [label, config, expected] of cases) {
    const page = await openEngine(shared.h, config);
    assert.deepEqual(await attempt(page), expected, label);
    const prepared = await page.evaluate(() => TypingAudio.prepare().then(() => 'resolved', (e) => e.message));
    assert.equal(prepared, expected.message, `${label}: prepare rejects`);
    await page.close();
  }
});

test('configurations that pass', async () => {
  const withoutMix = variant((c) => { delete c.mix; delete c.effectOptions; });
  let page = await openEngine(shared.h, withoutMix);
  assert.deepEqual(await attempt(page), { ok: true, mix: defaultMixOf(withoutMix) }, 'no mix: the default mix');
  await page.close();

  const partial = variant((c) => {
    c.effectOptions = { start_count2: { delayMs: 0 } };
    c.mix = { assets: { type_ok: 0.5 }, keyboards: { question: [layer('keyboard5', { pan: -1, delayMs: 1000 })] } };
  });
  page = await openEngine(shared.h, partial);
  const result = await attempt(page);
  const expected = defaultMixOf(partial);
  expected.assets.type_ok = 0.5;
  expected.keyboards.question = [layer('keyboard5', { pan: -1, delayMs: 1000 })];
  assert.deepEqual(result, { ok: true, mix: expected }, 'one use replaced, the other kept');
  await page.close();
});

test('applyMix checks a mix against the current one', async () => {
  const page = await openEngine(shared.h);
  const error = (kind, message) => ({ ok: false, kind, message });
  const sourOrDouble = error('TypeError', '打鍵音の音源が不正または重複しています。');
  const count = error('TypeError', '打鍵音の用途またはレイヤー数が不正です。');
  const cases = [
    ['mix null', null, error('TypeError', 'ミックス設定が不正です。')],
    ['assets a number', { assets: 5 }, error('TypeError', '音源の音量設定が不正です。')],
    ['asset gain as text', { assets: { type_ok: '1' } }, error('RangeError', '音源の音量は0から2の値を指定してください。')],
    ['asset gain 2.01', { assets: { type_ok: 2.01 } }, error('RangeError', '音源の音量は0から2の値を指定してください。')],
    ['keyboards a list', { keyboards: [] }, error('TypeError', '打鍵音設定が不正です。')],
    ['unknown use', { keyboards: { typing: [layer('keyboard')] } }, count],
    ['no layers', { keyboards: { input: [] } }, count],
    ['33 layers', { keyboards: { input: Array.from({ length: 33 }, () => layer('keyboard')) } }, count],
    ['layer null', { keyboards: { input: [null] } }, error('TypeError', '打鍵音レイヤーが不正です。')],
    ['music as a key click', { keyboards: { input: [layer('Factorial')] } }, sourOrDouble],
    ['asset twice in a use', { keyboards: { input: [layer('keyboard'), layer('keyboard')] } }, sourOrDouble],
    ['layer with another field', { keyboards: { input: [layer('keyboard', { rate: 1 })] } }, sourOrDouble],
    ['layer without enabled', { keyboards: { input: [{ asset: 'keyboard', gain: 1, delayMs: 0, pan: 0 }] } },
      error('TypeError', '打鍵音の有効設定が不正です。')],
    ['layer without gain', { keyboards: { input: [{ asset: 'keyboard', delayMs: 0, pan: 0, enabled: true }] } },
      error('RangeError', '打鍵音の音量は0から2の値を指定してください。')],
    ['layer delay 1000.5', { keyboards: { input: [layer('keyboard', { delayMs: 1000.5 })] } },
      error('RangeError', '打鍵音の遅延は0から1000の値を指定してください。')],
    ['layer pan 1.01', { keyboards: { input: [layer('keyboard', { pan: 1.01 })] } },
      error('RangeError', '打鍵音の左右バランスは-1から1の値を指定してください。')],
  ];
  const before = await attempt(page);
  for (const [label, mix, expected] of cases) {
    assert.deepEqual(await attempt(page, mix), expected, label);
    assert.deepEqual(await attempt(page), before, `${label}: the mix is unchanged`);
  }

  const both = { keyboards: { input: [layer('keyboard', { pan: 1 })], question: [layer('keyboard', { pan: -1, enabled: false })] } };
  const applied = await attempt(page, both);
  assert.equal(applied.ok, true, 'the same asset may serve both uses');
  assert.deepEqual(applied.mix.keyboards, both.keyboards);
  const onlyAssets = await attempt(page, { assets: { start: 0 } });
  assert.deepEqual(onlyAssets.mix.keyboards, both.keyboards, 'a mix of assets keeps the layers');
  assert.equal(onlyAssets.mix.assets.start, 0);
  await page.close();
});

test('both uses seed their layers from the shipped key clicks', () => {
  const config = shippedConfig();
  for (const use of ['input', 'question']) {
    assert.deepEqual(config.keyboards[use].assets, KEYS, use);
    assert.equal(config.keyboards[use].gains.length, KEYS.length, use);
  }
});
