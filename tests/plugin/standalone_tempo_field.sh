#!/usr/bin/env bash
# End to end, a tempo typed into the tool bar's field and a loop launched right after it, in the real
# standalone program on a JACK server of its own: a project at 100 BPM whose first box is a loop
# recorded at 100 BPM; the tempo field clicked, everything in it selected, 120 typed and Return
# pressed; the loop's pad clicked straight away (no click in between); the stop button; Save. The
# loop's tempo wins: the saved project holds 100, as the field shows after the stop, with no "Apply".
#   standalone_tempo_field.sh <program> [<snapshot folder>]
set -u
exe="$1"
snapshots="${2:-}"
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
# shellcheck source=tests/plugin/standalone_lib.sh
. "$here/standalone_lib.sh"

need jackd jack_lsp xdotool xwd python3
start_jack_server || fail "the JACK server did not start"

# One bar of a 440 Hz tone at 100 BPM (2.4 s at 48 kHz) as the loop.
write_tone "$work/bar100.wav" 2.4 12000
loop='{"type": 6, "name": "Bar", "id": 1, "group": 1, "out": 0, "vol": 100, "pan": 0, "color": 5,
      "bpm": 100, "obpm": 100, "length": 1, "loop": true, "filePath": '"$(json_string "$work/bar100.wav")"'}'
song="$work/Tempo Song.vbk"
write_project "$song" "$loop" '[]' 100
write_settings '<DEVICESETUP deviceType="JACK" audioOutputDeviceName="system" audioInputDeviceName=""/>'

# Points of the editor: the tempo field at (401, 38) (the tempo bar at (352, 25), its field 35 wide
# at 32); the player's start and stop button at (237, 41); the left tool bar's save at (50, 40).
tempo_field=(401 38)
stop_button=(237 41)
save_button=(50 40)

start_program "$song"
wait_for "the program's JACK ports" 300 jack_port_exists Velbrook:out_2 || fail "the program did not join the JACK server"
wid=$(find_window) || fail "no program window"
wait_for_first_pad "$wid" # the loop box's pad, once the project has loaded
sleep 1
window_picture "$wid" "$work/loaded.png" && keep_snapshot "$work/loaded.png" tempo-field-loaded

# 120 typed into the field and confirmed with Return.
click_editor "$wid" "${tempo_field[@]}" || fail "xdotool could not click"
sleep 0.3
xdotool key --clearmodifiers ctrl+a
xdotool type --delay 50 120
xdotool key Return
sleep 0.5
window_picture "$wid" "$work/typed.png" && keep_snapshot "$work/typed.png" tempo-field-typed
# The project now stands at 120 and the loop at 100: the tempo bar offers "Apply" (its red button).
apply_red=FF0000
find_colour_region "$wid" "$apply_red" >/dev/null || fail "no \"Apply\" after 120 was typed and confirmed"

# The loop's pad at once: the transport starts at the loop's 100 BPM.
xdotool mousemove --sync "$pad_x" "$pad_y" click 1 || fail "xdotool could not click the pad"
sleep 2
window_picture "$wid" "$work/playing.png" && keep_snapshot "$work/playing.png" tempo-field-loop-playing

click_editor "$wid" "${stop_button[@]}" || fail "xdotool could not click"
sleep 1.5 # past the tempo bar's next ticks
window_picture "$wid" "$work/stopped.png" && keep_snapshot "$work/stopped.png" tempo-field-stopped
find_colour_region "$wid" "$apply_red" >/dev/null && fail "\"Apply\" is offered after the stop: the typed tempo came back"

# Save writes over the project's own file (opened from the command line): wait until it has.
saved_before=$(stat -c %Y.%y "$song")
song_rewritten() { [ "$(stat -c %Y.%y "$song")" != "$saved_before" ]; }
sleep 1 # a rewrite within the same second still shows in the nanoseconds
click_editor "$wid" "${save_button[@]}" || fail "xdotool could not click"
wait_for "the saved project" 300 song_rewritten || fail "Save did not write the project"
sleep 0.5
tempo=$(stored_tempo "$song") || fail "the saved project holds no tempo"
[ "${tempo%.*}" -eq 100 ] || fail "the saved project holds $tempo BPM, not the loop's 100 (the typed tempo won)"

stop_program || fail "the program did not quit cleanly"
echo "standalone tempo field: a tempo typed and confirmed gives way to the loop launched after it; Save writes 100"
