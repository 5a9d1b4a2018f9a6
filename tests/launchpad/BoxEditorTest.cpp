#include "SidePanelRig.h"
#include "common/SlowAudioFormat.h"
#include "editor/KrAudioProcessorEditor.h"
#include "engine/LoadedBox.h"
#include "engine/LoopPlayerProcessor.h"
#include "launchpad/BoxEditor.h"
#include "model/LaunchpadData.h"
#include "model/Palette.h"
#include "tqgui/IconSet.h"

#include <gtest/gtest.h>
#include <algorithm>
#include <thread>

// The box editor panel: which editor a pad press shows (from the grid in the real editor and from a
// controller thread), new boxes from the templates, clearing, the conversions between sample and
// loop through the real loader, and leaving a box.
namespace
{
constexpr int note = 1, beat = 2, stop = 3, program = 4, sample = 5, loop = 6, tempo = 7;

struct BoxEditorTest : ::testing::Test, vbtest::SidePanelRig
{
    BoxEditorTest()
    {
        settings().setProperty (IDs::boxEdited, true, nullptr);
        panel.setBounds (0, 0, 464, 677);
        panel.setVisible (true);
        panel.subscribeEvents();
    }

    ~BoxEditorTest() override { panel.hideEditors(); }

    void press (int pad)
    {
        LaunchpadEvent e { LaunchpadEvent::padPressed, pad, 127, 0 };
        context().launchpadBus.emit (e);
        vbtest::pumpMessages (5);
    }

    // Whether the box's audio is loaded and the loader has nothing more to do (read under the lock the
    // loader writes the voices under).
    bool loadedIdle (int boxNo)
    {
        const juce::ScopedLock sl (context().sampleLock);
        return context().hasSampleVoice (boxNo) && ! loader().busy.load();
    }

    juce::String sampleJson (const juce::File& file, int id, int type = sample)
    {
        return "{\"type\": " + juce::String (type) + ", \"name\": \"B\", \"id\": " + juce::String (id)
               + ", \"group\": 2, \"filePath\": " + juce::JSON::toString (file.getFullPathName()) + "}";
    }

    juce::StringArray keysOf (const juce::var& box)
    {
        juce::StringArray keys;
        for (const auto& p : box.getDynamicObject()->getProperties())
            keys.add (p.name.toString());
        keys.sort (false);
        return keys;
    }

    vbtest::ThemeScope keepTheme;
    BoxEditor panel { *processor };
};

// The real editor, a short WAV file for the boxes of its grid, and where the grid's cells lie.
struct GridInTheEditor
{
    GridInTheEditor() { EXPECT_TRUE (vbtest::writeAudioFile (wav, 44100.0, 1, 88200, vbtest::sine (220.0, 44100.0))); }

    juce::Array<juce::var>& page() { return *h.context().project[IDs::pages][0].getArray(); }
    // Opens the box editor panel; true once presses reach the grid (the start-up spinner covers it
    // until the editor's start-up poll has seen the load end).
    bool showBoxEditor()
    {
        h.context().modalBus.emit (ModalTypes::showBoxEditor, {});
        return vbtest::pumpUntil ([this] { return boxes.isVisible() && ! editor.spinner.isVisible(); }, 20000);
    }
    // The centre of a cell of the grid, in the editor's coordinates.
    juce::Point<float> cellCentre (int cell) const
    {
        return panel.launchpadEditor.getPosition().toFloat()
               + juce::Point<float> (8.0f + 63.0f * (float) (cell % 8) + 30.0f, 74.0f + 63.0f * (float) (cell / 8) + 30.0f);
    }

    vbtest::EditorHarness h;
    KrAudioProcessorEditor& editor = dynamic_cast<KrAudioProcessorEditor&> (h.editor());
    ControllerPanelEditor& panel = editor.controllerPanel;
    BoxEditor& boxes = panel.boxEditor;
    vbtest::TempFolder files;
    const juce::File wav = files / "Groove 120bpm.wav";
    const juce::String path = juce::JSON::toString (wav.getFullPathName());
};
} // namespace

TEST_F (BoxEditorTest, APressChoosesTheEditorOfTheBoxType)
{
    const auto wav = loopFile ("Beat 120bpm.wav", 120.0);
    setBox (0, 1, R"({"type": 1, "no": 40, "group": 1, "name": "N"})");
    setBox (0, 2, R"({"type": 2, "name": "Beat", "id": 3})");
    setBox (0, 3, R"({"type": 3, "group": 4})");
    setBox (0, 4, R"({"type": 4})");
    setBox (0, 5, sampleJson (wav, 6, sample));
    setBox (0, 6, sampleJson (wav, 7, loop));
    setBox (0, 7, R"({"type": 7, "bpm": 95})");
    setBox (0, 8, R"({"type": 9})");

    EXPECT_FALSE (panel.isEditing());
    EXPECT_EQ (panel.getVisibleEditor(), nullptr);

    const struct
    {
        int pad, type;
        juce::Component* editor;
    } cases[] = {
        { 0, 0, &panel.emptyEditor },   { 1, note, &panel.noteEditor },     { 2, beat, &panel.beatEditor },
        { 3, stop, &panel.stopEditor }, { 4, program, nullptr },            { 5, sample, &panel.sampleEditor },
        { 6, loop, &panel.loopEditor }, { 7, tempo, &panel.tempoEditor },   { 8, 9, nullptr },
        { 0, 0, &panel.emptyEditor },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.pad);
        press (c.pad);
        EXPECT_TRUE (panel.isEditing());
        EXPECT_EQ (panel.getActiveType(), c.type);
        EXPECT_EQ (panel.getVisibleEditor(), c.editor);
        EXPECT_EQ ((int) settings()[IDs::lastBoxNo], c.pad);
    }
    EXPECT_EQ (panel.emptyEditor.boxId, 1);

    // Releases, buttons and pads beyond the page choose nothing.
    for (const auto& e : { LaunchpadEvent { LaunchpadEvent::padReleased, 3, 0, 0 },
                           LaunchpadEvent { LaunchpadEvent::stopButtonPressed, 3, 127, 0 },
                           LaunchpadEvent { LaunchpadEvent::padPressed, 64, 127, 0 },
                           LaunchpadEvent { LaunchpadEvent::padPressed, -1, 127, 0 } })
    {
        auto event = e;
        context().launchpadBus.emit (event);
    }
    vbtest::pumpMessages (50);
    EXPECT_EQ (panel.getVisibleEditor(), &panel.emptyEditor);

    // A closed box editor takes no presses.
    panel.hideEditors();
    press (3);
    EXPECT_FALSE (panel.isEditing());
    EXPECT_EQ (panel.getVisibleEditor(), nullptr);
}

TEST_F (BoxEditorTest, ControllerPadsFromAnotherThreadAreRangeCheckedAndShownOnTheMessageThread)
{
    setBox (0, 9, R"({"type": 3, "group": 2})");
    setBox (2, 9, R"({"type": 7, "bpm": 100})");
    settings().setProperty (IDs::pageNo, 2, nullptr);

    // The audio thread of a controller: out-of-range values first, then pad 9 of the shown page.
    std::thread controller ([this]
    {
        for (int value : { 64, 200, -5, 9 })
        {
            LaunchpadEvent e { LaunchpadEvent::padPressed, value, 100, 0 };
            context().launchpadBus.emit (e);
        }
    });
    controller.join();
    EXPECT_FALSE (panel.isEditing()) << "nothing happens on the controller's thread";

    ASSERT_TRUE (vbtest::pumpUntil ([&] { return panel.isEditing(); }, 2000));
    EXPECT_EQ (panel.getEditedPage(), 2);
    EXPECT_EQ (panel.getEditedSlot(), 9);
    EXPECT_EQ (panel.getActiveType(), tempo);
    EXPECT_EQ (panel.getVisibleEditor(), &panel.tempoEditor);
    EXPECT_EQ ((int) settings()[IDs::lastBoxNo], 9);
}

TEST_F (BoxEditorTest, NewBoxesCopyExactlyTheirTemplateKeys)
{
    const auto wav = loopFile ("Beat 120bpm.wav", 120.0);
    const auto filePath = juce::JSON::toString (wav.getFullPathName());
    settings().setProperty (IDs::lastSample, juce::JSON::parse (
        R"({"type": 5, "color": 3, "out": 1, "filePath": )" + filePath + R"(, "name": "Kick", "icon": 7, "vol": 90,
            "pan": -10, "group": 2, "off": true, "hpf": 300, "stretch": 1, "bpm": 99, "junk": 1, "id": 77})"), nullptr);
    settings().setProperty (IDs::lastLoop, juce::JSON::parse (
        R"({"type": 6, "color": 4, "out": 0, "filePath": )" + filePath + R"(, "name": "Groove", "icon": 2, "vol": 100,
            "pan": 0, "group": 3, "loop": true, "length": 1, "enableVel": false, "bpm": 120, "lpf": 5000, "choke": [1]})"), nullptr);
    settings().setProperty (IDs::lastNote, juce::JSON::parse (
        R"({"color": 5, "preset": 1, "name": "C3", "no": 48, "group": 1, "iconPresent": true, "iconNo": 12, "vol": 1})"), nullptr);

    const struct
    {
        const char* button;
        std::function<void()> click;
        int type;
        const char* keys;
        juce::Component* editor;
    } cases[] = {
        { "Sample", [this] { panel.emptyEditor.onAddSample(); }, sample,
          "color filePath group hpf icon id name off out pan stretch type vol", &panel.sampleEditor },
        { "Loop", [this] { panel.emptyEditor.onAddLoop(); }, loop,
          "bpm color enableVel filePath group icon id length loop lpf name obpm out pan type vol", &panel.loopEditor },
        { "Note", [this] { panel.emptyEditor.onAddNote(); }, note, "color group iconNo iconPresent name no preset type",
          &panel.noteEditor },
    };
    int pad = 10;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.button);
        // The box starts full of another box's keys: none of them survives.
        setBox (0, pad, R"({"type": 0, "hpf": 100, "tempoRatio": 2.0, "choke": [4], "data": {}})");
        press (pad);
        ASSERT_EQ (panel.getVisibleEditor(), &panel.emptyEditor);
        c.click();
        const auto& made = box (0, pad);
        EXPECT_EQ ((int) made[IDs::type], c.type);
        EXPECT_EQ (keysOf (made).joinIntoString (" "), c.keys);
        EXPECT_EQ (panel.getVisibleEditor(), c.editor);
        if (c.type != note)
        {
            EXPECT_EQ ((int) made[IDs::id], pad + 1);
        }
        ++pad;
    }
    EXPECT_EQ ((int) box (0, 11)[IDs::obpm], 120) << "a loop template without obpm takes its bpm";
    EXPECT_EQ (box (0, 10)[IDs::name].toString(), "Kick");

    // A beat box from the beat template, shown in the beat editor.
    setBox (0, 20, R"({"type": 0})");
    press (20);
    panel.emptyEditor.onAddBeat();
    EXPECT_EQ ((int) box (0, 20)[IDs::type], beat);
    EXPECT_EQ ((int) box (0, 20)[IDs::id], 21);
    EXPECT_TRUE (box (0, 20)[IDs::data].isObject());
    EXPECT_EQ (panel.getVisibleEditor(), &panel.beatEditor);
}

TEST_F (BoxEditorTest, ClearingAPlayingLoopStopsItResetsItsGroupAndShowsTheEmptyEditor)
{
    const auto wav = loopFile ("Beat 120bpm.wav", 120.0);
    setBox (0, 4, sampleJson (wav, 5, loop));
    vbtest::loadFileIntoBox (context(), 5, wav, 0);
    auto& player = processor->getSamplePlayer();
    ASSERT_TRUE (player.playSample (5, 127, 0, 0, 0, true));
    auto& loops = processor->getLoopPlayer();
    {
        const juce::ScopedLock sl (context().timelineLock);
        loops.currentSlots[1].state = LoopSlot::start;
        loops.currentSlots[1].boxNo = 5;
        loops.pendingSlots[1].state = LoopSlot::stopping;
    }

    press (4);
    ASSERT_EQ (panel.getVisibleEditor(), &panel.loopEditor);
    launchpadEvents.clear();
    panel.clearBox();

    EXPECT_EQ (juce::JSON::toString (box (0, 4), true), R"({"type": 0})");
    EXPECT_FALSE (player.isSamplePlaying (5));
    EXPECT_FALSE (context().hasSampleVoice (5));
    EXPECT_EQ (loops.currentSlots[1].state, (int) LoopSlot::idle);
    EXPECT_EQ (loops.pendingSlots[1].state, (int) LoopSlot::idle);
    EXPECT_EQ (count (LaunchpadEvent::boxesChanged), 1);
    EXPECT_EQ (panel.getVisibleEditor(), &panel.emptyEditor);
    EXPECT_EQ (context().boxStateTable.records[4].kind, 0);

    // An empty box has nothing to clear.
    panel.clearBox();
    EXPECT_EQ (count (LaunchpadEvent::boxesChanged), 1);
}

TEST_F (BoxEditorTest, ASampleBecomesALoopAtTheProjectTempoAfterTheLoaderIsFree)
{
    const auto beat90 = loopFile ("Beat 90bpm.wav", 90.0);
    settings().setProperty (IDs::bpm, 120, nullptr);
    settings().setProperty (IDs::autoConvertTempo, true, nullptr);
    setBox (0, 0, sampleJson (beat90, 1, sample));
    press (0);
    ASSERT_EQ (panel.getVisibleEditor(), &panel.sampleEditor);
    ASSERT_TRUE (vbtest::pumpUntil ([&] { return ! loader().busy.load(); }, 5000)); // the editor's own load

    // The loader is busy with another job: the reload waits for it instead of being reported done.
    holdLoaderBusy();
    panel.convertSampleToLoop();
    EXPECT_EQ ((int) box (0, 0)[IDs::type], loop);
    EXPECT_DOUBLE_EQ ((double) box (0, 0)[IDs::tempoRatio], 0.75);
    EXPECT_EQ ((int) box (0, 0)[IDs::bpm], 120);
    EXPECT_EQ ((int) box (0, 0)[IDs::obpm], 90);
    EXPECT_EQ (spinnerTitles(), juce::StringArray ("Converting..."));
    EXPECT_EQ (panel.getVisibleEditor(), nullptr) << "no editor while the box converts";
    vbtest::pumpMessages (400);
    EXPECT_TRUE (panel.isConverting());
    EXPECT_EQ (count (ModalTypes::conversionDone), 0);

    releaseLoader();
    ASSERT_TRUE (vbtest::pumpUntil ([&] { return ! panel.isConverting(); }, 10000));
    EXPECT_EQ (count (ModalTypes::hideSpinner), 1);
    EXPECT_EQ (count (ModalTypes::conversionDone), 1);
    EXPECT_EQ (panel.getVisibleEditor(), &panel.loopEditor);
    EXPECT_NEAR (processor->getSamplePlayer().getSampleDuration (1), 2.0, 0.01) << "reloaded at 120 BPM";

    // And back: the loop keys go, the sample editor shows it.
    ASSERT_TRUE (vbtest::pumpUntil ([&] { return ! loader().busy.load(); }, 5000));
    panel.convertLoopToSample();
    EXPECT_EQ ((int) box (0, 0)[IDs::type], sample);
    EXPECT_FALSE (box (0, 0).hasProperty (IDs::obpm));
    EXPECT_EQ (panel.getVisibleEditor(), &panel.sampleEditor);
}

// Convert > Loop learns the loop's length and tempo from what the box's load read of its file, and
// the loop editor it shows takes the file's length from the loaded audio: neither the conversion nor
// the editor, however often shown, opens the file on the message thread.
TEST_F (BoxEditorTest, ConvertingASampleToALoopOpensNoFileOnTheMessageThread)
{
    vbtest::SlowReads reads;
    reads.released.signal(); // counted, never held
    settings().setProperty (IDs::bpm, 120, nullptr);
    const auto beat = loopFile ("Beat 120bpm.wav", 120.0); // two seconds
    setBox (0, 0, sampleJson (beat, 1, sample));
    setBox (0, 1, R"({"type": 0})");
    press (0);
    ASSERT_TRUE (vbtest::pumpUntil ([&] { return loadedIdle (1); }, 5000));
    vbtest::readSlowly (loader().formatManager, reads, ".wav");

    panel.convertSampleToLoop();
    ASSERT_TRUE (vbtest::pumpUntil ([&] { return ! panel.isConverting(); }, 10000));
    EXPECT_EQ ((int) box (0, 0)[IDs::type], loop);
    EXPECT_EQ ((int) box (0, 0)[IDs::obpm], 120);
    EXPECT_EQ ((int) box (0, 0)[IDs::length], 1);
    ASSERT_EQ (panel.getVisibleEditor(), &panel.loopEditor);
    EXPECT_DOUBLE_EQ (panel.loopEditor.fileDuration, 2.0);
    press (1);
    press (0);
    ASSERT_EQ (panel.getVisibleEditor(), &panel.loopEditor);
    EXPECT_DOUBLE_EQ (panel.loopEditor.fileDuration, 2.0);
    EXPECT_EQ (reads.onMessageThread.load(), 0) << "the file was opened or read on the message thread";
}

// Convert > Loop on a box whose file came back after the project loaded and still loads: the
// conversion waits for that load under the spinner and learns the file from it on the loader's
// thread. Its header read on the message thread held the window for seconds.
TEST_F (BoxEditorTest, ConvertingABoxWhoseFileStillLoadsReadsNothingOnTheMessageThread)
{
    vbtest::SlowReads reads;
    settings().setProperty (IDs::bpm, 120, nullptr);
    const auto beat = loopFile ("Beat 120bpm.wav", 120.0); // two seconds
    vbtest::readSlowly (loader().formatManager, reads, ".wav");
    setBox (0, 0, sampleJson (beat, 1, sample).replace ("}", R"(, "error": true})"));
    press (0);
    ASSERT_EQ (panel.getVisibleEditor(), &panel.sampleEditor);
    ASSERT_TRUE (vbtest::pumpUntil ([&] { panel.sampleEditor.timerCallback(); return reads.held.load(); }, 10000))
        << "the box's file did not load on the worker";

    panel.convertSampleToLoop();
    EXPECT_TRUE (panel.isConverting());
    EXPECT_EQ (spinnerTitles(), juce::StringArray ("Converting..."));
    EXPECT_EQ ((int) box (0, 0)[IDs::type], sample);
    vbtest::pumpMessages (300);
    EXPECT_TRUE (panel.isConverting()) << "the conversion did not wait for the load";
    EXPECT_EQ (reads.onMessageThread.load(), 0) << "the file was opened or read on the message thread";

    reads.released.signal();
    ASSERT_TRUE (vbtest::pumpUntil ([&] { return ! panel.isConverting(); }, 10000));
    EXPECT_EQ (reads.onMessageThread.load(), 0) << "the file was opened or read on the message thread";
    EXPECT_EQ ((int) box (0, 0)[IDs::type], loop);
    EXPECT_EQ ((int) box (0, 0)[IDs::obpm], 120);
    EXPECT_EQ ((int) box (0, 0)[IDs::length], 1);
    EXPECT_EQ (count (ModalTypes::hideSpinner), 1);
    EXPECT_EQ (count (ModalTypes::conversionDone), 1);
    EXPECT_EQ (panel.getVisibleEditor(), &panel.loopEditor);
}

TEST_F (BoxEditorTest, ABoxThatCannotBeConvertedStartsAgainFromItsTemplate)
{
    setBox (0, 3, R"({"type": 5, "name": "Gone", "id": 4, "filePath": "/nowhere/gone.wav"})");
    press (3);
    panel.convertSampleToLoop();
    EXPECT_EQ ((int) box (0, 3)[IDs::type], sample);
    // The sample editor made the shown box the template, so it comes back as it was.
    EXPECT_EQ (box (0, 3)[IDs::name].toString(), settings()[IDs::lastSample][IDs::name].toString());
    EXPECT_EQ (box (0, 3)[IDs::filePath].toString(), "/nowhere/gone.wav");
    EXPECT_EQ ((int) box (0, 3)[IDs::id], 4);
    EXPECT_EQ (count (ModalTypes::conversionDone), 1);
    EXPECT_FALSE (panel.isConverting());
    EXPECT_TRUE (spinnerTitles().isEmpty());
}

TEST_F (BoxEditorTest, LeavingAPlayingLoopSilencesItUnlessTheTransportRuns)
{
    const auto wav = loopFile ("Beat 120bpm.wav", 120.0);
    setBox (0, 0, sampleJson (wav, 1, loop));
    setBox (0, 1, R"({"type": 0})");
    auto& player = processor->getSamplePlayer();

    press (0);
    ASSERT_TRUE (vbtest::pumpUntil ([&] { return loadedIdle (1); }, 5000));
    ASSERT_TRUE (player.playSample (1, 127, 0, 0, 0, true));
    press (1);
    EXPECT_FALSE (player.isSamplePlaying (1));
    EXPECT_FALSE (panel.loopEditor.boxVar.isObject());
    EXPECT_FALSE (panel.loopEditor.isVisible());

    // While the transport runs, the loop goes on in its group.
    press (0);
    ASSERT_TRUE (player.playSample (1, 127, 0, 0, 0, true));
    processor->getLoopPlayer().running = true;
    press (1);
    EXPECT_TRUE (player.isSamplePlaying (1));
    processor->getLoopPlayer().running = false;
}

//==============================================================================
// The real editor: a press on the grid opens the pressed box's editor in the box panel.
TEST (BoxEditorInTheEditor, PressingPadsOpensTheirEditors)
{
    GridInTheEditor g;
    auto& h = g.h;
    auto* editor = &g.editor;
    auto& boxes = g.boxes;
    const auto& path = g.path;
    auto& page = g.page();
    const char* boxJson[] = {
        R"({"type": 0})",
        R"({"type": 1, "no": 36, "group": 1, "name": "Kick", "color": 5})",
        R"({"type": 3, "group": 2, "color": 9})",
        R"({"type": 7, "bpm": 128, "color": 12})",
    };
    for (int i = 0; i < 4; ++i)
        page.set (i, juce::JSON::parse (boxJson[i]));
    page.set (4, juce::JSON::parse (R"({"type": 5, "name": "Hit", "id": 5, "color": 3, "filePath": )" + path + "}"));
    page.set (5, juce::JSON::parse (R"({"type": 6, "name": "Groove", "id": 6, "color": 7, "group": 1, "bpm": 120, "obpm": 120, "length": 1, "filePath": )" + path + "}"));
    h.context().boxStateTable.updatePage (h.context().project[IDs::pages][0]);
    ASSERT_TRUE (h.waitForStartupLoad());

    ASSERT_TRUE (g.showBoxEditor());
    const auto nothing = vbtest::saveSnapshot (*editor, "launchpad", "box-editor-nothing-selected");
    EXPECT_EQ (boxes.getVisibleEditor(), nullptr);
    const struct
    {
        int cell;
        const char* name;
        juce::Component* editor;
    } cases[] = {
        { 0, "empty", &boxes.emptyEditor }, { 1, "note", &boxes.noteEditor },     { 2, "stop", &boxes.stopEditor },
        { 3, "tempo", &boxes.tempoEditor }, { 4, "sample", &boxes.sampleEditor }, { 5, "loop", &boxes.loopEditor },
    };
    for (const auto& theme : vbtest::themeNames())
    {
        h.setTheme (theme);
        for (const auto& c : cases)
        {
            SCOPED_TRACE (juce::String (c.name) + " " + theme);
            h.mouse().click (g.cellCentre (c.cell));
            ASSERT_TRUE (vbtest::pumpUntil ([&] { return boxes.getVisibleEditor() == c.editor; }, 20000));
            vbtest::pumpUntil ([&] { return ! h.processor().getSampleLoader().busy.load(); }, 5000);
            vbtest::pumpMessages (150);
            vbtest::saveSnapshot (*editor, "launchpad", juce::String ("box-editor-") + c.name + "-" + theme.toLowerCase());
        }
    }

    // Closing the box editor hides the box's editor again.
    h.context().modalBus.emit (ModalTypes::hideBoxEditor, {});
    ASSERT_TRUE (vbtest::pumpUntil ([&] { return ! boxes.isVisible(); }, 20000));
    EXPECT_FALSE (boxes.isEditing());
    EXPECT_EQ (boxes.getVisibleEditor(), nullptr);
}

// The Color and Icon fields show the shown box's own colour and icon, also those the lists do not
// offer (a file's description or a project may hold any palette position and any icon of the set):
// its palette name and swatch, its icon's drawing and name, nothing for a box without a colour, and
// never what the box shown before had. Showing boxes, and opening a list and leaving it without a
// choice, write no colour or icon into any box.
TEST (BoxEditorInTheEditor, ColourAndIconFieldsShowTheShownBoxsOwn)
{
    GridInTheEditor g;
    auto& h = g.h;
    auto* editor = &g.editor;
    auto& boxes = g.boxes;

    // The lists offer colours 5, 10 and 13 and icons 0 ("Blank"), 44, 60 and 264, not the others.
    const struct
    {
        int slot, type, colour, icon;
    } onPage[] = {
        { 0, sample, 5, 60 }, { 1, loop, 20, 30 }, { 2, sample, 10, 44 }, { 3, sample, 12, 12 },
        { 4, loop, 0, 300 },  { 5, loop, 13, 0 },  { 6, sample, 52, 264 },
    };
    auto& page = g.page();
    for (const auto& b : onPage)
        page.set (b.slot, juce::JSON::parse ("{\"type\": " + juce::String (b.type) + ", \"name\": \"B\", \"id\": " + juce::String (b.slot + 1)
                                             + ", \"color\": " + juce::String (b.colour) + ", \"icon\": " + juce::String (b.icon)
                                             + ", \"group\": 1, \"bpm\": 120, \"obpm\": 120, \"length\": 1, \"filePath\": " + g.path + "}"));
    h.context().boxStateTable.updatePage (h.context().project[IDs::pages][0]);
    ASSERT_TRUE (h.waitForStartupLoad());
    ASSERT_TRUE (g.showBoxEditor());

    // Each editor is first opened on a box whose colour and icon the lists do not offer, and each
    // such box is also shown right after a box whose colour and icon they do.
    const int visits[] = { 3, 1, 0, 6, 5, 4, 1, 2, 3 };
    BoxEditorControls* shown = nullptr;
    for (const auto& theme : vbtest::themeNames())
    {
        h.setTheme (theme);
        for (const int slot : visits)
        {
            const auto& b = onPage[slot];
            auto& controls = b.type == sample ? static_cast<BoxEditorControls&> (boxes.sampleEditor)
                                              : static_cast<BoxEditorControls&> (boxes.loopEditor);
            const auto name = "box-editor-colour-icon-" + juce::String (b.colour) + "-" + juce::String (b.icon) + "-" + theme.toLowerCase();
            SCOPED_TRACE (name);
            h.mouse().click (g.cellCentre (slot));
            ASSERT_TRUE (vbtest::pumpUntil ([&] { return boxes.getVisibleEditor() == &controls && controls.loaded && controls.boxNo == slot + 1; }, 20000));
            vbtest::pumpUntil ([&] { return ! controls.loadingAudio && ! h.processor().getSampleLoader().busy.load(); }, 20000);
            shown = &controls;
            const auto image = vbtest::saveSnapshot (*editor, "launchpad", name);

            // The colour: its palette name and swatch, or no colour at all.
            auto& colour = controls.colourPicker;
            const auto& cs = *colour.pickerStyle;
            const bool hasColour = b.colour != 0;
            EXPECT_EQ (colour.hasValue, hasColour);
            EXPECT_EQ (colour.selectedCode, hasColour ? b.colour : -1);
            EXPECT_EQ (colour.text, hasColour ? juce::String (boxPalette[(size_t) b.colour].name) : juce::String());
            const auto listed = std::find (boxPickerColours.begin(), boxPickerColours.end(), b.colour);
            EXPECT_EQ (colour.grid.selectedIndex, listed != boxPickerColours.end() ? (int) (listed - boxPickerColours.begin()) : -1);
            const auto swatch = editor->getLocalPoint (&colour, juce::Point<float> (cs.paddingLeft + cs.swatchWidth / 2.0f,
                                                                                       (float) colour.getHeight() / 2.0f)).toInt();
            const auto atSwatch = image.getPixelAt (swatch.x, swatch.y);
            if (hasColour)
                EXPECT_TRUE (vbtest::nearColour (atSwatch, juce::Colour (boxPalette[(size_t) b.colour].colour), 6))
                    << vbtest::colourAt (image, swatch.x, swatch.y);
            else
                EXPECT_TRUE (vbtest::nearColour (atSwatch, image.getPixelAt (swatch.x + 40, swatch.y)))
                    << "a swatch where the box has no colour: " << vbtest::colourAt (image, swatch.x, swatch.y);

            // The icon: its name, and its drawing in the icon box (none for a blank icon).
            auto& icon = controls.iconPicker;
            const auto& is = *icon.pickerStyle;
            const bool drawn = tq::iconSet[(size_t) b.icon].byteSize > 0;
            EXPECT_TRUE (icon.hasIconSelected);
            EXPECT_EQ (icon.selectedId, b.icon);
            EXPECT_EQ (icon.text, tq::iconSet[(size_t) b.icon].name);
            EXPECT_EQ (icon.selectedPath.isEmpty(), ! drawn);
            const auto boxSide = is.iconBoxSize;
            const juce::Rectangle<float> iconBox (is.paddingLeft, ((float) icon.getHeight() - boxSide) / 2.0f, boxSide, boxSide);
            const auto area = editor->getLocalArea (&icon, iconBox.withSizeKeepingCentre (0.6f * boxSide, 0.6f * boxSide).toNearestInt());
            const auto gap = editor->getLocalPoint (&icon, juce::Point<float> (iconBox.getRight() + is.iconBoxGap / 2.0f, iconBox.getCentreY())).toInt();
            const auto background = image.getPixelAt (gap.x, gap.y);
            const auto ink = vbtest::inkColour (image, area, background);
            EXPECT_EQ (vbtest::contrastRatio (ink, background) > 1.5, drawn) << ink.toDisplayString (true) << " on " << background.toDisplayString (true);
        }
    }

    // The last box shown has a colour and an icon the lists do not offer: each list opens with
    // nothing marked, and a press outside it closes it without a choice.
    ASSERT_NE (shown, nullptr);
    for (auto* picker : { static_cast<tq::PickerPopup*> (&shown->colourPicker), static_cast<tq::PickerPopup*> (&shown->iconPicker) })
    {
        const auto before = shown->colourPicker.text + "|" + shown->iconPicker.text;
        ASSERT_TRUE (picker->open());
        EXPECT_EQ (shown->colourPicker.grid.selectedIndex, -1);
        EXPECT_EQ (shown->iconPicker.filter.grid.selectedIndex, -1);
        h.mouse().click (editor->getLocalPoint (shown, juce::Point<float> (30.0f, 120.0f)));
        EXPECT_FALSE (picker->isOpen());
        EXPECT_EQ (shown->colourPicker.text + "|" + shown->iconPicker.text, before);
    }

    h.context().modalBus.emit (ModalTypes::hideBoxEditor, {});
    ASSERT_TRUE (vbtest::pumpUntil ([&] { return ! boxes.isVisible(); }, 20000));
    for (const auto& b : onPage)
    {
        SCOPED_TRACE (b.slot);
        EXPECT_EQ (page[b.slot][IDs::color], juce::var (b.colour));
        EXPECT_EQ (page[b.slot][IDs::icon], juce::var (b.icon));
    }
}

// The real editor with the page editor open: keys reach it through the controller panel.
TEST (PageEditorInTheEditor, KeysOfTheControllerPanelReachThePageEditor)
{
    vbtest::EditorHarness h;
    auto* editor = dynamic_cast<KrAudioProcessorEditor*> (&h.editor());
    ASSERT_NE (editor, nullptr);
    auto& panel = editor->controllerPanel;
    auto& page = *h.context().project[IDs::pages][0].getArray();
    page.set (9, juce::JSON::parse (R"({"type": 6, "name": "Groove", "id": 10, "color": 7, "group": 1})"));
    h.context().boxStateTable.updatePage (h.context().project[IDs::pages][0]);

    std::vector<int> commands;
    const int id = h.context().modalBus.subscribe ([&] (ModalTypes type, juce::var payload)
    {
        if (type == ModalTypes::launchpadCommand)
            commands.push_back (getLaunchpadCommandCode (payload));
    });

    h.context().modalBus.emit (ModalTypes::showPageEditor, {});
    ASSERT_TRUE (vbtest::pumpUntil ([&] { return panel.pageEditor.isVisible(); }, 2000));
    EXPECT_TRUE (panel.pageEditor.copyBtn.disabled) << "nothing selected yet";

    auto& c = h.context();
    c.selectionActive = true;
    c.selectionLeft = c.selectionRight = 1;
    c.selectionTop = c.selectionBottom = 1;
    c.modalBus.emit (ModalTypes::projectEdited, {});
    ASSERT_TRUE (vbtest::pumpUntil ([&] { return ! panel.pageEditor.copyBtn.disabled; }, 2000));

    EXPECT_TRUE (panel.keyPressed (juce::KeyPress ('c', juce::ModifierKeys::ctrlModifier, 0)));
    EXPECT_TRUE (panel.keyPressed (juce::KeyPress (juce::KeyPress::deleteKey)));
    EXPECT_EQ (commands, (std::vector<int> { 2, 5 }));
    h.context().modalBus.unsubscribe (id);

    for (const auto& theme : vbtest::themeNames())
    {
        h.setTheme (theme);
        vbtest::saveSnapshot (*editor, "launchpad", "page-editor-open-" + theme.toLowerCase());
    }
}

// "Sample" on an empty box of the first page, then the grid turns to the second page: Play and Open
// File still act on the box that was pressed, never on the box in the same slot of the page shown.
TEST_F (BoxEditorTest, TheSampleEditorWorksOnThePressedBoxAfterAPageChange)
{
    const auto templateFile = loopFile ("Template 120bpm.wav", 120.0); // 2.0 s
    const auto otherFile = loopFile ("Other 100bpm.wav", 100.0);       // 2.4 s
    const auto chosenFile = loopFile ("Chosen 150bpm.wav", 150.0);     // 1.6 s
    settings()[IDs::lastSample].getDynamicObject()->setProperty (IDs::filePath, templateFile.getFullPathName());
    setBox (1, 5, sampleJson (otherFile, 70)); // box 70: the same slot on the second page
    auto& player = processor->getSamplePlayer();
    ASSERT_TRUE (player.loadFileIntoBox (otherFile.getFullPathName(), 70));
    const auto hasVoice = [this] (int boxNo)
    {
        const juce::ScopedLock sl (context().sampleLock);
        return context().hasSampleVoice (boxNo);
    };

    press (5);
    ASSERT_EQ (panel.getVisibleEditor(), &panel.emptyEditor);
    settings().setProperty (IDs::pageNo, 1, nullptr);
    panel.emptyEditor.sampleBtn.onClick();
    ASSERT_EQ (panel.getVisibleEditor(), &panel.sampleEditor);
    auto& e = panel.sampleEditor;
    EXPECT_EQ (e.boxNo, 6);
    EXPECT_EQ (e.pageNo, 0);
    EXPECT_EQ ((int) box (0, 5)[IDs::id], 6);
    ASSERT_TRUE (vbtest::pumpUntil ([&] { return hasVoice (6); }));

    e.playButton.onClick();
    EXPECT_TRUE (player.isSamplePlaying (6));
    EXPECT_FALSE (player.isSamplePlaying (70));
    player.stopSampleNow (6);

    vbtest::ChooserScript chooser;
    chooser.answer (chosenFile);
    e.openFileButton.onClick();
    ASSERT_TRUE (vbtest::pumpUntil ([&] { return ! e.openingFiles; }, 10000));
    EXPECT_EQ (box (0, 5)[IDs::filePath].toString(), chosenFile.getFullPathName());
    EXPECT_EQ (box (1, 5)[IDs::filePath].toString(), otherFile.getFullPathName()) << "box 70 keeps its sample";
    EXPECT_NEAR (player.getSampleLength (6), 1.6 * 44100.0, 441.0);
    EXPECT_NEAR (player.getSampleLength (70), 2.4 * 44100.0, 441.0);
}

// Numbers a damaged project may hold, shown in both editors as they stand in a box (the knobs take
// the ends of their ranges and paint without crashing), and what the document normaliser makes of
// them when a project or a state is loaded.
TEST_F (BoxEditorTest, DamagedNumbersShowAtTheKnobsEndsAndAreRangeCheckedWhenLoaded)
{
    struct Case
    {
        const char* key;
        const char* value;
        int sampleKnob, loopKnob; // what the knob of the key shows in each editor
        double normalised;
    };
    const Case cases[] = {
        { "vol", "1e9", 200, 200, 200.0 },
        { "vol", "-2147483648", 0, 0, 0.0 },
        { "vol", "1e12", 200, 200, 200.0 },
        { "pan", "-1e9", -100, -100, -100.0 },
        { "tempoRatio", "1e-9", 200, 200, 0.1 },
        { "tempoRatio", "1e9", 50, 50, 10.0 },
        { "transpose", "1e9", 12, 12, 12.499 },
        { "transpose", "-1e30", -12, -12, -12.499 },
        { "obpm", "1e9", 100, 200, 999.0 },
        { "hpf", "-5", 20, 20, 20.0 },
        { "lpf", "0", 20, 20, 20.0 },
        { "lpf", "1e9", 20000, 20000, 20000.0 },
    };
    const auto knobOf = [] (BoxEditorControls& e, const juce::String& key) -> tq::Knob&
    {
        if (key == "vol") return e.volumeKnob;
        if (key == "pan") return e.panKnob;
        if (key == "transpose") return e.transposeKnob;
        if (key == "hpf") return e.highPassKnob;
        if (key == "lpf") return e.lowPassKnob;
        return e.tempoKnob;
    };
    for (const auto& c : cases)
    {
        const juce::String entry = juce::String (", \"") + c.key + "\": " + c.value + "}";
        SCOPED_TRACE (entry);
        const auto sampleBox = R"({"type": 5, "id": 6, "name": "Damaged")" + entry;
        const auto loopBox = R"({"type": 6, "id": 7, "name": "Damaged", "bpm": 120, "length": 4)" + entry;
        setBox (0, 5, sampleBox);
        setBox (0, 6, loopBox);

        press (5);
        ASSERT_EQ (panel.getVisibleEditor(), &panel.sampleEditor);
        EXPECT_EQ (knobOf (panel.sampleEditor, c.key).value, c.sampleKnob);
        vbtest::snapshot (panel);
        press (6);
        ASSERT_EQ (panel.getVisibleEditor(), &panel.loopEditor);
        EXPECT_EQ (knobOf (panel.loopEditor, c.key).value, c.loopKnob);
        vbtest::snapshot (panel);

        for (const auto& text : { sampleBox, loopBox })
        {
            juce::var document;
            ASSERT_TRUE (LaunchpadData::parse ("{\"pages\": [[" + text + "]]}", document).wasOk());
            EXPECT_NEAR ((double) document[IDs::pages][0][0][juce::Identifier (c.key)], c.normalised, 1e-9) << text;
        }
    }
    press (0);
}
