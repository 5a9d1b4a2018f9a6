#pragma once

#include <juce_events/juce_events.h>

// The project document and the settings tree belong to the message thread. Code that may run on a
// worker thread reaches them through this: on the message thread (or a thread that already holds
// the message manager's lock) fn runs at once; elsewhere it runs under a juce::MessageManagerLock
// built with the calling juce::Thread, so that a stop request ends the wait instead of deadlocking
// with a message thread that is waiting for this thread to end. Returns false, without running fn,
// when the lock could not be had: the thread is being stopped and should end its work.
//
// Workers call it only from a juce::Thread, and never while decoding or converting: the lock holds
// up the whole user interface.
template <typename Fn>
bool withProjectDocument (Fn&& fn)
{
    auto* mm = juce::MessageManager::getInstanceWithoutCreating();
    if (mm == nullptr || mm->currentThreadHasLockedMessageManager())
    {
        fn();
        return true;
    }

    auto* thread = juce::Thread::getCurrentThread();
    jassert (thread != nullptr); // a plain std::thread could wait here forever
    const juce::MessageManagerLock mml (thread);
    if (! mml.lockWasGained())
        return false;
    fn();
    return true;
}
