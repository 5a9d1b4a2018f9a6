#pragma once

#include "beats/MyModal.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <memory>

class KrAudioProcessor;

// The host of the beat editor's older dialogs (the export view, and the beat load and save dialogs):
// it listens to the Context's ModalTypes bus, shows and hides them and counts the open ones. The
// editor gives it its own bounds; it is visible, dimming the editor, exactly while a dialog is open,
// and hidden it takes no clicks.
//
// The bus may be emitted from any thread: the handler copies the event and posts it, so every dialog
// operation runs on the message thread.
class ModalsOld : public juce::Component
{
public:
    explicit ModalsOld (KrAudioProcessor*);
    ~ModalsOld() override;

    void subscribeEvents();
    void handleEvent (int type, const juce::var& payload);

    // The beat load and save dialogs, shown for showLoadBeatModal and showSaveBeatModal (built with
    // the host; tests put their own in). Without one, its event shows nothing and counts nothing.
    void setBeatDialogs (std::unique_ptr<MyModal> load, std::unique_ptr<MyModal> save);
    // The editor's layout step: the host covers the editor and the load dialog is laid out and filled
    // from the library again.
    void layoutDialogs (juce::Rectangle<int> editorBounds);

    ExportModal exportModal;
    std::unique_ptr<MyModal> loadBeatModal, saveBeatModal;
    int openCount = 0;
    int subscriptionId = -1;

private:
    void opened();
    void closed();

    KrAudioProcessor* processor;

    JUCE_DECLARE_WEAK_REFERENCEABLE (ModalsOld)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ModalsOld)
};
