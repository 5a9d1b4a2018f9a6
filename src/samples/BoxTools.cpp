/*
 * Keeps the boxes of the project document: finds a free one, fills one from a loaded file, and
 * turns file paths into their stored or absolute form. Boxes are reached through getBoxVar, and
 * the settings are read again on each call, so a changed setting counts from the next call on. The
 * path methods build on each other: applySampleFile stores what makeRelativePath returns, which
 * starts from resolvePath, and both take the base folder from getDocFolder.
 */
#include "samples/BoxTools.h"
#include "model/Context.h"
#include "model/Identifiers.h"

BoxTools::BoxTools (Context* c) : context (c)
{
}

juce::var& BoxTools::getBoxVar (int boxNo)
{
    return context->getBoxVar (boxNo);
}

int BoxTools::nextEmptyBox (int boxNo)
{
    if (boxNo < 1 || boxNo >= LaunchpadData::numBoxes)
        return 0;

    for (int m = boxNo + 1; m <= LaunchpadData::numBoxes; ++m)
    {
        const auto& box = getBoxVar (m);
        // The fallback 100 covers a box that is no object as well as one without a type. It must
        // differ from BoxType::empty, or such boxes would be handed out as free.
        const int type = box.isObject() ? (int) box.getProperty (IDs::type, 100) : 100;
        if (type == (int) LaunchpadData::BoxType::empty)
            return m;
    }
    return 0;
}

bool BoxTools::checkLoopLength (double bpm, int bars, double seconds) const
{
    return loopLengthMatches (context->settings.getProperty (IDs::timeSigNumerator, 4), bpm, bars, seconds);
}

bool BoxTools::loopLengthMatches (int beatsPerBar, double bpm, int bars, double seconds)
{
    // 2 bars of 4 beats at 120 bpm should last 4 * 2 * 0.5 = 4 seconds, so 4.0003 matches and
    // 4.001 does not.
    const double expected = (double) beatsPerBar * (double) bars * (60.0 / bpm);
    // A tempo of 0 makes the expected length infinite or NaN, and 0 bars make it 0: nothing a
    // ratio could be measured against.
    if (! std::isfinite (expected) || expected == 0.0)
        return false;
    return std::abs (1.0 - seconds / expected) < 0.0001;
}

juce::String BoxTools::getDocFolder() const
{
    if (context->settings.hasProperty (IDs::docFolder))
        return context->settings[IDs::docFolder].toString();
    return juce::File::getSpecialLocation (juce::File::userDocumentsDirectory).getFullPathName();
}

juce::String BoxTools::resolvePath (const juce::String& path) const
{
    if (path.isEmpty() || ! (bool) context->settings.getProperty (IDs::relativePaths, false))
        return path;
    const auto doc = getDocFolder();
    if (doc.isEmpty())
        return path;
    return LaunchpadData::resolveFilePath (path, doc);
}

juce::String BoxTools::makeRelativePath (const juce::String& path) const
{
    if (! (bool) context->settings.getProperty (IDs::relativePaths, false))
        return path;

    // Resolving first gives both spellings one result: with the folder /music, /music/kit/a.wav
    // and kit/a.wav are both stored as kit/a.wav.
    const auto resolved = resolvePath (path);
    const auto doc = getDocFolder();
    // Only paths of this system relate to the folder; a Windows drive path keeps its full form.
    if (! juce::File::isAbsolutePath (doc) || ! juce::File::isAbsolutePath (resolved)
        || ! LaunchpadData::isAbsoluteFilePath (resolved))
        return resolved;
    return juce::File (resolved).getRelativePathFrom (juce::File (doc));
}

// The error mark, type, id and filePath are written in both modes; keepExisting protects the other
// properties.
void BoxTools::applySampleFile (int boxNo, const SampleFile& sf, int type, bool keepExisting)
{
    auto* box = getBoxVar (boxNo).getDynamicObject();
    if (box == nullptr)
        return;

    // A property set for the first time is appended, so the order of these writes is the order in
    // which a new box lists its properties.
    if (sf.failed)
        box->setProperty (IDs::error, true);
    else
        box->removeProperty (IDs::error);
    box->setProperty (IDs::type, type);
    box->setProperty (IDs::id, sf.boxNo);

    const bool isLoop = type == (int) LaunchpadData::BoxType::loop;

    if (! keepExisting)
    {
        box->setProperty (IDs::name, sf.label);
        box->setProperty (IDs::color, sf.color);
        box->setProperty (IDs::icon, sf.icon);
        box->setProperty (IDs::filePath, makeRelativePath (sf.path));
        box->setProperty (IDs::vol, 100);
        box->setProperty (IDs::pan, 0);
        box->setProperty (IDs::out, 0);
        box->setProperty (IDs::instrument, sf.instrument);
        if (sf.key != 0)
            box->setProperty (IDs::key, sf.key);
        if (isLoop)
        {
            box->setProperty (IDs::length, sf.length);
            box->setProperty (IDs::loop, sf.loop);
            box->setProperty (IDs::group, sf.group);
            box->setProperty (IDs::obpm, sf.obpm);
            box->setProperty (IDs::bpm, sf.bpm);
        }
        return;
    }

    // The box's own path wins over the loaded one, but is written again so that it becomes
    // relative when the project stores relative paths.
    const auto existingPath = box->getProperty (IDs::filePath).toString();
    box->setProperty (IDs::filePath, makeRelativePath (existingPath.isNotEmpty() ? existingPath : sf.path));

    // Presence decides, not the value: a vol of 0 already in the box stays 0 and does not become
    // 100.
    auto setMissing = [box] (const juce::Identifier& id, const juce::var& value)
    {
        if (! box->hasProperty (id))
            box->setProperty (id, value);
    };
    setMissing (IDs::name, sf.label);
    setMissing (IDs::color, sf.color);
    setMissing (IDs::icon, sf.icon);
    setMissing (IDs::out, 0);
    setMissing (IDs::vol, 100);
    setMissing (IDs::pan, 0);
    setMissing (IDs::instrument, sf.instrument);
    if (sf.key != 0)
        setMissing (IDs::key, sf.key);
    if (isLoop)
    {
        setMissing (IDs::length, sf.length);
        setMissing (IDs::loop, sf.loop);
        setMissing (IDs::group, sf.group);
        setMissing (IDs::obpm, sf.obpm);
        setMissing (IDs::bpm, sf.bpm);
    }
}
