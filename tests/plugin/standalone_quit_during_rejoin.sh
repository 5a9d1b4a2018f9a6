#!/usr/bin/env bash
# File > Exit chosen while the program waits to rejoin its audio server ends the program. The program
# plays through a JACK server of its own; the server is stopped (SIGTERM) and the File menu opened,
# which holds the rejoin (the musician may be about to open the audio settings). A new server starts
# meanwhile and the program stays off it while the menu is open; then "Exit" is clicked: the program
# ends, cleanly, within the usual bound.
#   standalone_quit_during_rejoin.sh <program> [<snapshot folder>]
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
write_tone "$work/tone.wav" 1.5 16000
write_project "$work/Quit Song.vbk" \
  '{"type": 5, "name": "Tone", "id": 1, "out": 0, "vol": 100, "pan": 0, "color": 5, "filePath": '"$(json_string "$work/tone.wav")"'}'
start_on_jack "$work/Quit Song.vbk"

kill -TERM "$server"
wait "$server" 2>/dev/null
ports_gone() { ! jack_port_exists Velbrook:out_2; }
# The File menu (the first name of the editor's menu bar), a window of its own once open.
click_editor "$wid" 22 12 || fail "xdotool could not click"
wait_for "the File menu" 100 other_window "$wid" || fail "the File menu did not open"
menu=$(other_window "$wid")

start_jack_server || fail "the new JACK server did not start"
# Held while the menu is open (the program looks for its server every 2 s).
sleep 3
alive || fail "the program ended while its File menu was open"
ports_gone || fail "the program joined the new server under its open File menu"
window_picture "$wid" "$work/menu.png" && keep_snapshot "$work/menu.png" quit-during-rejoin-menu

choose_exit "$menu" || fail "File > Exit did not end the program cleanly while it waited to rejoin its server"
echo "standalone: File > Exit chosen while the rejoin waited for the open menu ended the program"
