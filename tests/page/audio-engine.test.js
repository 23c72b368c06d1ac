'use strict';
// The audio engine in Chromium with real Web Audio: loading, silent mode, scenes,
// effects, key clicks and the gain stage above 100 %.
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const harness = require('./harness.js');

const { test } = harness;

const CONFIG_FILE = path.join(harness.DIST, 'App-Typing', 'typing-audio-config.js');

function shippedConfig() {
  const text = fs.readFileSync(CONFIG_FILE, 'utf8');
  const match = /^window\.TypingAudioConfig = ([\s\S]*);\s*$/.exec(text);
  assert.ok(match, 'the configuration file is one assignment');
  return JSON.parse(match[1]);
}

// Records the outputs of every audio node, so a test can follow a voice's signal path.
function traceConnections() {
  const connect = AudioNode.prototype.connect;
  const disconnect = AudioNode.prototype.disconnect;
  AudioNode.prototype.connect = function (target, ...rest) {
    (this.tovrikOutputs || (this.tovrikOutputs = [])).push(target);
    return connect.call(this, target, ...rest);
  };
  AudioNode.prototype.disconnect = function (...args) {
    if (args.length === 0 || typeof args[0] === 'number') this.tovrikOutputs = [];
    return disconnect.apply(this, args);
  };
}

// A blank page of the served origin with howler, the configuration (or a replacement)
// and the engine loaded in page order.
// With `clock` the page runs on Playwright's clock. The clock is the whole browser
// context's: a test that stops its flow (pausedEngine) starts it again when it ends, or
// every later page would wait for ever on its timers.
async function openEngine(h, { config, setup, clock, paused } = {}) {
  const page = await h.newPage();
  await page.goto(h.url + 'App-Typing/typing-audio-config.js');
  await page.setContent(`<!doctype html><html><head><base href="${h.url}"></head><body></body></html>`);
  if (clock) await page.clock.install();
  if (setup) await page.evaluate(setup);
  await page.addScriptTag({ url: 'Lib-JS-Ext/howler.min.js' });
  await page.addScriptTag({ url: 'App-Typing/typing-audio-config.js' });
  if (config) await page.evaluate((replacement) => { window.TypingAudioConfig = replacement; }, config);
  await page.addScriptTag({ url: 'App-Typing/typing-audio.js' });
  if (clock && paused) await page.clock.pauseAt(Date.now() + 1000);
  return page;
}

// An engine page on a paused clock, so that page time moves only when the test moves it.
async function pausedEngine(t, options = {}) {
  const page = await openEngine(shared.h, { ...options, clock: true, paused: true });
  t.after(async () => {
    await page.clock.resume();
    await page.close();
  });
  return page;
}

// Page-side helpers, installed with each evaluate that needs them.
const PAGE_HELPERS = `
  window.howlsOf = (src) => Howler._howls.filter((howl) => howl._src === src);
  window.playingVoices = (howl) => howl._sounds.filter((sound) => howl.playing(sound._id));
  window.settle = (promise) => promise.then(() => ({ ok: true }),
    (error) => ({ ok: false, kind: error && error.constructor.name, message: String(error && error.message) }));
  window.sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
`;

async function helpers(page) {
  await page.evaluate(PAGE_HELPERS);
}

// Waits on real time until `count` sounds of a page on the page clock have loaded, then
// lets howler's zero-delay load reports run: a sound that has loaded could otherwise
// still meet a time-out when the clock jumps.
async function untilLoaded(page, count, what) {
  let loaded = 0;
  for (let i = 0; i < 1200 && loaded < count; i += 1) {
    await new Promise((resolve) => setTimeout(resolve, 50));
    loaded = await page.evaluate(() => Howler._howls.filter((howl) => howl.state() === 'loaded').length);
  }
  assert.equal(loaded, count, what);
  await page.clock.runFor(50);
}

const shared = harness.sharedBrowser();

test('prepare loads the 28 short sounds and leaves the music alone', async () => {
  const page = await openEngine(shared.h);
  await helpers(page);
  const result = await page.evaluate(async () => {
    const outcome = await settle(TypingAudio.prepare());
    return {
      outcome,
      ready: TypingAudio.ready,
      loaded: Howler._howls.filter((howl) => howl.state() === 'loaded').map((howl) => howl._src).sort(),
      context: Howler.ctx.state,
      volumes: TypingAudio.getVolumes(),
    };
  });
  assert.deepEqual(result.outcome, { ok: true });
  assert.equal(result.ready, true);
  assert.equal(result.context, 'running');
  const config = shippedConfig();
  const expected = Object.values(config.assets).filter((p) => p.startsWith('Src-Sound/')).sort();
  assert.equal(expected.length, 28);
  assert.deepEqual(result.loaded, expected);
  assert.deepEqual(result.volumes, { bgmVolume: 0.1, effectVolume: 1, keyVolume: 2 });
  await page.close();
});

test('a load failure and a load time-out leave the engine silent for good', async (t) => {
  await t.test('a missing file', async () => {
    const page = await openEngine(shared.h);
    await page.route('**/Src-Sound/game_over2.mp3', (route) => route.fulfill({ status: 404, body: '' }));
    await helpers(page);
    const result = await page.evaluate(async () => {
      const outcome = await settle(TypingAudio.prepare());
      const later = await Promise.all([
        settle(TypingAudio.bgm('no-such-scene')), settle(TypingAudio.effect('no-such-effect')),
        settle(TypingAudio.key('no-such-kind')), settle(TypingAudio.stopBgm()), settle(TypingAudio.stopAll()),
      ]);
      return { outcome, ready: TypingAudio.ready, howls: Howler._howls.length, later };
    });
    assert.equal(result.outcome.ok, false);
    assert.match(result.outcome.message, /^game_over2の音源を読み込めません: /);
    assert.equal(result.ready, false);
    assert.equal(result.howls, 0, 'every prepared sound is unloaded');
    assert.deepEqual(result.later, Array(5).fill({ ok: true }));
    await page.close();
  });

  await t.test('a file that never arrives', async () => {
    const page = await openEngine(shared.h, { clock: true });
    await page.route('**/Src-Sound/start2.mp3', () => { /* never answered */ });
    await helpers(page);
    await page.evaluate(() => { window.outcome = settle(TypingAudio.prepare()); });
    // the other 27 load; only then does the page clock jump past the limit
    await untilLoaded(page, 27, 'every other sound loads');
    await page.clock.fastForward(10500);
    const result = await page.evaluate(async () => ({
      outcome: await window.outcome, ready: TypingAudio.ready, effect: await settle(TypingAudio.effect('clear')),
    }));
    assert.deepEqual(result.outcome, { ok: false, kind: 'Error', message: 'start2の音源を読み込めません: 読込タイムアウト' });
    assert.equal(result.ready, false);
    assert.deepEqual(result.effect, { ok: true });
    await page.close();
  });
});

test('volumes outside 0..2 are refused and change nothing', async () => {
  const page = await openEngine(shared.h);
  await helpers(page);
  const cases = [
    { call: 'prepare', arg: { bgmVolume: 2.5 }, kind: 'RangeError', message: '音量は0から2の値を指定してください。' },
    { call: 'prepare', arg: { keyVolume: -0.01 }, kind: 'RangeError', message: '音量は0から2の値を指定してください。' },
    { call: 'prepare', arg: { effectVolume: 'loud' }, kind: 'RangeError', message: '音量は0から2の値を指定してください。' },
    { call: 'setVolumes', arg: { keyVolume: 2.01 }, kind: 'RangeError', message: '音量は0から2の値を指定してください。' },
    { call: 'setVolumes', arg: { keyVolume: '1' }, kind: 'RangeError', message: '音量は0から2の値を指定してください。' },
    { call: 'setVolumes', arg: { master: 1 }, kind: 'TypeError', message: '音量設定の項目が不正です。' },
    { call: 'setVolumes', arg: null, kind: 'TypeError', message: '音量設定が不正です。' },
  ];
  for (const c of cases) {
    const result = await page.evaluate(async ({ call, arg }) => {
      const outcome = await settle(Promise.resolve().then(() => TypingAudio[call](arg)));
      return { outcome, volumes: TypingAudio.getVolumes() };
    }, c);
    const label = `${c.call}(${JSON.stringify(c.arg)})`;
    assert.deepEqual(result.outcome, { ok: false, kind: c.kind, message: c.message }, label);
    assert.deepEqual(result.volumes, { bgmVolume: 0.1, effectVolume: 1, keyVolume: 2 }, label);
  }
  const accepted = await page.evaluate(() => TypingAudio.setVolumes({ bgmVolume: 0, keyVolume: 2 }));
  assert.deepEqual(accepted, { bgmVolume: 0, effectVolume: 1, keyVolume: 2 });
  await page.close();
});

test('music scenes: intro then loop once, one run per scene, a stopped scene stays silent', async () => {
  const config = shippedConfig();
  // short files stand in for the long intro, so the switch to the loop can be watched
  config.music.title = { intro: 'game_over2', loop: 'title_return' };
  const page = await openEngine(shared.h, { config });
  await helpers(page);
  const result = await page.evaluate(async () => {
    await TypingAudio.prepare();
    const first = TypingAudio.bgm('title');
    const same = TypingAudio.bgm('title') === first;
    await sleep(400);
    const introMusic = () => howlsOf('Src-Sound/game_over2.mp3').filter((howl) => playingVoices(howl).length > 0);
    const duringIntro = introMusic().length;
    await sleep(1600);
    const loops = howlsOf('Src-Sound/title_return.mp3').filter((howl) => howl._loop);
    const afterSwitch = {
      intro: introMusic().length,
      introHowls: howlsOf('Src-Sound/game_over2.mp3').length,
      loopHowls: loops.length,
      loopVoices: loops.map((howl) => playingVoices(howl).length),
    };
    await sleep(1500);
    const stillLooping = loops.map((howl) => playingVoices(howl).length);

    let menuSettled = false;
    const menu = TypingAudio.bgm('menu').then(() => { menuSettled = true; });
    const titleEnded = await Promise.race([first.then(() => 'resolved'), sleep(500).then(() => 'pending')]);
    await TypingAudio.stopBgm();
    await menu;
    await sleep(1500);
    // what may stay of the menu's files is one idle object each that keeps their decoded audio
    const menuHowls = Howler._howls.filter((howl) => String(howl._src).startsWith('Src-Music/'))
      .map((howl) => ({ src: String(howl._src), loop: howl._loop, voices: playingVoices(howl).length }));
    return { same, duringIntro, afterSwitch, stillLooping, titleEnded, menuSettled, menuHowls };
  });
  assert.equal(result.same, true, 'bgm of the playing scene returns its promise');
  assert.equal(result.duringIntro, 1, 'the intro sounds first');
  assert.deepEqual(result.afterSwitch, { intro: 0, introHowls: 1, loopHowls: 1, loopVoices: [1] },
    'the intro track is gone and one loop voice plays');
  assert.deepEqual(result.stillLooping, [1]);
  assert.equal(result.titleEnded, 'resolved', 'another scene ends the title run');
  assert.equal(result.menuSettled, true);
  assert.deepEqual(result.menuHowls.filter((howl) => howl.loop || howl.voices > 0), [],
    'a scene stopped while loading never starts and its tracks are unloaded');
  assert.ok(new Set(result.menuHowls.map((howl) => howl.src)).size === result.menuHowls.length,
    `one sound object at most is left of each menu file: ${JSON.stringify(result.menuHowls)}`);
  await page.close();
});

// Waits on real time, within the page, until a test holds; answers whether it did.
const PAGE_UNTIL = `
  window.until = async (holds) => {
    for (let i = 0; i < 400 && !holds(); i += 1) await sleep(50);
    return holds();
  };
  window.soundingVoices = (src) => howlsOf(src).reduce((sum, howl) => sum + playingVoices(howl).length, 0);
`;

test('music files: decoded once for the page, shared by every scene and preview; a retired track sounds no more', async () => {
  const page = await openEngine(shared.h, { setup: harness.countDecodes });
  await helpers(page);
  await page.evaluate(PAGE_UNTIL);
  const result = await page.evaluate(async () => {
    await TypingAudio.prepare();
    // the first use of a file by a scene and a preview at once
    const scene = TypingAudio.bgm('gameAlt');
    const preview = settle(TypingAudio.previewAsset('Virus_Entry'));
    const together = await until(() => soundingVoices('Src-Music/Virus_Entry.mp3') === 2);
    const previewOutcome = await preview;
    await TypingAudio.stopPreviews();
    TypingAudio.bgm('title');
    const title = await until(() => soundingVoices('Src-Music/Nova_Logos.mp3') === 1);
    const sceneEnded = await Promise.race([scene.then(() => 'resolved'), sleep(500).then(() => 'pending')]);
    const gameAltAfter = { howls: howlsOf('Src-Music/Virus_Entry.mp3').length, voices: soundingVoices('Src-Music/Virus_Entry.mp3') };
    TypingAudio.bgm('menu');
    const menu = await until(() => soundingVoices('Src-Music/Synthtic_Think.mp3') === 1);
    const titleAfter = ['Nova_Logos', 'Nova_Logos_Loop'].map((name) => {
      const howls = howlsOf('Src-Music/' + name + '.mp3');
      const nodes = howls.reduce((sum, howl) => sum + howl._sounds.filter((sound) => sound._node && sound._node.bufferSource).length, 0);
      return { howls: howls.length, voices: soundingVoices('Src-Music/' + name + '.mp3'), nodes };
    });
    TypingAudio.bgm('title');
    const titleAgain = await until(() => soundingVoices('Src-Music/Nova_Logos.mp3') === 1);
    TypingAudio.bgm('gameAlt');
    const gameAltAgain = await until(() => soundingVoices('Src-Music/Virus_Entry.mp3') === 1);
    const previewAgain = await settle(TypingAudio.previewAsset('Synthtic_Think'));
    await TypingAudio.stopAll();
    return { together, previewOutcome, title, sceneEnded, gameAltAfter, menu, titleAfter, titleAgain, gameAltAgain,
      previewAgain, decodes: window.decodes };
  });
  assert.equal(result.together, true, 'a scene and a preview of a file not yet loaded both sound');
  assert.deepEqual(result.previewOutcome, { ok: true });
  assert.equal(result.title, true);
  assert.equal(result.sceneEnded, 'resolved');
  assert.equal(result.titleAgain, true);
  assert.equal(result.gameAltAgain, true);
  assert.deepEqual(result.previewAgain, { ok: true });
  const music = Object.fromEntries(Object.entries(result.decodes).filter(([file]) => file.startsWith('/Src-Music/')));
  assert.deepEqual(music, {
    '/Src-Music/Virus_Entry.mp3': 1, '/Src-Music/Nova_Logos.mp3': 1, '/Src-Music/Nova_Logos_Loop.mp3': 1,
    '/Src-Music/Synthtic_Think.mp3': 1, '/Src-Music/Synthtic_Think_Loop.mp3': 1,
  }, 'decodes of each music file');
  assert.deepEqual(result.gameAltAfter, { howls: 1, voices: 0 }, 'of a retired scene only its file\'s silent keeper is left');
  assert.equal(result.menu, true);
  assert.deepEqual(result.titleAfter, [{ howls: 1, voices: 0, nodes: 0 }, { howls: 1, voices: 0, nodes: 0 }],
    'the retired title tracks are gone with their voices');
  await page.close();
});

// Waits on real time, within a bound, until a test of the test's own side holds.
async function untilHere(holds, what) {
  for (let i = 0; i < 400 && !holds(); i += 1) await new Promise((resolve) => setTimeout(resolve, 50));
  assert.ok(holds(), what);
}

test('a music file that fails to load fails its scene, keeps nothing, and a later scene tries it afresh', async () => {
  const cases = [
    // broken until it is back: every scene of it fails the same way
    { what: 'a missing file', answer: { status: 404, body: '' }, lasting: true,
      message: 'Factorialの音源を読み込めません: Failed loading audio file with status: 404.' },
    { what: 'a file that is no sound', answer: { status: 200, contentType: 'audio/mpeg', body: 'no sound at all' },
      lasting: true, message: 'Factorialの音源を読み込めません: Decoding audio data failed.' },
    // only the first fetch is left unanswered; the page clock runs past the load limit,
    // and the one fetch after it is the later scene's
    { what: 'a file whose first fetch is never answered', answer: null, fetches: 2,
      message: 'Factorialの音源を読み込めません: 読込タイムアウト' },
    { what: 'a file whose first fetch is never answered, its scene stopped while it waits', answer: null,
      stopped: true, fetches: 2, message: null },
  ];
  for (const c of cases) {
    const page = await openEngine(shared.h, { clock: c.answer === null });
    let fetches = 0;
    await page.route('**/Src-Music/Factorial.mp3', (route) => {
      fetches += 1;
      if (c.answer !== null) return route.fulfill(c.answer);
      return fetches === 1 ? undefined : route.continue();
    });
    await helpers(page);
    await page.evaluate(PAGE_UNTIL);
    await page.evaluate(async () => {
      await TypingAudio.prepare();
      window.first = settle(TypingAudio.bgm('ready'));
    });
    if (c.answer === null) {
      await untilHere(() => fetches > 0, `${c.what}: the scene fetches its file`);
      if (c.stopped) await page.evaluate(() => TypingAudio.stopBgm());
      await page.clock.fastForward(10500);
    }
    const failed = await page.evaluate(async (lasting) => {
      const outcomes = [await window.first];
      if (lasting) outcomes.push(await settle(TypingAudio.bgm('ready')));
      return { outcomes, howls: howlsOf('Src-Music/Factorial.mp3').length };
    }, Boolean(c.lasting));
    const outcome = c.message === null ? { ok: true } : { ok: false, kind: 'Error', message: c.message };
    assert.deepEqual(failed, { outcomes: Array(c.lasting ? 2 : 1).fill(outcome), howls: 0 },
      `${c.what}: each scene ends so and nothing of the file is kept`);
    if (c.lasting) await page.unroute('**/Src-Music/Factorial.mp3');
    const back = await page.evaluate(async () => {
      TypingAudio.bgm('ready');
      const sounding = await until(() => soundingVoices('Src-Music/Factorial.mp3') === 1);
      await TypingAudio.stopAll();
      return sounding;
    });
    assert.equal(back, true, `${c.what}: a later scene fetches the file anew and sounds`);
    if (c.fetches) assert.equal(fetches, c.fetches, `${c.what}: fetches of the file`);
    await page.close();
  }
});

test('a music file whose first load ends just inside the limit serves every track that waits on it', async (t) => {
  const page = await pausedEngine(t, { setup: harness.countDecodes });
  let release;
  const held = new Promise((resolve) => { release = resolve; });
  let fetches = 0;
  await page.route('**/Src-Music/Factorial.mp3', async (route) => {
    fetches += 1;
    await held;
    await route.continue();
  });
  await helpers(page);
  await page.evaluate(PAGE_UNTIL);
  await prepareOnPageClock(page);
  await page.evaluate(() => { TypingAudio.bgm('ready'); });
  await page.clock.runFor(5000);
  await page.evaluate(() => { window.preview = settle(TypingAudio.previewAsset('Factorial')); });
  await page.clock.runFor(4000);
  release();
  // the file's one sound object that fetched it, then the scene's track and the preview's
  await untilLoaded(page, 29, 'the first sound object of the file loads');
  await untilLoaded(page, 31, 'the tracks waiting on it load');
  await page.clock.runFor(50);
  const result = await page.evaluate(async () => ({
    preview: await window.preview,
    voices: soundingVoices('Src-Music/Factorial.mp3'),
    decodes: window.decodes['/Src-Music/Factorial.mp3'],
  }));
  assert.deepEqual({ ...result, fetches }, { preview: { ok: true }, voices: 2, decodes: 1, fetches: 1 },
    'the scene and the preview both sound from one fetch and one decode');
  await page.evaluate(() => TypingAudio.stopAll());
});

test('dispose lets go of the decoded music, and a new prepare decodes it afresh', async () => {
  const page = await openEngine(shared.h, { setup: harness.countDecodes });
  await helpers(page);
  await page.evaluate(PAGE_UNTIL);
  const result = await page.evaluate(async () => {
    const music = () => Howler._howls.filter((howl) => String(howl._src).startsWith('Src-Music/'));
    await TypingAudio.prepare();
    TypingAudio.bgm('title');
    const played = await until(() => soundingVoices('Src-Music/Nova_Logos.mp3') === 1);
    const howls = music();
    await TypingAudio.dispose();
    const left = music().map((howl) => String(howl._src))
      .concat(howls.filter((howl) => howl.state() !== 'unloaded').map((howl) => String(howl._src)));
    await TypingAudio.prepare();
    TypingAudio.bgm('title');
    const again = await until(() => soundingVoices('Src-Music/Nova_Logos.mp3') === 1);
    await TypingAudio.dispose();
    return { played, left, again, decodes: window.decodes['/Src-Music/Nova_Logos.mp3'] };
  });
  assert.equal(result.played, true, 'the title music sounds');
  assert.deepEqual(result.left, [], 'sound objects of music files still loaded after dispose');
  assert.equal(result.again, true, 'the title music sounds after a new prepare');
  assert.equal(result.decodes, 2, 'the file is decoded again after dispose');
  await page.close();
});

test('effects cut their own earlier voices; an abort silences them', async () => {
  const page = await openEngine(shared.h);
  await helpers(page);
  const result = await page.evaluate(async () => {
    await TypingAudio.prepare();
    const clear = howlsOf('Src-Sound/game_clear.mp3')[0];
    await TypingAudio.effect('clear');
    const firstIds = playingVoices(clear).map((sound) => sound._id);
    await sleep(200);
    await TypingAudio.effect('clear');
    await sleep(50);
    const secondIds = playingVoices(clear).map((sound) => sound._id);

    const aborted = new AbortController();
    aborted.abort();
    const withAborted = await settle(TypingAudio.effect('clear', { signal: aborted.signal }));
    const afterAborted = playingVoices(clear).map((sound) => sound._id);

    const controller = new AbortController();
    await TypingAudio.effect('over', { signal: controller.signal });
    const overHowls = [howlsOf('Src-Sound/game_over.mp3')[0], howlsOf('Src-Sound/game_over2.mp3')[0]];
    const overBefore = overHowls.map((howl) => playingVoices(howl).length);
    controller.abort();
    await sleep(50);
    const overAfter = overHowls.map((howl) => playingVoices(howl).length);

    const count = await TypingAudio.effect('count');
    const countLevels = ['start_count', 'start_count2'].map((name) => {
      const howl = howlsOf('Src-Sound/' + name + '.mp3')[0];
      return Math.round(playingVoices(howl)[0]._volume * 32 * 1000) / 1000;
    });
    const bad = await settle(TypingAudio.effect('fanfare'));
    const badSignal = await settle(TypingAudio.effect('clear', { signal: {} }));
    return { firstIds, secondIds, withAborted, afterAborted, overBefore, overAfter, count, countLevels, bad, badSignal };
  });
  assert.equal(result.firstIds.length, 1);
  assert.equal(result.secondIds.length, 1);
  assert.notEqual(result.secondIds[0], result.firstIds[0], 'the new trigger replaced the old voice');
  assert.deepEqual(result.withAborted, { ok: true });
  assert.deepEqual(result.afterAborted, result.secondIds, 'an already aborted trigger leaves the running one');
  assert.deepEqual(result.overBefore, [1, 1]);
  assert.deepEqual(result.overAfter, [0, 0]);
  assert.deepEqual(result.countLevels, [1, 0.2], 'count sounds its layers at 1 and 0.2');
  assert.deepEqual(result.bad, { ok: false, kind: 'TypeError', message: '効果音名が不正です: fanfare' });
  assert.deepEqual(result.badSignal, { ok: false, kind: 'TypeError', message: '効果音の中断設定が不正です。' });
  await page.close();
});

async function prepareOnPageClock(page) {
  await page.evaluate(() => { window.prepared = settle(TypingAudio.prepare()); });
  await untilLoaded(page, 28, 'every short sound loads');
  assert.deepEqual(await page.evaluate(() => window.prepared), { ok: true });
}

test('key clicks overlap, and the gain stage plays a voice above 100 %', async (t) => {
  // howler ends a voice by a timer of the voice's length, so on a paused page clock a
  // renderer held up by a busy machine cannot let a click end before the next starts
  const page = await pausedEngine(t, { setup: traceConnections });
  await helpers(page);
  await prepareOnPageClock(page);
  await page.evaluate(() => {
    window.clicks = [];
    window.stopped = [];
    const click = howlsOf('Src-Sound/key/keyboard2.mp3')[0];
    const stop = click.stop;
    click.stop = function (id) {
      window.stopped.push(id);
      return stop.apply(this, arguments);
    };
  });
  for (let i = 0; i < 3; i += 1) {
    await page.evaluate(() => window.clicks.push(settle(TypingAudio.key('normal', 'input'))));
    await page.clock.runFor(20);
  }
  const clicks = await page.evaluate(async () => ({
    outcomes: await Promise.all(window.clicks),
    overlapping: playingVoices(howlsOf('Src-Sound/key/keyboard2.mp3')[0]).length,
    stopped: window.stopped,
    badKey: await settle(TypingAudio.key('loud', 'input')),
  }));
  assert.deepEqual(clicks.outcomes, Array(3).fill({ ok: true }));
  assert.equal(clicks.overlapping, 3, `three quick clicks sound together (saw ${clicks.overlapping})`);
  assert.deepEqual(clicks.stopped, [], 'no click cuts another');
  assert.deepEqual(clicks.badKey, { ok: false, kind: 'TypeError', message: '打鍵音の種類または用途が不正です。' });

  // the top of both jitters: keyboard5 of "question" at keyVolume 2 asks for 1.2096
  await page.evaluate(() => {
    const random = Math.random;
    Math.random = () => 1 - 1e-9;
    window.loudest = settle(TypingAudio.key('normal', 'question'));
    Math.random = random;
  });
  await page.clock.runFor(20);
  assert.deepEqual(await page.evaluate(() => window.loudest), { ok: true });
  // the gain node takes its value on the audio thread, which the page clock does not drive
  let result;
  for (let i = 0; i < 100; i += 1) {
    result = await page.evaluate(() => {
      const voice = playingVoices(howlsOf('Src-Sound/keyboard5.mp3')[0]).at(-1);
      const centre = voice._node.tovrikOutputs[0];
      const boost = centre && centre.tovrikOutputs && centre.tovrikOutputs[0];
      return {
        amplitude: voice._node.gain.value * 32,
        centred: centre instanceof StereoPannerNode && centre.tovrikOutputs.length === 1,
        boostGain: boost && boost.gain && boost.gain.value,
        boostToMaster: Boolean(boost && boost.tovrikOutputs && boost.tovrikOutputs[0] === Howler.masterGain),
        outputs: voice._node.tovrikOutputs.length,
      };
    });
    if (Math.abs(result.amplitude - 1.2096) < 1e-3 && result.boostGain === 32) break;
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
  assert.equal(result.outputs, 1, 'the voice feeds only its track\'s centre');
  assert.equal(result.centred, true, 'the centre feeds only the boost node');
  assert.equal(result.boostGain, 32);
  assert.equal(result.boostToMaster, true);
  assert.ok(Math.abs(result.amplitude - 1.2096) < 1e-3, `heard at ${result.amplitude}`);
});

// Keeps every buffer source the library makes, and marks those that were started.
function traceSources() {
  const start = AudioBufferSourceNode.prototype.start;
  window.tovrikSources = [];
  window.tovrikPanners = 0;
  const create = AudioContext.prototype.createBufferSource;
  AudioContext.prototype.createBufferSource = function () {
    const source = create.call(this);
    window.tovrikSources.push(source);
    return source;
  };
  const createPanner = AudioContext.prototype.createStereoPanner;
  AudioContext.prototype.createStereoPanner = function () {
    window.tovrikPanners += 1;
    return createPanner.call(this);
  };
  AudioBufferSourceNode.prototype.start = function (...args) {
    this.tovrikStarted = true;
    return start.apply(this, args);
  };
}

test('replayed voices keep their panner and leave no unstarted buffer source wired into the graph', async (t) => {
  // A buffer source that is never started but stays connected lives as long as the
  // voice's gain node, which the pool keeps for the page's lifetime; and every node made
  // in a play is memory the web view gives back only long after.
  const page = await pausedEngine(t, { setup: `(${traceConnections})(); (${traceSources})();` });
  await helpers(page);
  await prepareOnPageClock(page);
  const wired = () => page.evaluate(() => window.tovrikSources
    .filter((source) => !source.tovrikStarted && (source.tovrikOutputs || []).length > 0).length);
  const made = () => page.evaluate(() => ({ panners: window.tovrikPanners, sources: window.tovrikSources.length }));
  for (const what of ['effect clear', 'key normal input']) {
    const layers = await page.evaluate((name) => (name === 'effect clear' ? TypingAudio.config.effects.clear.length
      : TypingAudio.getMix().keyboards.input.filter((layer) => layer.enabled).length), what);
    const before = await wired();
    let afterFirst = null;
    for (let i = 0; i < 24; i += 1) {
      await page.evaluate((name) => {
        window.played = settle(name === 'effect clear' ? TypingAudio.effect('clear') : TypingAudio.key('normal', 'input'));
      }, what);
      // past the longest of these sounds, so each voice has ended before the next
      await page.clock.runFor(5000);
      assert.deepEqual(await page.evaluate(() => window.played), { ok: true }, `${what}: play ${i + 1}`);
      if (i === 0) afterFirst = await made();
    }
    const added = (await wired()) - before;
    assert.equal(added, 0, `${what}: 24 plays left ${added} unstarted buffer sources connected`);
    const last = await made();
    assert.equal(last.panners - afterFirst.panners, 0, `${what}: plays 2 to 24 made new panners`);
    assert.equal(last.sources - afterFirst.sources, 23 * layers,
      `${what}: plays 2 to 24 of ${layers} layers made ${last.sources - afterFirst.sources} buffer sources`);
  }
});

test('centred voices share their track\'s panner; a voice panned off the centre has its own', async (t) => {
  // The library would give each voice a panner of its own even at the centre, and the
  // web view keeps memory for each one made. A voice with its own panner has a stereo
  // signal, which must not pass a second one.
  const page = await pausedEngine(t, { setup: `(${traceConnections})(); (${traceSources})();` });
  await helpers(page);
  await prepareOnPageClock(page);
  const panOf = (asset, pan) => page.evaluate(([name, position]) => {
    const mix = TypingAudio.getMix();
    mix.keyboards.input.find((layer) => layer.asset === name).pan = position;
    TypingAudio.applyMix(mix);
  }, [asset, pan]);
  const cases = [
    { what: 'every layer centred', before: () => {}, own: {}, panners: 0 },
    { what: 'keyboard2 panned to the right', before: () => panOf('keyboard2', 0.5), own: { keyboard2: 0.5 }, panners: 1 },
    // the pool hands back the voice that has its panner, which then stays at the centre
    { what: 'keyboard2 back at the centre', before: () => panOf('keyboard2', 0), own: { keyboard2: 0 }, panners: 0 },
  ];
  for (const { what, before, own, panners } of cases) {
    await before();
    const pannersBefore = await page.evaluate(() => window.tovrikPanners);
    await page.evaluate(() => { window.played = settle(TypingAudio.key('normal', 'input')); });
    await page.clock.runFor(20);
    assert.deepEqual(await page.evaluate(() => window.played), { ok: true }, `${what}: played`);
    const voices = await page.evaluate(() => Object.fromEntries(TypingAudio.getMix().keyboards.input.map((layer) => {
      const voice = playingVoices(howlsOf(TypingAudio.assets[layer.asset])[0]).at(-1);
      const next = voice._node.tovrikOutputs;
      const boost = (node) => node instanceof GainNode && node.tovrikOutputs.length === 1 &&
        node.tovrikOutputs[0] === Howler.masterGain;
      const path = next.length !== 1 ? `${next.length} outputs`
        : boost(next[0]) ? 'boost'
          : next[0] instanceof StereoPannerNode && next[0].tovrikOutputs.length === 1 && boost(next[0].tovrikOutputs[0])
            ? 'centre' : 'elsewhere';
      return [layer.asset, { pan: voice._panner ? voice._stereo : null, path }];
    })));
    for (const [asset, voice] of Object.entries(voices)) {
      const expected = asset in own ? { pan: own[asset], path: 'boost' } : { pan: null, path: 'centre' };
      assert.deepEqual(voice, expected, `${what}: the voice of ${asset}`);
    }
    const made = (await page.evaluate(() => window.tovrikPanners)) - pannersBefore;
    assert.equal(made, panners, `${what}: panners made`);
    await page.clock.runFor(5000);
  }
});

// Marks every buffer source that reports its end, and whether it was unhooked before.
function traceEnds() {
  const create = AudioContext.prototype.createBufferSource;
  const start = AudioBufferSourceNode.prototype.start;
  const disconnect = AudioNode.prototype.disconnect;
  window.tovrikStarted = [];
  AudioContext.prototype.createBufferSource = function () {
    const source = create.call(this);
    // first among its listeners, so that it sees the end before any reaction to it
    source.addEventListener('ended', () => { source.tovrikEnded = true; });
    return source;
  };
  AudioBufferSourceNode.prototype.start = function (...args) {
    window.tovrikStarted.push(this);
    return start.apply(this, args);
  };
  AudioNode.prototype.disconnect = function (...args) {
    if (this instanceof AudioBufferSourceNode && !this.tovrikEnded) this.tovrikCutOff = true;
    return disconnect.apply(this, args);
  };
}

test('a voice that ends or is stopped stays in the graph until it has played out, then leaves it', async (t) => {
  // The web view frees a started buffer source only once the graph has played it to its
  // end; one unhooked before is kept for the page's lifetime. On a paused page clock the
  // library's end timers run ahead of the audio, as a busy machine's do.
  const page = await pausedEngine(t, { setup: `(${traceConnections})(); (${traceEnds})();` });
  await helpers(page);
  await prepareOnPageClock(page);
  const plays = {
    'key clicks that end': () => TypingAudio.key('normal', 'input'),
    'an effect that ends': () => TypingAudio.effect('clear'),
    'an effect cut by its next play': () => TypingAudio.effect('clear'),
  };
  for (const [what, play] of Object.entries(plays)) {
    const first = await page.evaluate(() => window.tovrikStarted.length);
    await page.evaluate(`window.played = settle((${play})()); undefined`);
    if (what === 'an effect cut by its next play') {
      await page.clock.runFor(10);
      await page.evaluate(`window.played = settle((${play})()); undefined`);
    }
    await page.clock.runFor(5000);
    assert.deepEqual(await page.evaluate(() => window.played), { ok: true }, `${what}: played`);
    const state = () => page.evaluate((from) => window.tovrikStarted.slice(from).map((source) => ({
      cutOff: Boolean(source.tovrikCutOff), ended: Boolean(source.tovrikEnded),
      wired: (source.tovrikOutputs || []).length > 0,
    })), first);
    const sources = await state();
    assert.ok(sources.length > 0, `${what}: no voice started`);
    assert.deepEqual(sources.filter((source) => source.cutOff).length, 0,
      `${what}: ${sources.length} voices, unhooked before their end: ${JSON.stringify(sources)}`);
    // Real time, which the audio runs on: each voice plays out and is then unhooked.
    let left = sources;
    for (let i = 0; i < 200 && left.some((source) => !source.ended || source.wired); i += 1) {
      await new Promise((resolve) => setTimeout(resolve, 50));
      left = await state();
    }
    assert.deepEqual(left.filter((source) => !source.ended || source.wired), [],
      `${what}: voices that did not end, or stayed wired after their end`);
  }
});

test('without Web Audio a voice is capped at 100 % and the console is told once', async () => {
  const page = await openEngine(shared.h, {
    setup: () => { window.AudioContext = undefined; window.webkitAudioContext = undefined; },
  });
  const warnings = [];
  page.on('console', (message) => { if (message.type() === 'warning') warnings.push(message.text()); });
  await helpers(page);
  const result = await page.evaluate(async () => {
    const outcome = await settle(TypingAudio.prepare());
    Math.random = () => 1 - 1e-9;
    await TypingAudio.key('normal', 'question');
    await TypingAudio.key('normal', 'question');
    const howl = howlsOf('Src-Sound/keyboard5.mp3')[0];
    return { outcome, webAudio: howl._webAudio, levels: howl._sounds.map((sound) => sound._volume) };
  });
  assert.deepEqual(result.outcome, { ok: true });
  assert.equal(result.webAudio, false);
  assert.ok(result.levels.length >= 1 && result.levels.every((level) => level === 1), `levels ${result.levels}`);
  assert.deepEqual(warnings, ['Web Audioが利用できないため、音声の出力音量は100%が上限になります。']);
  await page.close();
});

test('prepare shares its pending load; later volumes reach voices already sounding', async () => {
  const page = await openEngine(shared.h);
  await helpers(page);
  const result = await page.evaluate(async () => {
    const first = TypingAudio.prepare({ effectVolume: '0.5' });
    const shared = TypingAudio.prepare({ effectVolume: 0.5 }) === first;
    await first;
    const clear = howlsOf('Src-Sound/game_clear.mp3')[0];
    await TypingAudio.effect('clear');
    const voice = playingVoices(clear)[0];
    const before = voice._volume * 32;
    await TypingAudio.prepare({ effectVolume: 2, keyVolume: 1 });
    const afterPrepare = voice._volume * 32;
    TypingAudio.setVolumes({ effectVolume: 0.25 });
    const afterSet = voice._volume * 32;
    const stillPlaying = clear.playing(voice._id);
    await TypingAudio.stopAll();
    const stopped = playingVoices(clear).length;
    const readyAfterStopAll = TypingAudio.ready;
    await TypingAudio.effect('clear');
    const soundsAgain = playingVoices(clear).length;
    await TypingAudio.dispose();
    return { shared, before, afterPrepare, afterSet, stillPlaying, stopped, readyAfterStopAll, soundsAgain,
      readyAfterDispose: TypingAudio.ready, howls: Howler._howls.length };
  });
  assert.equal(result.shared, true, 'a prepare during the load returns its promise');
  assert.ok(Math.abs(result.before - 0.5) < 1e-9, `a decimal text counts as its number (${result.before})`);
  assert.ok(Math.abs(result.afterPrepare - 2) < 1e-9, `prepare on a ready engine (${result.afterPrepare})`);
  assert.ok(Math.abs(result.afterSet - 0.25) < 1e-9, `setVolumes (${result.afterSet})`);
  assert.equal(result.stillPlaying, true, 'a volume change does not restart the voice');
  assert.equal(result.stopped, 0);
  assert.equal(result.readyAfterStopAll, true);
  assert.equal(result.soundsAgain, 1, 'the engine still sounds after stopAll');
  assert.equal(result.readyAfterDispose, false);
  assert.equal(result.howls, 0, 'dispose unloads every sound');
  await page.close();
});

test('previews play without prepare; their checks', async () => {
  const page = await openEngine(shared.h);
  await helpers(page);
  const result = await page.evaluate(async () => {
    const asset = await settle(TypingAudio.previewAsset('type_ok'));
    const playing = playingVoices(howlsOf('Src-Sound/type_ok.mp3')[0]).length;
    const keyboard = await settle(TypingAudio.previewKeyboard('question', { asset: 'keyboard4', kind: 'enter' }));
    const keyVoice = playingVoices(howlsOf('Src-Sound/keyboard4.mp3')[0])[0];
    const keyRate = keyVoice && keyVoice._rate;
    await TypingAudio.stopPreviews();
    const left = Howler._howls.length;
    const errors = await Promise.all([
      settle(TypingAudio.previewAsset('fanfare')),
      settle(TypingAudio.previewAsset('type_ok', { loop: 'yes' })),
      settle(TypingAudio.previewKeyboard('input', { asset: 'type_ok' })),
      settle(TypingAudio.previewKeyboard('input', { kind: 'soft' })),
    ]);
    return { asset, playing, keyboard, keyRate, left, errors, ready: TypingAudio.ready };
  });
  assert.deepEqual(result.asset, { ok: true });
  assert.equal(result.playing, 1);
  assert.deepEqual(result.keyboard, { ok: true });
  assert.ok(Math.abs(result.keyRate - 1.08 * 0.96) < 1e-9, `an "enter" preview of "question" plays at ${result.keyRate}`);
  assert.equal(result.left, 0, 'stopPreviews unloads the preview sounds');
  assert.deepEqual(result.errors, [
    { ok: false, kind: 'TypeError', message: '音源名が不正です: fanfare' },
    { ok: false, kind: 'TypeError', message: 'ループ設定が不正です。' },
    { ok: false, kind: 'TypeError', message: '試聴する打鍵音が選択されていません: type_ok' },
    { ok: false, kind: 'TypeError', message: '打鍵音の種類または用途が不正です。' },
  ]);
  assert.equal(result.ready, false);
  await page.close();
});

test('preview clicks asked for before their sound has loaded all start', async (t) => {
  const page = await pausedEngine(t);
  let release;
  const held = new Promise((resolve) => { release = resolve; });
  await page.route('**/Src-Sound/key/keyboard2.mp3', async (route) => { await held; await route.continue(); });
  await helpers(page);
  await page.evaluate(() => {
    window.outcomes = [1, 2, 3].map(() => settle(TypingAudio.previewKeyboard('input', { asset: 'keyboard2' })));
  });
  release();
  // once the file has loaded, the page clock runs past the play time-out
  await untilLoaded(page, 1, 'the click loads');
  await page.clock.fastForward(8500);
  const result = await page.evaluate(async () => ({
    outcomes: await Promise.all(window.outcomes),
    voices: new Set(howlsOf('Src-Sound/key/keyboard2.mp3')[0]._sounds.map((sound) => sound._id)).size,
  }));
  assert.deepEqual(result.outcomes, [{ ok: true }, { ok: true }, { ok: true }]);
  assert.equal(result.voices, 3, 'each request has a voice of its own');
});

test('the play time-out runs only while the audio context runs', async () => {
  const page = await openEngine(shared.h, { clock: true });
  await page.route('**/Src-Music/Virus_Entry.mp3', () => { /* never answered */ });
  await helpers(page);
  await page.evaluate(async () => {
    Howler.volume(1); // makes the shared context
    await Howler.ctx.suspend();
    window.state = 'pending';
    TypingAudio.previewAsset('Virus_Entry').then(() => { window.state = 'resolved'; },
      (error) => { window.state = error.message; });
  });
  await page.clock.fastForward(9000);
  const whileSuspended = await page.evaluate(() => [window.state, Howler.ctx.state]);
  await page.evaluate(() => Howler.ctx.resume());
  await page.clock.fastForward(7000);
  const beforeLimit = await page.evaluate(() => window.state);
  await page.clock.fastForward(1500);
  const afterLimit = await page.evaluate(() => window.state);
  assert.deepEqual(whileSuspended, ['pending', 'suspended']);
  assert.equal(beforeLimit, 'pending', 'the resume starts the 8 s afresh');
  assert.equal(afterLimit, 'Virus_Entryを再生できません: 再生タイムアウト');
  await page.close();
});
