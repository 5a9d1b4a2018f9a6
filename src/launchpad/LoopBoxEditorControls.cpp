// What the loop box editor's own controls do beyond writing their property: the group change of a
// playing loop, the loop length, and the developer buttons.

#include "launchpad/LoopBoxEditor.h"
#include "engine/KrAudioProcessor.h"
#include "model/Context.h"
#include "model/Identifiers.h"
#include "model/LaunchpadData.h"
#include "samples/AudioFormats.h"
#include "samples/SampleLoader.h"

void LoopBoxEditor::groupChanged (int newGroup)
{
    // The shared move frees the old group's slot and hands a playing loop to the new group.
    changeGroup (newGroup);
    group = newGroup;
}

void LoopBoxEditor::durationChanged (int id)
{
    length = id;
    if (auto* b = boxObject())
        b->setProperty (IDs::length, id);
    writeTemplate (IDs::length, id);
    notifyBoxesChanged();
    computeLoopTiming();
    updateVoiceAndButtons();
    waveformDirty = true;
    repaint();
}

void LoopBoxEditor::runNameAnalyserTable()
{
    const auto& parser = processor.getSampleLoader().nameParser;
    for (const auto& reference : SampleNameParser::referenceCases())
        juce::ignoreUnused (parser.analyse (reference.path, 100));
}

void LoopBoxEditor::readAllMetadata()
{
    const auto path = LaunchpadData::localFilePath (filePath);
    if (path.isEmpty() || ! juce::File::isAbsolutePath (path))
        return;
    // The file is opened by the loader, between its loads, never by this thread; a busy loader
    // skips the read (nothing is shown either way).
    auto& loader = processor.getSampleLoader();
    loader.runTaskAsync ([&loader, file = juce::File (path)]
                         {
                             std::unique_ptr<juce::AudioFormatReader> reader (createAudioReader (loader.formatManager, file));
                             if (reader == nullptr)
                                 return;
                             for (const auto& key : reader->metadataValues.getAllKeys())
                                 juce::ignoreUnused (reader->metadataValues[key]);
                         },
                         {});
}
