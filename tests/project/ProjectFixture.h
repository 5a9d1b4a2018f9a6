#pragma once

#include "engine/LoadedBox.h"
#include "engine/LoopPlayerProcessor.h"
#include "engine/ProcessorFixture.h"
#include "common/GuiHarness.h"
#include <gtest/gtest.h>

namespace vbtest
{
// The file named `name` in folder, built from the full path so that a name with a leading '~' is
// not read as a home folder (as the framework's getChildFile reads it).
inline juce::File literally (const juce::File& folder, const juce::String& name)
{
    return juce::File (folder.getFullPathName() + "/" + name);
}

// Makes an empty temporary folder the working directory while it lives: a file a command writes
// outside the folder it was given (a relative path) shows up there.
struct WorkingDirectoryScope
{
    TempFolder folder;
    juce::File previous = juce::File::getCurrentWorkingDirectory();
    WorkingDirectoryScope() { EXPECT_TRUE (folder.get().setAsCurrentWorkingDirectory()); }
    ~WorkingDirectoryScope() { previous.setAsCurrentWorkingDirectory(); }
    juce::StringArray contents() const
    {
        juce::StringArray names;
        for (const auto& f : folder.get().findChildFiles (juce::File::findFilesAndDirectories, true, "*"))
            names.add (f.getRelativePathFrom (folder.get()));
        return names;
    }
};

// A real processor, prepared at 44.1 kHz with 512-frame blocks and past its start-up load, whose
// alerts are recorded and whose file choosers a script answers.
struct ProjectFixture : ::testing::Test
{
    ProcessorUnderTest p;
    TempFolder temp;
    std::vector<std::pair<juce::String, juce::String>> alerts;
    ChooserScript chooser;

    ProjectFixture()
    {
        p->prepareToPlay (44100.0, 512);
        p->initModules(); // the start-up load, as the wrappers start it with the first state
        EXPECT_TRUE (runMessageLoopUntil ([this] { return p->haveModulesStarted() && ! p->getSampleLoader().busy; }, 10000));
        p->alert = [this] (juce::String title, juce::String message) { alerts.push_back ({ title, message }); };
        settings().setProperty (IDs::bpm, 120, nullptr);
        settings().setProperty (IDs::docFolder, temp.get().getFullPathName(), nullptr);
    }

    juce::ValueTree& settings() { return p.settings(); }
    Context& context() { return p.context(); }

    // The next chooser's answer: the file, or a cancel for an empty File.
    void answerNext (const juce::File& file)
    {
        if (file == juce::File())
            chooser.cancelNext();
        else
            chooser.answer (file);
    }

    // Lets the posted chooser answers and their work run.
    static void settle() { pumpMessages (50); }

    // Writes a file of `seconds` of a sine at the frequency into `file` and binds it to box n as a
    // loop (bars at bpm) or a sample, through the sample player's own load.
    void loadBox (int boxNo, const juce::File& file, bool loop, int bars = 1, int bpm = 120, double frequency = 220.0,
                  std::initializer_list<std::pair<juce::Identifier, juce::var>> more = {})
    {
        const double seconds = loop ? bars * 4 * 60.0 / bpm : 0.5;
        file.getParentDirectory().createDirectory();
        ASSERT_TRUE (writeAudioFile (file, 44100.0, 2, (int) std::lround (seconds * 44100.0), sine (frequency, 44100.0, 0.4f), 24));
        auto* box = context().getBoxVar (boxNo).getDynamicObject();
        box->setProperty (IDs::type, loop ? 6 : 5);
        box->setProperty (IDs::id, boxNo);
        box->setProperty (IDs::name, file.getFileNameWithoutExtension());
        box->setProperty (IDs::filePath, file.getFullPathName());
        if (loop)
        {
            box->setProperty (IDs::group, 1);
            box->setProperty (IDs::length, bars);
            box->setProperty (IDs::bpm, bpm);
            box->setProperty (IDs::obpm, bpm);
            box->setProperty (IDs::loop, true);
        }
        for (const auto& m : more)
            box->setProperty (m.first, m.second);
        ASSERT_TRUE (p->getSamplePlayer().loadFileIntoBox (file.getFullPathName(), boxNo));
    }

    void setTimeline (const std::vector<std::vector<int>>& loopCells, const std::vector<std::pair<int, int>>& sampleCells = {})
    {
        context().project.getDynamicObject()->setProperty (IDs::timeline, timelineBars (loopCells, sampleCells));
        p->getLoopPlayer().rebuildTimeline();
    }
};
} // namespace vbtest
