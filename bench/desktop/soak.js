// The soak's games, run by the desktop driver in the window page after the desktop
// suite's checks.js: whole games typed with real keys (xdotool through the X server)
// into the three-question course of the soak's data folder. Clears, retries,
// time-outs and exits take turns; at each result screen the soak's measuring script
// (TOVRIK_SOAK_MEASURE) records the memory of the processes.
const setting = async (name) => (await run('sh', '-c', 'printf %s "$' + name + '"')).out;
const games = Number(await setting('TOVRIK_SOAK_GAMES')) || 20;
const typeKeys = (text) => xdotool('type', '--delay', '40', text);
const state = () => app().state;
const guide = () => gameDocument().getElementById('game_typing_topic_text02').textContent;
// A command as a player gives it: the word typed into the field, then Return.
const command = async (text, what) => {
  const screen = state();
  if (!await until('the field to take ' + what, () => !field().readOnly, 30000, state)) return false;
  field().focus();
  await typeKeys(text);
  if (!await until('the field to show ' + what, () => field().value === text, 10000, () => field().value)) return false;
  return leaveWithReturn(screen, what);
};
// Return, which a busy machine may lose: pressed again, as a player would, until the
// screen is left.
const leaveWithReturn = async (screen, what) => {
  for (let press = 0; press < 5; press += 1) {
    await xdotool('key', 'Return');
    for (let i = 0; i < 100 && state() === screen; i += 1) await sleep(50);
    if (state() !== screen) return true;
  }
  failures.push(`the screen "${screen}" did not take ${what} (the field shows ${show(field().value)})`);
  return false;
};

for (let game = 1; game <= games; game += 1) {
  const fromTitle = state() === 'title';
  if (!await command(fromTitle ? 'Enter' : 'Continue', `the start of game ${game}`)) return report();
  // Every fifth game lets the clock run out on its last question.
  const timeOut = game % 5 === 0;
  let questions = 0;
  for (;;) {
    if (!await until(`a question, an explanation or the result in game ${game}`,
      () => ['playing', 'info', 'result'].includes(state()), 120000, state)) return report();
    if (state() === 'result') break;
    if (state() === 'info') {
      field().focus();
      if (!await leaveWithReturn('info', `the end of the explanation in game ${game}`)) return report();
      continue;
    }
    questions += 1;
    if (timeOut && questions === 3) {
      if (!await until(`the time-out of game ${game}`, () => state() === 'result', 120000, state)) return report();
      break;
    }
    field().focus();
    await typeKeys(guide());
    if (!await until(`the answer of question ${questions} in game ${game}`, () => state() !== 'playing', 20000,
      () => [state(), field().value, guide()])) return report();
  }
  await sleep(1000);
  const measured = await run('sh', '-c', 'exec "$TOVRIK_SOAK_MEASURE" "$0"', String(game));
  if (measured.status !== 0) {
    failures.push(`measuring after game ${game}: ${measured.out}`);
    return report();
  }
  // Every third game, and the last, go back to the title; the others are retried.
  if (game % 3 === 0 || game === games) {
    if (!await command('Exit', `the exit after game ${game}`)) return report();
    if (!await until(`the title after game ${game}`, () => state() === 'title', 30000, state)) return report();
  }
}
return report();
