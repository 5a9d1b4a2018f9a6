#!/usr/bin/env bash
# End to end, the project's own file and its name in the real standalone program on a JACK server of
# its own, clicked and typed as a user does:
#  1. the tool bar's Open of a project retitles the window with that project's name (a name that begins
#     with "~", typed in the chooser: it is a file of the folder shown, not of a home folder);
#  2. New, then Save (never saved: the "Save project as" chooser) writes a project under a typed name;
#  3. the program quits and starts again (its saved state restores the project), the tempo is raised
#     with the tempo bar's "+" and Save writes over the same file, with no chooser;
#  4. started with an unreadable project on its command line, it says so and keeps that project.
#   standalone_project_file.sh <program> [<snapshot folder>]
set -u
exe="$1"
snapshots="${2:-}"
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
# shellcheck source=tests/plugin/standalone_lib.sh
. "$here/standalone_lib.sh"

need jackd jack_lsp xdotool xwd python3
start_jack_server || fail "the JACK server did not start"
write_settings '<DEVICESETUP deviceType="JACK" audioOutputDeviceName="system" audioInputDeviceName=""/>'

songs="$work/songs"
mkdir -p "$songs"
write_project "$songs/~Other Song.vbk" '{"type": 0}'

title_is() { [ "$(xdotool getwindowname "$1" 2>/dev/null)" = "$2" ]; }
chooser_open() { xdotool search --onlyvisible --name "^$1\$" >/dev/null 2>&1; }

# answer_chooser <title> <full path>: types the path into the chooser's file name box and confirms.
answer_chooser() {
  local cid
  wait_for "the \"$1\" chooser" 300 chooser_open "$1" || return 1
  cid=$(xdotool search --onlyvisible --name "^$1\$" | head -n1)
  eval "$(xdotool getwindowgeometry --shell "$cid")"
  sleep 0.5
  window_picture "$cid" "$work/chooser.png" && keep_snapshot "$work/chooser.png" "project-chooser-$(echo "$1" | tr ' ' '-')"
  # The file name box runs along the bottom of the file list, above the buttons.
  xdotool mousemove --sync "$((X + WIDTH / 2))" "$((Y + HEIGHT - 62))" click 1
  xdotool key --clearmodifiers ctrl+a
  xdotool type --delay 20 "$2"
  xdotool key Return
  sleep 0.3
  xdotool key Return
  wait_for "the chooser to close" 300 not_chooser_open "$1"
}
not_chooser_open() { ! chooser_open "$1"; }

# click_for_chooser <title> <x> <y>: clicks the editor where the chooser of that title opens, and
# waits for it. A click that the program does not take yet (on a loaded machine the start-up spinner
# can still cover the editor) is given again, while no chooser shows, up to three times.
click_for_chooser() {
  local title="$1" attempt
  shift
  for attempt in 1 2 3; do
    click_editor "$wid" "$@" || return 1
    wait_for "the \"$title\" chooser (click $attempt)" 100 chooser_open "$title" && return 0
  done
  return 1
}

# The left tool bar: open at (22, 40) and save at (50, 40) of the editor; the tempo bar's "+" at (428, 33);
# the confirm button of a question in the middle of the editor at (258, 396).
open_button=(22 40)
save_button=(50 40)
tempo_up=(428 33)
confirm_button=(258 396)

# start_titled <title>: starts the program and waits for its window to show that title; sets wid.
start_titled() {
  start_program
  wid=$(find_window) || fail "no program window"
  wait_for "the title $1" 300 title_is "$wid" "$1" || fail "the title is '$(xdotool getwindowname "$wid")', not '$1'"
  sleep 1
}

# 1. Open retitles the window.
start_titled "New Project"
click_for_chooser "Open file" "${open_button[@]}" || fail "the Open chooser did not show"
answer_chooser "Open file" "$songs/~Other Song.vbk" || fail "the Open chooser did not take the file"
# The script's project carries no real signature: the program asks, and the user opens it anyway.
sleep 1
window_picture "$wid" "$work/question.png" && keep_snapshot "$work/question.png" project-signature-question
click_editor "$wid" "${confirm_button[@]}" || fail "xdotool could not click"
wait_for "the opened project's title" 300 title_is "$wid" "~Other Song" \
  || fail "after Open the title is '$(xdotool getwindowname "$wid")'"
window_picture "$wid" "$work/opened.png" && keep_snapshot "$work/opened.png" project-opened

# 2. Save of a project never saved asks for its name.
stop_program || fail "the program did not quit cleanly"
rm -f "$home/.config/Velbrook.settings"
write_settings '<DEVICESETUP deviceType="JACK" audioOutputDeviceName="system" audioInputDeviceName=""/>'
start_titled "New Project"
click_for_chooser "Save project as" "${save_button[@]}" || fail "the Save As chooser did not show"
answer_chooser "Save project as" "$songs/My Song.vbk" || fail "the Save As chooser did not take the name"
wait_for "the saved project" 300 test -s "$songs/My Song.vbk" || fail "Save As wrote nothing"
wait_for "the saved project's title" 300 title_is "$wid" "My Song" \
  || fail "after Save As the title is '$(xdotool getwindowname "$wid")'"

# 3. After a restart, a change and Save write over that file without asking.
stop_program || fail "the program did not quit cleanly"
before=$(stored_tempo "$songs/My Song.vbk") || fail "the saved project holds no tempo"
start_titled "My Song" # restored with the program's saved state
click_editor "$wid" "${tempo_up[@]}" || fail "xdotool could not click"
sleep 0.5
click_editor "$wid" "${save_button[@]}" || fail "xdotool could not click"
sleep 1
chooser_open "Save project as" && fail "Save opened the chooser for a project saved before"
window_picture "$wid" "$work/saved.png" && keep_snapshot "$work/saved.png" project-saved-after-restart
after=$(stored_tempo "$songs/My Song.vbk") || fail "the saved project holds no tempo"
[ "${after%.*}" -eq "$(( ${before%.*} + 1 ))" ] || fail "Save did not write the new tempo over the file: $before, then $after"
[ "$(find "$songs" -name '*.vbk' | wc -l)" -eq 2 ] || fail "Save wrote another file: $(ls "$songs")"

stop_program || fail "the program did not quit cleanly"

# 4. A project named on the command line that cannot be read is reported as File > Open reports it
#    (the message's panel, in the light theme's message grey, covers a large part of the grid), and
#    the project the last session left stays: shown now, and restored again at the next start.
python3 - "$songs/Broken.vbk" <<'PY'
import sys, zipfile
with zipfile.ZipFile(sys.argv[1], "w") as z:
    z.writestr("velbrook.file", "this is no project" + "S" * 20)
PY
broken=$(sha256sum <"$songs/Broken.vbk")
start_program "$songs/Broken.vbk"
wid=$(find_window) || fail "no program window"
wait_for "the title My Song" 300 title_is "$wid" "My Song" \
  || fail "with an unreadable project on the command line the title is '$(xdotool getwindowname "$wid")'"
wait_for "the message" 200 find_colour_region "$wid" ECECEC 20000 || fail "no message said that Broken.vbk could not be opened"
window_picture "$wid" "$work/unreadable.png" && keep_snapshot "$work/unreadable.png" project-command-line-unreadable
stop_program || fail "the program did not quit cleanly"
start_titled "My Song"
stop_program || fail "the program did not quit cleanly"
[ "$(sha256sum <"$songs/Broken.vbk")" = "$broken" ] || fail "Broken.vbk was changed"

echo "standalone project file: Open retitles the window, Save As names the project, Save after a restart writes over it, an unreadable project named on the command line is reported and the last project kept"
