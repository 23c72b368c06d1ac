'use strict';
// The in-house page library in the real page: the shorthands, the host wrappers over a
// stand-in bridge, and the small kits the page loads.
const assert = require('node:assert/strict');
const harness = require('./harness.js');

const { test } = harness;

const shared = harness.sharedPage({ open: 'index.html' });

test('byId, addCl and removeCl', async () => {
  const got = await shared.page.evaluate(() => {
    const field = document.getElementById('title_inputForm');
    const errorOf = (f) => { try { f(); return 'no error'; } catch (e) { return e.constructor.name; } };
    addCl('game_end', 'x');
    addCl('game_end', 'x');
    const twice = document.getElementById('game_end').className;
    removeCl(byId('game_end'), 'x');
    removeCl('game_end', 'x');
    return {
      byId: [byId('title_inputForm') === field, byId(field) === field, byId(null), byId('no_such_id'), typeof byId(7)],
      twice,
      after: document.getElementById('game_end').className,
      missing: [errorOf(() => addCl('no_such_id', 'x')), errorOf(() => removeCl('no_such_id', 'x'))],
    };
  });
  assert.deepEqual(got, {
    byId: [true, true, null, null, 'undefined'],
    twice: 'x',
    after: '',
    missing: ['TypeError', 'TypeError'],
  });
});

test('host wrappers go through the bridge looked up at call time', async () => {
  const got = await shared.page.evaluate(async () => {
    const calls = [];
    const listeners = {};
    const noHost = await wk_Exec_Start('C:/x').then(() => 'resolved', (m) => m);
    wk_Window_ActiveListener(() => calls.push('called without a bridge'));
    globalThis.TovrikHost = {
      invoke: (name, args) => {
        calls.push([name, args]);
        return name === 'greet' ? Promise.reject('boom') : Promise.resolve(null);
      },
      event: { listen: (name, cb) => { listeners[name] = cb; return Promise.resolve(() => {}); } },
      currentWindow: { minimize: () => { calls.push('minimize'); return Promise.resolve(); } },
    };
    const opened = await wk_Exec_Start('https://example.com/');
    const greeted = await wk_Greet('a').then(() => 'resolved', (m) => m);
    await wk_Window_Minimize();
    const active = [];
    wk_Window_ActiveListener((value) => active.push(value));
    await new Promise((r) => setTimeout(r, 0));
    listeners.focus();
    listeners.blur();
    delete globalThis.TovrikHost;
    return { noHost, opened, greeted, calls, active, available: wk_Host_Available() };
  });
  assert.equal(typeof got.noHost, 'string');
  assert.equal(got.opened, null);
  assert.equal(got.greeted, 'boom');
  assert.deepEqual(got.calls, [['exec_start', { filePath: 'https://example.com/' }], ['greet', { name: 'a' }], 'minimize']);
  assert.deepEqual(got.active, [true, false]);
  assert.equal(got.available, false);
});

test('the kits: frame counter, mover, character output, music player', async () => {
  const got = await shared.page.evaluate(async () => {
    const frames = [];
    await new Promise((resolve) => {
      wk_Anime_Create({ frames: 4, fps: 120, onFrame: (f) => frames.push(f), onEnd: resolve }).start();
    });

    const box = document.getElementById('game_end_text_area');
    await wk_Image_MoveTo(box, 30, -10, 50);
    const moved = [wk_Image_Position(box), box.style.transform];

    const out = document.getElementById('game_ready_text02');
    const writer = wk_Output_Create(out, { interval: 10000 });
    const first = writer.write('あい😀う');
    await new Promise((r) => setTimeout(r, 0));
    const partial = out.textContent;
    writer.skip();
    await first;
    const written = out.textContent;

    const music = wk_Music_Create({ volume: 3 });
    const clamped = music.volume;
    await music.fade(0.25, 30);
    return { frames, moved, partial, written, clamped, faded: music.volume, playing: music.playing };
  });
  assert.equal(got.frames.at(-1), 3, `frames ${got.frames}`);
  assert.deepEqual(got.frames, [...got.frames].sort((a, b) => a - b), 'frames in order');
  assert.deepEqual(got.moved, [{ x: 30, y: -10 }, 'translate(30px, -10px)']);
  assert.equal(got.partial, 'あ', 'one character stands before the first step');
  assert.equal(got.written, 'あい😀う');
  assert.equal(got.clamped, 1);
  assert.equal(got.faded, 0.25);
  assert.equal(got.playing, false);
});

// Animation frames handed out by the test, with timestamps of its choosing: a busy
// browser's first frame often carries a timestamp from before the moment the animation
// asked for it.
function stubFrames() {
  window.__frames = [];
  window.requestAnimationFrame = (callback) => window.__frames.push(callback);
  window.cancelAnimationFrame = () => {};
  // Runs the frames asked for, one a timestamp (offsets from `base`), and reports what
  // each one left behind or the error it threw.
  window.__runFrames = (base, offsets, read) => {
    const seen = [];
    for (const offset of offsets) {
      const callback = window.__frames.shift();
      if (!callback) break;
      try {
        callback(base + offset);
        seen.push(read());
      } catch (error) {
        seen.push(`${error.name}: ${error.message}`);
      }
    }
    return seen;
  };
  window.__settled = (promise) =>
    Promise.race([promise.then(() => 'settled'), new Promise((resolve) => setTimeout(() => resolve('pending'), 1000))]);
}

test('a fade whose first frames are older than its start stays within 0 to 1 and settles', async () => {
  const rows = [
    // [from, to, ms, frame offsets from the moment before the fade started]
    [1, 0, 100, [-15.5, -5, 20, 60, 120]],
    [0, 1, 100, [-15.5, -5, 20, 60, 120]],
    [0.5, 1, 10, [-60, 5, 30]],
    [1, 0.25, 30, [-40, -1, 40]],
  ];
  for (const [from, to, ms, offsets] of rows) {
    await shared.page.evaluate(stubFrames);
    const got = await shared.page.evaluate(async ([from, to, ms, offsets]) => {
      const music = wk_Music_Create({ volume: from });
      const base = performance.now();
      const fade = music.fade(to, ms);
      const volumes = __runFrames(base, offsets, () => music.volume);
      return { volumes, outcome: await __settled(fade), end: music.volume };
    }, [from, to, ms, offsets]);
    const row = `fade ${from} -> ${to} in ${ms} ms, frames at ${offsets.join(', ')} ms: ${JSON.stringify(got.volumes)}`;
    assert.equal(got.outcome, 'settled', row);
    assert.equal(got.end, to, row);
    const low = Math.min(from, to);
    const high = Math.max(from, to);
    got.volumes.forEach((volume, i) => {
      assert.ok(typeof volume === 'number' && volume >= low && volume <= high, `${row}: frame ${i}`);
      if (i > 0) assert.ok(Math.abs(to - volume) <= Math.abs(to - got.volumes[i - 1]), `${row}: frame ${i} moved back`);
    });
    assert.equal(got.volumes[0], from, `${row}: the first frame starts where the fade started`);
  }
});

test('a glide whose first frames are older than its start never leaves its path', async () => {
  const rows = [
    // [from, to, ms, frame offsets]
    [[0, 0], [100, -50], 50, [-15.5, -5, 10, 30, 60]],
    [[10, 10], [20, 40], 50, [-60, 20, 70]],
  ];
  for (const [from, to, ms, offsets] of rows) {
    await shared.page.evaluate(stubFrames);
    const got = await shared.page.evaluate(async ([from, to, ms, offsets]) => {
      const box = document.getElementById('game_end_text_area');
      wk_Image_Move(box, from[0], from[1]);
      const base = performance.now();
      const glide = wk_Image_MoveTo(box, to[0], to[1], ms);
      const places = __runFrames(base, offsets, () => wk_Image_Position(box));
      return { places, outcome: await __settled(glide), end: wk_Image_Position(box) };
    }, [from, to, ms, offsets]);
    const row = `glide ${from} -> ${to} in ${ms} ms, frames at ${offsets.join(', ')} ms: ${JSON.stringify(got.places)}`;
    assert.equal(got.outcome, 'settled', row);
    assert.deepEqual(got.end, { x: to[0], y: to[1] }, row);
    // How far along the path each frame put the box (0 at the start, 1 at the end).
    const progress = got.places.map((p) => (p.x - from[0]) / (to[0] - from[0]));
    progress.forEach((k, i) => {
      assert.ok(k >= 0 && k <= 1, `${row}: frame ${i} is off the path`);
      if (i > 0) assert.ok(k >= progress[i - 1], `${row}: frame ${i} moved back`);
    });
    assert.deepEqual(got.places[0], { x: from[0], y: from[1] }, `${row}: the first frame starts where the box was`);
  }
});
