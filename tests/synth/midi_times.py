#!/usr/bin/python3
"""Note times of a standard MIDI file at 22050 Hz, computed from mido's events.

Prints one line "note CHANNEL KEY START STOP" per note in the order the notes
start (track by track), then "end SAMPLE"; or "unreadable REASON" when mido
rejects the file. Timing: integer samples per tick per tempo segment,
(tempo // division) * 0.02205 truncated; the tempo events of all tracks form
one map, 120 bpm until the first of them.
"""
import sys

import mido


def tempo_map(midi):
    events = []
    for track in midi.tracks:
        tick = 0
        for msg in track:
            tick += msg.time
            if msg.type == 'set_tempo':
                events.append((tick, msg.tempo))
    events.sort(key=lambda e: e[0])  # stable: file order at equal ticks
    if events and events[0][0] > 0:
        events.insert(0, (0, 500000))
    return events


def sample_clock(midi):
    division = midi.ticks_per_beat

    def per_tick(tempo):
        return int((tempo // division) * 0.02205) if division else 0

    events = tempo_map(midi)
    if not events:
        return lambda tick: per_tick(500000) * tick
    starts = []  # (start tick, samples per tick, sample at start)
    sample = 0
    for i, (tick, tempo) in enumerate(events):
        if starts:
            prev_tick, prev_spt, prev_sample = starts[-1]
            sample = prev_sample + prev_spt * (tick - prev_tick)
        starts.append((tick, per_tick(tempo), sample))

    def clock(tick):
        chosen = starts[0]
        for segment in starts:
            if segment[0] <= tick:
                chosen = segment
        start, spt, base = chosen
        return base + spt * (tick - start)

    return clock


def main(path):
    try:
        midi = mido.MidiFile(path)
    except Exception as error:  # mido rejects malformed files
        print('unreadable', type(error).__name__)
        return
    clock = sample_clock(midi)
    notes = []  # [channel, key, start, stop, closed, held]
    sustain = [False] * 16
    end = 0
    for track in midi.tracks:
        tick = 0
        for msg in track:
            tick += msg.time
            if msg.type == 'note_on' and msg.velocity > 0:
                time = clock(tick)
                notes.append([msg.channel, msg.note, time, time, False, False])
            elif msg.type in ('note_on', 'note_off'):
                time = clock(tick)
                for note in reversed(notes):
                    if not note[4] and note[0] == msg.channel and note[1] == msg.note:
                        if sustain[msg.channel]:
                            note[5] = True
                        else:
                            note[3], note[4] = time, True
                        break
            elif msg.type == 'control_change' and msg.control == 64:
                sustain[msg.channel] = msg.value >= 64
                if msg.value < 64:
                    time = clock(tick)
                    for note in notes:
                        if not note[4] and note[0] == msg.channel and note[5]:
                            note[3], note[4] = time, True
            else:
                continue
            end = max(end, time)
    for channel, key, start, stop, _, _ in notes:
        print('note', channel, key, start, stop)
    print('end', end)


if __name__ == '__main__':
    main(sys.argv[1])
