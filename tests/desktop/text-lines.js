// Shared part of the scaling scenarios (viewports.js and text-lines-at-96.js before it):
// whatever the desktop's text scaling, every text of both pages keeps the lines it
// takes at 96 dpi, on the title screen with the settings dialog open (as it opens, and
// with an error), during a question, on the explanation and on the result screen. The
// data folder holds text-lines-data/: one question of a fixed course, with a
// description and an explanation, asked in the study mode "question". The game is
// driven through the answer field's own events, so the same run serves X11 and Wayland.

// The path of an element from the nearest element with an id, as a selector.
const elementName = (element) => {
  const steps = [];
  for (let node = element; node && node.nodeType === Node.ELEMENT_NODE; node = node.parentElement) {
    if (node.id) {
      steps.unshift('#' + node.id);
      break;
    }
    const siblings = node.parentElement ? [...node.parentElement.children].filter((other) => other.tagName === node.tagName) : [node];
    const classes = [...node.classList].map((name) => '.' + name).join('');
    steps.unshift(node.tagName.toLowerCase() + classes + (siblings.length > 1 ? `:nth-of-type(${siblings.indexOf(node) + 1})` : ''));
  }
  return steps.join(' > ');
};

// Every drawn element that holds text of its own (form controls draw theirs on one
// line whatever their width, and an option's text is drawn by its select), with the
// number of lines its text takes: the boxes of the text nodes inside it, one line for
// each height at which boxes stand. Boxes of one line stand at the same height, give
// or take a fallback face's own metrics; the next line stands a line height lower.
const textLines = (doc) => {
  const found = {};
  const range = doc.createRange();
  for (const element of doc.body.querySelectorAll('*')) {
    if (['SCRIPT', 'STYLE', 'OPTION', 'SELECT', 'TEXTAREA', 'IFRAME'].includes(element.tagName)) continue;
    const own = [...element.childNodes].some((node) => node.nodeType === Node.TEXT_NODE && node.data.trim() !== '');
    if (!own || element.getClientRects().length === 0) continue;
    const style = doc.defaultView.getComputedStyle(element);
    const lineHeight = parseFloat(style.lineHeight) || 1.2 * parseFloat(style.fontSize);
    const middles = [];
    const walker = doc.createTreeWalker(element, NodeFilter.SHOW_TEXT);
    for (let node = walker.nextNode(); node; node = walker.nextNode()) {
      if (node.data.trim() === '') continue;
      range.selectNodeContents(node);
      for (const box of range.getClientRects()) {
        if (box.width > 0 && box.height > 0) middles.push(box.top + box.height / 2);
      }
    }
    middles.sort((a, b) => a - b);
    let lines = 0;
    let last = -Infinity;
    for (const middle of middles) {
      if (middle - last > lineHeight / 3) lines += 1;
      last = middle;
    }
    found[(doc === document ? 'window page ' : '') + elementName(element)] = { text: element.textContent.trim(), lines };
  }
  return found;
};

// Compares what both pages show now with the lines at 96 dpi of the screen WHAT: one
// line for every text that linesAt96[what] does not name.
const compareLines = (what) => {
  const now = { ...textLines(document), ...textLines(gameDocument()) };
  const expected = linesAt96[what];
  for (const [name, { text, lines }] of Object.entries(now)) {
    const at96 = name in expected ? expected[name] : 1;
    if (lines !== at96) {
      failures.push(`${scaling}, ${what}: ${name} "${text}" takes ${lines} line${lines === 1 ? '' : 's'}, ${at96} at 96 dpi`);
    }
  }
  for (const name of Object.keys(expected)) {
    if (!(name in now)) failures.push(`${scaling}, ${what}: no element ${name}, which has ${expected[name]} lines at 96 dpi`);
  }
};

// Transitions and animations that end (the low-time blink does not) have ended in both pages.
const still = () => [document, gameDocument()].every((doc) => doc.getAnimations().every((animation) =>
  animation.playState !== 'running' || animation.effect.getComputedTiming().iterations === Infinity));
const running = () => [document, gameDocument()].flatMap((doc) => doc.getAnimations())
  .filter((animation) => animation.playState === 'running').map((animation) => animation.animationName || animation.transitionProperty);
const holdStill = (what) => until(`${scaling}: ${what} to hold still`, still, 30000, running);

const gameElement = (id) => gameDocument().getElementById(id);
// A command typed into the answer field and its Enter, as the field's handlers see them.
const enter = (text) => {
  field().value = text;
  field().dispatchEvent(new KeyboardEvent('keyup', { key: 'Enter', bubbles: true }));
};
const stateIs = (state) => until(`${scaling}: the game state ${state}`, () => app().state === state, 90000, () => app().state);

await until(`${scaling}: the game page's fonts`, () => gameDocument().fonts.status === 'loaded', 30000);
gameElement('typing_settings_open').click();
if (!await until(`${scaling}: the settings dialog`, () => gameElement('typing_settings_dialog').open, 10000)) return report();
await holdStill('the settings dialog');
compareLines('the settings dialog');
// Random order with a count of 0: the help text asks for a count, and a save shows its error.
gameElement('settings_random').click();
gameElement('settings_count').value = '0';
gameElement('settings_count').dispatchEvent(new Event('input', { bubbles: true }));
gameElement('settings_save').click();
if (!await until(`${scaling}: the settings dialog's error`, () => gameElement('settings_error').textContent !== '', 10000)) return report();
await holdStill('the settings dialog with its error');
compareLines('the settings dialog with its error');
gameElement('settings_cancel').click();
if (!await until(`${scaling}: the title screen again`, () => !gameElement('typing_settings_dialog').open && app().state === 'title', 10000)) {
  return report();
}

enter('Enter');
if (!await stateIs('playing')) return report();
await holdStill('the question');
compareLines('a question');
field().value = 'handoutai';
field().dispatchEvent(new InputEvent('input', { bubbles: true, data: 'i', inputType: 'insertText' }));
if (!await stateIs('info')) return report();
await holdStill('the explanation');
compareLines('the explanation');
enter('');
if (!await stateIs('result')) return report();
await holdStill('the result screen');
compareLines('the result screen');
