// Node's side of the load benchmark, the same work as the store's load command: read the
// four course files and setting.ini, parse the four, build the answer object and
// stringify it. Prints the median and the best time of one round in milliseconds and the
// answer's length in UTF-8 bytes, as JSON.
'use strict';
const fs = require('fs');
const path = require('path');

const [dir, rounds, ...names] = process.argv.slice(2);

function round() {
  const courses = names.map((file) => ({ file, course: JSON.parse(fs.readFileSync(path.join(dir, file), 'utf8')) }));
  const settingsText = fs.readFileSync(path.join(dir, 'setting.ini'), 'utf8');
  return Buffer.byteLength(JSON.stringify({ course: courses[0].course, courses, settingsText }));
}

let length = 0;
for (let i = 0; i < 5; i++) length = round();
const times = [];
for (let i = 0; i < Number(rounds); i++) {
  const start = process.hrtime.bigint();
  round();
  times.push(Number(process.hrtime.bigint() - start) / 1e6);
}
times.sort((a, b) => a - b);
console.log(JSON.stringify({ median: times[times.length >> 1], best: times[0], length }));
