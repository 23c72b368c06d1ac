'use strict';
// The generated sound and music files: format, length, rate, that each one sounds,
// that effects keep headroom and decay before they end, and that the files played in a
// loop join themselves without a jump or a tick.
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { execFileSync } = require('node:child_process');

const DIST = path.resolve(__dirname, '../../dist');

// asset: [path, seconds, sample rate]
const FILES = {
  Factorial: ['Src-Music/Factorial.mp3', 154, 44100],
  Nova_Logos_Loop: ['Src-Music/Nova_Logos_Loop.mp3', 14.8, 44100],
  Nova_Logos: ['Src-Music/Nova_Logos.mp3', 157, 44100],
  Sterile_Body_Loop: ['Src-Music/Sterile_Body_Loop.mp3', 10.7, 44100],
  Sterile_Body: ['Src-Music/Sterile_Body.mp3', 108, 44100],
  Synthtic_Think_Loop: ['Src-Music/Synthtic_Think_Loop.mp3', 16.0, 44100],
  Synthtic_Think: ['Src-Music/Synthtic_Think.mp3', 132, 44100],
  Virus_Entry: ['Src-Music/Virus_Entry.mp3', 255, 44100],
  game_alert_time: ['Src-Sound/game_alert_time.mp3', 1.5, 44100],
  game_alert_time2: ['Src-Sound/game_alert_time2.mp3', 1.1, 44100],
  game_clear: ['Src-Sound/game_clear.mp3', 3.3, 44100],
  game_over: ['Src-Sound/game_over.mp3', 2.4, 48000],
  game_over2: ['Src-Sound/game_over2.mp3', 0.8, 44100],
  game_result: ['Src-Sound/game_result.mp3', 1.1, 44100],
  game_result2: ['Src-Sound/game_result2.mp3', 1.1, 44100],
  info_announce: ['Src-Sound/info_announce.mp3', 1.0, 44100],
  info_save: ['Src-Sound/info_save.mp3', 1.8, 44100],
  keyboard: ['Src-Sound/key/keyboard.mp3', 0.3, 48000],
  keyboard2: ['Src-Sound/key/keyboard2.mp3', 0.3, 48000],
  keyboard3: ['Src-Sound/key/keyboard3.mp3', 0.3, 48000],
  keyboard4: ['Src-Sound/keyboard4.mp3', 1.0, 48000],
  keyboard5: ['Src-Sound/keyboard5.mp3', 1.0, 44100],
  quest_appear: ['Src-Sound/quest_appear.mp3', 0.9, 44100],
  select_item: ['Src-Sound/select_item.mp3', 3.1, 44100],
  select_mode: ['Src-Sound/select_mode.mp3', 2.9, 44100],
  start: ['Src-Sound/start.mp3', 1.0, 48000],
  start2: ['Src-Sound/start2.mp3', 1.6, 48000],
  start_count: ['Src-Sound/start_count.mp3', 1.0, 44100],
  start_count2: ['Src-Sound/start_count2.mp3', 1.0, 44100],
  title_enter: ['Src-Sound/title_enter.mp3', 2.2, 44100],
  title_return: ['Src-Sound/title_return.mp3', 1.1, 44100],
  type_combo: ['Src-Sound/type_combo.mp3', 3.4, 44100],
  type_combo2: ['Src-Sound/type_combo2.mp3', 1.1, 44100],
  type_ok: ['Src-Sound/type_ok.mp3', 1.7, 44100],
  system_cancel: ['Src-Sound/system_cancel.wav', 4.5, 44100],
  system_save: ['Src-Sound/system_save.mp3', 1.7, 44100],
};
const LOOPED = ['Factorial', 'Virus_Entry', 'Nova_Logos_Loop', 'Sterile_Body_Loop', 'Synthtic_Think_Loop'];

function probe(file) {
  const out = execFileSync('ffprobe', ['-v', 'error', '-show_entries',
    'stream=codec_name,sample_rate,channels,sample_fmt', '-of', 'json', file], { encoding: 'utf8' });
  return JSON.parse(out).streams[0];
}

// Decodes the first channel to 32-bit float samples the way the browser does (encoder
// delay and padding removed), resampled to `rate` when one is given. Files are decoded
// once per rate: several checks read the same sounds.
const decoded = new Map();
function decode(file, rate) {
  const key = `${file}@${rate || 'native'}`;
  if (!decoded.has(key)) {
    const resample = rate ? ['-ar', String(rate)] : [];
    const raw = execFileSync('ffmpeg', ['-v', 'error', '-i', file, '-af', 'pan=mono|c0=c0', ...resample,
      '-f', 'f32le', '-'], { maxBuffer: 256 * 1024 * 1024 });
    decoded.set(key, new Float32Array(raw.buffer, raw.byteOffset, raw.length / 4));
  }
  return decoded.get(key);
}

function readConfig() {
  const text = fs.readFileSync(path.join(DIST, 'App-Typing', 'typing-audio-config.js'), 'utf8');
  return JSON.parse(text.replace(/^window\.TypingAudioConfig = /, '').replace(/;\s*$/, ''));
}

const dB = (level) => 20 * Math.log10(Math.max(level, 1e-12));

// Running sums of squares, so that the RMS of any stretch costs two look-ups.
function squareSums(samples) {
  const sums = new Float64Array(samples.length + 1);
  for (let i = 0; i < samples.length; i += 1) sums[i + 1] = sums[i] + samples[i] * samples[i];
  return sums;
}

// The loudest RMS of a window of `size` samples that starts within [from, to).
function loudestWindow(sums, size, from = 0, to = sums.length - size) {
  let best = 0;
  for (let i = Math.max(0, from); i < Math.min(to, sums.length - size); i += 1) {
    best = Math.max(best, sums[i + size] - sums[i]);
  }
  return Math.sqrt(best / size);
}

// Eighth-order Butterworth high-pass: four biquads of the audio cookbook in a row.
function highpass(samples, rate, cutoff) {
  let x = Float64Array.from(samples);
  for (const q of [0.5098, 0.6013, 0.9000, 2.5629]) {
    const w = 2 * Math.PI * cutoff / rate;
    const alpha = Math.sin(w) / (2 * q);
    const cos = Math.cos(w);
    const a0 = 1 + alpha;
    const b0 = (1 + cos) / 2 / a0;
    const b1 = -(1 + cos) / a0;
    const a1 = -2 * cos / a0;
    const a2 = (1 - alpha) / a0;
    const y = new Float64Array(x.length);
    let x1 = 0; let x2 = 0; let y1 = 0; let y2 = 0;
    for (let i = 0; i < x.length; i += 1) {
      y[i] = b0 * x[i] + b1 * x1 + b0 * x2 - a1 * y1 - a2 * y2;
      x2 = x1; x1 = x[i]; y2 = y1; y1 = y[i];
    }
    x = y;
  }
  return x;
}

function rms(samples, from = 0, to = samples.length) {
  let sum = 0;
  for (let i = from; i < to; i += 1) sum += samples[i] * samples[i];
  return Math.sqrt(sum / Math.max(1, to - from));
}

// The step between neighbouring samples that the given share of all steps stays below.
function stepPercentile(samples, share) {
  const bins = new Uint32Array(2001);
  for (let i = 1; i < samples.length; i += 1) {
    bins[Math.min(2000, Math.round(Math.abs(samples[i] - samples[i - 1]) * 1000))] += 1;
  }
  let seen = 0;
  for (let b = 0; b < bins.length; b += 1) {
    seen += bins[b];
    if (seen >= share * (samples.length - 1)) return b / 1000;
  }
  return 2;
}

test('every sound file of the configuration is here, with the shipped paths', () => {
  const config = readConfig();
  assert.deepEqual(config.assets, Object.fromEntries(Object.entries(FILES).map(([name, [file]]) => [name, file])));
  const onDisk = ['Src-Sound', 'Src-Music'].flatMap((folder) =>
    fs.readdirSync(path.join(DIST, folder), { recursive: true })
      .filter((entry) => /\.(mp3|wav)$/.test(entry)).map((entry) => `${folder}/${entry}`));
  assert.deepEqual(onDisk.sort(), Object.values(FILES).map(([file]) => file).sort(), 'no other sound files');
});

test('each file has its format, rate and length, and sounds', () => {
  for (const [name, [file, seconds, rate]] of Object.entries(FILES)) {
    const full = path.join(DIST, file);
    const stream = probe(full);
    if (name === 'system_cancel') {
      assert.deepEqual([stream.codec_name, stream.channels], ['pcm_s16le', 1], name);
    } else {
      assert.equal(stream.codec_name, 'mp3', name);
    }
    assert.equal(Number(stream.sample_rate), rate, `${name}: sample rate`);
    const samples = decode(full);
    const length = samples.length / rate;
    const tolerance = Math.max(0.12, seconds * 0.05);
    assert.ok(Math.abs(length - seconds) <= tolerance, `${name}: ${length.toFixed(3)} s, about ${seconds} s expected`);
    const peak = samples.reduce((max, v) => Math.max(max, Math.abs(v)), 0);
    assert.ok(peak > 0.3 && peak <= 1, `${name}: peak ${peak.toFixed(3)}`);
    assert.ok(rms(samples) > 0.02, `${name}: not silent (rms ${rms(samples).toFixed(4)})`);
  }
});

test('the looped files join end to start without a jump or a gap', () => {
  for (const name of LOOPED) {
    const samples = decode(path.join(DIST, FILES[name][0]));
    const rate = FILES[name][2];
    const edge = Math.round(rate * 0.05);
    const whole = rms(samples);
    // the last and first 50 ms carry music at about the level of the rest: no silent padding
    assert.ok(rms(samples, samples.length - edge) > whole * 0.3, `${name}: sound up to its end`);
    assert.ok(rms(samples, 0, edge) > whole * 0.3, `${name}: sound from its start`);
    // the step across the seam is no larger than the ordinary steps between samples
    const ordinary = stepPercentile(samples, 0.999);
    const seam = Math.abs(samples[0] - samples[samples.length - 1]);
    assert.ok(seam <= ordinary, `${name}: seam step ${seam.toFixed(4)} against ${ordinary.toFixed(4)}`);
  }
});

// A special answer plays "combo" over "answer", so their layers start together too.
const SOUNDING_TOGETHER = [['answer', 'combo']];

test('the layers of each effect, summed at their configured gains, peak at or below -1 dBFS', () => {
  const config = readConfig();
  const options = config.effectOptions || {};
  const assetGains = (config.mix && config.mix.assets) || {};
  const groups = [...Object.keys(config.effects).map((effect) => [effect]), ...SOUNDING_TOGETHER];
  const over = [];
  // the audio context mixes at the rate of the output device: either of these
  for (const rate of [44100, 48000]) {
    for (const group of groups) {
      const layers = group.flatMap((effect) => config.effects[effect]).map((asset) => ({
        samples: decode(path.join(DIST, config.assets[asset]), rate),
        gain: (options[asset]?.gain ?? 1) * (assetGains[asset] ?? 1),
        offset: Math.round(((options[asset]?.delayMs) ?? 0) * rate / 1000),
      }));
      const sum = new Float64Array(Math.max(...layers.map((layer) => layer.offset + layer.samples.length)));
      for (const { samples, gain, offset } of layers) {
        for (let i = 0; i < samples.length; i += 1) sum[offset + i] += gain * samples[i];
      }
      const peak = sum.reduce((max, v) => Math.max(max, Math.abs(v)), 0);
      if (dB(peak) > -1) over.push(`${group.join(' + ')} at ${rate} Hz: ${dB(peak).toFixed(2)} dBFS`);
    }
  }
  assert.deepEqual(over, [], 'effects without headroom at effect volume 1');
});

test('every short sound has died away before its final 80 ms fade', () => {
  const cut = [];
  for (const [name, [file, , rate]] of Object.entries(FILES)) {
    if (!file.startsWith('Src-Sound/')) continue;
    const samples = decode(path.join(DIST, file));
    const loudest = dB(loudestWindow(squareSums(samples), Math.round(rate * 0.1)));
    const fadeStart = samples.length - Math.round(rate * 0.08);
    const before = dB(rms(samples, fadeStart - Math.round(rate * 0.02), fadeStart));
    if (before > loudest - 24 && before >= -50) {
      cut.push(`${name}: ${before.toFixed(1)} dB before the fade, loudest 100 ms ${loudest.toFixed(1)} dB`);
    }
  }
  assert.deepEqual(cut, [], 'sounds cut while still sounding');
});

test('the looped files have no high-frequency tick at their seam', () => {
  const ticks = [];
  for (const name of LOOPED) {
    const samples = decode(path.join(DIST, FILES[name][0]));
    const rate = FILES[name][2];
    // the end of the file played into its start, the seam `lead` samples in
    const lead = Math.round(rate * 0.2);
    const joined = new Float32Array(lead + samples.length);
    joined.set(samples.subarray(samples.length - lead));
    joined.set(samples, lead);
    // The decoder gives nothing above 17 kHz at this bit rate, so what sounds there at the
    // seam is the jump between the two edges of the file. Two edges coded apart always
    // differ by their coding noise, some 50 to 60 dB below the music; an edge coded
    // against silence instead of its neighbours jumps further and ticks.
    const size = 64;
    const burst = dB(loudestWindow(squareSums(highpass(joined, rate, 17000)), size, lead - 256 - size, lead + 256));
    const around = dB(rms(joined, lead - 2048, lead + 2048));
    if (burst - around > -47) {
      ticks.push(`${name}: ${burst.toFixed(1)} dB above 17 kHz at the seam, music around it ${around.toFixed(1)} dB`);
    }
  }
  assert.deepEqual(ticks, [], 'seams whose jump sounds less than 47 dB below the music');
});
