"""Connects ports while the JACK server's switch to the new graph is held back.

JACK makes a connection at once and reports it to the clients, but they see it only once the server
has switched to the new graph, which it does at a cycle that every client finished in time. A
machine too loaded to keep up (x-runs) puts that switch off; this client does the same on purpose:
once the go file exists, its process callback does not return for `seconds`, and the connections
are made meanwhile (by this client: a client that joins or leaves the server would wait for the
switch). They are reported at once, but read as they were until the hold ends.

  jack_graph_hold.py <folder> <seconds> <source> <destination> [<source> <destination>...]
On the server named by JACK_DEFAULT_SERVER; writes <folder>/hold.ready once it is active, waits for
<folder>/go, and writes <folder>/hold.done (or hold.failed) when the hold is over; then it stays
until it is ended by a signal.
"""
import ctypes
import os
import sys
import time

JACK_NO_START_SERVER = 0x01

folder, seconds, pairs = sys.argv[1], float(sys.argv[2]), sys.argv[3:]
jack = ctypes.CDLL("libjack.so.0")
jack.jack_client_open.restype = ctypes.c_void_p
jack.jack_client_open.argtypes = [ctypes.c_char_p, ctypes.c_int, ctypes.c_void_p]
PROCESS = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_uint32, ctypes.c_void_p)
jack.jack_set_process_callback.argtypes = [ctypes.c_void_p, PROCESS, ctypes.c_void_p]
jack.jack_activate.argtypes = [ctypes.c_void_p]
jack.jack_connect.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_char_p]

hold_until = 0.0


def process(frames, arg):
    while time.monotonic() < hold_until:
        time.sleep(0.005)
    return 0


def mark(name):
    open(os.path.join(folder, name), "w").close()


callback = PROCESS(process)
client = jack.jack_client_open(b"graph-hold", JACK_NO_START_SERVER, None)
if not client:
    sys.exit("jack_graph_hold: no JACK server")
jack.jack_set_process_callback(client, callback, None)
if jack.jack_activate(client) != 0:
    sys.exit("jack_graph_hold: could not activate")
mark("hold.ready")

while not os.path.exists(os.path.join(folder, "go")):
    time.sleep(0.05)
hold_until = time.monotonic() + seconds
time.sleep(0.2)  # the process callback is inside the hold by now
failed = False
for source, destination in zip(pairs[0::2], pairs[1::2]):
    result = jack.jack_connect(client, source.encode(), destination.encode())
    print("connected %s to %s: %d" % (source, destination, result), flush=True)
    failed = failed or result != 0
while time.monotonic() < hold_until:
    time.sleep(0.05)
mark("hold.failed" if failed else "hold.done")
while True:
    time.sleep(1)
