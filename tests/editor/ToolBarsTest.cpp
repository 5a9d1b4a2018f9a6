#include "common/GuiHarness.h"
#include "editor/LeftToolbarEditor.h"
#include "editor/MasterVolEditor.h"
#include "editor/PlayerEditor.h"
#include "editor/TempoEditor.h"
#include "editor/ToolBarPanel.h"
#include "engine/KrAudioProcessor.h"
#include "engine/SamplePlayerProcessor.h"
#include "model/Context.h"
#include "model/Events.h"
#include "model/Identifiers.h"
#include "model/LaunchpadData.h"

#include "engine/LoopPlayerProcessor.h"

#include <gtest/gtest.h>
#include <atomic>
#include <functional>
#include <map>
#include <thread>

// The four tool bars, each built on its own on a real processor, with a fake transport where the
// loop player's audio-thread state would otherwise have to be produced by playing.
namespace
{
struct ModalLog
{
    explicit ModalLog (Context& c) : context (c)
    {
        id = context.modalBus.subscribe ([this] (ModalTypes t, juce::var payload)
                                         {
                                             types.push_back (t);
                                             payloads.push_back (payload);
                                         });
    }
    ~ModalLog() { context.modalBus.unsubscribe (id); }
    Context& context;
    int id = -1;
    std::vector<ModalTypes> types;
    std::vector<juce::var> payloads;
};

struct PlayerLog
{
    PlayerLog() { id = playerBus().subscribe ([this] (PlayerEvent& e) { kinds.push_back (e.kind); }); }
    ~PlayerLog() { playerBus().unsubscribe (id); }
    int id = -1;
    std::vector<int> kinds;
};

// A loop box at box number n (1-512) recorded at the given tempo.
void putLoop (Context& context, int n, int bpm, bool error = false)
{
    auto box = juce::var (new juce::DynamicObject());
    box.getDynamicObject()->setProperty (IDs::type, (int) LaunchpadData::BoxType::loop);
    box.getDynamicObject()->setProperty (IDs::bpm, bpm);
    box.getDynamicObject()->setProperty (IDs::filePath, "/tmp/loop" + juce::String (n) + ".wav");
    box.getDynamicObject()->setProperty (IDs::error, error);
    auto* page = context.project[IDs::pages][(n - 1) / 64].getArray();
    page->set ((n - 1) % 64, box);
}

// A real processor without an editor (whose file handler would act on the commands the bars emit),
// with the shared theme registry put back at scope end.
struct Rig
{
    explicit Rig (juce::AudioProcessor::WrapperType type = juce::AudioProcessor::wrapperType_VST3) : owned (type) {}
    KrAudioProcessor& processor() { return *owned; }
    Context& context() { return owned.context(); }
    juce::ValueTree& settings() { return owned.settings(); }
    void setTheme (const juce::String& name) { owned->setTheme (name); }

    vbtest::ThemeScope themeScope;
    vbtest::ProcessorUnderTest owned;
};

template <typename Bar>
void place (Bar& bar, int w, int h)
{
    bar.setBounds (0, 0, w, h);
    bar.setVisible (true);
    bar.stopTimer(); // the tests drive the ticks
}
} // namespace

//==============================================================================
// Tempo bar

TEST (TempoBar, TapTempoTimesTheTapsWithItsClockAndClampsTheResult)
{
    Rig h;
    TempoEditor bar (h.processor());
    place (bar, 135, 29);
    double now = 100000.0;
    bar.clock = [&now] { return now; };
    h.settings().setProperty (IDs::bpm, 100, nullptr);
    bar.timerCallback();
    ASSERT_EQ (bar.bpmField.getText(), "100");

    auto tapEvery = [&] (int count, double gapMs)
    {
        for (int i = 0; i < count; ++i)
        {
            now += gapMs;
            bar.tapBtn.onClick();
        }
    };
    tapEvery (3, 500.0);
    EXPECT_EQ ((int) h.settings()[IDs::bpm], 100); // three taps show nothing
    tapEvery (1, 500.0);
    EXPECT_EQ ((int) h.settings()[IDs::bpm], 120);
    EXPECT_EQ (bar.bpmField.getText(), "120");

    // A pause over 2 s starts a new series: three taps at 400 ms change nothing, the fourth gives 150.
    tapEvery (1, 2500.0);
    tapEvery (2, 400.0);
    EXPECT_EQ ((int) h.settings()[IDs::bpm], 120);
    tapEvery (1, 400.0);
    EXPECT_EQ ((int) h.settings()[IDs::bpm], 150);

    // Only the last 8 taps count: after 8 taps at 600 ms the old 400 ms gaps are gone.
    tapEvery (8, 600.0);
    EXPECT_EQ ((int) h.settings()[IDs::bpm], 100);

    // Too fast and too slow are clamped before anything is written.
    tapEvery (1, 2500.0);
    tapEvery (4, 250.0);
    EXPECT_EQ ((int) h.settings()[IDs::bpm], 200);
    tapEvery (1, 2500.0);
    tapEvery (4, 1990.0); // 30 BPM
    EXPECT_EQ ((int) h.settings()[IDs::bpm], 40);
}

TEST (TempoBar, CommitStepsAndTheirLimits)
{
    Rig h;
    TempoEditor bar (h.processor());
    place (bar, 135, 29);
    TransportView transport;
    bar.readTransport = [&] { return transport; };
    h.settings().setProperty (IDs::bpm, 120, nullptr);
    bar.timerCallback();

    struct Case { juce::String typed; int stored; juce::String shown; };
    for (const auto& c : { Case { "250", 120, "120" }, Case { "45", 45, "45" }, Case { "", 45, "45" },
                           Case { "39", 45, "45" }, Case { "200", 200, "200" } })
    {
        bar.bpmField.editor.setText (c.typed, false);
        bar.bpmField.onReturnKey();
        EXPECT_EQ ((int) h.settings()[IDs::bpm], c.stored) << c.typed;
        EXPECT_EQ (bar.bpmField.getText(), c.shown) << c.typed;
    }

    bar.incBtn.onClick(); // at 200
    EXPECT_EQ ((int) h.settings()[IDs::bpm], 200);
    bar.decBtn.onClick();
    EXPECT_EQ ((int) h.settings()[IDs::bpm], 199);
    h.settings().setProperty (IDs::bpm, 40, nullptr);
    bar.timerCallback();
    bar.decBtn.onClick();
    EXPECT_EQ ((int) h.settings()[IDs::bpm], 40);
    bar.incBtn.onClick();
    EXPECT_EQ ((int) h.settings()[IDs::bpm], 41);

    // While the project plays the steps do nothing.
    transport.running = true;
    transport.tempo = 41;
    bar.timerCallback();
    bar.incBtn.onClick();
    EXPECT_EQ ((int) h.settings()[IDs::bpm], 41);
    EXPECT_TRUE (bar.incBtn.autoRepeat && bar.incBtn.triggerOnMouseDown && bar.tapBtn.triggerOnMouseDown);
}

TEST (TempoBar, ApplyAsksThenHasTheGridConvertEveryMismatchedLoop)
{
    Rig h;
    TempoEditor bar (h.processor());
    place (bar, 135, 29);
    TransportView transport;
    bar.readTransport = [&] { return transport; };
    juce::StringArray alerts;
    std::vector<std::pair<juce::String, std::function<void (bool)>>> questions;
    h.processor().alert = [&] (juce::String title, juce::String message) { alerts.add (title + ": " + message); };
    h.processor().confirm = [&] (juce::String title, juce::String message, juce::String confirmText,
                                 std::function<void (bool)> result)
    { questions.push_back ({ title + ": " + message + " [" + confirmText + "]", result }); };

    h.settings().setProperty (IDs::bpm, 120, nullptr);
    bar.timerCallback();
    EXPECT_FALSE (bar.applyBtn.isVisible()); // no loops
    auto noLoops = vbtest::saveSnapshot (bar, "editor", "tempo-bar-bpm-label");

    putLoop (h.context(), 3, 120);
    putLoop (h.context(), 70, 90, true); // a box in error is not counted
    putLoop (h.context(), 512, 100);
    EXPECT_EQ (bar.countMismatchedLoops (120), 1);
    EXPECT_EQ (bar.countMismatchedLoops (100), 1);
    EXPECT_EQ (bar.countMismatchedLoops (90), 2);
    EXPECT_EQ (bar.countMismatchedLoops (300), 0);
    bar.updateApplyButton();
    EXPECT_TRUE (bar.applyBtn.isVisible());
    vbtest::saveSnapshot (bar, "editor", "tempo-bar-apply");

    bar.applyBtn.onClick();
    ASSERT_EQ (questions.size(), 1u);
    EXPECT_EQ (questions[0].first, "Apply Tempo: Are you sure you want to change the tempo of 1 loop in the project? [Apply]");
    questions[0].second (false); // cancel: nothing
    EXPECT_TRUE (bar.applyBtn.isVisible());

    bar.bpmField.editor.setText ("90", false);
    bar.applyBtn.onClick();
    ASSERT_EQ (questions.size(), 2u);
    EXPECT_EQ (questions[1].first, "Apply Tempo: Are you sure you want to change the tempo of 2 loops in the project? [Apply]");

    h.settings().setProperty (IDs::boxEdited, true, nullptr);
    ModalLog log (h.context());
    questions[1].second (true);
    EXPECT_FALSE (bar.applyBtn.isVisible()); // hidden at once
    ASSERT_EQ (log.types.size(), 1u);
    EXPECT_EQ (log.types[0], ModalTypes::hideBoxEditor); // the open editors close first
    ASSERT_TRUE (vbtest::pumpUntil ([&] { return log.types.size() >= 2; }, 2000));
    EXPECT_EQ (log.types[1], ModalTypes::launchpadCommand);
    EXPECT_EQ (getLaunchpadCommandCode (log.payloads[1]), (int) LaunchpadCommand::convertTempoAll);

    // An out-of-range entry and a playing project are refused with their alerts.
    bar.bpmField.editor.setText ("20", false);
    bar.applyBtn.onClick();
    transport.running = true;
    bar.timerCallback();
    bar.applyBtn.onClick();
    EXPECT_EQ (alerts.joinIntoString ("|"), "Invalid BPM: Please enter BPM between 40 and 200.|"
                                            "Warning: Cannot apply changes while the project is playing.");
    EXPECT_EQ (questions.size(), 2u);
}

TEST (TempoBar, ApplyWaitingForItsDelayDoesNothingOnceTheBarIsGone)
{
    Rig h;
    ModalLog log (h.context());
    {
        TempoEditor bar (h.processor());
        bar.applyBpmChange();
    }
    vbtest::pumpMessages (100);
    EXPECT_TRUE (log.types.empty());
}

TEST (TempoBar, DisplayStatesFollowTheTransport)
{
    for (const auto& themeName : vbtest::themeNames())
    {
        Rig h;
        h.setTheme (themeName);
        TempoEditor bar (h.processor());
        place (bar, 135, 29);
        TransportView transport;
        bar.readTransport = [&] { return transport; };
        h.settings().setProperty (IDs::bpm, 120, nullptr);

        EXPECT_EQ (bar.bpmField.getText(), ""); // empty until the first tick
        bar.timerCallback();
        EXPECT_EQ (bar.getDisplayState(), 1); // the first tempo never flashes
        EXPECT_FALSE (bar.isBlinkOn());
        EXPECT_EQ (bar.bpmField.getText(), "120");
        vbtest::saveSnapshot (bar, "editor", "tempo-bar-normal-" + themeName);

        // Playing at another tempo: "Tempo" / "Change" for 26 ticks, two on, two off.
        transport.running = true;
        transport.tempo = 128;
        juce::String phases;
        for (int tick = 0; tick < 30; ++tick)
        {
            bar.timerCallback();
            phases << (bar.getDisplayState() == 3 ? (bar.isBlinkOn() ? "1" : "0") : "-");
            if (tick == 0)
                vbtest::saveSnapshot (bar, "editor", "tempo-bar-change-" + themeName);
        }
        // The changed tempo shows at once; the phase is on while bit 1 of the tick count is clear.
        EXPECT_EQ (phases, "1001100110011001100110011-----");
        EXPECT_EQ (bar.bpmField.getText(), "128");

        // A host at another tempo: the controls hide and "Tempo Mismatch!!!" flashes.
        transport.running = false;
        transport.hostPlaying = true;
        transport.tempoMismatch = true;
        bar.timerCallback();
        EXPECT_EQ (bar.getDisplayState(), 2);
        EXPECT_FALSE (bar.bpmField.isVisible());
        EXPECT_FALSE (bar.tapBtn.isVisible());
        EXPECT_FALSE (bar.incBtn.isVisible());
        auto mismatch = vbtest::saveSnapshot (bar, "editor", "tempo-bar-mismatch-" + themeName);
        // The field is covered with the panel colour (the text itself is for people to look at).
        EXPECT_TRUE (vbtest::nearColour (mismatch.getPixelAt (40, 5), h.processor().currentTheme->colors[58]))
            << vbtest::colourAt (mismatch, 40, 5);

        // Playback stops: back to normal with the controls shown and the project tempo.
        transport.hostPlaying = false;
        transport.tempoMismatch = false;
        bar.timerCallback();
        EXPECT_EQ (bar.getDisplayState(), 1);
        EXPECT_TRUE (bar.bpmField.isVisible());
        EXPECT_TRUE (bar.tapBtn.isVisible());
        EXPECT_EQ (bar.bpmField.getText(), "120");
    }
}

//==============================================================================
// Tool bar panel

// The panel behind a bar's moving parts is copied from a picture kept of it: wherever it is copied,
// the pixels are those of painting the panel, in either theme; where the bar does not lie on whole
// pixels the panel is painted as it always was.
TEST (ToolBarPanel, TheKeptPanelGivesThePaintedPanelsPixels)
{
    Rig h;
    juce::Component bar;
    bar.setSize (125, 29);
    struct Case
    {
        const char* name;
        float scale;
        juce::Point<float> at; // the bar's top-left corner in the target's pixels
        bool clipWithHole;
        bool copied;
    };
    const Case cases[] = {
        { "100 %", 1.0f, { 0.0f, 0.0f }, false, true },
        { "100 %, placed, a clip with a hole", 1.0f, { 7.0f, 3.0f }, true, true },
        { "200 %, placed, a clip with a hole", 2.0f, { 4.0f, 2.0f }, true, true },
        { "150 %: its edges cut pixels", 1.5f, { 4.0f, 2.0f }, true, false },
        { "100 %, between pixels", 1.0f, { 4.5f, 2.0f }, false, false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ToolBarPanelBackground panel;
        for (const auto* theme : { "Light", "Dark", "Light" })
        {
            SCOPED_TRACE (theme);
            h.setTheme (theme);
            const auto& colours = *h.processor().currentTheme;
            auto paint = [&] (const std::function<void (juce::Graphics&)>& draw)
            {
                juce::Image image (juce::Image::ARGB, 260, 64, false);
                image.clear (image.getBounds(), juce::Colours::magenta);
                juce::Graphics g (image);
                if (c.clipWithHole)
                {
                    g.reduceClipRegion (juce::Rectangle<int> (2, 1, 180, 50));
                    g.excludeClipRegion ({ 30, 10, 20, 8 });
                }
                g.addTransform (juce::AffineTransform::scale (c.scale).translated (c.at));
                g.reduceClipRegion (bar.getLocalBounds()); // as a component is painted
                draw (g);
                return image;
            };
            const auto painted = paint ([&] (juce::Graphics& g) { paintToolBarPanel (g, bar, colours); });
            const auto first = paint ([&] (juce::Graphics& g) { panel.paint (g, bar, colours); });
            EXPECT_EQ (panel.lastPaintCopied(), c.copied);
            const auto again = paint ([&] (juce::Graphics& g) { panel.paint (g, bar, colours); });
            EXPECT_EQ (panel.lastPaintCopied(), c.copied);
            // A fill cut by the clip's edge can come out a step darker along that edge when painted
            // (the renderer's own arithmetic); the copy has no such seam.
            EXPECT_TRUE (vbtest::samePixels (first, painted, 1));
            EXPECT_TRUE (vbtest::samePixels (again, painted, 1));
        }
    }
}

//==============================================================================
// Player bar

TEST (PlayerBar, RingFollowsTheOwnClockAndTheHostWhoseControlDisablesTheButtons)
{
    Rig h;
    PlayerEditor bar (h.processor());
    place (bar, 125, 29);
    TransportView transport;
    bar.readTransport = [&] { return transport; };
    PlayerLog players;
    ModalLog modal (h.context());

    EXPECT_TRUE (bar.playButton.isVisible());
    EXPECT_FALSE (bar.stopButton.isVisible());
    EXPECT_EQ (bar.modeButton.text, "Session");
    bar.playButton.onClick();
    ASSERT_FALSE (players.kinds.empty());
    EXPECT_EQ (players.kinds.front(), (int) PlayerEvent::play); // the loop player answers with its own notices
    ASSERT_EQ (modal.types, std::vector<ModalTypes> { ModalTypes::refreshViews });
    vbtest::saveSnapshot (bar, "editor", "player-bar-stopped");

    // The own transport: the ring runs a sixty-fourth note behind.
    transport.running = true;
    transport.beatPosition = 2.5;
    bar.timerCallback();
    EXPECT_FALSE (bar.isPlayShown());
    EXPECT_TRUE (bar.stopButton.isVisible());
    EXPECT_DOUBLE_EQ (bar.getRingPosition(), 2.4375);
    EXPECT_EQ (bar.getLastRepaintArea(), juce::Rectangle<int> (0, 0, 32, 29));
    auto running = vbtest::saveSnapshot (bar, "editor", "player-bar-running");
    EXPECT_TRUE (vbtest::nearColour (running.getPixelAt (15, 4), h.processor().currentTheme->accentColor(), 40))
        << vbtest::colourAt (running, 15, 4);
    // Just past a bar line the arc is only its first mark, and it shows.
    transport.beatPosition = 4.0625 + 0.0005;
    bar.timerCallback();
    const auto barStart = vbtest::saveSnapshot (bar, "editor", "player-bar-bar-start");
    EXPECT_TRUE (vbtest::nearColour (barStart.getPixelAt (15, 4), h.processor().currentTheme->accentColor(), 40))
        << vbtest::colourAt (barStart, 15, 4);
    transport.beatPosition += 5e-7; // below 1e-6: nothing repaints
    bar.timerCallback();
    EXPECT_TRUE (bar.getLastRepaintArea().isEmpty());
    bar.stopButton.onClick();
    EXPECT_EQ (players.kinds.back(), (int) PlayerEvent::stop);

    // The host plays: its position comes over the host-position bus, the bar length from the time
    // signature's mirror, and the buttons are disabled whatever the own transport does.
    h.settings().setProperty (IDs::offsetSteps, 2.0, nullptr);
    h.context().timeSigNumerator = 3;
    juce::AudioPlayHead::CurrentPositionInfo info;
    info.isPlaying = true;
    info.ppqPosition = 7.0;
    hostPositionBus().emit (info);
    EXPECT_DOUBLE_EQ (bar.getHostPosition(), 7.0);
    EXPECT_DOUBLE_EQ (bar.getBeatsPerBar(), 3.0);
    transport.hostPlaying = true;
    bar.timerCallback();
    EXPECT_TRUE (bar.areButtonsDisabled());
    EXPECT_TRUE (bar.playButton.disabled && bar.stopButton.disabled);
    EXPECT_DOUBLE_EQ (bar.getRingPosition(), 6.5); // offsetSteps sixteenths behind
    vbtest::saveSnapshot (bar, "editor", "player-bar-host");

    // A stopped host's position is ignored; a numerator of 0 still gives a bar of one beat.
    info.isPlaying = false;
    info.ppqPosition = 9.0;
    hostPositionBus().emit (info);
    EXPECT_DOUBLE_EQ (bar.getHostPosition(), 7.0);
    h.context().timeSigNumerator = 0;
    info.isPlaying = true;
    hostPositionBus().emit (info);
    EXPECT_DOUBLE_EQ (bar.getBeatsPerBar(), 1.0);

    transport.hostPlaying = false;
    transport.running = false;
    bar.timerCallback();
    EXPECT_FALSE (bar.areButtonsDisabled());
    EXPECT_FALSE (bar.playButton.disabled);
    EXPECT_TRUE (bar.playButton.isVisible());

    // The mode button follows the arrangement flag and never acts.
    h.settings().setProperty (IDs::timelineActive, true, nullptr);
    bar.timerCallback();
    EXPECT_EQ (bar.modeButton.text, "Arrangement");
    EXPECT_TRUE (bar.modeButton.active);
    EXPECT_FALSE ((bool) bar.modeButton.onClick);
}

TEST (PlayerBar, TheRingsArcFilledFromItsOutlineCoversWhatItsStrokeCovers)
{
    // The ring's arc is filled from an outline worked out directly; a square-ended stroke of the arc
    // is what it stands for. Every step round, at the scales the editor is shown at. The stroker bends
    // its sides round the joints between the arc's chords where the outline follows the circle: the
    // two edges part by a few hundredths of a pixel, which shades an edge pixel by up to 13 in 255.
    // An end squared the wrong way, a missing end or an arc of the wrong length shades whole pixels.
    const juce::Point<float> centre (15.5f, 14.5f);
    const float radius = 11.0f, width = 4.07f;
    for (const float scale : { 1.0f, 1.25f, 1.5f, 2.0f })
        for (int step = 1; step <= 180; ++step)
        {
            const float fraction = (float) step / 180.0f;
            auto paint = [&] (const std::function<void (juce::Graphics&)>& draw)
            {
                juce::Image image (juce::Image::RGB, (int) std::ceil (32.0f * scale), (int) std::ceil (30.0f * scale), true);
                juce::Graphics g (image);
                g.addTransform (juce::AffineTransform::scale (scale));
                g.setColour (juce::Colours::white); // on black: each pixel's channels are its coverage
                draw (g);
                return image;
            };
            const auto stroked = paint ([&] (juce::Graphics& g)
            {
                juce::Path arc;
                arc.addCentredArc (centre.x, centre.y, radius, radius, 0.0f, 0.0f, fraction * juce::MathConstants<float>::twoPi, true);
                g.strokePath (arc, juce::PathStrokeType (width, juce::PathStrokeType::curved, juce::PathStrokeType::square));
            });
            const auto filled = paint ([&] (juce::Graphics& g) { g.fillPath (PlayerEditor::arcOutline (centre, radius, width, fraction)); });
            ASSERT_TRUE (vbtest::samePixels (stroked, filled, 13)) << "scale " << scale << ", step " << step;
        }
}

TEST (PlayerBar, TheHostPositionSubscriptionEndsWithTheBar)
{
    Rig h;
    const int before = hostPositionBus().getNumSubscribers();
    {
        PlayerEditor bar (h.processor());
        EXPECT_EQ (hostPositionBus().getNumSubscribers(), before + 1);
    }
    EXPECT_EQ (hostPositionBus().getNumSubscribers(), before);
}

//==============================================================================
// Master volume

TEST (MasterVolume, MetersSmoothTheirPeaksAndLatchClipping)
{
    for (const auto& themeName : vbtest::themeNames())
    {
        Rig h;
        h.setTheme (themeName);
        MasterVolEditor bar (h.processor());
        place (bar, 100, 34);
        float left = 0.0f, right = 0.0f;
        bar.readPeaks = [&] { return std::make_pair (left, right); };
        EXPECT_EQ (bar.volKnob.value, 100); // missing setting: 100 %
        vbtest::saveSnapshot (bar, "editor", "master-volume-silent-" + themeName);

        left = 0.5f;
        bar.timerCallback();
        EXPECT_FLOAT_EQ (bar.getLevelLeft(), 0.4f); // attack 0.8
        EXPECT_FLOAT_EQ (bar.getLevelRight(), 0.0f);
        left = 0.0f;
        bar.timerCallback();
        EXPECT_FLOAT_EQ (bar.getLevelLeft(), 0.4f * 0.92f);
        // Only the bar that changed is repainted, never the knob.
        ASSERT_EQ (bar.getLastTickRepaint().getNumRectangles(), 1);
        EXPECT_EQ (bar.getLastTickRepaint().getRectangle (0), bar.meterArea (false));
        EXPECT_FALSE (bar.getLastTickRepaint().intersects (bar.volKnob.getBounds()));

        left = 1.6f;
        right = 1.0f;
        bar.timerCallback();
        EXPECT_TRUE (bar.isClipLeft());
        EXPECT_TRUE (bar.isClipRight());
        EXPECT_LE (bar.getLevelLeft(), 1.5f);
        auto clipped = vbtest::saveSnapshot (bar, "editor", "master-volume-clipped-" + themeName);
        const auto light = bar.meterArea (false);
        EXPECT_EQ (vbtest::colourAt (clipped, light.getX() + 2, light.getY() + 1), "0xffff0000");
        EXPECT_EQ (vbtest::colourAt (clipped, light.getX() + 2, 9), "0xffff3333");                   // full bar: red at the top
        EXPECT_EQ (vbtest::colourAt (clipped, light.getX() + 2, light.getBottom() - 1), "0xff00cc44"); // green at the bottom

        // The lights stay after the signal drops, until the user clicks on them.
        left = right = 0.0f;
        for (int i = 0; i < 60; ++i)
            bar.timerCallback();
        EXPECT_TRUE (bar.isClipLeft());
        EXPECT_TRUE (bar.getLastTickRepaint().isEmpty() || bar.getLevelLeft() > 0.0f);
        vbtest::Mouse mouse (bar);
        mouse.click (bar.volKnob.getBounds().getCentre().toFloat() + juce::Point<float> (0, 0)); // the knob: not the lights
        EXPECT_TRUE (bar.isClipLeft());
        mouse.click ({ (float) light.getX() + 1.0f, (float) light.getY() + 1.0f });
        EXPECT_FALSE (bar.isClipLeft());
        EXPECT_FALSE (bar.isClipRight());
    }
}

TEST (MasterVolume, KnobWritesTheSettingAndFollowsAProjectLoad)
{
    Rig h;
    MasterVolEditor bar (h.processor());
    place (bar, 100, 34);
    bar.volKnob.setValue (150, true);
    EXPECT_EQ ((int) h.settings()[IDs::sampleOverallVol], 150);

    // A project saved at 60 % and restored into this processor moves the knob without writing back.
    vbtest::ProcessorUnderTest other;
    other.settings().setProperty (IDs::sampleOverallVol, 60, nullptr);
    juce::MemoryBlock state;
    other->getStateInformation (state);
    int writes = 0;
    struct Counter : juce::ValueTree::Listener
    {
        int& n;
        explicit Counter (int& c) : n (c) {}
        void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier& key) override { n += key == IDs::sampleOverallVol; }
    } counter (writes);
    h.settings().addListener (&counter);
    h.processor().setStateInformation (state.getData(), (int) state.getSize());
    h.settings().removeListener (&counter);
    EXPECT_EQ ((int) h.settings()[IDs::sampleOverallVol], 60);
    EXPECT_EQ (bar.volKnob.value, 60);
    EXPECT_EQ (writes, 1);

    bar.volKnob.setValue (bar.volKnob.defaultValue, true); // what a double-click does
    EXPECT_EQ ((int) h.settings()[IDs::sampleOverallVol], 100);
}

//==============================================================================
// Left tool bar

TEST (LeftToolBar, LightsFollowTheModalNoticesForEveryValue)
{
    Rig h;
    LeftToolbarEditor bar (h.processor());
    place (bar, 210, 26);
    std::map<int, std::pair<tq::Button*, bool>> table {
        { 22, { &bar.editBoxBtn, true } },       { 23, { &bar.editBoxBtn, false } },
        { 24, { &bar.editPageBtn, true } },      { 25, { &bar.editPageBtn, false } },
        { 26, { &bar.arrangementBtn, true } },   { 27, { &bar.arrangementBtn, false } },
        { 44, { &bar.mediaExplorerBtn, true } }, { 45, { &bar.mediaExplorerBtn, false } },
    };
    std::vector<tq::Button*> lit { &bar.editBoxBtn, &bar.editPageBtn, &bar.arrangementBtn, &bar.mediaExplorerBtn };
    for (int value = 0; value <= 50; ++value)
    {
        // Light everything, then send the value: only its own button may change.
        for (auto* b : lit)
            b->setActive (value % 2 == 0);
        h.context().modalBus.emit ((ModalTypes) value, {});
        for (auto* b : lit)
        {
            const auto it = table.find (value);
            const bool expected = it != table.end() && it->second.first == b ? it->second.second : value % 2 == 0;
            EXPECT_EQ (b->active, expected) << "value " << value << " button " << b->getTooltip();
        }
    }
    bar.editBoxBtn.setActive (false);
    EXPECT_EQ (bar.editBoxBtn.getState(), 0);
}

TEST (LeftToolBar, ActionsEmitTheirCommandsFromTheSettingsOfTheMoment)
{
    struct Case
    {
        const char* name;
        std::function<tq::Button& (LeftToolbarEditor&)> button;
        bool boxEdited, pageEdited, mediaExplorer, timeline;
        std::vector<ModalTypes> expected;
        bool stopsTransport;
    };
    using M = ModalTypes;
    const std::vector<Case> cases {
        { "open", [] (auto& b) -> tq::Button& { return b.openBtn; }, false, false, false, false, { M::openProject }, false },
        { "media explorer shows", [] (auto& b) -> tq::Button& { return b.mediaExplorerBtn; }, true, true, false, false,
          { M::hideBoxEditor, M::hidePageEditor, M::showMediaExplorer }, false },
        { "media explorer hides", [] (auto& b) -> tq::Button& { return b.mediaExplorerBtn; }, false, false, true, false,
          { M::hideMediaExplorer }, false },
        { "edit box shows, closing the page editor", [] (auto& b) -> tq::Button& { return b.editBoxBtn; }, false, true, false, false,
          { M::hidePageEditor, M::showBoxEditor }, false },
        { "edit box hides", [] (auto& b) -> tq::Button& { return b.editBoxBtn; }, true, false, false, false, { M::hideBoxEditor }, false },
        { "edit page shows, closing the box editor", [] (auto& b) -> tq::Button& { return b.editPageBtn; }, true, false, false, false,
          { M::hideBoxEditor, M::showPageEditor }, false },
        { "edit page hides", [] (auto& b) -> tq::Button& { return b.editPageBtn; }, false, true, false, false, { M::hidePageEditor }, false },
        { "arrangement only closes the media explorer", [] (auto& b) -> tq::Button& { return b.arrangementBtn; }, true, false, true, true,
          { M::hideMediaExplorer }, false },
        { "arrangement shows", [] (auto& b) -> tq::Button& { return b.arrangementBtn; }, true, true, false, false,
          { M::hideBoxEditor, M::hidePageEditor, M::showArranger }, true },
        { "arrangement hides", [] (auto& b) -> tq::Button& { return b.arrangementBtn; }, false, false, false, true,
          { M::hideArranger }, true },
    };
    for (const auto& c : cases)
    {
        Rig h;
        LeftToolbarEditor bar (h.processor());
        place (bar, 210, 26);
        h.settings().setProperty (IDs::boxEdited, c.boxEdited, nullptr);
        h.settings().setProperty (IDs::pageEdited, c.pageEdited, nullptr);
        h.settings().setProperty (IDs::mediaExplorerActive, c.mediaExplorer, nullptr);
        h.settings().setProperty (IDs::timelineActive, c.timeline, nullptr);
        auto& context = h.context();
        context.selectionActive = true;
        context.selectionLeft = context.selectionRight = 2;
        context.selectionTop = context.selectionBottom = 3;
        ModalLog log (context);
        PlayerLog players;
        vbtest::Mouse mouse (bar);
        mouse.clickOn (c.button (bar));
        EXPECT_EQ (log.types, c.expected) << c.name;
        EXPECT_EQ (! players.kinds.empty(), c.stopsTransport) << c.name;
        if (c.stopsTransport && c.timeline)
        {
            EXPECT_EQ (context.selectionLeft, -1) << c.name;
        }
    }

    // Save: saveProject in the standalone program, saveProjectAs in the plug-in.
    for (auto type : { juce::AudioProcessor::wrapperType_Standalone, juce::AudioProcessor::wrapperType_VST3 })
    {
        Rig h (type);
        LeftToolbarEditor bar (h.processor());
        place (bar, 210, 26);
        ModalLog log (h.context());
        bar.saveBtn.onClick();
        ASSERT_EQ (log.types.size(), 1u);
        EXPECT_EQ (log.types[0], type == juce::AudioProcessor::wrapperType_Standalone ? ModalTypes::saveProject
                                                                                       : ModalTypes::saveProjectAs);
    }
}

TEST (LeftToolBar, TimerDisablesOpenWhilePlayingAndLightsSoundsOff)
{
    for (const auto& themeName : vbtest::themeNames())
    {
        Rig h;
        h.setTheme (themeName);
        LeftToolbarEditor bar (h.processor());
        place (bar, 210, 26);
        TransportView transport;
        bar.readTransport = [&] { return transport; };
        EXPECT_FALSE (bar.isTimerRunning()); // the shell starts it
        vbtest::saveSnapshot (bar, "editor", "left-toolbar-" + themeName);

        h.processor().getSamplePlayer().anySounding = true;
        transport.running = true;
        h.settings().setProperty (IDs::timelineActive, true, nullptr);
        bar.timerCallback();
        EXPECT_TRUE (bar.soundsOffBtn.active);
        EXPECT_TRUE (bar.openBtn.disabled);
        EXPECT_FALSE (bar.saveBtn.disabled);
        h.context().modalBus.emit (ModalTypes::showBoxEditor, {});
        vbtest::saveSnapshot (bar, "editor", "left-toolbar-playing-" + themeName);

        h.processor().getSamplePlayer().anySounding = false;
        transport.running = false;
        bar.timerCallback();
        EXPECT_FALSE (bar.soundsOffBtn.active);
        EXPECT_FALSE (bar.openBtn.disabled);
        EXPECT_TRUE (bar.arrangementBtn.active); // stopped in arrangement mode
    }
}

//==============================================================================
// The bars on the real transport: the audio thread plays while they read the loop player's tempo,
// mismatch flag and position on their ticks, as they do in the program. Run under ThreadSanitizer
// (velbrook.sh sanitize thread) this shows whether what they read is safe to read.
TEST (ToolBars, ReadTheRealTransportWhileTheAudioThreadPlays)
{
    Rig h (juce::AudioProcessor::wrapperType_Standalone);
    auto& p = h.processor();
    h.settings().setProperty (IDs::panelType, 1, nullptr);
    h.settings().setProperty (IDs::bpm, 120, nullptr);
    p.prepareToPlay (44100.0, 512);
    TempoEditor tempo (p);
    PlayerEditor player (p);
    LeftToolbarEditor left (p);
    place (tempo, 140, 29);
    place (player, 125, 29);
    place (left, 210, 26);

    p.getLoopPlayer().play (100);
    std::atomic<bool> done { false };
    std::thread audio ([&]
    {
        juce::AudioBuffer<float> buffer (32, 512);
        juce::MidiBuffer midi;
        while (! done)
        {
            buffer.clear();
            midi.clear();
            p.processBlock (buffer, midi);
        }
    });
    double lastPosition = -1.0;
    for (int tick = 0; tick < 200; ++tick)
    {
        tempo.timerCallback();
        player.timerCallback();
        left.timerCallback();
        lastPosition = TransportView::of (p.getLoopPlayer()).beatPosition;
        vbtest::pumpMessages (1);
    }
    done = true;
    audio.join();

    EXPECT_EQ (tempo.bpmField.getText(), "100");
    EXPECT_TRUE (left.openBtn.disabled) << "playing";
    EXPECT_GT (lastPosition, 0.0) << "the clock ran";
    p.getLoopPlayer().stop();
    p.releaseResources();
}

// The master volume's value stands where its label was while the knob is under the pointer or
// turned; the label comes back when the pointer leaves.
TEST (MasterVolume, ValueShowsWhileHoveredOrTurned)
{
    Rig h;
    for (const auto& theme : vbtest::themeNames())
    {
        SCOPED_TRACE (theme);
        h.setTheme (theme);
        MasterVolEditor bar (h.processor());
        place (bar, 94, 29);
        vbtest::Mouse mouse (bar);
        EXPECT_FALSE (bar.isValueShown());

        const auto knobCentre = mouse.centreOf (bar.volKnob);
        mouse.moveTo (knobCentre);
        EXPECT_TRUE (bar.isValueShown());
        bar.timerCallback();
        EXPECT_TRUE (bar.getLastTickRepaint().containsRectangle (bar.labelArea()));
        vbtest::saveSnapshot (bar, "editor", "master-volume-hovered-" + theme.toLowerCase());

        mouse.press (knobCentre);
        mouse.dragTo (knobCentre + juce::Point<float> (0.0f, -30.0f)); // up raises it
        EXPECT_TRUE (bar.isValueShown());
        EXPECT_GT ((int) h.settings()[IDs::sampleOverallVol], 100);
        EXPECT_TRUE (bar.volKnob.getValueText().endsWith ("%"));
        mouse.release();

        mouse.moveTo ({ 90.0f, 2.0f }); // off the knob, onto the panel
        EXPECT_FALSE (bar.isValueShown());
        bar.timerCallback();
        EXPECT_TRUE (bar.getLastTickRepaint().containsRectangle (bar.labelArea()));
        vbtest::saveSnapshot (bar, "editor", "master-volume-label-" + theme.toLowerCase());
    }
}

// The tempo steps take the room between the field and "Apply": a press on either half counts.
TEST (TempoBar, StepButtonsFillTheirRoom)
{
    Rig h;
    TempoEditor bar (h.processor());
    place (bar, 140, 29);
    EXPECT_EQ (bar.incBtn.getBounds().getX(), 70);
    EXPECT_EQ (bar.incBtn.getRight(), 88);
    EXPECT_EQ (bar.decBtn.getRight(), 88);
    EXPECT_EQ (bar.incBtn.getY(), 6);
    EXPECT_EQ (bar.decBtn.getY(), 16);
    EXPECT_LE (bar.incBtn.getBottom(), bar.decBtn.getY() + 1);
    bar.timerCallback(); // the field shows the tempo
    const int tempo = h.settings()[IDs::bpm];
    vbtest::Mouse mouse (bar);
    mouse.click ({ 85.0f, 10.0f }); // the right end of the increase button, past its icon
    EXPECT_EQ ((int) h.settings()[IDs::bpm], tempo + 1);
    mouse.click ({ 85.0f, 21.0f });
    EXPECT_EQ ((int) h.settings()[IDs::bpm], tempo);
    for (const auto& theme : vbtest::themeNames())
    {
        h.setTheme (theme);
        bar.timerCallback();
        vbtest::saveSnapshot (bar, "editor", "tempo-bar-" + theme.toLowerCase());
    }
}
