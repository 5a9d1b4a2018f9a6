#!/usr/bin/env bash
# The audio server going away under the program, as on a musician's machine where JACK (or PipeWire's
# JACK layer) is stopped the usual way (SIGTERM: what `jack_control stop`, a session manager or a
# control panel does before changing the rate), dies or is killed: the program plays through a JACK
# server of its own, a loop is started with a click and recorded, then the server is stopped. The
# program keeps running and says at the foot of its window that the device stopped; a new server is
# started under the same name, and within a few seconds the program's ports are on it, the message is
# gone, nothing sounds on by itself (the loop was stopped) and a click on the pad is heard again. The
# server is stopped with SIGTERM first and then, on the server the program joined, with SIGKILL. The
# project file is left untouched.
#   standalone_device_loss.sh <program> [<snapshot folder>]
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

# Box 1 a 440 Hz tone played once per click (the pad recorded after the return); box 2 one bar of
# the same tone at 120 BPM (2 s at 48 kHz) as a loop of group 1, repeating.
write_tone "$work/tone.wav" 1.5 16000
write_tone "$work/bar.wav" 2 12000
tone='{"type": 5, "name": "Tone", "id": 1, "out": 0, "vol": 100, "pan": 0, "color": 5, "filePath": '"$(json_string "$work/tone.wav")"'}'
loop='{"type": 6, "name": "Bar", "id": 2, "group": 1, "out": 0, "vol": 100, "pan": 0, "color": 10,
      "bpm": 120, "obpm": 120, "length": 1, "loop": true, "filePath": '"$(json_string "$work/bar.wav")"'}'
write_project "$work/Loop Song.vbk" "[$tone, $loop]"
cp "$work/Loop Song.vbk" "$work/as-written.vbk"
write_settings '<DEVICESETUP deviceType="JACK" audioOutputDeviceName="system" audioInputDeviceName=""/>'

start_program "$work/Loop Song.vbk"
wait_for "the program's JACK ports" 300 jack_port_exists Velbrook:out_2 || fail "the program did not join the JACK server"
wid=$(find_window) || fail "no program window"
wait_for_first_pad "$wid" # the project has loaded

# lose_server <signal>: the loop, started with a click on its pad, plays; the server is stopped with
# the signal while it does. The program says so, joins a new server under the same name by itself,
# the message goes, nothing sounds on by itself and a click on the first pad is heard.
lose_server() {
  local signal="$1" name="device-loss-${1,,}"
  # The loop box may still be loading (or its pad repainting) when the first pad shows.
  wait_for_pad "$wid" 71ACFF "the loop's pad"
  xdotool mousemove --sync "$pad_x" "$pad_y" click 1 || fail "xdotool could not click"
  sleep 1
  start_recording "$work/loop.wav"
  sleep 2
  window_picture "$wid" "$work/playing.png" && keep_snapshot "$work/playing.png" "$name-1-loop-playing"
  playing_foot=$(foot_brightness) || fail "no picture of the window"
  sleep 1
  stop_recording
  sounds "$work/loop.wav" tone || fail "the loop does not play"

  # The server goes while the loop plays. The message comes once the program has noticed and painted
  # it (later on a slow build): waited for, with a bound.
  kill "-$signal" "$server"
  wait "$server" 2>/dev/null
  stopped_at=$SECONDS
  wait_for "the message that the device stopped" 150 foot_is changed "$playing_foot"
  said=$?
  stopped_foot=$foot_now
  alive || fail "the program ended when its audio server was stopped with SIG$signal"
  window_picture "$wid" "$work/stopped.png" && keep_snapshot "$work/stopped.png" "$name-2-server-gone"
  echo "SIG$signal: the window's foot: brightness $playing_foot while playing, $stopped_foot $((SECONDS - stopped_at)) s after the server went"
  [ "$said" -eq 0 ] \
    || fail "the window does not say that the audio device stopped after SIG$signal (its foot unchanged: $playing_foot, $stopped_foot)"

  # A new server under the same name, as a restart leaves it: the program joins it by itself.
  start_jack_server || fail "the new JACK server did not start"
  server="${pids[-1]}"
  joined_at=$SECONDS
  wait_for "the program's ports on the new server" 100 jack_port_exists Velbrook:out_2 \
    || fail "the program did not join the new JACK server within 10 s after SIG$signal"
  echo "SIG$signal: the program joined the new server within $((SECONDS - joined_at)) s"
  wait_for "the message to go" 150 foot_is back "$playing_foot"
  gone=$?
  back_foot=$foot_now
  alive || fail "the program ended after joining the new server (SIG$signal)"
  window_picture "$wid" "$work/back.png" && keep_snapshot "$work/back.png" "$name-3-server-back"
  [ "$gone" -eq 0 ] \
    || fail "the message stayed after the device came back from SIG$signal (brightness $back_foot, $playing_foot before)"

  # Nothing sounds on by itself: the loop stopped with the device.
  record_for "$work/quiet.wav" 3
  sounds "$work/quiet.wav" silent || fail "sound without a click after the device came back from SIG$signal"
  # A click on a pad is heard again.
  click_first_pad_while_recording "$wid" "$name-4-pad-after-return"
}

lose_server TERM
lose_server KILL

stop_program || fail "the program did not quit cleanly"
cmp -s "$work/Loop Song.vbk" "$work/as-written.vbk" || fail "the project file was changed"
grep -q 'deviceType="JACK"' "$home/.config/Velbrook.settings" \
  || fail "the settings no longer hold JACK: $(cat "$home/.config/Velbrook.settings")"
echo "standalone device loss: said so when the server was stopped (SIGTERM) or killed, joined the new one, played the pad again"
