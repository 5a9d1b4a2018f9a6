#!/usr/bin/env bash
# The standalone program started where no window can open: DISPLAY not set, set but empty, or
# naming an X display no server runs. Each time it must end by itself with a non-zero exit code (not
# a crash), say on stderr that it needs a graphical display and what DISPLAY is, and end before
# anything starts: no other output (the JACK client library complains aloud when the audio device
# is looked for with no server up) and no settings or per-user folder written into the new HOME.
#   standalone_no_display.sh <program>
set -u
exe="$1"
snapshots=""
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
# shellcheck source=tests/plugin/standalone_lib.sh
. "$here/standalone_lib.sh"

# A display number with no X server behind it (no socket, no lock file).
free_display=900
while [ -e "/tmp/.X11-unix/X$free_display" ] || [ -e "/tmp/.X$free_display-lock" ]; do
  free_display=$((free_display + 1))
done

[ -n "${ASAN_OPTIONS:-}" ] && export ASAN_OPTIONS="$ASAN_OPTIONS:detect_leaks=0"

# <case> <DISPLAY value, or "unset"> <what stderr must name>
while read -r name display named; do
  rm -rf "$home" && mkdir -p "$home"
  if [ "$display" = unset ]; then
    env -u DISPLAY HOME="$home" timeout 60 "$exe" >"$work/out.txt" 2>"$work/err.txt"
  else
    [ "$display" = empty ] && display=""
    DISPLAY="$display" HOME="$home" timeout 60 "$exe" >"$work/out.txt" 2>"$work/err.txt"
  fi
  rc=$?
  echo "$name: exit code $rc; stderr: $(cat "$work/err.txt")"
  [ "$rc" -ne 124 ] || fail "$name: the program was still running after 60 s"
  [ "$rc" -lt 128 ] || fail "$name: the program was ended by signal $((rc - 128)) instead of exiting"
  [ "$rc" -ne 0 ] || fail "$name: the program exited with 0 although it showed no window"
  grep -q "needs a graphical display" "$work/err.txt" || fail "$name: stderr does not say that a graphical display is needed"
  grep -qF -- "$named" "$work/err.txt" || fail "$name: stderr does not name $named"
  [ ! -s "$work/out.txt" ] || fail "$name: the program printed: $(cat "$work/out.txt")"
  [ "$(wc -l <"$work/err.txt")" -eq 1 ] || fail "$name: more than the message on stderr (something started)"
  [ ! -e "$home/.config" ] || fail "$name: the program wrote into HOME: $(find "$home/.config")"
done <<EOF
DISPLAY-unset unset DISPLAY is not set
DISPLAY-empty empty DISPLAY is not set
no-X-server :$free_display DISPLAY=":$free_display"
EOF
echo "standalone without a display: refused with a message and a non-zero exit code each time"
