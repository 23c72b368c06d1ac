'use strict';
const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { spawnSync } = require('node:child_process');
const harness = require('./harness.js');

const { test } = harness;

test('the harness serves a folder and Chromium renders it', async () => {
  const root = fs.mkdtempSync(path.join(os.tmpdir(), 'tovrik-serve-'));
  fs.mkdirSync(path.join(root, '源ノ明朝'));
  fs.writeFileSync(path.join(root, '源ノ明朝', 'a.html'), '<p id="x">ok</p>');
  const h = await harness.start({ root });
  try {
    const page = await h.newPage();
    const response = await page.goto(h.url + encodeURI('源ノ明朝/a.html'));
    assert.equal(response.status(), 200);
    assert.equal(await page.textContent('#x'), 'ok');
    assert.equal((await page.goto(h.url + '..%2f..%2fetc/passwd')).status(), 404);
  } finally {
    await h.close();
    fs.rmSync(root, { recursive: true, force: true });
  }
});

// A file of page tests that go wrong, run by a runner of its own: the harness must end
// each of them with its name and the reason, and go on to the next.
const FAULTY_TESTS = `'use strict';
const { test, start } = require(${JSON.stringify(path.join(__dirname, 'harness.js'))});
test('a page that never answers', { timeout: 3000 }, async () => {
  const h = await start();
  const page = await h.newPage();
  await page.evaluate(() => new Promise(() => {}));
});
test('a frame callback that throws', { timeout: 90000 }, async () => {
  const h = await start();
  const page = await h.newPage();
  await page.evaluate(() => new Promise(() => requestAnimationFrame(() => { throw new Error('thrown in a frame'); })));
});
test('a test after them', async () => {});
`;

test('the harness ends a test that hangs or whose page throws, naming it', async () => {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'tovrik-faulty-'));
  try {
    const file = path.join(dir, 'faulty.test.js');
    fs.writeFileSync(file, FAULTY_TESTS);
    const env = { ...process.env };
    delete env.NODE_TEST_CONTEXT; // the file is run as a file of its own, not as a child of this run
    const run = spawnSync(process.execPath, ['--test-reporter=tap', file], { encoding: 'utf8', env, timeout: 150000 });
    const out = run.stdout + run.stderr;
    assert.equal(run.error, undefined, `the runner ended by itself:\n${out}`);
    assert.match(out, /not ok 1 - a page that never answers\n[\s\S]*?test "a page that never answers" did not end within 3 s/, out);
    assert.match(out, /not ok 2 - a frame callback that throws\n[\s\S]*?page error during "a frame callback that throws": Error: thrown in a frame/, out);
    assert.match(out, /\nok 3 - a test after them\n/, out);
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
});
