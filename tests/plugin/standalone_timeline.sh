#!/usr/bin/env bash
# The arrangement as a musician builds and plays it in the standalone program: a project with one
# loop box, the arrangement opened from the tool bar, the box's pad dragged with the mouse onto loop
# group 1 in bar 3, the arrangement started with its own Start button while the first output pair is
# recorded. The recording must hold silence for the first two bars and the loop's tone in bar 3
# (the drop places a one-bar clip, so bar 4 is silent again).
#   standalone_timeline.sh <program> [<snapshot folder>]
set -u
exe="$1"
snapshots="${2:-}"
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
# shellcheck source=tests/plugin/standalone_lib.sh
. "$here/standalone_lib.sh"

need jackd jack_lsp jack_capture xdotool xwd python3
start_jack_server || fail "the JACK server did not start"

# One bar of a 440 Hz tone at 120 BPM (2 s at 48 kHz) as the loop.
write_tone "$work/bar.wav" 2 12000
# The project: box 1 a one-bar loop of group 1, the arrangement empty.
write_project "$work/Arrange Song.vbk" "$(loop_box "$work/bar.wav")"

start_on_jack "$work/Arrange Song.vbk"
sleep 1

# The editor fills the bottom of the window, under the window's own title bar; it is 687 high.
editor_origin() {
  eval "$(xdotool getwindowgeometry --shell "$wid")"
  ex=$X ey=$((Y + HEIGHT - 687)) width=$WIDTH
}
editor_origin
narrow=$width

# The arrangement button of the left tool bar (the panel's tool bar at (10, 28), the button at 144).
xdotool mousemove --sync $((ex + 10 + 144 + 12)) $((ey + 28 + 12)) click 1 || fail "xdotool could not click"
for _ in $(seq 1 50); do
  editor_origin
  [ "$width" -gt "$narrow" ] && break
  sleep 0.1
done
[ "$width" -gt "$narrow" ] || fail "the arrangement did not open (the window stayed $width wide)"
sleep 1
# A window that would now reach past the display moves back onto it: the editor and the pad are
# found again where they are now.
editor_origin
pad=$(find_colour_region "$wid" 94E729) || fail "the loop box's pad is gone after the arrangement opened"
read -r pad_x pad_y <<<"$pad"
window_picture "$wid" "$work/open.png" && keep_snapshot "$work/open.png" timeline-open

# The grid lies at (2, 90) in the arrangement view, which stands at (602, 20) in the editor; cell
# (bar b, column c) starts at (33c + 8, 33b + 1) in the grid. The pointer carries the dragged cell by
# its top-left corner, so it goes a few pixels inside the target cell's top-left.
grid_x=$((ex + 602 + 2)) grid_y=$((ey + 20 + 90))
target_x=$((grid_x + 33 * 1 + 8 + 7)) target_y=$((grid_y + 33 * 2 + 1 + 7))
xdotool mousemove --sync "$pad_x" "$pad_y" mousedown 1 || fail "xdotool could not press the pad"
sleep 0.2
steps=12
for i in $(seq 1 $steps); do
  xdotool mousemove --sync $((pad_x + (target_x - pad_x) * i / steps)) $((pad_y + (target_y - pad_y) * i / steps))
  sleep 0.05
done
sleep 0.3
xdotool mouseup 1 || fail "xdotool could not release"
sleep 1
window_picture "$wid" "$work/dropped.png" && keep_snapshot "$work/dropped.png" timeline-dropped
# The clip is drawn in the box's colour in its cell.
xwd -silent -id "$wid" -out "$work/dropped.xwd" || fail "no picture of the window"
eval "$(xdotool getwindowgeometry --shell "$wid")"
cell_colour=$(python3 "$here/xwd_picture.py" mean "$work/dropped.xwd" $((target_x - X + 4)) $((target_y - Y + 4)) $((target_x - X + 12)) $((target_y - Y + 12)))
echo "the target cell after the drop: brightness $cell_colour"

# Recording first, then the arrangement's Start (the transport strip at (width / 2 - 85, 630) in the view).
start_recording "$work/rec.wav" || fail "jack_capture did not start recording"
sleep 2 # silence before Start, with room for a late time stamp (see standalone_jack.sh)
# The view is 466 wide whatever part of it the screen shows; Start is 10 px into the strip.
start_x=$((ex + 602 + 466 / 2 - 85 + 10 + 10)) start_y=$((ey + 20 + 630 + 14))
click_at=$(date +%s.%N)
xdotool mousemove --sync "$start_x" "$start_y" click 1 || fail "xdotool could not click Start"
sleep 5
window_picture "$wid" "$work/playing.png" && keep_snapshot "$work/playing.png" timeline-playing
sleep 4.5
stop_recording || fail "jack_capture did not stop"

# Silence before Start and in bars 1 and 2, the loop's tone in bar 3 for one bar (the drop places a
# one-bar clip), silence again in bar 4 (4 beats at 120 BPM: a bar is 2 s). The own transport starts
# at the next block after the click, so bar 3 begins 4 s later; a loaded machine (JACK x-runs) may
# shift the recording's time stamp by up to a second, never by a bar.
python3 "$here/recording.py" "$work/rec.wav" "$click_at" --sound "the loop" --tone "the loop's tone" \
  --event Start --listen 9 --starts 3.6 5.2 --lasts 1.85 2.15 --settle 0.1 \
  || fail "the recording does not hold the clip at its bar"

stop_program || fail "the program did not quit cleanly"
echo "standalone arrangement: a pad dragged onto bar 3 of group 1 plays in bar 3 and nowhere else"
