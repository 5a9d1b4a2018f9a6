/*
 * Turns clicks on a row of icon buttons into commands on the Context's modal bus and keeps the
 * buttons in step with the rest of the program. The panel buttons read the settings at the moment
 * of the click to choose between show and hide, and first close the panels that would be in the
 * way. Their lights follow the notices that handleModal hears on the same bus. Sound and transport
 * are polled instead: timerCallback compares them with what is shown and tells the pace object
 * when there is nothing left to follow.
 */
#include "editor/LeftToolbarEditor.h"
#include "engine/KrAudioProcessor.h"
#include "engine/SamplePlayerProcessor.h"
#include "model/Context.h"
#include "model/Events.h"
#include "model/Identifiers.h"
#include "tqgui/themes/Theme.h"

LeftToolbarEditor::LeftToolbarEditor (KrAudioProcessor& p)
    : processor (p), pace (*this, *this, p.getAudioActivity(), p.getContext().settings, {})
{
    // Holds the player by reference, so the processor has to outlive this toolbar.
    readTransport = [&player = p.getLoopPlayer()] { return TransportView::of (player); };
    setOpaque (true);

    auto& context = processor.getContext();
    auto setUp = [this] (tq::Button& b, const char* tooltip, int icon, std::function<void()> action)
    {
        addAndMakeVisible (b);
        b.setTooltip (tooltip);
        b.fillWithPickedColour = true;
        b.pickedColourIndex = 0;
        b.setOpaque (true);
        b.hasIcon = true;
        b.iconNo = icon;
        b.updateIconPaths();
        b.onClick = std::move (action);
    };

    openBtn.setName ("openBtn");
    setUp (openBtn, "Open project", 5, [this] { emit ((int) ModalTypes::openProject); });
    // Save means saveProject in the standalone program and saveProjectAs in a plug-in.
    setUp (saveBtn, "Save", 1, [this]
           {
               emit ((int) (processor.getContext().isStandalone ? ModalTypes::saveProject : ModalTypes::saveProjectAs));
           });
    setUp (soundsOffBtn, "All sounds off", 6, [this] { processor.getSamplePlayer().stopAllSamples(); });
    // The box and page editors are closed before the explorer toggles, but an open arranger stays.
    // That is why the arrangement button has a case for finding both open.
    setUp (mediaExplorerBtn, "Media Explorer", 315, [this]
           {
               if (setting (IDs::boxEdited))
                   emit ((int) ModalTypes::hideBoxEditor);
               if (setting (IDs::pageEdited))
                   emit ((int) ModalTypes::hidePageEditor);
               emit ((int) (setting (IDs::mediaExplorerActive) ? ModalTypes::hideMediaExplorer
                                                               : ModalTypes::showMediaExplorer));
           });
    setUp (editBoxBtn, "Edit box", 4, [this]
           {
               auto& c = processor.getContext();
               // With the arranger open, a selection from 3 to 3 across and 5 to 5 down is dropped
               // before the box editor toggles; one from 3 to 4 across is kept.
               if (setting (IDs::timelineActive) && c.selectionActive && c.selectionLeft == c.selectionRight
                   && c.selectionTop == c.selectionBottom)
                   c.selectionActive = false;
               if (setting (IDs::pageEdited))
                   emit ((int) ModalTypes::hidePageEditor);
               emit ((int) (setting (IDs::boxEdited) ? ModalTypes::hideBoxEditor : ModalTypes::showBoxEditor));
           });
    setUp (editPageBtn, "Edit page", 14, [this]
           {
               if (setting (IDs::boxEdited))
                   emit ((int) ModalTypes::hideBoxEditor);
               emit ((int) (setting (IDs::pageEdited) ? ModalTypes::hidePageEditor : ModalTypes::showPageEditor));
           });
    setUp (arrangementBtn, "Switch to arrangement mode", 20, [this]
           {
               // Read once, before the hide commands go out, so that the choice at the end still
               // rests on the state at the click.
               const bool timeline = setting (IDs::timelineActive);
               // With both open, the click just uncovers the arranger: returning here leaves
               // playback and the selection alone.
               if (setting (IDs::mediaExplorerActive) && timeline)
               {
                   emit ((int) ModalTypes::hideMediaExplorer);
                   return;
               }
               if (setting (IDs::boxEdited))
                   emit ((int) ModalTypes::hideBoxEditor);
               if (setting (IDs::pageEdited))
                   emit ((int) ModalTypes::hidePageEditor);
               if (timeline)
               {
                   // Leaving the arranger resets the selection's corners as well as its flag, so
                   // no old coordinates remain.
                   auto& c = processor.getContext();
                   c.selectionActive = false;
                   c.selectionLeft = c.selectionTop = c.selectionRight = c.selectionBottom = -1;
               }
               // Playback is told to stop before the mode changes, in both directions.
               PlayerEvent stop { PlayerEvent::stop, 1, 0, 0, 0 };
               playerBus().emit (stop);
               emit ((int) (timeline ? ModalTypes::hideArranger : ModalTypes::showArranger));
           });

    // The callback captures this, so the id is kept for the destructor to unsubscribe with.
    modalSubscription = context.modalBus.subscribe ([this] (ModalTypes type, juce::var) { handleModal ((int) type); });
}

LeftToolbarEditor::~LeftToolbarEditor()
{
    // The Timer base would stop itself only after this class's members are gone, so the timer is
    // stopped while the buttons and the pace still exist.
    stopTimer();
    if (modalSubscription != -1)
        processor.getContext().modalBus.unsubscribe (modalSubscription);
}

bool LeftToolbarEditor::setting (const juce::Identifier& key) const
{
    return (bool) processor.getContext().settings.getProperty (key, false);
}

void LeftToolbarEditor::emit (int type)
{
    processor.getContext().modalBus.emit ((ModalTypes) type, {});
}

void LeftToolbarEditor::handleModal (int type)
{
    // The panels' show and hide notices, each lighting or darkening its button.
    const struct { ModalTypes notice; tq::Button* button; bool lit; } lights[] {
        { ModalTypes::showBoxEditor, &editBoxBtn, true },         { ModalTypes::hideBoxEditor, &editBoxBtn, false },
        { ModalTypes::showPageEditor, &editPageBtn, true },       { ModalTypes::hidePageEditor, &editPageBtn, false },
        { ModalTypes::showArranger, &arrangementBtn, true },      { ModalTypes::hideArranger, &arrangementBtn, false },
        { ModalTypes::showMediaExplorer, &mediaExplorerBtn, true }, { ModalTypes::hideMediaExplorer, &mediaExplorerBtn, false },
    };
    // Types without a row, such as openProject, pass through and change no light.
    for (const auto& light : lights)
        if ((int) light.notice == type)
            light.button->setActive (light.lit);
}

void LeftToolbarEditor::resized()
{
    const auto& s = openBtn.getStyle();
    const int w = juce::roundToInt (openBtn.getContentWidth());
    const int h = juce::roundToInt (s.height + 2.0f * s.marginY);
    // Buttons step by 28 within a group and by 32 between groups (56 to 88, 144 to 176). The extra
    // 4 pixels make room for the separators that paint draws at 84 and 172, so these numbers must
    // move together.
    openBtn.setBounds (0, 0, w, h);
    saveBtn.setBounds (28, 0, w, h);
    mediaExplorerBtn.setBounds (56, 0, w, h);
    editBoxBtn.setBounds (88, 0, w, h);
    editPageBtn.setBounds (116, 0, w, h);
    arrangementBtn.setBounds (144, 0, w, h);
    soundsOffBtn.setBounds (176, 0, w, h);
}

void LeftToolbarEditor::paint (juce::Graphics& g)
{
    // The component is declared opaque, so its whole area has to be filled here.
    g.fillAll (processor.currentTheme->backgroundColor());
    drawSeparator (g, 84);
    drawSeparator (g, 172);
}

void LeftToolbarEditor::drawSeparator (juce::Graphics& g, int x)
{
    g.setColour (processor.currentTheme->colors[38]);
    g.fillRect (x, 2, 1, 18);
}

void LeftToolbarEditor::timerCallback()
{
    // Relaxed order is enough: no other data is read on the strength of this flag.
    const bool sounding = processor.getSamplePlayer().anySounding.load (std::memory_order_relaxed);
    if (sounding != soundsOffBtn.active)
        soundsOffBtn.setActive (sounding);

    // The pace is told before the early return below, so that unchanged ticks count too. The
    // playing member still holds the last tick's state: on the tick where playback ends it is
    // true, so idling waits for a later tick.
    const bool playingNow = readTransport().playing();
    // Silent and stopped, and both shown: nothing changes until a sound or the transport starts.
    pace.tickEnded (! sounding && ! playingNow && ! playing);
    if (playingNow == playing)
        return;
    playing = playingNow;
    openBtn.setDisabled (playing);
    // Reached just on a change of transport state, so the arrangement button is relit once, as
    // playback ends.
    if (! playing && setting (IDs::timelineActive))
        arrangementBtn.setActive (true);
}
