// The lines the texts of both pages take at 96 dpi, screen by screen (text-lines.js),
// with the data of text-lines-data/: one line for every drawn text not named here.
const countLabel = '#typing_settings_form > div.settings_row:nth-of-type(4) > label.settings_field';
const linesAt96 = Object.freeze({
  // "出題数" over its note "ランダム時のみ", a block of its own.
  'the settings dialog': Object.freeze({ [countLabel]: 2 }),
  'the settings dialog with its error': Object.freeze({ [countLabel]: 2 }),
  'a question': Object.freeze({}),
  // The description, a blank line and the explanation's three lines.
  'the explanation': Object.freeze({ '#typing_description': 4 }),
  'the result screen': Object.freeze({}),
});
