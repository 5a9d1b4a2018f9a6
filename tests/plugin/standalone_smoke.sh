#!/usr/bin/env bash
# Starts the standalone program with an empty HOME, waits for its window (it saves a picture of it),
# keeps it up for 3 seconds, then ends it with SIGTERM and expects a clean exit.
set -u
exe="$1"
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
shot="$home/window.png"
# Under AddressSanitizer the whole program's leak report is dominated by the audio and display
# libraries it dlopens and unloads (ALSA, JACK, X modules) and cannot be symbolised; our own code is
# leak-checked by the test programs instead.
[ -n "${ASAN_OPTIONS:-}" ] && export ASAN_OPTIONS="$ASAN_OPTIONS:detect_leaks=0"
HOME="$home" VELBROOK_SCREENSHOT="$shot" "$exe" >"$home/out.log" 2>&1 &
pid=$!
for _ in $(seq 1 300); do
  [ -s "$shot" ] && break
  kill -0 "$pid" 2>/dev/null || { wait "$pid"; echo "program ended (exit $?) before its window showed"; cat "$home/out.log"; exit 1; }
  sleep 0.1
done
[ -s "$shot" ] || { echo "no window within 30 s"; cat "$home/out.log"; kill -9 "$pid"; exit 1; }
sleep 3
kill -0 "$pid" 2>/dev/null || { echo "program did not stay up"; cat "$home/out.log"; exit 1; }
kill -TERM "$pid"
for _ in $(seq 1 100); do
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.1
done
if kill -0 "$pid" 2>/dev/null; then echo "program did not quit on SIGTERM"; kill -9 "$pid"; exit 1; fi
wait "$pid"; rc=$?
cat "$home/out.log"
[ "$rc" -eq 0 ] || { echo "exit code $rc"; exit 1; }
echo "standalone smoke: window shown, quit cleanly"
