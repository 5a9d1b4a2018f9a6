// Undo and redo, in the page editor and in the arrangement, give the boxes they bring back their
// audio on the loader's worker, as a project's boxes load: the step itself returns at once with
// nothing opened on the message thread (a file slow to read held the window for seconds there),
// the grid shows the boxes waiting until they have loaded, and steps that come while an earlier
// one still waits or loads leave every box as the last step left the document.
#include "common/GuiHarness.h"
#include "common/SlowAudioFormat.h"
#include "editor/ControllerPanelEditor.h"
#include "editor/KrAudioProcessorEditor.h"
#include "engine/KrAudioProcessor.h"
#include "engine/SamplePlayerProcessor.h"
#include "model/Context.h"
#include "model/Identifiers.h"
#include "samples/SampleLoader.h"
#include "timeline/TimelineRig.h"
#include <gtest/gtest.h>

namespace
{
// The real editor on a project written by the test (its first box, 16 empty bars) and loaded as a
// project loads. Once `watchReads` is called, every file the loader's own readers open or read on
// the message thread is counted.
struct HistoryRig : vbtest::TimelineDocument
{
    explicit HistoryRig (const juce::String& firstBox)
    {
        h.settings().setProperty (IDs::bpm, 120, nullptr);
        setBars (16);
        page().set (0, juce::JSON::parse (firstBox));
        EXPECT_TRUE (h.waitForStartupLoad());
    }

    ~HistoryRig()
    {
        auto& l = loader();
        l.prepared = true; // a job held back by a test may end now
        vbtest::pumpUntil ([&] { return ! l.busy.load() && ! player().isAwaitingAudio (1); }, 10000);
    }

    void watchReads()
    {
        vbtest::readSlowly (loader().formatManager, reads, ".wav");
        reads.released.signal(); // only the message thread's opens matter here
    }

    Context& context() override { return h.context(); }
    juce::File homeFolder() override { return h.userFolder(); }
    void validate() override { arrangement.grid.validateTempos (true); }
    SampleLoader& loader() { return h.processor().getSampleLoader(); }
    SamplePlayerProcessor& player() { return h.processor().getSamplePlayer(); }
    juce::Array<juce::var>& page() { return *context().project[IDs::pages][0].getArray(); }
    juce::var& box1() { return page().getReference (0); }
    bool hasVoice (int boxNo)
    {
        const juce::ScopedLock sl (context().sampleLock);
        return context().hasSampleVoice (boxNo);
    }
    int frames (int boxNo) { return (int) player().getSampleLength (boxNo); }

    // The grid after one tick of its timer: the first cell's state and record.
    const CellDisplayState& firstCell()
    {
        grid.timerCallback();
        return grid.getCell (0).getState();
    }

    // Runs the loads the steps asked for to their end, the grid ticking meanwhile.
    bool loadsEnd()
    {
        return vbtest::pumpUntil ([&] { return ! firstCell().loading && ! loader().busy.load(); }, 10000);
    }

    // Holds the loader busy with a job of its own (a load of all boxes waiting for the device).
    void holdLoaderBusy()
    {
        ASSERT_FALSE (loader().busy.load());
        loader().prepared = false;
        loader().startJob (SampleLoader::jobAllBoxes);
    }

    vbtest::SlowReads reads; // outlives the processor, whose readers hold it
    vbtest::EditorHarness h;
    KrAudioProcessorEditor& editor { dynamic_cast<KrAudioProcessorEditor&> (h.editor()) };
    LaunchpadEditor& grid { editor.controllerPanel.launchpadEditor };
    PageEditor& pages { editor.controllerPanel.pageEditor };
    TimelineEditor& arrangement { editor.controllerPanel.timelineEditor };
};

juce::File writeWav (const juce::File& folder, const juce::String& name, int frames)
{
    const auto file = folder.getChildFile (name);
    EXPECT_TRUE (vbtest::writeAudioFile (file, 44100.0, 1, frames, vbtest::sine (220.0, 44100.0)));
    return file;
}

// Box 1 in colour 5, a sample box or a one-bar loop of group 1.
juce::String boxJson (const juce::File& file, bool loop = false)
{
    return R"({"type": )" + juce::String (loop ? 6 : 5) + R"(, "name": "Kick", "id": 1, "color": 5, "out": 0, "vol": 100,)"
           + (loop ? R"( "group": 1, "bpm": 120, "obpm": 120, "length": 1, "loop": true,)" : "")
           + R"( "filePath": )" + juce::JSON::toString (file.getFullPathName()) + "}";
}

void selectFirstBox (Context& context)
{
    context.selectionActive = true;
    context.selectionLeft = context.selectionTop = context.selectionRight = context.selectionBottom = 0;
}

// The hourglass of a box that waits for its audio, in the first cell's top-left corner: the ink
// drawn there over the box's fill, or the fill itself.
juce::Colour cornerInk (const juce::Image& grid)
{
    const auto fill = grid.getPixelAt (8 + 30, 74 + 4);
    return vbtest::inkColour (grid, { 8 + 3, 74, 16, 16 }, fill);
}
} // namespace

TEST (HistoryLoads, AnUndoInThePageEditorReturnsAtOnceAndTheGridShowsTheBoxLoading)
{
    vbtest::TempFolder files;
    const auto kick = writeWav (files.get(), "kick.wav", 4410);
    HistoryRig rig (boxJson (kick));
    ASSERT_EQ (rig.frames (1), 4410);
    rig.watchReads();
    const auto fill = vbtest::snapshot (rig.grid).getPixelAt (8 + 30, 74 + 4);

    // Deleted through the page editor's button: the box's audio goes with it.
    selectFirstBox (rig.context());
    rig.pages.delBtn.onClick();
    ASSERT_EQ ((int) rig.box1()[IDs::type], 0);
    ASSERT_FALSE (rig.hasVoice (1));

    rig.pages.undoBtn.onClick();
    EXPECT_EQ ((int) rig.box1()[IDs::type], 5);
    EXPECT_FALSE (rig.hasVoice (1)) << "the undo loaded the box itself";
    EXPECT_EQ (rig.reads.onMessageThread.load(), 0) << "the file was opened on the message thread";
    EXPECT_TRUE (rig.player().isAwaitingAudio (1));
    EXPECT_TRUE (rig.firstCell().loading);
    const auto loading = vbtest::saveSnapshot (rig.grid, "launchpad", "grid-box-loading-after-undo");
    EXPECT_FALSE (vbtest::nearColour (cornerInk (loading), fill, 8)) << "no hourglass on the waiting box";

    ASSERT_TRUE (rig.loadsEnd());
    EXPECT_EQ (rig.frames (1), 4410);
    EXPECT_EQ (rig.reads.onMessageThread.load(), 0) << "the file was opened on the message thread";
    EXPECT_FALSE (rig.box1().hasProperty (IDs::error));
    EXPECT_TRUE (vbtest::nearColour (cornerInk (vbtest::snapshot (rig.grid)), fill, 8)) << "the hourglass stayed";

    // Redo takes the box away again, with nothing to load.
    rig.pages.redoBtn.onClick();
    EXPECT_EQ ((int) rig.box1()[IDs::type], 0);
    EXPECT_FALSE (rig.player().isAwaitingAudio (1));
    EXPECT_FALSE (rig.loader().busy.load());
    EXPECT_FALSE (rig.firstCell().loading);
    EXPECT_FALSE (rig.hasVoice (1));
}

// Undo, undo and redo in a row, and then redo, undo and redo, without a moment between them: with
// the loader idle at the first step, busy with another job through all of them, or with the first
// step's load under way (its box already holds the audio, the mark it had still to be taken off
// the document the load read, which the steps replace). The box ends with the audio of the
// document's file and without an error mark, and then without audio and marked as an error where
// the document names a file that is gone.
TEST (HistoryLoads, StepsWhileAnEarlierOneLoadsEndAsTheLastStepLeftTheDocument)
{
    enum class Loader { idle, busy, loading };
    struct Row
    {
        Loader loader;
        const char* what;
        bool waitsAfterSteps; // the box shows that it waits once the three steps are done
    };
    const Row rows[] { { Loader::idle, "the loader idle", true },
                       { Loader::busy, "the loader busy with another job", true },
                       { Loader::loading, "the first step's load under way", false } };
    vbtest::TempFolder files;
    const auto a = writeWav (files.get(), "a.wav", 1000);
    const auto b = writeWav (files.get(), "b.wav", 2000);
    const auto gone = files.get().getChildFile ("gone.wav");

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.what);
        HistoryRig rig (boxJson (a));
        ASSERT_EQ (rig.frames (1), 1000);
        // The document's history: a; b, marked as an error (its file was missing once and is there
        // now); then a file that is gone (the box marked and without audio, as its load left it).
        auto& context = rig.context();
        context.pushUndoSnapshot();
        rig.page().set (0, juce::JSON::parse (boxJson (b)));
        rig.box1().getDynamicObject()->setProperty (IDs::error, true);
        context.pushUndoSnapshot();
        rig.page().set (0, juce::JSON::parse (boxJson (gone)));
        rig.player().loadMissingBoxes();
        ASSERT_TRUE (rig.loadsEnd());
        ASSERT_TRUE ((bool) rig.box1()[IDs::error]);
        ASSERT_FALSE (rig.hasVoice (1));
        rig.watchReads();

        if (row.loader == Loader::busy)
            rig.holdLoaderBusy();
        rig.pages.undoBtn.onClick(); // b
        if (row.loader == Loader::loading)
        {
            ASSERT_TRUE (vbtest::pumpUntil ([&] { return rig.frames (1) == 2000; }, 10000));
        }
        rig.pages.undoBtn.onClick(); // a
        rig.pages.redoBtn.onClick(); // b
        EXPECT_EQ (rig.player().isAwaitingAudio (1), row.waitsAfterSteps);
        EXPECT_EQ (rig.firstCell().loading, row.waitsAfterSteps);
        if (row.loader == Loader::busy)
        {
            vbtest::pumpMessages (300);
            EXPECT_TRUE (rig.firstCell().loading) << "the load waits for the loader";
            rig.loader().prepared = true;
        }
        ASSERT_TRUE (rig.loadsEnd());
        EXPECT_EQ (rig.frames (1), 2000);
        EXPECT_FALSE (rig.box1().hasProperty (IDs::error));
        EXPECT_FALSE (rig.grid.getBoxState (0).error);

        rig.pages.redoBtn.onClick(); // gone
        rig.pages.undoBtn.onClick(); // b
        rig.pages.redoBtn.onClick(); // gone
        ASSERT_TRUE (rig.loadsEnd());
        EXPECT_FALSE (rig.hasVoice (1)) << "the box still plays a file the document no longer names";
        EXPECT_TRUE ((bool) rig.box1()[IDs::error]);
        EXPECT_TRUE (rig.grid.getBoxState (0).error);
        EXPECT_EQ (rig.reads.onMessageThread.load(), 0) << "a file was opened on the message thread";
    }
}

// In the arrangement, an undo of a change that has nothing to do with a box marked as an error
// whose file is there again loads that box on the worker; its clip has its audio once it has loaded.
TEST (HistoryLoads, AnUndoInTheArrangementLoadsABoxWhoseFileCameBackOnTheWorker)
{
    vbtest::TempFolder files;
    const auto back = files.get().getChildFile ("back.wav");
    HistoryRig rig (boxJson (back, true));
    ASSERT_TRUE ((bool) rig.box1()[IDs::error]);
    auto& context = rig.context();
    rig.setLoopCell (0, 0, 1);
    context.modalBus.emit (ModalTypes::showArranger, {});
    ASSERT_TRUE (vbtest::pumpUntil ([&] { return rig.arrangement.isVisible(); }));
    writeWav (files.get(), "back.wav", 88200);
    rig.watchReads();

    context.pushUndoSnapshot();
    rig.setLoopCell (1, 0, 1);
    rig.arrangement.undoBtn.onClick();
    EXPECT_EQ (rig.loopCell (1, 0), 0);
    EXPECT_FALSE (rig.hasVoice (1)) << "the undo loaded the box itself";
    EXPECT_EQ (rig.reads.onMessageThread.load(), 0) << "the file was opened on the message thread";
    EXPECT_TRUE (rig.firstCell().loading);
    EXPECT_TRUE (rig.arrangement.grid.clipAt (0, 0).error);

    ASSERT_TRUE (rig.loadsEnd());
    EXPECT_EQ (rig.frames (1), 88200);
    EXPECT_FALSE (rig.box1().hasProperty (IDs::error));
    EXPECT_FALSE (rig.arrangement.grid.clipAt (0, 0).error) << "the clip was not judged again once its box loaded";
    EXPECT_EQ (rig.reads.onMessageThread.load(), 0) << "the file was opened on the message thread";
}

// A box whose file is there but is no audio stays marked after its load failed: the steps that come
// after do not load it (and report it) again while the file stays as it is, and do once it changed.
TEST (HistoryLoads, AFileThatCannotBeLoadedIsNotTriedAgainAtEveryStep)
{
    vbtest::TempFolder files;
    const auto broken = files.get().getChildFile ("broken.wav");
    ASSERT_TRUE (broken.replaceWithText ("not a wave file"));
    HistoryRig rig (boxJson (broken));
    ASSERT_TRUE ((bool) rig.box1()[IDs::error]);
    ASSERT_FALSE (rig.hasVoice (1));

    // An unrelated change: a stop box beside it.
    rig.context().pushUndoSnapshot();
    rig.page().set (5, juce::JSON::parse (R"({"type": 3, "group": 1})"));

    rig.pages.undoBtn.onClick();
    EXPECT_TRUE (rig.player().isAwaitingAudio (1)) << "the first step tries it";
    ASSERT_TRUE (rig.loadsEnd());
    EXPECT_TRUE ((bool) rig.box1()[IDs::error]);

    rig.pages.redoBtn.onClick();
    rig.pages.undoBtn.onClick();
    EXPECT_FALSE (rig.player().isAwaitingAudio (1)) << "tried again while the file stays as it is";
    ASSERT_TRUE (rig.loadsEnd());

    writeWav (files.get(), "broken.wav", 1000);
    broken.setLastModificationTime (juce::Time::getCurrentTime() + juce::RelativeTime::seconds (10)); // whatever the clock's grain
    rig.pages.redoBtn.onClick();
    EXPECT_TRUE (rig.player().isAwaitingAudio (1)) << "the changed file is tried";
    ASSERT_TRUE (rig.loadsEnd());
    EXPECT_EQ (rig.frames (1), 1000);
    EXPECT_FALSE (rig.box1().hasProperty (IDs::error));
}
