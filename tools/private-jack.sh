#!/usr/bin/env bash
# Runs a command with a /dev/shm of its own, where JACK keeps what its servers and clients share: the
# table of servers, their sockets and semaphores, and one metadata database for all the servers of a
# user. A server that ends removes that database's files, and a client of another server opening at
# that moment dies of a bus error inside libjack (jack_lsp, jack_capture, the program): test programs
# that run side by side, each with servers of its own, are kept apart with it. Where the machine does
# not let a process have mounts of its own, the command runs as it is.
set -u
if [ -z "${VELBROOK_PRIVATE_SHM:-}" ] && unshare --mount true 2>/dev/null; then
  exec unshare --mount env VELBROOK_PRIVATE_SHM=1 bash -c '
    mount -t tmpfs -o mode=1777 velbrook-shm /dev/shm 2>/dev/null \
      || echo "private-jack: no /dev/shm of its own here; JACK is shared with other programs" >&2
    exec "$@"' private-jack "$@"
fi
exec "$@"
