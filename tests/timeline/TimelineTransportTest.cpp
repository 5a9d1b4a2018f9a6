// The arrangement's transport strip and the sample-cell pop-up, in the real editor.
#include "engine/LoopPlayerProcessor.h"
#include "timeline/TimelineViewRig.h"

using namespace vbtest;


TEST (TimelineTransport, PositionReadsBarBeatAndHundredths)
{
    const std::pair<double, const char*> cases[] {
        { 0.0, "1:1:00" }, { 2.5, "3:3:00" }, { 0.3, "1:2:19" }, { 2.0, "3:1:00" }, { 0.999, "1:4:98" }, { -1.5, "1:1:00" },
    };
    for (const auto& [bars, text] : cases)
        EXPECT_EQ (TimelinePlayer::formatPosition (bars, 4), text) << bars;
    // In 3/4 a bar holds three beats.
    EXPECT_EQ (TimelinePlayer::formatPosition (1.0 + 2.0 / 3.0, 3), "2:3:00");
}

// Positions just before a bar line read as that bar's last beat or the next bar's first, never a
// beat past the bar's end (a project reopened after a render showed "6:5:00" in 4/4), and just
// before a beat line as the beat before it.
TEST (TimelineTransport, PositionsJustBeforeABarLineReadAsItsLastBeatOrTheNextBarsFirst)
{
    struct Case
    {
        double bars;
        int beatsPerBar;
        const char* text;
    };
    const Case cases[] {
        { 5.99999999, 4, "6:4:98" }, { 5.9999999, 4, "6:4:98" }, { 6.0, 4, "7:1:00" }, { std::nextafter (6.0, 0.0), 4, "7:1:00" },
        { 5.75 - 1e-8, 4, "6:3:98" }, { 5.75, 4, "6:4:00" }, { 0.25 - 1e-8, 4, "1:1:98" },
        { 2.99999999, 3, "3:3:98" }, { 3.0, 3, "4:1:00" }, { 1.0 / 3.0 - 1e-8, 3, "1:1:98" },
        { 0.99999999, 7, "1:7:98" }, { 1.0, 7, "2:1:00" }, { 4.0 / 7.0 - 1e-8, 7, "1:4:98" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (TimelinePlayer::formatPosition (c.bars, c.beatsPerBar), juce::String (c.text)) << c.bars << " in " << c.beatsPerBar;

    // Every bar line of a long arrangement, approached from below.
    for (int beats : { 3, 4, 7 })
        for (int bar = 1; bar <= 1000; ++bar)
        {
            const auto lastBeat = juce::String (bar) + ":" + juce::String (beats) + ":98", nextBar = juce::String (bar + 1) + ":1:00";
            ASSERT_EQ (TimelinePlayer::formatPosition (bar - 1e-8, beats), lastBeat) << bar << " in " << beats;
            ASSERT_EQ (TimelinePlayer::formatPosition (std::nextafter ((double) bar, 0.0), beats), nextBar) << bar << " in " << beats;
            ASSERT_EQ (TimelinePlayer::formatPosition (bar, beats), nextBar) << bar << " in " << beats;
        }
}

TEST (TimelineTransport, FollowsTheTransportAndTheHost)
{
    TimelineViewRig rig;
    auto& player = rig.view.player;
    TransportView state;
    player.transport = [&] { return state; };

    struct Step
    {
        const char* what;
        TransportView transport;
        double host;
        bool startShown, disabled;
        const char* shown;
    };
    const Step steps[] {
        { "stopped", { false, false, 120, false, 0.0 }, 0.0, true, false, "1:1:00" },
        { "running", { false, true, 120, false, 9.0 }, 0.0, false, false, "3:2:00" },
        { "stopped again", { false, false, 120, false, 9.0 }, 0.0, true, false, "3:2:00" },
        { "a host plays", { true, false, 120, false, 0.0 }, 16.0, true, true, "5:1:00" },
        { "the host stopped", { false, false, 120, false, 0.0 }, 16.0, true, false, "1:1:00" },
    };
    for (const auto& s : steps)
    {
        state = s.transport;
        player.hostPosition.position = s.host;
        player.timerCallback();
        EXPECT_EQ (player.startBtn.isVisible(), s.startShown) << s.what;
        EXPECT_EQ (player.pauseBtn.isVisible(), ! s.startShown) << s.what;
        EXPECT_TRUE (player.stopBtn.isVisible()) << s.what;
        EXPECT_EQ (player.startBtn.disabled, s.disabled) << s.what;
        EXPECT_EQ (player.stopBtn.disabled, s.disabled) << s.what;
        EXPECT_EQ (TimelinePlayer::formatPosition (player.shownPosition, 4), s.shown) << s.what;
    }

    // A temporary start set in the bar column stays on display while the transport does not move.
    rig.mouse->click ({ 25.0f, 33.0f * 6 + 10.0f });
    EXPECT_EQ (player.shownPosition, 6.0);
    player.timerCallback();
    EXPECT_EQ (player.shownPosition, 6.0);

    // Toggle Looping writes the project's loop flag; twice returns it.
    const bool loop = rig.settings()[IDs::timelineLoop];
    player.loopBtn.onClick();
    EXPECT_EQ ((bool) rig.settings()[IDs::timelineLoop], ! loop);
    player.loopBtn.onClick();
    EXPECT_EQ ((bool) rig.settings()[IDs::timelineLoop], loop);

    // The host position arrives on the host-position bus.
    juce::AudioPlayHead::CurrentPositionInfo info;
    info.isPlaying = true;
    info.ppqPosition = 7.5;
    hostPositionBus().emit (info);
    EXPECT_EQ (player.hostPosition.load(), 7.5);
}

TEST (TimelineTransport, StartPauseAndStopDriveTheLoopPlayer)
{
    TimelineViewRig rig;
    rig.loopFromFirstBar (2);
    auto& player = rig.view.player;
    auto& loops = rig.h.processor().getLoopPlayer();

    player.startBtn.onClick();
    EXPECT_TRUE (loops.running.load());
    for (int i = 0; i < 200; ++i) // a little over two seconds: past the first bar
        rig.h.renderBlock();
    ASSERT_TRUE (pumpUntil ([&] { return player.pauseBtn.isVisible(); }, 2000));
    EXPECT_FALSE (player.startBtn.isVisible());

    rig.view.grid.timerCallback();
    const double at = rig.view.grid.playPosition;
    EXPECT_GT (at, 1.0);
    player.pauseBtn.onClick();
    EXPECT_FALSE (loops.running.load());
    EXPECT_TRUE ((bool) rig.settings()[IDs::timelineTempStartActive]);
    EXPECT_EQ ((double) rig.settings()[IDs::timelineTempStart], at);

    player.startBtn.onClick();
    player.stopBtn.onClick();
    EXPECT_FALSE (loops.running.load());
    EXPECT_FALSE ((bool) rig.settings()[IDs::timelineTempStartActive]);
    EXPECT_EQ (rig.view.grid.playPosition, 0.0);
    rig.h.renderBlock();
    player.timerCallback();
    EXPECT_EQ (TimelinePlayer::formatPosition (player.shownPosition, 4), "1:1:00");

    // With a start marker Stop goes back to it.
    rig.settings().setProperty (IDs::timelineStartActive, true, nullptr);
    rig.settings().setProperty (IDs::timelineStart, 3, nullptr);
    player.stopBtn.onClick();
    EXPECT_EQ (rig.view.grid.playPosition, 3.0);

}

TEST (TimelineSampleCell, RightButtonOpensThePopUpWhoseKnobsWriteTheCell)
{
    TimelineViewRig rig;
    rig.makeSample (3);
    rig.setSampleCell (4, 9, 3);
    auto cell = [&] { return rig.context().project[IDs::timeline][4][IDs::s][1]; };
    cell().getDynamicObject()->setProperty (IDs::v, 90);
    cell().getDynamicObject()->setProperty (IDs::s, 0.25);
    rig.validate();
    auto& popup = rig.view.sampleEditor;

    // Before its first showing the pop-up reports nothing.
    popup.velocityKnob.setValue (50, true);
    EXPECT_EQ ((int) cell()[IDs::v], 90);

    rig.click (4, 10, juce::ModifierKeys::rightButtonModifier);
    auto* overlay = tq::findWidgetOverlay (rig.view);
    ASSERT_NE (overlay, nullptr);
    ASSERT_EQ (overlay->getShownComponent(), &popup);
    EXPECT_EQ (overlay->getShownRectangle().getWidth(), 153.0f);
    EXPECT_EQ (overlay->getShownRectangle().getHeight(), 69.0f);
    EXPECT_EQ (popup.velocityKnob.value, 90);
    EXPECT_EQ (popup.shiftKnob.value, 2500);
    EXPECT_EQ (popup.shiftKnob.getValueText(), "5:1:000");
    EXPECT_TRUE (rig.context().undoStack.empty()); // showing writes nothing

    struct Turn
    {
        tq::Knob* knob;
        int value;
        const juce::Identifier* key;
        juce::var stored; // void: the key is gone
    };
    const Turn turns[] {
        { &popup.velocityKnob, 64, &IDs::v, 64 },
        { &popup.velocityKnob, 100, &IDs::v, {} },
        { &popup.shiftKnob, 5000, &IDs::s, 0.5 },
        { &popup.shiftKnob, 0, &IDs::s, {} },
    };
    for (const auto& t : turns)
    {
        t.knob->setValue (t.value, true);
        EXPECT_EQ (cell()[*t.key], t.stored) << t.key->toString() << " " << t.value;
    }
    EXPECT_EQ ((int) cell()[IDs::i], 3);
    rig.validate();
    EXPECT_EQ (rig.view.grid.clipAt (4, 9).velocity, 100);

    // A click outside closes it and clears the selection.
    overlay->close();
    EXPECT_FALSE (rig.view.grid.hasSelection);

    // A left click selects without the pop-up.
    rig.click (4, 10);
    EXPECT_EQ (overlay->getShownComponent(), nullptr);
}

TEST (TimelineSampleCell, ShiftTextFollowsTheCellsBar)
{
    EditSampleContent popup;
    struct Case
    {
        int bar;
        float shift;
        const char* text;
    };
    const Case cases[] {
        { 5, 0.3f, "5:1:200" }, { 5, 0.0f, "5:0:000" }, { 5, 0.9999f, "5:3:999" },
        { 1, 0.5f, "1:2:000" }, { 12, 0.5f, "12:2:000" }, { 2, 0.2499999f, "2:0:999" },
    };
    for (const auto& c : cases)
    {
        popup.barNumber = c.bar;
        EXPECT_EQ (popup.formatShift (c.shift), c.text) << c.bar << " " << c.shift;
    }
}
