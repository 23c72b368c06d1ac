// Music player on plain audio elements: one track at a time, looping or not, with a
// volume fade for changes of scene.
(function () {
  'use strict';

  function clampVolume(value) {
    const v = Number(value);
    return Number.isFinite(v) ? Math.min(1, Math.max(0, v)) : 1;
  }

  // options: loop (default true), volume (0 to 1, default 1).
  function wk_Music_Create(options) {
    const audio = new Audio();
    audio.preload = 'auto';
    audio.loop = !options || options.loop !== false;
    audio.volume = clampVolume(options && options.volume !== undefined ? options.volume : 1);
    let fadeHandle = 0;
    let fadeDone = null;

    // A fade that is cut short still resolves, at the volume it had reached.
    function stopFade() {
      if (fadeHandle) cancelAnimationFrame(fadeHandle);
      fadeHandle = 0;
      const resolve = fadeDone;
      fadeDone = null;
      if (resolve) resolve();
    }

    return {
      get source() { return audio.src; },
      get playing() { return !audio.paused; },
      get volume() { return audio.volume; },
      set volume(value) {
        stopFade();
        audio.volume = clampVolume(value);
      },
      // Resolves when playback has begun; rejects when the browser refuses or the file
      // cannot be played.
      play(src) {
        if (src !== undefined && audio.src !== new URL(src, document.baseURI).href) {
          audio.src = src;
        }
        return audio.play();
      },
      pause() {
        audio.pause();
      },
      stop() {
        stopFade();
        audio.pause();
        if (audio.readyState > 0) audio.currentTime = 0;
      },
      // Glides the volume to `to` over ms; resolves at the end of the fade.
      fade(to, ms) {
        stopFade();
        const from = audio.volume;
        const target = clampVolume(to);
        const duration = Math.max(0, Number(ms) || 0);
        return new Promise((resolve) => {
          fadeDone = resolve;
          const startedAt = performance.now();
          // A frame's timestamp can be older than startedAt on a busy machine, so the
          // progress is held to 0..1: the element throws on a volume outside that.
          const step = (now) => {
            const t = duration === 0 ? 1 : Math.min(1, Math.max(0, (now - startedAt) / duration));
            audio.volume = from + (target - from) * t;
            if (t < 1) {
              fadeHandle = requestAnimationFrame(step);
            } else {
              fadeHandle = 0;
              fadeDone = null;
              resolve();
            }
          };
          fadeHandle = requestAnimationFrame(step);
        });
      },
      unload() {
        this.stop();
        audio.removeAttribute('src');
        audio.load();
      },
    };
  }

  globalThis.wk_Music_Create = wk_Music_Create;
})();
