#pragma once

#include <juce_audio_devices/juce_audio_devices.h>
#include <functional>
#include <memory>

// The standalone program's JACK device type, offered as "JACK" beside the framework's ALSA type (the
// framework's own JACK type is left out of the build). libjack is loaded when the type first scans,
// so the program starts where none is installed.
//
// What it keeps to, beyond reading and writing the server's ports:
// - The message thread never makes a call of libjack that may wait for the server (opening, activating
//   or closing a client, connecting ports, a scan): each runs on a thread of its own, one at a time,
//   waited for with a bound; one that does not return is left behind with its thread, and while it is,
//   no other call starts (they fail at once). A call left behind for seconds means libjack is stuck.
// - A device's client runs from its first cycle. libjack keeps one table of the clients' semaphores
//   for the whole process, filled by what every client of the process is told of clients coming and
//   going, and made anew only when the process's last client closes. A second client of ours beside
//   the device's (one kept for scans, one left for a server that went) could leave the entry of a
//   client that came and went in the slot the server gives a new client: its process thread then
//   waited on another client's semaphore, it never ran, and the server stalled for every other
//   client. So the program has one client for each server, opened when a scan, a probe or a device
//   first needs it, and lent to every device opened on that server (the device's ports and callbacks
//   are on it while it is lent): its slot in the table is its own for as long as it lives. It is
//   activated once and never deactivated (its callbacks pass each call on to the device it is lent
//   to): the server answers either only after its next cycle, and a server being stopped has none,
//   so one asked for as it stopped held it, and the program's calls, for ten of its client timeouts.
// - That client is closed only once its server went and its notification thread has ended. Closing a
//   client cancels that thread wherever it is, and inside libjack's lock of the table (taken for
//   every client coming or going, around a descriptor's close, which is a cancellation point) the
//   lock stayed held for good and no client could be opened again. A server that is still there
//   keeps the client until the program ends. libjack's messages go to a function of ours that never
//   waits.
// - An audio callback is never handed a block larger than the size it was started with (the server's
//   size then): the server may change its size at any cycle, and a larger cycle reaches the callback
//   in consecutive parts of that size (a smaller one whole). It is not started again for the new
//   size, which would stop what plays (a start prepares the processor anew).
//
// Everything of a device runs on the message thread but what JACK's threads call, which reaches the
// device through a small gate, kept for good: the client outlives the device.
std::unique_ptr<juce::AudioIODeviceType> createJackDeviceType();

namespace jack
{
// Whether the JACK server answers a request through the program's client (opened when there is
// none), waited for up to boundMs on a call of its own; false at once while a call is left behind or
// before anything loaded libjack (a scan of the type does).
bool serverAnswers (int boundMs);

// Whether a call of libjack has been left behind for at least ms without returning, or the client of
// a server that went has waited that long to be closed (no other client opens before it is): libjack
// is stuck, and the program cannot play through JACK again before it is restarted.
bool callLeftBehindFor (int ms);

// Runs work as a call of libjack (one at a time, on a thread of its own), waited for up to boundMs;
// false when it was left behind or did not start because another was.
bool runCall (std::function<void()> work, int boundMs);

// Whether device is a JACK device whose server went away (it closed itself).
bool lostItsServer (juce::AudioIODevice& device);
} // namespace jack
