#!/usr/bin/env bash
# `./velbrook.sh run` where there is no display: tools/run-headless.sh starts the program on a virtual
# display of its own (and a JACK server of its own where there is no sound card) and the program saves
# a picture of its window. Once the program has its device and the spinner is gone, the pads in the
# middle of the grid must look alike: the pad under the middle of the screen (where the window opens
# and the display's pointer started) shows no number, as a hovered pad would, nor anything else left
# there. The window is then kept as <snapshots>/standalone/headless-run.png.
#   standalone_headless_run.sh <program> [<snapshot folder>]
set -u
exe="$1"
snapshots="${2:-}"
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
# shellcheck source=tests/plugin/standalone_lib.sh
. "$here/standalone_lib.sh"

need python3 xvfb-run xdotool xwd
[ -n "${ASAN_OPTIONS:-}" ] && export ASAN_OPTIONS="$ASAN_OPTIONS:detect_leaks=0"

# The run starts the program it is given on its display: a watcher that starts the real program
# there and looks at its window.
cat >"$work/watch.sh" <<'EOF'
#!/usr/bin/env bash
set -u
work="$1" exe="$2" picture="$3"
shift 3
result() { echo "$*" >"$work/watch.result"; }
"$exe" "$@" >"$work/program.log" 2>&1 &
program=$!
trap 'kill -TERM "$program" 2>/dev/null' TERM INT
look() {
  xwd -silent -id "$wid" -out "$work/window.xwd" 2>/dev/null \
    && python3 "$picture" find "$work/window.xwd" BBBBBB >/dev/null
}
ready() {
  # The start-up picture is saved, the JACK server (when the run started one) has the program's
  # ports, and the empty pads' plain grey shows: the spinner dims every pixel of it while it is up.
  [ -s "$VELBROOK_SCREENSHOT" ] \
    && { [ -z "${JACK_DEFAULT_SERVER:-}" ] || timeout 5 jack_lsp 2>/dev/null | grep -qx Velbrook:out_1; } && look
}
check() {
  local deadline=$((SECONDS + 120)) top hovered neighbour
  wid=""
  while [ -z "$wid" ] || ! ready; do
    kill -0 "$program" 2>/dev/null || { result "the program ended"; return; }
    [ "$SECONDS" -lt "$deadline" ] || { result "the window never showed the empty grid without the spinner"; return; }
    [ -n "$wid" ] || wid=$(xdotool search --onlyvisible --pid "$program" 2>/dev/null | head -n1)
    sleep 0.1
  done
  eval "$(xdotool getwindowgeometry --shell "$wid")"
  # The editor (687 high) fills the bottom of the window. Box 29 (4th row, 5th column) and box 28
  # beside it, each 60 pixels square.
  top=$((HEIGHT - 687 + 322))
  hovered=$(python3 "$picture" mean "$work/window.xwd" 271 "$top" 331 $((top + 60)))
  neighbour=$(python3 "$picture" mean "$work/window.xwd" 208 "$top" 268 $((top + 60)))
  python3 "$picture" png "$work/window.xwd" "$work/window.png"
  if [ "$hovered" = "$neighbour" ]; then
    result ok
  else
    result "box 29 differs from box 28 beside it (mean brightness $hovered against $neighbour)"
  fi
}
check
kill -TERM "$program" 2>/dev/null
wait "$program"
EOF
chmod +x "$work/watch.sh"

# As a shell without a display or a JACK server of its own starts it.
env -u DISPLAY -u JACK_DEFAULT_SERVER HOME="$home" bash "$here/../../tools/run-headless.sh" "$work/watch.sh" "$work/shot.png" \
  "$work" "$exe" "$here/xwd_picture.py" >"$work/run.log" 2>&1 &
run=$!
pids+=("$run")
wait_for "the run to end" 1800 not_running "$run" || fail "the run did not end"
wait "$run"
rc=$?
keep_snapshot "$work/window.png" headless-run
[ -s "$work/watch.result" ] || fail "the run ended before the window was looked at (exit code $rc)"
[ "$(cat "$work/watch.result")" = ok ] || fail "$(cat "$work/watch.result")"
[ -s "$work/shot.png" ] || fail "the run saved no picture of its window"
[ "$rc" -eq 0 ] || fail "the run ended with exit code $rc"
echo "headless run: picture saved, the grid's middle plain once the program had its device"
