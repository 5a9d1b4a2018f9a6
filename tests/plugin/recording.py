"""A recording made with jack_capture by the end-to-end scripts, read around a click.

first_frame_time(path): the system time of the recording's first frame.
load(path, click_at) -> (rate, left, right, click): the sample rate, both channels as 16-bit ints
and the frame of the click, from the system time the script took at the click and the time of the
first frame that jack_capture keeps in path + ".tme". Exits with a message when the click is not
inside the recording.
"""
import struct
import sys
import wave


def first_frame_time(path):
    """The system time of the recording's first frame, kept by jack_capture in path + ".tme"."""
    for line in open(path + ".tme"):
        for word in line.replace("=", " ").split():
            try:
                value = float(word)
            except ValueError:
                continue
            if value > 1e9:
                return value
    sys.exit("no start time in " + path + ".tme: " + open(path + ".tme").read())


def load(path, click_at):
    first_frame = first_frame_time(path)
    with wave.open(path) as w:
        rate, channels = w.getframerate(), w.getnchannels()
        data = w.readframes(w.getnframes())
    samples = struct.unpack("<%dh" % (len(data) // 2), data)
    left, right = samples[0::channels], samples[1::channels]
    click = int((click_at - first_frame) * rate)
    print("recorded %.2f s at %d Hz, click at %.2f s" % (len(left) / rate, rate, click / rate))
    if click < rate // 2 or click > len(left):
        sys.exit("the click is not inside the recording")
    return rate, left, right, click
