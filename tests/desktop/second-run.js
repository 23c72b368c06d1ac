// Second start in the same folder: night mode and the saved settings are still there.
expect('night mode after a restart', nightState(),
  { page: 'false', frame: 'false', pressed: 'false', label: 'Nightモードに切り替え', stored: '0', filter: 'none' });
expect('data/ kept from the first start', await ask('data-existed-at-start'), 'true');

// Raw bytes travel as a bytes payload: refused where an argument is needed, ignored by
// the load command.
expect('greet with bytes', await settle(window.TovrikHost.invoke('greet', new Uint8Array([104, 105]))),
  { rejected: 'invalid args `name` for command `greet`: command greet expected a value for key name but the IPC call used a bytes payload' });
const withBytes = await settle(gameWindow().TovrikHost.invoke('typing_load_data', new (gameWindow().Uint8Array)([1])));
expect('typing_load_data with bytes', withBytes.ok && withBytes.ok.courses.length, 4);
expect('the saved settings after a restart', withBytes.ok && withBytes.ok.settingsText.includes('random='), true);

// setNight without storing changes both pages and the button, and writes nothing.
window.TovrikWindow.setNight(true, false);
expect('setNight(true, false)', [window.TovrikWindow.isNight(), nightState().frame, nightState().pressed, nightState().stored],
  [true, 'true', 'true', '0']);
document.getElementById('window-night').click();
document.getElementById('window-night').click();
expect('two clicks from on', [window.TovrikWindow.isNight(), nightState().stored], [true, '1']);

// A reload of the game page gets the flag again once it has loaded. The old document
// is on the title screen too, so only a new one that has loaded counts.
window.TovrikWindow.setNight(false, false);
const beforeReload = gameDocument();
gameWindow().location.reload();
await until('a new game page after the reload', () => gameDocument() !== beforeReload && gameDocument().readyState === 'complete', 90000);
await until('the title screen after a reload', () => gameWindow().TovrikApp.state === 'title', 90000);
await until('the flag in the reloaded page', () => gameDocument().documentElement.getAttribute('data-night') === 'false', 5000);
expect('the reloaded game page borrowed the bridge', gameWindow().TovrikHost === window.TovrikHost, true);
// Window focus and blur reach the callbacks a page subscribed through the bridge.
const seen = [];
await gameWindow().TovrikHost.event.listen('blur', (event) => seen.push(event.event));
await gameWindow().TovrikHost.event.listen('focus', (event) => seen.push(event.event));
await ask('focus-elsewhere');
await until('the blur event', () => seen.includes('blur'), 10000);
await ask('focus-back');
await until('the focus event', () => seen.includes('focus'), 10000);
expect('focus events in order', seen.slice(0, 2), ['blur', 'focus']);
return report();
