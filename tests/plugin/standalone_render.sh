#!/usr/bin/env bash
# File > Render Audio in the standalone program, as a musician does it: a project whose arrangement
# plays a loop in its first bar, the menu item chosen with the mouse, the render dialog answered
# (WAV), the proposed file name taken in the save chooser. The written WAV must hold the whole arrangement to the frame at the
# device's rate, with the loop's sound in its first bar.
#   standalone_render.sh <program> [<snapshot folder>]
set -u
exe="$1"
snapshots="${2:-}"
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
# shellcheck source=tests/plugin/standalone_lib.sh
. "$here/standalone_lib.sh"

need jackd jack_lsp xdotool xwd python3
start_jack_server || fail "the JACK server did not start"

# One bar of a 440 Hz tone at 120 BPM (2 s at 48 kHz) as the loop.
write_tone "$work/bar.wav" 2 12000
# The project: box 1 a one-bar loop of group 1, the arrangement 16 bars with box 1 in group 1's cell
# of the first bar.
loop='{"type": 6, "name": "Bar", "id": 1, "group": 1, "out": 0, "vol": 100, "pan": 0, "color": 5,
      "bpm": 120, "obpm": 120, "length": 1, "filePath": '"$(json_string "$work/bar.wav")"'}'
write_project "$work/Render Song.vbk" "$loop" '[[1, 0, 0, 0, 0, 0, 0, 0]]'
write_settings '<DEVICESETUP deviceType="JACK" audioOutputDeviceName="system" audioInputDeviceName=""/>'

start_program "$work/Render Song.vbk"
wait_for "the program's JACK ports" 300 jack_port_exists Velbrook:out_2 || fail "the program did not join the JACK server"
wid=$(find_window) || fail "no program window"
# The loop's pad shows once the project's boxes have loaded.
for _ in $(seq 1 200); do
  find_colour_region "$wid" 94E729 >/dev/null && break
  alive || fail "the program ended"
  sleep 0.1
done
find_colour_region "$wid" 94E729 >/dev/null || fail "the loop box never showed on the window"
eval "$(xdotool getwindowgeometry --shell "$wid")"
win_x=$X win_y=$Y

# File (the menu bar under the window's own title bar), then the menu's "Render Audio" (keyboard through the open menu: its 6th item).
xdotool mousemove --sync $((win_x + 20)) $((win_y + 40)) click 1 || fail "xdotool could not click"
sleep 0.5
xdotool key Down Down Down Down Down Down Return
button=""
for _ in $(seq 1 50); do
  button=$(find_colour_region "$wid" 237DA7 40) && break
  sleep 0.1
done
[ -n "$button" ] || { window_picture "$wid" "$work/nodialog.png" && keep_snapshot "$work/nodialog.png" render-no-dialog; fail "no render dialog after File > Render Audio"; }
window_picture "$wid" "$work/dialog.png" && keep_snapshot "$work/dialog.png" render-dialog
read -r button_x button_y <<<"$button"

# The save chooser proposes "<project>.wav" beside the project: take it.
click_dialog_button "$wid" "$button_x" "$button_y" "the save chooser" other_window "$wid"
chooser=$(other_window "$wid") || { window_picture "$wid" "$work/nochooser.png" && keep_snapshot "$work/nochooser.png" render-no-chooser; fail "no save chooser after Render"; }
window_picture "$chooser" "$work/chooser.png" && keep_snapshot "$work/chooser.png" render-chooser
xdotool windowactivate --sync "$chooser" 2>/dev/null || xdotool windowfocus --sync "$chooser"
xdotool key --window "$chooser" Return
# Where the chooser proposed it: Documents, or home when a new account has no Documents folder.
rendered_file() { find "$home" -name "Render Song.wav" -size +0 | head -n1; }
has_rendered_file() { [ -n "$(rendered_file)" ]; }
wait_for "the rendered file" 300 has_rendered_file || { window_picture "$wid" "$work/after.png" && keep_snapshot "$work/after.png" render-after-chooser; fail "no rendered file"; }
sleep 1
python3 - "$(rendered_file)" <<'PY' || fail "the rendered file is not the arrangement"
import struct, sys, wave
with wave.open(sys.argv[1]) as w:
    rate, channels, width, frames = w.getframerate(), w.getnchannels(), w.getsampwidth(), w.getnframes()
    data = w.readframes(frames)
print("rendered %d frames at %d Hz, %d channels, %d-bit" % (frames, rate, channels, width * 8))
expected = 16 * 4 * rate // 2  # 16 bars of 4 beats at 120 BPM
if rate != 48000 or channels != 2 or width != 3:
    sys.exit("expected 24-bit stereo at the device's 48 kHz")
if frames != expected:
    sys.exit("expected %d frames, found %d" % (expected, frames))
def sample(i):
    b = data[i * 3 : i * 3 + 3]
    return int.from_bytes(b, "little", signed=True)
bar = rate * 2
first = max(abs(sample(i * channels)) for i in range(rate // 10, bar - rate // 10, 7))
print("peak in bar 1: %d" % first)
if first < (1 << 23) // 20:
    sys.exit("the loop is not heard in the first bar")
PY
stop_program || fail "the program did not quit cleanly"
echo "standalone render: File > Render Audio wrote the arrangement, to the frame"
