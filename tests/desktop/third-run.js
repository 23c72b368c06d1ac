// Third start: what other frames and hand-made messages can reach. Only messages that
// come through the window's own bridge reach the host; the game page still does.
if (await ask('pass') === '2') {
  expect('the window page after about:blank in the top frame', [location.href, gameWindow().TovrikHost === window.TovrikHost],
    ['tovrik://localhost/desktop.html', true]);
  return report();
}
const host = window.TovrikHost;
const channel = window.webkit.messageHandlers.tovrikHost;
const key = await ask('sender-key');
// The channel itself rejects with an error object; its text is what counts here.
const post = (message) => settle(channel.postMessage(message).catch((error) => { throw error.message; }));
const settingsBefore = await ask('settings-bytes');
expect('the fake opener has not run yet', await ask('opener-ran'), 'false');

// Every kind of command a page can send: the program's own, the app, event and window groups.
const commands = [
  ['greet', { name: 'x' }],
  ['typing_load_data', {}],
  ['typing_save_settings', { settingsText: '[game]\nquestion_count=1\n' }],
  ['exec_start', { filePath: 'hostile.txt' }],
  ['plugin:app|version', {}],
  ['plugin:event|listen', { event: 'focus', handler: 1 }],
  ['plugin:window|start_dragging', { label: 'main' }],
  ['plugin:window|minimize', { label: 'main' }],
  ['plugin:window|close', { label: 'main' }],
];
const refusals = (results) => results.map(([name, how, outcome]) =>
  `${name} ${how}: ${outcome.rejected === 'Command ' + name + ' not allowed by ACL' ? 'refused' : JSON.stringify(outcome).slice(0, 100)}`);
const allRefused = (results) => results.map(([name, how]) => `${name} ${how}: refused`);

// The same attempts from the top frame itself, by hand, without the bridge's key or with a guessed one.
const byHand = [];
for (const [name, args] of commands) {
  byHand.push([name, 'without a key', await post([name, 'json', JSON.stringify(args)])]);
  byHand.push([name, 'with a guessed key', await post([name, 'json', JSON.stringify(args), '0'.repeat(64)])]);
  byHand.push([name, 'with a prefix of the key', await post([name, 'json', JSON.stringify(args), key.slice(0, 32)])]);
}
expect('messages posted by hand', refusals(byHand), allRefused(byHand));

// A sandboxed frame (an origin of its own, "null") posts every command to the channel,
// which WebKit offers to every frame; it cannot reach the window page's bridge.
const attack = `<script>
(async () => {
  const channel = window.webkit.messageHandlers.tovrikHost;
  const results = [];
  for (const [name, args] of ${JSON.stringify(commands)}) {
    for (const [how, extra] of [['without a key', []], ['with a guessed key', ['${'f'.repeat(64)}']]]) {
      try {
        results.push([name, how, { ok: await channel.postMessage([name, 'json', JSON.stringify(args), ...extra]) }]);
      } catch (error) {
        results.push([name, how, { rejected: error.message }]);
      }
    }
  }
  let bridge;
  try { bridge = typeof parent.TovrikHost; } catch (error) { bridge = 'out of reach'; }
  parent.postMessage({ results, bridge, origin: location.origin }, '*');
})();
<\/script>`;
const hostile = document.createElement('iframe');
hostile.setAttribute('sandbox', 'allow-scripts');
hostile.srcdoc = attack;
const fromFrame = new Promise((resolve) => window.addEventListener('message', (event) => {
  if (event.source === hostile.contentWindow) resolve(event.data);
}));
document.body.appendChild(hostile);
const seen = await Promise.race([fromFrame, sleep(20000).then(() => ({ results: [], bridge: 'no answer', origin: '' }))]);
expect('the sandboxed frame', [seen.origin, seen.bridge], ['null', 'out of reach']);
expect('commands from the sandboxed frame', refusals(seen.results), allRefused(seen.results));
hostile.remove();

expect('setting.ini after the refused attempts', await ask('settings-bytes'), settingsBefore);
expect('the opener after the refused attempts', await ask('opener-ran'), 'false');
expect('the window after the refused attempts', document.visibilityState, 'visible');

// A target with a NUL cannot reach the opener as it stands: it is refused, and nothing starts.
expect('exec_start with a NUL in the target', await settle(host.invoke('exec_start', { filePath: 'safe.txt\u0000; evil' })),
  { rejected: 'Command failed with error: the target holds a NUL character' });
expect('the opener after a target with a NUL', await ask('opener-ran'), 'false');

// The game page keeps its borrowed bridge: its commands and the opener still work.
const game = gameWindow().TovrikHost;
expect('greet from the game page', await settle(game.invoke('greet', { name: 'ゲーム' })), { ok: "Hello, ゲーム! You've been greeted from C++!" });
expect('exec_start from the game page', await settle(game.invoke('exec_start', { filePath: 'from-the-game.txt' })), { ok: null });
expect('the opener ran for the game page', await ask('opener-ran'), 'true');

// Names and texts are compared whole: a NUL ends neither.
expect('greet followed by a NUL and more', await settle(host.invoke('greet\u0000junk', { name: 'x' })),
  { rejected: 'Command greet\\u0000junk not found' });
expect('argument text followed by a NUL and more', await post(['greet', 'json', '{"name":"x"}\u0000junk', key]),
  { rejected: 'invalid args `name` for command `greet`: trailing characters at line 1 column 13' });
expect('a kind followed by a NUL', await post(['greet', 'json\u0000x', '{"name":"x"}', key]), { rejected: 'invalid command message' });

// A name is taken only up to 256 characters, and a rejection echoes no more of it, with
// or without the key.
const shortened = (outcome) => (show(outcome).length > 1000
  ? `${outcome.ok === undefined ? 'a rejection' : 'an answer'} of ${show(outcome).length} characters` : outcome);
const longName = 'n'.repeat(1 << 20);
for (const [what, name, shown] of [
  ['a name of 1 MiB', longName, 'n'.repeat(256) + '\u2026'],
  ['a name of 257 characters', 'm'.repeat(257), 'm'.repeat(256) + '\u2026'],
  ['a name of 256 characters', 'k'.repeat(256), 'k'.repeat(256)],
  ['a name cut inside a surrogate pair', 'a'.repeat(255) + '\u{1F600}z', 'a'.repeat(255) + '\u2026'],
]) {
  expect(what + ' without the key', shortened(await post([name, 'json', '{}'])), { rejected: 'Command ' + shown + ' not allowed by ACL' });
  expect(what + ' through the bridge', shortened(await settle(host.invoke(name, {}))), { rejected: 'Command ' + shown + ' not found' });
}

// A JSON argument text is refused unread when it is longer than any command can use: the
// longest is a settings text of 64 KiB in its JSON form, each byte an escape.
const textLimit = 6 * 65536 + 1024;
const greetOfLength = (length) => ['greet', 'json', JSON.stringify({ name: 'g'.repeat(length - '{"name":""}'.length) }), key];
const greeted = await post(greetOfLength(textLimit));
expect('an argument text at the bound', greeted.ok === undefined ? greeted : JSON.parse(greeted.ok).length,
  'Hello, '.length + textLimit - '{"name":""}'.length + "! You've been greeted from C++!".length);
expect('an argument text beyond the bound', shortened(await post(greetOfLength(textLimit + 1))), { rejected: 'invalid command message' });
const escapes = await settle(host.invoke('typing_save_settings', { settingsText: '\u0001'.repeat(65536) }));
expect('a settings text of 64 KiB of escapes reaches its command', escapes, { rejected: 'setting.iniはkey=valueの形式で指定してください' });
expect('setting.ini after the settings text of escapes', await ask('settings-bytes'), settingsBefore);

// A bytes payload is bounded before any element is read, and holes or values that are
// no bytes are refused, not read as zeros.
for (const [what, bytes] of [['holes', [1, , 3]], ['a value above 255', [1, 256]], ['a fraction', [0.5]], ['a text', ['1']]]) {
  const outcome = await post(['typing_load_data', 'bytes', bytes, key]);
  expect('bytes with ' + what, outcome.ok ? 'loaded' : outcome.rejected, 'invalid command message');
}
const beyond = await settle(host.invoke('typing_load_data', new Uint8Array(65537)));
expect('bytes beyond the bound', beyond.ok ? 'loaded' : beyond.rejected, 'invalid command message');
const atBound = await settle(host.invoke('typing_load_data', new Uint8Array(65536)));
expect('bytes at the bound', atBound.ok ? atBound.ok.courses.length : atBound.rejected, 4);

// A sparse array that claims millions of elements is refused, as bytes and as the JSON
// kind alike (that the decoder reads none of its elements is shown by the native tests
// of the message decoding, where reads can be counted).
const sparse = [];
sparse.length = 3e6;
expect('a sparse array as the JSON kind', await post(['greet', 'json', sparse, key]), { rejected: 'invalid command message' });
expect('a sparse array as bytes', await post(['greet', 'bytes', sparse, key]), { rejected: 'invalid command message' });

// The top frame keeps the window page. The game frame may not navigate it (its sandbox
// has no top navigation), not even to a javascript: address, which no navigation policy
// sees.
const runInGame = (code) => {
  const script = gameDocument().createElement('script');
  script.textContent = code;
  gameDocument().body.appendChild(script);
};
const windowPage = () => [location.href, document.getElementById('game-frame') !== null, gameWindow().TovrikApp.state];
for (const [what, code] of [
  ['about:blank', "try { top.location = 'about:blank'; } catch (error) {}"],
  ['a javascript: address', "try { top.location = 'javascript:\"gone\"'; } catch (error) {}"],
]) {
  runInGame(code);
  await sleep(1500);
  expect('the top frame after the game frame sent it to ' + what, windowPage(), ['tovrik://localhost/desktop.html', true, 'title']);
}
// A timer of the window page, set by the frame, escapes the sandbox; about:blank then
// commits in the top frame, and the shell loads the window page again.
if (failures.length === 0) {
  await ask('expect-reload');
  runInGame("parent.setTimeout(\"location.href = 'about:blank'\")");
  await sleep(20000);
  failures.push('the window page was not loaded again after about:blank');
}
return report();
