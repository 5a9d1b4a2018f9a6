#pragma once

#include "dialogs/ChangeTempoContent.h"
#include "dialogs/EditBoxContent.h"
#include "dialogs/CheckForUpdatesContent.h"
#include "dialogs/RenderContent.h"
#include "dialogs/SettingsContent.h"
#include "dialogs/SimpleContents.h"
#include "project/UpdateCheck.h"
#include <juce_gui_basics/juce_gui_basics.h>

class KrAudioProcessor;
namespace tq { class DialogOverlay; }

// The editor's host of the program's dialogs. It owns one instance of each dialog content, fills the
// processor's dialog-opening members when it is built and empties them when it goes, so that the
// rest of the program opens dialogs only through those members and the engine runs without any user
// interface. A call from another thread is moved to the message thread; a call that arrives after the
// host is gone does nothing. Never shown itself: being a component lets posted calls hold a
// SafePointer to it.
class ModalsEditor : public juce::Component
{
public:
    explicit ModalsEditor (KrAudioProcessor& processor);
    ~ModalsEditor() override;

    // Set by the editor once its dialog overlay is a child of it; without one nothing is shown.
    tq::DialogOverlay* dialogOverlay = nullptr;

    // The openers; message thread only (the processor members hop there first).
    void openExampleDialog();
    void openGenericTextDialog (juce::String title, juce::String text, int width, int height);
    void openChangeTempoDialog();
    void openEditBoxDialog();
    void openSettingsDialog();
    void openAboutDialog();
    void openProjectInfoDialog();
    void openRenderDialog (std::function<void (juce::String, int)> renderCallback);
    void openCheckForUpdatesDialog (juce::String title, juce::String message, juce::String link);

    // Help > Check for Updates: starts a check with the processor's running version.
    void startUpdateCheck();

    ExampleDialogContent exampleContent;
    GenericTextContent genericTextContent;
    ChangeTempoContent changeTempoContent;
    EditBoxContent editBoxContent;
    SettingsContent settingsContent;
    AboutContent aboutContent;
    ProjectInfoContent projectInfoContent;
    RenderContent renderContent;
    CheckForUpdatesContent checkForUpdatesContent;
    // The update check's thread is this host's: it is joined when the editor goes.
    UpdateCheck updateCheck;

private:
    // Shows content in the overlay (when there is one) and hands the content its close callback.
    void show (juce::Component& content, float width, float height, const juce::String& title);
    std::function<void()> closerFor (juce::Component& content);

    // A processor member that runs `opener` on the message thread: at once when called there,
    // otherwise posted with copies of the arguments and dropped when the host has gone meanwhile.
    template <typename... Args>
    std::function<void (Args...)> onMessageThread (void (ModalsEditor::*opener) (Args...))
    {
        juce::Component::SafePointer<ModalsEditor> safe (this);
        return [safe, opener] (Args... args)
        {
            if (juce::MessageManager::getInstance()->isThisTheMessageThread())
            {
                if (auto* host = safe.getComponent())
                    (host->*opener) (std::move (args)...);
                return;
            }
            juce::MessageManager::callAsync ([safe, opener, args...] () mutable
            {
                if (auto* host = safe.getComponent())
                    (host->*opener) (std::move (args)...);
            });
        };
    }

    KrAudioProcessor& processor;
    tq::DialogOverlay* activeOverlay = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ModalsEditor)
};
