#!/usr/bin/env bash
# A JACK server stopped and started again, over and over, as a musician restarts it to change a
# setting, while another program's client comes and goes on it (jack_lsp every 0.2 s, on whichever
# server runs): the program rejoins and plays after every stop. The program plays a loop through a
# JACK server of its own; the server is stopped (SIGTERM and SIGINT in turn, every third time with
# the File menu opened right after the stop, which holds the message thread as the device closes),
# the window says so, a new server starts under the same name, and after each stop:
#  - the program's ports are on the new server within 20 s and the message is gone;
#  - the server takes a new client at once (nothing waits on it for good);
#  - the loop's pad clicked, the recording of the program's outputs holds its tone (nothing before);
#  - the server's output holds no client it gave up on in a cycle and no failed cycle.
# A stop whose checks fail is reported and counted, and the stops go on. At the end the program
# quits cleanly and the project file is untouched.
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

need jackd jack_lsp jack_capture xdotool xwd python3
# No sound card reachable, even on a machine that has one: JACK is the only way out.
: >"$work/no-alsa.conf"
export ALSA_CONFIG_PATH="$work/no-alsa.conf"

start_jack_server || fail "the JACK server did not start"
server="${pids[-1]}"
write_tone "$work/bar.wav" 2 12000
write_project "$work/Restart Song.vbk" "[$(loop_box "$work/bar.wav")]"
cp "$work/Restart Song.vbk" "$work/as-written.vbk"
start_on_jack "$work/Restart Song.vbk"
quiet_foot=$(foot_brightness) || fail "no picture of the window"
start_client_churn
# The loop plays when the first stop comes.
click_first_pad_while_recording "$wid" jack-restarts-0-playing

menu_gone() { ! other_window "$wid"; }

# failed_at <what failed>: a check of this stop failed; said now, counted, and listed at the end.
problems=()
failed_at() {
  echo "FAILED at $during: $*"
  problems+=("$during: $*")
  ok=0
}

played=0
for ((i = 1; i <= stops; ++i)); do
  signal=TERM
  [ $((i % 2)) -eq 0 ] && signal=INT
  during="stop $i of $stops, SIG$signal"
  ok=1
  kill "-$signal" "$server"
  wait "$server" 2>/dev/null
  if [ $((i % 3)) -eq 0 ]; then
    # The File menu right after the stop, then closed again with Escape.
    click_editor "$wid" 22 12 || fail "xdotool could not click"
    wait_for "the File menu" 50 other_window "$wid" && xdotool key Escape
    wait_for "the File menu to close" 50 menu_gone || xdotool key Escape
  fi
  # A band that is already up (the last stop's rejoin failed) counts: it says that the device stopped.
  wait_for "the message that the device stopped" 150 foot_is changed "$quiet_foot" \
    || failed_at "the window does not say that the device stopped"
  [ "$i" -eq 1 ] && window_picture "$wid" "$work/stopped.png" && keep_snapshot "$work/stopped.png" jack-restarts-1-stopped
  alive || fail "the program ended"

  start_jack_server || fail "the JACK server did not start again"
  server="${pids[-1]}"
  if ! wait_for "the program's ports on the new server" 200 jack_port_exists Velbrook:out_2; then
    window_picture "$wid" "$work/not-rejoined.png" && keep_snapshot "$work/not-rejoined.png" "jack-restarts-$i-not-rejoined"
    if takes_client; then
      failed_at "the program did not rejoin the new JACK server within 20 s (the server takes other clients)"
    else
      failed_at "the new server does not take a new client (no answer within 3 s): the program's ports could not be seen on it within 20 s"
    fi
    log_lines=$(server_log_clean) || failed_at "the server's log says: $log_lines"
    continue
  fi
  wait_for "the message to go" 150 foot_is back "$quiet_foot" \
    || failed_at "the message stayed after the program rejoined (foot brightness $foot_now, $quiet_foot without it)"
  takes_client || failed_at "the server did not take a new client within 3 s of the program's rejoin"
  attempt click_first_pad_while_recording "$wid" jack-restarts-2-playing-after-rejoin \
    || failed_at "the loop's pad clicked after the rejoin: the recording does not hold its tone (see above)"
  log_lines=$(server_log_clean) || failed_at "the server's log after the rejoin says: $log_lines"
  alive || fail "the program ended"
  [ "$ok" -eq 1 ] && played=$((played + 1))
  [ $((i % 25)) -eq 0 ] && echo "rejoined and played after $played of $i stops"
done
during=""
window_picture "$wid" "$work/back.png" && keep_snapshot "$work/back.png" jack-restarts-3-rejoined

summary="rejoined and played after $played of $stops stops"
echo "standalone JACK restarts: $summary"
if [ "${#problems[@]}" -gt 0 ]; then
  printf '  %s\n' "${problems[@]}"
  fail "$summary"
fi
stop_program || fail "the program did not quit cleanly"
cmp -s "$work/Restart Song.vbk" "$work/as-written.vbk" || fail "the project file was changed"
