/*
 * Connects the processor's dialog-opening members to the dialog contents owned here. A call
 * through such a member reaches an opener on the message thread, which picks up the current
 * overlay, fills the content with fresh data, shows it and gives it a closer. The overlay pointer
 * is copied anew by each opener, so show and the closers work with the one last seen. Without an
 * overlay nothing appears.
 */
#include "dialogs/ModalsEditor.h"

#include "engine/KrAudioProcessor.h"
#include "engine/LoopPlayerProcessor.h"
#include "tqgui/components/DialogOverlay.h"

ModalsEditor::ModalsEditor (KrAudioProcessor& p)
    : changeTempoContent (p),
      editBoxContent (p),
      settingsContent (p),
      aboutContent (p),
      projectInfoContent (p),
      renderContent (p),
      updateCheck (p),
      processor (p)
{
    // These two contents get their buttons through a call from here, made before any opener can be
    // reached.
    exampleContent.initActionButtons();
    aboutContent.initActionButtons();

    // Assigned at the end of construction, when every content an opener touches exists.
    processor.openExampleDialog = onMessageThread (&ModalsEditor::openExampleDialog);
    processor.openGenericTextDialog = onMessageThread (&ModalsEditor::openGenericTextDialog);
    processor.openChangeTempoDialog = onMessageThread (&ModalsEditor::openChangeTempoDialog);
    processor.openEditBoxDialog = onMessageThread (&ModalsEditor::openEditBoxDialog);
    processor.openSettingsDialog = onMessageThread (&ModalsEditor::openSettingsDialog);
    processor.openAboutDialog = onMessageThread (&ModalsEditor::openAboutDialog);
    processor.openProjectInfoDialog = onMessageThread (&ModalsEditor::openProjectInfoDialog);
    processor.openRenderDialog = onMessageThread (&ModalsEditor::openRenderDialog);
    processor.openCheckForUpdatesDialog = onMessageThread (&ModalsEditor::openCheckForUpdatesDialog);
}

// The members are emptied before the contents are destroyed. A copy of one that was taken earlier
// may still be called: its SafePointer is null by then and the call does nothing.
ModalsEditor::~ModalsEditor()
{
    // A processor has one editor and so one host at a time: whatever is in these members is ours.
    processor.openExampleDialog = nullptr;
    processor.openGenericTextDialog = nullptr;
    processor.openChangeTempoDialog = nullptr;
    processor.openEditBoxDialog = nullptr;
    processor.openSettingsDialog = nullptr;
    processor.openAboutDialog = nullptr;
    processor.openProjectInfoDialog = nullptr;
    processor.openRenderDialog = nullptr;
    processor.openCheckForUpdatesDialog = nullptr;
}

// The closure holds only SafePointers, so a content may keep it, or a caller copy it, beyond the
// host's life. The overlay is looked up when the closure runs, not when it is made.
std::function<void()> ModalsEditor::closerFor (juce::Component& content)
{
    juce::Component::SafePointer<juce::Component> safeContent (&content);
    juce::Component::SafePointer<ModalsEditor> safe (this);
    return [safe, safeContent]
    {
        // The dialog below (if any) shows again; the overlay hides with the last one.
        auto* host = safe.getComponent();
        if (host != nullptr && host->activeOverlay != nullptr)
            host->activeOverlay->closeDialog (safeContent.getComponent());
    };
}

// Relies on the opener having set activeOverlay first. The openers assign the close callback
// themselves.
void ModalsEditor::show (juce::Component& content, float width, float height, const juce::String& title)
{
    if (activeOverlay == nullptr)
        return;
    activeOverlay->showDialog (&content, width, height, title);
}

void ModalsEditor::openExampleDialog()
{
    activeOverlay = dialogOverlay;
    show (exampleContent, 350.0f, 170.0f, "Example Dialog Content");
    exampleContent.onClose = closerFor (exampleContent);
}

void ModalsEditor::openGenericTextDialog (juce::String title, juce::String text, int width, int height)
{
    activeOverlay = dialogOverlay;
    genericTextContent.setContent (title, text, width, height);
    // Size and title are read back from the content, so setContent has to come first.
    show (genericTextContent, genericTextContent.width, genericTextContent.height, genericTextContent.title);
    genericTextContent.onClose = closerFor (genericTextContent);
}

void ModalsEditor::openChangeTempoDialog()
{
    activeOverlay = dialogOverlay;
    // Refreshed at every opening, before the dialog shows, so it starts from the project's present
    // state.
    changeTempoContent.refreshFromProject();
    show (changeTempoContent, 300.0f, 140.0f, "Convert Loop Tempo");
    changeTempoContent.onClose = closerFor (changeTempoContent);
}

void ModalsEditor::openEditBoxDialog()
{
    activeOverlay = dialogOverlay;
    // Resets the fields, so calling this while the dialog is open discards edits not yet applied.
    // Without an overlay the content is left alone.
    if (activeOverlay != nullptr)
        editBoxContent.prepareForSelection();
    show (editBoxContent, 580.0f, 368.0f, "Edit Box Content");
    editBoxContent.onClose = closerFor (editBoxContent);
}

void ModalsEditor::openSettingsDialog()
{
    activeOverlay = dialogOverlay;
    if (activeOverlay != nullptr)
        settingsContent.loadFromSettings();
    show (settingsContent, 390.0f, 250.0f, "Project Settings");
    settingsContent.onClose = closerFor (settingsContent);
}

void ModalsEditor::openAboutDialog()
{
    activeOverlay = dialogOverlay;
    aboutContent.buildAboutText();
    show (aboutContent, 270.0f, 160.0f, "About");
    aboutContent.onClose = closerFor (aboutContent);
}

void ModalsEditor::openProjectInfoDialog()
{
    activeOverlay = dialogOverlay;
    projectInfoContent.loadNotes();
    show (projectInfoContent, 500.0f, 400.0f, "Project Notes");
    projectInfoContent.onClose = closerFor (projectInfoContent);
}

void ModalsEditor::openRenderDialog (std::function<void (juce::String, int)> renderCallback)
{
    activeOverlay = dialogOverlay;
    // Made once and shared by both buttons: Cancel runs it alone, Render runs it before the
    // callback.
    auto close = closerFor (renderContent);
    if (activeOverlay != nullptr)
    {
        // The rate is read at this moment; the label does not follow a later change while the
        // dialog is open.
        renderContent.prepare (processor.getLoopPlayer().sampleRate);
        // The dialog closes before the callback starts, and an empty callback just closes it. The
        // callback is held by copy because it runs long after this function has returned.
        renderContent.onRender = [close, renderCallback] (juce::String format, int bitrate)
        {
            close();
            if (renderCallback)
                renderCallback (format, bitrate);
        };
        show (renderContent, 265.0f, 165.0f, "Render Audio");
    }
    renderContent.onCancel = close;
}

void ModalsEditor::openCheckForUpdatesDialog (juce::String title, juce::String message, juce::String link)
{
    activeOverlay = dialogOverlay;
    checkForUpdatesContent.setReply (title, message, link);
    // The title comes from the content, so setReply must run before this line.
    show (checkForUpdatesContent, 300.0f, 120.0f, checkForUpdatesContent.title);
    checkForUpdatesContent.onClose = closerFor (checkForUpdatesContent);
}

void ModalsEditor::startUpdateCheck()
{
    updateCheck.start (KrAudioProcessor::versionNo, KrAudioProcessor::getVersionText());
}
