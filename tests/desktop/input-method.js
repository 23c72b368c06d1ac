// The real input method (fcitx5 with anthy, started by input-method.sh) in the window:
// where its candidate window sits, the composition's underline, Enters that only
// commit a composition, and a question answered by conversion. The data folder holds
// settings for one question of list_semiconductor.json (半導体, with an explanation).
// Keys come from xdotool through the X server and the input method, as a player's do.

const run = async (...argv) => {
  const answer = await ask('run\n' + argv.join('\n'));
  const cut = answer.indexOf('\n');
  return { status: Number(answer.slice(0, cut)), out: answer.slice(cut + 1) };
};
const xdotool = (...args) => run('xdotool', ...args);
const app = () => gameWindow().TovrikApp;
const field = () => gameDocument().getElementById('title_inputForm');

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
const composing = (text) => until('the composition ' + text, () => app().composing && field().value === text, 10000);

// An X window's place on screen as [left, top, width, height], and whether it shows.
const geometry = async (id) => {
  const info = (await run('xwininfo', '-id', id)).out;
  const area = [/Absolute upper-left X:\s+(-?\d+)/, /Absolute upper-left Y:\s+(-?\d+)/, /Width:\s+(\d+)/, /Height:\s+(\d+)/]
    .map((pattern) => Number((pattern.exec(info) || [0, NaN])[1]));
  return { area, shown: /Map State:\s+IsViewable/.test(info) };
};
const windowId = (await xdotool('search', '--onlyvisible', '--name', '^Tovrik$')).out.split('\n')[0];
// The field's box in the window's pixels.
const fieldBox = () => {
  const frameBox = frame.getBoundingClientRect();
  const box = field().getBoundingClientRect();
  return { left: frameBox.left + box.left, top: frameBox.top + box.top, width: box.width, height: box.height };
};

// The input method's windows on screen.
const imWindows = async () => {
  const ids = (await xdotool('search', '--onlyvisible', '--name', 'Fcitx5 Input Window')).out.trim().split('\n').filter(Boolean);
  const found = [];
  for (const id of ids) {
    const { area, shown } = await geometry(id);
    if (shown) found.push(area);
  }
  return found;
};
// A list of candidates is taller than a line.
const popup = async () => (await imWindows()).find((area) => area[3] > 40) || null;
const seen = (what, ok) => ok || failures.push(what);
field().focus();
if (!await until('an input context of the window has the focus', async () => ['1', '2'].includes(await imState()), 20000)) {
  return report();
}

// Screenshots go to the folder the suite names in TOVRIK_SHOTS. The web view repaints
// on its own time, so a shot counts once two in a row are alike.
const shots = (await run('sh', '-c', 'printf %s "$TOVRIK_SHOTS"')).out;
const shot = async (name, what = windowId) => {
  const path = shots + '/' + name;
  for (let attempt = 0; attempt < 20; attempt++) {
    await run('import', '-window', what, path + '.1.png');
    await run('import', '-window', what, path);
    if ((await run('compare', '-metric', 'AE', path + '.1.png', path, 'null:')).out.trim() === '0') break;
  }
  await run('rm', '-f', path + '.1.png');
};
const box = fieldBox();

// ---- the composition's underline (title screen): the field's pixels while composing
// and after the commit of the same text differ in a row over most of the text's width;
// a blinking caret differs in a pixel or two a row.
await anthy();
await xdotool('type', '--delay', '30', 'handoutai');
if (!await composing('はんどうたい')) return report();
await shot('im-composing.png');
await pressReturn('that commits the reading');
await shot('im-committed.png');
expect('the committed reading on the title', [app().state, field().value], ['title', 'はんどうたい']);
const rows = (await run('sh', '-c', `convert "${shots}/im-composing.png" "${shots}/im-committed.png" -compose difference -composite ` +
  `-crop ${Math.round(box.width)}x${Math.round(box.height) - 2}+${Math.round(box.left)}+${Math.round(box.top)} +repage ` +
  `-colorspace gray -threshold 20% -scale 1x${Math.round(box.height) - 2}! -depth 8 txt:-`)).out;
const widest = Math.max(0, ...[...rows.matchAll(/gray\((\d+(?:\.\d+)?)%?\)/g)].map((match) => Number(match[1])));
seen(`the composition is underlined: the most differing row of the field covers ${widest} of 255 of its width`, widest >= 60);
field().value = '';

// ---- where the candidate window sits: under the composed text, not over it (the
// caret's foot lies in the field's lower half), and starting within the field
await xdotool('type', '--delay', '30', 'handoutai');
await composing('はんどうたい');
await xdotool('key', 'space');
await until('the conversion', () => field().value === '半導体', 10000);
await xdotool('key', 'space');
let candidates = null;
await until('the candidate window', async () => (candidates = await popup()) !== null, 10000);
await shot('im-candidates.png', 'root');
if (candidates) {
  const [x, y] = (await geometry(windowId)).area;
  const top = y + box.top;
  const bottom = top + box.height;
  seen(`the candidate window sits under the composition: its top ${candidates[1]}, the field from ${top} to ${bottom}`,
    candidates[1] >= top + box.height / 2 && candidates[1] <= bottom + 8);
  seen(`the candidate window starts within the field: its left ${candidates[0]}, the field from ${x + box.left} to ${x + box.left + box.width}`,
    candidates[0] >= x + box.left && candidates[0] <= x + box.left + box.width);
}
// Escape leaves the conversion, a second one the composition.
await xdotool('key', 'Escape');
await until('the reading again', () => field().value === 'はんどうたい', 10000);
await xdotool('key', 'Escape');
await until('the composition to be dropped', () => !app().composing && field().value === '', 10000);
await until('the input method\'s windows to close', async () => (await imWindows()).length === 0, 10000);

// ---- "Ente" typed, "r" composed: the Return that commits "r" starts no game
await direct();
await xdotool('type', '--delay', '30', 'Ente');
await until('the typed text', () => field().value === 'Ente', 10000);
await anthy();
let mark = events.length;
await xdotool('type', 'r');
if (!await composing('Enter')) return report();
await pressReturn('that commits "r"');
expect('the title after the Return that commits "r" (' + eventsSince(mark) + ')', [app().state, app().composing, field().value], ['title', false, 'Enter']);
await xdotool('key', 'Return');
if (!await until('a game after a plain Return', () => app().state !== 'title', 10000)) return report();

// ---- the question 半導体, answered by converting its reading
if (!await until('the question', () => app().state === 'playing', 30000)) return report();
expect('the question', app().session.lesson.target, '半導体');
await anthy();
await xdotool('type', '--delay', '30', 'handoutai');
await composing('はんどうたい');
await xdotool('key', 'space');
await until('the conversion to the target', () => field().value === '半導体', 10000);
await xdotool('key', 'Return');
await until('the answer to be judged', () => app().state !== 'playing', 10000);
expect('the converted answer is accepted', [app().session.answered, app().session.lastAnswer && app().session.lastAnswer.accepted], [1, true]);

// ---- the explanation screen: the Return that commits つぎ stays on it
if (!await until('the explanation screen', () => app().state === 'info', 30000)) return report();
await anthy();
mark = events.length;
await xdotool('type', '--delay', '30', 'tsugi');
await composing('つぎ');
await pressReturn('that commits つぎ');
expect('the explanation after the Return that commits つぎ (' + eventsSince(mark) + ')', [app().state, field().value], ['info', 'つぎ']);
await xdotool('key', 'Return');
if (!await until('the result screen', () => app().state === 'result', 30000)) return report();

// ---- the result screen: "Exi" typed, "t" composed
await direct();
await xdotool('type', '--delay', '30', 'Exi');
await until('the typed text', () => field().value === 'Exi', 10000);
await anthy();
mark = events.length;
await xdotool('type', 't');
await composing('Exit');
await pressReturn('that commits "t"');
expect('the result after the Return that commits "t" (' + eventsSince(mark) + ')', [app().state, field().value], ['result', 'Exit']);
await xdotool('key', 'Return');
await until('the way back to the title', () => app().state === 'title', 30000);
await direct();
return report();
