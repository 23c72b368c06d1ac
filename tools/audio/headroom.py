"""Levels of the effect layers. The layers of an effect start together, and a special
answer plays "combo" over "answer", so each such group is scaled down until its sum, at
the gains the page's audio configuration plays the layers with, peaks below the ceiling
at effect volume 1. Each file keeps its own shape; only its level changes."""
import json
import math

import numpy as np
from scipy import signal as sps

# -1 dBFS in the browser, less half a decibel for what the MP3 coding adds to the peaks
CEILING = 10 ** (-1.5 / 20)
# the effects that the game starts at the same moment
SOUNDING_TOGETHER = (('answer', 'combo'),)
# the audio context mixes at the rate of the output device: either of these
MIX_RATES = (44100, 48000)
PREFIX = 'window.TypingAudioConfig = '


def read_config(path):
    with open(path, encoding='utf-8') as handle:
        text = handle.read().strip()
    if not text.startswith(PREFIX):
        raise ValueError('%s does not assign the audio configuration' % path)
    return json.loads(text[len(PREFIX):].rstrip(';'))


def groups(config):
    """Every set of layers that sounds together, as lists of asset names."""
    effects = config['effects']
    found = [list(layers) for layers in effects.values()]
    for names in SOUNDING_TOGETHER:
        found.append([asset for name in names for asset in effects[name]])
    return found


def _layer(config, asset):
    option = config.get('effectOptions', {}).get(asset, {})
    gain = option.get('gain', 1) * config.get('mix', {}).get('assets', {}).get(asset, 1)
    return gain, option.get('delayMs', 0) / 1000.0


def _at_rate(samples, sr, rate):
    if sr == rate:
        return samples
    common = math.gcd(sr, rate)
    return sps.resample_poly(samples, rate // common, sr // common)


def _peak(config, group, layers, scale):
    peak = 0.0
    for rate in MIX_RATES:
        parts = []
        for asset in group:
            gain, delay = _layer(config, asset)
            parts.append((int(round(delay * rate)), gain * scale[asset] * layers[asset, rate]))
        total = np.zeros(max(offset + len(x) for offset, x in parts))
        for offset, x in parts:
            total[offset:offset + len(x)] += x
        peak = max(peak, float(np.max(np.abs(total))))
    return peak


def scales(config, rendered):
    """Asset name to the factor its samples are multiplied by; `rendered` maps every effect
    asset to its samples and rate."""
    layers = {(name, rate): _at_rate(samples, sr, rate)
              for name, (samples, sr) in rendered.items() for rate in MIX_RATES}
    scale = {name: 1.0 for name in rendered}
    # a group scaled down may leave a group that shares its layers below the ceiling, so
    # each group is measured with the levels as they stand, until a round changes nothing
    for _ in range(10):
        settled = True
        for group in groups(config):
            peak = _peak(config, group, layers, scale)
            if peak > CEILING * (1 + 1e-9):
                settled = False
                for asset in set(group):
                    scale[asset] *= CEILING / peak
        if settled:
            return scale
    raise RuntimeError('the effect levels do not settle below the ceiling')
