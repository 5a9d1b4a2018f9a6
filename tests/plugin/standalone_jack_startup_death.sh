#!/usr/bin/env bash
# A JACK server that dies while the program starts on it, as when a musician's session manager
# restarts the server just as Velbrook opens: the program is started with JACK chosen in its settings
# and a project with a loop on its command line; the server is stopped (SIGTERM and SIGINT in turn)
# at a delay after the start, from a table covering the first three seconds (the device opening, the
# project loading, the first cycles), and a new server starts under the same name 8 s after the
# start. Each time the program must join the new server within 30 s, its project loaded and the band
# at the window's foot gone, play the loop's pad (recorded: silence, then its tone), and the server
# must take another client and stop when asked after the program's quit. A start whose checks fail is reported and counted, and the starts go on.
#   standalone_jack_startup_death.sh <program> [<snapshot folder>]
# VELBROOK_STARTUP_DEATHS=N runs N starts, their delays spread evenly over 0.5-3 s (four by default:
# 0.5, 1.2, 2.0 and 2.8 s).
set -u
exe="$1"
snapshots="${2:-}"
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
# shellcheck source=tests/plugin/standalone_lib.sh
. "$here/standalone_lib.sh"

delays=(0.5 1.2 2.0 2.8)
if [ -n "${VELBROOK_STARTUP_DEATHS:-}" ]; then
  case "$VELBROOK_STARTUP_DEATHS" in ''|*[!0-9]*|0) fail "VELBROOK_STARTUP_DEATHS must be a number of starts" ;; esac
  read -r -a delays <<<"$(python3 -c "import sys; n = int(sys.argv[1]); print(' '.join('%.2f' % (0.5 + 2.5 * k / max(1, n - 1)) for k in range(n)))" "$VELBROOK_STARTUP_DEATHS")"
fi

need jackd jack_lsp jack_capture xdotool xwd python3
# No sound card reachable, even on a machine that has one: JACK is the only way out.
: >"$work/no-alsa.conf"
export ALSA_CONFIG_PATH="$work/no-alsa.conf"

write_tone "$work/bar.wav" 2 12000
song="$work/Early Song.vbk"
write_project "$song" "[$(loop_box "$work/bar.wav")]"

# The window's foot without the band, from a start on a server that stays.
start_jack_server || fail "the JACK server did not start"
server="${pids[-1]}"
start_on_jack "$song"
quiet_foot=$(foot_brightness) || fail "no picture of the window"
stop_program || fail "the program did not quit cleanly"
end_processes "$server"

# startup_death <delay> <signal>: one start whose server dies after the delay (run as an attempt: a
# failure ends this start and its processes).
startup_death() {
  start_jack_server || fail "the JACK server did not start"
  server="${pids[-1]}"
  write_settings '<DEVICESETUP deviceType="JACK" audioOutputDeviceName="system" audioInputDeviceName=""/>'
  start_program "$song"
  local started=$EPOCHREALTIME
  sleep "$1" # the delay is what is tested: no condition to wait for
  kill "-$2" "$server"
  wait "$server" 2>/dev/null
  alive || fail "the program ended when its server died"
  sleep "$(python3 -c "import sys; print(max(0.0, float(sys.argv[1]) + 8 - float(sys.argv[2])))" "$started" "$EPOCHREALTIME")"
  start_jack_server || fail "the new JACK server did not start"
  server="${pids[-1]}"
  wid=$(find_window) || fail "no program window"
  if ! wait_for "the program's ports on the new server" 300 jack_port_exists Velbrook:out_2; then
    window_picture "$wid" "$work/not-joined.png" && keep_snapshot "$work/not-joined.png" "jack-startup-death-not-joined"
    fail "the program did not join the new server within 30 s of its start"
  fi
  wait_for_first_pad "$wid" # the project loaded
  wait_for "the band to go" 150 foot_is back "$quiet_foot" \
    || fail "the band stayed after the program joined the new server (foot brightness $foot_now, $quiet_foot without it)"
  click_first_pad_while_recording "$wid" jack-startup-death-playing
  takes_client || fail "the server did not take another client within 3 s"
  stop_program || fail "the program did not quit cleanly"
  # The server is stopped before the next start takes its name, once it has let the program's client
  # go: the server removes a client that ended on its own, and a server stopped while it still waits
  # for the cycle that ends the removal waits two client timeouts more (20 s here) before it ends.
  wait_for "the server to let the program go" 100 program_gone_from_server || fail "the server kept the program's ports after it ended"
  takes_client || fail "the server did not take another client within 3 s after the program ended"
  local asked=$SECONDS
  kill -TERM "$server"
  # jackd's own stop is not what is checked: a slow one is told and killed past a minute (the next
  # start frees the entry it leaves).
  if wait_for "the server to stop" 600 not_running "$server"; then
    echo "the server stopped $((SECONDS - asked)) s after SIGTERM"
  else
    echo "the server had not stopped $((SECONDS - asked)) s after SIGTERM: killed"
    kill -KILL "$server" 2>/dev/null
    wait "$server" 2>/dev/null
  fi
  return 0
}

# Whether the server answers and lists no port of the program.
program_gone_from_server() {
  local ports
  ports=$(timeout 5 jack_lsp 2>/dev/null) && ! grep -q '^Velbrook:' <<<"$ports"
}

problems=()
played=0
for ((i = 0; i < ${#delays[@]}; ++i)); do
  signal=TERM
  [ $((i % 2)) -eq 1 ] && signal=INT
  during="start $((i + 1)) of ${#delays[@]}: SIG$signal ${delays[i]} s after the start"
  if attempt startup_death "${delays[i]}" "$signal"; then
    played=$((played + 1))
  else
    problems+=("$during")
  fi
done
during=""

summary="joined the new server and played after $played of ${#delays[@]} starts whose server died"
echo "standalone JACK startup death: $summary"
if [ "${#problems[@]}" -gt 0 ]; then
  printf '  failed: %s\n' "${problems[@]}"
  fail "$summary"
fi
