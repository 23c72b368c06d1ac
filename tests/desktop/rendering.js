// A whole game of one question with its explanation, keys from xdotool, in the window
// as this machine's GL gets it: where GL renders in software, the pages are drawn
// without WebKit's GL compositing, so the software rasteriser's threads in the web
// process use no CPU while a question waits for its keys, and each frame of the view
// is painted as it comes, not at the next tick of the window's frame clock. The same
// game runs on the accelerated path where the driver has WebKit's variable that forces
// compositing; there those threads do work, which shows that the path is really taken,
// and the window paints on its frame clock alone, as GTK does by itself.
const forced = await ask('compositing-forced') === 'true';
const glTicks = async () => Number((await ask('gl-threads')).split(' ')[1]);
const draws = async () => (await ask('draws')).split(' ').map(Number);
const state = () => app().state;

field().focus();
await xdotool('type', '--delay', '30', 'Enter');
await until('"Enter" in the field', () => field().value === 'Enter', 10000);
await xdotool('key', 'Return');
if (!await until('the question', () => state() === 'playing', 90000, state)) return report();
const guide = gameWindow().TypingCore.matcher(app().session.lesson).guide;

// The question's clock repaints the page on every frame.
const before = await glTicks();
const [insideBefore, outsideBefore] = await draws();
if (forced) {
  await until('the rasteriser\'s threads at work during the question', async () => await glTicks() > before, 10000,
    () => ask('gl-threads'));
} else {
  await sleep(3000);
  expect('CPU ticks of the rasteriser\'s threads while the question waited 3 s (threads, ticks: '
    + await ask('gl-threads') + ')', await glTicks() - before, 0);
}
const [inside, outside] = await draws();
const frames = { inside: inside - insideBefore, outside: outside - outsideBefore };
if (forced) {
  expect('draws of the view outside a paint of the frame clock during the question (inside, outside: '
    + frames.inside + ' ' + frames.outside + ')', frames.outside, 0);
} else {
  expect('the view is drawn as its frames come, mostly outside the frame clock\'s paints, while the clock runs '
    + '(inside, outside: ' + frames.inside + ' ' + frames.outside + ')',
    frames.outside > 30 && frames.outside > 4 * frames.inside, true);
}

await xdotool('type', '--delay', '30', guide);
await until('the answer to be judged', () => state() !== 'playing', 15000, () => [state(), field().value]);
expect('the typed answer is accepted', [app().session.answered, app().session.lastAnswer && app().session.lastAnswer.accepted],
  [1, true]);
if (!await until('the explanation screen', () => state() === 'info', 30000, state)) return report();
await xdotool('key', 'Return');
if (!await until('the result screen', () => state() === 'result', 30000, state)) return report();
await xdotool('type', '--delay', '30', 'Exit');
await until('"Exit" in the field', () => field().value === 'Exit', 10000, () => field().value);
await xdotool('key', 'Return');
await until('the way back to the title', () => state() === 'title', 30000, state);
return report();
