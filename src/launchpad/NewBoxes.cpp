/*
 * Fills a box object from a template: startBox empties it and sets the type, copy brings over a
 * fixed list of keys per type, and the id is added where the type has one. The emptying has to
 * come first, or it would wipe the copied values, and for the same reason the template must not be
 * the box object itself.
 */
#include "launchpad/NewBoxes.h"

#include "model/Identifiers.h"

namespace NewBoxes
{
namespace
{
void startBox (juce::DynamicObject& box, int type)
{
    box.clear();
    box.setProperty (IDs::type, type);
}

void copy (juce::DynamicObject& box, const juce::var& from, std::initializer_list<juce::Identifier> keys)
{
    for (const auto& key : keys)
        if (from.hasProperty (key))
            box.setProperty (key, from[key].clone());
}
} // namespace

void makeSampleBox (juce::DynamicObject& box, const juce::var& t, int boxId)
{
    startBox (box, 5);
    copy (box, t, { IDs::color, IDs::out, IDs::filePath, IDs::name, IDs::icon, IDs::vol, IDs::pan, IDs::group, IDs::off,
                    IDs::choke, IDs::hpf, IDs::lpf, IDs::tempoRatio, IDs::transpose, IDs::stretch });
    // The copied keys leave out the id, so one stored in the template does not end up in the new
    // box.
    box.setProperty (IDs::id, boxId);
}

void makeLoopBox (juce::DynamicObject& box, const juce::var& t, int boxId)
{
    startBox (box, 6);
    copy (box, t, { IDs::color, IDs::out, IDs::filePath, IDs::name, IDs::icon, IDs::vol, IDs::pan, IDs::group, IDs::loop,
                    IDs::length, IDs::enableVel, IDs::hpf, IDs::lpf, IDs::tempoRatio, IDs::transpose });
    const int bpm = t.hasProperty (IDs::bpm) ? (int) t[IDs::bpm] : 120;
    box.setProperty (IDs::bpm, bpm);
    // A template with bpm 95 and no obpm gives 95 for both; one with neither gives 120 for both.
    box.setProperty (IDs::obpm, t.hasProperty (IDs::obpm) ? (int) t[IDs::obpm] : bpm);
    box.setProperty (IDs::id, boxId);
}

void makeBeatBox (juce::DynamicObject& box, const juce::var& t, int boxId)
{
    startBox (box, 2);
    copy (box, t, { IDs::color, IDs::name, IDs::group, IDs::beat, IDs::data });
    box.setProperty (IDs::id, boxId);
}

void makeNoteBox (juce::DynamicObject& box, const juce::var& t)
{
    startBox (box, 1);
    copy (box, t, { IDs::color, IDs::preset, IDs::name, IDs::no, IDs::group, IDs::iconPresent, IDs::iconNo });
}
} // namespace NewBoxes
