'use strict';
// The window page and the bridge borrowing in a plain browser (Chromium): night mode and
// its storage, the title-bar controls with and without a host bridge, and when the game
// page takes its parent's bridge. The desktop program itself is checked by run.sh.
const assert = require('node:assert/strict');
const harness = require('../page/harness.js');

const { test } = harness;
const shared = harness.sharedBrowser();

// A stand-in bridge in the top window only, recording the window operations.
function fakeBridge({ failDrag = false } = {}) {
  return `if (window === window.top) {
    window.__calls = [];
    const record = (name, fail) => () => { window.__calls.push(name); return fail ? Promise.reject('nein') : Promise.resolve(null); };
    window.TovrikHost = {
      invoke: () => Promise.resolve(null),
      event: { listen: () => Promise.resolve(1) },
      currentWindow: { startDragging: record('startDragging', ${failDrag}), minimize: record('minimize'), close: record('close') },
    };
  }`;
}

async function openWindowPage(init) {
  const page = await shared.h.newPage();
  if (init) await page.addInitScript(init);
  await page.goto(shared.h.url + 'desktop.html');
  await page.waitForFunction(() => {
    const frame = document.getElementById('game-frame');
    return frame.contentDocument && frame.contentDocument.readyState === 'complete';
  });
  return page;
}

function nightState(page) {
  return page.evaluate(() => {
    const button = document.getElementById('window-night');
    const frame = document.getElementById('game-frame');
    return {
      night: window.TovrikWindow.isNight(),
      page: document.documentElement.getAttribute('data-night'),
      frame: frame.contentDocument.documentElement.getAttribute('data-night'),
      pressed: button.getAttribute('aria-pressed'),
      label: button.getAttribute('aria-label'),
      title: button.getAttribute('title'),
      stored: localStorage.getItem('tovrik.nightMode'),
      filter: getComputedStyle(frame).filter,
      sun: getComputedStyle(document.querySelector('.night-sun')).display !== 'none',
      moon: getComputedStyle(document.querySelector('.night-moon')).display !== 'none',
    };
  });
}

const ON = { night: true, page: 'true', frame: 'true', pressed: 'true', label: '通常表示に戻す', title: '通常表示に戻す', sun: true, moon: false };
const OFF = { night: false, page: 'false', frame: 'false', pressed: 'false', label: 'Nightモードに切り替え', title: 'Nightモードに切り替え', sun: false, moon: true };

test('night mode starts from the stored flag: off only for exactly "0"', async () => {
  const page = await openWindowPage();
  for (const [stored, expected] of [[null, ON], ['0', OFF], ['1', ON], ['false', ON], ['', ON], ['00', ON]]) {
    await page.evaluate((value) => (value === null ? localStorage.removeItem('tovrik.nightMode') : localStorage.setItem('tovrik.nightMode', value)), stored);
    await page.reload();
    await page.waitForFunction(() => document.getElementById('game-frame').contentDocument.readyState === 'complete');
    await page.waitForFunction(() => document.getElementById('game-frame').contentDocument.documentElement.hasAttribute('data-night'));
    const { filter, stored: after, ...state } = await nightState(page);
    assert.deepEqual(state, expected, `stored ${JSON.stringify(stored)}`);
    assert.equal(after, stored, `stored ${JSON.stringify(stored)} is not rewritten at start`);
  }
  await page.close();
});

test('the night button toggles both pages and stores the flag; setNight without store writes nothing', async () => {
  const page = await openWindowPage();
  await page.evaluate(() => localStorage.clear());
  const filterSettles = (value) => page.waitForFunction((v) => getComputedStyle(document.getElementById('game-frame')).filter === v, value);
  await page.click('#window-night');
  await filterSettles('none');
  assert.deepEqual(await nightState(page), { ...OFF, stored: '0', filter: 'none' });
  await page.click('#window-night');
  await filterSettles('invert(1)');
  assert.deepEqual(await nightState(page), { ...ON, stored: '1', filter: 'invert(1)' });
  await page.evaluate(() => window.TovrikWindow.setNight(false, false));
  const state = await nightState(page);
  assert.equal(state.stored, '1');
  assert.deepEqual([state.night, state.page, state.frame, state.pressed], [false, 'false', 'false', 'false']);
  // A reload of the game page gets the current flag once it has loaded. The old
  // document already has it, so only a new one counts.
  await page.evaluate(() => {
    const frame = document.getElementById('game-frame');
    window.__reloadedFrom = frame.contentDocument;
    frame.contentWindow.location.reload();
  });
  await page.waitForFunction(() => {
    const doc = document.getElementById('game-frame').contentDocument;
    return doc !== window.__reloadedFrom && doc.readyState === 'complete' && doc.documentElement.getAttribute('data-night') === 'false';
  });
  await page.close();
});

test('without a host bridge the window buttons are disabled and the title area does nothing', async () => {
  const page = await openWindowPage();
  const errors = [];
  page.on('console', (message) => { if (message.type() === 'error') errors.push(message.text()); });
  const controls = await page.evaluate(() => ['window-night', 'window-minimize', 'window-maximize', 'window-close']
    .map((id) => document.getElementById(id).disabled));
  assert.deepEqual(controls, [false, true, true, true]);
  assert.equal(await page.evaluate(() => getComputedStyle(document.getElementById('window-maximize')).color), 'rgb(102, 102, 102)');
  await page.mouse.click(200, 15);
  assert.deepEqual(errors, []);
  assert.equal(await page.evaluate(() => document.getElementById('game-frame').contentWindow.TovrikHost), undefined);
  await page.close();
});

test('with a host bridge the title bar reaches the current window; only the primary button drags', async () => {
  const page = await openWindowPage(fakeBridge());
  assert.deepEqual(await page.evaluate(() => ['window-minimize', 'window-maximize', 'window-close'].map((id) => document.getElementById(id).disabled)),
    [false, true, false]);
  for (const button of ['middle', 'right', 'left']) {
    await page.mouse.move(200, 15);
    await page.mouse.down({ button });
    await page.mouse.up({ button });
  }
  // A press on the icon or the text lands on the title area too.
  await page.mouse.click(22, 15);
  await page.click('#window-minimize');
  await page.click('#window-close');
  assert.deepEqual(await page.evaluate(() => window.__calls), ['startDragging', 'startDragging', 'minimize', 'close']);
  assert.equal(await page.evaluate(() => document.getElementById('game-frame').contentWindow.TovrikHost === window.TovrikHost), true);
  await page.close();
});

test('a failing drag is written to the console', async () => {
  const page = await openWindowPage(fakeBridge({ failDrag: true }));
  const logged = new Promise((resolve) => page.on('console', (message) => {
    if (message.type() === 'error') resolve(message.text());
  }));
  await page.mouse.click(200, 15);
  assert.match(await logged, /^ウインドウの移動に失敗しました。/);
  await page.close();
});

test('the game page borrows only from a same-origin parent, and only when framed', async () => {
  const page = await shared.h.newPage();
  // Another origin that serves the same page folder.
  const other = 'http://other-origin.test/';
  // The test moves on while the framed game still loads its sounds and pictures; a fetch
  // cut off so (ECONNRESET) belongs to a page that is gone.
  await page.route(other + '**', async (route) => {
    try {
      const response = await route.fetch({ url: route.request().url().replace(other, shared.h.url) });
      await route.fulfill({ response });
    } catch {
      await route.abort().catch(() => {});
    }
  });
  await page.route('**/__frame-*.html', (route) => {
    const source = route.request().url().includes('cross') ? other + 'index.html' : 'index.html';
    route.fulfill({
      contentType: 'text/html',
      body: `<!DOCTYPE html><script>window.TovrikHost = { invoke() {} };</script><iframe id="f" src="${source}"></iframe>`,
    });
  });
  for (const [name, expected] of [['same', 'borrowed'], ['cross', 'none']]) {
    await page.goto(shared.h.url + `__frame-${name}.html`);
    const frame = await (await page.waitForSelector('#f')).contentFrame();
    await frame.waitForFunction(() => typeof window.TovrikApp === 'object');
    const result = await frame.evaluate(() => {
      if (window.TovrikHost === undefined) return 'none';
      try {
        return window.TovrikHost === window.parent.TovrikHost ? 'borrowed' : 'other';
      } catch (error) {
        return 'other';
      }
    });
    assert.equal(result, expected, `${name}-origin parent`);
  }
  await page.unrouteAll({ behavior: 'ignoreErrors' });
  await page.goto(shared.h.url + 'index.html');
  assert.equal(await page.evaluate(() => typeof window.TovrikHost), 'undefined', 'a page that is not framed');
  await page.close();
});
