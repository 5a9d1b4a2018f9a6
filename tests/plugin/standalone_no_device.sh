#!/usr/bin/env bash
# The standalone program started with no audio device at all (ALSA sees no card, no JACK server
# runs) and a project on its command line: it waits for a device, then offers the "Audio Device
# Error" confirmation and keeps running; its confirm button opens the audio-settings dialog.
#   standalone_no_device.sh <program> [<snapshot folder>]
set -u
exe="$1"
snapshots="${2:-}"
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
# shellcheck source=tests/plugin/standalone_lib.sh
. "$here/standalone_lib.sh"

need xdotool xwd python3
# An empty ALSA configuration: no card is reachable, even on a machine that has one. No JACK server
# carries this run's server name.
: >"$work/no-alsa.conf"
export ALSA_CONFIG_PATH="$work/no-alsa.conf"

write_project "$work/Quiet.vbk" '{"type": 0}'
start_program "$work/Quiet.vbk"
wid=$(find_window) || fail "no program window"

# The confirmation comes after the 30-second wait for a device; its confirm button is the window's
# only area in the dialog style's button blue.
button=""
for _ in $(seq 1 120); do
  button=$(find_colour_region "$wid" 237DA7 40) && break
  alive || fail "the program ended while it waited for a device"
  sleep 0.5
done
[ -n "$button" ] || fail "no \"Audio Device Error\" confirmation within 60 s"
window_picture "$wid" "$work/prompt.png" && keep_snapshot "$work/prompt.png" no-device-prompt
sleep 2
alive || fail "the program ended after the confirmation showed"

# Confirming opens the framework's audio-settings dialog, a window of its own.
read -r button_x button_y <<<"$button"
settings_window() { xdotool search --onlyvisible --name '^Audio/MIDI Settings$' 2>/dev/null | head -n1 | grep .; }
click_dialog_button "$wid" "$button_x" "$button_y" "the audio settings" settings_window
dialog=$(settings_window)
[ -n "$dialog" ] || fail "confirming did not open the audio settings"
sleep 0.5
window_picture "$dialog" "$work/settings.png" && keep_snapshot "$work/settings.png" no-device-audio-settings
alive || fail "the program ended with the audio settings open"

stop_program || fail "the program did not quit cleanly"
echo "standalone without a device: the confirmation showed, the program kept running, the settings opened"
