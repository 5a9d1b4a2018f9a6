#!/usr/bin/env bash
# "Restart Velbrook" where the audio server froze: the program plays a loop through a JACK server of
# its own, with a change not saved (the tempo raised with the tempo bar's "+"); the server is stopped
# (SIGTERM), a new one starts under the same name and is frozen at once (SIGSTOP), so that libjack's
# calls to it wait. The band at the window's foot must then offer "Restart Velbrook"; its button is
# clicked: the program ends with its state saved and a new one starts (found by its window), with
# the same project and its unsaved mark. The server then goes on (SIGCONT): the new program must join
# it within 20 s and play the loop's pad, the band gone, and the server must take another client (a
# restarted program holding the old one's connection to the server leaves it waiting on that
# connection for good). The new program is not this script's child: it is ended by its id.
#   standalone_restart_frozen_jack.sh <program> [<snapshot folder>]
set -u
exe="$1"
snapshots="${2:-}"
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
# shellcheck source=tests/plugin/standalone_lib.sh
. "$here/standalone_lib.sh"

need jackd jack_lsp jack_capture xdotool xwd python3
# No sound card reachable, even on a machine that has one: JACK is the only way out.
: >"$work/no-alsa.conf"
export ALSA_CONFIG_PATH="$work/no-alsa.conf"

start_jack_server || fail "the JACK server did not start"
server="${pids[-1]}"
# However the script ends, a frozen server goes on first, so that it can sign off.
trap 'kill -CONT "$server" 2>/dev/null; cleanup' EXIT

write_tone "$work/bar.wav" 2 12000
# At 118 BPM: the tempo raised to 119 differs from the stored one whatever the loop's 120 does to it.
song="$work/Frozen Song.vbk"
write_project "$song" "[$(loop_box "$work/bar.wav")]" '[]' 118
start_on_jack "$song"
title=$(xdotool getwindowname "$wid")
quiet_foot=$(foot_brightness) || fail "no picture of the window"

# The unsaved mark: the tempo bar's "+" (at (428, 33) of the editor), then the loop played.
click_editor "$wid" 428 33 || fail "xdotool could not click"
click_first_pad_while_recording "$wid" restart-frozen-1-playing

# The band's restart button, right in the band (34 high, 4 from the editor's edges), 5 inside it:
# its fill shows along its top, above its text, where the band is otherwise plain.
restart_offered() {
  foot_is changed "$quiet_foot" || return 1
  eval "$(xdotool getwindowgeometry --shell "$wid")"
  local button band
  button=$(python3 "$here/xwd_picture.py" mean "$work/foot.xwd" $((WIDTH - 100)) $((HEIGHT - 32)) $((WIDTH - 20)) $((HEIGHT - 29))) || return 1
  band=$(python3 "$here/xwd_picture.py" mean "$work/foot.xwd" 5 $((HEIGHT - 32)) 10 $((HEIGHT - 29))) || return 1
  python3 -c "import sys; sys.exit(0 if abs($button - $band) > 20 else 1)"
}

during="the server stopped"
kill -TERM "$server"
wait "$server" 2>/dev/null
wait_for "the band saying that the device stopped" 150 foot_is changed "$quiet_foot" \
  || fail "the window does not say that the device stopped"
restart_offered && fail "the band offers a restart before anything waits on libjack"

during="the new server frozen"
# Frozen before the program can join it (one joined in the moment before a freeze plays on a server
# that is merely stalled, which this is not about).
start_jack_server frozen || fail "the new JACK server did not start"
server="${pids[-1]}"
if ! wait_for "the band to offer \"Restart Velbrook\"" 600 restart_offered; then
  window_picture "$wid" "$work/not-offered.png" && keep_snapshot "$work/not-offered.png" restart-frozen-not-offered
  fail "the band did not offer \"Restart Velbrook\" within 60 s of the freeze"
fi
window_picture "$wid" "$work/offered.png" && keep_snapshot "$work/offered.png" restart-frozen-2-restart-offered

during="the restart clicked"
old="$program"
eval "$(xdotool getwindowgeometry --shell "$wid")"
click_editor "$wid" $((WIDTH - 50)) 666 || fail "xdotool could not click"
wait_for "the old program to end" 150 not_running "$old" || fail "the program did not end within 15 s of the click"
wait "$old"
rc=$?
program=""
[ "$rc" -eq 0 ] || fail "the program ended with code $rc at the restart"
state=$(saved_state 2>&1) || fail "$state"
[[ "$state" == *'projectChanged="1"'* ]] || fail "the state saved at the restart holds no unsaved change: ${state:0:400}"

# restarted_window: sets wid and program to the visible window of a process of this program other
# than the old one, and its process (the window's _NET_WM_PID).
restarted_window() {
  local id pid
  for id in $(xdotool search --onlyvisible --name '.*' 2>/dev/null); do
    pid=$(xdotool getwindowpid "$id" 2>/dev/null) || continue
    # (The window's id may be the old one's: the display hands the new client the same ids.)
    [ "$pid" != "$old" ] && [ "$(readlink "/proc/$pid/exe")" = "$(readlink -f "$exe")" ] || continue
    wid="$id"
    program="$pid"
    return 0
  done
  return 1
}
wait_for "the restarted program's window" 300 restarted_window || fail "no program window within 30 s of the restart"
pids+=("$program") # ended with the rest, by its id
title_is() { [ "$(xdotool getwindowname "$wid" 2>/dev/null)" = "$title" ]; }
wait_for "the title $title" 300 title_is || fail "the restarted program's title is '$(xdotool getwindowname "$wid")', not '$title'"
window_picture "$wid" "$work/restarted.png" && keep_snapshot "$work/restarted.png" restart-frozen-3-restarted

during="the frozen server gone on"
kill -CONT "$server"
if ! wait_for "the restarted program's ports on the server" 200 jack_port_exists Velbrook:out_2; then
  window_picture "$wid" "$work/not-joined.png" && keep_snapshot "$work/not-joined.png" restart-frozen-not-joined
  takes_client || echo "the server does not take a new client either"
  fail "the restarted program did not join the server within 20 s after it went on"
fi
wait_for_first_pad "$wid" # the project loaded
wait_for "the band to go" 150 foot_is back "$quiet_foot" || fail "the band stayed after the restarted program joined the server"
click_first_pad_while_recording "$wid" restart-frozen-4-restarted-playing
takes_client || fail "the server did not take another client within 3 s"

during="the restarted program's quit"
kill -TERM "$program"
wait_for "the restarted program to quit" 100 not_running "$program" || fail "the restarted program did not quit within 10 s of SIGTERM"
program=""
state=$(saved_state 2>&1) || fail "$state"
[[ "$state" == *'projectChanged="1"'* && "$state" == *'fileName="Frozen Song.vbk"'* ]] \
  || fail "the restarted program lost its project or its unsaved mark: ${state:0:400}"
echo "standalone restart on a frozen JACK server: offered the restart, started again with the project and its change, joined the server once it went on and played"
