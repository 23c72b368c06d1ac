// TypingAudio: music scenes, layered effects and key clicks on howler.js and Web Audio.
// Every operation answers with a promise; the game never waits for one and only logs
// rejections, so nothing here may stop or delay play.
//
// Private members of howler.js v2.2.4 that the engine leans on, read from that version's
// source. They keep the web view's memory flat over a long sitting and carry the gain
// stage; a library that renames or reworks one breaks nothing loudly, it only lets memory
// grow again or caps the volume at 100 %. Each is checked before use and its feature left
// out when it is missing. Before the vendored library is upgraded, read these again in
// its source and name the new version above: a test compares it with the library's own.
// - a sound object's _webAudio (plays through Web Audio), _sounds (its voices),
//   _inactiveSound (hands out the voice of a new play, recycled or new), _refreshBuffer
//   (makes a voice's buffer source just before it starts) and _cleanBuffer (unhooks it);
// - a voice's _id, _node (its gain node, which holds the buffer source as bufferSource),
//   _panner (its own panner, made by the spatial plugin at its first pan and dropped by
//   the plugin's reset of a recycled voice), _ended, _paused and _volume;
// - the library's cache of decoded files by source path, which every sound object of a
//   file shares and which goes with the last of them to be unloaded (the music keepers).
(function (root) {
  'use strict';

  const BOOST_GAIN = 32;
  const LOAD_TIMEOUT_MS = 10000;
  const PLAY_TIMEOUT_MS = 8000;
  const KEY_POOL = 16;
  const OTHER_POOL = 1;
  const ENTER_GAIN = 1.15;
  const ENTER_RATE = 0.96;
  const CHANNELS = Object.freeze(['bgmVolume', 'effectVolume', 'keyVolume']);
  const DEFAULT_VOLUMES = Object.freeze({ bgmVolume: 0.1, effectVolume: 1, keyVolume: 2 });
  const NO_WEB_AUDIO_WARNING = 'Web Audioが利用できないため、音声の出力音量は100%が上限になります。';
  const EFFECT_OPTION_FIELDS = Object.freeze(['gain', 'delayMs']);
  const MIX_FIELDS = Object.freeze(['assets', 'keyboards']);
  const LAYER_FIELDS = Object.freeze(['asset', 'gain', 'delayMs', 'pan', 'enabled']);

  function deepFreeze(value) {
    if (value === null || typeof value !== 'object' || Object.isFrozen(value)) return value;
    for (const key of Object.keys(value)) deepFreeze(value[key]);
    return Object.freeze(value);
  }

  const CONFIG = deepFreeze(root.TypingAudioConfig);

  // ---- checks and messages ----

  function isObject(value) {
    return value !== null && typeof value === 'object' && !Array.isArray(value);
  }

  function hasOwn(object, key) {
    return isObject(object) && Object.prototype.hasOwnProperty.call(object, key);
  }

  function requireShape(value, label) {
    if (!isObject(value)) throw new TypeError(label + 'が不正です。');
  }

  function requireRange(value, low, high, label) {
    if (typeof value !== 'number' || !Number.isFinite(value) || value < low || value > high) {
      throw new RangeError(label + 'は' + low + 'から' + high + 'の値を指定してください。');
    }
  }

  function onlyFields(object, fields) {
    return Object.keys(object).every((key) => fields.includes(key));
  }

  function deepCopy(value) {
    return JSON.parse(JSON.stringify(value));
  }

  function effectListsAsset(asset) {
    return Object.keys(CONFIG.effects).some((name) => {
      const layers = CONFIG.effects[name];
      return Array.isArray(layers) && layers.includes(asset);
    });
  }

  function checkConfigShape() {
    const config = CONFIG;
    if (!isObject(config) || config.schemaVersion !== 2 || !isObject(config.assets) ||
        !isObject(config.music) || !isObject(config.effects) || !isObject(config.keyboards)) {
      throw new Error('音声設定が見つからないか、対応していない形式です。');
    }
    if (config.effectOptions === undefined) return;
    requireShape(config.effectOptions, '効果音設定');
    for (const asset of Object.keys(config.effectOptions)) {
      const option = config.effectOptions[asset];
      requireShape(option, '効果音レイヤー');
      if (!effectListsAsset(asset) || !onlyFields(option, EFFECT_OPTION_FIELDS)) {
        throw new TypeError('効果音設定の音源または項目が不正です。');
      }
      if (option.gain !== undefined) requireRange(option.gain, 0, 2, '効果音の音量');
      if (option.delayMs !== undefined) requireRange(option.delayMs, 0, 1000, '効果音の遅延');
    }
  }

  function defaultMix() {
    const assets = {};
    for (const name of Object.keys(CONFIG.assets)) assets[name] = 1;
    const keyboards = {};
    for (const use of Object.keys(CONFIG.keyboards)) {
      const entry = CONFIG.keyboards[use];
      keyboards[use] = entry.assets.map((asset, index) => ({
        asset, gain: entry.gains[index], delayMs: 0, pan: 0, enabled: true,
      }));
    }
    return { assets, keyboards };
  }

  // Returns a new mix: the base with the given mix laid over it. Throws at the first fault.
  function checkMix(mix, base) {
    requireShape(mix, 'ミックス設定');
    if (!onlyFields(mix, MIX_FIELDS)) throw new TypeError('ミックス設定の項目が不正です。');
    const result = deepCopy(base);
    if (mix.assets !== undefined) {
      requireShape(mix.assets, '音源の音量設定');
      for (const name of Object.keys(mix.assets)) {
        if (!hasOwn(CONFIG.assets, name)) throw new TypeError('音源名が不正です: ' + name);
        requireRange(mix.assets[name], 0, 2, '音源の音量');
        result.assets[name] = mix.assets[name];
      }
    }
    if (mix.keyboards !== undefined) {
      requireShape(mix.keyboards, '打鍵音設定');
      for (const use of Object.keys(mix.keyboards)) {
        const list = mix.keyboards[use];
        if (!hasOwn(CONFIG.keyboards, use) || !Array.isArray(list) || list.length < 1 || list.length > 32) {
          throw new TypeError('打鍵音の用途またはレイヤー数が不正です。');
        }
        const seen = new Set();
        result.keyboards[use] = list.map((layer) => {
          requireShape(layer, '打鍵音レイヤー');
          const asset = layer.asset;
          const path = hasOwn(CONFIG.assets, asset) ? CONFIG.assets[asset] : null;
          if (!onlyFields(layer, LAYER_FIELDS) || typeof path !== 'string' ||
              !path.startsWith('Src-Sound/') || seen.has(asset)) {
            throw new TypeError('打鍵音の音源が不正または重複しています。');
          }
          seen.add(asset);
          if (typeof layer.enabled !== 'boolean') throw new TypeError('打鍵音の有効設定が不正です。');
          requireRange(layer.gain, 0, 2, '打鍵音の音量');
          requireRange(layer.delayMs, 0, 1000, '打鍵音の遅延');
          requireRange(layer.pan, -1, 1, '打鍵音の左右バランス');
          return { asset, gain: layer.gain, delayMs: layer.delayMs, pan: layer.pan, enabled: layer.enabled };
        });
      }
    }
    return result;
  }

  let effectiveMix = null;

  // The configuration check; builds the effective mix on first use and returns it.
  function checkedMix() {
    checkConfigShape();
    if (effectiveMix === null) {
      const base = defaultMix();
      effectiveMix = CONFIG.mix === undefined ? base : checkMix(CONFIG.mix, base);
    }
    return effectiveMix;
  }

  // ---- engine state ----

  const volumes = { bgmVolume: DEFAULT_VOLUMES.bgmVolume, effectVolume: DEFAULT_VOLUMES.effectVolume, keyVolume: DEFAULT_VOLUMES.keyVolume };
  let ready = false;
  let pendingPrepare = null;
  let prepareGeneration = 0;
  let sceneToken = 0;
  let currentRun = null;
  let warnedNoWebAudio = false;
  const preparedTracks = new Map();
  const keyTracks = new Map();
  const previewKeyTracks = new Map();
  const previewTracks = new Set();
  const liveTracks = new Set();
  const pendingKeyStarts = new Set();
  const runningEffects = new Map();

  function howler() {
    return root.Howler;
  }

  function audioContext() {
    const library = howler();
    return library && library.ctx ? library.ctx : null;
  }

  function always() {
    return true;
  }

  // ---- amplitudes ----

  function baseAmplitude(track) {
    const mix = checkedMix();
    const gain = hasOwn(mix.assets, track.name) ? mix.assets[track.name] : 1;
    return volumes[track.channel] * gain;
  }

  function voiceAmplitude(track, voiceGain) {
    return Math.max(0, baseAmplitude(track) * voiceGain);
  }

  // The value handed to the library: scaled down by the boost stage where there is one.
  function routed(track, amplitude) {
    if (track.boost && track.howl && track.howl._webAudio) return Math.min(1, amplitude / BOOST_GAIN);
    if (amplitude > 1 && !warnedNoWebAudio) {
      warnedNoWebAudio = true;
      console.warn(NO_WEB_AUDIO_WARNING);
    }
    return Math.min(1, amplitude);
  }

  function routedVoice(track, voiceGain) {
    return routed(track, voiceAmplitude(track, voiceGain));
  }

  function applyTrackVolumes(track) {
    if (!track.live) return;
    track.howl.volume(routed(track, baseAmplitude(track)));
    for (const [id, gain] of track.voices) track.howl.volume(routedVoice(track, gain), id);
  }

  function applyAllVolumes() {
    for (const track of Array.from(liveTracks)) applyTrackVolumes(track);
  }

  // ---- tracks ----

  // Voices leave the library at 1/32 of their amplitude and pass a fixed x32 gain node, so
  // channel volumes up to 2 can play above 100 %. Both wrapped methods set a voice's level
  // before its first sample; otherwise a recycled voice would start at the group volume.
  function buildBoost(track) {
    const library = howler();
    const howl = track.howl;
    if (!howl._webAudio || !library || !library.ctx || !library.masterGain ||
        typeof howl._inactiveSound !== 'function' || !Array.isArray(howl._sounds)) return;
    const context = library.ctx;
    const create = typeof context.createGain === 'function' ? context.createGain
      : typeof context.createGainNode === 'function' ? context.createGainNode : null;
    if (!create) return;
    const boost = create.call(context);
    boost.gain.setValueAtTime(BOOST_GAIN, context.currentTime);
    boost.connect(library.masterGain);
    track.boost = boost;
    // The library gives a voice its own stereo panner at its first pan, even a centred
    // one, and the web view keeps memory for each one made: about 3 MB a game of key
    // clicks. Centred voices share one panner held at the centre, in front of the boost
    // node, instead. Panning is linear, so each is heard as through a centred panner of
    // its own (a mono voice at the same reduced level). A voice with a panner of its own
    // (a layer panned off the centre) goes past it: its signal is stereo already, and a
    // stereo input would make the shared panner take its mono voices as stereo too.
    if (typeof context.createStereoPanner === 'function') {
      const centre = context.createStereoPanner();
      centre.pan.setValueAtTime(0, context.currentTime);
      centre.connect(boost);
      track.centre = centre;
    }

    const inactiveSound = howl._inactiveSound;
    howl._inactiveSound = function () {
      // The spatial plugin's reset of a recycled voice drops its panner; setting the pan
      // then makes a new one and restarts the voice to wire it in. That is a panner and
      // two buffer sources more in every play, which the web view frees only long after.
      // Hidden from the reset, the panner stays wired and the pan is merely set anew.
      const panners = new Map();
      for (const kept of voicesOf(this)) {
        if (kept._ended && ownPanner(kept) && kept._panner.pan) {
          panners.set(kept, kept._panner);
          kept._panner = undefined;
        }
      }
      let sound;
      try {
        sound = inactiveSound.apply(this, arguments);
      } finally {
        for (const [kept, panner] of panners) kept._panner = panner;
      }
      // A recycled voice whose panner the reset still drops (a full panner, where the
      // context has no stereo panner) comes back with a fresh buffer source that is never
      // started: play makes its own. Left wired to the voice's gain node, which the
      // pool keeps, each replay would add one that the web view never frees.
      if (sound && sound._paused && sound._node && sound._node.bufferSource &&
          typeof this._cleanBuffer === 'function') {
        this._cleanBuffer(sound._node);
      }
      if (track.live && sound && sound._node && track.boost) {
        routeVoice(track, sound);
        sound._volume = routedVoice(track, track.starting ? track.starting.gain : 1);
      }
      return sound;
    };
    const refreshBuffer = howl._refreshBuffer;
    if (typeof refreshBuffer === 'function') {
      howl._refreshBuffer = function (sound) {
        if (sound) {
          const gain = track.voices.has(sound._id) ? track.voices.get(sound._id)
            : track.starting ? track.starting.gain : 1;
          sound._volume = routedVoice(track, gain);
        }
        const result = refreshBuffer.apply(this, arguments);
        if (sound && sound._node && sound._node.bufferSource) watchSource(sound._node.bufferSource);
        return result;
      };
    }
    // The library ends a voice on a timer and unhooks its buffer source there and then,
    // often before the audio has played out (a third of all key clicks), and on every
    // stop. The web view frees a started source only once the graph has played it to its
    // end, so each one unhooked early is kept for the page's lifetime. Such a source is
    // stopped where it stands instead, which silences it as the unhooking did, and is
    // unhooked when it reports its end.
    const cleanBuffer = howl._cleanBuffer;
    if (typeof cleanBuffer === 'function') {
      howl._cleanBuffer = function (node) {
        const source = node ? node.bufferSource : null;
        const state = source ? watchedSources.get(source) : undefined;
        if (!track.live || !state || !state.started || state.ended) return cleanBuffer.apply(this, arguments);
        state.released = true;
        source.onended = null;
        try {
          source.stop();
        } catch (error) {
          // Already stopping: its end is on the way all the same.
        }
        node.bufferSource = null;
        return this;
      };
    }
  }

  // The node each voice's gain node feeds: the shared centre or, past it, the boost node.
  const voiceRoutes = new WeakMap();

  function routeVoice(track, sound) {
    if (!track.boost || !sound || !sound._node) return;
    const target = track.centre && !ownPanner(sound) ? track.centre : track.boost;
    if (voiceRoutes.get(sound._node) === target) return;
    sound._node.disconnect();
    sound._node.connect(target);
    voiceRoutes.set(sound._node, target);
  }

  function voicesOf(howl) {
    return Array.isArray(howl._sounds) ? howl._sounds : [];
  }

  function voiceOf(track, id) {
    return voicesOf(track.howl).find((sound) => sound._id === id) || null;
  }

  // The voice's own panner, where the spatial plugin has given it one.
  function ownPanner(sound) {
    return sound && typeof sound._panner === 'object' && sound._panner !== null ? sound._panner : null;
  }

  const watchedSources = new WeakMap();

  function watchSource(source) {
    if (watchedSources.has(source) || typeof source.addEventListener !== 'function' ||
        typeof source.start !== 'function') return;
    const state = { started: false, ended: false, released: false };
    watchedSources.set(source, state);
    const start = source.start;
    source.start = function () {
      state.started = true;
      return start.apply(this, arguments);
    };
    source.addEventListener('ended', () => {
      state.ended = true;
      if (state.released) source.disconnect();
    });
  }

  function loadError(track, message) {
    return new Error(track.name + 'の音源を読み込めません: ' + message);
  }

  // ---- decoded music ----

  // The library keeps a file's decoded audio only while some sound object of that file
  // exists, and drops it when the last one is unloaded. Music tracks come and go with
  // their scenes, so each scene would fetch and decode its files again, and the web view
  // does not give the memory of those decodes back. A keeper is one more sound object per
  // music file, made on first use, loaded once and never played: while it exists, every
  // later track of its file takes the decoded audio it holds. A track made while its
  // keeper still loads waits for it before loading itself, so that the file is decoded
  // once. A keeper whose load fails, ends without Web Audio (where the library keeps
  // nothing decoded) or has not ended within a track's load limit is dropped, and its
  // waiting tracks load on their own, as any track does without a keeper. So a failing
  // file fails each track the same way, a fetch that never answers holds up no later
  // track, and a later track tries the file afresh. dispose drops every keeper.
  const musicKeepers = new Map();

  function isMusicFile(path) {
    return typeof path === 'string' && path.startsWith('Src-Music/');
  }

  function keeperReady(keeper) {
    return keeper.howl.state() === 'loaded' && Boolean(keeper.howl._webAudio);
  }

  function releaseWaiting(keeper) {
    const waiting = Array.from(keeper.waiting);
    keeper.waiting.clear();
    for (const load of waiting) load();
  }

  function dropKeeper(keeper) {
    clearTimeout(keeper.timer);
    keeper.timer = null;
    if (musicKeepers.get(keeper.path) === keeper) musicKeepers.delete(keeper.path);
    if (keeper.howl.state() === 'unloaded') return;
    try {
      keeper.howl.unload();
    } catch (error) {
      // Nothing of it is left for us to free.
    }
  }

  // Ends a keeper's load, once: at its load, its load error or its time limit, whichever
  // comes first. Only a keeper that holds the decoded audio by then stays. Its waiting
  // tracks load now, from that audio where it does.
  function endKeeperLoad(keeper) {
    if (keeper.loadEnded) return;
    keeper.loadEnded = true;
    clearTimeout(keeper.timer);
    keeper.timer = null;
    if (!keeperReady(keeper)) dropKeeper(keeper);
    releaseWaiting(keeper);
  }

  function dropKeepers() {
    for (const keeper of Array.from(musicKeepers.values())) {
      dropKeeper(keeper);
      endKeeperLoad(keeper);
    }
  }

  // The keeper of a music file, made now if there is none; null where nothing decoded
  // can be kept.
  function keeperFor(path) {
    const known = musicKeepers.get(path);
    // The library's global unload also takes keepers; a new one starts afresh.
    if (known && known.howl.state() !== 'unloaded') return known;
    if (known) {
      dropKeeper(known);
      endKeeperLoad(known);
    }
    const Howl = root.Howl;
    const howl = new Howl({ src: [path], autoplay: false, preload: true, loop: false, pool: OTHER_POOL, volume: 0 });
    const keeper = { path, howl, waiting: new Set(), timer: null, loadEnded: false };
    if (!howl._webAudio || howl.state() === 'unloaded') {
      dropKeeper(keeper);
      return null;
    }
    howl.once('load', () => endKeeperLoad(keeper));
    howl.once('loaderror', () => endKeeperLoad(keeper));
    // The same limit as a track's load: no track waits on a keeper longer than it would
    // wait on a load of its own, and a stalled fetch is given up for the next track's.
    // Armed once the tracks made with it have armed their own, so that it runs out just
    // after theirs: the track that made it then fails at its own limit instead of
    // starting a fetch of its own a moment before.
    queueMicrotask(() => {
      if (!keeper.loadEnded) keeper.timer = setTimeout(() => endKeeperLoad(keeper), LOAD_TIMEOUT_MS);
    });
    musicKeepers.set(path, keeper);
    return keeper;
  }

  function createTrack(name, channel, loop, guard) {
    checkedMix();
    if (!hasOwn(CONFIG.assets, name)) throw new TypeError('音源名が不正です: ' + name);
    const track = {
      name, channel, live: true, guard: guard || always,
      requests: new Map(), voices: new Map(), starting: null, cancelLoad: null,
      failure: null, howl: null, boost: null, centre: null, loadFailure: null, keeper: null, keeperWait: null,
    };
    const path = CONFIG.assets[name];
    const keeper = isMusicFile(path) ? keeperFor(path) : null;
    const waits = keeper !== null && !keeperReady(keeper);
    const Howl = root.Howl;
    track.howl = new Howl({
      src: [path],
      autoplay: false,
      preload: !waits,
      loop: Boolean(loop),
      pool: channel === 'keyVolume' ? KEY_POOL : OTHER_POOL,
      volume: Math.min(1, baseAmplitude(track)),
    });
    buildBoost(track);
    applyTrackVolumes(track);

    const howl = track.howl;
    howl.on('load', () => applyTrackVolumes(track));
    howl.on('play', (id) => {
      const pending = track.requests.get(id) || null;
      if (track.live && track.guard() && (track.voices.has(id) || track.starting)) {
        const gain = track.voices.has(id) ? track.voices.get(id) : track.starting.gain;
        howl.volume(routedVoice(track, gain), id);
        const request = pending || track.starting;
        if (request) request.finish();
        return;
      }
      howl.stop(id);
      if (pending) pending.finish();
    });
    howl.on('playerror', (id, message) => {
      const error = new Error(track.name + 'を再生できません: ' + message);
      const request = track.requests.get(id) || track.starting;
      if (request) request.finish(error);
      else if (track.live && track.guard() && track.failure) track.failure(error);
    });
    howl.on('loaderror', (id, message) => {
      const error = loadError(track, message);
      track.loadFailure = error;
      for (const request of Array.from(track.requests.values())) request.finish(error);
      if (track.starting) track.starting.finish(error);
    });
    howl.on('end', (id) => {
      if (channel !== 'bgmVolume') track.voices.delete(id);
    });
    if (waits) {
      track.keeper = keeper;
      track.keeperWait = () => {
        track.keeperWait = null;
        if (track.live) howl.load();
      };
      keeper.waiting.add(track.keeperWait);
    }
    liveTracks.add(track);
    return track;
  }

  function waitForLoad(track) {
    return new Promise((resolve, reject) => {
      const howl = track.howl;
      if (howl.state() === 'loaded') { resolve(); return; }
      if (track.loadFailure) { reject(track.loadFailure); return; }
      let timer = null;
      const cleanup = () => {
        clearTimeout(timer);
        howl.off('load', onLoad);
        howl.off('loaderror', onError);
        if (track.cancelLoad === cancel) track.cancelLoad = null;
      };
      const onLoad = () => { cleanup(); resolve(); };
      const onError = (id, message) => { cleanup(); reject(loadError(track, message)); };
      const cancel = () => { cleanup(); resolve(); };
      howl.on('load', onLoad);
      howl.on('loaderror', onError);
      // A load that ended in time but whose report is still on its way counts as loaded.
      timer = setTimeout(() => {
        cleanup();
        if (howl.state() === 'loaded') resolve();
        else reject(loadError(track, '読込タイムアウト'));
      }, LOAD_TIMEOUT_MS);
      track.cancelLoad = cancel;
    });
  }

  function settleRequests(track) {
    for (const request of Array.from(track.requests.values())) request.finish();
    if (track.starting) track.starting.finish();
  }

  function silenceTrack(track) {
    settleRequests(track);
    track.voices.clear();
    track.howl.stop();
  }

  function retire(track) {
    if (!track.live) return;
    if (track.cancelLoad) track.cancelLoad();
    settleRequests(track);
    track.live = false;
    track.voices.clear();
    if (track.keeperWait) {
      track.keeper.waiting.delete(track.keeperWait);
      track.keeperWait = null;
    }
    try {
      track.howl.stop();
      track.howl.unload();
    } catch (error) {
      // An unload that the library cannot finish leaves nothing for us to undo.
    }
    for (const node of [track.centre, track.boost]) {
      if (!node) continue;
      try { node.disconnect(); } catch (error) { /* already detached */ }
    }
    track.centre = null;
    track.boost = null;
    liveTracks.delete(track);
    previewTracks.delete(track);
  }

  // ---- play requests ----

  function playVoice(track, voiceGain, rate, pan) {
    const gain = voiceGain === undefined ? 1 : voiceGain;
    const context = audioContext();
    const request = { id: null, gain, done: false, failed: false, timer: null, promise: null, finish: null };
    let resolvePromise;
    let rejectPromise;
    request.promise = new Promise((resolve, reject) => { resolvePromise = resolve; rejectPromise = reject; });

    // The time-out measures a running context only: a suspended one holds every start.
    const arm = () => {
      clearTimeout(request.timer);
      request.timer = null;
      if (context && (context.state === 'suspended' || context.state === 'interrupted')) return;
      request.timer = setTimeout(() => {
        request.finish(new Error(track.name + 'を再生できません: 再生タイムアウト'));
      }, PLAY_TIMEOUT_MS);
    };
    const listens = Boolean(context && typeof context.addEventListener === 'function');
    if (listens) context.addEventListener('statechange', arm);

    request.finish = (error) => {
      if (request.done) return;
      request.done = true;
      clearTimeout(request.timer);
      request.timer = null;
      if (listens) context.removeEventListener('statechange', arm);
      if (track.requests.get(request.id) === request) track.requests.delete(request.id);
      if (!error) { resolvePromise(); return; }
      request.failed = true;
      try {
        if (request.id === null || request.id === undefined) track.howl.stop();
        else track.howl.stop(request.id);
      } catch (stopError) {
        // The voice is gone already.
      }
      track.voices.delete(request.id);
      rejectPromise(error);
    };

    arm();
    track.starting = request;
    try {
      // Naming the whole-file sprite makes every call a voice of its own. Without it,
      // howler hands a sound that has not loaded yet the same queued voice on each call,
      // so only one of several early requests would ever hear of its start.
      const id = track.howl.play('__default');
      request.id = id;
      if (!request.done) track.requests.set(id, request);
      if (!request.failed && track.live && track.guard()) {
        track.voices.set(id, gain);
        track.howl.volume(routedVoice(track, gain), id);
        track.howl.rate(rate === undefined ? 1 : rate, id);
        const position = pan === undefined ? 0 : pan;
        const voice = voiceOf(track, id);
        // A centred voice without a panner of its own is centred by the track's shared one.
        if (typeof track.howl.stereo === 'function' &&
            (!track.centre || position !== 0 || !voice || ownPanner(voice))) {
          track.howl.stereo(position, id);
        }
        routeVoice(track, voice);
      } else {
        if (!request.failed) track.howl.stop(id);
        request.finish();
      }
    } catch (error) {
      request.finish(error);
    } finally {
      track.starting = null;
    }
    return request;
  }

  // ---- prepare ----

  function readVolumes(given) {
    const source = given === undefined || given === null ? {} : given;
    const next = {};
    for (const channel of CHANNELS) {
      const value = Object.prototype.hasOwnProperty.call(source, channel) ? Number(source[channel]) : DEFAULT_VOLUMES[channel];
      if (!Number.isFinite(value) || value < 0 || value > 2) {
        throw new RangeError('音量は0から2の値を指定してください。');
      }
      next[channel] = value;
    }
    return next;
  }

  function keyClickAssets(mix) {
    const assets = [];
    for (const use of Object.keys(mix.keyboards)) {
      for (const layer of mix.keyboards[use]) if (!assets.includes(layer.asset)) assets.push(layer.asset);
    }
    return assets;
  }

  function effectAssets() {
    const assets = [];
    for (const name of Object.keys(CONFIG.effects)) {
      for (const asset of CONFIG.effects[name]) if (!assets.includes(asset)) assets.push(asset);
    }
    return assets;
  }

  function tearDownPrepared() {
    for (const track of preparedTracks.values()) retire(track);
    for (const track of keyTracks.values()) retire(track);
    preparedTracks.clear();
    keyTracks.clear();
  }

  function prepare(given) {
    let next;
    try {
      const mix = checkedMix();
      next = readVolumes(given);
      Object.assign(volumes, next);
      if (ready) { applyAllVolumes(); return Promise.resolve(); }
      if (pendingPrepare) return pendingPrepare;

      prepareGeneration += 1;
      const generation = prepareGeneration;
      const effects = effectAssets();
      const keys = keyClickAssets(mix);
      try {
        for (const asset of effects.concat(keys.filter((asset) => !effects.includes(asset)))) {
          preparedTracks.set(asset, createTrack(asset, effects.includes(asset) ? 'effectVolume' : 'keyVolume', false));
        }
        for (const asset of keys) {
          if (effects.includes(asset)) keyTracks.set(asset, createTrack(asset, 'keyVolume', false));
        }
      } catch (error) {
        tearDownPrepared();
        return Promise.reject(error);
      }

      const waits = Array.from(preparedTracks.values()).concat(Array.from(keyTracks.values())).map(waitForLoad);
      const promise = Promise.all(waits).then(() => {
        if (generation !== prepareGeneration) return;
        applyAllVolumes();
        ready = true;
      }, (error) => {
        if (generation === prepareGeneration) {
          prepareGeneration += 1;
          tearDownPrepared();
        }
        throw error;
      }).finally(() => {
        if (pendingPrepare === promise) pendingPrepare = null;
      });
      pendingPrepare = promise;
      return promise;
    } catch (error) {
      return Promise.reject(error);
    }
  }

  // ---- music ----

  function stopScene(error) {
    sceneToken += 1;
    const run = currentRun;
    currentRun = null;
    if (!run) return;
    for (const track of run.tracks) retire(track);
    if (error) run.reject(error);
    else run.resolve();
  }

  function bgm(scene) {
    if (!ready) return Promise.resolve();
    try {
      checkedMix();
    } catch (error) {
      return Promise.reject(error);
    }
    if (!hasOwn(CONFIG.music, scene)) return Promise.reject(new TypeError('BGMの場面が不正です: ' + scene));
    if (currentRun && currentRun.scene === scene && currentRun.token === sceneToken) return currentRun.promise;

    stopScene();
    const run = { scene, token: sceneToken, tracks: [], switched: false, introId: null, resolve: null, reject: null, promise: null };
    run.promise = new Promise((resolve, reject) => { run.resolve = resolve; run.reject = reject; });
    currentRun = run;
    const isCurrent = () => currentRun === run && sceneToken === run.token;
    const fail = (error) => { if (isCurrent()) stopScene(error); };
    const definition = CONFIG.music[scene];
    const hasLoop = definition.loop !== undefined && definition.loop !== null;
    try {
      const intro = createTrack(definition.intro, 'bgmVolume', !hasLoop, () => isCurrent() && !run.switched);
      intro.failure = fail;
      run.tracks.push(intro);
      if (hasLoop) {
        const loop = createTrack(definition.loop, 'bgmVolume', true, () => isCurrent() && run.switched);
        loop.failure = fail;
        run.tracks.push(loop);
        intro.howl.on('end', (id) => {
          if (id !== run.introId || !isCurrent() || run.switched) return;
          run.switched = true;
          retire(intro);
          playVoice(loop).promise.catch(fail);
        });
      }
      Promise.all(run.tracks.map(waitForLoad)).then(() => {
        if (!isCurrent()) return;
        const request = playVoice(intro);
        run.introId = request.id;
        request.promise.catch(fail);
      }, fail);
    } catch (error) {
      fail(error);
    }
    return run.promise;
  }

  // ---- effects ----

  function effect(name, options) {
    if (!ready) return Promise.resolve();
    let layers;
    let signal;
    try {
      checkedMix();
      if (!hasOwn(CONFIG.effects, name)) throw new TypeError('効果音名が不正です: ' + name);
      signal = options === undefined || options === null ? undefined : options.signal;
      if (signal !== undefined && signal !== null &&
          (typeof signal.addEventListener !== 'function' || typeof signal.removeEventListener !== 'function')) {
        throw new TypeError('効果音の中断設定が不正です。');
      }
      if (signal && signal.aborted) return Promise.resolve();
      const effectOptions = CONFIG.effectOptions || {};
      layers = CONFIG.effects[name].map((asset) => {
        const option = hasOwn(effectOptions, asset) ? effectOptions[asset] : {};
        return {
          asset,
          track: preparedTracks.get(asset),
          gain: option.gain === undefined ? 1 : option.gain,
          delayMs: option.delayMs === undefined ? 0 : option.delayMs,
        };
      });
    } catch (error) {
      return Promise.reject(error);
    }

    const previous = runningEffects.get(name);
    if (previous) previous.cancel();

    return new Promise((resolve, reject) => {
      const run = { live: true, requests: [], jobs: new Set(), cancel: null };
      let remaining = layers.length;
      const layerDone = () => { remaining -= 1; if (remaining === 0) resolve(); };
      const onAbort = () => run.cancel();
      run.cancel = () => {
        if (!run.live) return;
        run.live = false;
        if (signal) signal.removeEventListener('abort', onAbort);
        if (runningEffects.get(name) === run) runningEffects.delete(name);
        for (const job of Array.from(run.jobs)) job.cancel();
        run.jobs.clear();
        for (const [track, request] of run.requests) {
          request.finish();
          if (request.id !== null && request.id !== undefined) {
            track.howl.stop(request.id);
            track.voices.delete(request.id);
          }
        }
      };
      runningEffects.set(name, run);
      if (signal) signal.addEventListener('abort', onAbort, { once: true });
      if (remaining === 0) { resolve(); return; }

      for (const layer of layers) if (layer.track) silenceTrack(layer.track);
      const fail = (error) => { run.cancel(); reject(error); };
      const start = (layer) => {
        if (!run.live) { layerDone(); return; }
        if (!layer.track || !layer.track.live) { fail(new TypeError('音源名が不正です: ' + layer.asset)); return; }
        const request = playVoice(layer.track, layer.gain, 1, 0);
        run.requests.push([layer.track, request]);
        request.promise.then(layerDone, fail);
      };
      for (const layer of layers) {
        if (layer.delayMs > 0) {
          const job = { timer: null, cancel: null };
          job.cancel = () => { clearTimeout(job.timer); run.jobs.delete(job); layerDone(); };
          job.timer = setTimeout(() => { run.jobs.delete(job); start(layer); }, layer.delayMs);
          run.jobs.add(job);
        } else {
          start(layer);
        }
      }
    });
  }

  // ---- key clicks ----

  function resumeContext() {
    const context = audioContext();
    if (!context || context.state === 'running' || typeof context.resume !== 'function') return;
    try {
      const resumed = context.resume();
      if (resumed && typeof resumed.catch === 'function') resumed.catch(() => {});
    } catch (error) {
      // A refused resume leaves the start waiting for the context; nothing else to do.
    }
  }

  function keyTrackFor(asset) {
    const own = keyTracks.get(asset);
    if (own && own.live) return own;
    const prepared = preparedTracks.get(asset);
    if (prepared && prepared.live && prepared.channel === 'keyVolume') return prepared;
    const track = createTrack(asset, 'keyVolume', false);
    keyTracks.set(asset, track);
    return track;
  }

  function previewKeyTrackFor(asset) {
    const own = previewKeyTracks.get(asset);
    if (own && own.live) return own;
    const track = createTrack(asset, 'keyVolume', false);
    previewKeyTracks.set(asset, track);
    previewTracks.add(track);
    return track;
  }

  // Plays one layer at once or after its delay; the promise settles when its voice started.
  function startKeyLayer(track, gain, rate, layer, preview) {
    if (!(layer.delayMs > 0)) return playVoice(track, gain, rate, layer.pan).promise;
    return new Promise((resolve, reject) => {
      const job = { timer: null, cancel: null, preview };
      job.cancel = () => { clearTimeout(job.timer); pendingKeyStarts.delete(job); resolve(); };
      job.timer = setTimeout(() => {
        pendingKeyStarts.delete(job);
        if (!track.live || !track.guard()) { resolve(); return; }
        playVoice(track, gain, rate, layer.pan).promise.then(resolve, reject);
      }, layer.delayMs);
      pendingKeyStarts.add(job);
    });
  }

  function checkKeyArguments(kind, use) {
    if ((kind !== 'normal' && kind !== 'enter') || !hasOwn(CONFIG.keyboards, use)) {
      throw new TypeError('打鍵音の種類または用途が不正です。');
    }
  }

  function key(kind, use) {
    if (!ready) return Promise.resolve();
    const clickKind = kind === undefined ? 'normal' : kind;
    const clickUse = use === undefined ? 'input' : use;
    const starts = [];
    try {
      const mix = checkedMix();
      checkKeyArguments(clickKind, clickUse);
      resumeContext();
      const definition = CONFIG.keyboards[clickUse];
      const enter = clickKind === 'enter';
      for (const layer of mix.keyboards[clickUse]) {
        if (!layer.enabled) continue;
        const u = Math.random();
        const v = Math.random();
        const gain = layer.gain * (enter ? ENTER_GAIN : 1) * (1 + (2 * u - 1) * definition.volumeJitter);
        const rate = definition.rate * (enter ? ENTER_RATE : 1) * (1 + (2 * v - 1) * definition.rateJitter);
        try {
          starts.push(startKeyLayer(keyTrackFor(layer.asset), gain, rate, layer, false));
        } catch (error) {
          starts.push(Promise.reject(error));
        }
      }
    } catch (error) {
      return Promise.reject(error);
    }
    return Promise.all(starts).then(() => undefined);
  }

  // ---- stops ----

  function dropKeyStarts(onlyPreviews) {
    for (const job of Array.from(pendingKeyStarts)) if (!onlyPreviews || job.preview) job.cancel();
  }

  function cancelEffects() {
    for (const run of Array.from(runningEffects.values())) run.cancel();
    runningEffects.clear();
  }

  function stopPreviews() {
    dropKeyStarts(true);
    for (const track of Array.from(previewTracks)) retire(track);
    previewTracks.clear();
    previewKeyTracks.clear();
    return Promise.resolve();
  }

  function stopBgm() {
    stopScene();
    return Promise.resolve();
  }

  function stopAll() {
    stopScene();
    cancelEffects();
    dropKeyStarts(false);
    stopPreviews();
    for (const track of Array.from(liveTracks)) silenceTrack(track);
    return Promise.resolve();
  }

  function dispose() {
    prepareGeneration += 1;
    ready = false;
    pendingPrepare = null;
    cancelEffects();
    dropKeyStarts(false);
    stopScene();
    for (const track of Array.from(liveTracks)) retire(track);
    // After the tracks, so that the library's cache goes with the last sound object of each file.
    dropKeepers();
    preparedTracks.clear();
    keyTracks.clear();
    previewKeyTracks.clear();
    previewTracks.clear();
    return Promise.resolve();
  }

  // ---- mix and volumes ----

  function getMix() {
    return deepCopy(checkedMix());
  }

  function applyMix(mix) {
    const next = checkMix(mix, checkedMix());
    effectiveMix = next;
    applyAllVolumes();
    return deepCopy(next);
  }

  function getVolumes() {
    return { bgmVolume: volumes.bgmVolume, effectVolume: volumes.effectVolume, keyVolume: volumes.keyVolume };
  }

  function setVolumes(given) {
    requireShape(given, '音量設定');
    for (const channel of Object.keys(given)) {
      if (!CHANNELS.includes(channel)) throw new TypeError('音量設定の項目が不正です。');
    }
    for (const channel of Object.keys(given)) requireRange(given[channel], 0, 2, '音量');
    Object.assign(volumes, given);
    applyAllVolumes();
    return getVolumes();
  }

  // ---- previews ----

  function isKeyClickAsset(name) {
    return Object.keys(CONFIG.keyboards).some((use) => {
      const entry = CONFIG.keyboards[use];
      return isObject(entry) && Array.isArray(entry.assets) && entry.assets.includes(name);
    });
  }

  function previewAsset(name, options) {
    try {
      checkedMix();
      if (!hasOwn(CONFIG.assets, name)) throw new TypeError('音源名が不正です: ' + name);
      const loop = options === undefined || options === null || options.loop === undefined ? false : options.loop;
      if (typeof loop !== 'boolean') throw new TypeError('ループ設定が不正です。');
      const channel = CONFIG.assets[name].startsWith('Src-Music/') ? 'bgmVolume'
        : isKeyClickAsset(name) ? 'keyVolume' : 'effectVolume';
      const track = createTrack(name, channel, loop);
      previewTracks.add(track);
      if (!loop) track.howl.on('end', () => retire(track));
      return playVoice(track).promise.catch((error) => {
        retire(track);
        throw error;
      });
    } catch (error) {
      return Promise.reject(error);
    }
  }

  function previewKeyboard(use, options) {
    try {
      const mix = checkedMix();
      const clickUse = use === undefined ? 'input' : use;
      const opts = options === undefined || options === null ? {} : options;
      const clickKind = opts.kind === undefined ? 'normal' : opts.kind;
      checkKeyArguments(clickKind, clickUse);
      let layers = mix.keyboards[clickUse];
      if (opts.asset !== undefined) {
        layers = layers.filter((layer) => layer.asset === opts.asset);
        if (layers.length === 0) throw new TypeError('試聴する打鍵音が選択されていません: ' + opts.asset);
      } else {
        layers = layers.filter((layer) => layer.enabled);
      }
      const enter = clickKind === 'enter';
      const rate = CONFIG.keyboards[clickUse].rate * (enter ? ENTER_RATE : 1);
      const starts = layers.map((layer) => {
        try {
          return startKeyLayer(previewKeyTrackFor(layer.asset), layer.gain * (enter ? ENTER_GAIN : 1), rate, layer, true);
        } catch (error) {
          return Promise.reject(error);
        }
      });
      return Promise.all(starts).then(() => undefined);
    } catch (error) {
      return Promise.reject(error);
    }
  }

  const TypingAudio = {
    prepare,
    bgm,
    title() { return bgm('title'); },
    stopTitle() { return stopBgm(); },
    effect,
    key,
    stopBgm,
    stopAll,
    dispose,
    getMix,
    applyMix,
    getVolumes,
    setVolumes,
    previewAsset,
    previewKeyboard,
    stopPreviews,
  };
  Object.defineProperties(TypingAudio, {
    config: { get() { return CONFIG; }, enumerable: true },
    assets: { get() { return CONFIG && CONFIG.assets; }, enumerable: true },
    ready: { get() { return ready; }, enumerable: true },
  });

  root.TypingAudio = TypingAudio;
})(typeof window !== 'undefined' ? window : globalThis);
