#pragma once

#include "timeline/HostPlayHead.h"
#include "tqgui/components/Button.h"
#include <juce_gui_basics/juce_gui_basics.h>
#include <atomic>
#include <functional>

class KrAudioProcessor;

// The strip of solo ("S") and mute ("M") toggles above the arrangement, one pair per timeline track
// (loop groups 1-8, sample tracks 1-4). The project's solo and mute keys in the settings are the
// truth; the buttons mirror them, and the processor turns them into the Context's fixed-size
// trackAudible atomics that the loop player reads in every block. A change while the arrangement
// plays restarts it from where it is, so the change is heard at once instead of at the next clip.
//
// Threads: everything runs on the message thread except the host-position handler, which runs on
// the audio thread and only stores one atomic.
class SoloMuteButtons : public juce::Component
{
public:
    static constexpr int numTracks = 12;

    explicit SoloMuteButtons (KrAudioProcessor* processor);
    ~SoloMuteButtons() override;

    // Called after every change of the flags; the arrangement view repaints its grid with it.
    std::function<void()> onChange;

    void initSoloMuteBtns();
    // The buttons from the settings; a track both soloed and muted keeps the mute.
    void updateButtons();
    void updateButtonPair (tq::Button& solo, tq::Button& mute, const juce::Identifier& soloKey,
                           const juce::Identifier& muteKey);
    void toggleButton (tq::Button& button, tq::Button& partner, const juce::Identifier& key,
                       const juce::Identifier& partnerKey);
    // The audible tracks from the settings; with restart, a playing arrangement starts again from
    // its current position.
    void applySoloMute (bool restart);

    // The host-position handler, while the arrangement view is open.
    void subscribeEvents();
    void unsubscribeEvents();
    int getSubscriptionId() const noexcept { return hostPosition.getSubscriptionId(); }

    void paint (juce::Graphics&) override;
    void resized() override;

    tq::Button& soloButton (int track) { return *soloButtons[track]; }
    tq::Button& muteButton (int track) { return *muteButtons[track]; }

    // The host's last position in quarter notes while it played (audio-write, message-read).
    HostPlayHead hostPosition;
    bool wasHostPlaying = false, wasRunning = false;

private:
    KrAudioProcessor* processor;
    juce::ValueTree* settings;
    juce::OwnedArray<tq::Button> soloButtons, muteButtons;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SoloMuteButtons)
};
