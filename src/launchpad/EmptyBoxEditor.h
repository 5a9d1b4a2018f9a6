#pragma once

#include "tqgui/components/Button.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <functional>

class KrAudioProcessor;

// The box editor page of an empty box: says so, offers to turn the box into a sample or a loop box
// and shows the box number. The box editor panel owns it, sets boxId and fills the add callbacks;
// the page itself only forwards the clicks. The note and beat buttons exist but stay hidden.
class EmptyBoxEditor : public juce::Component
{
public:
    explicit EmptyBoxEditor (KrAudioProcessor&);

    // The shown box's number, 1-512 (page x 64 + slot + 1); 0 until the box editor sets it.
    int boxId = 0;

    // Each is called by its button when set; the box editor panel fills them.
    std::function<void()> onAddSample, onAddLoop, onAddBeat, onAddNote;

    tq::Button noteBtn { 11 }, sampleBtn { 11 }, loopBtn { 11 }, beatBtn { 11 };

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    void initButton (tq::Button&, const juce::String& text, int icon, bool shown, std::function<void()>& callback);

    KrAudioProcessor& processor;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EmptyBoxEditor)
};
