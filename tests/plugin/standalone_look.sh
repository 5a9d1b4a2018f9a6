#!/usr/bin/env bash
# The standalone program as a new account meets it, on a bare virtual display with a JACK server of
# its own: started from a HOME without .config, it writes its settings there. In the Light theme, then
# (second start) the Dark one: the project chooser opened with the tool bar's open button must show
# the names in its list readably on the list's background; a menu opened and closed must leave no
# picture of itself; opening the box editor widens the window, whose new part must be painted.
#   standalone_look.sh <program> [<snapshot folder>]
set -u
exe="$1"
snapshots="${2:-}"
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
# shellcheck source=tests/plugin/standalone_lib.sh
. "$here/standalone_lib.sh"

need jackd jack_lsp xdotool xwd python3
# No sound card is reachable, so the program takes the JACK server as its device by itself.
: >"$work/no-alsa.conf"
export ALSA_CONFIG_PATH="$work/no-alsa.conf"
start_jack_server || fail "the JACK server did not start"
write_project "$home/Chooser Song.vbk" '{"type": 0}'
[ -e "$home/.config" ] && fail "the test's HOME already has .config"

# The editor's origin on screen: it fills the bottom of the window, under the window's own title bar.
editor_origin() { # <window id> <editor height>
  eval "$(xdotool getwindowgeometry --shell "$1")"
  echo "$X $((Y + HEIGHT - $2)) $WIDTH $HEIGHT"
}

look_round() { # <theme>
  local theme="$1" lower wid ex ey width height chooser text
  lower=$(echo "$theme" | tr 'A-Z' 'a-z')
  start_program
  wait_for "the program's JACK ports" 300 jack_port_exists Velbrook:out_2 || fail "the program did not join the JACK server"
  wid=$(find_window) || fail "no program window"
  sleep 3 # the start-up load of the empty project
  read -r ex ey width height <<<"$(editor_origin "$wid" 687)"

  # A menu opened and closed leaves the window as it was. On a loaded machine the first pictures
  # can come before the window has finished painting: the picture before is taken once two in a row
  # agree, and the one after may take a few seconds to agree with it (a menu's picture left behind
  # stays for good).
  local top=$((height - 687)) before after previous=""
  region_mean() { python3 "$here/xwd_picture.py" mean "$1" 10 $((top + 24)) 160 $((top + 200)); }
  for _ in $(seq 1 20); do
    xwd -silent -id "$wid" -out "$work/before-menu.xwd" || fail "no picture of the window"
    before=$(region_mean "$work/before-menu.xwd")
    [ "$before" = "$previous" ] && break
    previous=$before
    sleep 0.5
  done
  xdotool mousemove --sync $((ex + 20)) $((ey + 13)) click 1 || fail "xdotool could not click"
  sleep 1
  # A click on the logo below the grid (which does nothing) closes the menu.
  xdotool mousemove --sync $((ex + 300)) $((ey + 665)) click 1 || fail "xdotool could not click"
  for _ in $(seq 1 10); do
    sleep 0.5
    xwd -silent -id "$wid" -out "$work/after-menu.xwd" || fail "no picture of the window"
    after=$(region_mean "$work/after-menu.xwd")
    python3 -c "import sys; sys.exit(abs($before - $after) > 3)" && break
  done
  python3 "$here/xwd_picture.py" png "$work/after-menu.xwd" "$work/after-menu.png" && keep_snapshot "$work/after-menu.png" "look-menu-closed-$lower"
  python3 -c "import sys; sys.exit(abs($before - $after) > 3)" \
    || fail "$theme: the closed menu's picture stayed on the window (brightness $before before, $after after)"

  # The chooser opens from the open button, in the HOME (no folder was used before).
  xdotool mousemove --sync $((ex + 22)) $((ey + 40)) click 1 || fail "xdotool could not click"
  chooser=""
  for _ in $(seq 1 100); do
    chooser=$(xdotool search --onlyvisible --name '^Open file$' 2>/dev/null | head -n1) && [ -n "$chooser" ] && break
    sleep 0.1
  done
  [ -n "$chooser" ] || fail "$theme: the open button opened no chooser"
  sleep 1.5
  window_picture "$chooser" "$work/chooser.png" && keep_snapshot "$work/chooser.png" "look-chooser-$lower"
  xwd -silent -id "$chooser" -out "$work/chooser.xwd" || fail "no picture of the chooser"
  text=$(python3 "$here/xwd_picture.py" listtext "$work/chooser.xwd") || fail "the chooser's picture could not be read"
  echo "$theme chooser list: $text (text pixels, background)"
  [ "${text%% *}" -ge 40 ] || fail "$theme: the names in the chooser's list are not readable on its background ($text)"
  xdotool windowfocus --sync "$chooser" key Escape
  wait_for "the chooser to close" 50 bash -c "! xdotool search --onlyvisible --name '^Open file$' >/dev/null 2>&1" \
    || fail "$theme: the chooser did not close on Escape"

  # The box editor widens the window; the part it grew by is painted, title bar included.
  xdotool mousemove --sync $((ex + 10 + 88 + 12)) $((ey + 40)) click 1 || fail "xdotool could not click"
  local wider=""
  for _ in $(seq 1 50); do
    eval "$(xdotool getwindowgeometry --shell "$wid")"
    [ "$WIDTH" -gt "$width" ] && { wider=1; break; }
    sleep 0.1
  done
  [ -n "$wider" ] || fail "$theme: the box editor did not widen the window"
  sleep 1
  window_picture "$wid" "$work/wide.png" && keep_snapshot "$work/wide.png" "look-wide-$lower"
  xwd -silent -id "$wid" -out "$work/wide.xwd" || fail "no picture of the window"
  local old_bar new_bar
  old_bar=$(python3 "$here/xwd_picture.py" mean "$work/wide.xwd" 0 0 $((width - 120)) 3)
  new_bar=$(python3 "$here/xwd_picture.py" mean "$work/wide.xwd" $((width + 10)) 0 $((WIDTH - 10)) 3)
  python3 -c "import sys; sys.exit(abs($old_bar - $new_bar) > 12)" \
    || fail "$theme: the title bar's new part is not painted like the rest (brightness $new_bar, the rest $old_bar)"

  stop_program || fail "$theme: the program did not quit cleanly"
}

look_round Light
# The first run made the per-user folders and wrote its settings.
[ -s "$home/.config/Velbrook/config.ini" ] || fail "no config.ini after the first run: $(ls -la "$home" "$home/.config" 2>&1)"
grep -q '^windowScale=10000' "$home/.config/Velbrook/config.ini" || fail "config.ini lacks its values: $(cat "$home/.config/Velbrook/config.ini")"
sed -i 's/^theme=.*/theme=Dark/' "$home/.config/Velbrook/config.ini"
look_round Dark
echo "standalone look: settings written without .config; chooser readable, menus leave no picture, widening painted, in both themes"
