// Solo and mute of the arrangement's tracks: which tracks sound, the settings they keep, and the
// restart that makes a change heard at once, measured at the processor's output.
#include "engine/LoopPlayerProcessor.h"
#include "timeline/TimelineViewRig.h"

using namespace vbtest;

namespace
{
// The flags are atomics, so they are copied into plain bools that can be compared with the vectors
// from allBut and only. The comparison includes the length, so the context has to hold 12 flags.
std::vector<bool> audible (Context& context)
{
    std::vector<bool> tracks;
    for (const auto& flag : context.trackAudible)
        tracks.push_back (flag.load());
    return tracks;
}

// Every track audible except those listed.
std::vector<bool> allBut (std::initializer_list<int> silent)
{
    // Track numbers count from zero: 0 to 7 are the groups and 8 to 11 the sample tracks, so 8 is
    // sample track 1.
    std::vector<bool> tracks (12, true);
    for (int t : silent)
        tracks[(size_t) t] = false;
    return tracks;
}

// The counterpart of allBut, for the states in which at least one solo is on and every track
// without one is silent.
std::vector<bool> only (std::initializer_list<int> heard)
{
    std::vector<bool> tracks (12, false);
    for (int t : heard)
        tracks[(size_t) t] = true;
    return tracks;
}

// Records the transport kinds published on the process-wide player bus while it lives.
struct TransportNotices
{
    TransportNotices()
    {
        // The callback captures this, so the object must stay where it was built until the
        // destructor has unsubscribed it.
        id = playerBus().subscribe ([this] (PlayerEvent& e)
        {
            if (e.kind == PlayerEvent::play || e.kind == PlayerEvent::stop)
                kinds.push_back (e.kind);
        });
    }
    // The bus outlives the test, so a subscription left behind would call into a dead object at
    // the next event.
    ~TransportNotices() { playerBus().unsubscribe (id); }
    int id = -1;
    std::vector<int> kinds;
};

// The loudest sample of one block of the processor's output.
float renderPeak (TimelineViewRig& rig)
{
    // Each call also moves the processor on by one block, which is how these tests let time pass.
    auto& p = rig.h.processor();
    juce::AudioBuffer<float> buffer (p.getTotalNumOutputChannels(), EditorHarness::blockSize);
    juce::MidiBuffer midi;
    p.processBlock (buffer, midi);
    return buffer.getMagnitude (0, buffer.getNumSamples());
}

// Renders the blocks back to back and keeps the loudest peak. Some callers ignore the result and
// use it only to advance playback.
float peakOver (TimelineViewRig& rig, int blocks)
{
    float peak = 0.0f;
    for (int i = 0; i < blocks; ++i)
        peak = juce::jmax (peak, renderPeak (rig));
    return peak;
}
} // namespace

TEST (SoloMute, ClicksDecideWhichTracksSoundAndKeepSoloAndMuteApart)
{
    TimelineViewRig rig;
    auto& strip = rig.view.soloMute;
    auto& context = rig.context();
    EXPECT_EQ (strip.soloButton (0).getTooltip(), "Solo group 1");
    EXPECT_EQ (strip.muteButton (5).getTooltip(), "Mute group  6");
    EXPECT_EQ (strip.muteButton (11).getTooltip(), "Mute Sample track 4");
    // The solo button spans x 35 to 47 and the mute button starts at 49, which leaves a gap of two
    // pixels.
    EXPECT_EQ (strip.soloButton (1).getBounds(), juce::Rectangle<int> (35, 0, 12, strip.soloButton (1).getHeight()));
    EXPECT_EQ (strip.muteButton (1).getX(), 49);

    struct Click
    {
        const char* what;
        bool solo;
        int track;
        std::vector<bool> expected;
    };
    // The rows are one sequence, each starting from the state the row before left. Group 3 is
    // muted in the third row and never unmuted, so its mute has no visible effect while a solo is
    // on and shows again in the last row as allBut ({ 2 }).
    const Click clicks[] {
        { "mute group 2", false, 1, allBut ({ 1 }) },
        { "solo group 3", true, 2, only ({ 2 }) },
        { "mute group 3 drops its solo", false, 2, allBut ({ 1, 2 }) },
        { "solo sample track 1 silences the groups", true, 8, only ({ 8 }) },
        { "solo on muted group 2 turns its mute off", true, 1, only ({ 1, 8 }) },
        { "unsolo both", true, 1, only ({ 8 }) },
        { "no solo left", true, 8, allBut ({ 2 }) },
    };
    for (const auto& c : clicks)
    {
        (c.solo ? strip.soloButton (c.track) : strip.muteButton (c.track)).onClick();
        EXPECT_EQ (audible (context), c.expected) << c.what;
        // Checked in the stored settings, not only in the audible flags. A key no click has
        // touched yet reads as false.
        for (int t = 0; t < 12; ++t)
            EXPECT_FALSE ((bool) rig.settings()[IDs::soloKeys[t]] && (bool) rig.settings()[IDs::muteKeys[t]]) << c.what;
    }
    // The first click set this mute and the later solo on group 2 cleared it. The property stays
    // in the tree with the value false instead of being removed.
    EXPECT_FALSE ((bool) rig.settings()[IDs::muteGroup2]);
    EXPECT_TRUE (rig.settings().hasProperty (IDs::muteGroup2));
    EXPECT_FALSE (strip.muteButton (1).active);

    // A loaded project with both set on a track keeps the mute.
    rig.settings().setProperty (IDs::soloGroup5, true, nullptr);
    // Both properties are written straight to the tree, past the click handlers, so it is
    // updateButtons that has to settle the conflict. It corrects the stored solo as well as the
    // buttons.
    rig.settings().setProperty (IDs::muteGroup5, true, nullptr);
    strip.updateButtons();
    EXPECT_FALSE ((bool) rig.settings()[IDs::soloGroup5]);
    EXPECT_TRUE (strip.muteButton (4).active);
    EXPECT_FALSE (strip.soloButton (4).active);
}

TEST (SoloMute, AChangeWhilePlayingRestartsFromTheCurrentBarAndIsHeardAtOnce)
{
    TimelineViewRig rig;
    rig.loopFromFirstBar (1);
    auto& strip = rig.view.soloMute;
    auto& loops = rig.h.processor().getLoopPlayer();

    rig.view.player.startBtn.onClick();
    ASSERT_TRUE (loops.running.load());
    EXPECT_GT (peakOver (rig, 150), 0.05f); // past the first bar line: the loop sounds

    // Subscribed only after playback has started, so the list holds nothing from the start button.
    TransportNotices notices;
    // Read before the click, because the restart may move it.
    const double beat = loops.nextFrameBeat.load(); // the beat the mixer plays next
    strip.muteButton (0).onClick();
    EXPECT_EQ (notices.kinds.front(), (int) PlayerEvent::stop);
    EXPECT_NE (std::find (notices.kinds.begin(), notices.kinds.end(), (int) PlayerEvent::play), notices.kinds.end());
    EXPECT_TRUE (loops.running.load());
    // The start is stored in bars with the fraction kept: in four-beat bars, beat 6 would give
    // 1.5.
    EXPECT_NEAR ((double) rig.settings()[IDs::timelineTempStart], beat / 4.0, 1e-9);
    // These blocks are rendered and not measured, since the tail of the muted loop would otherwise
    // count as sound.
    peakOver (rig, 20); // the release fade
    EXPECT_LT (peakOver (rig, 100), 1e-4f);

    strip.muteButton (0).onClick();
    EXPECT_GT (peakOver (rig, 100), 0.05f);

    // With the arrangement switched off the flags change without a restart.
    rig.settings().setProperty (IDs::timelineActive, false, nullptr);
    // Drops the notices of the two mute clicks, so that anything found below comes from the solo
    // click.
    notices.kinds.clear();
    strip.soloButton (3).onClick();
    EXPECT_TRUE (notices.kinds.empty());
    EXPECT_EQ (audible (rig.context()), only ({ 3 }));
}

// The same click as in the four-beat case, with three beats to the bar: beat 3.6 has to become bar
// 1.2, where a fixed divisor of four would give 0.9.
TEST (SoloMute, TheRestartCountsBarsByTheTimeSignature)
{
    TimelineViewRig rig;
    rig.settings().setProperty (IDs::timeSigNumerator, 3, nullptr);
    rig.loopFromFirstBar (1);
    auto& loops = rig.h.processor().getLoopPlayer();
    rig.view.player.startBtn.onClick();
    peakOver (rig, 200);
    const double beat = loops.nextFrameBeat.load();
    // At beat 0 every divisor gives the same bar, so playback must be well under way for the check
    // to mean anything.
    ASSERT_GT (beat, 3.0);
    rig.view.soloMute.soloButton (0).onClick();
    EXPECT_NEAR ((double) rig.settings()[IDs::timelineTempStart], beat / 3.0, 1e-9);
    EXPECT_TRUE ((bool) rig.settings()[IDs::timelineTempStartActive] || loops.running.load());
}

namespace
{
// A host's transport: playing at 120 BPM, its play head moved on by the test block by block.
struct HostTransport : juce::AudioPlayHead
{
    bool playing = true;
    double ppq = 0.0;
    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setIsPlaying (playing);
        info.setPpqPosition (ppq);
        info.setBpm (120.0);
        return info;
    }
};

float hostBlocks (TimelineViewRig& rig, HostTransport& host, int blocks)
{
    float peak = 0.0f;
    for (int i = 0; i < blocks; ++i)
    {
        peak = juce::jmax (peak, renderPeak (rig));
        // 120 BPM is two quarter notes a second, so a block of 480 samples at 48000 Hz would add
        // 0.02. Added after rendering, so ppq already belongs to the next block, and the last one
        // the processor saw is a block less.
        host.ppq += 2.0 * EditorHarness::blockSize / EditorHarness::sampleRate;
    }
    return peak;
}
} // namespace

TEST (SoloMute, UnderAPlayingHostTheRestartFollowsTheHostsPlayHead)
{
    TimelineViewRig rig;
    rig.loopFromFirstBar (1);
    HostTransport host;
    rig.h.processor().setPlayHead (&host);
    auto& loops = rig.h.processor().getLoopPlayer();

    EXPECT_GT (hostBlocks (rig, host, 150), 0.05f);
    ASSERT_TRUE (loops.hostPlaying.load());
    // The strip saw the host's play head on the host-position bus.
    EXPECT_NEAR (rig.view.soloMute.hostPosition.load(), host.ppq - 2.0 * EditorHarness::blockSize / EditorHarness::sampleRate, 1e-9);

    rig.view.soloMute.muteButton (0).onClick();
    hostBlocks (rig, host, 20);
    EXPECT_LT (hostBlocks (rig, host, 100), 1e-4f);
    EXPECT_TRUE (loops.hostPlaying.load()); // still the host's transport
    rig.view.soloMute.muteButton (0).onClick();
    EXPECT_GT (hostBlocks (rig, host, 100), 0.05f);
    // The host object is declared after the rig and so is destroyed first; the processor must let
    // go of its pointer before that.
    rig.h.processor().setPlayHead (nullptr);
}

TEST (SoloMute, TheLettersReadInTheThemesTextColourAtTwelvePixels)
{
    TimelineViewRig rig;
    auto& strip = rig.view.soloMute;
    rig.settings().setProperty (IDs::soloGroup3, true, nullptr);
    rig.settings().setProperty (IDs::muteSample2, true, nullptr);
    // The two properties were set directly in the tree; this brings the buttons' active state in
    // line before the pictures are taken.
    strip.updateButtons();

    for (const auto& themeName : themeNames())
    {
        ThemeScope scope;
        rig.h.setTheme (themeName);
        const auto& theme = *tq::Themes::getInstance().theme;
        // This picture is at normal size, so the button bounds can be used directly as pixel
        // positions. The enlarged one is only saved.
        const auto image = saveSnapshot (strip, "timeline", "solo_mute_" + themeName);
        saveSnapshot (strip, "timeline", "solo_mute_" + themeName + "_x4", 4.0f);

        // Names are collected instead of failing at each button, so one message per theme lists
        // all the offenders.
        juce::StringArray notTwelveWide, faint;
        for (int t = 0; t < 12; ++t)
        {
            for (auto* button : { &strip.soloButton (t), &strip.muteButton (t) })
            {
                if (button->getWidth() != 12)
                    notTwelveWide.add (button->getName());
                // Switched-on buttons are drawn in their own colours and are checked separately
                // after the loop.
                if (button->active)
                    continue;
                // The letter's strokes: pixels in the text colour itself, not a pale shade of it.
                int strokes = 0;
                for (int y = button->getY(); y < button->getBottom(); ++y)
                    for (int x = button->getX(); x < button->getRight(); ++x)
                        if (nearColour (image.getPixelAt (x, y), theme.textColor(), 40))
                            ++strokes;
                if (strokes < 5)
                    faint.add (button->getName());
            }
        }
        EXPECT_EQ (notTwelveWide.joinIntoString (" "), "") << themeName;
        EXPECT_EQ (faint.joinIntoString (" "), "") << themeName;
        // The switched-on ones keep their green and red.
        EXPECT_TRUE (nearColour (image.getPixelAt (strip.soloButton (2).getX() + 1, 6), juce::Colour (0xff38c071), 8)) << themeName;
        // Index 9 is sample track 2, the one muted above. The pixel is one in from the button's
        // left edge, in row 6.
        EXPECT_TRUE (nearColour (image.getPixelAt (strip.muteButton (9).getX() + 1, 6), juce::Colour (0xffe34646), 8)) << themeName;
    }
}
