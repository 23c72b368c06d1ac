// A desktop text scaling on X11 (viewports.js before it): the window's size in device
// pixels is its 720 x 542 times the zoom the suite names in TOVRIK_WINDOW_ZOOM (a
// number, or "fit": as large as the screen allows), and the title bar's close button
// closes the program where it is drawn.
const zoomNamed = (await run('sh', '-c', 'printf %s "$TOVRIK_WINDOW_ZOOM"')).out;
const xwininfo = async (...args) => {
  const out = (await run('xwininfo', ...args)).out;
  return [/Width:\s+(\d+)/, /Height:\s+(\d+)/].map((pattern) => Number((pattern.exec(out) || [0, NaN])[1]));
};
let windowId;
await until('the window of tovrik on the X server', async () => {
  const answer = await run('timeout', '5', 'xdotool', 'search', '--onlyvisible', '--name', '^Tovrik$');
  windowId = answer.status === 0 ? answer.out.split('\n').find((line) => /^\d+$/.test(line)) : undefined;
  return windowId;
}, 30000);
if (!windowId) return report();
const [width, height] = await xwininfo('-id', windowId);
if (zoomNamed === 'fit') {
  const [screenWidth, screenHeight] = await xwininfo('-root');
  const fits = width <= screenWidth && height <= screenHeight;
  const grown = height >= screenHeight - 6 || width >= screenWidth - 6;
  if (!fits || !grown) failures.push(`${scaling}: the window of ${width} x ${height} does not fill the screen of ${screenWidth} x ${screenHeight} as far as it fits`);
} else {
  const zoom = Number(zoomNamed);
  if (Math.abs(width - 720 * zoom) > 2 || Math.abs(height - 542 * zoom) > 2) {
    failures.push(`${scaling}: the window is ${width} x ${height}, not ${720 * zoom} x ${542 * zoom} (within 2 pixels)`);
  }
}

// The close button, in the window's device pixels: where the page draws it.
const button = document.getElementById('window-close').getBoundingClientRect();
const x = Math.round((button.left + button.width / 2) * width / innerWidth);
const y = Math.round((button.top + button.height / 2) * height / innerHeight);
await ask('expect-close\n' + report());
await xdotool('mousemove', '--window', windowId, String(x), String(y));
await sleep(300);
await xdotool('click', '1');
await sleep(20000);
failures.push(`${scaling}: a click at ${x}, ${y} in the window of ${width} x ${height} did not close it`);
return report();
