#include "common/GuiHarness.h"
#include "tqgui/themes/Themes.h"

#include <gtest/gtest.h>

// The harness itself: every later GUI test leans on these behaving like the real program.
namespace
{
// A component that records the mouse and key events it gets.
struct Recorder : juce::Component
{
    // JUCE gives keyboard focus only to components that ask for it; without this the
    // grabKeyboardFocus call in the key test would not land here.
    explicit Recorder (juce::String n) { setName (n); setWantsKeyboardFocus (true); }
    void mouseEnter (const juce::MouseEvent&) override { events.add ("enter"); }
    void mouseExit (const juce::MouseEvent&) override { events.add ("exit"); }
    // The position is relative to the component that receives the event, so the log shows local
    // coordinates, not those of the root.
    void mouseDown (const juce::MouseEvent& e) override { events.add ("down " + e.position.toString()); }
    void mouseDrag (const juce::MouseEvent& e) override { events.add ("drag " + e.position.toString()); }
    void mouseUp (const juce::MouseEvent& e) override { events.add ("up " + e.position.toString()); }
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails& w) override { events.add ("wheel " + juce::String (w.deltaY)); }
    // The key is logged before the answer is given, so a component that declines it still shows
    // that it was asked. Returning false lets the key travel on to the parent.
    bool keyPressed (const juce::KeyPress& k) override { events.add ("key " + k.getTextDescription()); return handlesKeys; }
    void paint (juce::Graphics& g) override { g.fillAll (colour); }
    juce::StringArray events;
    juce::Colour colour { juce::Colours::orange };
    bool handlesKeys = true;
};
} // namespace

TEST (EditorHarness, BuildsThePreparedProcessorAndItsRealEditor)
{
    vbtest::EditorHarness h;
    EXPECT_TRUE (h.processor().isDeviceReady());
    EXPECT_EQ (h.processor().getSampleRate(), 44100.0);
    EXPECT_EQ (h.processor().getBlockSize(), 512);
    // Compares addresses: the harness must hold the very editor the processor regards as its
    // active one, not a second one beside it.
    EXPECT_EQ (h.processor().getActiveEditor(), &h.editor());
    EXPECT_TRUE (h.userFolder().isDirectory());
    EXPECT_TRUE (h.userFolder().getFullPathName().contains ("velbrook-test-"));
    EXPECT_GT (h.editor().getWidth(), 0);
    EXPECT_GT (h.editor().getHeight(), 0);
    EXPECT_TRUE (h.waitForStartupLoad());

    // A picture of the editor lands where reviewers look for it, readable as a PNG of its size.
    auto image = vbtest::saveSnapshot (h.editor(), "editor", "harness-editor");
    const auto file = vbtest::snapshotFile ("editor", "harness-editor");
    // Stops here if nothing was written, since a missing file would decode to an empty image and
    // the checks below would only repeat that failure.
    ASSERT_TRUE (file.existsAsFile());
    EXPECT_TRUE (file.getFullPathName().contains ("/snapshots/editor/"));
    auto loaded = juce::ImageFileFormat::loadFrom (file);
    EXPECT_EQ (loaded.getWidth(), h.editor().getWidth());
    // The expected colour comes from the picture in memory, so the check holds under whichever
    // theme is active.
    EXPECT_EQ (vbtest::colourAt (loaded, 3, 3), vbtest::colourAt (image, 3, 3));

    // At scale 2 the picture doubles.
    EXPECT_EQ (vbtest::snapshot (h.editor(), 2.0f).getWidth(), 2 * h.editor().getWidth());
}

TEST (EditorHarness, MouseFollowsTheFrameworkDispatch)
{
    Recorder root ("root"), child ("child");
    root.setBounds (0, 0, 100, 100);
    // The child covers 50 to 89 on both axes, so root point (60, 60) is (10, 10) inside it, and
    // (95, 70) lies just past its right edge.
    child.setBounds (50, 50, 40, 40);
    root.addAndMakeVisible (child);
    root.setVisible (true);
    vbtest::Mouse mouse (root);

    mouse.moveTo ({ 10, 10 });
    mouse.moveTo ({ 60, 60 });
    // Moving onto a child counts as leaving the parent, hence the root's exit although the pointer
    // is still within its bounds.
    EXPECT_EQ (root.events, juce::StringArray ({ "enter", "exit" }));
    EXPECT_EQ (mouse.componentUnderPointer(), &child);

    // Press inside the child, drag out of it and release outside: the pressed child gets it all, in
    // its own coordinates, and only then does the pointer pass to the root.
    mouse.press ({ 60, 60 });
    mouse.dragTo ({ 95, 70 });
    mouse.release ({ 20, 20 });
    // Root points minus the child's origin (50, 50): the drag to (95, 70) reads 45, 20 and the
    // release at (20, 20) reads -30, -30.
    EXPECT_EQ (child.events, juce::StringArray ({ "enter", "down 10, 10", "drag 45, 20", "drag -30, -30", "up -30, -30", "exit" }));
    EXPECT_EQ (mouse.componentUnderPointer(), &root);

    // A child that lets clicks through is skipped; hidden children are not hit.
    child.setInterceptsMouseClicks (false, false);
    EXPECT_EQ (mouse.componentAt ({ 60, 60 }), &root);
    // Clicks are switched on again before the child is hidden, so the next check depends on
    // visibility alone.
    child.setInterceptsMouseClicks (true, true);
    child.setVisible (false);
    EXPECT_EQ (mouse.componentAt ({ 60, 60 }), &root);
    child.setVisible (true);

    // Wheel moves go to the component under the pointer.
    mouse.wheel ({ 70, 70 }, -0.5f);
    // Only the last entry is compared, so an enter logged as the pointer returns to the child does
    // not matter.
    EXPECT_EQ (child.events[child.events.size() - 1], "wheel -0.5");
}

TEST (EditorHarness, KeysGoToTheFocusedComponentThenUpItsParents)
{
    vbtest::EditorHarness h;
    // JUCE focuses only components that are showing, so the editor needs a window, and both
    // recorders must be inside it, before the focus is grabbed.
    h.showOnDesktop();
    Recorder outer ("outer"), inner ("inner");
    outer.setBounds (0, 0, 50, 50);
    inner.setBounds (0, 0, 20, 20);
    outer.addAndMakeVisible (inner);
    h.editor().addAndMakeVisible (outer);

    inner.grabKeyboardFocus();
    inner.handlesKeys = false;
    // The inner recorder declines and the outer one accepts, so the press counts as handled and
    // both logs hold it once.
    EXPECT_TRUE (vbtest::pressKey (h.editor(), juce::KeyPress ('a')));
    EXPECT_EQ (inner.events, juce::StringArray ({ "key A" }));
    EXPECT_EQ (outer.events, juce::StringArray ({ "key A" }));

    outer.handlesKeys = false;
    // With both recorders declining, false also shows that nothing further up takes Escape.
    EXPECT_FALSE (vbtest::pressKey (h.editor(), juce::KeyPress (juce::KeyPress::escapeKey)));
    // The editor keeps only a pointer to this stack object, which is destroyed before the harness
    // is.
    h.editor().removeChildComponent (&outer);
}

TEST (EditorHarness, ChooserScriptAnswersChoosersInOrder)
{
    vbtest::TempFolder folder;
    const auto chosen = folder / "a.vbk";
    vbtest::ChooserScript script;
    // Answers are queued before any chooser is launched: the first launch takes the file, the
    // second the cancellation. The file is never created, so an answer need not exist on disk.
    script.answer (chosen);
    script.cancelNext();

    std::vector<juce::Array<juce::File>> results;
    platform::launchFileChooser ({ "Open Project", folder.get(), "*.vbk" }, [&] (const juce::Array<juce::File>& f) { results.push_back (f); });
    platform::launchFileChooser ({ "Open Project", folder.get(), "*.vbk" }, [&] (const juce::Array<juce::File>& f) { results.push_back (f); });
    EXPECT_TRUE (results.empty()) << "answers come later, as from the system's chooser";
    ASSERT_TRUE (vbtest::pumpUntil ([&] { return results.size() == 2; }));
    EXPECT_EQ (results[0], juce::Array<juce::File> { chosen });
    // A cancelled chooser still calls back, with an empty list; that is why the wait above can
    // count two results.
    EXPECT_TRUE (results[1].isEmpty());
    ASSERT_EQ (script.requests.size(), 2u);
    EXPECT_EQ (script.requests[0].title, "Open Project");
    EXPECT_EQ (script.requests[0].filePatterns, "*.vbk");
}

TEST (EditorHarness, LauncherOpensOnlyAudioFilesAndHttpsAddresses)
{
    vbtest::TempFolder folder;
    const auto audio = folder / "kick.wav";
    ASSERT_TRUE (vbtest::writeAudioFile (audio, 44100.0, 1, 100, vbtest::sine (440.0, 44100.0)));
    // The name ends like an audio file's, so a test of the extension alone would let it through.
    const auto script = folder / "run.wav";
    script.replaceWithText ("#!/bin/sh\n");
    script.setExecutePermission (true);
    const auto text = folder / "notes.txt";
    text.replaceWithText ("x");

    vbtest::LaunchRecorder launcher;
    EXPECT_TRUE (platform::openFile (audio));
    EXPECT_FALSE (platform::openFile (script)) << "executable";
    EXPECT_FALSE (platform::openFile (text)) << "not audio";
    EXPECT_FALSE (platform::openFile (folder / "missing.wav"));
    EXPECT_FALSE (platform::openFile (folder.get())) << "a folder";
    EXPECT_TRUE (platform::openWebPage ("https://velbrook.example/help"));
    EXPECT_FALSE (platform::openWebPage ("http://velbrook.example/help"));
    EXPECT_FALSE (platform::openWebPage ("https://velbrook.example/a b"));
    EXPECT_FALSE (platform::openWebPage ("file:///etc/passwd"));

    // Nine calls were made and two accepted; the refused ones must leave no entry. The assertion
    // also guards the indexing below.
    ASSERT_EQ (launcher.launches.size(), 2u);
    EXPECT_EQ (launcher.launches[0].kind, platform::LaunchKind::file);
    EXPECT_EQ (launcher.launches[0].target, audio.getFullPathName());
    EXPECT_EQ (launcher.launches[1].kind, platform::LaunchKind::webPage);
    EXPECT_EQ (launcher.launches[1].target, "https://velbrook.example/help");
}

TEST (EditorHarness, PumpRunsTimersAndThemeScopeRestoresTheTheme)
{
    struct Ticker : juce::Timer { int ticks = 0; void timerCallback() override { ++ticks; } } ticker;
    ticker.startTimer (10);
    // Three ticks need about 30 ms; the 2000 ms limit leaves room for a slow machine.
    EXPECT_TRUE (vbtest::pumpUntil ([&] { return ticker.ticks >= 3; }, 2000));
    ticker.stopTimer();

    const auto before = tq::Themes::getInstance().theme->name;
    {
        // Picks a theme other than the current one, otherwise the inequality below would fail
        // whenever the test started in the chosen theme.
        vbtest::ThemeScope scope (before == "Dark" ? "Light" : "Dark");
        EXPECT_NE (tq::Themes::getInstance().theme->name, before);
    }
    EXPECT_EQ (tq::Themes::getInstance().theme->name, before);
}
