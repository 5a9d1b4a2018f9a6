#pragma once

#include "common/TestSupport.h"
#include "engine/controller/ControllerSettingsMirror.h"
#include "model/Context.h"
#include "model/Identifiers.h"
#include <juce_audio_basics/juce_audio_basics.h>
#include <vector>

namespace vbtest
{
// A context with its settings mirror, recording every event on its launchpad bus.
struct ControllerFixture
{
    ControllerFixture()
    {
        events.reserve (256); // recording must not allocate inside the allocation tests
        subscription = context.launchpadBus.subscribe ([this] (LaunchpadEvent& e) {
            if (events.size() < events.capacity())
                events.push_back (e);
        });
    }

    ~ControllerFixture() { context.launchpadBus.unsubscribe (subscription); }

    void set (const juce::Identifier& key, const juce::var& value) { context.settings.setProperty (key, value, nullptr); }

    // Puts a box (JSON) at a slot of a page of the live document.
    void setBox (int page, int slot, const juce::String& json)
    {
        context.project[IDs::pages][page].getArray()->set (slot, juce::JSON::parse (json));
    }

    TempFolder folder;
    Context context { folder.get() };
    ControllerSettingsMirror mirror { context.settings };
    std::vector<LaunchpadEvent> events;
    int subscription = -1;
};

// A block's MIDI as a list of raw messages, in order.
inline std::vector<std::vector<int>> messagesOf (const juce::MidiBuffer& midi)
{
    std::vector<std::vector<int>> out;
    for (const auto m : midi)
        out.emplace_back (m.data, m.data + m.numBytes);
    return out;
}

inline juce::MidiBuffer bufferOf (std::initializer_list<std::vector<int>> messages)
{
    juce::MidiBuffer midi;
    int position = 0;
    for (const auto& bytes : messages)
    {
        std::vector<juce::uint8> raw (bytes.begin(), bytes.end());
        midi.addEvent (raw.data(), (int) raw.size(), position++);
    }
    return midi;
}
} // namespace vbtest
