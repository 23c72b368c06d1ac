#!/usr/bin/python3
"""Renders every sound and music file of the game into dist/ (Debian's python3 with
numpy and scipy; lame for MP3). Deterministic: the same sources give the same files.
The effect levels follow the layer gains of dist/App-Typing/typing-audio-config.js, so
a change of those gains wants the effects rendered again.

    /usr/bin/python3 tools/audio/generate.py [--out DIST] [NAME ...]
"""
import argparse
import multiprocessing
import os
import subprocess
import sys
import tempfile

import numpy as np
from scipy.io import wavfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

import effects  # noqa: E402
import headroom  # noqa: E402
import lame_tag  # noqa: E402
import music  # noqa: E402

ROOT = os.path.dirname(os.path.dirname(HERE))
MUSIC_KBPS = 80
EFFECT_KBPS = 112
WAV_ONLY = {'system_cancel'}
CONFIG = os.path.join(ROOT, 'dist', 'App-Typing', 'typing-audio-config.js')
# samples of a loop's own music coded around each of its edges (see lame_tag)
LOOP_LEAD = 2304
LOOP_TRAIL = 1152


def to_pcm16(x):
    return np.round(np.clip(x, -1.0, 1.0) * 32767.0).astype(np.int16)


def encode(wav_path, mp3_path, rate, stereo, kbps):
    command = ['lame', '--quiet', '--noreplaygain', '-q', '2', '-b', str(kbps), '--cbr',
               '-m', 'j' if stereo else 'm', '--resample', '%g' % (rate / 1000.0),
               wav_path, mp3_path]
    subprocess.run(command, check=True)


def write_mp3(samples, rate, stereo, kbps, target):
    """Samples (frames by channels) through a scratch WAV file into an MP3 file."""
    with tempfile.TemporaryDirectory(prefix='tovrik-audio-') as scratch:
        wav = os.path.join(scratch, 'input.wav')
        wavfile.write(wav, rate, to_pcm16(samples))
        encode(wav, target, rate, stereo, kbps)


def render_music(name, out_root):
    piece = music.pieces()[name]
    samples = music.render(piece)
    if piece.loop:
        # the loop's own end before it and its start after it, dropped again by the tag
        samples = np.concatenate([samples[:, -LOOP_LEAD:], samples, samples[:, :LOOP_TRAIL]], axis=1)
    target = os.path.join(out_root, 'Src-Music', name + '.mp3')
    os.makedirs(os.path.dirname(target), exist_ok=True)
    write_mp3(samples.T, piece.sr, True, MUSIC_KBPS, target)
    if piece.loop:
        with open(target, 'rb') as handle:
            data = lame_tag.widen_gapless(handle.read(), LOOP_LEAD, LOOP_TRAIL)
        with open(target, 'wb') as handle:
            handle.write(data)
    return target


def render_effect(name):
    function, rate, _length, _folder = effects.EFFECTS[name]
    return function(rate), rate


def write_effect(name, samples, rate, out_root):
    folder_path = os.path.join(out_root, effects.EFFECTS[name][3])
    os.makedirs(folder_path, exist_ok=True)
    if name in WAV_ONLY:
        target = os.path.join(folder_path, name + '.wav')
        wavfile.write(target, rate, to_pcm16(samples))
        return target
    target = os.path.join(folder_path, name + '.mp3')
    write_mp3(samples, rate, False, EFFECT_KBPS, target)
    return target


def effect_levels(rendered):
    """Each effect asset's level factor; the others keep their level."""
    config = headroom.read_config(CONFIG)
    layered = {asset for layers in config['effects'].values() for asset in layers}
    factors = headroom.scales(config, {name: rendered[name] for name in layered})
    return {name: factors.get(name, 1.0) for name in rendered}


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument('--out', default=os.path.join(ROOT, 'dist'), help='page folder to write into')
    parser.add_argument('names', nargs='*', help='asset names to render (default: all)')
    args = parser.parse_args()
    pieces = list(music.pieces())
    known = pieces + list(effects.EFFECTS)
    unknown = [name for name in args.names if name not in known]
    if unknown:
        parser.error('unknown asset: ' + ', '.join(unknown))
    wanted = args.names or known
    with multiprocessing.Pool(os.cpu_count() or 1) as pool:
        # the long pieces first, so the pool finishes together
        results = [pool.apply_async(render_music, (name, args.out)) for name in pieces if name in wanted]
        if any(name in effects.EFFECTS for name in wanted):
            # every effect is rendered: the level of one depends on those it sounds with
            rendered = dict(zip(effects.EFFECTS, pool.map(render_effect, list(effects.EFFECTS))))
            levels = effect_levels(rendered)
            results += [pool.apply_async(write_effect, (name, rendered[name][0] * levels[name], rendered[name][1],
                                                        args.out))
                        for name in effects.EFFECTS if name in wanted]
        for index, result in enumerate(results, 1):
            path = result.get()
            print('[%d/%d] %s' % (index, len(results), os.path.relpath(path, args.out)), flush=True)


if __name__ == '__main__':
    main()
