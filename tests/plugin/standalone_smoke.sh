#!/usr/bin/env bash
# Starts the standalone program with an empty HOME and a project file on its command line, waits
# for its window (it opens the first menu of its menu bar and saves a picture of the screen, kept as
# <snapshots>/standalone/window-menu.png for people to look at), keeps it up for 3 seconds, then
# ends it with SIGTERM and expects a clean exit, with the project's state (opened on this first
# start) saved by the program.
set -u
exe="$1"
snapshots="${2:-}"
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
shot="$home/window.png"
# Under AddressSanitizer the whole program's leak report is dominated by the audio and display
# libraries it dlopens and unloads (ALSA, JACK, X modules) and cannot be symbolised; our own code is
# leak-checked by the test programs instead.
[ -n "${ASAN_OPTIONS:-}" ] && export ASAN_OPTIONS="$ASAN_OPTIONS:detect_leaks=0"
# A project archive as the program writes them: the state text plus a 20-character signature (not
# checked when opened from the command line).
project="$home/Smoke Song.vbk"
python3 - "$project" <<'PY'
import sys, zipfile
state = ('<?xml version="1.0" encoding="UTF-8"?>\r\n'
         '<saveData data="{&quot;pages&quot;: [], &quot;timeline&quot;: []}" version="1" bpm="133"/>\r\n')
with zipfile.ZipFile(sys.argv[1], "w") as z:
    z.writestr("velbrook.file", state + "S" * 20)
PY
HOME="$home" VELBROOK_SCREENSHOT="$shot" VELBROOK_SCREENSHOT_MENU=1 "$exe" "$project" >"$home/out.log" 2>&1 &
pid=$!
for _ in $(seq 1 300); do
  [ -s "$shot" ] && break
  kill -0 "$pid" 2>/dev/null || { wait "$pid"; echo "program ended (exit $?) before its window showed"; cat "$home/out.log"; exit 1; }
  sleep 0.1
done
[ -s "$shot" ] || { echo "no window within 30 s"; cat "$home/out.log"; kill -9 "$pid"; exit 1; }
if [ -n "$snapshots" ]; then
  mkdir -p "$snapshots/standalone" && cp "$shot" "$snapshots/standalone/window-menu.png"
fi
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
# The saved state (JUCE's own base64 form: "<size>.<6-bit digits, least significant first>") must
# be the project's.
python3 - "$home/.config/Velbrook.settings" <<'PY' || exit 1
import re, sys
text = open(sys.argv[1]).read()
m = re.search(r'name="filterState" val="(\d+)\.([^"]*)"', text)
if not m:
    sys.exit("no saved state in " + sys.argv[1])
digits = ".ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+"
bits = sum(digits.index(c) << (6 * i) for i, c in enumerate(m.group(2)))
state = bits.to_bytes(int(m.group(1)), "little").decode("utf-8", "replace")
if 'bpm="133"' not in state or 'fileName="Smoke Song.vbk"' not in state:
    sys.exit("the command-line project was not opened; saved state: " + state[:400])
PY
echo "standalone smoke: window shown, command-line project opened, quit cleanly"
