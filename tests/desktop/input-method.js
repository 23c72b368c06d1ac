// The real input method (fcitx5 with anthy, started by input-method.sh) in the window:
// where its candidate window sits, the composition's underline, Enters that only
// commit a composition, and a question answered by conversion. The data folder holds
// settings for one question of list_semiconductor.json (半導体, with an explanation).
// Its helpers are in input-method-keys.js.

// ---- the composition's underline (title screen): the field's pixels while composing
// and after the commit of the same text differ in a row over most of the text's width;
// a blinking caret differs in a pixel or two a row. The committed text is shot first:
// the page knows it composes before the web view has painted the composition, so that
// is shot until its underline shows, for a bounded time.
if (!await focusField()) return report();
const box = fieldBox();
await anthy();
await xdotool('type', '--delay', '30', 'handoutai');
if (!await composing('はんどうたい')) return report();
await pressReturn('that commits the reading');
expect('the committed reading on the title', [app().state, field().value], ['title', 'はんどうたい']);
await shot('im-committed.png');
field().value = '';
await xdotool('type', '--delay', '30', 'handoutai');
if (!await composing('はんどうたい')) return report();
const widestRow = async () => {
  await shot('im-composing.png');
  const rows = (await run('sh', '-c', `convert "${shots}/im-composing.png" "${shots}/im-committed.png" -compose difference -composite ` +
    `-crop ${Math.round(box.width)}x${Math.round(box.height) - 2}+${Math.round(box.left)}+${Math.round(box.top)} +repage ` +
    `-colorspace gray -threshold 20% -scale 1x${Math.round(box.height) - 2}! -depth 8 txt:-`)).out;
  return Math.max(0, ...[...rows.matchAll(/gray\((\d+(?:\.\d+)?)%?\)/g)].map((match) => Number(match[1])));
};
let widest = 0;
await until('the composition\'s underline', async () => (widest = await widestRow()) >= 60, 30000,
  () => `the most differing row of the field covers ${widest} of 255 of its width`);
await pressReturn('that commits the reading again');
field().value = '';

await checkCandidateWindow();
// Escape leaves the conversion, a second one the composition.
await dropConversion();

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
await convertTo('半導体');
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
