#!/usr/bin/env bash
# Undo and redo never hold the window while the boxes they bring back load: a drum hit as Ogg Vorbis
# behind a million pages of empty packets (282 MB), which the Ogg library walks whenever it reads near
# the start of the stream, and which held the window for seconds at every undo that brought its box
# back. The program plays through a JACK server of its own with a one-bar loop of the plain hit in the
# arrangement's first bar, a sample box of the slow file, and a loop box whose slow file is missing
# when the project loads and is there again later. In the arrangement the clip is deleted and the
# deletion undone, which loads the box whose file came back; in the page editor the slow box is
# deleted, and the deletion undone, redone and undone again. After each step the File menu opens
# about as fast as it opens with nothing to do (the load goes on behind it), and a SIGTERM while the
# slow box loads ends the program within seconds, with status 0.
#   standalone_undo_loads.sh <program> [<snapshot folder>]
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

hit="$here/../../resources/sounds/drumpack/38_acoustic_snare.ogg"
cp "$hit" "$work/snare.ogg"
python3 "$here/empty_packet_ogg.py" "$hit" "$work/slow snare.ogg" 1000000 || fail "the slow file could not be written"
mkdir -p "$work/back"

# Box 1 (colour 5, "Inch Worm"): the plain hit as a loop of group 1, in bar 1; box 2 (colour 6,
# "Green"): a sample box of the slow file; box 3 (colour 10, "Blue"): a loop box of group 2 whose slow
# file is missing.
write_project "$work/Undo Song.vbk" \
  '['"$(loop_box "$work/snare.ogg")"',
    {"type": 5, "name": "Slow", "id": 2, "out": 0, "vol": 100, "pan": 0, "color": 6, "filePath": '"$(json_string "$work/slow snare.ogg")"'},
    {"type": 6, "name": "Back", "id": 3, "group": 2, "out": 0, "vol": 100, "pan": 0, "color": 10, "bpm": 120, "obpm": 120,
     "length": 1, "loop": true, "filePath": '"$(json_string "$work/back/loop snare.ogg")"'}]' \
  '[[1,0,0,0,0,0,0,0]]'
write_settings '<DEVICESETUP deviceType="JACK" audioOutputDeviceName="system" audioInputDeviceName=""/>'
start_program "$work/Undo Song.vbk"
wait_for "the program's JACK ports" 300 jack_port_exists Velbrook:out_2 || fail "the program did not join the JACK server"
wid=$(find_window) || fail "no program window"
picture() { window_picture "$wid" "$work/$1.png" && keep_snapshot "$work/$1.png" "$1"; }
wait_for "the report of the missing file" 1800 load_errors_shown "$wid" || fail "the project's missing file was not reported within three minutes"
click_editor "$wid" 508 529 || fail "xdotool could not click"
both_pads() { find_colour_region "$wid" 94E729 >/dev/null && find_colour_region "$wid" 00C415 >/dev/null; }
wait_for "the project to load" 300 both_pads || fail "the grid did not show the loaded boxes after the report"

# The side panels widen the window to the right: it starts at the screen's left edge so that all of
# them stays on the screen.
xdotool windowmove --sync "$wid" 0 0 2>/dev/null || xdotool windowmove "$wid" 0 0
sleep 0.5
# The time the window takes to answer on this machine now: a click on the logo, then the menu.
read -r lx ly <<<"$(editor_origin "$wid")"
menu_after "$wid" xdotool mousemove --sync $((lx + 300)) $((ly + 665)) click 1
plain_s=$answered_s
close_file_menu "$wid"
# step <keys> <what>: the keys, then the File menu at once, which must come promptly.
step() {
  menu_after "$wid" xdotool key "$1"
  answered_promptly "$2"
  close_file_menu "$wid"
}

# The arrangement (the tool bar's button at (166, 40)); the clip of bar 1 in group 1 lies at
# (660, 126) in the editor (see standalone_timeline.sh).
ln "$work/slow snare.ogg" "$work/back/loop snare.ogg" || fail "no link to the slow file"
click_editor "$wid" 166 40 || fail "xdotool could not click"
sleep 1
clip_colour() {
  local X Y WIDTH HEIGHT SCREEN WINDOW
  eval "$(xdotool getwindowgeometry --shell "$wid")"
  xwd -silent -id "$wid" -out "$work/clip.xwd" 2>/dev/null || return 1
  python3 "$here/xwd_picture.py" pixel "$work/clip.xwd" 655 $((HEIGHT - 687 + 121))
}
clip=$(clip_colour) || fail "no picture of the window"
click_editor "$wid" 660 126 || fail "xdotool could not click"
sleep 0.5
xdotool key Delete
clip_gone() { [ "$(clip_colour)" != "$clip" ]; }
wait_for "the clip to be deleted" 50 clip_gone || fail "the clip was not deleted"
step ctrl+z "the clip's deletion was undone (the box whose file came back loads)"
clip_back() { [ "$(clip_colour)" = "$clip" ]; }
wait_for "the clip to come back" 50 clip_back || fail "the undo did not bring the clip back"
picture undo-loads-arrangement
# Loaded on the loader's worker: its pad in its own colour, no longer marked as an error.
wait_for "the box whose file came back to load" 1200 find_colour_region "$wid" 71ACFF \
  || fail "the box whose file came back did not load within two minutes"
click_editor "$wid" 166 40 || fail "xdotool could not click"
sleep 1

# The page editor (the tool bar's button at (138, 40)): the slow box selected with a click and deleted.
click_editor "$wid" 138 40 || fail "xdotool could not click"
sleep 1
wait_for_pad "$wid" 00C415 "the slow box's pad"
xdotool mousemove --sync "$pad_x" "$pad_y" click 1 || fail "xdotool could not click"
sleep 0.5
xdotool key Delete
slow_pad() { find_colour_region "$wid" 00C415 >/dev/null; }
no_slow_pad() { ! slow_pad; }
wait_for "the slow box to be deleted" 50 no_slow_pad || fail "the slow box was not deleted"
step ctrl+z "the slow box's deletion was undone"
wait_for "the slow box to come back" 50 slow_pad || fail "the undo did not bring the slow box back"
picture undo-loads-page-editor
step ctrl+y "the deletion was redone"
step ctrl+z "the deletion was undone again"
wait_for "the slow box to come back" 50 slow_pad || fail "the second undo did not bring the slow box back"

# A quit while the slow box loads.
quit_at=$(date +%s.%N)
stop_program || fail "the program did not end cleanly within 10 s of SIGTERM while the slow box loaded"
quit_s=$(python3 -c "import sys, time; print('%.2f' % (time.time() - float(sys.argv[1])))" "$quit_at")
echo "the program ended $quit_s s after SIGTERM"
echo "standalone: undo and redo in the arrangement and the page editor kept the window answering while their boxes loaded, and a quit ended the program promptly"
