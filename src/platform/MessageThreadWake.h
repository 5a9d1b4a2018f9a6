#pragma once

#include <functional>

namespace platform
{
// How a real-time thread asks the message thread to run a function soon without a lock, an
// allocation or a wait: it adds one to an eventfd (a non-blocking write that never waits), which
// the message loop watches; the message thread then empties it and calls onWake once, however
// many wakes came before. So the message thread need not poll for what the audio thread leaves
// it, and sleeps while the audio thread leaves nothing.
//
// Built on the message thread; wake may be called from any thread while it lives. It may be
// destroyed on any thread (a host removes a plug-in instance on its own): once the destructor has
// returned, onWake is not running and never runs again, since the event loop waits for a call in
// progress on the message thread to end. So an owner destroys it before anything onWake uses, and
// holds nothing onWake waits for while it does. Where no eventfd can be made, wake does nothing
// and the owner's own polling has to do.
class MessageThreadWake
{
public:
    explicit MessageThreadWake (std::function<void()> onWake);
    ~MessageThreadWake();

    void wake() noexcept;
    bool isWatched() const noexcept { return fd >= 0; }

private:
    int fd = -1;
    std::function<void()> callback;
};
} // namespace platform
