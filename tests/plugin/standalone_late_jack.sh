#!/usr/bin/env bash
# The audio server started after the program, as a musician who opens Velbrook before JACK does:
# the program, set to JACK, waits for a device; once the server runs it joins it by itself within
# a few seconds (no dialog), loads its boxes and plays a clicked pad through it.
#   standalone_late_jack.sh <program> [<snapshot folder>]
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

write_tone "$work/tone.wav" 1.5 16000
write_project "$work/Late Song.vbk" \
  '{"type": 5, "name": "Tone", "id": 1, "out": 0, "vol": 100, "pan": 0, "color": 5, "filePath": "'"$work/tone.wav"'"}'
write_settings '<DEVICESETUP deviceType="JACK" audioOutputDeviceName="system" audioInputDeviceName=""/>'

start_program "$work/Late Song.vbk"
wid=$(find_window) || fail "no program window"
sleep 3
alive || fail "the program ended while it waited for a device"

start_jack_server || fail "the JACK server did not start"
wait_for "the program's JACK ports" 300 jack_port_exists Velbrook:out_2 \
  || fail "the program did not join the JACK server that started after it"

click_first_pad_while_recording "$wid" late-jack-pad-playing

stop_program || fail "the program did not quit cleanly"
echo "standalone before its JACK server: joined the server once it ran, played the clicked pad"
