#pragma once

#include "editor/ToolBarPace.h"
#include "editor/TransportView.h"
#include "tqgui/components/Button.h"

#include <juce_gui_basics/juce_gui_basics.h>

class KrAudioProcessor;

// The row of icon buttons at the left of the main window: open project, save, media explorer, edit
// box, edit page, arrangement mode and all sounds off. The buttons emit commands on the Context's
// modal bus; the panels' show and hide notices come back on the same bus and light the matching
// button, so a light follows what is open, not the click. The editor shell starts the 200 ms timer,
// which idles while nothing sounds or plays (see ToolBarPace).
class LeftToolbarEditor : public juce::Component,
                          public juce::Timer
{
public:
    explicit LeftToolbarEditor (KrAudioProcessor& processor);
    ~LeftToolbarEditor() override;

    void paint (juce::Graphics&) override;
    void resized() override;
    void timerCallback() override;

    void drawSeparator (juce::Graphics&, int x);
    const ToolBarPace& getPace() const noexcept { return pace; }

    TransportSource readTransport;

    tq::Button openBtn { 5 };
    tq::Button saveBtn { 5 };
    tq::Button editBoxBtn { 5 };
    tq::Button editPageBtn { 5 };
    tq::Button arrangementBtn { 5 };
    tq::Button mediaExplorerBtn { 5 };
    tq::Button soundsOffBtn { 5 };

private:
    void handleModal (int type);
    bool setting (const juce::Identifier& key) const;
    void emit (int type);

    int modalSubscription = -1;
    bool playing = false;
    KrAudioProcessor& processor;
    ToolBarPace pace;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LeftToolbarEditor)
};
