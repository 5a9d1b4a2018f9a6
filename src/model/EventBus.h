#pragma once

#include <juce_core/juce_core.h>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <type_traits>
#include <vector>

// The handler signature of a bus, chosen by the bus's template arguments: no argument gives
// void(), one record type gives void(Record&) (records are passed by reference, never copied),
// several types give void(Args...) by value. A bus whose arguments are not a record specialises
// this (the note bus does).
template <typename... Args>
struct EventSignature
{
    using Handler = std::function<void (Args...)>;
    using Record = void;
};

template <typename RecordType>
struct EventSignature<RecordType>
{
    using Handler = std::function<void (RecordType&)>;
    using Record = RecordType;
};

template <>
struct EventSignature<>
{
    using Handler = std::function<void()>;
    using Record = void;
};

namespace detail
{
// One subscription. Entries never move once published and are freed only when no emit can reach
// them any more, so an emit may hold a plain pointer to one.
class SubscriberEntry
{
public:
    static constexpr int maxEmitters = 16;

    SubscriberEntry() = default;
    virtual ~SubscriberEntry() = default;

    int id = -1; // given by the registry before the entry is published, constant afterwards
    std::atomic<bool> removed { false };
    // Calls in progress, per emitter slot of the registry, so that unsubscribe can wait for the calls
    // of other threads without waiting for those of its own thread (a handler unsubscribing itself).
    std::atomic<int> callsBySlot[maxEmitters] {};

    JUCE_DECLARE_NON_COPYABLE (SubscriberEntry)
};

// The subscriber list behind every bus that the audio thread may emit on.
//
// Emitting takes no lock, allocates nothing and frees nothing: it pins the list as it stood when the
// emit began (an immutable array, replaced wholesale by subscribe and unsubscribe) and skips entries
// removed since. Subscribe and unsubscribe build a new array under a writer mutex that emits never
// take; old arrays and removed entries are freed by a later subscribe or unsubscribe once no emit is
// running. Unsubscribe returns only when no other thread runs (or is about to run) that handler, so
// its owner may be destroyed right after it.
//
// Threads: subscribe and unsubscribe belong to the message thread (or another thread that may
// allocate and wait). Inside a handler, unsubscribe on the same bus only marks the entry (no lock,
// no allocation) and leaves the tidying to a later call, and handlers may emit again. Never call
// unsubscribe while holding a lock that one of the bus's handlers takes.
class SubscriberRegistry
{
public:
    SubscriberRegistry() = default;
    ~SubscriberRegistry();

    // Gives the entry the next id, appends it and returns the id.
    int add (std::unique_ptr<SubscriberEntry> entry);
    void remove (int id);
    int size() const;

    // Pins the current subscribers for one emit on the calling thread.
    class EmitScope
    {
    public:
        explicit EmitScope (SubscriberRegistry& owner);
        ~EmitScope();

        SubscriberEntry* const* begin() const noexcept { return first; }
        SubscriberEntry* const* end() const noexcept { return last; }

        // Registers a call of the entry's handler; false when the entry was removed meanwhile.
        bool enter (SubscriberEntry& entry) const noexcept;
        void leave (SubscriberEntry& entry) const noexcept;

    private:
        SubscriberRegistry& registry;
        int slot;
        SubscriberEntry* const* first = nullptr;
        SubscriberEntry* const* last = nullptr;

        JUCE_DECLARE_NON_COPYABLE (EmitScope)
    };

private:
    struct Snapshot
    {
        std::vector<SubscriberEntry*> entries;
    };

    // What a writer frees after releasing its mutex (a handler's captures may do anything when they go).
    struct Garbage
    {
        std::vector<std::unique_ptr<Snapshot>> arrays;
        std::vector<std::unique_ptr<SubscriberEntry>> entries;
    };

    int findEmitterSlot (juce::Thread::ThreadID thread) const noexcept;
    int claimEmitterSlot (juce::Thread::ThreadID thread) noexcept;
    void releaseEmitterSlot (int slot) noexcept;
    void waitForOtherThreadsToLeave (const SubscriberEntry& entry, int ownSlot) const noexcept;
    void republish (Garbage& garbage);
    void tidy (Garbage& garbage);
    void collectIfQuiet (Garbage& garbage);

    // Read by emits without any lock. activeReaders counts emits (and unsubscribe's own look-ups)
    // that may hold a pointer into an array; emitterThreads names the thread that owns each slot.
    std::atomic<Snapshot*> current { nullptr };
    std::atomic<int> activeReaders { 0 };
    std::atomic<juce::Thread::ThreadID> emitterThreads[SubscriberEntry::maxEmitters] {};
    std::atomic<int> emitterDepth[SubscriberEntry::maxEmitters] {}; // written only by the slot's owner

    // Writer side, under writerMutex (never taken by an emit).
    mutable std::mutex writerMutex;
    int nextId = 0;
    std::unique_ptr<Snapshot> currentOwner;
    std::vector<std::unique_ptr<SubscriberEntry>> liveEntries;
    std::vector<std::unique_ptr<Snapshot>> retiredArrays;
    std::vector<std::unique_ptr<SubscriberEntry>> retiredEntries;

    JUCE_DECLARE_NON_COPYABLE (SubscriberRegistry)
};
} // namespace detail

// A publish-subscribe channel: subscribe returns an int id (0, 1, 2, ... never reused within one
// bus), unsubscribe removes by id (an unknown id does nothing), emit calls every non-empty handler
// synchronously, in subscription order, on the emitting thread. A subscription made during an emit
// is first called by the next emit; a handler unsubscribed during an emit is not called again.
// The concurrency rules are those of detail::SubscriberRegistry: emit is safe on the audio thread.
template <typename... Args>
class EventBus
{
public:
    using Handler = typename EventSignature<Args...>::Handler;
    using Record = typename EventSignature<Args...>::Record;

    EventBus() = default;

    int subscribe (Handler handler)
    {
        return registry.add (std::make_unique<Entry> (std::move (handler)));
    }

    void unsubscribe (int id) { registry.remove (id); }

    // Emits with the handler's own arguments; a record bus also takes the record's fields (for
    // example the five ints of a player event) or a const record, and passes the handlers a record
    // built from them.
    template <typename... CallArgs>
    void emit (CallArgs&&... args)
    {
        if constexpr (std::is_invocable_v<Handler&, CallArgs&...>)
        {
            callAll (args...);
        }
        else
        {
            static_assert (! std::is_void_v<Record>, "these arguments do not match the bus's handlers");
            Record record { std::forward<CallArgs> (args)... };
            callAll (record);
        }
    }

    int getNumSubscribers() const { return registry.size(); }

private:
    struct Entry final : detail::SubscriberEntry
    {
        explicit Entry (Handler h) : handler (std::move (h)) {}
        const Handler handler;
    };

    template <typename... CallArgs>
    void callAll (CallArgs&... args)
    {
        const detail::SubscriberRegistry::EmitScope scope (registry);

        for (auto* base : scope)
        {
            auto& entry = static_cast<Entry&> (*base);

            if (! entry.handler || ! scope.enter (entry))
                continue;

            // Leaves the entry even when a handler throws, so that unsubscribe never waits forever.
            struct CallGuard
            {
                const detail::SubscriberRegistry::EmitScope& s;
                detail::SubscriberEntry& e;
                ~CallGuard() { s.leave (e); }
            } guard { scope, entry };

            entry.handler (args...);
        }
    }

    detail::SubscriberRegistry registry;

    JUCE_DECLARE_NON_COPYABLE (EventBus)
};
