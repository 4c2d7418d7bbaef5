#!/usr/bin/env python3
"""Writes phrase.mid, the short phrase the plug-in hosting test renders.

Four beats at 480 ticks per beat, one track, no tempo event (the render host plays it at the
tempo it is given): a low note, an overlapping high note, a three-note chord with three
velocities, a short loud note and a quiet one, so that notes start and end inside blocks.
Run it from this folder; the .mid it writes is committed.
"""

TICKS_PER_BEAT = 480

# (start in beats, length in beats, key, velocity)
NOTES = [
    (0.0, 1.0, 48, 100),
    (0.5, 1.25, 76, 80),
    (1.0, 1.5, 60, 90),
    (1.0, 1.5, 64, 70),
    (1.0, 1.5, 67, 110),
    (2.25, 0.25, 72, 127),
    (3.0, 0.75, 55, 40),
]


def variable_length(value):
    out = [value & 0x7F]
    value >>= 7
    while value:
        out.insert(0, (value & 0x7F) | 0x80)
        value >>= 7
    return bytes(out)


def track_events():
    events = []
    for start, length, key, velocity in NOTES:
        on = round(start * TICKS_PER_BEAT)
        off = round((start + length) * TICKS_PER_BEAT)
        # Note-offs sort before note-ons at the same tick.
        events.append((on, 1, bytes([0x90, key, velocity])))
        events.append((off, 0, bytes([0x80, key, 0])))
    events.sort()
    data = b""
    now = 0
    for tick, _, message in events:
        data += variable_length(tick - now) + message
        now = tick
    return data + b"\x00\xff\x2f\x00"


def main():
    header = b"MThd" + (6).to_bytes(4, "big") + (0).to_bytes(2, "big") + (1).to_bytes(2, "big")
    header += TICKS_PER_BEAT.to_bytes(2, "big")
    track = track_events()
    with open("phrase.mid", "wb") as f:
        f.write(header + b"MTrk" + len(track).to_bytes(4, "big") + track)


if __name__ == "__main__":
    main()
