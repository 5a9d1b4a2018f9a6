#!/usr/bin/env bash
# Starts the standalone program with an empty HOME and a project file on its command line, waits
# for its window (it opens the first menu of its menu bar and saves a picture of the screen, kept as
# <snapshots>/standalone/window-menu.png for people to look at), keeps it up for 3 seconds, then
# ends it with SIGTERM and expects a clean exit, with the project's state (opened on this first
# start) saved by the program.
#   standalone_smoke.sh <program> [<snapshot folder>]
set -u
exe="$1"
snapshots="${2:-}"
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
# shellcheck source=tests/plugin/standalone_lib.sh
. "$here/standalone_lib.sh"

need python3
# A project archive as the program writes them: the state text plus a 20-character signature (not
# checked when opened from the command line).
project="$work/Smoke Song.vbk"
python3 - "$project" <<'PY'
import sys, zipfile
state = ('<?xml version="1.0" encoding="UTF-8"?>\r\n'
         '<saveData data="{&quot;pages&quot;: [], &quot;timeline&quot;: []}" version="1" bpm="133"/>\r\n')
with zipfile.ZipFile(sys.argv[1], "w") as z:
    z.writestr("velbrook.file", state + "S" * 20)
PY
shot="$work/window.png"
shot_ready() { [ -s "$shot" ]; }
VELBROOK_SCREENSHOT="$shot" VELBROOK_SCREENSHOT_MENU=1 start_program "$project"
for _ in $(seq 1 300); do
  shot_ready && break
  alive || fail "the program ended before its window showed"
  sleep 0.1
done
shot_ready || fail "no window within 30 s"
keep_snapshot "$shot" window-menu
sleep 3
alive || fail "the program did not stay up"
stop_program || fail "the program did not quit cleanly on SIGTERM"
cat "$work/program.log"
# The saved state must be the project's.
state=$(saved_state 2>&1) || fail "$state"
[[ "$state" == *'bpm="133"'* && "$state" == *'fileName="Smoke Song.vbk"'* ]] \
  || fail "the command-line project was not opened; saved state: ${state:0:400}"
echo "standalone smoke: window shown, command-line project opened, quit cleanly"
