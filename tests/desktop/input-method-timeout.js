// A question's clock that runs out while the input method still composes, with the
// real input method in the window: the result screen must take "Exit" and "Continue"
// as a fresh one does, typed with the input method off or composed with it on, and no
// window of the input method may stay over it; so must the screens that follow. The
// data folder holds one question (半導体, with an explanation) and a clock of a few
// seconds. The helpers are in input-method-keys.js.

const state = () => app().state;
const fieldState = () => ({ state: state(), value: field().value, composing: app().composing });

// Types a command with the input method off and enters it.
const typed = async (text, where) => {
  await direct();
  const mark = events.length;
  await xdotool('type', '--delay', '30', text);
  if (!await until(`"${text}" typed on ${where}`, () => field().value === text, 10000,
    () => ({ ...fieldState(), events: eventsSince(mark) }))) return false;
  await pressReturn(`that enters "${text}" on ${where}`);
  return true;
};

// Types a command but its last letter with the input method off, composes that letter
// with it on, commits it with a Return and enters it with a second one.
const composed = async (text, where) => {
  await direct();
  let mark = events.length;
  const head = text.slice(0, -1);
  await xdotool('type', '--delay', '30', head);
  if (!await until(`"${head}" typed on ${where}`, () => field().value === head, 10000,
    () => ({ ...fieldState(), events: eventsSince(mark) }))) return false;
  await anthy();
  const before = state();
  mark = events.length;
  await xdotool('type', text.slice(-1));
  if (!await until(`"${text.slice(-1)}" composed on ${where}`, () => app().composing && field().value === text, 10000,
    () => ({ ...fieldState(), events: eventsSince(mark) }))) return false;
  await pressReturn(`that commits "${text.slice(-1)}" on ${where}`);
  if (state() !== before || field().value !== text) {
    failures.push(`${where} after the Return that commits "${text.slice(-1)}": ${show(fieldState())} (${eventsSince(mark)})`);
    return false;
  }
  await pressReturn(`that enters "${text}" on ${where}`);
  return true;
};

// Enters a command one of the two ways and waits for the screen it leads to.
const enter = async (how, text, where, next) => {
  const mark = events.length;
  return (await how(text, where)) &&
    until(`"${text}" ${how === typed ? 'typed' : 'composed'} on ${where} to lead to ${next}`, () => state() === next, 90000,
      () => ({ ...fieldState(), events: eventsSince(mark) }));
};

// What the input method holds when the clock runs out.
const reading = async () => {
  await xdotool('type', '--delay', '30', 'handoutai');
  return composing('はんどうたい');
};
const converted = async () => {
  if (!await reading()) return false;
  await xdotool('key', 'space');
  return until('a converted text', () => app().composing && !['', 'はんどうたい'].includes(field().value), 10000, fieldState);
};
const candidateList = async () => {
  if (!await converted()) return false;
  await xdotool('key', 'space');
  return until('the candidate window', async () => (await popup()) !== null, 10000, imWindows);
};

// Composes on the question until the clock runs out and the result screen shows.
const timeOutWhile = async (what, compose) => {
  if (!await until('the question', () => state() === 'playing', 90000, fieldState)) return false;
  await anthy();
  if (!await compose()) return false;
  if (state() !== 'playing' || !app().composing) {
    failures.push(`the clock ran out before ${what} was in place: ${show(fieldState())}`);
    return false;
  }
  const where = `the result screen after a time-out on ${what}`;
  if (!await until(where, () => state() === 'result', 30000, fieldState)) return false;
  await until(`no window of the input method over ${where}`, async () => (await imWindows()).length === 0, 5000, imWindows);
  expect(`the field on ${where}`, fieldState(), { state: 'result', value: '', composing: false });
  // A player's click into the field changes nothing of what follows.
  const box = fieldBox();
  await xdotool('mousemove', '--window', await tovrikWindow(), String(Math.round(box.left + box.width / 2)),
    String(Math.round(box.top + box.height / 2)), 'click', '1');
  return where;
};

if (!await focusField()) return report();

// ---- a game, and a reading only when the time runs out; "Continue" typed
if (!await enter(typed, 'Enter', 'the title', 'preparing')) return report();
let where = await timeOutWhile('a reading only', reading);
if (!where || !await enter(typed, 'Continue', where, 'playing')) return report();

// ---- a converted text; "Exit" composed, and on the title "Enter" composed
where = await timeOutWhile('a converted text', converted);
if (!where || !await enter(composed, 'Exit', where, 'title')) return report();
if (!await enter(composed, 'Enter', 'the title after that result screen', 'preparing')) return report();

// ---- the question answered by conversion; its explanation taken by a composed つぎ
if (!await until('the question', () => state() === 'playing', 90000, fieldState)) return report();
await anthy();
if (!await reading() || !await convertTo('半導体')) return report();
await xdotool('key', 'Return');
if (!await until('the explanation screen', () => state() === 'info', 30000, fieldState)) return report();
let mark = events.length;
await xdotool('type', '--delay', '30', 'tsugi');
await composing('つぎ');
await pressReturn('that commits つぎ on the explanation screen');
expect('the explanation after the Return that commits つぎ (' + eventsSince(mark) + ')', [state(), field().value], ['info', 'つぎ']);
mark = events.length;
await xdotool('key', 'Return');
if (!await until('the result screen after the explanation', () => state() === 'result', 30000,
  () => ({ ...fieldState(), events: eventsSince(mark) }))) return report();
if (!await enter(typed, 'Continue', 'the result screen of an answered game', 'playing')) return report();

// ---- an open candidate list; "Exit" typed
where = await timeOutWhile('an open candidate list', candidateList);
if (where) await enter(typed, 'Exit', where, 'title');
await direct();
return report();
