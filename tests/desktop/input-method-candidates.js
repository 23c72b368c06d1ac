// The real input method's candidate window alone (its helpers in input-method-keys.js),
// for a text scaling: it sits under the composition in the screen's pixels.
if (!await focusField()) return report();
await checkCandidateWindow();
await dropConversion();
return report();
