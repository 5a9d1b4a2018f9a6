// What the loop box editor's controls do beyond writing their own property: the key change that
// renames the box, the group change of a playing loop, the output pair the device lacks, the loop
// length, opening the file elsewhere, writing its description into it, and the developer buttons.

#include "launchpad/LoopBoxEditor.h"
#include "engine/KrAudioProcessor.h"
#include "engine/LoopPlayerProcessor.h"
#include "engine/SamplePlayerProcessor.h"
#include "launchpad/LoopBoxTiming.h"
#include "model/Context.h"
#include "model/Identifiers.h"
#include "platform/Launcher.h"
#include "samples/SampleCodes.h"
#include "samples/SampleMetadata.h"

juce::String LoopBoxEditor::renameForKey (const juce::String& boxName, int oldKey, int newKey)
{
    const auto needle = " " + getKeyName (oldKey) + " ";
    if (! boxName.contains (needle))
        return boxName;
    const auto replacement = newKey != 0 ? " " + getKeyName (newKey) + " " : juce::String (" ");
    return boxName.replace (needle, replacement).trimEnd().substring (0, 12);
}

void LoopBoxEditor::keyChanged (int newKey)
{
    int oldKey = 0;
    if (boxVar != nullptr)
    {
        const auto stored = boxVar->getProperty (IDs::key);
        oldKey = stored.isVoid() ? 0 : (int) stored;
    }

    if (newKey != 0)
        writeBoth (IDs::key, newKey);
    else
        removeBoth (IDs::key);

    if (oldKey != 0 && newKey != oldKey && boxVar != nullptr)
    {
        const auto current = boxVar->getProperty (IDs::name).toString();
        if (current.contains (" " + getKeyName (oldKey) + " "))
        {
            setBoxName (renameForKey (current, oldKey, newKey));
            emitBoxesChanged();
        }
    }
}

void LoopBoxEditor::groupChanged (int newGroup)
{
    auto& player = processor.getSamplePlayer();
    auto& loopPlayer = processor.getLoopPlayer();
    const bool running = loopPlayerRunning();
    const bool voicePlaying = player.isSamplePlaying (boxId);
    const int oldGroup = boxVar != nullptr ? (int) boxVar->getProperty (IDs::group) : 0;

    if (voicePlaying)
        player.stopSample (boxId);

    // The old group's slot must not go on playing (or restart) a box that left the group.
    if (running && juce::isPositiveAndBelow (oldGroup - 1, LoopPlayerProcessor::numGroups))
    {
        const juce::ScopedLock lock (context.timelineLock);
        auto& current = loopPlayer.currentSlots[(size_t) (oldGroup - 1)];
        if (current.state == LoopSlot::start && current.boxNo == boxId)
        {
            current = LoopSlot::reset (LoopSlot::idle);
            loopPlayer.pendingSlots[(size_t) (oldGroup - 1)] = LoopSlot::reset (LoopSlot::idle);
        }
    }

    writeTemplate (IDs::group, newGroup);
    if (boxVar != nullptr)
        boxVar->setProperty (IDs::group, newGroup);
    group = newGroup;

    if (running && voicePlaying)
        loopPlayer.updateLoopLength (boxId, length, newGroup, loop);

    updatePage();
    emitBoxesChanged();
}

void LoopBoxEditor::outputChanged (int id)
{
    // A pair the device does not have is kept, but the voice must not go on sounding elsewhere.
    if (id >= processor.getSamplePlayer().numOutputChannels.load() / 2)
        processor.getSamplePlayer().stopSampleNow (boxId);
    if (boxVar != nullptr)
        boxVar->setProperty (IDs::out, id);
    out = id;
    writeTemplate (IDs::out, id);
    emitBoxesChanged();
    applyVolumePan();
}

void LoopBoxEditor::durationChanged (int id)
{
    if (boxVar != nullptr)
        boxVar->setProperty (IDs::length, id);
    length = id;
    writeTemplate (IDs::length, id);
    emitBoxesChanged();
    computeLoopTiming();
    applyVolumePan();
    waveformDirty = true;
    repaint();
}

//==============================================================================
void LoopBoxEditor::openInExternalApp()
{
    const juce::File file (filePath);
    if (filePath.isEmpty() || ! juce::File::isAbsolutePath (filePath) || ! file.existsAsFile())
        return;
    if (! platform::openFile (file) && processor.alert)
        processor.alert ("Open in External Application", "The file could not be opened:\n" + file.getFullPathName());
}

void LoopBoxEditor::saveMetadata()
{
    if (filePath.isEmpty() || boxVar == nullptr || ! juce::File::isAbsolutePath (filePath))
        return;
    const auto error = writeSampleMetadata (juce::File (filePath), juce::var (boxVar), true);
    if (error.isNotEmpty() && processor.alert)
        processor.alert ("Save Metadata", error);
}

void LoopBoxEditor::runNameAnalyserTable()
{
    const auto& parser = processor.getSampleLoader().nameParser;
    for (const auto& reference : SampleNameParser::referenceCases())
        juce::ignoreUnused (parser.analyse (reference.path, 100));
}

void LoopBoxEditor::readAllMetadata()
{
    const auto path = filePath.replaceCharacter ('\\', '/');
    const juce::File file (path);
    if (path.isEmpty() || ! juce::File::isAbsolutePath (path) || ! file.existsAsFile())
        return;
    std::unique_ptr<juce::AudioFormatReader> reader (processor.getSampleLoader().formatManager.createReaderFor (file));
    if (reader == nullptr)
        return;
    for (const auto& key : reader->metadataValues.getAllKeys())
        juce::ignoreUnused (reader->metadataValues[key]);
}
