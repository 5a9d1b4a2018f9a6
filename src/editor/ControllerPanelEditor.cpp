#include "editor/ControllerPanelEditor.h"
#include "engine/KrAudioProcessor.h"
#include "model/Context.h"
#include "model/Identifiers.h"
#include "tqgui/Fonts.h"
#include "tqgui/themes/Themes.h"

void TooltipLookAndFeel::drawTooltip (juce::Graphics& g, const juce::String& text, int width, int height)
{
    g.fillAll (juce::Colour (0xff000000));
    g.setColour (juce::Colour (0xffbbbbbb));
    g.drawFittedText (text, 0, 0, width, height, juce::Justification::centred, 1);
}

//==============================================================================
namespace
{
// Every child carries its class's name as name and component id, so that it can be found by either.
void nameChild (juce::Component& child, const char* name)
{
    child.setName (name);
    child.setComponentID (name);
}
} // namespace

ControllerPanelEditor::ControllerPanelEditor (KrAudioProcessor& p)
    : menu (p),
      leftToolbar (p),
      processor (p),
      context (p.getContext()),
      settings (p.getContext().settings),
      launchpadEditor (p),
      fullHeight (launchpadEditor.designHeight + 104),
      boxEditor (p),
      pageEditor (p),
      timelineEditor (p),
      timelineGrid (timelineEditor.grid),
      playerEditor (p),
      tempoEditor (p),
      masterVolEditor (p),
      mediaExplorer (p)
{
    nameChild (mediaExplorer, "MediaExplorer");

    setOpaque (true);
    setName ("Controller Panel");
    setComponentID ("ControllerPanelEditor");
    setWantsKeyboardFocus (true);
    addMouseListener (&tooltipGate, true);

    initMenu();
    initPlayerEditor();
    initTempoEditor();
    initMasterVolEditor();
    addAndMakeVisible (launchpadEditor);
    initLeftToolbar();
    for (auto* c : std::initializer_list<juce::Component*> { &timelineEditor, &boxEditor, &pageEditor, &mediaExplorer })
        addChildComponent (c);

    subscribeEvents();
}

void ControllerPanelEditor::showTooltips (bool shown)
{
    if (shown && tooltipWindow == nullptr)
    {
        tooltipWindow = std::make_unique<juce::TooltipWindow> (this, 1000);
        tooltipWindow->setLookAndFeel (&tooltipLookAndFeel);
    }
    else if (! shown && tooltipWindow != nullptr)
    {
        tooltipWindow->setLookAndFeel (nullptr);
        tooltipWindow.reset();
    }
}

ControllerPanelEditor::~ControllerPanelEditor()
{
    if (modalSubscriptionId != -1)
    {
        context.modalBus.unsubscribe (modalSubscriptionId);
        modalSubscriptionId = -1;
    }
    removeMouseListener (&tooltipGate);
    showTooltips (false);

    // The box and page editors close with the panel (a host closes a plug-in's editor whenever it
    // likes): their flags would otherwise outlive them, and the next editor would open wide with
    // nothing beside the grid, its pads selecting instead of playing and the controller's pads
    // ignored. The arrangement and the media explorer come back with the next editor instead.
    for (const auto* flag : { &IDs::boxEdited, &IDs::pageEdited, &IDs::blockControllerInput })
        if (getFlag (*flag))
            setFlag (*flag, false);
}

void ControllerPanelEditor::initMenu()
{
    nameChild (menu, "MainMenu");
    addAndMakeVisible (menu);
}

// The player, tempo and master volume bars run their own timers from construction; the left tool
// bar's runs only while this panel is shown, which the editor shell decides.
void ControllerPanelEditor::initPlayerEditor()
{
    nameChild (playerEditor, "PlayerEditor");
    addAndMakeVisible (playerEditor);
}

void ControllerPanelEditor::initTempoEditor()
{
    nameChild (tempoEditor, "TempoEditor");
    addAndMakeVisible (tempoEditor);
}

void ControllerPanelEditor::initMasterVolEditor()
{
    nameChild (masterVolEditor, "MasterVolEditor");
    addAndMakeVisible (masterVolEditor);
}

void ControllerPanelEditor::initLeftToolbar()
{
    nameChild (leftToolbar, "LeftToolbarEditor");
    addAndMakeVisible (leftToolbar);
}

void ControllerPanelEditor::subscribeEvents()
{
    if (modalSubscriptionId != -1)
        return;
    // The bus calls this on the emitting thread: it only posts. Posted calls run in the order they
    // were posted, so requests are carried out in emission order; the safe pointer drops those that
    // arrive after the panel is gone.
    modalSubscriptionId = context.modalBus.subscribe ([safe = juce::Component::SafePointer<ControllerPanelEditor> (this)] (ModalTypes type, juce::var)
    {
        const int value = (int) type;
        if (! ((value >= (int) ModalTypes::showBoxEditor && value <= (int) ModalTypes::hideArranger)
               || type == ModalTypes::showMediaExplorer || type == ModalTypes::hideMediaExplorer))
            return;
        juce::MessageManager::callAsync ([safe, type]
        {
            if (auto* panel = safe.getComponent())
                panel->handleEvent (type);
        });
    });
}

//==============================================================================
bool ControllerPanelEditor::getFlag (const juce::Identifier& key) const
{
    return (bool) settings[key];
}

void ControllerPanelEditor::setFlag (const juce::Identifier& key, bool value)
{
    settings.setProperty (key, value, nullptr);
}

bool ControllerPanelEditor::isSidePanelOpen() const
{
    return getFlag (IDs::boxEdited) || getFlag (IDs::pageEdited) || getFlag (IDs::timelineActive)
           || getFlag (IDs::mediaExplorerActive);
}

void ControllerPanelEditor::updateControllerBlock()
{
    setFlag (IDs::blockControllerInput, getFlag (IDs::boxEdited) || getFlag (IDs::pageEdited));
}

void ControllerPanelEditor::pulseLayout()
{
    // Each write notifies only on a change, so 3 then 1 always notifies; the editor lays itself out
    // on every panelType change and so takes the width the flags now ask for.
    settings.setProperty (IDs::panelType, 3, nullptr);
    settings.setProperty (IDs::panelType, 1, nullptr);
}

void ControllerPanelEditor::handleEvent (ModalTypes type)
{
    if (type == ModalTypes::showBoxEditor || type == ModalTypes::hideBoxEditor)
        showBoxEditor (type == ModalTypes::showBoxEditor);
    else if (type == ModalTypes::showPageEditor || type == ModalTypes::hidePageEditor)
        showPageEditor (type == ModalTypes::showPageEditor);
    else if (type == ModalTypes::showArranger || type == ModalTypes::hideArranger)
        showArranger (type == ModalTypes::showArranger);
    else if (type == ModalTypes::showMediaExplorer || type == ModalTypes::hideMediaExplorer)
        showMediaExplorer (type == ModalTypes::showMediaExplorer);
}

void ControllerPanelEditor::showEditorPanel (juce::Component& panel, const juce::Identifier& flag, bool show,
                                             const std::function<void()>& prepare)
{
    setFlag (flag, show);
    panel.setVisible (show);
    LaunchpadEvent deselect { LaunchpadEvent::deselectBox, 0, 0, 0 };
    context.launchpadBus.emit (deselect);
    updateControllerBlock();

    if (show)
    {
        // The box and page editors cover the arrangement and exclude the explorer.
        timelineEditor.setVisible (false);
        hideMediaExplorer();
        prepare();
    }
    else if (getFlag (IDs::timelineActive) && ! mediaExplorer.isVisible())
    {
        timelineEditor.setVisible (true);
    }
    pulseLayout();
}

void ControllerPanelEditor::showBoxEditor (bool show)
{
    showEditorPanel (boxEditor, IDs::boxEdited, show, [this]
    {
        context.selectionActive = false;
        context.selectionLeft = context.selectionTop = context.selectionRight = context.selectionBottom = -1;
        boxEditor.subscribeEvents();
    });
    if (! show)
        boxEditor.hideEditors();
}

void ControllerPanelEditor::showPageEditor (bool show)
{
    showEditorPanel (pageEditor, IDs::pageEdited, show, [this]
    {
        // The page editor starts from a clean slate: nothing on the clipboard, no undo history.
        context.clipboardBoxes.clear();
        context.clipboardVoices.clear();
        context.clipboardColumns = context.clipboardRows = -1;
        context.clearUndoHistory();
        // Without a selection this leaves Deselect, Copy, Cut, Paste and Delete disabled.
        pageEditor.initArrangeBoxes();
        pageEditor.updateButtons();
        pageEditor.repaint();
    });
}

void ControllerPanelEditor::showArranger (bool show)
{
    setFlag (IDs::timelineActive, show);
    if (show)
    {
        hideMediaExplorer();
        if (! getFlag (IDs::boxEdited) && ! getFlag (IDs::pageEdited))
            timelineEditor.setVisible (true);
        timelineEditor.open();
    }
    else
    {
        timelineEditor.setVisible (false);
        timelineEditor.close();
    }
    pulseLayout();
}

void ControllerPanelEditor::showMediaExplorer (bool requested)
{
    // showMediaExplorer on a shown explorer toggles it off.
    const bool show = requested && ! mediaExplorer.isVisible();
    if (! show && ! mediaExplorer.isVisible())
    {
        setFlag (IDs::mediaExplorerActive, false);
        return;
    }

    setFlag (IDs::mediaExplorerActive, show);
    mediaExplorer.setVisible (show);
    if (show)
    {
        // The explorer excludes the box and page editors.
        if (boxEditor.isVisible())
        {
            setFlag (IDs::boxEdited, false);
            boxEditor.setVisible (false);
            boxEditor.hideEditors();
        }
        if (pageEditor.isVisible())
        {
            setFlag (IDs::pageEdited, false);
            pageEditor.setVisible (false);
        }
        timelineEditor.setVisible (false);
        setFlag (IDs::blockControllerInput, false);
        mediaExplorer.updateButtonStates();
        mediaExplorer.repaint();
    }
    else
    {
        mediaExplorer.stopWorkers();
    }
    if (! show && getFlag (IDs::timelineActive) && ! getFlag (IDs::boxEdited) && ! getFlag (IDs::pageEdited))
        timelineEditor.setVisible (true);
    pulseLayout();
}

void ControllerPanelEditor::hideMediaExplorer()
{
    if (! mediaExplorer.isVisible())
        return;
    setFlag (IDs::mediaExplorerActive, false);
    mediaExplorer.setVisible (false);
    mediaExplorer.stopWorkers();
    context.modalBus.emit (ModalTypes::hideMediaExplorer, {});
}

//==============================================================================
void ControllerPanelEditor::paint (juce::Graphics& g)
{
    const auto& theme = *tq::Themes::getInstance().theme;
    g.fillAll (theme.colors[3]);
    // The product's logo: its name in the embedded Lato Black, in the theme's text colour, so that
    // it reads on both themes' backgrounds.
    g.setColour (theme.textColor());
    g.setFont (tq::Fonts::latoBlack().withHeight (logoArea.getHeight()));
    g.drawFittedText (logoText, logoArea.toNearestInt(), juce::Justification::centred, 1, 1.0f);
}

void ControllerPanelEditor::resized()
{
    // From the grid's design size, not from this panel's current bounds.
    const int gw = launchpadEditor.designWidth, gh = launchpadEditor.designHeight;
    const int W = fullWidth, H = fullHeight;
    const int side = W - gw - 30;

    launchpadEditor.setBounds (10, 60, gw, gh);
    boxEditor.setBounds (gw + 21, 20, side, H - 10);
    pageEditor.setBounds (gw + 21, 60, side, H - 103);
    timelineEditor.setBounds (gw + 19, 20, side + 2, H - 25);
    // The pad grid reports its drags in its own coordinates.
    timelineGrid.padGridOffset = timelineEditor.getPosition() + timelineGrid.getPosition() - launchpadEditor.getPosition();
    mediaExplorer.setBounds (gw + 21, 20, side, H - 10);
    playerEditor.setBounds (220, 25, 125, 29);
    tempoEditor.setBounds (352, 25, 140, 29);
    masterVolEditor.setBounds (499, 25, 94, 29);
    menu.setBounds (5, 5, getWidth(), 17);
    leftToolbar.setBounds (10, 28, 200, 24);
    logoArea = { 247.0f, (float) (getHeight() - 30), 107.0f, 17.0f };
}

bool ControllerPanelEditor::keyPressed (const juce::KeyPress& key)
{
    if (pageEditor.isVisible() && pageEditor.keyPressed (key))
        return true;
    if (timelineEditor.isVisible())
        return timelineEditor.keyPressed (key);
    return false;
}
