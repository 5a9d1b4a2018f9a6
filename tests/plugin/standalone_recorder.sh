#!/usr/bin/env bash
# A recording client connected to the program's outputs while the program is silent hears what the
# program plays next. The real standalone program on a JACK server of the script's own, its outputs
# taken off the server's playback ports so that the recorder is their only listener; jack_capture
# joins and is connected to the first output pair while a client of the script's own holds back the
# server's switch to the new graph, as a machine too loaded to keep up (x-runs) does: the program
# hears of the connections before it can see them. Then Start and a loop pad are clicked on the real
# window: the recording must hold silence up to Start and the loop's tone after it, on both channels.
#   standalone_recorder.sh <program> [<snapshot folder>]
set -u
exe="$1"
snapshots="${2:-}"
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
# shellcheck source=tests/plugin/standalone_lib.sh
. "$here/standalone_lib.sh"

need jackd jack_lsp jack_disconnect jack_capture xdotool xwd python3
start_jack_server || fail "the JACK server did not start"
python3 "$here/jack_graph_hold.py" "$work" 2 Velbrook:out_1 jack_capture:input1 Velbrook:out_2 jack_capture:input2 \
  >"$work/hold.log" 2>&1 &
pids+=("$!")
wait_for "the graph-holding client" 200 test -e "$work/hold.ready" || fail "the graph-holding client did not join the server"

# One bar of a 440 Hz tone at 120 BPM (2 s at 48 kHz) as the loop of box 1.
write_tone "$work/bar.wav" 2 12000
write_project "$work/Loop Song.vbk" "$(loop_box "$work/bar.wav")"
start_on_jack "$work/Loop Song.vbk"

for n in 1 2; do
  jack_disconnect "Velbrook:out_$n" "system:playback_$n" || fail "could not take out_$n off the playback port"
done
sleep 1

# jack_capture joins (a client joins at a graph switch, so before the hold) without connecting.
jack_capture -ns -dc -b 16 -c 2 -S -mc "$work/rec.wav" >"$work/capture.log" 2>&1 &
capture=$!
pids+=("$capture")
wait_for "the recording" 300 recording_or_gone "$work/rec.wav"
[ -s "$work/rec.wav.tme" ] || fail "jack_capture did not start recording"

# The program is told of the connections at once and looks at them while the old graph still holds.
touch "$work/go"
hold_over() { [ -e "$work/hold.done" ] || [ -e "$work/hold.failed" ]; }
wait_for "the connections under the hold" 300 hold_over || fail "the graph-holding client did not connect the recorder"
[ -e "$work/hold.done" ] || fail "the recorder could not be connected: $(cat "$work/hold.log")"
recorder_connected() { [ "$(timeout 5 jack_lsp -c Velbrook | grep -c "^ *jack_capture:input")" = 2 ]; }
wait_for "the recorder's connections" 200 recorder_connected || fail "the recorder is not connected: $(jack_lsp -c)"
sleep 1

# Start (the transport button of the tool bar, at (237, 38) in the editor), then the loop pad, which
# waits for the next bar (2 s). Where the click falls in the recording is taken from the file's size
# then, which jack_capture's writing may hold back on a loaded machine: the loop is looked for over
# a wide span after it.
click_bytes=$(stat -c %s "$work/rec.wav")
click_at=$(date +%s.%N)
click_editor "$wid" 237 38 || fail "xdotool could not click Start"
sleep 0.2
xdotool mousemove --sync "$pad_x" "$pad_y" click 1 || fail "xdotool could not click the pad"
sleep 2.5
window_picture "$wid" "$work/playing.png" && keep_snapshot "$work/playing.png" recorder-loop-playing
sleep 4.5
stop_recording

python3 "$here/recording.py" "$work/rec.wav" "$click_at" --click-bytes "$click_bytes" --event Start \
  --sound "the loop" --tone "the loop's tone" --starts 0 5 --settle 0.1 --min-rms 1000 \
  || fail "the recorder connected while the program was silent does not hold the loop"

stop_program || fail "the program did not quit cleanly"
echo "standalone on JACK: a recorder connected while the program was silent holds the loop started after it"
