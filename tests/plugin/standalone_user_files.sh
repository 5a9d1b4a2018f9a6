#!/usr/bin/env bash
# The standalone program started on per-user files that someone else left in its folders: named
# pipes (an open that waits for a writer for good), links to /dev/zero (a read without end), a zoom
# far beyond the menu's steps, and a settings file of 50,000 entries (the framework reads and writes
# such a file in time growing with the square of its entries). Each time the window comes up within
# seconds on the defaults, the program's memory stays small, every such file is set aside as
# "<name>.damaged", and the program quits cleanly.
#   standalone_user_files.sh <program> [<snapshot folder>]
set -u
exe="$1"
snapshots="${2:-}"
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
# shellcheck source=tests/plugin/standalone_lib.sh
. "$here/standalone_lib.sh"

need python3 xdotool
config="$home/.config"
user_files=("$config/Velbrook.settings" "$config/Velbrook/config.ini" "$config/Velbrook/userbeats.json"
            "$config/Velbrook/cache/mediadb.bin")

fresh_home() {
  rm -rf "$home"
  mkdir -p "$config/Velbrook/cache"
}

# run_case <name>: starts the program on the prepared HOME, waits for its window (its picture kept as
# user-files-<name>), checks its peak memory, and quits it.
run_case() {
  local shot="$work/$1.png"
  VELBROOK_SCREENSHOT="$shot" start_program
  for _ in $(seq 1 300); do
    [ -s "$shot" ] && break
    alive || fail "$1: the program ended before its window showed"
    sleep 0.1
  done
  [ -s "$shot" ] || fail "$1: no window within 30 s"
  keep_snapshot "$shot" "user-files-$1"
  sleep 1
  alive || fail "$1: the program did not stay up"
  local peak
  peak=$(awk '/^VmHWM:/ { print $2 }' "/proc/$program/status")
  [ "${peak:-0}" -lt 1500000 ] || fail "$1: the program's memory peaked at $peak kB"
  stop_program || fail "$1: the program did not quit cleanly"
  echo "$1: window shown, peak memory $peak kB, quit cleanly"
}

# set_aside <file> <test option>: the file now stands as <file>.damaged (a pipe: -p, a link: -L).
set_aside() {
  [ "$2" "$1.damaged" ] || fail "$1 was not set aside"
  [ ! -e "$1" ] || [ -f "$1" ] || fail "$1 is still no regular file"
}

fresh_home
for file in "${user_files[@]}"; do mkfifo "$file"; done
run_case pipes
for file in "${user_files[@]}"; do set_aside "$file" -p; done

fresh_home
for file in "${user_files[@]}"; do ln -s /dev/zero "$file"; done
run_case device-links
for file in "${user_files[@]}"; do set_aside "$file" -L; done

# A zoom far beyond the largest step once crashed every start (and was kept, so the program never
# started again): it reads as the largest step, and comes down to the largest step whose window
# fits this display (at 687 high at 100 %, no step above 150 % fits a display 1080 high) before the
# window first shows.
fresh_home
printf 'theme=Dark\r\nwindowScale=1000000\r\n' >"$config/Velbrook/config.ini"
run_case zoom
stored_zoom=$(sed -n 's/^windowScale=\([0-9]*\).*/\1/p' "$config/Velbrook/config.ini")
screen_height=$(xdotool getdisplaygeometry | cut -d" " -f2)
[ -n "$stored_zoom" ] && [ "$stored_zoom" -ge 7500 ] && [ $((687 * stored_zoom / 10000)) -le "${screen_height:-0}" ] \
  || fail "the zoom was not brought within the menu's steps that fit the display ($screen_height high): $(cat "$config/Velbrook/config.ini")"
shot_height=$(python3 -c 'import struct, sys; print(struct.unpack(">II", open(sys.argv[1], "rb").read(24)[16:24])[1])' "$work/zoom.png")
[ "$shot_height" -le "$screen_height" ] || fail "the window first showed $shot_height high, on a display $screen_height high"
echo "zoom: came down to $stored_zoom on a display $screen_height high (the window first showed $shot_height high)"

fresh_home
python3 - "$config/Velbrook.settings" <<'PY'
import sys
with open(sys.argv[1], "w") as f:
    f.write('<?xml version="1.0" encoding="UTF-8"?>\n<PROPERTIES>\n')
    for i in range(50000):
        f.write('  <VALUE name="key%d" val="value %d"/>\n' % (i, i))
    f.write('</PROPERTIES>\n')
PY
run_case many-settings
set_aside "$config/Velbrook.settings" -f
grep -q 'Velbrook.settings was not read' "$work/program.log" || fail "no log line names the settings file set aside"

echo "standalone per-user files: every start came up on defaults, every such file was set aside"
