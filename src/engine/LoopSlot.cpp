/*
 * Flattens a project box object or a timeline clip into the same plain record, holding the group
 * in range on both paths.
 */
#include "engine/LoopSlot.h"
#include "model/Identifiers.h"
#include "model/LaunchpadData.h"
#include "model/TimelineClip.h"

LoopBox LoopBox::fromBox (const juce::var& box)
{
    LoopBox b;
    if (! box.isObject())
        return b;
    b.isLoop = (int) box[IDs::type] == (int) LaunchpadData::BoxType::loop;
    b.error = (bool) box[IDs::error];
    // A missing flag means the loop repeats; a plain cast would read it as false.
    b.loop = box.hasProperty (IDs::loop) ? (bool) box[IDs::loop] : true;
    b.id = (int) box[IDs::id];
    // Without a group the box lands in 1; a stored 0 also becomes 1.
    b.group = juce::jlimit (1, LaunchpadData::numLoopGroups, box.hasProperty (IDs::group) ? (int) box[IDs::group] : 1);
    b.lengthBars = (int) box[IDs::length];
    // An absent tempo converts to 0, which stands for none.
    b.bpm = (int) box[IDs::bpm];
    return b;
}

LoopBox LoopBox::fromClip (const TimelineClip& clip)
{
    LoopBox b;
    b.isLoop = clip.kind == (int) LaunchpadData::BoxType::loop;
    b.error = clip.error;
    b.loop = clip.loop;
    b.id = clip.boxId;
    b.group = juce::jlimit (1, LaunchpadData::numLoopGroups, clip.group);
    b.lengthBars = clip.lengthBars;
    b.bpm = clip.bpm;
    return b;
}
