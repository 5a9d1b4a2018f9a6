#!/usr/bin/env bash
# "Save metadata" on a large WAV file: 256 MB of silence (32-bit float, written sparse), played by a
# sample box through a JACK server of the script's own. Its rewrite once held the window for a second
# and more (the stack ended in fsync). The box editor's button, confirmed, has the file written while
# the File menu opens about as fast as with nothing to do; the file then holds the box's description.
# A second write cut short by SIGTERM ends the program promptly with status 0, and leaves the file
# whole with no temporary file beside it.
#   standalone_save_metadata.sh <program> [<snapshot folder>]
set -u
exe="$1"
snapshots="${2:-}"
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
# shellcheck source=tests/plugin/standalone_lib.sh
. "$here/standalone_lib.sh"

need jackd jack_lsp xdotool xwd python3
# No sound card reachable, even on a machine that has one: JACK is the only way out.
: >"$work/no-alsa.conf"
export ALSA_CONFIG_PATH="$work/no-alsa.conf"
start_jack_server || fail "the JACK server did not start"

big="$work/Big Pad.wav"
python3 - "$big" <<'PY' || fail "the large file could not be written"
import struct, sys
rate, frames = 48000, 64 << 20  # mono 32-bit float: 256 MiB of audio, 23 minutes at the server's rate
data = frames * 4
with open(sys.argv[1], "wb") as f:
    f.write(b"RIFF" + struct.pack("<I", 36 + data) + b"WAVE")
    f.write(b"fmt " + struct.pack("<IHHIIHH", 16, 3, 1, rate, rate * 4, 4, 32))
    f.write(b"data" + struct.pack("<I", data))
    f.truncate(44 + data)
PY
# described: the chunks before the file's audio hold the box's description.
described() { head -c 65536 "$big" | grep -aEq '"name": *"Big"'; }
temporary_left() { [ -n "$(find "$work" -maxdepth 1 -name '*_vbtmp*' | head -n1)" ]; }

# Box 1 (colour 5, "Inch Worm"): the large file.
write_project "$work/Big Song.vbk" \
  '{"type": 5, "name": "Big", "id": 1, "out": 0, "vol": 100, "pan": 0, "color": 5, "filePath": '"$(json_string "$big")"'}'
start_on_jack "$work/Big Song.vbk"
picture() { window_picture "$wid" "$work/$1.png" && keep_snapshot "$work/$1.png" "$1"; }

# The side panel widens the window to the right: it starts at the screen's left edge so that all of
# it stays on the screen. The top-level panel's origin is 48 and 164 from the first pad's centre, the
# box editor's sample page 604 and 30 from it; the page's fifth button saves the metadata.
xdotool windowmove --sync "$wid" 0 0 2>/dev/null || xdotool windowmove "$wid" 0 0
sleep 0.5
wait_for_first_pad "$wid"
save_x=$((pad_x - 48 + 604 + 122)) save_y=$((pad_y - 164 + 30 + 10))
eval "$(xdotool getwindowgeometry --shell "$wid")"
narrow=$WIDTH
wider() { eval "$(xdotool getwindowgeometry --shell "$wid")"; [ "$WIDTH" -gt "$narrow" ]; }
click_editor "$wid" 110 40 || fail "xdotool could not click" # the tool bar's box editor button
wait_for "the box editor to open" 100 wider || fail "the box editor did not open"
click_at "$pad_x" "$pad_y" || fail "xdotool could not click"
wait_for "the box editor to show the box" 300 box_editor_shows "$wid" 94E729 || fail "the box editor did not show the box"

# The time the window takes to answer on this machine now, the longer of two tries: a click on the
# logo, then the menu.
read -r lx ly <<<"$(editor_origin "$wid")"
plain_s=0
for _ in 1 2; do
  click_and_menu $((lx + 300)) $((ly + 665))
  plain_s=$(python3 -c "import sys; print(max(float(sys.argv[1]), float(sys.argv[2])))" "$plain_s" "$answered_s")
  close_file_menu "$wid"
done

# save_confirmed: "Save metadata", then the question's "Save" button (the dialog's blue), clicked
# with click_and_menu: sets answered_s.
save_confirmed() {
  click_at "$save_x" "$save_y" || fail "xdotool could not click"
  local button=""
  for _ in $(seq 1 100); do
    button=$(find_colour_region "$wid" 237DA7 40) && break
    sleep 0.1
  done
  [ -n "$button" ] || { picture save-metadata-no-question; fail "\"Save metadata\" asked nothing"; }
  picture "save-metadata-question-$1"
  # A click that comes the moment a dialog shows can go unanswered on a loaded machine.
  sleep 0.5
  click_and_menu $button
}

save_confirmed 1
picture save-metadata-writing
echo "the window answered $answered_s s after the write was confirmed ($plain_s s with nothing to do)"
# About as fast as with nothing to do: writing the file on the message thread held it a second.
python3 -c "import sys; sys.exit(float(sys.argv[1]) > float(sys.argv[2]) + 0.4)" "$answered_s" "$plain_s" \
  || fail "the window did not answer while the file was written ($answered_s s)"
close_file_menu "$wid"
wait_for "the description in the file" 600 described || fail "the file never got the box's description"
wait_for "the temporary file to go" 100 bash -c "! find '$work' -maxdepth 1 -name '*_vbtmp*' | grep -q ." \
  || fail "the temporary file stayed"
picture save-metadata-written
size=$(stat -c %s "$big")
# The editor loads the changed file again (within a second of the change), under the spinner that
# dims the pad: the pad in its exact colour for two and a half seconds means that reload is over.
undimmed() { for _ in 1 2 3 4 5; do find_colour_region "$wid" 94E729 >/dev/null || return 1; sleep 0.5; done; }
wait_for "the changed file's reload" 600 undimmed || fail "the editor did not load the changed file again"

# Again, and SIGTERM while it writes (once its temporary file is there, where the machine is slow
# enough to see it).
save_confirmed 2
wait_for "the write to begin" 20 bash -c "find '$work' -maxdepth 1 -name '*_vbtmp*' | grep -q ." || true
quit_at=$(date +%s.%N)
stop_program || fail "the program did not end cleanly within 10 s of SIGTERM while the file was written"
quit_s=$(python3 -c "import sys, time; print('%.2f' % (time.time() - float(sys.argv[1])))" "$quit_at")
echo "the program ended $quit_s s after SIGTERM"
python3 -c "import sys; sys.exit(float(sys.argv[1]) > 3.0)" "$quit_s" || fail "the program took $quit_s s to end"
temporary_left && fail "a temporary file was left beside the file"
described && [ "$(stat -c %s "$big")" = "$size" ] || fail "the file did not stay whole"
echo "standalone: saving the metadata of a large file kept the window answering, and a quit during it ended the program promptly"
