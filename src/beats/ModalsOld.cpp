/*
 * Turns bus events into dialogs on screen. An event is posted to the message thread, where
 * handleEvent shows or hides the matching dialog, adjusts the open count and then sets the host's
 * own visibility from that count. The beat dialogs report their closing through the same bus, so
 * the count is right only if each show is followed by one closing event.
 */
#include "beats/ModalsOld.h"

#include "beats/LoadBeatModal.h"
#include "beats/SaveBeatModal.h"

#include "engine/KrAudioProcessor.h"
#include "model/Context.h"
#include "model/Events.h"

ModalsOld::ModalsOld (KrAudioProcessor* p)
    : exportModal (p), processor (p)
{
    exportModal.initCodeEditor();
    setName ("ModalsOld");
    setComponentID ("ModalsOld");
    addChildComponent (exportModal);
    // Without a processor no beat dialogs are built, and their events are then ignored.
    if (p != nullptr)
        setBeatDialogs (std::make_unique<LoadBeatModal> (p), std::make_unique<SaveBeatModal> (p));
    setVisible (false);
    subscribeEvents();
}

void ModalsOld::layoutDialogs (juce::Rectangle<int> editorBounds)
{
    setBounds (editorBounds);
    // The slot holds any MyModal, so the cast skips a dialog of another type, which has no such
    // layout step.
    if (auto* load = dynamic_cast<LoadBeatModal*> (loadBeatModal.get()))
        load->prepareLayout();
}

ModalsOld::~ModalsOld()
{
    // Done before the members are destroyed: a load dialog still visible emits beatModalClosed
    // from its destructor, and the subscription holds a plain pointer to this host.
    if (subscriptionId != -1 && processor != nullptr)
        processor->getContext().modalBus.unsubscribe (subscriptionId);
    subscriptionId = -1;
}

void ModalsOld::setBeatDialogs (std::unique_ptr<MyModal> load, std::unique_ptr<MyModal> save)
{
    // The old dialogs leave the component tree first, because the assignments below delete them.
    for (auto* old : { loadBeatModal.get(), saveBeatModal.get() })
        if (old != nullptr)
            removeChildComponent (old);
    loadBeatModal = std::move (load);
    saveBeatModal = std::move (save);
    for (auto* dialog : { loadBeatModal.get(), saveBeatModal.get() })
        if (dialog != nullptr)
            addChildComponent (dialog);
}

void ModalsOld::subscribeEvents()
{
    // A second subscription would handle each event twice and count each dialog twice.
    if (subscriptionId != -1 || processor == nullptr)
        return;
    subscriptionId = processor->getContext().modalBus.subscribe ([this] (ModalTypes type, juce::var payload) {
        if (type == ModalTypes::refreshViews)
            return;
        juce::MessageManager::callAsync ([safe = juce::WeakReference<ModalsOld> (this), type, payload] {
            // The host may be deleted before the posted call runs; the weak reference is then null
            // and the event is dropped.
            if (auto* host = safe.get())
                host->handleEvent ((int) type, payload);
        });
    });
}

void ModalsOld::opened()
{
    ++openCount;
}

void ModalsOld::closed()
{
    // A close with nothing open (closeModal, a stray beatModalClosed) must not leave the count below
    // zero, or the next dialog would open under a hidden host.
    openCount = juce::jmax (0, openCount - 1);
}

void ModalsOld::handleEvent (int type, const juce::var& payload)
{
    switch ((ModalTypes) type)
    {
        case ModalTypes::showExportModal:
            exportModal.initAction();
            exportModal.document.replaceAllContent (payload.toString());
            exportModal.setVisible (true);
            opened();
            break;
        case ModalTypes::closeExportModal:
            exportModal.hide();
            closed();
            break;
        case ModalTypes::showLoadBeatModal:
            if (loadBeatModal != nullptr)
            {
                loadBeatModal->show();
                opened();
            }
            break;
        case ModalTypes::showSaveBeatModal:
            if (saveBeatModal != nullptr)
            {
                // The beat is handed over before the dialog is shown.
                if (auto* save = dynamic_cast<SaveBeatModal*> (saveBeatModal.get()))
                    save->setBeat (payload);
                saveBeatModal->show();
                opened();
            }
            break;
        case ModalTypes::beatModalClosed:
        case ModalTypes::closeModal:
            closed();
            break;
        // Other events, such as beatChosen, leave the count alone; the load dialog's hide sends
        // its own closing event.
        default:
            break;
    }

    // With two dialogs open, the first close takes the count from 2 to 1 and the host stays; the
    // second takes it to 0 and hides it.
    if (openCount > 0 && ! isVisible())
        setVisible (true);
    else if (openCount == 0 && isVisible())
        setVisible (false);
}
