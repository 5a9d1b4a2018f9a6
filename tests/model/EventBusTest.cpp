#include "model/AllocationCounter.h"
#include "model/Events.h"
#include "model/Identifiers.h"
#include <gtest/gtest.h>
#include <array>
#include <chrono>
#include <condition_variable>
#include <thread>

namespace
{
using Calls = std::vector<std::string>;

// The id rules hold for both kinds of bus: the message thread's ModalTypes bus and the lock-free ones.
template <typename Bus>
void checkIdRules (Bus& bus, typename Bus::Handler handler)
{
    EXPECT_EQ (bus.subscribe (handler), 0);
    EXPECT_EQ (bus.subscribe (handler), 1);
    bus.unsubscribe (0);
    EXPECT_EQ (bus.subscribe (handler), 2);
    bus.unsubscribe (17); // not subscribed: nothing happens
    bus.unsubscribe (0);  // no longer subscribed
    EXPECT_EQ (bus.getNumSubscribers(), 2);
}
} // namespace

TEST (EventBus, IdsStartAtZeroAndAreNeverReused)
{
    ModalBus modal;
    checkIdRules (modal, [] (ModalTypes, juce::var) {});
    PlayerBus player;
    checkIdRules (player, [] (PlayerEvent&) {});
    EventBus<> listeners;
    checkIdRules (listeners, [] {});
}

TEST (EventBus, CallsInSubscriptionOrderSkippingEmptyHandlers)
{
    PlayerBus bus;
    Calls calls;
    bus.subscribe ([&] (PlayerEvent& e) { calls.push_back ("a" + std::to_string (e.kind)); });
    bus.subscribe (nullptr);
    bus.subscribe ([&] (PlayerEvent& e) { calls.push_back ("b" + std::to_string (e.group)); });

    bus.emit (PlayerEvent::play, 1, 0, 0, 0); // the five-int form builds the record
    EXPECT_EQ (calls, (Calls { "a1", "b1" }));
}

TEST (EventBus, RecordsArePassedByReferenceToEveryHandler)
{
    LaunchpadBus bus;
    const LaunchpadEvent* seenByFirst = nullptr;
    int valueSeenBySecond = 0;
    bus.subscribe ([&] (LaunchpadEvent& e) { seenByFirst = &e; e.value = 42; });
    bus.subscribe ([&] (LaunchpadEvent& e) { valueSeenBySecond = e.value; });

    LaunchpadEvent event { LaunchpadEvent::padPressed, 5, 127, 0 };
    bus.emit (event);
    EXPECT_EQ (seenByFirst, &event);
    EXPECT_EQ (valueSeenBySecond, 42);

    const LaunchpadEvent constant { LaunchpadEvent::boxesChanged, 0, 0, 0 };
    bus.emit (constant); // a const record reaches the handlers as a copy
    EXPECT_EQ (valueSeenBySecond, 42);
}

TEST (EventBus, NoteAndHostPositionBusesCarryTheirOwnArguments)
{
    NoteBus notes;
    std::array<int, 5> note {};
    notes.subscribe ([&] (int pos, bool on, int number, int velocity, int group)
                     { note = { pos, on ? 1 : 0, number, velocity, group }; });
    notes.emit (0, true, 60, 95, 3);
    EXPECT_EQ (note, (std::array<int, 5> { 0, 1, 60, 95, 3 }));

    HostPositionBus positions;
    double bpmSeen = 0;
    positions.subscribe ([&] (juce::AudioPlayHead::CurrentPositionInfo& info) { bpmSeen = info.bpm; });
    juce::AudioPlayHead::CurrentPositionInfo info;
    info.bpm = 128.0;
    positions.emit (info);
    EXPECT_EQ (bpmSeen, 128.0);
}

TEST (EventBus, HandlersMayUnsubscribeSubscribeAndEmitDuringAnEmit)
{
    PlayerBus bus;
    Calls calls;
    int selfId = -1, laterId = -1;
    bool subscribedDuringEmit = false;

    selfId = bus.subscribe ([&] (PlayerEvent& e)
    {
        calls.push_back ("self");
        bus.unsubscribe (selfId); // removes itself: no deadlock, not called again
        bus.unsubscribe (laterId); // removes a later handler: skipped from now on
        if (! subscribedDuringEmit)
        {
            subscribedDuringEmit = true;
            bus.subscribe ([&] (PlayerEvent&) { calls.push_back ("new"); });
        }
        if (e.kind == PlayerEvent::play)
            bus.emit (PlayerEvent::stop, 1, 0, 0, 0); // nested emit on the same bus
    });
    laterId = bus.subscribe ([&] (PlayerEvent&) { calls.push_back ("later"); });
    bus.subscribe ([&] (PlayerEvent& e) { calls.push_back ("last" + std::to_string (e.kind)); });

    bus.emit (PlayerEvent::play, 1, 0, 0, 0);
    // The nested emit began after the handler's changes: it skips the removed handlers and already
    // reaches the new subscription, which the outer emit (begun before it) does not.
    EXPECT_EQ (calls, (Calls { "self", "last3", "new", "last1" }));

    calls.clear();
    bus.emit (PlayerEvent::stop, 1, 0, 0, 0);
    EXPECT_EQ (calls, (Calls { "last3", "new" }));
    EXPECT_EQ (bus.getNumSubscribers(), 2);
}

TEST (EventBus, UnsubscribeWaitsForTheCallRunningOnAnotherThread)
{
    PlayerBus bus;
    std::mutex m;
    std::condition_variable cv;
    bool entered = false, release = false;
    std::atomic<bool> unsubscribed { false };

    const int id = bus.subscribe ([&] (PlayerEvent&)
    {
        std::unique_lock<std::mutex> lock (m);
        entered = true;
        cv.notify_all();
        cv.wait (lock, [&] { return release; });
    });

    std::thread emitter ([&] { bus.emit (PlayerEvent::play, 1, 0, 0, 0); });
    {
        std::unique_lock<std::mutex> lock (m);
        cv.wait (lock, [&] { return entered; });
    }

    std::thread remover ([&] { bus.unsubscribe (id); unsubscribed = true; });
    std::this_thread::sleep_for (std::chrono::milliseconds (50));
    EXPECT_FALSE (unsubscribed.load()) << "unsubscribe returned while the handler still ran";

    {
        const std::lock_guard<std::mutex> lock (m);
        release = true;
    }
    cv.notify_all();
    emitter.join();
    remover.join();
    EXPECT_TRUE (unsubscribed.load());
}

// The audio thread emits while the message thread subscribes and unsubscribes handlers whose state
// is freed right after unsubscribe returns (the sanitizers catch any late call), handlers nest
// emits and remove themselves on the audio thread, and no emit on the audio thread allocates.
TEST (EventBus, EmitOnTheAudioThreadIsAllocationFreeAndRaceFree)
{
    struct Target
    {
        std::atomic<bool> alive { true };
        std::atomic<int> calls { 0 };
        std::array<char, 64> padding {}; // makes the handler's captures live on the heap
    };

    PlayerBus bus;
    std::atomic<bool> done { false };
    std::atomic<int> lateCalls { 0 };
    std::atomic<long> audioAllocations { 0 };
    std::atomic<int> permanentCalls { 0 }, audioEmits { 0 };
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (3);
    const auto timeIsUp = [&] { return std::chrono::steady_clock::now() > deadline; };

    // On the audio thread every 16th call emits again, nested.
    thread_local int depth = 0;
    bus.subscribe ([&] (PlayerEvent& e)
    {
        permanentCalls.fetch_add (1);
        if (depth == 0 && e.box % 16 == 0 && e.slot == 1)
        {
            ++depth;
            bus.emit (PlayerEvent::started, 1, e.box + 1, 1, 0);
            --depth;
        }
    });

    std::thread audio ([&]
    {
        for (int i = 0; i < 5000000 && ! done.load(); ++i)
        {
            PlayerEvent event { PlayerEvent::play, 1, i, 1, 0 };
            const vbtest::ScopedAllocationCount allocations;
            bus.emit (event);
            audioAllocations.fetch_add (allocations.count());
            audioEmits.fetch_add (1);
        }
        done = true;
    });

    int rounds = 0;
    for (; rounds < 20000 && ! done.load() && ! timeIsUp(); ++rounds)
    {
        auto* target = new Target();
        const int id = bus.subscribe ([target, &lateCalls] (PlayerEvent&)
        {
            if (! target->alive.load())
                lateCalls.fetch_add (1);
            target->calls.fetch_add (1);
        });

        // A handler that removes itself from inside its first call on the audio thread.
        auto selfId = std::make_shared<std::atomic<int>> (-1);
        selfId->store (bus.subscribe ([&bus, selfId] (PlayerEvent& e)
        {
            if (e.slot == 1)
                bus.unsubscribe (selfId->load());
        }));

        if (rounds % 4 == 0)
            bus.emit (PlayerEvent::stop, 1, 0, 0, 0); // the message thread emits too
        std::this_thread::yield();

        bus.unsubscribe (id);
        target->alive = false;
        std::this_thread::yield();
        delete target;
        bus.unsubscribe (selfId->load());
    }

    done = true;
    audio.join();

    EXPECT_EQ (lateCalls.load(), 0);
    EXPECT_EQ (audioAllocations.load(), 0);
    EXPECT_GT (audioEmits.load(), 0);
    EXPECT_GT (rounds, 0);
    EXPECT_GE (permanentCalls.load(), audioEmits.load());
    EXPECT_EQ (bus.getNumSubscribers(), 1);
}

TEST (ModalBus, EachEmitWalksItsOwnSnapshot)
{
    ModalBus bus;
    Calls calls;
    int laterId = -1;

    bus.subscribe ([&] (ModalTypes type, juce::var)
    {
        calls.push_back ("a" + std::to_string ((int) type));
        if (type == ModalTypes::saveProject)
        {
            bus.emit (ModalTypes::showSpinner, {}); // nested emit: reaches every subscriber
            bus.unsubscribe (laterId);              // still called later in this emit
            bus.subscribe ([&] (ModalTypes t, juce::var) { calls.push_back ("n" + std::to_string ((int) t)); });
        }
    });
    laterId = bus.subscribe ([&] (ModalTypes type, juce::var) { calls.push_back ("b" + std::to_string ((int) type)); });
    bus.subscribe ([&] (ModalTypes type, juce::var) { calls.push_back ("c" + std::to_string ((int) type)); });

    bus.emit (ModalTypes::saveProject, {});
    EXPECT_EQ (calls, (Calls { "a38", "a20", "b20", "c20", "b38", "c38" }));

    calls.clear();
    bus.emit (ModalTypes::hideSpinner, {});
    EXPECT_EQ (calls, (Calls { "a21", "c21", "n21" }));
}

TEST (ModalBus, EachHandlerGetsItsOwnCopyOfThePayload)
{
    ModalBus bus;
    juce::String secondSaw;
    int msgSeen = -1;
    bus.subscribe ([] (ModalTypes, juce::var payload)
    {
        if (auto* object = payload.getDynamicObject())
            object->setProperty (IDs::title, "changed"); // an object payload is shared
        payload = "replaced";                            // the var itself is this handler's own
    });
    bus.subscribe ([&] (ModalTypes, juce::var payload)
    {
        secondSaw = payload[IDs::title].toString();
        msgSeen = getLaunchpadCommandCode (payload);
    });

    auto* spinner = new juce::DynamicObject();
    spinner->setProperty (IDs::title, "Loading");
    bus.emit (ModalTypes::showSpinner, juce::var (spinner));
    EXPECT_EQ (secondSaw, "changed");
    EXPECT_EQ (msgSeen, 0); // no "msg": no command

    bus.emit (ModalTypes::launchpadCommand, makeLaunchpadCommandPayload (LaunchpadCommand::paste));
    EXPECT_EQ (msgSeen, 4);
}

TEST (EventBus, ProcessWideBusesAreSharedByEveryInstance)
{
    EXPECT_EQ (&playerBus(), &playerBus());
    int first = 0, second = 0;
    const int a = playerBus().subscribe ([&] (PlayerEvent& e) { first = e.kind; });
    const int b = playerBus().subscribe ([&] (PlayerEvent& e) { second = e.kind; });
    playerBus().emit (PlayerEvent::play, 1, 0, 0, 0);
    playerBus().unsubscribe (a);
    playerBus().unsubscribe (b);
    EXPECT_EQ (first, PlayerEvent::play);
    EXPECT_EQ (second, PlayerEvent::play);
}
