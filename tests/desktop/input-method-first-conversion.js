// A fresh window with the real input method on by default (its helpers in
// input-method-keys.js): the page gives the field the focus as the title appears, and a
// reading typed at once and converted shows its candidate window under the
// composition. Nothing here waits for the input method or the web view before the
// keys go, so the composition starts before the web view has told any caret.
field().focus();
await xdotool('type', '--delay', '30', 'handoutai');
if (!await composing('はんどうたい')) return report();
await checkConversion();
await dropConversion();
return report();
