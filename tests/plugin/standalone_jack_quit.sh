#!/usr/bin/env bash
# A quit while the audio server does not answer (a JACK server stopped with SIGSTOP, or one that
# hangs): each call of the program's JACK client that asks the server something then waits as long as
# the server does, the close of the client at the quit included. The program plays through a JACK
# server of its own; the server is stopped, and the program asked to quit (SIGTERM: the quit File >
# Exit makes). It ends within seconds with status 0 and its state saved, leaving the call behind.
# The server then goes on and is stopped the usual way.
#   standalone_jack_quit.sh <program> [<snapshot folder>]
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
server="${pids[-1]}"
# However the script ends, the stopped server goes on first, so that it can sign off.
trap 'kill -CONT "$server" 2>/dev/null; cleanup' EXIT

write_tone "$work/tone.wav" 1.5 16000
write_project "$work/Song.vbk" \
  '{"type": 5, "name": "Tone", "id": 1, "out": 0, "vol": 100, "pan": 0, "color": 5, "filePath": '"$(json_string "$work/tone.wav")"'}'
start_on_jack "$work/Song.vbk"
grep -q 'filterState' "$home/.config/Velbrook.settings" && fail "the settings hold a state before the quit"

kill -STOP "$server"
sleep 1
alive || fail "the program ended when its audio server stopped answering"
quit_at=$SECONDS
stop_program || fail "the program did not end within 10 s of SIGTERM while its audio server did not answer"
echo "the program ended $((SECONDS - quit_at)) s after SIGTERM, its audio server not answering"
grep -q 'filterState' "$home/.config/Velbrook.settings" || fail "the program's state was not saved at the quit"
kill -CONT "$server"
# It drops the client the program left behind before it can be stopped cleanly.
wait_for "the JACK server to answer again" 300 server_answers "$server"
echo "standalone JACK quit: ended with its state saved while the server did not answer"
