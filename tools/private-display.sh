#!/usr/bin/env bash
# Runs a command on a virtual display of its own: a fresh Xvfb on the first free display number
# (Xvfb picks it and reports it when ready, so parallel runs never race for one), stopped when the
# command ends. Used for test programs whose tests need the display's keyboard focus, which windows
# of other test programs on a shared display would take from them.
set -u
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$dir/display" >/dev/null 2>"$dir/xvfb.log" &
server=$!
for _ in $(seq 200); do
  [ -s "$dir/display" ] && break
  kill -0 "$server" 2>/dev/null || break
  sleep 0.05
done
if [ ! -s "$dir/display" ]; then
  echo "private-display: Xvfb did not start" >&2
  cat "$dir/xvfb.log" >&2
  exit 1
fi
DISPLAY=":$(head -n1 "$dir/display")" "$@"
status=$?
kill "$server" 2>/dev/null
wait "$server" 2>/dev/null
exit $status
