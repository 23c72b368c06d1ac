// Moments of one game in the real window, each shot into TOVRIK_SHOTS as NAME.png by
// screens.sh, for a comparison of the view drawn with and without GL compositing.
// Runs after tests/desktop/checks.js in a fresh folder (night mode on at first start).
// A moment inside an animation is taken with the page's animations paused at one
// time of their own, so that both drawings show the same frame.
const folder = (await run('sh', '-c', 'printf %s "$TOVRIK_SHOTS"')).out;
const shoot = async (name) => {
  await new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve)));
  await sleep(300);
  const shot = await run('sh', '-c', 'import -window "$(xdotool getactivewindow)" "$0"', folder + '/' + name + '.png');
  if (shot.status !== 0) failures.push('shot ' + name + ': ' + shot.out);
};
// Pauses every animation of the game page at `at` ms of its own timeline, or at its
// end where it is shorter; the page's timers go on meanwhile.
const frozen = (at) => {
  const animations = gameDocument().getAnimations();
  for (const animation of animations) {
    const end = animation.effect.getComputedTiming().endTime;
    animation.pause();
    animation.currentTime = Math.min(at, Number.isFinite(end) ? end : at);
  }
  return () => animations.forEach((animation) => animation.play());
};
const state = () => app().state;

await sleep(1500);
await shoot('title-night');
window.TovrikWindow.setNight(false, false);
await until('the end of the inversion fade', () => getComputedStyle(frame).filter === 'none', 5000);
await shoot('title');
gameDocument().getElementById('typing_settings_open').click();
await until('the settings dialog', () => gameDocument().getElementById('typing_settings_dialog').open);
await sleep(1000);
await shoot('settings');
gameDocument().getElementById('typing_settings_dialog').close();
await sleep(500);

field().focus();
await xdotool('type', '--delay', '30', 'Enter');
await until('"Enter" in the field', () => field().value === 'Enter', 10000);
await xdotool('key', 'Return');
await until('the start wipe', () => state() === 'preparing', 10000, state);
await sleep(1000);
let resume = frozen(1000);
await shoot('wipe');
resume();
const signal = () => gameDocument().getElementById('game_ready_signal_area');
await until('the countdown', () => signal().classList.contains('show'), 60000, state);
resume = frozen(300);
await shoot('countdown');
resume();

await until('the question', () => state() === 'playing', 60000, state);
const guide = gameWindow().TypingCore.matcher(app().session.lesson).guide;
await xdotool('type', '--delay', '60', guide.slice(0, Math.ceil(guide.length / 2)));
await sleep(500);
await shoot('question-typing');
await xdotool('type', '--delay', '60', guide.slice(Math.ceil(guide.length / 2)));
await until('the explanation', () => state() === 'info', 30000, state);
await sleep(2500);
await shoot('explanation');
await xdotool('key', 'Return');
await until('the result screen', () => state() === 'result', 30000, state);
await sleep(2500);
await shoot('result');
return report();
