// Element mover: places pictures (or any element) by translation and glides them to a
// new place over a given time.
(function () {
  'use strict';

  const positions = new WeakMap();

  function place(element, x, y) {
    positions.set(element, { x, y });
    element.style.transform = `translate(${x}px, ${y}px)`;
  }

  function wk_Image_Position(element) {
    return Object.assign({ x: 0, y: 0 }, positions.get(element));
  }

  function wk_Image_Move(element, x, y) {
    place(element, Number(x) || 0, Number(y) || 0);
  }

  function wk_Image_MoveBy(element, dx, dy) {
    const at = wk_Image_Position(element);
    place(element, at.x + (Number(dx) || 0), at.y + (Number(dy) || 0));
  }

  function easeInOut(t) {
    return t < .5 ? 2 * t * t : 1 - Math.pow(-2 * t + 2, 2) / 2;
  }

  // Resolves at the end of the glide; a later glide of the same element takes over and
  // the earlier one resolves where it was left.
  function wk_Image_MoveTo(element, x, y, ms) {
    const from = wk_Image_Position(element);
    const to = { x: Number(x) || 0, y: Number(y) || 0 };
    const duration = Math.max(0, Number(ms) || 0);
    const token = {};
    element.wkImageGlide = token;
    if (duration === 0) {
      place(element, to.x, to.y);
      return Promise.resolve();
    }
    return new Promise((resolve) => {
      const startedAt = performance.now();
      // A frame's timestamp can be older than startedAt on a busy machine; held to 0..1,
      // the glide starts where the element stands and never goes back.
      function step(now) {
        if (element.wkImageGlide !== token) return resolve();
        const t = Math.min(1, Math.max(0, (now - startedAt) / duration));
        const k = easeInOut(t);
        place(element, from.x + (to.x - from.x) * k, from.y + (to.y - from.y) * k);
        if (t < 1) requestAnimationFrame(step);
        else resolve();
      }
      requestAnimationFrame(step);
    });
  }

  globalThis.wk_Image_Position = wk_Image_Position;
  globalThis.wk_Image_Move = wk_Image_Move;
  globalThis.wk_Image_MoveBy = wk_Image_MoveBy;
  globalThis.wk_Image_MoveTo = wk_Image_MoveTo;
})();
