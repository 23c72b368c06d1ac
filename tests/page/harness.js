'use strict';
// Shared set-up of the page suites: the page folder served on 127.0.0.1 and Debian's
// Chromium driven headless through playwright-core (no browser download is possible here),
// and the suites' `test`, which bounds every test and fails it on an error of the page.
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const nodeTest = require('node:test');
const { chromium } = require('playwright-core');
const { serve } = require('../../scripts/serve.js');

const ROOT = path.resolve(__dirname, '../..');
const DIST = path.join(ROOT, 'dist');
const ARTIFACTS = path.join(ROOT, 'build', 'artifacts');

const CHROMIUM_ARGS = Object.freeze([
  '--headless',
  '--no-sandbox',
  '--disable-gpu',
  '--disable-background-networking',
  '--disable-component-update',
  '--no-first-run',
  '--autoplay-policy=no-user-gesture-required',
]);

// A test's own bound and that of a hook. page.evaluate waits for ever on a promise of
// the page that never settles, so without them one stuck page holds the whole run; they
// are far above what the slowest test takes on a loaded machine.
const TEST_MS = 300000;
const HOOK_MS = 120000;
// What closing a browser may take before it is left behind.
const CLOSE_MS = 30000;

// The test that runs now, the browsers it started, and page errors no test has owned yet.
let running = null;
const unowned = [];

function pageError(error) {
  const text = error && error.stack ? error.stack : String(error);
  if (running) running.fail(new Error(`page error during "${running.name}": ${text}`));
  else unowned.push(text);
}

function watch(page) {
  page.on('pageerror', pageError);
}

function bounded(promise, ms, what) {
  let timer;
  const expiry = new Promise((resolve, reject) => {
    timer = setTimeout(() => reject(new Error(`${what} did not end within ${ms / 1000} s`)), ms);
  });
  return Promise.race([promise, expiry]).finally(() => clearTimeout(timer));
}

// Starts the server and the browser. `root` defaults to dist/; a suite may serve a copy
// (for example with a broken data file) by passing its own folder. Every page of the
// browser fails the running test when it throws.
async function start({ root = DIST } = {}) {
  const served = await serve(root);
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'tovrik-chromium-'));
  let context;
  try {
    context = await chromium.launchPersistentContext(profile, {
      executablePath: process.env.TOVRIK_CHROMIUM || '/usr/bin/chromium',
      headless: true,
      args: CHROMIUM_ARGS.slice(),
      viewport: { width: 720, height: 512 },
    });
  } catch (error) {
    served.server.close();
    fs.rmSync(profile, { recursive: true, force: true });
    throw error;
  }
  context.pages().forEach(watch);
  context.on('page', watch);
  let closed = null;
  const h = {
    url: served.url,
    context,
    async newPage() {
      return context.newPage();
    },
    close() {
      closed ||= (async () => {
        await bounded(context.close(), CLOSE_MS, 'closing the browser').catch(() => {});
        served.server.closeAllConnections();
        await new Promise((resolve) => served.server.close(resolve));
        fs.rmSync(profile, { recursive: true, force: true });
      })();
      return closed;
    },
  };
  if (running) running.started.push(h);
  return h;
}

// node:test's `test` with a bound, which names the test that ran out of time, and with
// the errors of the pages: a page that throws fails the test that runs. When a test
// fails so, the browsers it started are closed, which ends whatever still waits on them.
function test(name, options, fn) {
  if (typeof options === 'function') [options, fn] = [{}, options];
  const ms = options.timeout || TEST_MS;
  return nodeTest(name, { ...options, timeout: ms + CLOSE_MS + 5000 }, async (t) => {
    let fail;
    const failed = new Promise((resolve, reject) => { fail = reject; });
    failed.catch(() => {});
    running = { name, started: [], fail };
    const own = running;
    try {
      if (unowned.length) {
        throw new Error(`page error before "${name}": ${unowned.splice(0).join('\n')}`);
      }
      await Promise.race([bounded(Promise.resolve().then(() => fn(t)), ms, `test "${name}"`), failed]);
    } catch (error) {
      await Promise.all(own.started.map((h) => h.close()));
      throw error;
    } finally {
      if (running === own) running = null;
    }
  });
}

function hook(register) {
  return (fn, options = {}) => register(fn, { timeout: HOOK_MS, ...options });
}
test.before = hook(nodeTest.before);
test.after = hook(nodeTest.after);
test.beforeEach = hook(nodeTest.beforeEach);
test.afterEach = hook(nodeTest.afterEach);

// An error of a page that came when no test ran fails the file.
nodeTest.after(() => {
  if (unowned.length) throw new Error(`page error after the last test: ${unowned.splice(0).join('\n')}`);
});

// One browser shared by the tests of a file, and with `withPage` one page of it with the
// application script kept out: started by the file's first hook (one hook, since node
// does not wait for one root hook before the next), closed after its last test.
function sharedStart(withPage) {
  const shared = { h: null, page: null };
  test.before(async () => {
    shared.h = await start();
    if (withPage) {
      shared.page = await shared.h.newPage();
      await shared.page.route('**/script.js', (route) => route.abort());
    }
  });
  test.after(async () => {
    if (shared.h) await shared.h.close();
  });
  return shared;
}

// The browser for suites that open their own pages; `h` is set once the tests run.
function sharedBrowser() {
  return sharedStart(false);
}

// The browser and one page for suites that drive the static page themselves, so nothing
// moves the page but the test. With `open` the page loads that file of the page folder
// afresh before every test.
function sharedPage({ open } = {}) {
  const shared = sharedStart(true);
  if (open) {
    test.beforeEach(async () => {
      await shared.page.goto(shared.h.url + open, { waitUntil: 'load' });
    });
  }
  return shared;
}

// A page script, to run before the page's own: counts the decodes of Web Audio by the
// file whose bytes they decode (as an XMLHttpRequest brought them) in window.decodes.
function countDecodes() {
  const files = new WeakMap();
  const open = XMLHttpRequest.prototype.open;
  XMLHttpRequest.prototype.open = function (method, url) {
    const request = this;
    request.addEventListener('load', () => {
      if (request.response instanceof ArrayBuffer) files.set(request.response, new URL(url, document.baseURI).pathname);
    });
    return open.apply(this, arguments);
  };
  window.decodes = {};
  const decode = AudioContext.prototype.decodeAudioData;
  AudioContext.prototype.decodeAudioData = function (data) {
    const file = files.get(data) || 'an unknown file';
    window.decodes[file] = (window.decodes[file] || 0) + 1;
    return decode.apply(this, arguments);
  };
}

// Where suites keep screenshots; under build/ so nothing of it is committed.
function artifactPath(name) {
  fs.mkdirSync(ARTIFACTS, { recursive: true });
  return path.join(ARTIFACTS, name);
}

module.exports = { test, start, sharedBrowser, sharedPage, artifactPath, countDecodes, DIST, ROOT, CHROMIUM_ARGS, TEST_MS };
