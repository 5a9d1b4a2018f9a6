#pragma once

#include "tqgui/components/Button.h"
#include "tqgui/components/TextField.h"
#include <juce_data_structures/juce_data_structures.h>
#include <functional>

class KrAudioProcessor;

// The "Convert Loop Tempo" dialog's content: a target tempo typed or stepped within 40-200 BPM.
// Convert writes it as "tmp" and asks the grid to convert the selected loop boxes; the dialog
// converts nothing itself. Message thread only.
class ChangeTempoContent : public juce::Component
{
public:
    explicit ChangeTempoContent (KrAudioProcessor& processor);

    static constexpr int minTempo = 40;
    static constexpr int maxTempo = 200;

    // Every opening starts from the project tempo (its whole part).
    void refreshFromProject();
    void validateTempo();
    void stepTempo (int delta);

    void paint (juce::Graphics&) override;
    void resized() override;

    std::function<void()> onClose;
    tq::TextField tempoField { tq::Theme::textFieldFramed };
    tq::Button cancelButton { 0 };
    tq::Button convertButton { 1 };
    tq::Button increaseButton { 28 };
    tq::Button decreaseButton { 28 };

    int targetTempo = 120;
    bool tempoValid = true;
    const juce::String hintText { "Ensure each loop box has the correct original tempo set before converting." };

private:
    void initTempoField();
    void initActionButtons();
    void initIncDecButtons();
    void convert();

    KrAudioProcessor& processor;
    juce::ValueTree& settings;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ChangeTempoContent)
};
