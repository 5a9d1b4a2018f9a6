#pragma once

#include "widgets/MyCombos.h"
#include "widgets/MyTheme.h"

#include <juce_gui_basics/juce_gui_basics.h>

class Context;
class KrAudioProcessor;

// The panel the editor shows while the settings' panelType is 2: a switch back to the other panels
// and the MIDI channel and group the instrument panel plays its on-screen notes on. The choices live
// in the settings only; the editor shell selects the stored panel type and group each time it shows
// the panel (this panel shows only the channel on its own).
class InstrumentPanelEditor : public juce::Component
{
public:
    static constexpr int allGroupsId = 99; // the group selector's "All", stored as groupNo 0

    explicit InstrumentPanelEditor (KrAudioProcessor& processor);
    ~InstrumentPanelEditor() override;

    // Shows the stored channelNo without notifying.
    void updateChannelSelector();

    void paint (juce::Graphics&) override;

    int panelWidth = 700;
    int panelHeight = 400;

private:
    void initPanelSelector();
    void initChannelSelector();
    void initGroupSelector();

    Context* context;
    juce::ValueTree* settings;
    MyTheme style;

public:
    MyCombo panelSelector { style.combo };
    MyGridCombo channelSelector { style.comboGrid };
    MyGridCombo groupSelector { style.comboGrid };

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (InstrumentPanelEditor)
};
