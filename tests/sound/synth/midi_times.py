#!/usr/bin/python3
"""Note times of a standard MIDI file in seconds, computed with mido.

Prints one line "note CHANNEL KEY START STOP CLOSED" per note in the order the
notes start (track by track; CLOSED is 1 when a note-off or a pedal release
ended the note, else 0 and STOP repeats START), then "end LAST_NOTE_EVENT
LAST_TRACK_END"; or "unreadable REASON" when mido rejects the file.

Timing: the tempo events of all tracks form one map, 120 bpm until the first
of them; ticks become seconds with mido.tick2second, segment by segment.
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
    return [(0, 500000)] + events


def clock(midi):
    division = midi.ticks_per_beat
    starts = []  # (start tick, tempo, seconds at start)
    for tick, tempo in tempo_map(midi):
        if starts:
            prev_tick, prev_tempo, prev_seconds = starts[-1]
            seconds = prev_seconds + mido.tick2second(tick - prev_tick, division, prev_tempo)
            if tick == prev_tick:
                starts.pop()
        else:
            seconds = 0.0
        starts.append((tick, tempo, seconds))

    def seconds_at(tick):
        chosen = starts[0]
        for segment in starts:
            if segment[0] <= tick:
                chosen = segment
        start, tempo, base = chosen
        return base + mido.tick2second(tick - start, division, tempo)

    return seconds_at


def main(path):
    try:
        midi = mido.MidiFile(path)
    except Exception as error:  # mido rejects malformed files
        print('unreadable', type(error).__name__)
        return
    seconds_at = clock(midi)
    notes = []  # [channel, key, start, stop, closed, held]
    sustain = [False] * 16
    last_event = 0.0
    track_end = 0.0
    for track in midi.tracks:
        tick = 0
        for msg in track:
            tick += msg.time
            time = seconds_at(tick)
            if msg.type == 'note_on' and msg.velocity > 0:
                notes.append([msg.channel, msg.note, time, time, False, False])
            elif msg.type in ('note_on', 'note_off'):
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
                    for note in notes:
                        if not note[4] and note[0] == msg.channel and note[5]:
                            note[3], note[4] = time, True
            else:
                continue
            last_event = max(last_event, time)
        track_end = max(track_end, seconds_at(tick))
    for channel, key, start, stop, closed, _ in notes:
        print('note', channel, key, repr(start), repr(stop), 1 if closed else 0)
    print('end', repr(last_event), repr(track_end))


if __name__ == '__main__':
    main(sys.argv[1])
