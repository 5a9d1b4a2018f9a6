#!/usr/bin/env bash
# A sample box whose file is slow to read: a drum hit as Ogg Vorbis behind pages of empty packets,
# which the Ogg library walks through whenever it reads near the start of the stream, a few seconds
# with nothing to stop it. The box editor once drew its waveform by reading the file at every paint,
# and the window stopped answering for as long. The program plays through a JACK server of its own
# with that box and a box of the same hit as it was made. The box editor shows the plain hit's
# waveform, then the slow box: the File menu opens at once while the file's overview is read, and
# "Exit" then ends the program within seconds, with status 0.
#   standalone_slow_waveform.sh <program> [<snapshot folder>]
set -u
exe="$1"
snapshots="${2:-}"
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
# shellcheck source=tests/plugin/standalone_lib.sh
. "$here/standalone_lib.sh"

need jackd jack_lsp xdotool xwd python3
# No sound card reachable, even on a machine that has one: JACK is the only way out.
: >"$work/no-alsa.conf"
export ALSA_CONFIG_PATH="$work/no-alsa.conf"
start_jack_server || fail "the JACK server did not start"

# The hit as it was made, and as a stream with <pages> pages of 255 empty packets each between its
# headers and its audio (the audio pages keep their place in the page count, every page its checksum).
hit="$here/../../resources/sounds/drumpack/38_acoustic_snare.ogg"
cp "$hit" "$work/snare.ogg"
python3 "$here/empty_packet_ogg.py" "$hit" "$work/slow snare.ogg" 500000 || fail "the slow file could not be written"

# Box 1 (colour 5, "Inch Worm"): the slow file; box 2 (colour 1, "Orange"): the plain one.
write_project "$work/Slow Song.vbk" \
  '[{"type": 5, "name": "Slow", "id": 1, "out": 0, "vol": 100, "pan": 0, "color": 5, "filePath": '"$(json_string "$work/slow snare.ogg")"'},
    {"type": 5, "name": "Plain", "id": 2, "out": 0, "vol": 100, "pan": 0, "color": 1, "filePath": '"$(json_string "$work/snare.ogg")"'}]'
start_on_jack "$work/Slow Song.vbk"
# Each box's load shows the spinner, which dims the grid: both pads in their exact colours twice, a
# second apart, mean both boxes have loaded.
both_pads() { find_colour_region "$wid" 94E729 >/dev/null && find_colour_region "$wid" FF8800 >/dev/null; }
loaded() { both_pads && sleep 1 && both_pads; }
wait_for "both boxes to load" 600 loaded || fail "the boxes did not load within a minute"

# The side panel widens the window to the right: it starts at the screen's left edge so that all of
# it stays on the screen.
xdotool windowmove --sync "$wid" 0 0 2>/dev/null || xdotool windowmove "$wid" 0 0
sleep 0.5
picture() { window_picture "$wid" "$work/$1.png" && keep_snapshot "$work/$1.png" "$1"; }
eval "$(xdotool getwindowgeometry --shell "$wid")"
narrow=$WIDTH
wider() { eval "$(xdotool getwindowgeometry --shell "$wid")"; [ "$WIDTH" -gt "$narrow" ]; }
click_editor "$wid" 110 40 || fail "xdotool could not click" # the tool bar's box editor button
wait_for "the box editor to open" 100 wider || fail "the box editor did not open"
# show_box <RRGGBB>: clicks the pad in that colour and opens the File menu at once; sets answered_s to
# the seconds from the click until the menu is open and the box editor shows the box.
show_box() {
  wait_for_pad "$wid" "$1" "the pad in $1"
  local clicked
  clicked=$(date +%s.%N)
  xdotool mousemove --sync "$pad_x" "$pad_y" click 1 || fail "xdotool could not click"
  open_file_menu "$wid"
  wait_for "the box editor to show the box in $1" 300 box_editor_shows "$wid" "$1" || fail "the box editor did not show the box in $1"
  answered_s=$(python3 -c "import sys, time; print('%.2f' % (time.time() - float(sys.argv[1])))" "$clicked")
}

# The plain box, for the time the window takes to answer on this machine now; the menu is closed
# again by a click on the logo below the grid (which does nothing).
show_box FF8800
plain_s=$answered_s
close_file_menu "$wid"
picture slow-waveform-plain

show_box 94E729
echo "the window answered $answered_s s after the slow box's pad was clicked ($plain_s s for the plain box's)"
picture slow-waveform-menu
python3 -c "import sys; sys.exit(float(sys.argv[1]) > 2.0 * float(sys.argv[2]) + 2.0)" "$answered_s" "$plain_s" \
  || fail "the window did not answer while the slow box's editor opened ($answered_s s)"

quit_at=$(date +%s.%N)
choose_exit "$menu" || fail "File > Exit did not end the program cleanly within 10 s while the slow box's editor was shown"
quit_s=$(python3 -c "import sys, time; print('%.2f' % (time.time() - float(sys.argv[1])))" "$quit_at")
echo "the program ended $quit_s s after File > Exit"
echo "standalone: the slow box's editor kept the window answering, and File > Exit ended the program promptly"
