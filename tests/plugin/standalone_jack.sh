#!/usr/bin/env bash
# End to end through a real audio server: a JACK server of its own on the dummy backend, the real
# standalone program started as a user starts it (a project on the command line, JACK chosen in its
# settings), its first output pair recorded with jack_capture, a click on the first box's pad on the
# real window. The recording must hold silence up to the click and the box's sample after it; the
# program must quit cleanly and keep JACK as its device type.
#   standalone_jack.sh <program> [<snapshot folder>]
set -u
exe="$1"
snapshots="${2:-}"
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
# shellcheck source=tests/plugin/standalone_lib.sh
. "$here/standalone_lib.sh"

need jackd jack_lsp jack_capture xdotool xwd python3
start_jack_server || fail "the JACK server did not start"

# The sample: 1.5 s of a 440 Hz tone at the server's rate (nothing to resample).
write_tone "$work/tone.wav" 1.5 16000
# The project: the first box of the first page a sample box playing the tone on the first output pair.
write_project "$work/Tone Song.vbk" \
  '{"type": 5, "name": "Tone", "id": 1, "out": 0, "vol": 100, "pan": 0, "color": 5, "filePath": "'"$work/tone.wav"'"}'
# JACK as the stored device choice, as the audio-settings dialog leaves it.
write_settings '<DEVICESETUP deviceType="JACK" audioOutputDeviceName="system" audioInputDeviceName=""/>'

start_program "$work/Tone Song.vbk"
wait_for "the program's JACK ports" 300 jack_port_exists Velbrook:out_2 || fail "the program did not join the JACK server"
wid=$(find_window) || fail "no program window"

click_first_pad_while_recording "$wid" jack-pad-playing

stop_program || fail "the program did not quit cleanly"
grep -q 'deviceType="JACK"' "$home/.config/Velbrook.settings" \
  || fail "the settings no longer hold JACK: $(cat "$home/.config/Velbrook.settings")"
echo "standalone on JACK: silent before the click, the sample's tone after it, quit cleanly"
