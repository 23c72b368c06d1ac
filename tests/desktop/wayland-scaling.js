// On Wayland (viewports.js before it): the window's logical size is its 720 x 542 times
// the zoom the suite names in TOVRIK_WINDOW_ZOOM. With TOVRIK_CHANGED_ZOOM, that text
// scaling factor is then set in the desktop's settings while the game runs: the window
// follows it and the pages keep their viewports.
const env = async (name) => (await run('sh', '-c', `printf %s "$${name}"`)).out;
const sizeFor = (zoom) => `${720 * zoom}x${542 * zoom}`;
const near = (size, zoom) => {
  const [width, height] = size.split('x').map(Number);
  return Math.abs(width - 720 * zoom) <= 2 && Math.abs(height - 542 * zoom) <= 2;
};
const zoom = Number(await env('TOVRIK_WINDOW_ZOOM'));
const size = await ask('window-size');
if (!near(size, zoom)) failures.push(`${scaling}: the window is ${size}, not ${sizeFor(zoom)} (within 2 pixels)`);
const changed = await env('TOVRIK_CHANGED_ZOOM');
if (changed) {
  const set = await run('gsettings', 'set', 'org.gnome.desktop.interface', 'text-scaling-factor', changed);
  expect(`${scaling}: gsettings set text-scaling-factor ${changed}`, set, { status: 0, out: '' });
  await until(`${scaling}: the window to follow the text scaling factor ${changed} (${sizeFor(Number(changed))})`,
    async () => near(await ask('window-size'), Number(changed)), 30000,
    async () => ({ window: await ask('window-size'), page: [innerWidth, innerHeight], frame: [gameWindow().innerWidth, gameWindow().innerHeight] }));
  // WebKit zooms anew once GTK tells it the new font DPI.
  await until(`${scaling}: the viewports after the change`, () => innerWidth === 720 && innerHeight === 542 &&
    gameWindow().innerWidth === 720 && gameWindow().innerHeight === 512, 30000,
    () => ({ page: [innerWidth, innerHeight], frame: [gameWindow().innerWidth, gameWindow().innerHeight] }));
}
return report();
