// Shared part of the scenarios with the real input method (fcitx5 with anthy, started
// by input-method.sh): the input method's state and windows, a log of the field's key
// and composition events, and screenshots. The driver joins it between checks.js and a
// scenario. Keys come from xdotool through the X server and the input method, as a
// player's do.

// fcitx5-remote answers for the focused input context: 1 direct input, 2 anthy.
const imState = async () => (await run('fcitx5-remote')).out.trim();
const switchTo = async (wanted) => {
  let state = '';
  await until('a focused input context', async () => ['1', '2'].includes(state = await imState()), 10000);
  if (state !== wanted) await xdotool('key', 'ctrl+space');
  return until('input method state ' + wanted, async () => (await imState()) === wanted, 10000);
};
const direct = () => switchTo('1');
const anthy = () => switchTo('2');

// Every key and composition event of the field, seen after the application's own
// handlers have run.
const events = [];
for (const type of ['keydown', 'keyup']) {
  field().addEventListener(type, (event) =>
    events.push(`${type} ${event.key}/${event.code}/${event.keyCode}${event.isComposing ? ' composing' : ''}`));
}
for (const type of ['compositionstart', 'compositionend']) field().addEventListener(type, () => events.push(type));
// The events since a mark, for the failure text.
const eventsSince = (mark) => events.slice(mark).join(', ');
// Presses Return and waits until the page has handled its keyup.
const pressReturn = async (what) => {
  const from = events.length;
  await xdotool('key', 'Return');
  await until('the keyup of Return ' + what, () => events.slice(from).some((event) => event.startsWith('keyup Enter/')), 10000);
};
const composing = (text) => until('the composition ' + text, () => app().composing && field().value === text, 10000,
  () => ({ composing: app().composing, value: field().value }));
// Converts the composed reading and steps through the candidates, a few at most, until
// the field shows the target: what anthy offers first depends on what it has learnt.
const convertTo = async (target) => {
  const reading = field().value;
  const mark = events.length;
  await xdotool('key', 'space');
  if (!await until('a conversion of ' + reading, () => field().value !== reading, 10000,
    async () => ({ value: field().value, events: eventsSince(mark), state: await imState(), windows: await imWindows() }))) {
    return false;
  }
  for (let step = 0; step < 8 && field().value !== target; step++) {
    const before = field().value;
    await xdotool('key', 'space');
    await until('the candidate after ' + before, () => field().value !== before, 10000, () => field().value);
  }
  return until('the conversion to ' + target, () => field().value === target, 1000, () => field().value);
};

// An X window's place on screen as [left, top, width, height], and whether it shows.
const geometry = async (id) => {
  const info = (await run('xwininfo', '-id', id)).out;
  const area = [/Absolute upper-left X:\s+(-?\d+)/, /Absolute upper-left Y:\s+(-?\d+)/, /Width:\s+(\d+)/, /Height:\s+(\d+)/]
    .map((pattern) => Number((pattern.exec(info) || [0, NaN])[1]));
  return { area, shown: /Map State:\s+IsViewable/.test(info) };
};
// The ids of the visible windows whose name matches PATTERN. xdotool walks the whole
// window tree with no X error handler, so a window that goes away meanwhile (the
// input method's and WebKit's come and go) ends the search with an X error: such an
// answer says nothing, and the search is made again, for ten seconds at most. An
// empty search ends with status 1 and prints nothing.
const windowsNamed = async (pattern) => {
  const end = Date.now() + 10000;
  let answer;
  do {
    answer = await run('timeout', '5', 'xdotool', 'search', '--onlyvisible', '--name', pattern);
    const lines = answer.out.split('\n').filter(Boolean);
    if (answer.status === 0 && lines.length > 0 && lines.every((line) => /^\d+$/.test(line))) return lines;
    if (answer.status === 1 && lines.length === 0) return [];
    await sleep(100);
  } while (Date.now() < end);
  throw new Error(`the search for windows named ${pattern} ended with status ${answer.status}: ${answer.out.trim()}`);
};
// The program's window on the X server, found at the first need of it.
let windowId;
const tovrikWindow = async () => {
  if (windowId === undefined) {
    await until('the window of tovrik on the X server', async () => (windowId = (await windowsNamed('^Tovrik$'))[0]), 30000);
  }
  return windowId;
};
// The field's box in the window's pixels.
const fieldBox = () => {
  const frameBox = frame.getBoundingClientRect();
  const box = field().getBoundingClientRect();
  return { left: frameBox.left + box.left, top: frameBox.top + box.top, width: box.width, height: box.height };
};

// The input method's windows on screen.
const imWindows = async () => {
  const found = [];
  for (const id of await windowsNamed('Fcitx5 Input Window')) {
    const { area, shown } = await geometry(id);
    if (shown) found.push(area);
  }
  return found;
};
// A list of candidates is taller than a line.
const popup = async () => (await imWindows()).find((area) => area[3] > 40) || null;
const seen = (what, ok) => ok || failures.push(what);
// Gives the field the focus and waits until an input context of the window has the
// input method's focus.
const focusField = async () => {
  field().focus();
  return until('an input context of the window has the focus', async () => ['1', '2'].includes(await imState()), 20000);
};

// Screenshots go to the folder the suite names in TOVRIK_SHOTS. The web view repaints
// on its own time, so a shot counts once two in a row are alike.
const shots = (await run('sh', '-c', 'printf %s "$TOVRIK_SHOTS"')).out;
const shot = async (name, what) => {
  what = what || await tovrikWindow();
  const path = shots + '/' + name;
  for (let attempt = 0; attempt < 20; attempt++) {
    await run('import', '-window', what, path + '.1.png');
    await run('import', '-window', what, path);
    if ((await run('compare', '-metric', 'AE', path + '.1.png', path, 'null:')).out.trim() === '0') break;
  }
  await run('rm', '-f', path + '.1.png');
};

// Where the candidate window sits while the composed はんどうたい is converted: under the
// composed text, not over it (its top in the field's lowest quarter or just below it),
// and starting within the field. The window page's CSS pixels are turned into the
// screen's device pixels by the window's width over the page's. A shot name, if given,
// names the screenshot of the screen taken then.
const checkConversion = async (shotName) => {
  await convertTo('半導体');
  let candidates = await popup();
  if (!candidates) await xdotool('key', 'space');
  await until('the candidate window', async () => (candidates = await popup()) !== null, 10000, imWindows);
  if (!candidates) return;
  const [x, y, width] = (await geometry(await tovrikWindow())).area;
  const scale = width / innerWidth;
  const box = fieldBox();
  const left = x + box.left * scale;
  const right = left + box.width * scale;
  const top = y + box.top * scale;
  const bottom = top + box.height * scale;
  const under = (area) => area[1] >= bottom - box.height * scale / 4 && area[1] <= bottom + 8 * scale;
  const within = (area) => area[0] >= left && area[0] <= right;
  // The input method may show its window before it has moved it to the caret.
  await until('the candidate window to settle', async () => {
    candidates = (await popup()) || candidates;
    return under(candidates) && within(candidates);
  }, 10000, () => candidates);
  if (shotName) await shot(shotName, 'root');
  seen(`the candidate window sits under the composition: its top ${candidates[1]}, the field from ${Math.round(top)} to ${Math.round(bottom)}` +
    ` (device pixels, ${scale.toFixed(3)} a CSS pixel)`, under(candidates));
  seen(`the candidate window starts within the field: its left ${candidates[0]}, the field from ${Math.round(left)} to ${Math.round(right)}` +
    ` (device pixels)`, within(candidates));
};
// The same for the reading composed afresh in an emptied field, with anthy on.
const checkCandidateWindow = async () => {
  await anthy();
  field().value = '';
  await xdotool('type', '--delay', '30', 'handoutai');
  await composing('はんどうたい');
  await checkConversion('im-candidates.png');
};
// Leaves the conversion of はんどうたい and then its composition with two Escapes, so
// that nothing is committed: anthy learns from what is committed, and a later window's
// first conversion would meet it.
const dropConversion = async () => {
  await xdotool('key', 'Escape');
  await until('the reading again', () => field().value === 'はんどうたい', 10000);
  await xdotool('key', 'Escape');
  await until('the composition to be dropped', () => !app().composing && field().value === '', 10000);
  await until('the input method\'s windows to close', async () => (await imWindows()).length === 0, 10000);
};
