#pragma once

#include "common/GuiHarness.h"
#include "tqgui/components/AlertOverlay.h"
#include "tqgui/components/DialogOverlay.h"
#include "tqgui/components/Overlay.h"
#include "tqgui/components/Spinner.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace vbtest
{
// An editor that carries what widgets look for in the editor shell: its content, then the widget,
// dialog and alert overlays and the spinner over it, each as a direct child of the editor. Widget
// tests place what they test in `content`; the widgets find the overlays by walking up to the editor.
class OverlayEditor : public juce::AudioProcessorEditor
{
public:
    explicit OverlayEditor (juce::AudioProcessor& processor, int width = 603, int height = 420)
        : juce::AudioProcessorEditor (processor)
    {
        addAndMakeVisible (content);
        addChildComponent (widgetOverlay);
        addChildComponent (dialogOverlay);
        addChildComponent (alertOverlay);
        addChildComponent (spinner);
        setSize (width, height);
        setVisible (true);
    }

    ~OverlayEditor() override
    {
        processor.editorBeingDeleted (this);
    }

    void paint (juce::Graphics& g) override
    {
        g.fillAll (tq::Themes::getInstance().theme->colors[3]);
    }

    void resized() override
    {
        content.setBounds (getLocalBounds());
        for (auto* overlay : { (juce::Component*) &widgetOverlay, (juce::Component*) &dialogOverlay,
                               (juce::Component*) &alertOverlay, (juce::Component*) &spinner })
            overlay->setBounds (getLocalBounds());
    }

    juce::Component content;
    tq::WidgetOverlay widgetOverlay;
    tq::DialogOverlay dialogOverlay;
    tq::AlertOverlay alertOverlay;
    tq::Spinner spinner;
};

// A processor (which selects its stored theme: the theme in use before comes back at scope end), an
// overlay-carrying editor on it and a mouse over that editor.
struct OverlayEditorRig
{
    ThemeScope keepTheme;
    ProcessorUnderTest processor;
    OverlayEditor editor { *processor };
    Mouse mouse { editor };
};
} // namespace vbtest
