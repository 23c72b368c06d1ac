// Shared helpers of the driver's scripts; the driver runs this text in front of each
// scenario as the body of one async function in the window page.
const failures = [];
const show = (value) => (value === undefined ? 'undefined' : JSON.stringify(value));
const expect = (what, actual, expected) => {
  if (show(actual) !== show(expected)) failures.push(what + ': got ' + show(actual) + ', expected ' + show(expected));
};
const ask = (question) => window.webkit.messageHandlers.driver.postMessage(question);
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
// Polls a test (which may answer through a promise) until it holds. A time-out names
// the last thing seen: what `look` gives then, when it is given, or else the test's
// last answer or error.
const until = async (what, test, ms = 30000, look) => {
  const end = Date.now() + ms;
  let last;
  while (Date.now() < end) {
    try {
      last = await test();
      if (last) return true;
    } catch (error) {
      last = 'error: ' + (error && error.message);
    }
    await sleep(50);
  }
  if (look) {
    try {
      last = await look();
    } catch (error) {
      last = 'error: ' + (error && error.message);
    }
  }
  failures.push('timed out waiting for ' + what + ' (last seen: ' + show(last) + ')');
  return false;
};
// The plain value a call settles with: { ok } or { rejected }.
const settle = (promise) => Promise.resolve(promise).then((ok) => ({ ok }), (rejected) => ({ rejected }));
const frame = document.getElementById('game-frame');
const gameWindow = () => frame.contentWindow;
const gameDocument = () => frame.contentDocument;
const nightState = () => ({
  page: document.documentElement.getAttribute('data-night'),
  frame: gameDocument().documentElement.getAttribute('data-night'),
  pressed: document.getElementById('window-night').getAttribute('aria-pressed'),
  label: document.getElementById('window-night').getAttribute('aria-label'),
  stored: localStorage.getItem('tovrik.nightMode'),
  filter: getComputedStyle(frame).filter,
});
const report = () => (failures.length === 0 ? 'ok' : failures.join('\n'));
// Runs a program through the driver without blocking the window: its exit status and
// what it wrote. Keys sent with xdotool reach the window through the X server, as a
// player's do.
const run = async (...argv) => {
  const answer = await ask('run\n' + argv.join('\n'));
  const cut = answer.indexOf('\n');
  return { status: Number(answer.slice(0, cut)), out: answer.slice(cut + 1) };
};
const xdotool = (...args) => run('xdotool', ...args);
const app = () => gameWindow().TovrikApp;
const field = () => gameDocument().getElementById('title_inputForm');
await until('the title screen', () => gameWindow().TovrikApp.state === 'title', 90000);
