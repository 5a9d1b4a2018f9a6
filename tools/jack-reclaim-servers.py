#!/usr/bin/env python3
"""Frees the JACK server table of entries left by servers that died without signing off.

JACK keeps one table of running servers per machine ("/dev/shm/jack-shm-registry"), eight entries
long. A server that is killed (SIGKILL, a test run cut short) leaves its entry behind, and JACK only
takes an entry back when a server of the same name starts again. Servers started under names of
their own (one per test run) would fill the table over time, and the next server then refuses to
start ("Too many servers already active").

For each entry of this user's whose process is gone, this starts a server under that name on the
dummy backend (JACK then takes the entry back) and stops it cleanly (which signs it off). It only
reads the table; every change to it is made by JACK itself, under JACK's own lock. Prints what it
freed; does nothing when the table is missing or has a layout it does not know.

  jack-reclaim-servers.py [--keep NAME] [--wait-free SECONDS]

--keep NAME leaves the entry of the server NAME alone even when its process is gone: a caller about
to start a server under that name gets the entry back from JACK at once, and a temporary server under
that name would only mislead clients waiting for it.
--wait-free SECONDS then waits, up to that long, until the table has room for one more server (an
entry free, or NAME's own); exits 1 with a message saying so when it is still full.
"""
import argparse
import os
import signal
import struct
import subprocess
import sys
import time

REGISTRY = "/dev/shm/jack-shm-registry"
MAGIC = 0x4A41434B  # "JACK"
SERVERS = 8
HEADER = 24  # magic, protocol, type, size, header length, entry length


def table():
    """(slot, pid, raw name) for each used entry, whoever's; None when unreadable."""
    try:
        with open(REGISTRY, "rb") as f:
            data = f.read(HEADER + SERVERS * 512)
    except OSError:
        return None
    if len(data) < HEADER:
        return None
    magic, _protocol, _type, _size, header_len, _entry_len = struct.unpack_from("<IHxxiIII", data, 0)
    stride, rest = divmod(header_len - HEADER, SERVERS)
    if magic != MAGIC or rest != 0 or stride < 8 or len(data) < header_len:
        return None
    used = []
    for slot in range(SERVERS):
        offset = HEADER + slot * stride
        (pid,) = struct.unpack_from("<i", data, offset)
        raw = data[offset + 4:offset + stride].split(b"\0", 1)[0].decode("utf-8", "replace")
        if pid > 0:
            used.append((slot, pid, raw))
    return used


def entries():
    """(slot, pid, server name) for each used entry of this user's; [] when unreadable."""
    prefix = "jack-%d:" % os.getuid()
    return [(slot, pid, raw[len(prefix):-1]) for slot, pid, raw in table() or []
            if raw.startswith(prefix) and raw.endswith(":")]


def alive(pid):
    try:
        os.kill(pid, 0)
    except ProcessLookupError:
        return False
    except PermissionError:
        return True
    return True


def registered_by(name, pid):
    return any(n == name and p == pid for _s, p, n in entries())


def reclaim(name):
    """Starts and cleanly stops a server called `name`; True when its entry is gone afterwards."""
    try:
        server = subprocess.Popen(
            ["jackd", "--no-realtime", "-n", name, "-d", "dummy", "-r", "48000", "-p", "512"],
            stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    except OSError:
        return False
    deadline = time.monotonic() + 10
    while time.monotonic() < deadline and server.poll() is None and not registered_by(name, server.pid):
        time.sleep(0.05)
    if server.poll() is None:
        server.send_signal(signal.SIGTERM)
        try:
            server.wait(timeout=10)
        except subprocess.TimeoutExpired:
            server.kill()
            server.wait()
    return not any(n == name for _s, _p, n in entries())


def reclaim_dead(keep):
    for _slot, pid, name in entries():
        if name != keep and not alive(pid) and reclaim(name):
            print("freed the JACK server entry left by '%s' (process %d is gone)" % (name, pid), flush=True)


def has_room(keep):
    """True when JACK would register one more server (called `keep`, when given)."""
    used = table()
    if used is None:
        return True  # no table yet (the first server makes it), or one this tool cannot read
    return len(used) < SERVERS or (keep is not None and any(n == keep for _s, _p, n in entries()))


def main():
    parser = argparse.ArgumentParser(description="Frees JACK server table entries left by dead servers.")
    parser.add_argument("--keep", metavar="NAME", help="leave the entry of the server NAME alone")
    parser.add_argument("--wait-free", metavar="SECONDS", type=float,
                        help="wait up to SECONDS for room for one more server; fail when there is none")
    args = parser.parse_args()
    reclaim_dead(args.keep)
    if args.wait_free is None:
        return 0
    deadline = time.monotonic() + args.wait_free
    said = False
    while not has_room(args.keep):
        if time.monotonic() >= deadline:
            names = ", ".join("'%s' (process %d)" % (raw.split(":", 1)[-1].rstrip(":"), pid) for _s, pid, raw in table() or [])
            print("JACK's server table is full: all %d entries are held by running servers (%s), and none "
                  "was freed within %g s. Stop a JACK server, or run fewer tests that start one at once."
                  % (SERVERS, names, args.wait_free), file=sys.stderr, flush=True)
            return 1
        if not said:
            print("JACK's server table is full (%d servers); waiting up to %g s for a free entry"
                  % (SERVERS, args.wait_free), flush=True)
            said = True
        time.sleep(0.5)
        reclaim_dead(args.keep)
    return 0


if __name__ == "__main__":
    sys.exit(main())
