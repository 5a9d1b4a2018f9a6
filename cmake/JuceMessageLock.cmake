# A thread that locks the message thread (MessageManagerLock) posts a message and waits for the
# message thread to take it. The message thread marks the lock as gained and then signals the
# waiting thread's event. The waiting thread can see the mark before that signal has returned, run
# its work, and destroy the lock and its event while the message thread is still inside the signal.
# The message thread does all of that while it holds the message's owner lock: the waiting thread
# takes that lock once before it goes on, so the signal has returned when it does.

vb_juce_read(messagelock juce_events messages/juce_MessageManager.cpp)

vb_replace_once(messagelock
"        if (lockGained.get() != 0)
        {
            mm->threadWithLock = Thread::getCurrentThreadId();
            return true;
        }
"
"        if (lockGained.get() != 0)
        {
            {
                // The message thread's signal to lockedEvent has returned once this is free.
                const ScopedLock signalled (blockingMessage->ownerCriticalSection);
            }

            mm->threadWithLock = Thread::getCurrentThreadId();
            return true;
        }
")

vb_juce_write_patched(messagelock)
