#!/usr/bin/env bash
# A musician changes the JACK server's buffer size while loops play (lowering the latency, then
# raising it, then back): the real standalone program on a JACK server of the script's own at 256
# frames, a project with two loops in two groups (a 440 Hz and a 660 Hz tone, one bar each), the
# transport started with Start and both loop pads clicked on the real window, then `jack_bufsize 128`,
# `jack_bufsize 512` and `jack_bufsize 256` a few seconds apart while the first output pair is
# recorded. The recording must hold both tones at their steady level through every change, with no
# silent stretch; the window must show the transport's ring and the loops' rings moving at every size.
#   standalone_jack_bufsize.sh <program> [<snapshot folder>]
set -u
exe="$1"
snapshots="${2:-}"
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
# shellcheck source=tests/plugin/standalone_lib.sh
. "$here/standalone_lib.sh"

need jackd jack_lsp jack_bufsize jack_capture xdotool xwd python3
jack_period=256
start_jack_server || fail "the JACK server did not start"

# One bar at 120 BPM (2 s at 48 kHz) of each tone: a whole number of periods, so that each loop
# repeats seamlessly.
write_tone "$work/low.wav" 2 6000 440
write_tone "$work/high.wav" 2 6000 660
loop() { # <box> <group> <colour> <wav>
  echo '{"type": 6, "name": "Loop '"$1"'", "id": '"$1"', "group": '"$2"', "out": 0, "vol": 100, "pan": 0, "color": '"$3"',
         "bpm": 120, "obpm": 120, "length": 1, "loop": true, "filePath": '"$(json_string "$4")"'}'
}
write_project "$work/Two Loops.vbk" "[$(loop 1 1 5 "$work/low.wav"), $(loop 2 2 10 "$work/high.wav")]"
start_on_jack "$work/Two Loops.vbk"
first_x=$pad_x first_y=$pad_y
wait_for_pad "$wid" 71ACFF "the second loop's pad"
second_x=$pad_x second_y=$pad_y

picture() { window_picture "$wid" "$work/$1.png" && keep_snapshot "$work/$1.png" "$1"; }
# moving <what> <x> <y> <half size>: the area of the window around that point of the screen (a ring)
# changes within 0.4 s, as a ring that shows a running position does; notes in `problems` where not.
problems=()
moving() {
  local X Y WIDTH HEIGHT SCREEN x0 y0 changed
  eval "$(xdotool getwindowgeometry --shell "$wid")"
  x0=$(($2 - X - $4)) y0=$(($3 - Y - $4))
  xwd -silent -id "$wid" -out "$work/before.xwd" || fail "no picture of the window"
  sleep 0.4
  xwd -silent -id "$wid" -out "$work/after.xwd" || fail "no picture of the window"
  changed=$(python3 "$here/xwd_picture.py" differ "$work/before.xwd" "$work/after.xwd" "$x0" "$y0" $((x0 + 2 * $4)) $((y0 + 2 * $4)))
  echo "$during: $1 changed $changed pixels in 0.4 s"
  [ "$changed" -ge 20 ] || problems+=("$during, $1 stands still")
}
rings_move() {
  local ex ey
  read -r ex ey <<<"$(editor_origin "$wid")"
  moving "the transport's ring" $((ex + 237)) $((ey + 38)) 14
  moving "the first loop's ring" "$first_x" "$first_y" 24
  moving "the second loop's ring" "$second_x" "$second_y" 24
}
picture bufsize-1-loaded
server_size() { [ "$(timeout 5 jack_bufsize | tr -dc 0-9)" = "$1" ]; }
server_size 256 || fail "the server does not run at 256 frames: $(timeout 5 jack_bufsize)"

start_recording "$work/rec.wav"
sleep 1
marks=("Start:$(stat -c %s "$work/rec.wav")")
click_editor "$wid" 237 38 || fail "xdotool could not click Start"
sleep 0.2
click_at "$first_x" "$first_y" || fail "xdotool could not click the first loop's pad"
sleep 0.2
click_at "$second_x" "$second_y" || fail "xdotool could not click the second loop's pad"
# The loops start at the next bar (2 s at most) and are heard a while at 256 frames.
sleep 4
during="at 256 frames"
rings_move
picture bufsize-2-playing-at-256
sleep 1

step=3
for size in 128 512 256; do
  during="at $size frames"
  marks+=("$size frames:$(stat -c %s "$work/rec.wav")")
  timeout 10 jack_bufsize "$size" >"$work/bufsize.log" 2>&1 || fail "jack_bufsize $size failed: $(cat "$work/bufsize.log")"
  wait_for "the server's new size" 50 server_size "$size" || fail "the server's size did not become $size"
  sleep 1.5
  alive || fail "the program ended"
  rings_move
  picture "bufsize-$((step++))-playing-at-$size"
  sleep 1
done
during=""
stop_recording

python3 "$here/recording.py" hold "$work/rec.wav" --tones 440 660 --marks "${marks[@]}" \
  || problems+=("the loops do not play on through the changes of the server's size")
if [ ${#problems[@]} -gt 0 ]; then
  said=$(printf '; %s' "${problems[@]}")
  fail "${said:2}"
fi

stop_program || fail "the program did not quit cleanly"
echo "standalone on JACK: two loops play on through buffer sizes of 128, 512 and 256 frames"
