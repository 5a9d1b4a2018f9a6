#!/usr/bin/env bash
# The audio server started only after the program gave up waiting for it, as a musician who opens
# Velbrook long before JACK: the program, set to JACK with a project on its command line, waits for a
# device and then asks "Audio Device Error". The server starts while the question shows: the program
# joins it by itself, the question goes, the project's boxes load and a clicked pad plays through the
# server, as when the server comes before the question. The project file is left untouched.
#   standalone_jack_after_question.sh <program> [<snapshot folder>]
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
question_blue=237DA7 # the question's confirm button in the Light theme

write_tone "$work/tone.wav" 1.5 16000
write_project "$work/Late Song.vbk" \
  '{"type": 5, "name": "Tone", "id": 1, "out": 0, "vol": 100, "pan": 0, "color": 5, "filePath": '"$(json_string "$work/tone.wav")"'}'
cp "$work/Late Song.vbk" "$work/as-written.vbk"
write_settings '<DEVICESETUP deviceType="JACK" audioOutputDeviceName="system" audioInputDeviceName=""/>'
mkdir -p "$home/.config/Velbrook"
printf 'theme=Light\r\n' >"$home/.config/Velbrook/config.ini"

start_program "$work/Late Song.vbk"
wid=$(find_window) || fail "no program window"
# The wait takes 30 s (longer on a slow build): the question's button is the state looked for.
wait_for "the \"Audio Device Error\" question" 1200 find_colour_region "$wid" "$question_blue" 40 \
  || fail "the program never asked about the audio device"
window_picture "$wid" "$work/question.png" && keep_snapshot "$work/question.png" "jack-after-question-1-question"

start_jack_server || fail "the JACK server did not start"
wait_for "the program's JACK ports" 300 jack_port_exists Velbrook:out_2 \
  || fail "the program did not join the JACK server that started after the question"
# The project's first box shows undimmed (loaded, no spinner and no question over it).
wait_for_first_pad "$wid"
no_question() { ! find_colour_region "$1" "$question_blue" 40; }
wait_for "the question to go" 100 no_question "$wid" || fail "the question stayed after the device was joined"
window_picture "$wid" "$work/loaded.png" && keep_snapshot "$work/loaded.png" "jack-after-question-2-loaded"

click_first_pad_while_recording "$wid" jack-after-question-3-pad-playing

stop_program || fail "the program did not quit cleanly"
cmp -s "$work/Late Song.vbk" "$work/as-written.vbk" || fail "the project file was changed"
echo "standalone with its JACK server started after the device question: joined it, the question went, the project loaded and played"
