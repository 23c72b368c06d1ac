// Shared part of the scaling scenarios: whatever the desktop's text scaling, the pages
// lay out in the viewports they were made for, and the game's clock lies inside the
// frame. The driver joins it between checks.js and a scenario.
const scaling = (await run('sh', '-c', 'printf %s "$TOVRIK_SCALING"')).out || 'no scaling named';
expect(`${scaling}: the window page's viewport`, [innerWidth, innerHeight], [720, 542]);
expect(`${scaling}: the game frame's viewport`, [gameWindow().innerWidth, gameWindow().innerHeight], [720, 512]);
{
  const clock = gameDocument().getElementById('game_typing_timer_area').getBoundingClientRect();
  const inside = clock.left >= 0 && clock.top >= 0 &&
    clock.right <= gameWindow().innerWidth && clock.bottom <= gameWindow().innerHeight;
  if (!inside) {
    failures.push(`${scaling}: the clock area ${JSON.stringify(clock)} is not inside the frame of ` +
      `${gameWindow().innerWidth} x ${gameWindow().innerHeight}`);
  }
}
