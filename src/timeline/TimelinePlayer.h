#pragma once

#include "editor/TransportView.h"
#include "timeline/HostPlayHead.h"
#include "tqgui/components/Button.h"
#include <juce_gui_basics/juce_gui_basics.h>
#include <atomic>
#include <functional>

class KrAudioProcessor;
class LoopPlayerProcessor;

// The arrangement's transport strip: Start (Pause while the arrangement plays), Stop, Toggle
// Looping and the play position as bar:beat:hundredths. What the buttons do is the arrangement
// view's (onStart, onPause, onStop). While a host's transport runs, the host drives playback and
// Start, Pause and Stop are disabled; the display then follows the host's play head.
//
// Threads: message thread, except the host-position handler (audio thread), which stores one atomic.
class TimelinePlayer : public juce::Component,
                       public juce::Timer,
                       public juce::ValueTree::Listener
{
public:
    explicit TimelinePlayer (KrAudioProcessor& processor);
    ~TimelinePlayer() override;

    std::function<void()> onStart, onPause, onStop;

    // The view opened: Start and Stop shown, the host followed, the loop state read, the timer on.
    void open();
    // The view closed: the host left, the timer off.
    void close();
    void subscribeEvents();
    void unsubscribeEvents();
    int getSubscriptionId() const noexcept { return hostPosition.getSubscriptionId(); }

    void timerCallback() override;
    void paint (juce::Graphics&) override;
    void resized() override;

    // A position in bars as the display writes it: bar:beat:hundredths, bar and beat counted from 1,
    // the hundredths running 00 to 98.
    static juce::String formatPosition (double bars, int beatsPerBar);

    bool hostPlaying = false, running = false;
    int beatsPerBar = 4;
    bool isActive = false;
    double previousPosition = 0.0, shownPosition = 0.0;
    // The host's play head in beats while it plays (audio-write, message-read).
    HostPlayHead hostPosition;
    bool buttonsDisabled = false;
    bool startShown = true;

    // Where the transport's state comes from: the loop player unless a test puts another source here.
    TransportSource transport;

    tq::Button startBtn { 17 }, pauseBtn { 17 }, stopBtn { 17 }, loopBtn { 22 };

private:
    void initButton (tq::Button& button, const char* name, int icon, const char* tooltip);

    KrAudioProcessor* processor;
    juce::ValueTree& settings;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TimelinePlayer)
};
