#!/usr/bin/env bash
# What goes wrong at start-up is shown one alert at a time, none drawn over by the wait for an audio
# device. The program starts in a fresh HOME with no audio device at all (ALSA sees no card, no JACK
# server runs), a settings file that must be set aside (a pipe) and a damaged project on its command
# line, in each theme: the alert about the settings file shows first, above the "Waiting for audio
# device" spinner; after Close the project's "File Loading Error" shows; left open past the 30 s the
# device wait takes, it stays, and the "Audio Device Error" question shows only once it is closed.
# Each step is pictured (startup-alerts-<theme>-<step>).
#   standalone_startup_alerts.sh <program> [<snapshot folder>]
set -u
exe="$1"
snapshots="${2:-}"
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
# shellcheck source=tests/plugin/standalone_lib.sh
. "$here/standalone_lib.sh"

need xdotool xwd python3 mkfifo
: >"$work/no-alsa.conf"
export ALSA_CONFIG_PATH="$work/no-alsa.conf"

# The alert's own fill, in each theme: exact only where nothing dims it (the spinner over it would).
declare -A alert_fill=([Light]=ECECEC [Dark]=404144)
question_blue=237DA7 # the question's confirm button in the Light theme

# alert_centre <window id>: "x y" on screen of the alert's centre (the middle of the editor).
alert_centre() {
  local ex ey
  read -r ex ey <<<"$(editor_origin "$1")"
  eval "$(xdotool getwindowgeometry --shell "$1")"
  echo "$((ex + WIDTH / 2)) $((ey + 687 / 2))"
}

# message_mean <window id>: the mean brightness of the alert's message area, which tells two alerts apart.
message_mean() {
  xwd -silent -id "$1" -out "$work/mean.xwd" 2>/dev/null || return 1
  eval "$(xdotool getwindowgeometry --shell "$1")"
  local top=$((HEIGHT - 687 + 687 / 2))
  python3 "$here/xwd_picture.py" mean "$work/mean.xwd" $((WIDTH / 2 - 130)) $((top - 50)) $((WIDTH / 2 + 130)) $((top + 30))
}

# alert_shows <window id> <fill>: the alert's fill, undimmed, near its top left corner (the Light
# window's own background has that colour too, so only that place counts).
alert_shows() {
  xwd -silent -id "$1" -out "$work/alert.xwd" 2>/dev/null || return 1
  eval "$(xdotool getwindowgeometry --shell "$1")"
  local at
  at=$(python3 "$here/xwd_picture.py" pixel "$work/alert.xwd" $((WIDTH / 2 - 130)) $((HEIGHT - 687 + 687 / 2 - 65))) || return 1
  [ "$at" = "$2" ]
}
# another_alert_shows <window id> <fill> <message mean>: an alert shows whose message is not that one.
another_alert_shows() { alert_shows "$1" "$2" >/dev/null && [ "$(message_mean "$1")" != "$3" ]; }

# question_shows <window id> <fill>: the alert shows as a question, two buttons on its button row:
# its fill in the gap at the middle of that row and a button ("Cancel") right of it. Neither a plain
# alert (one button in the middle) nor the device wait's spinner (no buttons) looks so.
question_shows() {
  alert_shows "$1" "$2" || return 1
  eval "$(xdotool getwindowgeometry --shell "$1")"
  local row=$((HEIGHT - 687 + 687 / 2 + 60)) gap cancel
  gap=$(python3 "$here/xwd_picture.py" pixel "$work/alert.xwd" $((WIDTH / 2)) "$row") || return 1
  cancel=$(python3 "$here/xwd_picture.py" pixel "$work/alert.xwd" $((WIDTH / 2 + 70)) "$row") || return 1
  [ "$gap" = "$2" ] && [ "$cancel" != "$2" ]
}

# close_alert <window id>: a click on the alert's "Close" button, low in the middle of the alert.
close_alert() {
  local cx cy
  read -r cx cy <<<"$(alert_centre "$1")"
  xdotool mousemove --sync "$cx" "$((cy + 60))" click 1
}

for theme in Light Dark; do
  lower=$(echo "$theme" | tr '[:upper:]' '[:lower:]')
  fill=${alert_fill[$theme]}
  rm -rf "$home"
  mkdir -p "$home/.config/Velbrook"
  printf 'theme=%s\r\n' "$theme" >"$home/.config/Velbrook/config.ini"
  mkfifo "$home/.config/Velbrook.settings"
  printf 'PK\003\004 not really a zip archive' >"$work/Damaged.vbk"

  start_program "$work/Damaged.vbk"
  started=$SECONDS
  wid=$(find_window) || fail "$theme: no program window"

  # 1. The settings file set aside, above the spinner of the device wait.
  wait_for "$theme: the first alert" 200 alert_shows "$wid" "$fill" || fail "$theme: no alert over the device wait"
  sleep 1
  window_picture "$wid" "$work/first.png" && keep_snapshot "$work/first.png" "startup-alerts-$lower-1-settings"
  first=$(message_mean "$wid")
  [ -p "$home/.config/Velbrook.settings.damaged" ] || fail "$theme: the settings file was not set aside"
  grep -q 'Velbrook.settings was not read' "$work/program.log" || fail "$theme: no log line names the settings file"

  # 2. Closed: the project's error takes its place, uncovered too.
  close_alert "$wid"
  wait_for "$theme: the project's alert" 200 another_alert_shows "$wid" "$fill" "$first" \
    || fail "$theme: no second alert after the first was closed (or it reads as the first)"
  sleep 0.5
  second=$(message_mean "$wid")
  [ "$first" != "$second" ] || fail "$theme: the second alert reads as the first ($first)"
  window_picture "$wid" "$work/second.png" && keep_snapshot "$work/second.png" "startup-alerts-$lower-2-project"

  # 3. Left open past the device wait: it stays, and the question waits behind it.
  while [ $((SECONDS - started)) -lt 36 ]; do
    alive || fail "$theme: the program ended while the alert showed"
    sleep 1
  done
  alert_shows "$wid" "$fill" >/dev/null || fail "$theme: the project's alert went when the device wait ended"
  [ "$(message_mean "$wid")" = "$second" ] || fail "$theme: the project's alert was replaced"
  window_picture "$wid" "$work/kept.png" && keep_snapshot "$work/kept.png" "startup-alerts-$lower-3-kept"

  # 4. Closed: now the question, in the same place, uncovered. On a slow build the device wait may
  # still be counting down when the project's alert goes: the question itself is waited for (its
  # buttons, not just a box in the alert's place), with a bound.
  close_alert "$wid"
  wait_for "$theme: the device question" 900 question_shows "$wid" "$fill" \
    || fail "$theme: the \"Audio Device Error\" question never came after the project's alert"
  [ "$(message_mean "$wid")" != "$second" ] || fail "$theme: the question reads as the project's alert"
  if [ "$theme" = Light ]; then
    # Its blue button may be painted a moment after the box (a slow build paints in pieces).
    wait_for "$theme: the question's button" 300 find_colour_region "$wid" "$question_blue" 40 \
      || fail "$theme: the alert after the project's is no question"
  fi
  sleep 0.5
  window_picture "$wid" "$work/question.png" && keep_snapshot "$work/question.png" "startup-alerts-$lower-4-question"

  # 5. Its "Cancel" (right of the middle): nothing is left waiting, no alert shows. A sanitized
  # program on a busy machine takes seconds to close and repaint it: the state is waited for as
  # long as the other steps' are.
  read -r cx cy <<<"$(alert_centre "$wid")"
  xdotool mousemove --sync "$((cx + 70))" "$((cy + 60))" click 1
  no_alert() { ! alert_shows "$1" "$2"; }
  wait_for "$theme: the question to close" 300 no_alert "$wid" "$fill"
  closed=$?
  window_picture "$wid" "$work/closed.png" && keep_snapshot "$work/closed.png" "startup-alerts-$lower-5-closed"
  [ "$closed" -eq 0 ] || fail "$theme: an alert still shows after the question"

  stop_program || fail "$theme: the program did not quit cleanly"
  echo "$theme: settings alert, then the project's alert (kept past the device wait), then the device question"
done
echo "standalone start-up alerts: shown one after the other, none covered, in both themes"
