# Shared by the standalone program's end-to-end scripts (sourced, not run): a private working folder and
# HOME, a JACK server of the script's own, the program started and stopped, its window found and
# pictured. Every process started here is ended, and the folder removed, however the script ends.
# The caller sets `exe` (the program) and `snapshots` (where pictures are kept; may be empty).

work=$(mktemp -d)
# HOME as a new account has it: no .config, which the program must make itself.
home="$work/home"
mkdir -p "$home"
pids=()
program=""
# What the script is doing, for its failure messages ("stop 3 of 5, SIGINT"); set by the script.
during=""
servers_started=0
server_log=""

# end_processes <pid...>: SIGTERM to each, then SIGKILL to those still running after 10 s.
end_processes() {
  local pid
  for pid in "$@"; do
    kill -TERM "$pid" 2>/dev/null
  done
  for pid in "$@"; do
    # A server killed before it signs off keeps its entry in JACK's table: give it time on a loaded
    # machine.
    for _ in $(seq 1 100); do
      kill -0 "$pid" 2>/dev/null || break
      sleep 0.1
    done
    kill -KILL "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
  done
}

cleanup() {
  end_processes "${pids[@]}"
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

fail() {
  echo "FAILED: $*${during:+ ($during)}"
  for log in "$work"/*.log; do
    [ -s "$log" ] && { echo "--- $(basename "$log")"; tail -n "${VELBROOK_LOG_LINES:-40}" "$log"; }
  done
  exit 1
}

need() {
  local tool
  for tool in "$@"; do
    command -v "$tool" >/dev/null 2>&1 || fail "$tool is not installed (./velbrook.sh installs it)"
  done
}

# wait_for <what> <tries, 0.1 s apart> <command...>: polls until the command succeeds. The tries
# bound the time, not the count: a command that itself takes long on a loaded machine (a JACK client
# waiting for a busy server) cannot stretch the wait past the test's own time limit in silence.
wait_for() {
  local what="$1" tries="$2"
  shift 2
  local deadline=$((SECONDS + (tries + 9) / 10))
  for _ in $(seq 1 "$tries"); do
    "$@" >/dev/null 2>&1 && return 0
    [ "$SECONDS" -lt "$deadline" ] || break
    sleep 0.1
  done
  echo "gave up waiting for $what"
  return 1
}

# attempt <command...>: runs the command (a helper that fails the script when its check fails) so
# that a failure ends only the attempt, with the processes it started, and returns non-zero: for
# scripts that go on to count how often a check passes.
attempt() {
  (
    first_own=${#pids[@]}
    # The last started first: a program before the server it plays through.
    trap 'own=("${pids[@]:first_own}"); for ((n = ${#own[@]} - 1; n >= 0; --n)); do end_processes "${own[n]}"; done' EXIT
    "$@"
  )
}

not_running() { ! kill -0 "$1" 2>/dev/null; }
alive() { [ -n "$program" ] && kill -0 "$program" 2>/dev/null; }

# A server name of this run's own, so parallel runs (and a user's own server) never meet; clients
# never start a server by themselves.
export JACK_DEFAULT_SERVER="velbrook-test-$$-$RANDOM"
export JACK_NO_START_SERVER=1
export JACK_NO_AUDIO_RESERVATION=1

# start_jack_server: a server under JACK_DEFAULT_SERVER on the dummy backend, its process the last of
# `pids` once it answers, its output kept in `server_log` (each server's its own file, the latest
# also as jackd.log). JACK's table holds eight servers for the whole machine (a musician's own
# server, other test runs): while it is full this waits for an entry, up to VELBROOK_JACK_WAIT seconds
# (60 by default), and then fails saying so. With "frozen", the server is stopped (SIGSTOP) the moment
# its request socket appears, before any client can join it: a client's calls then wait on it. Its
# period is jack_period frames where the script sets that, 2048 otherwise.
start_jack_server() {
  local deadline=$((SECONDS + ${VELBROOK_JACK_WAIT:-60})) server frozen="${1:-}"
  while :; do
    # Servers killed on earlier runs (a run cut short) leave entries in the table, which would fill
    # it; those are freed first (this server's own name is left alone: JACK gives its entry back).
    python3 "$here/../../tools/jack-reclaim-servers.py" --keep "$JACK_DEFAULT_SERVER" \
      --wait-free "$((deadline > SECONDS ? deadline - SECONDS : 0))" || return 1
    # Without realtime scheduling on a loaded machine a client may miss a cycle now and then: a long
    # client timeout keeps the server from throwing the program out for it, and periods of 2048
    # frames (43 ms) leave the clients time enough that a recording seldom loses frames (x-runs).
    mkdir -p "$work/servers"
    server_log="$work/servers/jackd-$((++servers_started)).log"
    ln -sfn "$server_log" "$work/jackd.log"
    local freezer=
    [ "$frozen" = frozen ] && { start_freezer || return 1; freezer=$!; }
    jackd --no-realtime -t 10000 -d dummy -r 48000 -p "${jack_period:-2048}" >"$server_log" 2>&1 &
    server=$!
    pids+=("$server")
    if [ -n "$freezer" ]; then
      echo "$server" >"$work/freeze.pid"
      wait "$freezer" && return 0
    else
      wait_for "the JACK server" 200 server_answers "$server" && kill -0 "$server" 2>/dev/null && return 0
    fi
    # Another server took the last free entry between the look at the table and this one's start.
    if grep -q "Too many servers already active" "$server_log" && [ "$SECONDS" -lt "$deadline" ]; then
      echo "JACK's server table filled up as the server started; waiting for a free entry again"
      wait "$server" 2>/dev/null
      sleep 1
      continue
    fi
    grep -q "Too many servers already active" "$server_log" \
      && echo "JACK's server table is full: all 8 entries are held by running servers (see jackd.log)"
    return 1
  done
}

# start_freezer: starts (in the background, $! its process) what stops the next server with SIGSTOP
# the moment its request socket appears, and returns once it watches: it is running before the server
# starts, so that no client can join the server first. It takes the server's process id from
# $work/freeze.pid, and ends with 0 once the server is stopped (1 when the server ended first or made
# no socket within 20 s).
start_freezer() {
  local socket="/dev/shm/jack_${JACK_DEFAULT_SERVER}_$(id -u)_0"
  rm -f "$socket" "$work/freeze.pid" "$work/freezer.ready"
  python3 - "$socket" "$work/freeze.pid" "$work/freezer.ready" <<'PY' &
import os, signal, stat, sys, time
socket, pid_file, ready = sys.argv[1:4]
open(ready, "w").close()
end = time.monotonic() + 20
pid = None
while time.monotonic() < end:
    if pid is None:
        try:
            pid = int(open(pid_file).read().strip() or 0) or None
        except (FileNotFoundError, ValueError):
            pass
    try:
        if stat.S_ISSOCK(os.stat(socket).st_mode) and pid is not None:
            os.kill(pid, signal.SIGSTOP)
            sys.exit(0)
    except FileNotFoundError:
        pass
    if pid is not None:
        try:
            os.kill(pid, 0)
        except ProcessLookupError:
            sys.exit(1)
    time.sleep(0.0005)
sys.exit(1)
PY
  local waited
  for waited in $(seq 1 200); do [ -e "$work/freezer.ready" ] && return 0; sleep 0.05; done
  return 1
}

# server_answers <jackd pid>: the server answers a client, or it has ended (no use waiting longer).
server_answers() { timeout 5 jack_lsp >/dev/null 2>&1 || ! kill -0 "$1" 2>/dev/null; }

jack_port_exists() { timeout 5 jack_lsp | grep -qx "$1"; }

# takes_client: the current server takes a new client at once (within 3 s on a loaded machine): one
# that waits on a connection nobody answers never does.
takes_client() { timeout 3 jack_lsp >/dev/null 2>&1; }

# server_log_clean [<log>]: the server's output (the current server's unless given) shows no client of
# the program's that the server does not run: such a client is given up on in every cycle ("<client>
# was not finished", then "Process error"), dozens of times a second, and every other client waits
# for it. A loaded machine makes the server give up on a client now and then (the script's own
# recorder too); a few such cycles do not count. Prints what it holds otherwise.
server_log_clean() {
  local log="${1:-$server_log}" missed
  missed=$(grep -c "client = Velbrook[^ ]* was not finished" "$log")
  [ "$missed" -le 25 ] || { echo "the server gave up on the program in $missed cycles:"; grep -m 3 "client = Velbrook" "$log"; return 1; }
}

# start_client_churn: another program's client comes and goes on whichever server runs under the
# name, every 0.2 s until the script ends, as a patchbay or a meter polling the server does.
start_client_churn() {
  while :; do
    timeout 10 jack_lsp >/dev/null 2>&1
    sleep 0.2
  done &
  pids+=("$!")
}

# json_string <text>: the text as a JSON string, quotes included (for paths put into box JSON).
json_string() { python3 -c 'import json, sys; print(json.dumps(sys.argv[1]))' "$1"; }

# write_project <file.vbk> <first box JSON> [arrangement JSON] [tempo]: a project archive as the
# program writes it (the state text and a 20-character signature, not checked for a project named on
# the command line), with the given box first on the first page (or a JSON list of boxes: the first
# page's first boxes in order) and every other box empty. The
# arrangement is a list of bars, each the eight groups' box numbers ("[[1,0,0,0,0,0,0,0]]": box 1 in
# group 1's cell of bar 1); it is padded with empty bars to 16, and empty when left out. The project
# tempo is 120 unless given.
write_project() {
  python3 - "$1" "$2" "${3:-[]}" "${4:-120}" <<'PY'
import json, sys, zipfile
from xml.sax.saxutils import quoteattr
first = json.loads(sys.argv[2])
bars = json.loads(sys.argv[3])
tempo = int(sys.argv[4])
pages = [[{"type": 0} for _ in range(64)] for _ in range(8)]
for slot, box in enumerate(first if isinstance(first, list) else [first]):
    pages[0][slot] = box
timeline = [{"l": list(bar)} for bar in bars] + [{"l": [0] * 8} for _ in range(16 - len(bars))]
document = {"name": "Default Launchpad data", "description": "", "pages": pages, "timeline": timeline}
state = ('<?xml version="1.0" encoding="UTF-8"?>\r\n<saveData data=%s version="1" bpm="%d"/>\r\n'
         % (quoteattr(json.dumps(document)), tempo))
with zipfile.ZipFile(sys.argv[1], "w") as z:
    z.writestr("velbrook.file", state + "S" * 20)
PY
}

# loop_box <wav>: the JSON of box 1 as a one-bar loop of group 1 at 120 BPM (colour 5, "Inch Worm")
# that plays the file on the first output pair.
loop_box() {
  echo '{"type": 6, "name": "Bar", "id": 1, "group": 1, "out": 0, "vol": 100, "pan": 0, "color": 5,
         "bpm": 120, "obpm": 120, "length": 1, "loop": true, "filePath": '"$(json_string "$1")"'}'
}

# stored_tempo <file.vbk>: the project tempo a project archive holds.
stored_tempo() {
  python3 -c 'import re, sys, zipfile; print(re.search(r" bpm=\"([0-9.]+)\"", zipfile.ZipFile(sys.argv[1]).read("velbrook.file").decode()).group(1))' "$1"
}

# write_tone <file.wav> <seconds> <amplitude> [<Hz>]: a tone (440 Hz unless given), 16-bit stereo at
# the JACK server's rate (nothing to resample).
write_tone() {
  python3 - "$1" "$2" "$3" "${4:-440}" <<'PY'
import math, struct, sys, wave
rate, seconds, amplitude, freq = 48000, float(sys.argv[2]), int(sys.argv[3]), float(sys.argv[4])
with wave.open(sys.argv[1], "wb") as w:
    w.setnchannels(2); w.setsampwidth(2); w.setframerate(rate)
    frames = bytearray()
    for i in range(int(rate * seconds)):
        v = int(amplitude * math.sin(2 * math.pi * freq * i / rate))
        frames += struct.pack("<hh", v, v)
    w.writeframes(bytes(frames))
PY
}

# write_settings <DEVICESETUP element>: the standalone settings file with that audio set-up stored.
write_settings() {
  mkdir -p "$home/.config"
  cat >"$home/.config/Velbrook.settings" <<EOF
<?xml version="1.0" encoding="UTF-8"?>
<PROPERTIES>
  <VALUE name="audioSetup">
    $1
  </VALUE>
</PROPERTIES>
EOF
}

# saved_state: the program's state as its settings file holds it (the framework's own base64 form:
# "<size>.<6-bit digits, least significant first>"); fails when there is none.
saved_state() {
  python3 - "$home/.config/Velbrook.settings" <<'PY'
import re, sys
text = open(sys.argv[1]).read()
m = re.search(r'name="filterState" val="(\d+)\.([^"]*)"', text)
if not m:
    sys.exit("no saved state in " + sys.argv[1])
digits = ".ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+"
bits = sum(digits.index(c) << (6 * i) for i, c in enumerate(m.group(2)))
print(bits.to_bytes(int(m.group(1)), "little").decode("utf-8", "replace").rstrip("\0"))
PY
}

# start_program [arguments...]: the program on the current display with the private HOME.
start_program() {
  # Under AddressSanitizer the whole program's leak report is dominated by the libraries it dlopens.
  [ -n "${ASAN_OPTIONS:-}" ] && export ASAN_OPTIONS="$ASAN_OPTIONS:detect_leaks=0"
  HOME="$home" "$exe" "$@" >"$work/program.log" 2>&1 &
  program=$!
  pids+=("$program")
}

# start_on_jack <file.vbk>: the program started on the script's JACK server (JACK stored as the
# device choice, as the audio-settings dialog leaves it) with the project, once it has joined the
# server and its project has loaded; sets wid to its window.
start_on_jack() {
  write_settings '<DEVICESETUP deviceType="JACK" audioOutputDeviceName="system" audioInputDeviceName=""/>'
  start_program "$1"
  wait_for "the program's JACK ports" 300 jack_port_exists Velbrook:out_2 || fail "the program did not join the JACK server"
  wid=$(find_window) || fail "no program window"
  wait_for_first_pad "$wid"
}

# stop_program: SIGTERM, then a clean exit within 10 s.
stop_program() {
  kill -TERM "$program" 2>/dev/null || return 1
  wait_for "the program to quit" 100 not_running "$program" || return 1
  wait "$program"
  local rc=$?
  program=""
  [ "$rc" -eq 0 ] || { echo "exit code $rc"; return 1; }
}

# choose_exit <menu window id>: clicks "Exit", the last item of the open File menu, and waits (up to
# 10 s) for the program to end; fails unless it ended with status 0.
choose_exit() {
  eval "$(xdotool getwindowgeometry --shell "$1")"
  xdotool mousemove --sync "$((X + 25))" "$((Y + HEIGHT - 10))" click 1 || { echo "xdotool could not click"; return 1; }
  wait_for "the program to end after Exit" 100 not_running "$program" || return 1
  wait "$program"
  local rc=$?
  program=""
  [ "$rc" -eq 0 ] || { echo "the program ended with code $rc after File > Exit"; return 1; }
}

# find_window: the id of the program's visible top-level window.
find_window() {
  local id
  for _ in $(seq 1 300); do
    id=$(xdotool search --onlyvisible --pid "$program" 2>/dev/null | head -n1)
    [ -n "$id" ] && { echo "$id"; return 0; }
    alive || return 1
    sleep 0.1
  done
  return 1
}

# other_window <main window id>: the id of a visible window of the program besides its main window
# (a chooser); fails while there is none.
other_window() { xdotool search --onlyvisible --pid "$program" 2>/dev/null | grep -vx "$1" | head -n1 | grep .; }

# open_file_menu <window id>: opens the File menu (the first name of the editor's menu bar, a window
# of its own once open) and sets menu to its window.
open_file_menu() {
  click_editor "$1" 22 12 || fail "xdotool could not click"
  wait_for "the File menu" 300 other_window "$1" || fail "the File menu did not open within 30 s"
  menu=$(other_window "$1")
}

# click_and_menu <x> <y>: clicks there on the screen and opens the File menu of the window $wid at
# once; sets answered_s to the seconds from the click until the menu is open.
click_and_menu() {
  local clicked
  clicked=$(date +%s.%N)
  click_at "$1" "$2" || fail "xdotool could not click"
  open_file_menu "$wid"
  answered_s=$(python3 -c "import sys, time; print('%.2f' % (time.time() - float(sys.argv[1])))" "$clicked")
}

# close_file_menu <window id>: closes the open File menu with a click on the logo below the grid
# (which does nothing).
close_file_menu() {
  click_editor "$1" 300 665 || fail "xdotool could not click"
  wait_for "the File menu to close" 100 bash -c "! xdotool search --onlyvisible --pid $program 2>/dev/null | grep -vxq $1" \
    || fail "the File menu did not close"
}

# menu_after <window id> <command...>: runs the command (a click, a key) and opens the File menu at
# once; sets answered_s to the seconds from the command until the menu is open.
menu_after() {
  local id="$1" started
  shift
  started=$(date +%s.%N)
  "$@" || fail "xdotool could not $*"
  open_file_menu "$id"
  answered_s=$(python3 -c "import sys, time; print('%.2f' % (time.time() - float(sys.argv[1])))" "$started")
}

# answered_promptly <what>: the menu came (answered_s) about as soon as with nothing to do (plain_s,
# a click on the logo and the menu, measured by the script), with room for a loaded machine: a load
# of a file slow to read on the message thread held it five to ten seconds.
answered_promptly() {
  echo "the window answered $answered_s s after $1 ($plain_s s with nothing to do)"
  python3 -c "import sys; sys.exit(float(sys.argv[1]) > 2.0 * float(sys.argv[2]) + 1.0)" "$answered_s" "$plain_s" \
    || fail "the window did not answer while $1 ($answered_s s)"
}

# load_errors_shown <window id>: the files a project load could not load are reported, in an alert
# as wide as the grid (its middle in the alert's grey); its "Close" button sits at (508, 529) in the
# editor.
load_errors_shown() {
  local X Y WIDTH HEIGHT SCREEN WINDOW
  eval "$(xdotool getwindowgeometry --shell "$1")"
  xwd -silent -id "$1" -out "$work/alert.xwd" 2>/dev/null || return 1
  [ "$(python3 "$here/xwd_picture.py" pixel "$work/alert.xwd" 300 $((HEIGHT - 687 + 372)))" = ECECEC ]
}

# box_editor_shows <window id> <RRGGBB>: the box editor beside the grid (the window at the screen's
# left edge) shows the box in that colour (its swatch beside "Color:").
box_editor_shows() {
  eval "$(xdotool getwindowgeometry --shell "$1")"
  xwd -silent -id "$1" -out "$work/swatch.xwd" 2>/dev/null || return 1
  [ "$(python3 "$here/xwd_picture.py" pixel "$work/swatch.xwd" 733 $((HEIGHT - 687 + 332)))" = "$2" ]
}

# click_dialog_button <window id> <x> <y> <what> <check command...>: clicks a dialog's button (the
# window's area in the dialog style's button blue, at x y on screen) and waits for what it opens.
# On a loaded machine a click that comes the moment a dialog shows can go unanswered: while nothing
# came and the button still shows, it is clicked again, up to three times.
click_dialog_button() {
  local id="$1" x="$2" y="$3" what="$4"
  shift 4
  for _ in 1 2 3; do
    xdotool mousemove --sync "$x" "$y" click 1 || return 1
    wait_for "$what" 100 "$@" && return 0
    alive || return 1
    find_colour_region "$id" 237DA7 40 >/dev/null || { wait_for "$what" 200 "$@"; return; }
    echo "clicking again for $what"
  done
  return 1
}

# editor_origin <window id>: "x y" on screen of the editor's top-left corner. The editor (687 high)
# fills the bottom of the window, below its title bar.
editor_origin() {
  eval "$(xdotool getwindowgeometry --shell "$1")"
  echo "$X $((Y + HEIGHT - 687))"
}

# click_at <x> <y>: a click at that point of the screen. xdotool's --sync waits for the pointer to
# move, which it does not when it is there already (a pad clicked again): it gave up after 15 s.
click_at() {
  local X Y SCREEN WINDOW
  eval "$(xdotool getmouselocation --shell)"
  if [ "$X" = "$1" ] && [ "$Y" = "$2" ]; then
    xdotool click 1
  else
    xdotool mousemove --sync "$1" "$2" click 1
  fi
}

# click_editor <window id> <x> <y>: a click at a point of the editor.
click_editor() {
  local ex ey
  read -r ex ey <<<"$(editor_origin "$1")"
  xdotool mousemove --sync "$((ex + $2))" "$((ey + $3))" click 1
}

# window_picture <window id> <png file>: the window as it is on screen, kept as a PNG.
window_picture() {
  xwd -silent -id "$1" -out "$work/window.xwd" 2>/dev/null || return 1
  python3 "$here/xwd_picture.py" png "$work/window.xwd" "$2"
}

# find_colour_region <window id> <RRGGBB> [<least pixels>]: "x y" on screen of the centre of the area
# painted in that colour (a pad's fill, a button's row); fails while no such area is on the window.
find_colour_region() {
  xwd -silent -id "$1" -out "$work/find.xwd" 2>/dev/null || return 1
  local at
  at=$(python3 "$here/xwd_picture.py" find "$work/find.xwd" "$2" "${3:-200}") || return 1
  local x y
  read -r x y <<<"$at"
  eval "$(xdotool getwindowgeometry --shell "$1")"
  echo "$((X + x)) $((Y + y))"
}

# wait_for_pad <window id> <RRGGBB> <what>: waits until a pad in that colour shows on a picture of
# the real window (up to 200 pictures, 0.1 s apart) and sets pad_x and pad_y to its centre on screen;
# fails saying what never showed. While the project opens and its samples load, the spinner dims the
# grid and the exact colour is nowhere: finding it means loaded.
wait_for_pad() {
  local pad=""
  for _ in $(seq 1 200); do
    pad=$(find_colour_region "$1" "$2") && break
    alive || fail "the program ended"
    sleep 0.1
  done
  [ -n "$pad" ] || fail "$3 never showed on the window"
  read -r pad_x pad_y <<<"$pad"
}

# wait_for_first_pad <window id>: wait_for_pad for the first box's pad (the palette's "Inch Worm",
# colour 5).
wait_for_first_pad() { wait_for_pad "$1" 94E729 "the first box's pad"; }

# start_recording <wav>: jack_capture records the program's first output pair (16 bit) into the file;
# returns once it records, noting the time in <wav>.started. stop_recording ends it and waits until the file is written.
recording_or_gone() { [ -s "$1.tme" ] || not_running "$capture"; }
start_recording() {
  local attempt
  for attempt in 1 2 3; do
    jack_capture -ns -dc -b 16 -c 2 -S -p Velbrook:out_1 -p Velbrook:out_2 "$1" >"$work/capture.log" 2>&1 &
    capture=$!
    pids+=("$capture")
    wait_for "the recording" 100 recording_or_gone "$1"
    if [ -s "$1.tme" ]; then
      # When the time stamp file appeared the recording had begun: recording.py holds jack_capture's
      # own time stamp against it.
      date +%s.%N >"$1.started"
      return 0
    fi
    # On a loaded machine the server can refuse a new client for a while: a probe (jack_lsp) cut off
    # by its time limit halfway through joining leaves a client the server cannot notify. jack_capture
    # then ends at once; it is started again once the server has dropped that client.
    not_running "$capture" || break
    echo "jack_capture could not join the server (attempt $attempt); trying again"
    sleep 1
  done
  fail "jack_capture did not start recording"
}

stop_recording() {
  kill -INT "$capture"
  wait_for "jack_capture to finish" 100 not_running "$capture" || fail "jack_capture did not stop"
  wait "$capture" 2>/dev/null
}

# click_first_pad_while_recording <window> <snapshot name>: the first box's pad (its colour found on
# a picture of the window) clicked while the program's first output pair is recorded; the recording
# must hold silence up to the click (the program makes no sound of its own), then the box's 440 Hz
# tone within 1.5 s, well above the floor on both channels. The window is pictured while it plays.
click_first_pad_while_recording() {
  wait_for_first_pad "$1"
  local attempt click_at click_bytes
  for attempt in 1 2 3; do
    # jack_capture's time stamp of its first frame may come up to a second late on a loaded
    # machine: 2 s keep the click well inside the recording.
    start_recording "$work/rec.wav"
    sleep 2
    click_bytes=$(stat -c %s "$work/rec.wav")
    click_at=$(date +%s.%N)
    click_at "$pad_x" "$pad_y" || fail "xdotool could not click"
    sleep 1
    window_picture "$1" "$work/playing.png" && keep_snapshot "$work/playing.png" "$2"
    sleep 2
    stop_recording
    python3 "$here/recording.py" "$work/rec.wav" "$click_at" --click-bytes "$click_bytes" --sound "the sound" \
      --tone "the sample's tone" --min-rms 1000 && return 0
    # A machine too loaded to keep up makes the server skip cycles (x-runs): the recording lost
    # frames, and its time line no longer matches the clock the click was taken on. Record again.
    grep -Eq "encountered [1-9][0-9]* jack x-runs" "$work/capture.log" || break
    echo "the recording lost frames to x-runs; recording the click again"
    rm -f "$work/rec.wav" "$work/rec.wav.tme" "$work/rec.wav.started"
    sleep 1
  done
  fail "the recording does not show the click"
}

# record_for <wav> <seconds>: the program's first output pair, with no click.
record_for() {
  start_recording "$1"
  sleep "$2"
  stop_recording
}

# sounds <wav> <silent|tone>: the peak of both channels over the recording, and the tone's frequency
# over a second of it after the first half second (a recording of 1.5 s at least); says which the
# recording must be: digital silence, or the 440 Hz tone, loud.
sounds() {
  python3 - "$1" "$2" <<'PY'
import struct, sys, wave
with wave.open(sys.argv[1]) as w:
    rate, channels = w.getframerate(), w.getnchannels()
    data = w.readframes(w.getnframes())
samples = struct.unpack("<%dh" % (len(data) // 2), data)
left = samples[0::channels]
peak = max((abs(v) for v in samples), default=0)
part = left[rate // 2 : rate // 2 + rate]
freq = sum(1 for a, b in zip(part, part[1:]) if a < 0 <= b) * rate / max(1, len(part))
print("%.2f s recorded: peak %d, %.0f Hz" % (len(left) / rate, peak, freq))
if sys.argv[2] == "silent":
    sys.exit(0 if peak <= 2 else 1)
sys.exit(0 if len(part) == rate and peak > 3000 and 430 <= freq <= 450 else 1)
PY
}

# foot_brightness: the mean brightness of the foot of the editor in window `wid` (the editor fills
# the bottom of the window), left of the product's logo: where the band saying that the audio device
# stopped shows.
foot_brightness() {
  xwd -silent -id "$wid" -out "$work/foot.xwd" || return 1
  eval "$(xdotool getwindowgeometry --shell "$wid")"
  python3 "$here/xwd_picture.py" mean "$work/foot.xwd" 12 $((HEIGHT - 24)) 236 $((HEIGHT - 8))
}

# foot_is <changed|back> <brightness without the band>: the foot (its brightness now in foot_now)
# differs from it as the band makes it (by more than 40), or is back to it (within 10).
foot_now=""
foot_is() {
  foot_now=$(foot_brightness) || return 1
  python3 -c "import sys; d = abs($foot_now - $2); sys.exit(0 if (d > 40 if '$1' == 'changed' else d < 10) else 1)"
}

keep_snapshot() { # <png> <name>
  [ -n "$snapshots" ] && [ -s "$1" ] && mkdir -p "$snapshots/standalone" && cp "$1" "$snapshots/standalone/$2.png"
  return 0
}
