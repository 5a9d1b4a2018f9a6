#!/usr/bin/env bash
# Files slow to open and read never hold the window: a drum hit as Ogg Vorbis behind a million pages
# of empty packets (282 MB), which the Ogg library walks whenever it reads near the start of the
# stream, and which once held the window for seconds wherever the message thread opened it. The
# program plays through a JACK server of its own with a plain box, a loop box of the slow file
# (loaded with the project), and a sample box and a loop box whose slow files were missing when the
# project loaded and are there now. The media explorer previews the slow file; the loop box editor
# opens on the loaded loop; the box editors open on the two boxes whose files came back. After each
# click the File menu opens about as fast as it opens with nothing to do (the load goes on behind it),
# and a quit while the boxes that came back load ends the program within seconds, with status 0.
#   standalone_slow_loads.sh <program> [<snapshot folder>]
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
# One file under several names (hard links: regular files, no copies): the media explorer finds it in
# the Music folder it lists at a first start; the boxes that came back get theirs only later.
mkdir -p "$home/Music/Slow" "$work/back"
ln "$work/slow snare.ogg" "$home/Music/Slow/slow snare.ogg" || fail "no link to the slow file"

# Box 1 (colour 5, "Inch Worm"): the plain hit; box 2 (colour 1, "Orange"): a sample box and box 3
# (colour 10, "Blue") a loop box whose files are missing; box 4 (colour 6, "Green"): a loop of the
# slow file.
loop_json() {
  echo '{"type": 6, "name": "'"$1"'", "id": '"$2"', "group": '"$2"', "out": 0, "vol": 100, "pan": 0, "color": '"$3"',
         "bpm": 120, "obpm": 120, "length": 1, "loop": true, "filePath": '"$(json_string "$4")"'}'
}
write_project "$work/Slow Song.vbk" \
  '[{"type": 5, "name": "Plain", "id": 1, "out": 0, "vol": 100, "pan": 0, "color": 5, "filePath": '"$(json_string "$work/snare.ogg")"'},
    {"type": 5, "name": "Back", "id": 2, "out": 0, "vol": 100, "pan": 0, "color": 1, "filePath": '"$(json_string "$work/back/sample snare.ogg")"'},
    '"$(loop_json "Back Loop" 3 10 "$work/back/loop snare.ogg")"',
    '"$(loop_json "Slow Loop" 4 6 "$work/slow snare.ogg")"']'
write_settings '<DEVICESETUP deviceType="JACK" audioOutputDeviceName="system" audioInputDeviceName=""/>'
start_program "$work/Slow Song.vbk"
wait_for "the program's JACK ports" 300 jack_port_exists Velbrook:out_2 || fail "the program did not join the JACK server"
wid=$(find_window) || fail "no program window"
picture() { window_picture "$wid" "$work/$1.png" && keep_snapshot "$work/$1.png" "$1"; }
# Once every box has loaded, the missing files are reported in an alert.
wait_for "the report of the missing files" 1800 load_errors_shown "$wid" || fail "the project's missing files were not reported within three minutes"
picture slow-loads-missing-files
click_editor "$wid" 508 529 || fail "xdotool could not click"
# The plain and the slow loop's pads in their exact colours twice, a second apart: loaded, uncovered.
both_pads() { find_colour_region "$wid" 94E729 >/dev/null && find_colour_region "$wid" 00C415 >/dev/null; }
loaded() { both_pads && sleep 1 && both_pads; }
wait_for "the project to load" 300 loaded || fail "the grid did not show the loaded boxes after the report"

# The side panel widens the window to the right: it starts at the screen's left edge so that all of
# it stays on the screen.
xdotool windowmove --sync "$wid" 0 0 2>/dev/null || xdotool windowmove "$wid" 0 0
sleep 0.5
# locate_panel: the first pad's centre and from it the top-level panel's origin (the first pad's
# centre lies at (48, 164) in it) and the explorer's place in the panel; the pads stand 63 apart.
locate_panel() {
  wait_for_first_pad "$wid"
  ox=$((pad_x - 48)) oy=$((pad_y - 164))
  ex=$((ox + 604)) ey=$((oy + 20))
}
locate_panel
first_x=$pad_x first_y=$pad_y
eval "$(xdotool getwindowgeometry --shell "$wid")"
narrow=$WIDTH

# The time the window takes to answer on this machine now: a click on the logo, then the menu.
read -r lx ly <<<"$(editor_origin "$wid")"
click_and_menu $((lx + 300)) $((ly + 665))
plain_s=$answered_s
close_file_menu "$wid"

# The media explorer (the tool bar's third button) lists the Music folder; its folder is chosen and
# its file analysed, then the row's play icon previews the slow file.
xdotool mousemove --sync $((ox + 10 + 56 + 10)) $((oy + 28 + 11)) click 1 || fail "xdotool could not click"
sleep 1
locate_panel
xdotool mousemove --sync $((ex + 65)) $((ey + 80)) click 1 || fail "xdotool could not click"
analysed() { [ -n "$(find "$home/.config/Velbrook" -name mediadb.bin -size +0 2>/dev/null | head -n1)" ]; }
wait_for "the analysis of the slow file" 1200 analysed || fail "the slow file was not analysed within two minutes"
sleep 0.5
picture slow-loads-explorer
click_and_menu $((ex + 21)) $((ey + 292))
picture slow-loads-preview
answered_promptly "the slow file's preview was clicked"
close_file_menu "$wid"
# The explorer closes (its preview with it) as it opened.
xdotool mousemove --sync $((ox + 10 + 56 + 10)) $((oy + 28 + 11)) click 1 || fail "xdotool could not click"
sleep 1
locate_panel

# The box editor (the tool bar's button at (110, 40)) beside the grid.
wider() { eval "$(xdotool getwindowgeometry --shell "$wid")"; [ "$WIDTH" -gt "$narrow" ]; }
click_editor "$wid" 110 40 || fail "xdotool could not click"
wait_for "the box editor to open" 100 wider || fail "the box editor did not open"
# show_pad <pad number on the first row> <RRGGBB> <what>: clicks the pad, opens the File menu at once
# and expects it promptly, and the editor to show the box.
show_pad() {
  click_and_menu $((first_x + 63 * ($1 - 1))) "$first_y"
  wait_for "the box editor to show the box in $2" 300 box_editor_shows "$wid" "$2" || fail "the box editor did not show the box in $2"
  answered_promptly "$3"
}

# The slow loop, loaded with the project: its editor, opened and opened again.
show_pad 4 00C415 "the slow loop's editor opened"
close_file_menu "$wid"
show_pad 1 94E729 "the plain box's editor opened"
close_file_menu "$wid"
show_pad 4 00C415 "the slow loop's editor opened again"
picture slow-loads-loop-editor
close_file_menu "$wid"

# The files of boxes 2 and 3 come back; their editors load them.
ln "$work/slow snare.ogg" "$work/back/sample snare.ogg" && ln "$work/slow snare.ogg" "$work/back/loop snare.ogg" \
  || fail "no links to the slow file"
show_pad 2 FF8800 "the editor of the sample box whose file came back opened"
picture slow-loads-sample-came-back
close_file_menu "$wid"
show_pad 3 71ACFF "the editor of the loop box whose file came back opened"
picture slow-loads-loop-came-back

quit_at=$(date +%s.%N)
stop_program || fail "the program did not end cleanly within 10 s of SIGTERM while the boxes that came back loaded"
quit_s=$(python3 -c "import sys, time; print('%.2f' % (time.time() - float(sys.argv[1])))" "$quit_at")
echo "the program ended $quit_s s after SIGTERM"
echo "standalone: the slow file's preview, its loop's editor and the editors of the boxes whose files came back kept the window answering, and a quit ended the program promptly"
