// Saving and opening a full project: every one of the 512 boxes a loop or sample box with its full
// description, and a 999-bar arrangement with all eight loop cells and four sample cells filled.
// Save is what the File menu's Save does (serialise, sign, deflate, write beside the target, read
// back, rename); open is what Open does before the audio loads (read and inflate the entry, check
// it, verify the signature, empty the sample store, restore the state). The counters give the archive's and the entry's
// size in bytes.
#include "engine/KrAudioProcessor.h"
#include "model/Context.h"
#include "model/Identifiers.h"
#include "model/ProjectSignature.h"
#include "project/ProjectArchive.h"
#include "project/ProjectFileHandler.h"

#include <benchmark/benchmark.h>

namespace
{
struct FullProject
{
    juce::File folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                            .getNonexistentChildFile ("velbrook-project-bench", {}, false);
    std::unique_ptr<KrAudioProcessor> processor;
    juce::File file;

    FullProject()
    {
        juce::MessageManager::getInstance(); // this thread is the message thread
        folder.createDirectory();
        processor = std::make_unique<KrAudioProcessor> (folder.getChildFile ("home"));
        auto& c = processor->getContext();
        c.settings.setProperty (IDs::docFolder, folder.getFullPathName(), nullptr);

        for (int n = 1; n <= 512; ++n)
        {
            auto* box = new juce::DynamicObject();
            const bool loop = n % 2 == 0;
            box->setProperty (IDs::type, loop ? 6 : 5);
            box->setProperty (IDs::id, n);
            box->setProperty (IDs::name, (loop ? "Deep House Groove " : "Punchy Kick ") + juce::String (n));
            box->setProperty (IDs::filePath, folder.getChildFile ("Samples/Pack " + juce::String (n / 64) + "/Sound " + juce::String (n) + ".wav").getFullPathName());
            box->setProperty (IDs::color, n % 53);
            box->setProperty (IDs::icon, n % 326);
            box->setProperty (IDs::out, n % 16);
            box->setProperty (IDs::vol, 80 + n % 20);
            box->setProperty (IDs::pan, n % 21 - 10);
            box->setProperty (IDs::group, n % 8 + 1);
            box->setProperty (IDs::length, 4);
            box->setProperty (IDs::bpm, 124);
            box->setProperty (IDs::obpm, 120 + n % 9);
            box->setProperty (IDs::key, n % 17 + 1);
            box->setProperty (IDs::instrument, n % 60);
            juce::Array<juce::var> choke { n % 512 + 1, (n + 7) % 512 + 1 };
            box->setProperty (IDs::choke, choke);
            c.getBoxVar (n) = juce::var (box);
        }

        juce::Array<juce::var> bars;
        for (int bar = 0; bar < 999; ++bar)
        {
            juce::Array<juce::var> loops, samples;
            for (int g = 0; g < 8; ++g)
                loops.add ((bar + g) % 64 * 8 + g + 1);
            for (int t = 0; t < 4; ++t)
            {
                auto* cell = new juce::DynamicObject();
                cell->setProperty ("i", (bar * 4 + t) % 512 + 1);
                cell->setProperty ("v", 100);
                cell->setProperty ("s", 0);
                samples.add (juce::var (cell));
            }
            auto* row = new juce::DynamicObject();
            row->setProperty (IDs::l, loops);
            row->setProperty (IDs::s, samples);
            bars.add (juce::var (row));
        }
        c.project.getDynamicObject()->setProperty (IDs::timeline, bars);
        file = folder.getChildFile ("Full.vbk");
    }

    ~FullProject()
    {
        processor.reset();
        folder.deleteRecursively();
    }

    juce::Result save()
    {
        juce::String text;
        processor->serializeState (text, true);
        const auto result = ProjectArchive::writeProjectFile (file, ProjectArchive::makeEntryText (text, processor->getContext().signingKey));
        // As after the File menu's Save: Open then has no unsaved changes to ask about.
        if (result.wasOk())
            processor->getContext().markProjectSaved();
        return result;
    }
};

FullProject& project()
{
    static FullProject p;
    return p;
}

void BM_SaveFullProject (benchmark::State& state)
{
    auto& p = project();
    for (auto _ : state)
        if (p.save().failed())
            state.SkipWithError ("the save failed");

    juce::String entry;
    ProjectArchive::readStateEntry (p.file, entry);
    state.counters["archiveBytes"] = (double) p.file.getSize();
    state.counters["entryBytes"] = (double) entry.getNumBytesAsUTF8();
}

void BM_OpenFullProject (benchmark::State& state)
{
    auto& p = project();
    if (p.save().failed())
        return state.SkipWithError ("the save failed");

    // The File menu's Open, with the chooser answering at once.
    ProjectFileHandler handler (p.processor.get());
    platform::setFileChooserHandler ([&p] (const platform::FileChooserRequest&, platform::FileChooserResult done) { done ({ p.file }); });
    auto& c = p.processor->getContext();
    for (auto _ : state)
    {
        c.modalBus.emit (ModalTypes::openProject, {});
        handler.stopTimer(); // no device here: the audio load waits, and is not measured
    }
    platform::setFileChooserHandler ({});
    if (c.projectFilePath != p.file.getFullPathName())
        state.SkipWithError ("the project was not opened");
    state.counters["archiveBytes"] = (double) p.file.getSize();
}
} // namespace

BENCHMARK (BM_SaveFullProject)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_OpenFullProject)->Unit (benchmark::kMillisecond);
