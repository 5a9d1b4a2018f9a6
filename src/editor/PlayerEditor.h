#pragma once

#include "editor/ToolBarPace.h"
#include "editor/ToolBarPanel.h"
#include "editor/TransportView.h"
#include "tqgui/components/Button.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_gui_basics/juce_gui_basics.h>
#include <atomic>
#include <vector>

class KrAudioProcessor;

// The small transport bar: one button that starts or stops the loop player, a ring around it that
// shows the position inside the bar while the transport runs, and a mode button that says whether the
// arrangement view is on. While a host drives the transport the buttons are disabled and the ring
// follows the host's play head, which arrives on the process-wide host-position bus.
//
// The host-position handler runs on the audio thread: it only stores the position and the bar length
// (read from the Context's atomic mirror of the time signature, never from the settings tree) in
// atomics; the 100 ms timer sees the position move and repaints the ring on the message thread. Once
// the transport has stopped and the ring shows it, the timer idles (see ToolBarPace).
class PlayerEditor : public juce::Component,
                     public juce::Timer
{
public:
    explicit PlayerEditor (KrAudioProcessor& processor);
    ~PlayerEditor() override;

    void paint (juce::Graphics&) override;
    void paintOverChildren (juce::Graphics&) override;
    void resized() override;
    void timerCallback() override;

    // The audio thread's share: what the host-position bus calls.
    void hostPositionChanged (const juce::AudioPlayHead::CurrentPositionInfo& info);

    TransportSource readTransport;

    double getRingPosition() const noexcept { return ringPosition; }
    double getBeatsPerBar() const noexcept { return beatsPerBar.load(); }
    double getHostPosition() const noexcept { return hostPosition.load(); }
    bool areButtonsDisabled() const noexcept { return buttonsDisabled; }
    bool isPlayShown() const noexcept { return playShown; }
    // The area the last timer tick asked to repaint (empty when it asked for none).
    juce::Rectangle<int> getLastRepaintArea() const noexcept { return lastRepaintArea; }
    const ToolBarPace& getPace() const noexcept { return pace; }

    // The outline of an arc of `width` round a circle, from twelve o'clock clockwise through `fraction`
    // of a turn, with square ends: filled, it covers what strokePath covers for that arc stroked with
    // square ends.
    static juce::Path arcOutline (juce::Point<float> centre, float radius, float width, float fraction);

    tq::Button playButton { 17 };
    tq::Button stopButton { 26 };
    tq::Button modeButton { 25 };

private:
    void subscribeEvents();
    void updateModeLabel();
    bool timelineActive() const;

    struct RingColours
    {
        juce::Colour track, arc;
        bool operator== (const RingColours& o) const noexcept { return track == o.track && arc == o.arc; }
    };
    // Where the ring is drawn and repainted.
    juce::Rectangle<int> ringArea() const;
    void drawRing (juce::Graphics&, float fraction, const RingColours&);
    void drawTrack (juce::Graphics&, const RingColours&);
    void drawArc (juce::Graphics&, float fraction, const RingColours&) const;

    KrAudioProcessor& processor;
    float ringRadius = 11.0f;
    juce::Point<float> ringCentre { 15.5f, 14.5f };
    // Pictures of the ring (its track and arc) for each step round, made in the target's pixels
    // under ringPicturesTransform (less whole pixels) in ringPicturesColours, of ringPicturesSize
    // pixels, each from a copy of the track's picture, all made together; empty while stopped.
    static constexpr int ringSteps = 180;
    std::vector<juce::Image> ringPictures;
    juce::AffineTransform ringPicturesTransform;
    RingColours ringPicturesColours;
    juce::Point<int> ringPicturesSize;
    // The ring's track (the whole circle) stroked once for the pixel scale it was stroked at: it is
    // the same every frame.
    juce::Path ringTrack;
    float ringTrackScale = 0.0f;
    bool playing = false;
    std::atomic<double> beatsPerBar { 4.0 };
    int positionSubscriptionId = -1;
    double lastPosition = 0.0;
    double ringPosition = 0.0;
    std::atomic<double> hostPosition { 0.0 };
    bool buttonsDisabled = false;
    bool playShown = true;
    bool shownPlaying = false, shownArrangement = false;
    juce::String modeLabel;
    juce::Rectangle<int> lastRepaintArea;
    ToolBarPace pace;
    ToolBarPanelBackground panelBackground;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PlayerEditor)
};
