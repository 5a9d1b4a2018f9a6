#!/usr/bin/env bash
# A JACK server stopped and started again, over and over, as a musician restarts it to change a
# setting: the program rejoins after every stop. The program plays a loop through a JACK server of its
# own; the server is stopped (SIGTERM and SIGINT in turn, every third time with the File menu opened
# right after the stop, which holds the message thread as the device closes), the window says so, a
# new server starts under the same name, and the program's ports must be on it within the bound, the
# message gone. At the end the program quits cleanly and the project file is untouched.
#   standalone_jack_restarts.sh <program> [<snapshot folder>]
# VELBROOK_JACK_STOPS sets the number of stops (3 by default; a few hundred for a long run by hand).
set -u
exe="$1"
snapshots="${2:-}"
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
# shellcheck source=tests/plugin/standalone_lib.sh
. "$here/standalone_lib.sh"

stops="${VELBROOK_JACK_STOPS:-3}"
case "$stops" in ''|*[!0-9]*) fail "VELBROOK_JACK_STOPS must be a number of stops" ;; esac

need jackd jack_lsp xdotool xwd python3
# No sound card reachable, even on a machine that has one: JACK is the only way out.
: >"$work/no-alsa.conf"
export ALSA_CONFIG_PATH="$work/no-alsa.conf"

start_jack_server || fail "the JACK server did not start"
server="${pids[-1]}"
write_tone "$work/bar.wav" 2 12000
loop='{"type": 6, "name": "Bar", "id": 1, "group": 1, "out": 0, "vol": 100, "pan": 0, "color": 5,
      "bpm": 120, "obpm": 120, "length": 1, "loop": true, "filePath": '"$(json_string "$work/bar.wav")"'}'
write_project "$work/Restart Song.vbk" "[$loop]"
cp "$work/Restart Song.vbk" "$work/as-written.vbk"
start_on_jack "$work/Restart Song.vbk"
# The loop plays when the first stop comes.
xdotool mousemove --sync "$pad_x" "$pad_y" click 1 || fail "xdotool could not click"

# The mean brightness of the editor's foot, left of the product's logo: where the message shows.
foot_brightness() {
  xwd -silent -id "$wid" -out "$work/foot.xwd" || return 1
  eval "$(xdotool getwindowgeometry --shell "$wid")"
  python3 "$here/xwd_picture.py" mean "$work/foot.xwd" 12 $((HEIGHT - 24)) 236 $((HEIGHT - 8))
}
quiet_foot=$(foot_brightness) || fail "no picture of the window"
foot_is() { # <changed|back>
  local now
  now=$(foot_brightness) || return 1
  python3 -c "import sys; d = abs($now - $quiet_foot); sys.exit(0 if (d > 40 if '$1' == 'changed' else d < 10) else 1)"
}
ports_gone() { ! jack_port_exists Velbrook:out_2; }
menu_gone() { ! other_window "$wid"; }

rejoined=0
for ((i = 1; i <= stops; ++i)); do
  signal=TERM
  [ $((i % 2)) -eq 0 ] && signal=INT
  kill "-$signal" "$server"
  wait "$server" 2>/dev/null
  if [ $((i % 3)) -eq 0 ]; then
    # The File menu right after the stop, then closed again with Escape.
    click_editor "$wid" 22 12 || fail "xdotool could not click"
    wait_for "the File menu" 50 other_window "$wid" && xdotool key Escape
    wait_for "the File menu to close" 50 menu_gone || xdotool key Escape
  fi
  wait_for "the message that the device stopped (stop $i, SIG$signal)" 150 foot_is changed \
    || fail "the window does not say that the device stopped after stop $i (SIG$signal)"
  [ "$i" -eq 1 ] && window_picture "$wid" "$work/stopped.png" && keep_snapshot "$work/stopped.png" jack-restarts-1-stopped
  alive || fail "the program ended at stop $i (SIG$signal)"

  start_jack_server || fail "the JACK server did not start again after stop $i"
  server="${pids[-1]}"
  if ! wait_for "the program's ports on the new server" 200 jack_port_exists Velbrook:out_2; then
    window_picture "$wid" "$work/not-rejoined.png" && keep_snapshot "$work/not-rejoined.png" jack-restarts-not-rejoined
    fail "the program did not rejoin the JACK server within 20 s after stop $i (SIG$signal): $rejoined of $((i - 1)) rejoined before"
  fi
  wait_for "the message to go (stop $i)" 150 foot_is back || fail "the message stayed after the program rejoined (stop $i)"
  rejoined=$((rejoined + 1))
  [ $((i % 25)) -eq 0 ] && echo "$rejoined of $i stops rejoined"
done
window_picture "$wid" "$work/back.png" && keep_snapshot "$work/back.png" jack-restarts-2-rejoined

stop_program || fail "the program did not quit cleanly"
cmp -s "$work/Restart Song.vbk" "$work/as-written.vbk" || fail "the project file was changed"
echo "standalone JACK restarts: rejoined after $rejoined of $stops stops"
