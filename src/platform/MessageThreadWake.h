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
// Built and destroyed on the message thread; wake may be called from any thread while it lives.
// Where no eventfd can be made, wake does nothing and the owner's own polling has to do.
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
