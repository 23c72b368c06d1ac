// The real input method's candidate window alone (its helpers in input-method-keys.js),
// for a text scaling: it sits under the composition in the screen's pixels. A reading is
// composed and committed first, as in the full scenario: a conversion that comes first
// after the field got the focus can show its list at the window's lower left corner,
// where the input method puts the window of a client that told it no caret yet, at
// every scaling alike.
await anthy();
await xdotool('type', '--delay', '30', 'handoutai');
if (!await composing('はんどうたい')) return report();
await pressReturn('that commits the reading');
await checkCandidateWindow();
return report();
