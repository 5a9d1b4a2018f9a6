#!/usr/bin/env bash
# File > Export Project in the standalone program, as a musician does it: a project with a loop box,
# the menu item chosen with the mouse and the keyboard, the folder chooser answered with the folder
# it proposes (home, on a new account). The export folder must hold the loop as a WAV file, sample for
# sample the tone at the device's rate, and a project file.
#   standalone_export.sh <program> [<snapshot folder>]
set -u
exe="$1"
snapshots="${2:-}"
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
# shellcheck source=tests/plugin/standalone_lib.sh
. "$here/standalone_lib.sh"

need jackd jack_lsp xdotool xwd python3
start_jack_server || fail "the JACK server did not start"

write_tone "$work/bar.wav" 2 12000
write_project "$work/Export Song.vbk" "$(loop_box "$work/bar.wav")"
write_settings '<DEVICESETUP deviceType="JACK" audioOutputDeviceName="system" audioInputDeviceName=""/>'

start_program "$work/Export Song.vbk"
wait_for "the program's JACK ports" 300 jack_port_exists Velbrook:out_2 || fail "the program did not join the JACK server"
wid=$(find_window) || fail "no program window"
wait_for_first_pad "$wid" # the project loaded
eval "$(xdotool getwindowgeometry --shell "$wid")"
win_x=$X win_y=$Y

# File, then the menu's "Export Project" (its 7th item).
xdotool mousemove --sync $((win_x + 20)) $((win_y + 40)) click 1 || fail "xdotool could not click"
sleep 0.5
xdotool key Down Down Down Down Down Down Down Return
wait_for "the folder chooser" 100 other_window "$wid" || fail "no folder chooser after File > Export Project"
chooser=$(other_window "$wid")
window_picture "$chooser" "$work/chooser.png" && keep_snapshot "$work/chooser.png" export-chooser
xdotool windowactivate --sync "$chooser" 2>/dev/null || xdotool windowfocus --sync "$chooser"
xdotool key --window "$chooser" Return

# The chooser starts in the project folder setting, the home folder on a new account.
exported="$home/Export Song"
written() { [ -s "$exported/Export Song.vbk" ] && [ -s "$exported/loops/bar.wav" ]; }
wait_for "the exported project" 300 written \
  || { window_picture "$wid" "$work/after.png" && keep_snapshot "$work/after.png" export-after-chooser; fail "no exported project in $exported"; }
# The summary shows over the grid once the project file is written.
sleep 1
window_picture "$wid" "$work/summary.png" && keep_snapshot "$work/summary.png" export-summary
python3 - "$work/bar.wav" "$exported/loops/bar.wav" <<'PY' || fail "the exported loop is not the box's audio"
import sys, wave
def frames(path):
    with wave.open(path) as w:
        n, width, channels, rate = w.getnframes(), w.getsampwidth(), w.getnchannels(), w.getframerate()
        data = w.readframes(n)
    scale = float(1 << (8 * width - 1))
    return rate, channels, [int.from_bytes(data[i:i + width], "little", signed=True) / scale
                            for i in range(0, len(data), width)]
rate_in, ch_in, source = frames(sys.argv[1])
rate_out, ch_out, exported = frames(sys.argv[2])
print("exported %d samples at %d Hz, %d channels" % (len(exported), rate_out, ch_out))
if (rate_out, ch_out) != (rate_in, ch_in) or len(exported) != len(source):
    sys.exit("expected %d samples at %d Hz, %d channels" % (len(source), rate_in, ch_in))
worst = max(abs(a - b) for a, b in zip(source, exported))
print("largest difference: %g" % worst)
if worst > 1e-4:
    sys.exit("the exported audio differs from the file")
PY
stop_program || fail "the program did not quit cleanly"
echo "standalone export: File > Export Project wrote the loop and the project"
