#include "model/Events.h"
#include "model/Identifiers.h"

juce::var makeLaunchpadCommandPayload (LaunchpadCommand command)
{
    auto* object = new juce::DynamicObject();
    object->setProperty (IDs::msg, (int) command);
    return juce::var (object);
}

int getLaunchpadCommandCode (const juce::var& payload)
{
    return (int) payload.getProperty (IDs::msg, 0);
}

int EventBus<ModalTypes, juce::var>::subscribe (Handler handler)
{
    const int id = nextId++;
    subscribers.push_back ({ id, std::move (handler) });
    return id;
}

void EventBus<ModalTypes, juce::var>::unsubscribe (int id)
{
    subscribers.erase (std::remove_if (subscribers.begin(), subscribers.end(),
                                       [id] (const auto& s) { return s.id == id; }),
                       subscribers.end());
}

void EventBus<ModalTypes, juce::var>::emit (ModalTypes type, juce::var payload)
{
    // A copy per emit: a nested emit, or a handler that subscribes or unsubscribes, changes the live
    // list but never the copy this emit walks.
    const auto snapshot = subscribers;

    for (const auto& s : snapshot)
        if (s.handler)
            s.handler (type, payload);
}

PlayerBus& playerBus()
{
    static PlayerBus bus;
    return bus;
}

NoteBus& noteBus()
{
    static NoteBus bus;
    return bus;
}

HostPositionBus& hostPositionBus()
{
    static HostPositionBus bus;
    return bus;
}

PosInfoBus& posInfoBus()
{
    static PosInfoBus bus;
    return bus;
}

namespace
{
// Build the process-wide buses at load time, so that no audio thread ever constructs one.
[[maybe_unused]] const bool processWideBusesBuilt = (playerBus(), noteBus(), hostPositionBus(), posInfoBus(), true);
} // namespace
