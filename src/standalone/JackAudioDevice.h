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
// - A new device's client runs from its first cycle. libjack keeps one table of the clients'
//   semaphores for the whole process, filled by what every client of the process is told of clients
//   coming and going, and made anew only when the process's last client closes. A second client of
//   ours beside the device's (one kept for scans, one left open for a server that went) can leave an
//   entry of a client that came and went in the slot the server gives the new client: its process
//   thread then waits on another client's semaphore, it never runs, and the server stalls for every
//   other client. So the program has one client at a time: scans read through the device's client
//   when there is one, and otherwise through a client of their own that is closed again at once; a
//   device's client is closed before another is opened.
// - Closing a client never leaves libjack's lock held. jack_client_close (and libjack's own clean-up
//   of clients whose server went) cancel the client's threads; libjack makes them cancellable at any
//   instruction, and its notification thread holds the process-wide lock of that table while it
//   connects or disconnects a client's semaphore. A cancellation landing there left the lock held by
//   a thread that no longer exists, and every later opening waited for it. So each client's
//   notification thread is made cancellable only where it waits (in the thread-initialisation
//   callback, which libjack runs there when the client is activated, and in the shutdown callback),
//   every client is activated before it is closed, and libjack's messages go to a function of ours
//   that never waits. (The process thread keeps libjack's own way: it waits on a futex, which is no
//   cancellation point, and holds no lock of libjack's.)
//
// Everything of a device runs on the message thread but what JACK's threads call, which reaches the
// device through a small gate that outlives it when a call of theirs is still inside at its close.
std::unique_ptr<juce::AudioIODeviceType> createJackDeviceType();

namespace jack
{
// Whether the JACK server answers a request, through the device's client or a short-lived one,
// waited for up to boundMs on a call of its own; false at once while a call is left behind or
// before anything loaded libjack (a scan of the type does).
bool serverAnswers (int boundMs);

// Whether a call of libjack has been left behind for at least ms without returning, or a client of
// the program's has waited that long to be closed (no other client opens before it is): libjack is
// stuck, and the program cannot play through JACK again before it is restarted.
bool callLeftBehindFor (int ms);

// Runs work as a call of libjack (one at a time, on a thread of its own), waited for up to boundMs;
// false when it was left behind or did not start because another was.
bool runCall (std::function<void()> work, int boundMs);

// Whether device is a JACK device whose server went away (it closed itself).
bool lostItsServer (juce::AudioIODevice& device);
} // namespace jack
