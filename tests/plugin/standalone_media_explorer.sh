#!/usr/bin/env bash
# The media explorer end to end, as a musician uses it: the real standalone program on a JACK
# server of its own. The explorer is opened from the tool bar, a folder of samples is added through
# the program's folder chooser (it lists and analyses the folder's file), the file is previewed
# with the play icon of its row while the first output pair is recorded with jack_capture (the
# recording must hold the file's tone after the click), and the row is dragged with the mouse onto
# an empty pad, which then holds the file.
#   standalone_media_explorer.sh <program> [<snapshot folder>]
set -u
exe="$1"
snapshots="${2:-}"
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
# shellcheck source=tests/plugin/standalone_lib.sh
. "$here/standalone_lib.sh"

need jackd jack_lsp jack_capture xdotool xwd python3
start_jack_server || fail "the JACK server did not start"

# The first box holds a short sample of its own colour, so the grid can be found on the window.
write_tone "$work/marker.wav" 0.2 16000 220
write_project "$work/Explorer Song.vbk" \
  '{"type": 5, "name": "Marker", "id": 1, "out": 0, "vol": 100, "pan": 0, "color": 5, "filePath": "'"$work/marker.wav"'"}'
write_settings '<DEVICESETUP deviceType="JACK" audioOutputDeviceName="system" audioInputDeviceName=""/>'

start_program "$work/Explorer Song.vbk"
wait_for "the program's JACK ports" 300 jack_port_exists Velbrook:out_2 || fail "the program did not join the JACK server"
wid=$(find_window) || fail "no program window"
# locate_panel: finds the first pad on screen and from it the top-level panel's origin (the first
# pad's centre lies at (48, 164) in it), the explorer's place in the panel and the second pad's centre.
locate_panel() {
  wait_for_first_pad "$wid"
  ox=$((pad_x - 48)) oy=$((pad_y - 164))
  ex=$((ox + 604)) ey=$((oy + 20))
  pad2_x=$((pad_x + 63)) pad2_y=$pad_y
}
locate_panel

# The tool bar's "Media Explorer" button (its third), then the explorer's "Add media folder".
# The folder is made only now: the program lists the Music folder by itself when it exists at its
# first start, and here the user adds it.
xdotool mousemove --sync $((ox + 10 + 56 + 10)) $((oy + 28 + 11)) click 1 || fail "xdotool could not click"
sleep 1
# The wider window moves left when the display could not show the explorer where it stood.
locate_panel
eval "$(xdotool getwindowgeometry --shell "$wid")"
screen_w=$(xdpyinfo 2>/dev/null | awk '/dimensions:/ { split($2, d, "x"); print d[1]; exit }')
if [ -n "$screen_w" ]; then
  [ $((X + WIDTH)) -le "$screen_w" ] || fail "the window with the explorer reaches past the display ($X + $WIDTH > $screen_w)"
fi
mkdir -p "$home/Music/Kits"
write_tone "$home/Music/Kits/Tone 440.wav" 1.5 16000
window_picture "$wid" "$work/explorer.png" && keep_snapshot "$work/explorer.png" media-explorer-open
xdotool mousemove --sync $((ex + 14)) $((ey + 8 + 13)) click 1 || fail "xdotool could not click"

# The chooser opens in the Music folder; Return takes the folder it shows.
wait_for "the folder chooser" 300 other_window "$wid"
chooser=$(other_window "$wid") || { window_picture "$wid" "$work/nochooser.png" && keep_snapshot "$work/nochooser.png" media-explorer-no-chooser; fail "no folder chooser after Add media folder"; }
window_picture "$chooser" "$work/chooser.png" && keep_snapshot "$work/chooser.png" media-explorer-chooser
folder_saved() { grep -q "mediaExplorerFolders=.*Music" "$home/.config/Velbrook/config.ini" 2>/dev/null; }
# A Return that comes before the chooser has settled its own keyboard focus is lost: it is pressed
# again while the chooser stays open and the folder has not been taken.
for _ in $(seq 1 5); do
  xdotool windowactivate --sync "$chooser" 2>/dev/null || xdotool windowfocus --sync "$chooser"
  xdotool key --window "$chooser" Return
  wait_for "the folder in config.ini" 20 folder_saved && break
  xdotool search --onlyvisible --pid "$program" 2>/dev/null | grep -qx "$chooser" || break
done
folder_saved || fail "the added folder is not in config.ini: $(cat "$home/.config/Velbrook/config.ini" 2>/dev/null)"
# The scan lists the file and its analysis ends by writing the media database.
analysed() { [ -n "$(find "$home/.config/Velbrook" -name mediadb.bin -size +0 2>/dev/null | head -n1)" ]; }
wait_for "the analysis of the listed file" 300 analysed || fail "the folder's file was not analysed"
sleep 0.5
window_picture "$wid" "$work/listed.png" && keep_snapshot "$work/listed.png" media-explorer-listed
xwd -silent -id "$wid" -out "$work/listed.xwd" 2>/dev/null || fail "no picture of the window"

# The first row of the list: its play icon at (21, 292) in the explorer, its name further right.
row_y=$((ey + 292))
start_recording "$work/rec.wav"
sleep 2 # silence before the click, with room for a late time stamp (see standalone_jack.sh)
click_at=$(date +%s.%N)
xdotool mousemove --sync $((ex + 21)) "$row_y" click 1 || fail "xdotool could not click"
sleep 0.7
window_picture "$wid" "$work/previewing.png" && keep_snapshot "$work/previewing.png" media-explorer-previewing
sleep 1.5
stop_recording

python3 "$here/recording.py" "$work/rec.wav" "$click_at" --sound "the preview" --tone "the file's tone" \
  || fail "the recording does not hold the preview"

# The row dragged by its name onto the second pad, in small steps as a hand moves.
xdotool mousemove --sync $((ex + 260)) "$row_y" mousedown 1 || fail "xdotool could not press"
steps=20
for i in $(seq 1 $steps); do
  xdotool mousemove --sync $((ex + 260 + (pad2_x - ex - 260) * i / steps)) $((row_y + (pad2_y - row_y) * i / steps))
  sleep 0.03
done
sleep 0.2
xdotool mouseup 1
sleep 2
window_picture "$wid" "$work/dropped.png" && keep_snapshot "$work/dropped.png" media-explorer-dropped

# The second pad, grey while empty, now shows a loaded box.
eval "$(xdotool getwindowgeometry --shell "$wid")"
px=$((pad2_x - X)) py=$((pad2_y - Y))
xwd -silent -id "$wid" -out "$work/after.xwd" 2>/dev/null || fail "no picture of the window"
before=$(python3 "$here/xwd_picture.py" mean "$work/listed.xwd" $((px - 20)) $((py - 20)) $((px + 20)) $((py + 20)))
after=$(python3 "$here/xwd_picture.py" mean "$work/after.xwd" $((px - 20)) $((py - 20)) $((px + 20)) $((py + 20)))
echo "second pad brightness: $before before the drop, $after after it"
python3 -c "import sys; sys.exit(0 if abs(float('$before') - float('$after')) > 15 else 1)" \
  || fail "the second pad did not change with the drop (the xdotool drag may not have reached it)"
stop_program || fail "the program did not quit cleanly"
echo "media explorer: folder added through the chooser, file previewed (recorded), dragged onto a pad"
