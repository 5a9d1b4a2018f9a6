#pragma once

#include "editor/ToolBarPace.h"
#include "editor/ToolBarPanel.h"
#include "editor/TransportView.h"
#include "tqgui/components/Button.h"
#include "tqgui/components/TextField.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <functional>

class KrAudioProcessor;

// The tempo panel: the project tempo (the settings' bpm) in a three-digit field that the user types,
// nudges with the increase and decrease buttons or sets by tapping, and an "Apply" button that has
// the grid convert every loop box recorded at another tempo. While the project plays it shows the
// tempo the loop player runs at, flashes "Tempo" / "Change" when that changes, and flashes
// "Tempo Mismatch!!!" (hiding its controls) while a host plays at another tempo than the project.
// Every tempo it writes lies within 40..200. While nothing plays its timer idles until the tempo
// setting changes or the audio starts (see ToolBarPace).
class TempoEditor : public juce::Component,
                    public juce::Timer
{
public:
    explicit TempoEditor (KrAudioProcessor& processor);
    ~TempoEditor() override;

    void paint (juce::Graphics&) override;
    void paintOverChildren (juce::Graphics&) override;
    void resized() override;
    void timerCallback() override;

    void commitBpmField();
    // The field's own commit (Return, focus loss): commitBpmField, unless a tempo came into force
    // after the text was typed or set; the field then shows the tempo again.
    void commitTypedBpm();
    void stepBpm (int delta);
    int countMismatchedLoops (int bpm) const;
    void updateApplyButton();
    void applyBpmChange();
    void tap();
    void apply();

    TransportSource readTransport;
    // The high-resolution millisecond counter the taps are timed with; tests drive their own.
    std::function<double()> clock = [] { return juce::Time::getMillisecondCounterHiRes(); };

    int getDisplayState() const noexcept { return displayState; }
    int getShownBpm() const noexcept { return shownBpm; }
    bool isBlinkOn() const noexcept { return blinkOn; }
    const ToolBarPace& getPace() const noexcept { return pace; }

    tq::TextField bpmField { tq::Theme::textFieldLarge };
    tq::Button applyBtn { 21 };
    tq::Button incBtn { 28 };
    tq::Button decBtn { 28 };
    tq::Button tapBtn { 27 };

    static constexpr int minBpm = 40;
    static constexpr int maxBpm = 200;

private:
    void showInField (int bpm);
    int fieldValue() const; // the field's leading digits, 0 when there are none
    void updatePhase();

    // The tempo in force: the project's, and the transport's while it plays.
    struct TempoInForce
    {
        int projectBpm = 0;
        bool playing = false;
        int playingBpm = 0;
    };
    TempoInForce tempoInForce() const;

    int modalSubscription = -1;
    KrAudioProcessor& processor;
    bool initialised = false;
    bool hostMismatchSeen = false;
    bool needsRepaint = false;
    int blinkCounter = 0;
    bool blinkOn = false;
    int displayState = 1;
    int shownBpm = 0;
    bool playing = false;
    TempoInForce fieldAsOf; // the tempo in force when the field's text was last typed, shown or committed
    juce::Array<double> tapTimes;
    int maxTaps = 8;
    double tapResetMs = 2000.0;
    ToolBarPace pace;
    ToolBarPanelBackground panelBackground;

    JUCE_DECLARE_WEAK_REFERENCEABLE (TempoEditor)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TempoEditor)
};
