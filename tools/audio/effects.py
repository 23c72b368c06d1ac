"""The game's effect sounds and key clicks. Each function returns mono samples of about
the length its cue needs; `EFFECTS` lists them with their rate and length."""
import numpy as np

import dsp
import instruments as ins
from dsp import midi_hz


def _buffer(seconds, sr):
    return np.zeros(int(round(seconds * sr)))


def _add(out, x, at, sr, gain=1.0):
    start = int(round(at * sr))
    k = min(len(x), len(out) - start)
    if k > 0:
        out[start:start + k] += gain * x[:k]


def _room(x, sr, seconds, wet, seed):
    ir = dsp.impulse_response(seconds, sr, seed, bright=7000)
    y = dsp.reverb(x, ir, wet)[0, :len(x)]
    return y


def _finish(x, sr, seconds, peak=0.8, room=None, seed=1):
    """Cuts to length with a short fade, adds the room and sets the peak level."""
    out = np.zeros(int(round(seconds * sr)))
    k = min(len(x), len(out))
    out[:k] = x[:k]
    if room:
        out = _room(out, sr, room[0], room[1], seed)
    out = dsp.fade(out, sr, fade_in=0.0005, fade_out=min(0.08, seconds / 6))
    return out / (np.max(np.abs(out)) or 1.0) * peak


def chime(note, seconds, sr, decay=0.5):
    """A bright bell: harmonic partials, the upper ones fading first."""
    n = int(seconds * sr)
    t = np.arange(n) / sr
    f = midi_hz(note)
    x = np.zeros(n)
    for ratio, amp, d in ((1, 1.0, 1.0), (2, 0.6, 0.55), (3, 0.35, 0.35), (4.01, 0.2, 0.25), (5.98, 0.1, 0.15)):
        if f * ratio < sr * 0.45:
            x += amp * np.sin(2 * np.pi * f * ratio * t) * np.exp(-t / (decay * d))
    return x * np.minimum(1, t / 0.0015)


def blip(freq, seconds, sr, decay=0.08, square=0.0):
    n = int(seconds * sr)
    t = np.arange(n) / sr
    tone = (1 - square) * np.sin(2 * np.pi * freq * t) + square * dsp.lowpass(dsp.square(freq, n, sr), 5000, sr)
    return tone * dsp.perc(n, sr, decay, attack=0.002)


def brass(note, seconds, sr, bend=0.0, cutoff=2600.0):
    n = int(seconds * sr)
    t = np.arange(n) / sr
    f = midi_hz(note) * 2 ** (bend * t / max(seconds, 1e-3) / 12)
    x = 0.5 * dsp.saw(f, n, sr) + 0.5 * dsp.saw(f * 1.004, n, sr, start=0.3)
    x = dsp.lowpass(x, cutoff, sr)
    return x * dsp.adsr(n, sr, 0.02, 0.3, 0.7, min(0.3, seconds / 3))


def whoosh(seconds, sr, seed, up=True):
    n = int(seconds * sr)
    noise = np.random.RandomState(seed).randn(n)
    lo, hi = (400.0, 9000.0) if up else (9000.0, 300.0)
    x = dsp.sweep_lowpass(noise, lo, hi, sr)
    shape = np.sin(np.pi * np.linspace(0, 1, n)) ** 2
    return x * shape * 0.4


# ---- effects ----

def type_ok(sr):
    out = _buffer(1.7, sr)
    _add(out, chime(88, 1.7, sr, 0.45), 0.0, sr, 0.8)   # E6
    _add(out, chime(95, 1.6, sr, 0.55), 0.07, sr, 0.9)  # B6
    return _finish(out, sr, 1.7, room=(1.2, 0.25), seed=3)


def game_over(sr):
    out = _buffer(2.5, sr)
    for i, note in enumerate((67, 63, 60)):             # G4 Eb4 C4, falling
        _add(out, brass(note, 0.34, sr), i * 0.28, sr, 0.8)
    # the last chord sags and dies away while the room still rings
    _add(out, brass(55, 1.2, sr, bend=-5, cutoff=1800), 0.84, sr, 0.9)
    _add(out, brass(48, 1.2, sr, bend=-5, cutoff=1200), 0.84, sr, 0.7)
    return _finish(out, sr, 2.5, room=(1.6, 0.3), seed=4)


def game_over2(sr):
    n = int(0.9 * sr)
    t = np.arange(n) / sr
    freq = 220 * 2 ** (-t * 2.5)
    x = dsp.lowpass(dsp.saw(freq, n, sr), 1400, sr) * dsp.perc(n, sr, 0.2, attack=0.005)
    x += 0.8 * ins.kick(sr, punch=0.6, length=0.9)[:n]
    return _finish(x, sr, 0.9, room=(0.8, 0.2), seed=5)


def game_clear(sr):
    out = _buffer(3.3, sr)
    for i, note in enumerate((72, 76, 79, 84, 88)):     # C major rising
        _add(out, brass(note, 0.22, sr, cutoff=4200), i * 0.09, sr, 0.5)
        _add(out, chime(note + 12, 0.8, sr, 0.3), i * 0.09, sr, 0.3)
    for note in (72, 76, 79, 84):
        _add(out, brass(note, 2.2, sr, cutoff=3800), 0.5, sr, 0.35)
    for note in (96, 100, 103):
        _add(out, chime(note, 2.6, sr, 0.8), 0.5, sr, 0.25)
    _add(out, ins.snare(sr), 0.5, sr, 0.6)
    _add(out, ins.kick(sr), 0.5, sr, 0.7)
    return _finish(out, sr, 3.3, room=(2.2, 0.35), seed=6)


def game_alert_time(sr):
    out = _buffer(1.5, sr)
    _add(out, blip(880, 0.6, sr, 0.25), 0.0, sr, 0.6)
    _add(out, blip(659.25, 0.9, sr, 0.3), 0.3, sr, 0.6)
    return _finish(out, sr, 1.5, peak=0.55, room=(1.0, 0.25), seed=7)


def game_alert_time2(sr):
    n = int(1.1 * sr)
    t = np.arange(n) / sr
    x = np.sin(2 * np.pi * 440 * t) * (0.6 + 0.4 * np.sin(2 * np.pi * 7 * t)) * dsp.perc(n, sr, 0.3, attack=0.03)
    return _finish(x, sr, 1.1, peak=0.45, seed=8)


def game_result(sr):
    out = _buffer(1.1, sr)
    for note in (67, 72, 76):
        _add(out, ins.epiano(note, 0.3, sr), 0.0, sr, 0.5)
    _add(out, chime(91, 1.0, sr, 0.3), 0.0, sr, 0.5)
    return _finish(out, sr, 1.1, room=(1.0, 0.3), seed=9)


def game_result2(sr):
    out = _buffer(1.1, sr)
    for i, note in enumerate((84, 88, 91, 96, 100)):
        _add(out, chime(note, 0.7, sr, 0.18), i * 0.05, sr, 0.4)
    return _finish(out, sr, 1.1, peak=0.6, room=(1.0, 0.3), seed=10)


def info_announce(sr):
    out = _buffer(1.1, sr)
    _add(out, chime(84, 1.1, sr, 0.22), 0.0, sr, 0.6)   # C6
    _add(out, chime(91, 0.98, sr, 0.22), 0.12, sr, 0.6)  # G6
    return _finish(out, sr, 1.1, peak=0.65, room=(0.9, 0.25), seed=11)


def info_save(sr):
    out = _buffer(1.8, sr)
    for i, note in enumerate((79, 76, 84)):
        _add(out, ins.epiano(note, 0.4, sr), i * 0.14, sr, 0.6)
    _add(out, chime(96, 1.4, sr, 0.5), 0.3, sr, 0.3)
    return _finish(out, sr, 1.8, peak=0.7, room=(1.4, 0.3), seed=12)


def quest_appear(sr):
    out = _buffer(0.9, sr)
    _add(out, whoosh(0.35, sr, 13), 0.0, sr, 0.8)
    _add(out, blip(1567.98, 0.5, sr, 0.1), 0.28, sr, 0.5)
    _add(out, blip(2093.0, 0.5, sr, 0.1), 0.34, sr, 0.35)
    return _finish(out, sr, 0.9, peak=0.65, room=(0.8, 0.2), seed=13)


def select_item(sr):
    out = _buffer(3.1, sr)
    _add(out, blip(1318.5, 0.4, sr, 0.12, square=0.3), 0.0, sr, 0.6)
    _add(out, blip(1975.5, 0.6, sr, 0.2, square=0.3), 0.08, sr, 0.6)
    _add(out, chime(95, 2.5, sr, 0.7), 0.08, sr, 0.25)
    return _finish(out, sr, 3.1, peak=0.7, room=(2.6, 0.45), seed=14)


def select_mode(sr):
    out = _buffer(2.9, sr)
    _add(out, whoosh(0.9, sr, 15), 0.0, sr, 0.7)
    for note in (74, 78, 81, 86):                         # D major hit
        _add(out, brass(note, 1.4, sr, cutoff=3500), 0.8, sr, 0.3)
    _add(out, ins.kick(sr), 0.8, sr, 0.6)
    return _finish(out, sr, 2.9, room=(2.2, 0.35), seed=15)


def start(sr):
    out = _buffer(1.0, sr)
    for note in (72, 79, 84, 88):
        _add(out, brass(note, 0.7, sr, cutoff=5000), 0.0, sr, 0.3)
    _add(out, ins.snare(sr, bright=1.3), 0.0, sr, 0.7)
    _add(out, ins.kick(sr, punch=1.3), 0.0, sr, 0.8)
    return _finish(out, sr, 1.0, room=(0.9, 0.3), seed=16)


def start2(sr):
    out = _buffer(1.6, sr)
    _add(out, ins.noise_riser(0.2, sr, seed=17) * 2, 0.0, sr, 0.5)
    _add(out, ins.kick(sr, punch=1.5, length=1.0), 0.18, sr, 0.9)
    _add(out, chime(96, 1.3, sr, 0.4), 0.18, sr, 0.25)
    return _finish(out, sr, 1.6, room=(1.6, 0.4), seed=17)


def start_count(sr):
    out = _buffer(1.0, sr)
    _add(out, blip(880, 0.5, sr, 0.09, square=0.25), 0.0, sr, 0.8)
    return _finish(out, sr, 1.0, peak=0.7, room=(0.8, 0.25), seed=18)


def start_count2(sr):
    out = _buffer(1.0, sr)
    _add(out, blip(1760, 0.5, sr, 0.06), 0.0, sr, 0.8)
    _add(out, blip(2637, 0.5, sr, 0.04), 0.0, sr, 0.3)
    return _finish(out, sr, 1.0, peak=0.7, room=(0.8, 0.25), seed=19)


def title_enter(sr):
    out = _buffer(2.2, sr)
    _add(out, whoosh(0.6, sr, 20), 0.0, sr, 0.6)
    for i, note in enumerate((62, 66, 69, 74, 78, 81, 86)):
        _add(out, ins.pluck(note + 12, 0.2, sr, cutoff=5000, decay=0.15), i * 0.05, sr, 0.5)
    for note in (74, 78, 81):
        _add(out, chime(note + 12, 1.6, sr, 0.5), 0.38, sr, 0.3)
    return _finish(out, sr, 2.2, room=(1.8, 0.35), seed=20)


def title_return(sr):
    out = _buffer(1.1, sr)
    _add(out, whoosh(0.7, sr, 21, up=False), 0.0, sr, 0.8)
    _add(out, chime(79, 0.8, sr, 0.25), 0.15, sr, 0.3)
    _add(out, chime(74, 0.7, sr, 0.25), 0.28, sr, 0.3)
    return _finish(out, sr, 1.1, peak=0.65, room=(1.0, 0.3), seed=21)


def type_combo(sr):
    out = _buffer(3.4, sr)
    for i, note in enumerate((84, 88, 91, 96, 100, 103, 108)):
        _add(out, chime(note, 1.5, sr, 0.35), i * 0.055, sr, 0.35)
    _add(out, whoosh(0.5, sr, 22), 0.0, sr, 0.3)
    for note in (96, 100, 103):
        _add(out, chime(note, 3.0, sr, 1.0), 0.4, sr, 0.15)
    return _finish(out, sr, 3.4, room=(2.8, 0.4), seed=22)


def type_combo2(sr):
    out = _buffer(1.1, sr)
    _add(out, chime(100, 1.0, sr, 0.3), 0.0, sr, 0.6)    # E7
    _add(out, blip(2637, 0.3, sr, 0.05, square=0.3), 0.0, sr, 0.3)
    return _finish(out, sr, 1.1, peak=0.7, room=(1.0, 0.3), seed=23)


def system_cancel(sr):
    out = _buffer(4.5, sr)
    _add(out, ins.epiano(76, 0.3, sr, bright=0.6), 0.0, sr, 0.6)   # E5
    _add(out, ins.epiano(69, 0.6, sr, bright=0.6), 0.16, sr, 0.6)  # A4
    return _finish(out, sr, 4.5, peak=0.6, room=(4.0, 0.55), seed=24)


def system_save(sr):
    out = _buffer(1.7, sr)
    _add(out, ins.epiano(72, 0.3, sr), 0.0, sr, 0.6)    # C5
    _add(out, ins.epiano(79, 0.8, sr), 0.12, sr, 0.6)   # G5
    _add(out, chime(91, 1.2, sr, 0.4), 0.12, sr, 0.2)
    return _finish(out, sr, 1.7, peak=0.7, room=(1.4, 0.3), seed=25)


# ---- key clicks: a contact tick, the plastic body of the key cap, and the bottom-out ----

def key_click(sr, seconds, seed, body_hz, body_q, tick_hz, thock_hz, tail=None):
    rng = np.random.RandomState(seed)
    n = int(seconds * sr)
    t = np.arange(n) / sr
    noise = rng.randn(n)
    tick = dsp.highpass(noise, tick_hz, sr) * dsp.perc(n, sr, 0.0015, attack=0.0002)
    body = dsp.resonator(noise, body_hz, body_q, sr) * dsp.perc(n, sr, 0.018, attack=0.0008)
    bottom = np.zeros(n)
    delay = int(0.009 * sr)
    bottom[delay:] = (dsp.resonator(rng.randn(n - delay), thock_hz, 6, sr) *
                      dsp.perc(n - delay, sr, 0.03, attack=0.001))
    thump = np.sin(2 * np.pi * thock_hz / 3 * t) * dsp.perc(n, sr, 0.02, attack=0.001)
    x = 0.6 * tick + 1.0 * body + 0.8 * bottom + 0.4 * thump
    if tail:
        x = _room(x, sr, tail[0], tail[1], seed)
    return _finish(x, sr, seconds, peak=0.8, seed=seed)


def keyboard(sr):
    return key_click(sr, 0.3, 31, body_hz=2400, body_q=8, tick_hz=5000, thock_hz=900)


def keyboard2(sr):
    return key_click(sr, 0.3, 32, body_hz=1700, body_q=6, tick_hz=4000, thock_hz=650)


def keyboard3(sr):
    return key_click(sr, 0.3, 33, body_hz=3100, body_q=10, tick_hz=6500, thock_hz=1200)


def keyboard4(sr):
    return key_click(sr, 1.0, 34, body_hz=1200, body_q=5, tick_hz=3500, thock_hz=420, tail=(0.7, 0.25))


def keyboard5(sr):
    # the wide key: a lower clack with a short rattle of its stabiliser
    x = key_click(sr, 1.0, 35, body_hz=900, body_q=4, tick_hz=3000, thock_hz=320, tail=(0.8, 0.3))
    n = len(x)
    rattle = np.zeros(n)
    start = int(0.012 * sr)
    rattle[start:] = dsp.bandpass(np.random.RandomState(36).randn(n - start), 2000, 6000, sr) * \
        dsp.perc(n - start, sr, 0.008, attack=0.0005)
    y = x + 0.25 * rattle
    return y / np.max(np.abs(y)) * 0.8


# asset name: (function, sample rate, length in seconds, folder)
EFFECTS = {
    'game_alert_time': (game_alert_time, 44100, 1.5, 'Src-Sound'),
    'game_alert_time2': (game_alert_time2, 44100, 1.1, 'Src-Sound'),
    'game_clear': (game_clear, 44100, 3.3, 'Src-Sound'),
    'game_over': (game_over, 48000, 2.5, 'Src-Sound'),
    'game_over2': (game_over2, 44100, 0.9, 'Src-Sound'),
    'game_result': (game_result, 44100, 1.1, 'Src-Sound'),
    'game_result2': (game_result2, 44100, 1.1, 'Src-Sound'),
    'info_announce': (info_announce, 44100, 1.1, 'Src-Sound'),
    'info_save': (info_save, 44100, 1.8, 'Src-Sound'),
    'keyboard': (keyboard, 48000, 0.3, 'Src-Sound/key'),
    'keyboard2': (keyboard2, 48000, 0.3, 'Src-Sound/key'),
    'keyboard3': (keyboard3, 48000, 0.3, 'Src-Sound/key'),
    'keyboard4': (keyboard4, 48000, 1.0, 'Src-Sound'),
    'keyboard5': (keyboard5, 44100, 1.0, 'Src-Sound'),
    'quest_appear': (quest_appear, 44100, 0.9, 'Src-Sound'),
    'select_item': (select_item, 44100, 3.1, 'Src-Sound'),
    'select_mode': (select_mode, 44100, 2.9, 'Src-Sound'),
    'start': (start, 48000, 1.0, 'Src-Sound'),
    'start2': (start2, 48000, 1.6, 'Src-Sound'),
    'start_count': (start_count, 44100, 1.0, 'Src-Sound'),
    'start_count2': (start_count2, 44100, 1.0, 'Src-Sound'),
    'title_enter': (title_enter, 44100, 2.2, 'Src-Sound'),
    'title_return': (title_return, 44100, 1.1, 'Src-Sound'),
    'type_combo': (type_combo, 44100, 3.4, 'Src-Sound'),
    'type_combo2': (type_combo2, 44100, 1.1, 'Src-Sound'),
    'type_ok': (type_ok, 44100, 1.7, 'Src-Sound'),
    'system_cancel': (system_cancel, 44100, 4.5, 'Src-Sound'),
    'system_save': (system_save, 44100, 1.7, 'Src-Sound'),
}
