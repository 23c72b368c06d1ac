"""The gapless fields of the LAME tag, which lame writes into the first frame of every
MP3 file: how many samples a decoder drops before the music (the encoder delay) and
after it (the padding).

A loop file is encoded with a stretch of its own end before it and a stretch of its
start after it, so that the encoder codes both edges with the music that really
surrounds them in the loop instead of with silence. Widening both fields by those
stretches makes every decoder that honours the tag (the browsers, ffmpeg) hand back
exactly the loop, and its end runs into its start as smoothly as any other moment."""

FIELD_MAX = 4095  # each field holds 12 bits


def _crc16(data):
    """The CRC that guards the tag (polynomial 0x8005, bits in reverse order, start 0)."""
    crc = 0
    for byte in data:
        crc ^= byte
        for _ in range(8):
            crc = (crc >> 1) ^ 0xA001 if crc & 1 else crc >> 1
    return crc


def _first_frame(data):
    if data[:3] == b'ID3':
        size = 0
        for byte in data[6:10]:
            size = (size << 7) | (byte & 0x7F)
        start = 10 + size + (10 if data[5] & 0x10 else 0)
    else:
        start = 0
    if len(data) < start + 4 or data[start] != 0xFF or data[start + 1] & 0xE0 != 0xE0:
        raise ValueError('no MPEG audio frame where the file should start')
    return start


def _tag_offsets(data):
    """Offsets of the first frame and of the LAME extension within it."""
    frame = _first_frame(data)
    mpeg1 = (data[frame + 1] >> 3) & 3 == 3
    mono = data[frame + 3] >> 6 == 3
    side_info = (17 if mono else 32) if mpeg1 else (9 if mono else 17)
    xing = frame + 4 + (0 if data[frame + 1] & 1 else 2) + side_info
    if data[xing:xing + 4] not in (b'Xing', b'Info'):
        raise ValueError('the first frame holds no Xing or Info header')
    flags = int.from_bytes(data[xing + 4:xing + 8], 'big')
    lame = xing + 8 + 4 * (flags & 1) + 4 * (flags >> 1 & 1) + 100 * (flags >> 2 & 1) + 4 * (flags >> 3 & 1)
    if data[lame:lame + 4] != b'LAME':
        raise ValueError('the Info header carries no LAME tag')
    return frame, lame


def gapless(data):
    """The encoder delay and padding that the tag gives, in samples."""
    _frame, lame = _tag_offsets(data)
    value = int.from_bytes(data[lame + 21:lame + 24], 'big')
    return value >> 12, value & 0xFFF


def widen_gapless(data, lead, trail):
    """The file with `lead` more samples dropped at the start and `trail` more at the end."""
    frame, lame = _tag_offsets(data)
    delay, padding = gapless(data)
    delay += lead
    padding += trail
    if delay > FIELD_MAX or padding > FIELD_MAX:
        raise ValueError('encoder delay %d or padding %d does not fit the tag' % (delay, padding))
    out = bytearray(data)
    out[lame + 21:lame + 24] = (delay << 12 | padding).to_bytes(3, 'big')
    out[lame + 34:lame + 36] = _crc16(out[frame:lame + 34]).to_bytes(2, 'big')
    return bytes(out)
