#!/usr/bin/env bash
# A musician's beat, in the real standalone program on a JACK server of the script's own: a project
# with an empty beat box is opened, the box shown in the box editor, a built-in beat ("Hi-Hat") loaded
# into it through "LOAD BEAT", one of its steps cleared, the beat auditioned (the recording of the
# first output pair must hold sound) and saved as "My Hi-Hat" through "SAVE Beat". After the program
# quits, the user's beats file in the per-user folder must hold the changed beat.
#   standalone_beat.sh <program> [<snapshot folder>]
set -u
exe="$1"
snapshots="${2:-}"
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
# shellcheck source=tests/plugin/standalone_lib.sh
. "$here/standalone_lib.sh"

need jackd jack_lsp jack_capture xdotool xwd python3
start_jack_server || fail "the JACK server did not start"
write_project "$work/Beat Song.vbk" '{"type": 2, "id": 1, "name": "Mine", "group": 1, "out": 0, "color": 5, "data": {"g": [{"d": []}]}}'
write_settings '<DEVICESETUP deviceType="JACK" audioOutputDeviceName="system" audioInputDeviceName=""/>'

start_program "$work/Beat Song.vbk"
wait_for "the program's JACK ports" 300 jack_port_exists Velbrook:out_2 || fail "the program did not join the JACK server"
wid=$(find_window) || fail "no program window"
wait_for_first_pad "$wid" # the beat box, in its colour 5

# Editor coordinates: the editor fills the bottom of the window, under the window's own title bar.
at() { # <x> <y> in the editor -> a click there
  eval "$(xdotool getwindowgeometry --shell "$wid")"
  xdotool mousemove --sync $((X + $1)) $((Y + HEIGHT - 687 + $2)) click 1 || fail "xdotool could not click"
  sleep 0.5
}
picture() { window_picture "$wid" "$work/$1.png" && keep_snapshot "$work/$1.png" "$1"; }

# The side panel widens the window to the right: it starts at the screen's left edge so that all of
# it stays on the screen.
xdotool windowmove --sync "$wid" 0 0 2>/dev/null || xdotool windowmove "$wid" 0 0
sleep 0.5
at 110 40 # the tool bar's box editor button
at 48 164 # the beat box's pad
sleep 1
eval "$(xdotool getwindowgeometry --shell "$wid")"
echo "window at $X,$Y, $WIDTH x $HEIGHT"
[ "$((X + WIDTH))" -le 1280 ] || fail "the window does not fit on the screen"
picture beat-editor-opened

# The clicks below wait for what the window shows, not for a fixed time: on a loaded machine the
# import can still be on its way when a click lands, and the dialogs' dimmed backdrop goes a moment
# after the dialog itself. colours_at <x> <y>...: the window's colours at those editor points.
colours_at() {
  eval "$(xdotool getwindowgeometry --shell "$wid")"
  xwd -silent -id "$wid" -out "$work/step.xwd" 2>/dev/null || return 1
  while [ $# -ge 2 ]; do
    python3 "$here/xwd_picture.py" pixel "$work/step.xwd" "$1" $((HEIGHT - 687 + $2)) || return 1
    shift 2
  done
}
# Step 2 of the first track (661, 118) and a bare spot of the beat editor that no dialog covers
# (840, 600): the step shows what it holds once the spot is no longer dimmed.
step_colour() { local c; c=$(colours_at 661 118 840 600) && [ "${c#*$'\n'}" = "$bare" ] && echo "${c%%$'\n'*}"; }
step_is() { [ "$(step_colour)" = "$1" ]; }
step_is_not() { local c; c=$(step_colour) && [ "$c" != "$1" ]; }
bare=$(colours_at 840 600) || fail "no picture of the beat editor"
empty_step=$(step_colour) || fail "no picture of the beat editor"

# The beat editor sits at (604, 30): its Load button, then the dialog (620 x 400, centred at 228, 143).
at 996 52
# The dialog's backdrop dims the bare spot once it is up (on a loaded machine, seconds after the click).
spot_dimmed() { local c; c=$(colours_at 840 600) && [ "$c" != "$bare" ]; }
wait_for "the Load dialog" 300 spot_dimmed || fail "the Load dialog did not open"
sleep 0.3
picture beat-load-dialog
at 288 221 # "Hi-Hat", the second preset of the Default collection
at 478 558 # Import
wait_for "the loaded beat's step 2 on the window" 150 step_is_not "$empty_step" ||
  fail "the loaded Hi-Hat does not show its second step"
picture beat-loaded

at 661 118 # step 2 of the first track (a hit in Hi-Hat): cleared
wait_for "the step to show cleared" 150 step_is "$empty_step" || fail "the clicked step did not clear"

start_recording "$work/rec.wav" || fail "jack_capture did not start recording"
at 626 82 # Play
sleep 2
at 626 82 # Stop
stop_recording || fail "jack_capture did not stop"
python3 - "$work/rec.wav" <<'PY' || fail "the audition made no sound"
import struct, sys, wave
with wave.open(sys.argv[1]) as w:
    data = w.readframes(w.getnframes())
samples = struct.unpack("<%dh" % (len(data) // 2), data)
peak = max((abs(v) for v in samples), default=0)
print("audition peak %d over %d samples" % (peak, len(samples)))
sys.exit(0 if peak > 300 else 1)
PY

# Save: the dialog (1000 x 550, at 38, 68); its name field, then Save.
at 1024 52
sleep 1
at 143 115
xdotool key ctrl+a
xdotool type --delay 30 "My Hi-Hat"
sleep 0.5
picture beat-save-dialog
at 478 633
sleep 1
stop_program || fail "the program did not quit cleanly"

beats=$(find "$home" -name userbeats.json | head -n1)
[ -n "$beats" ] || fail "no user beats file in the per-user folder"
python3 - "$beats" <<'PY' || fail "the saved beat is not the changed Hi-Hat"
import json, sys
beats = json.load(open(sys.argv[1]))["beats"]
mine = [b for b in beats if b.get("y") == "My Hi-Hat"]
if len(mine) != 1:
    sys.exit("expected one beat named My Hi-Hat, found %d" % len(mine))
tracks = mine[0]["g"]
first = tracks[0]
print("saved", json.dumps(first))
if first.get("n") != 42 or len(tracks) != 3:
    sys.exit("not the Hi-Hat beat")
if first["d"][:3] != [100, 134, 100]:
    sys.exit("the cleared step is not in the saved beat")
PY
echo "beat loaded, changed, auditioned and saved"
