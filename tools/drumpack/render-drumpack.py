#!/usr/bin/env python3
"""Renders the built-in drum pack: one Ogg Vorbis one-shot per General MIDI percussion note 35..81.

Each note is played alone on the percussion channel of Debian's FluidR3 GM soundfont
(package fluid-soundfont-gm, MIT licence) by fluidsynth, with reverb and chorus off. The take is
trimmed to the sound (leading silence dropped, tail cut where it falls below -54 dB of its peak,
never longer than MAX_SECONDS, with a short fade-out), normalised to -1 dBFS peak, folded to mono
when both sides are the same, and encoded with oggenc at a fixed serial so that a re-run gives
the same files.

Only this script needs fluidsynth, fluid-soundfont-gm and vorbis-tools; the build uses the committed
.ogg files. Run it from anywhere:  tools/drumpack/render-drumpack.py
"""
import array
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import wave

HERE = os.path.dirname(os.path.abspath(__file__))
OUT_DIR = os.path.normpath(os.path.join(HERE, "..", "..", "resources", "sounds", "drumpack"))
SOUNDFONT = "/usr/share/sounds/sf2/FluidR3_GM.sf2"
SOUNDFONT_COPYRIGHT = "/usr/share/doc/fluid-soundfont-gm/copyright"
LICENCE_NAME = "FluidR3_GM-LICENSE.txt"

SAMPLE_RATE = 44100
VELOCITY = 110
HOLD_SECONDS = 6.0          # the key is held longer than any kept sound, so no release cuts it short
MAX_SECONDS = 4.0           # longer tails (crashes, open triangle) are faded out by then
TAIL_DB = -54.0             # the tail ends where the sound stays below this, relative to its peak
ONSET_DB = -60.0            # leading samples below this are silence before the hit
END_FADE_SECONDS = 0.02     # fade over the last frames so the cut never clicks
CAPPED_FADE_SECONDS = 0.5   # a sound cut at MAX_SECONDS fades out over this
PEAK = 10 ** (-1.0 / 20.0)  # normalised peak, -1 dBFS: headroom for the encoder's overshoot
OGG_QUALITY = "4"

# File names follow the General MIDI percussion names; the program finds a sound by its "<note>_" prefix.
GM_PERCUSSION = {
    35: "acoustic_bass_drum", 36: "bass_drum_1", 37: "side_stick", 38: "acoustic_snare",
    39: "hand_clap", 40: "electric_snare", 41: "low_floor_tom", 42: "closed_hi_hat",
    43: "high_floor_tom", 44: "pedal_hi_hat", 45: "low_tom", 46: "open_hi_hat",
    47: "low_mid_tom", 48: "hi_mid_tom", 49: "crash_cymbal_1", 50: "high_tom",
    51: "ride_cymbal_1", 52: "chinese_cymbal", 53: "ride_bell", 54: "tambourine",
    55: "splash_cymbal", 56: "cowbell", 57: "crash_cymbal_2", 58: "vibraslap",
    59: "ride_cymbal_2", 60: "hi_bongo", 61: "low_bongo", 62: "mute_hi_conga",
    63: "open_hi_conga", 64: "low_conga", 65: "high_timbale", 66: "low_timbale",
    67: "high_agogo", 68: "low_agogo", 69: "cabasa", 70: "maracas",
    71: "short_whistle", 72: "long_whistle", 73: "short_guiro", 74: "long_guiro",
    75: "claves", 76: "hi_wood_block", 77: "low_wood_block", 78: "mute_cuica",
    79: "open_cuica", 80: "mute_triangle", 81: "open_triangle",
}


def variable_length(n):
    out = [n & 0x7F]
    n >>= 7
    while n:
        out.append(0x80 | (n & 0x7F))
        n >>= 7
    return bytes(reversed(out))


def write_single_hit_midi(path, note):
    """A format-0 file at 120 bpm: the note on the percussion channel, held HOLD_SECONDS."""
    ticks_per_beat = 480
    hold_ticks = int(HOLD_SECONDS * 2 * ticks_per_beat)
    events = (variable_length(0) + bytes([0x99, note, VELOCITY])
              + variable_length(hold_ticks) + bytes([0x89, note, 0])
              + variable_length(ticks_per_beat) + bytes([0xFF, 0x2F, 0x00]))
    with open(path, "wb") as f:
        f.write(b"MThd" + struct.pack(">IHHH", 6, 0, 1, ticks_per_beat))
        f.write(b"MTrk" + struct.pack(">I", len(events)) + events)


def read_wav_24(path):
    """Returns (left, right) as lists of floats in -1..1 from fluidsynth's 24-bit stereo output."""
    with wave.open(path, "rb") as w:
        assert w.getsampwidth() == 3 and w.getnchannels() == 2, "unexpected fluidsynth output format"
        raw = w.readframes(w.getnframes())
    count = len(raw) // 3
    values = [int.from_bytes(raw[3 * i:3 * i + 3], "little", signed=True) / 8388608.0 for i in range(count)]
    return values[0::2], values[1::2]


def write_wav_24(path, channels):
    frames = len(channels[0])
    out = bytearray()
    for i in range(frames):
        for ch in channels:
            v = max(-8388608, min(8388607, int(round(ch[i] * 8388607.0))))
            out += v.to_bytes(3, "little", signed=True)
    with wave.open(path, "wb") as w:
        w.setnchannels(len(channels))
        w.setsampwidth(3)
        w.setframerate(SAMPLE_RATE)
        w.writeframes(bytes(out))


def trim_and_normalise(left, right):
    frames = len(left)
    level = [max(abs(left[i]), abs(right[i])) for i in range(frames)]
    peak = max(level)
    if peak <= 0.0:
        raise RuntimeError("silent take")
    onset_threshold = peak * 10 ** (ONSET_DB / 20.0)
    tail_threshold = peak * 10 ** (TAIL_DB / 20.0)
    start = next(i for i in range(frames) if level[i] > onset_threshold)
    end = max(i for i in range(frames) if level[i] > tail_threshold) + 1
    capped = end - start > int(MAX_SECONDS * SAMPLE_RATE)
    if capped:
        end = start + int(MAX_SECONDS * SAMPLE_RATE)
    fade = int((CAPPED_FADE_SECONDS if capped else END_FADE_SECONDS) * SAMPLE_RATE)
    fade = min(fade, (end - start) // 2)
    gain = PEAK / peak
    out_l, out_r = left[start:end], right[start:end]
    n = len(out_l)
    for i in range(n):
        g = gain
        if i >= n - fade:
            g *= (n - i) / float(fade + 1)
        out_l[i] *= g
        out_r[i] *= g
    mono = max(abs(a - b) for a, b in zip(out_l, out_r)) < 1e-4
    return ([out_l] if mono else [out_l, out_r]), capped


def require(tool):
    if shutil.which(tool) is None:
        sys.exit(f"render-drumpack: '{tool}' is missing (apt-get install fluidsynth fluid-soundfont-gm vorbis-tools)")


def main():
    require("fluidsynth")
    require("oggenc")
    if not os.path.isfile(SOUNDFONT):
        sys.exit(f"render-drumpack: {SOUNDFONT} is missing (apt-get install fluid-soundfont-gm)")
    os.makedirs(OUT_DIR, exist_ok=True)
    for old in os.listdir(OUT_DIR):
        if old.endswith(".ogg"):
            os.remove(os.path.join(OUT_DIR, old))

    with tempfile.TemporaryDirectory() as work:
        for note, name in sorted(GM_PERCUSSION.items()):
            mid = os.path.join(work, f"{note}.mid")
            take = os.path.join(work, f"{note}-take.wav")
            trimmed = os.path.join(work, f"{note}.wav")
            target = os.path.join(OUT_DIR, f"{note}_{name}.ogg")
            write_single_hit_midi(mid, note)
            subprocess.run(["fluidsynth", "-n", "-i", "-q", "-R", "0", "-C", "0", "-g", "0.6",
                            "-r", str(SAMPLE_RATE), "-O", "s24", "-T", "wav", "-F", take,
                            SOUNDFONT, mid], check=True, stdout=subprocess.DEVNULL)
            channels, capped = trim_and_normalise(*read_wav_24(take))
            write_wav_24(trimmed, channels)
            subprocess.run(["oggenc", "--quiet", "-q", OGG_QUALITY, "--serial", str(note),
                            "-o", target, trimmed], check=True)
            print(f"{note:3d} {name:20s} {len(channels)}ch {len(channels[0]) / SAMPLE_RATE:5.2f}s"
                  f"{' (capped)' if capped else ''} {os.path.getsize(target) // 1024:3d} kB")

    with open(SOUNDFONT_COPYRIGHT, encoding="utf-8") as src, \
         open(os.path.join(OUT_DIR, LICENCE_NAME), "w", encoding="utf-8") as dst:
        dst.write("The sounds in this folder were rendered by tools/drumpack/render-drumpack.py from\n"
                  "FluidR3_GM.sf2 (Debian package fluid-soundfont-gm). Its copyright and licence:\n\n")
        dst.write(src.read())


if __name__ == "__main__":
    main()
