#include "model/EventBus.h"

namespace detail
{
namespace
{
    void waitBriefly (int& rounds) noexcept
    {
        // Handlers are short: spin a little, then give the other thread the core.
        if (++rounds < 64)
            return;
        juce::Thread::yield();
    }
} // namespace

SubscriberRegistry::~SubscriberRegistry()
{
    // An emit still running here would be a bus destroyed under its own emitter: wait it out rather
    // than free what it walks.
    for (int rounds = 0; activeReaders.load() != 0;)
        waitBriefly (rounds);
    current.store (nullptr);
}

int SubscriberRegistry::add (std::unique_ptr<SubscriberEntry> entry)
{
    Garbage garbage;
    int id;
    {
        const std::lock_guard<std::mutex> lock (writerMutex);
        id = nextId++;
        entry->id = id;
        liveEntries.push_back (std::move (entry));
        republish (garbage);
    }
    return id; // the garbage (old arrays, removed handlers) goes here, outside the lock
}

void SubscriberRegistry::remove (int id)
{
    const int ownSlot = findEmitterSlot (juce::Thread::getCurrentThreadId());

    activeReaders.fetch_add (1);
    if (const auto* snapshot = current.load())
    {
        for (auto* entry : snapshot->entries)
        {
            if (entry->id != id)
                continue;
            if (! entry->removed.exchange (true))
                waitForOtherThreadsToLeave (*entry, ownSlot);
            break;
        }
    }
    activeReaders.fetch_sub (1);

    // Inside a handler of this bus: marking is enough; a later call outside any emit tidies up.
    if (ownSlot >= 0)
        return;

    Garbage garbage;
    const std::lock_guard<std::mutex> lock (writerMutex);
    tidy (garbage);
}

int SubscriberRegistry::size() const
{
    const std::lock_guard<std::mutex> lock (writerMutex);
    int n = 0;
    for (const auto& entry : liveEntries)
        if (! entry->removed.load())
            ++n;
    return n;
}

void SubscriberRegistry::waitForOtherThreadsToLeave (const SubscriberEntry& entry, int ownSlot) const noexcept
{
    for (int slot = 0; slot < SubscriberEntry::maxEmitters; ++slot)
    {
        if (slot == ownSlot)
            continue;
        for (int rounds = 0; entry.callsBySlot[slot].load() != 0;)
            waitBriefly (rounds);
    }
}

void SubscriberRegistry::republish (Garbage& garbage)
{
    auto fresh = std::make_unique<Snapshot>();
    std::vector<std::unique_ptr<SubscriberEntry>> kept;
    fresh->entries.reserve (liveEntries.size());
    kept.reserve (liveEntries.size());

    for (auto& entry : liveEntries)
    {
        if (entry->removed.load())
        {
            retiredEntries.push_back (std::move (entry));
        }
        else
        {
            fresh->entries.push_back (entry.get());
            kept.push_back (std::move (entry));
        }
    }
    liveEntries = std::move (kept);

    current.store (fresh.get());
    if (currentOwner != nullptr)
        retiredArrays.push_back (std::move (currentOwner));
    currentOwner = std::move (fresh);

    collectIfQuiet (garbage);
}

void SubscriberRegistry::tidy (Garbage& garbage)
{
    for (const auto& entry : liveEntries)
    {
        if (entry->removed.load())
        {
            republish (garbage);
            return;
        }
    }
    collectIfQuiet (garbage);
}

void SubscriberRegistry::collectIfQuiet (Garbage& garbage)
{
    // An emit that starts after this load sees the array just published, which holds none of the
    // retired entries; one that started before has not finished yet and keeps the load above zero.
    if (activeReaders.load() != 0)
        return;

    for (auto& array : retiredArrays)
        garbage.arrays.push_back (std::move (array));
    for (auto& entry : retiredEntries)
        garbage.entries.push_back (std::move (entry));
    retiredArrays.clear();
    retiredEntries.clear();
}

int SubscriberRegistry::findEmitterSlot (juce::Thread::ThreadID thread) const noexcept
{
    for (int slot = 0; slot < SubscriberEntry::maxEmitters; ++slot)
        if (emitterThreads[slot].load (std::memory_order_acquire) == thread)
            return slot;
    return -1;
}

int SubscriberRegistry::claimEmitterSlot (juce::Thread::ThreadID thread) noexcept
{
    // Only this thread ever writes its own id into a slot, so finding it means it is ours (a nested emit).
    if (const int own = findEmitterSlot (thread); own >= 0)
        return own;

    // More threads emitting on one bus at the same moment than there are slots only waits for one
    // of them to finish its emit.
    for (int rounds = 0;; waitBriefly (rounds))
    {
        for (int slot = 0; slot < SubscriberEntry::maxEmitters; ++slot)
        {
            juce::Thread::ThreadID expected = nullptr;
            if (emitterThreads[slot].compare_exchange_strong (expected, thread, std::memory_order_acquire,
                                                              std::memory_order_relaxed))
                return slot;
        }
    }
}

void SubscriberRegistry::releaseEmitterSlot (int slot) noexcept
{
    if (emitterDepth[slot].fetch_sub (1, std::memory_order_relaxed) == 1)
        emitterThreads[slot].store (nullptr, std::memory_order_release);
}

SubscriberRegistry::EmitScope::EmitScope (SubscriberRegistry& owner)
    : registry (owner), slot (owner.claimEmitterSlot (juce::Thread::getCurrentThreadId()))
{
    registry.emitterDepth[slot].fetch_add (1, std::memory_order_relaxed);
    registry.activeReaders.fetch_add (1);

    if (const auto* snapshot = registry.current.load())
    {
        first = snapshot->entries.data();
        last = first + snapshot->entries.size();
    }
}

SubscriberRegistry::EmitScope::~EmitScope()
{
    registry.activeReaders.fetch_sub (1);
    registry.releaseEmitterSlot (slot);
}

bool SubscriberRegistry::EmitScope::enter (SubscriberEntry& entry) const noexcept
{
    // Count the call first, then look at the flag; unsubscribe sets the flag first, then looks at
    // the count. Whichever comes second sees the other, so a handler is either skipped or waited for.
    entry.callsBySlot[slot].fetch_add (1);
    if (entry.removed.load())
    {
        entry.callsBySlot[slot].fetch_sub (1);
        return false;
    }
    return true;
}

void SubscriberRegistry::EmitScope::leave (SubscriberEntry& entry) const noexcept
{
    entry.callsBySlot[slot].fetch_sub (1);
}
} // namespace detail
