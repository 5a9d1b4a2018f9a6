#!/usr/bin/env bash
# Starts the standalone program on a virtual display of its own and asks it to save a picture of its
# window once it is up (`./velbrook.sh run` where there is no display). Runs until the program ends
# (Ctrl-C or SIGTERM).
#   run-headless.sh <program> <picture file> [program arguments...]
#
# A machine without a sound card gives the program no audio device: it would wait for one and then
# ask for one ("Audio Device Error"). There, when jackd is installed, a JACK server of this run's own
# on the dummy backend (no sound hardware, a clock of its own) gives it one; the program picks JACK
# by itself when ALSA offers no device. The server ends with the program.
set -uo pipefail

# The display keeps its state when its last client goes (-noreset): otherwise the server starts
# afresh each time, and the pointer parked below would be back in the middle.
if [ -z "${VELBROOK_HEADLESS_DISPLAY:-}" ]; then
  VELBROOK_HEADLESS_DISPLAY=1 exec xvfb-run -a -s "-screen 0 1920x1080x24 -noreset" bash "$0" "$@"
fi
unset VELBROOK_HEADLESS_DISPLAY

# The display's pointer starts in the middle of the screen, where the window opens (centred): the pad
# under it would show its number as a hovered pad does, in the window and in its picture, with no
# pointer drawn to explain it. It waits in the screen's corner instead, clear of the window.
command -v xdotool >/dev/null 2>&1 && xdotool mousemove 0 0

exe="$1"; shot="$2"; shift 2
export VELBROOK_SCREENSHOT="$shot"

has_sound_card() { grep -q '^ *[0-9]' /proc/asound/cards 2>/dev/null; }

if has_sound_card || ! command -v jackd >/dev/null 2>&1; then
  exec "$exe" "$@"
fi

export JACK_DEFAULT_SERVER="velbrook-headless-$$"
export JACK_NO_START_SERVER=1
export JACK_NO_AUDIO_RESERVATION=1
log=$(mktemp)
python3 "$(dirname "$0")/jack-reclaim-servers.py"
jackd --no-realtime -d dummy -r 48000 -p 512 >"$log" 2>&1 &
server=$!
program=""
stop() {
  [ -n "$program" ] && kill -TERM "$program" 2>/dev/null && wait "$program" 2>/dev/null
  kill -TERM "$server" 2>/dev/null
  wait "$server" 2>/dev/null
  rm -f "$log"
}
trap stop EXIT
# Ctrl-C or SIGTERM ends the program (it quits cleanly on either); the server follows it.
trap '[ -n "$program" ] && kill -TERM "$program" 2>/dev/null' INT TERM

for _ in $(seq 1 100); do
  jack_lsp >/dev/null 2>&1 && break
  kill -0 "$server" 2>/dev/null || break
  sleep 0.1
done
if jack_lsp >/dev/null 2>&1; then
  echo "velbrook: no sound card; playing through a JACK server of its own on the dummy backend ($JACK_DEFAULT_SERVER)"
else
  echo "velbrook: no sound card, and the JACK server did not start:" >&2
  cat "$log" >&2
fi

"$exe" "$@" &
program=$!
status=0
while kill -0 "$program" 2>/dev/null; do
  wait "$program"
  status=$?
done
program=""
exit "$status"
