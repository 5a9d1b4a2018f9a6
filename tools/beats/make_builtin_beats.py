#!/usr/bin/env python3
"""Writes src/beats/BuiltInBeats.cpp, the built-in beat list, from the style table below.

Run from the repository root:  python3 tools/beats/make_builtin_beats.py

Every pattern here is written for this program: General MIDI drum notes (35/36 kick, 37 side stick,
38 snare, 39 clap, 42 closed hat, 44 pedal hat, 46 open hat, 49 crash, 51 ride, 45/47/48/50 toms,
54 tambourine, 56 cowbell, 69 cabasa, 70 maracas, 75 claves, 62-64 congas) on 32 sixteenth steps
(two bars of 4/4) unless an entry says otherwise. The list mixes the three ways step data is
stored: run-length arrays (with accents, ghost notes and offsets), hex text in a track's "d", and
10-digit track texts, so that every reader path is exercised by real data.
"""
import json
import pathlib
import zlib

# ---------------------------------------------------------------------------------------------
# Styles: per instrument the hits of one 16-step bar as {step: velocity}. Bar 2 repeats bar 1
# unless a variant changes it.
def hits(steps, velocity=100, accent=None):
    """steps: iterable of 0-15; accent: {step: velocity} overrides."""
    row = {s: velocity for s in steps}
    if accent:
        row.update(accent)
    return row

EIGHTHS = range(0, 16, 2)
SIXTEENTHS = range(16)
QUARTERS = range(0, 16, 4)
OFFBEATS = range(2, 16, 4)

STYLES = {
    "pop": {
        36: hits([0, 6, 8], 110),
        38: hits([4, 12], 105),
        42: hits(EIGHTHS, 70, {0: 95, 4: 90, 8: 95, 12: 90}),
    },
    "rock": {
        36: hits([0, 8, 10], 115),
        38: hits([4, 12], 115),
        42: hits(EIGHTHS, 85, {0: 105, 8: 105}),
    },
    "ballad": {
        36: hits([0, 10], 95),
        38: hits([8], 100),
        42: hits(EIGHTHS, 55, {0: 75, 8: 75}),
    },
    "funk": {
        36: hits([0, 3, 10], 112),
        38: hits([4, 12], 110, {7: 35, 9: 30, 15: 38}),
        42: hits(SIXTEENTHS, 50, {0: 95, 2: 70, 4: 90, 6: 70, 8: 95, 10: 70, 12: 90, 14: 70}),
    },
    "hiphop": {
        36: hits([0, 7, 10], 115),
        38: hits([4, 12], 110),
        42: hits(EIGHTHS, 80),
    },
    "shuffle": {
        36: hits([0, 8], 105),
        38: hits([4, 12], 100),
        42: hits(EIGHTHS, 75, {0: 95, 8: 95}),
    },
    "bossa": {
        36: hits([0, 3, 4, 8, 11, 12], 85),
        37: hits([0, 6, 12], 90),
        70: hits(SIXTEENTHS, 45, {0: 70, 4: 70, 8: 70, 12: 70}),
    },
    "disco": {
        36: hits(QUARTERS, 115),
        39: hits([4, 12], 105),
        46: hits(OFFBEATS, 90),
        42: hits(SIXTEENTHS, 45, {0: 60, 4: 60, 8: 60, 12: 60}),
    },
    "rave": {
        36: hits(QUARTERS, 127),
        39: hits([4, 12], 110),
        46: hits(OFFBEATS, 100),
        42: hits(SIXTEENTHS, 60, {1: 75, 3: 75, 5: 75, 7: 75, 9: 75, 11: 75, 13: 75, 15: 75}),
    },
    "halftime": {
        36: hits([0, 3, 14], 110),
        38: hits([8], 115),
        42: hits(EIGHTHS, 70),
    },
}

# Per-style keys of the beat (swing for the shuffle, tempo ranges).
STYLE_KEYS = {
    "shuffle": {"w": 60, "st": 2},
    "hiphop": {"w": 24},
    "funk": {"w": 10},
}
STYLE_TEMPO = {
    "pop": (100, 124), "rock": (110, 140), "ballad": (66, 84), "funk": (96, 112), "hiphop": (84, 96),
    "shuffle": (92, 120), "bossa": (120, 140), "disco": (112, 124), "rave": (128, 140), "halftime": (70, 90),
}
STYLE_CATEGORY = {"disco": "Disco", "rave": "Rave", "funk": "Pop 2", "hiphop": "Pop 2", "bossa": "Pop 2"}

POP_STYLES = ["pop", "rock", "ballad", "funk", "hiphop", "shuffle", "bossa", "disco", "rave", "halftime"]


def two_bars(bar):
    return {s + b * 16: v for b in (0, 1) for s, v in bar.items()}


def arrange(style, variant):
    """The instruments of one entry as {note: {step 0-31: velocity}} for its variant."""
    tracks = {note: two_bars(bar) for note, bar in STYLES[style].items()}
    hat = 42 if 42 in tracks else 70
    v = (variant or "").lower()
    if v.startswith("intro"):
        # Hats and kick only, a crash on the one; the snare comes in at the end of bar 2.
        for note in list(tracks):
            if note not in (36, hat):
                tracks[note] = {28: 90} if note in (38, 39, 37) else {}
        tracks[49] = {0: 110}
    elif v.startswith("outro"):
        # Bar 1 as the groove, bar 2 ends on a crash and kick on its first beat.
        for note in tracks:
            tracks[note] = {s: vel for s, vel in tracks[note].items() if s < 16}
        tracks[49] = {16: 120}
        tracks[36][16] = 120
    elif v.startswith("bridge"):
        # Ride instead of hats, floor tom on the offbeat of beat 4.
        tracks[51] = tracks.pop(hat)
        tracks[43] = {14: 90, 30: 95}
    else:
        number = int("".join(ch for ch in v if ch.isdigit()) or "1")
        if number >= 2:   # an open hat before the last snare of each bar
            tracks[46] = {**tracks.get(46, {}), 14: 85, 30: 85}
            tracks.setdefault(hat, {}).pop(14, None)
            tracks[hat].pop(30, None)
        if number >= 3:   # a tambourine on the backbeats
            tracks[54] = {4: 70, 12: 70, 20: 70, 28: 70}
        if number >= 4:   # a tom fill over the last beat of bar 2
            tracks[50] = {28: 100}
            tracks[48] = {29: 95}
            tracks[45] = {30: 100, 31: 90}
            for note in (38, 39, hat):
                if note in tracks:
                    for s in (28, 29, 30, 31):
                        tracks[note].pop(s, None)
    return {note: row for note, row in tracks.items() if row}


def run_length(row, offsets=None):
    """The run-length array of a {step: velocity} row (offsets: {step: two-hundredths})."""
    entries = []
    for k in range(32):
        entries += [row.get(k, 0), (offsets or {}).get(k, 0)]
    out, zeros = [], 0
    for value in entries:
        if value == 0:
            zeros += 1
            continue
        if zeros:
            out.append(127 + zeros)
        zeros = 0
        out.append(value)
    return out


def hex_steps(row):
    bits = 0
    for k in row:
        bits |= 1 << k
    return "%08X" % bits


def track_text(note, row):
    return "%02X%s" % (note, hex_steps(row))


def seed_of(text):
    return zlib.crc32(text.encode())


def build_entry(index, name, variant, collection):
    key = "%s|%s" % (name, variant or "")
    seed = seed_of(key)
    number = int("".join(ch for ch in name if ch.isdigit()) or "0")
    style = POP_STYLES[(number * 7 + seed) % len(POP_STYLES)]
    low, high = STYLE_TEMPO[style]
    tempo = low + seed % (high - low + 1)
    entry = {"y": name}
    if variant:
        entry["b"] = variant
    entry["a"] = STYLE_CATEGORY.get(style, "Pop")
    if collection != "1":
        entry["c"] = collection
    entry["t"] = tempo
    entry.update(STYLE_KEYS.get(style, {}))
    tracks = arrange(style, variant)
    form = index % 3
    g = []
    for note in sorted(tracks):
        row = tracks[note]
        if form == 0:
            track = {"n": note, "d": []}
            # Laid-back backbeats in hip-hop, pushed hats in funk: offsets in two-hundredths of a step.
            offsets = {}
            if style == "hiphop" and note in (38, 39):
                offsets = {k: 16 for k in row}
            if style == "funk" and note == 42:
                offsets = {k: -8 for k in row if k % 2}
            track["d"] = run_length(row, offsets)
            if note in (42, 70, 54):
                track["e"] = 12       # hand-played hats and shakers vary in level
            if note in (38, 39) and style in ("ballad", "halftime"):
                track["u"] = 4
            g.append(track)
        elif form == 1:
            # Hex text carries hits only: the track's "v" sets its level.
            level = round(sum(row.values()) / len(row))
            g.append({"n": note, "d": hex_steps(row), "v": min(127, max(40, level))})
        else:
            g.append(track_text(note, row))
    entry["g"] = g
    return entry


# The list, in its order: name, variant, collection.
LIST = [
    ("!test", None, "1"), ("Hi-Hat", "Verse 01", "1"), ("Super X", "Variant 1", "2"), ("Pop", "Verse 02", "1"),
    ("Pop 2", "Verse 03", "1"), ("Pop 1", "Verse 01", "1"), ("Pop 1", "Verse 02", "1"), ("Pop 103", None, "2"),
    ("Pop 121", None, "3"), ("Pop 222", None, "3"), ("Pop 126", None, "3"), ("Pop 132", None, "3"),
    ("Pop 132", "Verse 2", "3"), ("Pop 134", "Outro", "4"), ("Pop 135", None, "4"), ("Pop 1413", None, "1"),
    ("Pop 1463", "Intro", "1"), ("Pop 149", None, "4"), ("Pop 155", None, "5"), ("Pop 159", None, "5"),
    ("Pop 178", None, "1"), ("Pop 179", None, "1"), ("Pop 180", None, "1"), ("Pop 1868", None, "1"),
    ("Pop 188", None, "1"), ("Pop 19", None, "1"), ("Pop 194", None, "1"), ("Pop 2", "Verse 01", "1"),
    ("Pop 2", "Bridge", "1"), ("Pop 211", None, "1"), ("Pop 22", "Verse 1", "1"), ("Pop 22", "Verse 2", "1"),
    ("Pop 22", "Verse 3", "1"), ("Pop 228", "Verse 1", "1"), ("Pop 228", "Verse 2", "1"), ("Pop 233", None, "1"),
    ("Pop 236", None, "1"), ("Pop 241", None, "1"), ("Pop 2550", None, "1"), ("Pop 262", None, "1"),
    ("Pop 270", "Intro", "1"), ("Pop 273", None, "1"), ("Pop 283", "Verse 1", "1"), ("Pop 283", "Verse 2", "1"),
    ("Pop 283", "Verse 3", "1"), ("Pop 29", None, "1"), ("Pop 294", "Verse 1", "1"), ("Pop 294", "Verse 2", "1"),
    ("Pop 294", "Verse 3", "1"), ("Pop 3", None, "1"), ("Pop 307", None, "1"), ("Pop 311", None, "1"),
    ("Pop 317", None, "1"), ("Pop 330", None, "1"), ("Pop 340", None, "1"), ("Pop 350", None, "1"),
    ("Pop 358", None, "1"), ("Pop 371", None, "1"), ("Pop 3745", "Verse 01", "1"), ("Pop 3745", "Verse 02", "1"),
    ("Pop 379", None, "1"), ("Pop 385", "Intro", "1"), ("Pop 4", None, "1"), ("Pop 40", None, "2"),
    ("Pop 408", None, "1"), ("Pop 417", None, "1"), ("Pop 417", "Verse 2", "1"), ("Pop 420", None, "1"),
    ("Pop 446", None, "1"), ("Pop 45", None, "2"), ("Pop 4511", None, "1"), ("Pop 453", "Verse 1", "1"),
    ("Pop 453", "Verse 2", "1"), ("Pop 453", "Verse 3", "1"), ("Pop 455", "Verse 1", "1"), ("Pop 455", "Verse 2", "1"),
    ("Pop 455", "Verse 3", "1"), ("Pop 455", "Verse 4", "1"), ("Pop 456", "Intro", "1"), ("Pop 46", None, "2"),
    ("Pop 467", None, "1"), ("Pop 468", None, "1"), ("Pop 472", None, "1"), ("Pop 475", None, "1"),
    ("Pop 476", None, "1"), ("Pop 479", "Intro", "1"), ("Pop 4902", None, "1"), ("Pop 5", None, "1"),
    ("Pop 5225", None, "1"), ("Pop 6078", "Verse 01", "1"), ("Pop 6078", "Verse 2", "1"), ("Pop 6078", "Verse 03", "1"),
    ("Pop 6155", None, "1"), ("Pop 6290", None, "1"), ("Pop 64", None, "2"), ("Pop 6981", None, "1"),
    ("Pop 7", "Intro", "1"), ("Pop 81", None, "2"), ("Pop 82", "Outro", "2"), ("Pop 90", None, "2"),
    ("Pop 91", None, "2"), ("Template", "Intro", "1"),
]

# Entries whose data is fixed rather than drawn from the styles.
FIXED = {
    ("!test", None): {"y": "!test", "a": "Test", "t": 120, "s": 16,
                      "g": [{"n": 36, "d": [100, 134, 100, 134, 100, 134, 100]},
                            {"n": 42, "d": [80, 130, 80, 130, 80, 130, 80, 130, 80, 130, 80, 130, 80, 130, 80]}]},
    ("Hi-Hat", "Verse 01"): {"y": "Hi-Hat", "a": "Pop", "c": "1", "b": "Verse 01", "t": 120,
                             "g": [{"n": 42, "d": "09110113", "v": 123}, {"n": 36, "d": "00000001", "v": 123},
                                   {"n": 35, "d": "FFFFFFFF", "v": 123}]},
    ("Pop", "Verse 02"): {"y": "Pop", "b": "Verse 02", "a": "Pop 2", "t": 120,
                          "g": ["2410101801", "2601400100", "2A05151111", "2E54444444", "3110000000", "3E01010045",
                                "4000004000"]},
    ("Super X", "Variant 1"): {"y": "Super X", "b": "Variant 1", "c": "2", "t": 120,
                               "g": [{"n": 35, "d": [110, 10, 129, 100]}, {"n": 36, "d": []}, {"n": 37, "d": []},
                                     {"n": 38, "d": [100]}]},
    # Eighth-note steps: 16 of them are two bars.
    ("Template", "Intro"): {"y": "Template", "b": "Intro", "a": "Pop", "q": 8, "s": 16, "t": 120,
                            "g": [{"n": 36, "d": run_length({0: 110, 3: 90, 8: 110, 11: 90})},
                                  {"n": 38, "d": run_length({2: 105, 6: 105, 10: 105, 14: 110})}]},
}

# A few entries keep an older habit: tempo as text, and a key "z" that no reader uses.
TEMPO_AS_TEXT = {("Pop 1413", None), ("Pop 330", None), ("Pop 5", None)}
WITH_Z = {("Pop 121", None), ("Pop 6290", None)}


def main():
    assert len(LIST) == 102, len(LIST)
    entries = []
    for index, (name, variant, collection) in enumerate(LIST):
        entry = FIXED.get((name, variant)) or build_entry(index, name, variant, collection)
        if (name, variant) in TEMPO_AS_TEXT:
            entry["t"] = str(entry["t"])
        if (name, variant) in WITH_Z:
            entry["z"] = 2
        entries.append(entry)

    lines = ",\n".join(json.dumps(e, separators=(",", ":")) for e in entries)
    root = pathlib.Path(__file__).resolve().parents[2]
    out = root / "src" / "beats" / "BuiltInBeats.cpp"
    out.write_text(
        "// Generated by tools/beats/make_builtin_beats.py; edit the script, not this file.\n"
        "#include \"beats/BeatFormat.h\"\n\n"
        "const char* BeatFormat::builtInBeatsJson()\n{\n"
        "    return R\"beats([\n" + lines + "\n])beats\";\n}\n")
    print("wrote", out, len(entries), "entries")


if __name__ == "__main__":
    main()
