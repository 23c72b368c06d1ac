// The title screen was reached and the viewports (viewports.js before it) are checked.
return report();
