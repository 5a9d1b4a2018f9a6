"""A recording made with jack_capture by the end-to-end scripts, read around a click.

first_frame_time(path): the system time of the recording's first frame (see there).
load(path, click_at[, click_bytes]) -> (rate, left, right, click): the sample rate, both channels as
16-bit ints and the frame of the click, from the system time the script took at the click and the
time of the first frame that jack_capture keeps in path + ".tme", or from the file's size at the click
when given. Exits with a message when the click is not inside the recording.
check_tone_after_click(path, click_at, ...): silence up to the click, then a tone of a known
frequency that starts within a window after it; exits with a message naming what is wrong.

check_tones_hold(path, tones, marks): tones of known frequencies that play on through a recording
whose moments of change (file sizes taken at them) are marked; exits with a message naming what is
wrong.

Run as a program, check_tone_after_click checks a recording from a script:
  recording.py <rec.wav> <click time> --sound "the preview" --tone "the file's tone" [options]
and check_tones_hold:
  recording.py hold <rec.wav> --tones 440 660 --marks "Start:<bytes>" "128 frames:<bytes>" ...
"""
import argparse
import math
import struct
import sys
import wave


def first_frame_time(path):
    """The system time of the recording's first frame, kept by jack_capture in path + ".tme".

    On a loaded machine that time stamp now and then comes most of a second late (the click then
    seems to lie near the recording's start, and the sound to follow it long after). The
    scripts note in path + ".started" when the .tme file appeared, by which time the first frame was
    recorded: the earlier of the two holds.
    """
    stated = None
    for line in open(path + ".tme"):
        for word in line.replace("=", " ").split():
            try:
                value = float(word)
            except ValueError:
                continue
            if value > 1e9:
                stated = value
                break
        if stated is not None:
            break
    if stated is None:
        sys.exit("no start time in " + path + ".tme: " + open(path + ".tme").read())
    try:
        seen = float(open(path + ".started").read())
    except (OSError, ValueError):
        return stated
    if seen < stated:
        print("jack_capture's time stamp is %.2f s late; the recording began by %.2f" % (stated - seen, seen))
    return min(stated, seen)


def data_offset(path):
    """Where the sample data of a RIFF/WAVE file begins."""
    with open(path, "rb") as f:
        f.seek(12)
        while True:
            head = f.read(8)
            if len(head) < 8:
                sys.exit("no data chunk in " + path)
            name, size = head[:4], struct.unpack("<I", head[4:])[0]
            if name == b"data":
                return f.tell()
            f.seek(size + (size & 1), 1)


def load(path, click_at, click_bytes=None):
    first_frame = first_frame_time(path)
    with wave.open(path) as w:
        rate, channels = w.getframerate(), w.getnchannels()
        data = w.readframes(w.getnframes())
    samples = struct.unpack("<%dh" % (len(data) // 2), data)
    left, right = samples[0::channels], samples[1::channels]
    click = int((click_at - first_frame) * rate)
    if click_bytes is not None:
        # What the file held at the click places it in the recording's own time line (no later than
        # it, by what jack_capture had not yet written). On a loaded machine that line leaves the
        # clock's: frames lost to x-runs are missing from the file, and a server that fell behind
        # catches up faster than real time.
        written = (click_bytes - data_offset(path)) // (2 * channels)
        if 0 <= written <= len(left) and written != click:
            print("the clock puts the click at %.2f s, the file's size at %.2f s: the file holds"
                  % (click / rate, written / rate))
            click = written
    print("recorded %.2f s at %d Hz, click at %.2f s" % (len(left) / rate, rate, click / rate))
    if click < rate // 2 or click > len(left):
        sys.exit("the click is not inside the recording")
    return rate, left, right, click


SILENT = 2  # the dummy backend records digital silence: anything above this is sound
LOUD = 300  # where a sound is taken to have started (or to go on)


def check_tone_after_click(path, click_at, sound, tone, event="the click", hz=440, starts=(0.0, 1.5),
                           settle=0.02, min_rms=None, listen=None, lasts=None, click_bytes=None):
    """Checks the recording at path around a click taken at system time click_at:
    - silence on both channels before the click;
    - sound (either channel) within `listen` seconds after it (the rest of the recording when None;
      the recording must cover that long), starting between starts[0] and starts[1] seconds after
      the click;
    - when `lasts` is given, the sound's last loud frame within the listened span lies between
      lasts[0] and lasts[1] seconds after its start;
    - `settle` seconds after the start, half a second of the left channel at hz (+-10 Hz, counted by
      rising zero crossings) and, when `min_rms` is given, both channels at least that loud.
    `sound` names the sound in messages ("the preview"), `tone` what it should be ("the file's tone"),
    `event` the click ("Start"). `click_bytes`, when given, is the file's size at the click, which
    places the click in the recording instead of the clock. Exits with a message naming what is wrong; returns
    the onset frame.
    """
    rate, left, right, click = load(path, click_at, click_bytes)
    loud_before = max(abs(v) for v in left[:click] + right[:click])
    if loud_before > SILENT:
        sys.exit("sound before %s: peak %d" % (event, loud_before))
    end = len(left)
    if listen is not None:
        end = click + int(listen * rate)
        if end > len(left):
            sys.exit("the recording does not cover %g s after %s" % (listen, event))
    loud = [i for i in range(click, end) if abs(left[i]) > LOUD or abs(right[i]) > LOUD]
    if not loud:
        sys.exit("no sound after %s" % event)
    onset = loud[0]
    after = (onset - click) / rate
    print("%s starts %.0f ms after %s" % (sound, after * 1000, event))
    if after > starts[1]:
        sys.exit("%s starts more than %g s after %s" % (sound, starts[1], event))
    if after < starts[0]:
        sys.exit("%s starts less than %g s after %s" % (sound, starts[0], event))
    if lasts is not None:
        length = (loud[-1] - onset) / rate
        print("%s lasts %.2f s" % (sound, length))
        if not lasts[0] <= length <= lasts[1]:
            sys.exit("%s lasts %.2f s, not %g to %g s" % (sound, length, lasts[0], lasts[1]))
    begin = onset + int(settle * rate)
    part, part_right = left[begin : begin + rate // 2], right[begin : begin + rate // 2]
    if len(part) < rate // 10:
        sys.exit("the recording ends too soon after %s starts" % sound)
    rises = sum(1 for a, b in zip(part, part[1:]) if a < 0 <= b)
    freq = rises * rate / len(part)
    rms = math.sqrt(sum(v * v for v in part) / len(part))
    rms_right = math.sqrt(sum(v * v for v in part_right) / len(part_right))
    print("after %s: %.0f Hz, rms %.0f / %.0f" % (event, freq, rms, rms_right))
    if not hz - 10 <= freq <= hz + 10:
        sys.exit("the sound after %s is not %s: %.0f Hz instead of %g" % (event, tone, freq, hz))
    if min_rms is not None and (rms < min_rms or rms_right < min_rms):
        sys.exit("%s plays too quietly: rms %.0f / %.0f, below %g" % (tone, rms, rms_right, min_rms))
    return onset


def tone_level(part, hz, rate, _tables={}):
    """The amplitude of the hz component of part (a whole number of its periods fits the part best)."""
    key = (hz, rate, len(part))
    if key not in _tables:
        step = 2 * math.pi * hz / rate
        _tables[key] = ([math.cos(step * i) for i in range(len(part))], [math.sin(step * i) for i in range(len(part))])
    cos, sin = _tables[key]
    re = sum(v * c for v, c in zip(part, cos))
    im = sum(v * c for v, c in zip(part, sin))
    return 2 * math.hypot(re, im) / len(part)


def check_tones_hold(path, tones, marks, starts_within=3.5, window=0.05, least=0.5, longest_silence=0.1, span=10):
    """Checks that the tones (Hz) play on through the recording at path (16-bit, as start_recording
    takes it) from the moment they all sound to its end. `marks` are (name, bytes): the recording's
    file size at each moment, which places it in the recording's own time line; the first is the
    start of what plays (all tones must sound within `starts_within` seconds after it), the others
    the changes it must play through. The steady level of each tone is its median from the moment
    they all sound to the second mark; from there on the median of any `span` windows in a row of
    the recording may not hold a tone below `least` of that level, and no stretch longer than
    `longest_silence` seconds may be silent (5 ms at a time below LOUD on both channels). (Single
    windows may: frames lost to x-runs, on a loaded machine or under a sanitizer, leave jumps in the
    tone's phase, and a window across one measures the tone lower; a loop that stopped leaves every
    window of a stretch without it.) Prints what each span after a mark holds; exits naming what is
    wrong.
    """
    with wave.open(path) as w:
        rate, channels = w.getframerate(), w.getnchannels()
        data = w.readframes(w.getnframes())
    samples = struct.unpack("<%dh" % (len(data) // 2), data)
    left, right = samples[0::channels], samples[1::channels]
    offset = data_offset(path)
    frames = [(name, max(0, (size - offset) // (2 * channels))) for name, size in marks]
    print("recorded %.2f s at %d Hz; %s" % (len(left) / rate, rate,
                                               ", ".join("%s at %.2f s" % (n, f / rate) for n, f in frames)))
    size = int(window * rate)
    steady_end = frames[1][1] if len(frames) > 1 else len(left)
    before = frames[1][0] if len(frames) > 1 else "the end"
    starts = list(range(frames[0][1], len(left) - size + 1, size))
    levels = {hz: [tone_level(left[s : s + size], hz, rate) for s in starts] for hz in tones}
    # The tones all sound from the first window in which each holds half its loudest level before the
    # second mark (the next window on, since a tone may start inside one).
    early = [k for k, s in enumerate(starts) if s + size <= steady_end]
    loudest = {hz: max((levels[hz][k] for k in early), default=0) for hz in tones}
    sounding = [k for k in early if all(levels[hz][k] >= 0.5 * loudest[hz] > LOUD for hz in tones)]
    if not sounding:
        sys.exit("the tones (%s Hz) do not all sound before %s" % (", ".join("%g" % hz for hz in tones), before))
    first = sounding[0] + 1
    begin = starts[min(first, len(starts) - 1)]
    print("all tones sound %.2f s after %s" % ((begin - frames[0][1]) / rate, frames[0][0]))
    if begin - frames[0][1] > starts_within * rate:
        sys.exit("the tones do not all sound within %g s after %s" % (starts_within, frames[0][0]))
    if steady_end - begin < 5 * size:
        sys.exit("less than %g s of the recording lies between the tones' start and %s" % (5 * window, before))
    starts, levels = starts[first:], {hz: levels[hz][first:] for hz in tones}
    steady = {}
    for hz in tones:
        inside = sorted(l for s, l in zip(starts, levels[hz]) if s + size <= steady_end)
        steady[hz] = inside[len(inside) // 2]
        print("%g Hz: steady level %.0f" % (hz, steady[hz]))

    # Silent stretches, in 5 ms steps, from the settled start on.
    step = rate // 200
    silences, run = [], 0
    for s in range(begin, len(left) - step + 1, step):
        quiet = max(max(abs(v) for v in left[s : s + step]), max(abs(v) for v in right[s : s + step])) <= LOUD
        run = run + step if quiet else 0
        silences.append((s, run))

    problems = []
    spans = [("the tones' start", begin)] + frames[1:]
    for n, (name, at) in enumerate(spans):
        until = spans[n + 1][1] if n + 1 < len(spans) else len(left)
        inside = [k for k, s in enumerate(starts) if at <= s and s + size <= until]
        longest = max((r for s, r in silences if at <= s < until), default=0) / rate
        if not inside:
            print("after %s: no whole window" % name)
            continue
        # The level of `span` windows in a row (fewer at the recording's end): their median.
        def median_from(hz, k):
            run = sorted(levels[hz][k : k + span])
            return run[len(run) // 2]
        pair = {hz: {k: median_from(hz, k) for k in inside} for hz in tones}
        lowest = {hz: min(levels[hz][k] for k in inside) / steady[hz] for hz in tones}
        lowest_pair = {hz: min(pair[hz].values()) / steady[hz] for hz in tones}
        print("after %s (%.2f s): lowest level %s of the steady one (median of %d windows in a row: %s), longest silence %.0f ms"
              % (name, (until - at) / rate, ", ".join("%g Hz %.0f %%" % (hz, 100 * lowest[hz]) for hz in tones), span,
                 ", ".join("%.0f %%" % (100 * lowest_pair[hz]) for hz in tones), longest * 1000))
        for hz in tones:
            if lowest_pair[hz] < least:
                k = min(inside, key=lambda k: pair[hz][k])
                problems.append("after %s the %g Hz tone falls to %.0f %% of its steady level at %.2f s"
                                % (name, hz, 100 * lowest_pair[hz], starts[k] / rate))
        if longest > longest_silence:
            problems.append("after %s the recording is silent for %.0f ms" % (name, longest * 1000))
    if problems:
        sys.exit("; ".join(problems))


def main():
    if len(sys.argv) > 1 and sys.argv[1] == "hold":
        parser = argparse.ArgumentParser(description="Checks that tones play on through marked changes.")
        parser.add_argument("recording")
        parser.add_argument("--tones", type=float, nargs="+", required=True)
        parser.add_argument("--marks", nargs="+", required=True, metavar="NAME:BYTES",
                            help="the file size of the recording at the start, then at each change")
        a = parser.parse_args(sys.argv[2:])
        check_tones_hold(a.recording, a.tones, [(m.rsplit(":", 1)[0], int(m.rsplit(":", 1)[1])) for m in a.marks])
        return
    parser = argparse.ArgumentParser(description="Checks a recording for a tone after a click.")
    parser.add_argument("recording")
    parser.add_argument("click_at", type=float, help="system time of the click")
    parser.add_argument("--sound", required=True, help='what sounds, in messages ("the preview")')
    parser.add_argument("--tone", required=True, help="what it should be (\"the file's tone\")")
    parser.add_argument("--event", default="the click")
    parser.add_argument("--hz", type=float, default=440)
    parser.add_argument("--starts", type=float, nargs=2, default=(0.0, 1.5), metavar=("EARLIEST", "LATEST"))
    parser.add_argument("--settle", type=float, default=0.02)
    parser.add_argument("--min-rms", type=float)
    parser.add_argument("--listen", type=float)
    parser.add_argument("--lasts", type=float, nargs=2, metavar=("SHORTEST", "LONGEST"))
    parser.add_argument("--click-bytes", type=int, help="the recording's file size at the click")
    a = parser.parse_args()
    check_tone_after_click(a.recording, a.click_at, a.sound, a.tone, a.event, a.hz, a.starts, a.settle,
                           a.min_rms, a.listen, a.lasts, a.click_bytes)


if __name__ == "__main__":
    main()
