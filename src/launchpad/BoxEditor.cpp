/*
 * Shows the editor that fits the box last pressed on the controller and creates, clears and
 * converts that box. A press goes from the launchpad bus to choose, either by an asynchronous call
 * or through pendingPad and its timer, and showEditor then binds the editor for the box's type.
 * Every change of box or type passes through hideActiveEditor first, which lets the old editor
 * apply or release what it holds. Presses count only between subscribeEvents and hideEditors.
 * Conversions that need a file continue in callbacks, with converting marking that one is under
 * way.
 */
#include "launchpad/BoxEditor.h"
#include "engine/KrAudioProcessor.h"
#include "engine/LoopPlayerProcessor.h"
#include "engine/SamplePlayerProcessor.h"
#include "launchpad/BoxEditorActions.h"
#include "launchpad/LoopConversion.h"
#include "launchpad/NewBoxes.h"
#include "launchpad/SidePanelLook.h"
#include "model/Context.h"
#include "model/Events.h"
#include "model/Identifiers.h"
#include "model/LaunchpadData.h"
#include "samples/SampleLoader.h"
#include "tqgui/themes/Themes.h"
#include <utility>

namespace
{
constexpr int sampleType = (int) LaunchpadData::BoxType::sample;
constexpr int loopType = (int) LaunchpadData::BoxType::loop;
} // namespace

// Takes over the pads pressed off the message thread while the box editor is open.
class BoxEditor::PadPoll : public juce::Timer
{
public:
    explicit PadPoll (BoxEditor& o) : owner (o) {}
    void timerCallback() override
    {
        // Taking and emptying the slot in one step means a press is handled once. The slot holds a
        // single press, so of several between two ticks the last one wins.
        const int pad = owner.pendingPad.exchange (-1);
        // Undoes the packing done in handleLaunchpadInEvents: page 2, pad 5 is stored as 2 *
        // boxesPerPage + 5, and division and remainder give back 2 and 5.
        if (pad >= 0)
            owner.choose (pad / LaunchpadData::boxesPerPage, pad % LaunchpadData::boxesPerPage);
    }

private:
    BoxEditor& owner;
};

BoxEditor::BoxEditor (KrAudioProcessor& p)
    : emptyEditor (p),
      stopEditor (p),
      tempoEditor (p),
      noteEditor (p),
      loopEditor (p),
      sampleEditor (p),
      beatEditor (p),
      processor (p),
      context (p.getContext()),
      settings (p.getContext().settings),
      sampleTools (p),
      reloader (p.getSampleLoader(), conversionPollMs),
      padPoll (std::make_unique<PadPoll> (*this))
{
    setName ("BoxEditor");
    setComponentID ("BoxEditor");
    // The editors are added hidden; showEditor makes one appear when a box is chosen.
    for (auto* editor : typeEditors())
        addChildComponent (editor);

    emptyEditor.onAddSample = [this] { newSampleBox(); };
    emptyEditor.onAddLoop = [this] { newLoopBox(); };
    emptyEditor.onAddBeat = [this] { newBeatBox(); };
    emptyEditor.onAddNote = [this] { newNoteBox(); };
    // The editors ask their own confirmation before they call these.
    sampleEditor.onClearBox = [this] (bool) { clearBox(); };
    sampleEditor.onConvertToLoop = [this] { convertSampleToLoop(); };
    loopEditor.onClearBox = [this] { clearBox(); };
    loopEditor.onConvertBox = [this] { convertLoopToSample(); };
}

BoxEditor::~BoxEditor()
{
    // Cancelled first, because the reloader's callbacks capture this and work on its members.
    // hideEditors then unsubscribes and releases the box still being edited.
    reloader.cancel();
    hideEditors();
}

juce::Array<juce::Component*> BoxEditor::typeEditors()
{
    return { &emptyEditor, &stopEditor, &tempoEditor, &noteEditor, &loopEditor, &sampleEditor, &beatEditor };
}

juce::Component* BoxEditor::getVisibleEditor() const
{
    // Returns the first visible child, or null when none is shown, as for a program box.
    for (auto* child : getChildren())
        if (child->isVisible())
            return child;
    return nullptr;
}

//==============================================================================
void BoxEditor::subscribeEvents()
{
    // A second call while subscribed does nothing, so there is never more than one subscription to
    // undo.
    if (subscriptionId != -1)
        return;
    // Forgets a press left from an earlier session, which the timer would otherwise open at its
    // first tick.
    pendingPad = -1;
    subscriptionId = context.launchpadBus.subscribe ([this] (LaunchpadEvent& e) { handleLaunchpadInEvents (e); });
    padPoll->startTimer (padPollMs);
}

void BoxEditor::handleLaunchpadInEvents (LaunchpadEvent& event)
{
    // Any thread: check the pad, record it, nothing more. Controller pads of the keyboard layout
    // arrive offset beyond the page and are dropped here.
    if (event.type != LaunchpadEvent::padPressed || ! juce::isPositiveAndBelow (event.value, LaunchpadData::boxesPerPage))
        return;
    // The page is taken at the moment of the press, since the grid may show another one by the
    // time the press is handled.
    const int page = juce::jlimit (0, LaunchpadData::numPages - 1, context.pageNo.load());

    if (juce::MessageManager::existsAndIsCurrentThread())
    {
        // Even on the message thread the editor is changed later, after the bus has finished
        // delivering this event. The safe pointer covers a BoxEditor deleted in the meantime.
        juce::MessageManager::callAsync ([safe = juce::Component::SafePointer<BoxEditor> (this), page, pad = event.value]
        {
            if (auto* editor = safe.getComponent())
                editor->choose (page, pad);
        });
        return;
    }
    pendingPad = page * LaunchpadData::boxesPerPage + event.value;
}

void BoxEditor::choose (int page, int slot)
{
    // Checked again here because an asynchronous press can arrive after hideEditors has
    // unsubscribed.
    if (subscriptionId == -1 || ! (bool) settings[IDs::boxEdited])
        return;
    editedPage = page;
    editedSlot = slot;
    pageBoxes = context.project[IDs::pages][editedPage];
    settings.setProperty (IDs::lastBoxNo, editedSlot, nullptr);
    showEditor();
}

int BoxEditor::boxNumber() const
{
    return LaunchpadData::boxNoAt (editedPage, editedSlot);
}

//==============================================================================
void BoxEditor::showEditor()
{
    JUCE_ASSERT_MESSAGE_THREAD
    hideActiveEditor();
    editing = true;

    // The box is read afresh from the project, as callers come here after remaking, clearing or
    // converting it.
    pageBoxes = context.project[IDs::pages][editedPage];
    auto box = pageBoxes[editedSlot];
    boxObject = box.getDynamicObject();
    const int type = box[IDs::type];

    // The editors get the page the box was pressed on, which the grid may have left since.
    const int page = editedPage;
    switch (type)
    {
        case (int) LaunchpadData::BoxType::empty:
            emptyEditor.boxId = boxNumber();
            emptyEditor.setVisible (true);
            emptyEditor.repaint();
            break;

        case (int) LaunchpadData::BoxType::note:
        {
            auto noteTemplate = settings.getProperty (IDs::lastNote);
            if (! noteTemplate.isObject())
            {
                noteTemplate = juce::var (new juce::DynamicObject());
                // The new object is shared, not copied: the settings keep it alive after the local
                // var is gone, and the note editor works on that same object.
                settings.setProperty (IDs::lastNote, noteTemplate, nullptr);
            }
            noteEditor.showBox (page, pageBoxes, boxObject.get(), noteTemplate.getDynamicObject());
            noteEditor.setVisible (true);
            noteEditor.repaint();
            break;
        }

        case (int) LaunchpadData::BoxType::stop:
            stopEditor.showBox (editedSlot, box[IDs::group], page, pageBoxes);
            stopEditor.setVisible (true);
            stopEditor.repaint();
            break;

        case sampleType:
            sampleEditor.setVisible (true);
            sampleEditor.updateFields (box, editedSlot, page);
            sampleEditor.repaint();
            break;

        case loopType:
            loopEditor.setVisible (true);
            loopEditor.updateFields (box, editedSlot, page);
            loopEditor.repaint();
            break;

        case (int) LaunchpadData::BoxType::tempo:
            tempoEditor.showBox (boxObject.get(), page, pageBoxes);
            tempoEditor.setVisible (true);
            tempoEditor.repaint();
            break;

        case (int) LaunchpadData::BoxType::beat:
            beatEditor.bindBox (page, pageBoxes, boxObject.get());
            break;

        default: // a program box or an unknown type: blank
            break;
    }

    // Remembered so that hideActiveEditor knows which editor to release, even if the box's own
    // type has been changed by then.
    activeType = type;
    repaint();
}

void BoxEditor::hideActiveEditor()
{
    // Releases by the type that was shown, not by the box's present type. Setting activeType to
    // noEditor at the end makes a repeated call release nothing.
    switch (activeType)
    {
        case (int) LaunchpadData::BoxType::note:
            noteEditor.releaseBox();
            break;

        case (int) LaunchpadData::BoxType::tempo:
            tempoEditor.releaseBox();
            break;

        case (int) LaunchpadData::BoxType::beat:
            beatEditor.unbindBox();
            break;

        case sampleType:
        {
            // Silences the voice and applies a typed choke list and pending sound changes.
            const bool soundChanged = sampleEditor.changesPending;
            // The pending flag was read before this call, which applies the changes; a loop player
            // already running is then stopped if the sound changed.
            sampleEditor.forgetBox();
            if (soundChanged)
                stopRunningLoopPlayer();
            break;
        }

        case loopType:
        {
            // The loop goes on in its group while the transport runs; pending sound changes are
            // applied by forgetBox.
            const bool soundChanged = loopEditor.changesPending;
            auto& loopPlayer = processor.getLoopPlayer();
            // The voice is stopped here only when neither the loop player nor the host is running.
            if (auto* box = loopEditor.boxVar.getDynamicObject(); box != nullptr && ! (loopPlayer.running.load() || loopPlayer.hostPlaying.load()))
                processor.getSamplePlayer().stopSampleNow (box->getProperty (IDs::id));
            loopEditor.forgetBox();
            if (soundChanged)
                stopRunningLoopPlayer();
            break;
        }

        default:
            break;
    }
    for (auto* editor : typeEditors())
        editor->setVisible (false);
    activeType = noEditor;
}

void BoxEditor::hideEditors()
{
    // Both sources of presses are shut off before the editor is released, so a waiting press
    // cannot open it again. Clearing boxObject also tells the file-reading callbacks of a
    // conversion that their box is gone.
    if (subscriptionId != -1)
    {
        context.launchpadBus.unsubscribe (subscriptionId);
        subscriptionId = -1;
    }
    padPoll->stopTimer();
    pendingPad = -1;
    hideActiveEditor();
    editing = false;
    boxObject = nullptr;
    repaint();
}

void BoxEditor::stopRunningLoopPlayer()
{
    if (processor.getLoopPlayer().running.load())
        processor.getLoopPlayer().stop();
}

//==============================================================================
juce::var BoxEditor::templateOf (const juce::Identifier& key) const
{
    return settings.getProperty (key);
}

void BoxEditor::refreshPageStates()
{
    BoxEditorActions::rebuildShownPage (context, pageBoxes);
}

void BoxEditor::emitBoxesChanged()
{
    BoxEditorActions::announceBoxesChanged (context);
}

void BoxEditor::emitConversionDone()
{
    context.modalBus.emit (ModalTypes::conversionDone, {});
}

// Fills the existing object in place, so the page goes on holding the same box. Any type other
// than sample, loop or beat makes a note box. boxObject must not be null.
void BoxEditor::remakeBox (int type)
{
    if (type == sampleType)
        NewBoxes::makeSampleBox (*boxObject, templateOf (IDs::lastSample), boxNumber());
    else if (type == loopType)
        NewBoxes::makeLoopBox (*boxObject, templateOf (IDs::lastLoop), boxNumber());
    else if (type == (int) LaunchpadData::BoxType::beat)
        NewBoxes::makeBeatBox (*boxObject, templateOf (IDs::lastBeat), boxNumber());
    else
        NewBoxes::makeNoteBox (*boxObject, templateOf (IDs::lastNote));
}

void BoxEditor::newBox (int type)
{
    if (boxObject == nullptr)
        return;
    // The page states are rebuilt after the box has its new content, and showEditor then reads the
    // new type and opens the matching editor.
    remakeBox (type);
    refreshPageStates();
    showEditor();
}

void BoxEditor::newSampleBox() { newBox (sampleType); }
void BoxEditor::newLoopBox() { newBox (loopType); }
void BoxEditor::newBeatBox() { newBox ((int) LaunchpadData::BoxType::beat); }
void BoxEditor::newNoteBox() { newBox ((int) LaunchpadData::BoxType::note); }

//==============================================================================
void BoxEditor::stopEditedBox()
{
    if (boxObject == nullptr)
        return;
    const int id = boxObject->getProperty (IDs::id);
    // A box without an id reads as 0 and has no voice to stop.
    if (id <= 0)
        return;
    processor.getSamplePlayer().stopSampleNow (id);

    // A loop of this box playing in its group leaves the group idle, with nothing queued.
    const int group = boxObject->getProperty (IDs::group);
    if (group >= 1 && group <= LaunchpadData::numLoopGroups)
    {
        auto& player = processor.getLoopPlayer();
        // The lock is held over both the check and the reset, so the slot cannot change in between
        // for code that takes the same lock.
        const juce::ScopedLock sl (context.timelineLock);
        const auto& current = player.currentSlots[(size_t) group - 1];
        // Groups count from 1 and slots from 0, so group 3 uses slot 2. The slots are reset only
        // if this very box is playing; another box's loop in the group goes on.
        if (current.state == LoopSlot::start && current.boxNo == id)
        {
            player.currentSlots[(size_t) group - 1] = LoopSlot::reset (LoopSlot::idle);
            player.pendingSlots[(size_t) group - 1] = LoopSlot::reset (LoopSlot::idle);
        }
    }
}

void BoxEditor::releaseEditedVoice()
{
    if (activeType == noEditor)
        return;
    if ((activeType == sampleType || activeType == loopType) && boxObject != nullptr)
    {
        const int id = boxObject->getProperty (IDs::id);
        // The inner block ends the lock before hideActiveEditor runs, so the editor's release work
        // is not done under it.
        const juce::ScopedLock sl (context.sampleLock);
        context.removeSampleVoice (id);
    }
    hideActiveEditor();
}

void BoxEditor::clearBox()
{
    if (! editing || activeType == 0 || boxObject == nullptr)
        return;
    // The voice is stopped and removed while the object still has its id and group; clear wipes
    // both. The object itself stays in the page as an empty box of type 0.
    stopEditedBox();
    releaseEditedVoice();
    boxObject->clear();
    boxObject->setProperty (IDs::type, 0);
    refreshPageStates();
    emitBoxesChanged();
    showEditor();
}

void BoxEditor::convertLoopToSample()
{
    if (boxObject == nullptr)
        return;
    stopEditedBox();
    // Hiding the editor first puts its pending changes into effect, so the conversion starts from
    // the settled box.
    hideActiveEditor();

    const int id = boxObject->getProperty (IDs::id);
    if (id == 0 || sampleTools.convertBoxType (id, sampleType) == SampleTools::notConverted)
        remakeBox (loopType); // what cannot be converted starts again as a new loop
    emitBoxesChanged();
    refreshPageStates();
    showEditor();
}

void BoxEditor::convertSampleToLoop()
{
    // A second request while a conversion is waiting for its file or reload is ignored.
    if (boxObject == nullptr || converting)
        return;
    stopEditedBox();
    hideActiveEditor();

    const int id = boxObject->getProperty (IDs::id);
    const int result = id != 0 ? sampleTools.convertBoxType (id, loopType) : (int) SampleTools::notConverted;
    // Only fileToRead needs the loader; any other result can be carried on at once, without
    // waiting.
    if (result != SampleTools::fileToRead)
    {
        continueToLoop (result);
        return;
    }

    // The box's audio is not in (its load may still run): its file is read on the loader's thread,
    // once the loader is free, under the spinner.
    converting = true;
    processor.showSpinner ("Converting...", {});
    // Shared between the reading job and the completion callback, so the results outlive this
    // method.
    auto probes = std::make_shared<SampleTools::Probes>();
    reloader.start ([this, id, probes] (SampleLoader&) { return sampleTools.probeFilesAsync ({ id }, probes); },
                    [this, id, probes, asked = boxObject]
                    {
                        if (boxObject != asked)
                        {
                            // Another box is shown, the editor closed or the document was replaced
                            // while the file was read: the conversion asked for is dropped, and
                            // nothing is done to whatever box is shown now.
                            converting = false;
                            processor.hideSpinner();
                            return;
                        }
                        const auto probe = probes->find (id);
                        // A file with no probe result is passed on as an empty SampleFile.
                        continueToLoop (sampleTools.convertBoxType (id, loopType, probe != probes->end() ? probe->second : SampleFile()));
                    });
}

// Reached in two ways: straight from convertSampleToLoop with converting false, or after the file
// was read with converting true and the spinner up. The exchanges below tell the two apart.
void BoxEditor::continueToLoop (int result)
{
    if (boxObject == nullptr)
    {
        // The box editor closed while the file was read.
        converting = false;
        processor.hideSpinner();
        return;
    }

    if (result == SampleTools::notConverted)
    {
        // Clears the flag and hides the spinner only if the file-reading step had shown it.
        if (std::exchange (converting, false))
            processor.hideSpinner();
        remakeBox (sampleType); // what cannot be converted starts again as a new sample
        emitBoxesChanged();
        emitConversionDone();
        refreshPageStates();
        showEditor();
        return;
    }

    const bool stretched = LoopConversion::stretchToProjectTempo (*boxObject, settings);
    if (! stretched && result != SampleTools::convertedReload)
    {
        // Nothing has to be loaded again, so the conversion ends here. The flag must be set first,
        // because finishConversion returns at once without it.
        converting = true;
        finishConversion();
        return;
    }

    // The spinner is shown only when the file-reading step has not already put it up.
    if (! std::exchange (converting, true))
        processor.showSpinner ("Converting...", {});
    // The var holds a reference to the box, which keeps the object alive for the loader even if
    // the editor moves on to another one.
    reloader.start ([box = juce::var (boxObject.get())] (SampleLoader& loader) { return loader.loadBoxAsync (box, false); },
                    [this] { finishConversion(); });
}

void BoxEditor::finishConversion()
{
    if (! converting)
        return;
    // Cleared before the events go out, so a listener that reacts by asking for a new conversion
    // is not turned away.
    converting = false;
    processor.hideSpinner();
    emitBoxesChanged();
    refreshPageStates();
    emitConversionDone();
    showEditor();
}

//==============================================================================
void BoxEditor::resized()
{
    for (auto* editor : typeEditors())
        editor->setBounds (0, 10, getWidth(), getHeight() - 50);
}

void BoxEditor::paint (juce::Graphics& g)
{
    g.fillAll (SidePanelLook::background());
    SidePanelLook::paintFrame (g, juce::Rectangle<float> (0.0f, 40.0f, (float) getWidth(), (float) getHeight() - 93.0f));
}

void BoxEditor::paintOverChildren (juce::Graphics& g)
{
    // Drawn only while no box is chosen. A program box shows no editor either, but editing is true
    // for it, so the panel stays blank without this text.
    if (editing)
        return;
    g.setFont (tq::Themes::getInstance().theme->regularFont.withHeight (15.4f));
    g.setColour (SidePanelLook::text());
    g.drawText (nothingSelectedText, juce::Rectangle<int> (0, 300, getWidth(), 30), juce::Justification::centred, true);
}
