// The host bridge of the desktop window: the global `TovrikHost`.
//   TovrikHost.invoke(name, args)        -> Promise of the command's JSON answer; it
//                                           rejects with the plain message string
//   TovrikHost.event.listen(name, fn)    -> Promise; fn(event) on every "focus" / "blur"
//   TovrikHost.currentWindow.startDragging() / .minimize() / .close() -> Promise
// Runs at document start in the window's top frame; the game page in the frame borrows
// this very object from its parent.
//
// The shell runs this text inside a function whose parameter `hostKey` is the
// process's sender key. Every message carries it, and the shell refuses messages
// without it, so frames that cannot reach this bridge cannot reach the host either;
// the key lives only in this closure.
(function () {
  'use strict';
  if (globalThis.TovrikHost !== undefined) return;
  if (typeof hostKey !== 'string') return;
  const key = hostKey;
  const handlers = globalThis.webkit && globalThis.webkit.messageHandlers;
  const channel = handlers && handlers.tovrikHost;
  if (!channel || typeof channel.postMessage !== 'function') return;
  // Kept now, so later changes to the page's globals cannot redirect the calls.
  const post = channel.postMessage.bind(channel);
  const parseJson = JSON.parse;
  const stringify = JSON.stringify;

  function isBytes(value) {
    const tag = Object.prototype.toString.call(value);
    return ArrayBuffer.isView(value) || tag === '[object ArrayBuffer]' || tag === '[object SharedArrayBuffer]';
  }

  function encode(name, args) {
    if (isBytes(args)) {
      const view = ArrayBuffer.isView(args) ? new Uint8Array(args.buffer, args.byteOffset, args.byteLength) : new Uint8Array(args);
      return [String(name), 'bytes', Array.from(view), key];
    }
    // A call that gives no arguments sends an empty record.
    const text = stringify(args === undefined || args === null ? {} : args);
    return [String(name), 'json', text === undefined ? '{}' : text, key];
  }

  // The shell rejects with an Error; pages get the plain message string.
  function plainMessage(error) {
    if (typeof error === 'string') return error;
    if (error && typeof error.message === 'string') return error.message;
    return String(error);
  }

  function invoke(name, args) {
    let message;
    try {
      message = encode(name, args);
    } catch (error) {
      return Promise.reject(plainMessage(error));
    }
    return post(message).then(
      (answer) => (typeof answer === 'string' ? parseJson(answer) : null),
      (error) => { throw plainMessage(error); }
    );
  }

  const listeners = new Map();
  let nextListenerId = 1;

  function listen(eventName, callback) {
    if (typeof callback !== 'function') return Promise.reject('listen needs a callback function');
    const name = String(eventName);
    const id = nextListenerId++;
    return invoke('plugin:event|listen', { event: name, handler: id }).then(() => {
      if (!listeners.has(name)) listeners.set(name, new Map());
      listeners.get(name).set(id, callback);
      return id;
    });
  }

  // Called by the shell when the window gains or loses the focus.
  function deliver(name) {
    const subscribed = listeners.get(name);
    if (!subscribed) return;
    for (const [id, callback] of subscribed) {
      try {
        callback({ event: name, id: id, payload: null });
      } catch (error) {
        // A callback of a page that has gone away; the others still get the event.
        console.error(error);
      }
    }
  }

  function windowCall(command) {
    return function () { return invoke('plugin:window|' + command, { label: 'main' }); };
  }

  const host = {};
  const fixed = (value) => ({ value: value, enumerable: true, writable: false, configurable: false });
  Object.defineProperties(host, {
    invoke: fixed(invoke),
    event: fixed(Object.freeze({ listen: listen })),
    currentWindow: fixed(Object.freeze({
      startDragging: windowCall('start_dragging'),
      minimize: windowCall('minimize'),
      close: windowCall('close')
    }))
  });
  Object.defineProperty(globalThis, Symbol.for('tovrik.host.deliver'), { value: deliver });
  Object.defineProperty(globalThis, 'TovrikHost', fixed(host));
})();
