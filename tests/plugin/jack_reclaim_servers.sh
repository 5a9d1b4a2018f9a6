#!/usr/bin/env bash
# A JACK server killed before it signs off leaves its entry in JACK's table of eight servers; the
# end-to-end scripts free such entries before they start their own server. Here a server is killed
# (SIGKILL) and the freeing tool must take its entry back, leaving live servers' entries alone.
set -uo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
tool="$here/../../tools/jack-reclaim-servers.py"
command -v jackd >/dev/null || { echo "SKIPPED: jackd is not installed"; exit 0; }
export JACK_NO_START_SERVER=1 JACK_NO_AUDIO_RESERVATION=1

stale="velbrook-stale-$$-$RANDOM"
live="velbrook-live-$$-$RANDOM"
pids=()
trap 'for p in "${pids[@]}"; do kill -TERM "$p" 2>/dev/null; wait "$p" 2>/dev/null; done' EXIT

in_table() { grep -aq ":$1:" /dev/shm/jack-shm-registry 2>/dev/null; }
start() {
  jackd --no-realtime -n "$1" -d dummy -r 48000 -p 512 >/dev/null 2>&1 &
  pids+=("$!")
  for _ in $(seq 1 100); do
    JACK_DEFAULT_SERVER="$1" timeout 5 jack_lsp >/dev/null 2>&1 && return 0
    sleep 0.1
  done
  echo "FAILED: the server '$1' did not start"; exit 1
}

start "$stale"; stale_pid=${pids[-1]}
start "$live"
kill -KILL "$stale_pid"; wait "$stale_pid" 2>/dev/null
in_table "$stale" || { echo "FAILED: the killed server left no entry to free (JACK's table has changed?)"; exit 1; }

out=$(python3 "$tool") || { echo "FAILED: the tool failed"; exit 1; }
echo "$out"
in_table "$stale" && { echo "FAILED: the killed server's entry is still there"; exit 1; }
grep -q "'$stale'" <<<"$out" || { echo "FAILED: the tool did not say what it freed"; exit 1; }
in_table "$live" || { echo "FAILED: the live server's entry was taken"; exit 1; }
JACK_DEFAULT_SERVER="$live" timeout 5 jack_lsp >/dev/null 2>&1 || { echo "FAILED: the live server stopped answering"; exit 1; }
# Run again: nothing left to free.
[ -z "$(python3 "$tool" | grep "'$stale'")" ] || { echo "FAILED: freed twice"; exit 1; }
echo "PASSED"
