// First start in a fresh folder: bridge, data commands, refusals, the settings dialog's
// save and night mode.

// Sound was started by the page's own load: nothing here has touched it yet.
expect('the audio context after the page load', gameWindow().Howler.ctx.state, 'running');

// Every request goes through the asset table: the face under the Japanese folder name
// (requested percent-encoded by the style sheet), and an unknown name answered with the game page.
await until('the font faces', () => [...gameDocument().fonts].filter((face) => face.status === 'loaded').length >= 2, 10000);
expect('the loaded faces', [...gameDocument().fonts].filter((face) => face.status === 'loaded').map((face) => face.family).sort(),
  ['源ノ明朝Bold', '源ノ明朝Heavy']);
const unknown = await fetch('Src-Icon/no-such-icon.svg');
expect('an unknown path', [unknown.status, (await unknown.text()).includes('id="game-frame"') || undefined], [200, undefined]);
const fallback = await (await fetch('no-such-page')).text();
expect('an unknown path serves index.html', fallback.includes('script-desktop-bridge.js'), true);
const music = await fetch('Src-Music/Factorial.mp3');
expect('a music file with its type', [music.status, music.headers.get('content-type')], [200, 'audio/mpeg']);
// Served from the table in place and handed over in small pieces: every byte arrives.
const musicLength = Number(music.headers.get('content-length'));
expect('the music file in full', [musicLength > 1000000, (await music.arrayBuffer()).byteLength], [true, musicLength]);

const host = window.TovrikHost;
expect('the game page borrowed the bridge', gameWindow().TovrikHost === host, true);
expect('the bridge members', [typeof host.invoke, typeof host.event.listen, typeof host.currentWindow.startDragging,
  typeof host.currentWindow.minimize, typeof host.currentWindow.close], ['function', 'function', 'function', 'function', 'function']);

expect('data/ before the first start', await ask('data-existed-at-start'), 'false');
expect('data/ after the boot', await ask('data-exists'), 'true');
const loaded = await settle(gameWindow().TovrikHost.invoke('typing_load_data'));
expect('the shipped course files', loaded.ok && loaded.ok.courses.map((entry) => entry.file),
  ['list_type.json', 'list_general.json', 'list_it.json', 'list_semiconductor.json']);
expect('the course is the first one', loaded.ok && loaded.ok.course.id, loaded.ok && loaded.ok.courses[0].course.id);
expect('the settings text', typeof (loaded.ok && loaded.ok.settingsText), 'string');

const rejections = [
  ['clipboard', host.clipboardManager.readText(), 'Command plugin:clipboard-manager|read_text not allowed by ACL'],
  ['dialog', host.dialog.open(), 'plugin dialog not found'],
  ['unknown', host.invoke('no_such_command', {}), 'Command no_such_command not found'],
  ['no arguments', gameWindow().TovrikHost.invoke('typing_save_settings'),
    'invalid args `settingsText` for command `typing_save_settings`: command typing_save_settings missing required key settingsText'],
];
for (const [what, call, message] of rejections) {
  const result = await settle(call);
  expect(what + ' is refused with a plain string', result, { rejected: message });
}
expect('greet', await settle(host.invoke('greet', { name: '世界' })), { ok: "Hello, 世界! You've been greeted from C++!" });
expect('app version', await settle(host.invoke('plugin:app|version', {})), { ok: '1.0.0' });
expect('event listen', typeof (await host.event.listen('focus', () => {})), 'number');

// Night mode starts on with nothing stored, and a click turns it off and stores "0".
expect('night mode at the first start', nightState(),
  { page: 'true', frame: 'true', pressed: 'true', label: '通常表示に戻す', stored: null, filter: 'invert(1)' });
document.getElementById('window-night').click();
await until('the end of the inversion fade', () => getComputedStyle(frame).filter === 'none', 5000);
expect('night mode after a click', nightState(),
  { page: 'false', frame: 'false', pressed: 'false', label: 'Nightモードに切り替え', stored: '0', filter: 'none' });

// A save through the settings dialog replaces setting.ini by a new file.
const inodeBefore = await ask('settings-inode');
const game = gameDocument();
game.getElementById('typing_settings_open').click();
await until('the settings dialog', () => game.getElementById('typing_settings_dialog').open);
const random = game.getElementById('settings_random');
const randomBefore = random.checked;
random.click();
game.getElementById('settings_save').click();
await until('the dialog to close after saving', () => !game.getElementById('typing_settings_dialog').open, 10000);
expect('no save error', game.getElementById('settings_error').textContent, '');
const reloaded = await settle(host.invoke('typing_load_data'));
const randomLine = reloaded.ok && reloaded.ok.settingsText.split('\n').find((line) => line.startsWith('random'));
expect('setting.ini holds the new order', randomLine, 'random=' + String(!randomBefore));
const inodeAfter = await ask('settings-inode');
expect('setting.ini was replaced through a temporary file', inodeAfter !== inodeBefore && inodeAfter !== 'none', true);
expect('no temporary file is left', (await ask('data-files')).split(',').filter((name) => name.includes('.tmp-')), []);
// Foreign content stays out: no navigation to another origin, no new window.
expect('window.open', window.open('tovrik://localhost/index.html'), null);
gameWindow().location.href = 'http://example.invalid/';
await sleep(1000);
expect('the frame after a navigation elsewhere', [gameWindow().location.href, typeof gameWindow().TovrikApp],
  ['tovrik://localhost/index.html', 'object']);
await sleep(1000);
return report();
