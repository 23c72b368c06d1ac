// Moments of one game in the real window, each shot into TOVRIK_SHOTS as NAME.png by
// screens.sh, for a comparison of the view drawn with and without GL compositing.
// Runs after tests/desktop/checks.js in a fresh folder (night mode on at first start).
// A moment inside an animation is taken with the page's animations paused at one
// time of their own, so that both drawings show the same frame.
const environment = (name) => run('sh', '-c', `printf %s "$${name}"`).then((answer) => answer.out);
const folder = await environment('TOVRIK_SHOTS');
// Wayland has no xdotool and no shot of one window: there the field gets its text
// through its own events, as the Wayland rows of the suite type, and weston shoots its
// whole output, which screens.sh then cuts to the window.
const wayland = (await environment('GDK_BACKEND')) === 'wayland';
const shoot = async (name) => {
  await new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve)));
  await sleep(300);
  const command = wayland
    ? 'cd "$(dirname "$0")" && weston-screenshooter && mv wayland-screenshot-*.png "$0"'
    : 'import -window "$(xdotool getactivewindow)" "$0"';
  const shot = await run('sh', '-c', command, folder + '/' + name + '.png');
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
const typeText = async (text) => {
  if (!wayland) {
    await xdotool('type', '--delay', '60', text);
    return;
  }
  for (const letter of text) {
    field().value += letter;
    field().dispatchEvent(new InputEvent('input', { bubbles: true, data: letter, inputType: 'insertText' }));
    await sleep(60);
  }
};
const pressReturn = async () => {
  if (!wayland) {
    await xdotool('key', 'Return');
    return;
  }
  // The field's handlers read a command from its text; the explanation takes none.
  if (state() === 'info') field().value = '';
  field().dispatchEvent(new KeyboardEvent('keyup', { key: 'Enter', bubbles: true }));
};

await sleep(1500);
// The boot splash as the player last sees it: white over the title, which then fades
// in through it. Its class is taken off and put back, so that its fade runs again.
const splash = gameDocument().getElementById('boot_window');
splash.classList.remove('hidden');
void splash.offsetWidth;
splash.classList.add('hidden');
let resume = frozen(0);
await shoot('boot-splash');
resume();
resume = frozen(1500);
await shoot('boot-splash-fading');
resume();
await until('the end of the splash', () => splash.getAnimations().every((animation) => animation.playState === 'finished'), 5000);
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
await typeText('Enter');
await until('"Enter" in the field', () => field().value === 'Enter', 10000);
await pressReturn();
await until('the start wipe', () => state() === 'preparing', 10000, state);
await sleep(1000);
resume = frozen(1000);
await shoot('wipe');
resume();
const signal = () => gameDocument().getElementById('game_ready_signal_area');
await until('the countdown', () => signal().classList.contains('show'), 60000, state);
resume = frozen(300);
await shoot('countdown');
resume();

// In the study mode "memorize" the explanation stands under the question as it is
// typed; in "question" it is a screen of its own after the answer.
await until('the question', () => state() === 'playing', 60000, state);
const memorize = app().isMemorize();
const guide = gameWindow().TypingCore.matcher(app().session.lesson).guide;
const half = guide.slice(0, Math.ceil(guide.length / 2));
await typeText(half);
// A busy machine can hold keys back past the shot: both drawings must show the same half.
await until('the first half of the guide in the field', () => field().value === half, 10000, () => field().value);
await sleep(500);
await shoot(memorize ? 'question-typing-with-explanation' : 'question-typing');
await typeText(guide.slice(Math.ceil(guide.length / 2)));
if (!memorize) {
  await until('the explanation', () => state() === 'info', 30000, state);
  await sleep(2500);
  await shoot('explanation');
  await pressReturn();
}
await until('the result screen', () => state() === 'result', 30000, state);
await sleep(2500);
await shoot('result');
return report();
