#pragma once

#include "editor/LeftToolbarEditor.h"
#include "editor/MainMenu.h"
#include "editor/MasterVolEditor.h"
#include "editor/PlayerEditor.h"
#include "editor/TempoEditor.h"
#include "launchpad/BoxEditor.h"
#include "launchpad/LaunchpadEditor.h"
#include "launchpad/PageEditor.h"
#include "mediaexplorer/MediaExplorer.h"
#include "model/Events.h"
#include "timeline/TimelineEditor.h"
#include "tqgui/components/Panel.h"
#include <juce_gui_basics/juce_gui_basics.h>
#include <functional>

class Context;
class KrAudioProcessor;

// Black tips with light grey text on one line, the framework's default font.
class TooltipLookAndFeel : public juce::LookAndFeel_V4
{
public:
    void drawTooltip (juce::Graphics&, const juce::String& text, int width, int height) override;
};

// The top-level panel of the editor: the menu, the tool bars and the pad grid on the left, and the
// side panels (box editor, page editor, arrangement, media explorer), which share one area on the
// right. It is the single place that shows and hides the side panels: every component asks for a
// change by emitting a ModalTypes value (22-27, 44, 45) on the Context's bus, and this panel carries
// the change out on the message thread, in emission order, keeps the settings flags boxEdited,
// pageEdited, timelineActive, mediaExplorerActive and blockControllerInput in step, and makes the
// editor lay itself out again by writing panelType 3 and then 1 (the "layout pulse": each write
// notifies, and the editor relays out on every panelType change).
//
// The side panels whose components are still to come are themed panels of their design size, named
// after the component that will take their place.
//
// Threads: the bus handler may run on any thread and only posts; everything else runs on the
// message thread. A posted request that arrives after the panel is gone is dropped.
class ControllerPanelEditor : public juce::Component,
                              public juce::DragAndDropContainer
{
public:
    static constexpr int narrowWidth = 603; // the grid and its margins, no side panel

    explicit ControllerPanelEditor (KrAudioProcessor& processor);
    ~ControllerPanelEditor() override;

    void subscribeEvents();
    // Carries out one panel request; values other than 22-27, 44 and 45 are ignored.
    void handleEvent (ModalTypes type);
    // Hides a shown media explorer (its flag false, workers stopped, hideMediaExplorer emitted).
    void hideMediaExplorer();
    // Whether a side panel is flagged open in the settings: the editor is then fullWidth wide.
    bool isSidePanelOpen() const;

    void paint (juce::Graphics&) override;
    void resized() override;
    bool keyPressed (const juce::KeyPress&) override;

    // The children, for the editor shell and for tests.
    MainMenu menu;
    // The tool tips: the framework's tip window asks the X server where the pointer is eight times a
    // second for as long as it exists, and shows tips only for this panel's window, so it exists only
    // while the pointer is over the panel.
    std::unique_ptr<juce::TooltipWindow> tooltipWindow;
    LeftToolbarEditor leftToolbar;
    KrAudioProcessor& processor;
    Context& context;
    juce::ValueTree& settings;
    LaunchpadEditor launchpadEditor;
    // The panel with a side panel open, and its height: the grid's design height plus the bars.
    const int fullWidth = 1077;
    const int fullHeight;
    BoxEditor boxEditor;
    PageEditor pageEditor;
    TimelineEditor timelineEditor;
    TimelineDnD& timelineGrid; // the arrangement view's grid

    PlayerEditor playerEditor;
    TempoEditor tempoEditor;
    MasterVolEditor masterVolEditor;
    MediaExplorer mediaExplorer;

    // Where the product's logo is drawn, below the grid.
    static constexpr const char* logoText = "Velbrook";
    juce::Rectangle<float> getLogoArea() const noexcept { return logoArea; }

    int getModalSubscriptionId() const noexcept { return modalSubscriptionId; }

private:
    juce::Rectangle<float> logoArea;
    void initMenu();
    void initPlayerEditor();
    void initTempoEditor();
    void initMasterVolEditor();
    void initLeftToolbar();
    void setFlag (const juce::Identifier& key, bool value);
    bool getFlag (const juce::Identifier& key) const;
    void updateControllerBlock();
    void pulseLayout();
    // The steps the box and page editors share; prepare runs when the panel opens.
    void showEditorPanel (juce::Component& panel, const juce::Identifier& flag, bool show,
                          const std::function<void()>& prepare);
    void showBoxEditor (bool show);
    void showPageEditor (bool show);
    void showArranger (bool show);
    void showMediaExplorer (bool show);

    int modalSubscriptionId = -1;
    TooltipLookAndFeel tooltipLookAndFeel;
    struct TooltipGate final : juce::MouseListener
    {
        explicit TooltipGate (ControllerPanelEditor& p) : panel (p) {}
        void mouseEnter (const juce::MouseEvent&) override { panel.showTooltips (true); }
        void mouseExit (const juce::MouseEvent&) override { panel.showTooltips (panel.isMouseOver (true)); }
        ControllerPanelEditor& panel;
    } tooltipGate { *this };
    void showTooltips (bool shown);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ControllerPanelEditor)
};
