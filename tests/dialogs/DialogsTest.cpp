#include "common/GuiHarness.h"
#include "dialogs/ModalsEditor.h"
#include "editor/KrAudioProcessorEditor.h"
#include "engine/KrAudioProcessor.h"
#include "model/Context.h"
#include "model/Events.h"
#include "model/Identifiers.h"
#include "tqgui/components/DialogOverlay.h"
#include <gtest/gtest.h>
#include <thread>

namespace
{
// The real editor on a real processor, with the dialog host the editor built.
struct DialogRig
{
    vbtest::EditorHarness h;
    KrAudioProcessorEditor& editor() { return dynamic_cast<KrAudioProcessorEditor&> (h.editor()); }
    ModalsEditor& host() { return editor().modalsEditor; }
    tq::DialogOverlay& overlay() { return editor().dialogOverlay; }
    bool showing (juce::Component& content) { return overlay().isVisible() && content.getParentComponent() == &overlay(); }
    juce::String title() { return overlay().getDialog().title; }
    juce::Point<float> size (juce::Component& content) { return { (float) content.getWidth(), (float) content.getHeight() }; }
    juce::ValueTree& settings() { return h.settings(); }
};

std::vector<int> launchpadCommands (Context& context, const std::function<void()>& action)
{
    std::vector<int> codes;
    const int id = context.modalBus.subscribe ([&codes] (ModalTypes type, juce::var payload)
    {
        if (type == ModalTypes::launchpadCommand)
            codes.push_back (getLaunchpadCommandCode (payload));
    });
    action();
    context.modalBus.unsubscribe (id);
    return codes;
}
} // namespace

TEST (DialogHost, OpensFromAnyThreadAndNothingAfterTheEditorIsGone)
{
    DialogRig rig;
    auto& p = rig.h.processor();
    auto& text = rig.host().genericTextContent;

    // On the message thread the dialog shows at once, at the caller's size and title.
    p.openGenericTextDialog ("Two lines", "first\nsecond", 500, 400);
    EXPECT_TRUE (rig.showing (text));
    EXPECT_EQ (rig.title(), "Two lines");
    EXPECT_EQ (rig.size (text), (juce::Point<float> (500.0f, 400.0f)));
    EXPECT_EQ (text.textField.getText(), "first\nsecond");
    EXPECT_TRUE (text.textField.editor.isReadOnly());
    text.closeButton.onClick();
    EXPECT_FALSE (rig.overlay().isVisible());
    EXPECT_EQ (text.getParentComponent(), nullptr);

    // From a worker the call waits for the message thread; the caller's strings may go at once.
    std::thread worker ([&p]
    {
        juce::String title ("From a worker");
        p.openGenericTextDialog (title, "text", 640, 300);
    });
    worker.join();
    EXPECT_FALSE (rig.showing (text)) << "nothing is shown off the message thread";
    ASSERT_TRUE (vbtest::pumpUntil ([&] { return rig.showing (text); }));
    EXPECT_EQ (rig.title(), "From a worker");
    EXPECT_EQ (rig.size (text), (juce::Point<float> (640.0f, 300.0f)));

    // A second dialog opens over the first and takes the frame; closing it removes only itself.
    p.openAboutDialog();
    EXPECT_EQ (rig.title(), "About");
    EXPECT_TRUE (rig.showing (rig.host().aboutContent));
    EXPECT_TRUE (rig.showing (text));
    rig.host().aboutContent.closeButton.onClick();
    EXPECT_FALSE (rig.overlay().isVisible());
    EXPECT_EQ (rig.host().aboutContent.getParentComponent(), nullptr);
    EXPECT_EQ (text.getParentComponent(), &rig.overlay());

    // A call posted from a worker just before the editor goes is dropped; afterwards the members
    // are empty, so callers skip them.
    auto pending = p.openExampleDialog;
    std::thread late ([pending] { pending(); });
    late.join();
    rig.h.closeEditor();
    vbtest::pumpMessages (50);
    EXPECT_FALSE (p.openExampleDialog);
    EXPECT_FALSE (p.openGenericTextDialog);
    EXPECT_FALSE (p.openChangeTempoDialog);
    EXPECT_FALSE (p.openAboutDialog);
    EXPECT_FALSE (p.openProjectInfoDialog);
    EXPECT_FALSE (p.openRenderDialog);
}

TEST (RenderDialog, RemembersAConfirmedChoiceAndForgetsACancelledOne)
{
    DialogRig rig;
    auto& p = rig.h.processor();
    auto& content = rig.host().renderContent;
    std::vector<std::pair<juce::String, int>> renders;
    auto open = [&]
    {
        p.openRenderDialog ([&renders] (juce::String format, int bitrate) { renders.emplace_back (format, bitrate); });
    };

    // First opening: WAV, no bit rate shown, the device's rate; MP3 shows the bit rate at 256.
    open();
    ASSERT_TRUE (rig.showing (content));
    EXPECT_EQ (rig.title(), "Render Audio");
    EXPECT_EQ (rig.size (content), (juce::Point<float> (265.0f, 165.0f)));
    EXPECT_EQ (content.formatSelect.selectedId, 1);
    EXPECT_FALSE (content.bitrateSelect.isVisible());
    EXPECT_EQ (content.sampleRateText, "44.1 kHz");
    content.formatSelect.setSelectedId (3, true);
    EXPECT_TRUE (content.bitrateSelect.isVisible());
    EXPECT_EQ (content.bitrateSelect.selectedId, 256);

    // Cancel forgets the choice and writes nothing.
    content.cancelButton.onClick();
    EXPECT_FALSE (rig.overlay().isVisible());
    EXPECT_TRUE (renders.empty());
    EXPECT_FALSE (rig.settings().hasProperty (IDs::renderFormat));
    open();
    EXPECT_EQ (content.format, 1);

    // MP3 at 320 rendered: stored, the dialog already closed when the callback runs.
    content.formatSelect.setSelectedId (3, true);
    content.bitrateSelect.setSelectedId (320, true);
    bool closedFirst = false;
    p.openRenderDialog ([&] (juce::String format, int bitrate)
    {
        closedFirst = ! rig.overlay().isVisible();
        renders.emplace_back (format, bitrate);
    });
    content.formatSelect.setSelectedId (3, true);
    content.bitrateSelect.setSelectedId (320, true);
    content.renderButton.onClick();
    EXPECT_TRUE (closedFirst);
    ASSERT_EQ (renders.size(), 1u);
    EXPECT_EQ (renders[0], (std::pair<juce::String, int> ("MP3", 320)));
    EXPECT_EQ ((int) rig.settings()[IDs::renderFormat], 3);
    EXPECT_EQ ((int) rig.settings()[IDs::renderBitrate], 320);

    // The next opening starts from the stored choice; WAV passes the bit rate along too.
    open();
    EXPECT_EQ (content.formatSelect.selectedId, 3);
    EXPECT_EQ (content.bitrateSelect.selectedId, 320);
    content.formatSelect.setSelectedId (1, true);
    content.renderButton.onClick();
    EXPECT_EQ (renders.back(), (std::pair<juce::String, int> ("WAV", 320)));

    for (const auto& [rate, label] : { std::pair<double, const char*> { 96000.0, "96.0 kHz" }, { 48000.0, "48.0 kHz" }, { 44100.0, "44.1 kHz" } })
        EXPECT_EQ (RenderContent::sampleRateLabel (rate), label);
    for (const auto& theme : vbtest::themeNames())
    {
        rig.h.setTheme (theme);
        open();
        content.formatSelect.setSelectedId (3, true);
        vbtest::saveSnapshot (rig.editor(), "dialogs", "render-mp3-" + theme);
        content.cancelButton.onClick();
    }
}

TEST (ChangeTempoDialog, ValidatesStepsAndConverts)
{
    DialogRig rig;
    auto& p = rig.h.processor();
    auto& content = rig.host().changeTempoContent;
    auto open = [&] (const juce::var& bpm)
    {
        rig.settings().setProperty (IDs::bpm, bpm, nullptr);
        p.openChangeTempoDialog();
    };
    auto typed = [&] (const juce::String& text)
    {
        content.tempoField.editor.setText (text, true);
        vbtest::pumpMessages (10); // the field reports edits through a posted message
    };

    open (128.7);
    ASSERT_TRUE (rig.showing (content));
    EXPECT_EQ (rig.title(), "Convert Loop Tempo");
    EXPECT_EQ (rig.size (content), (juce::Point<float> (300.0f, 140.0f)));
    EXPECT_EQ (content.tempoField.getText(), "128");
    EXPECT_FALSE (content.convertButton.disabled);

    open (250);
    EXPECT_EQ (content.tempoField.getText(), "250");
    EXPECT_TRUE (content.convertButton.disabled);
    EXPECT_EQ (content.tempoField.editor.getTooltip(), "Allowed range: 40 - 200");
    content.decreaseButton.onClick();
    vbtest::pumpMessages (10);
    EXPECT_EQ (content.tempoField.getText(), "200");
    EXPECT_FALSE (content.convertButton.disabled);
    EXPECT_EQ (content.tempoField.editor.getTooltip(), "");
    content.increaseButton.onClick();
    EXPECT_EQ (content.tempoField.getText(), "200") << "the top of the range does not move";

    const struct { const char* start; int delta; const char* after; bool convertEnabled; } steps[] = {
        { "", +1, "40", true }, { "", -1, "40", true }, { "40", -1, "40", true }, { "199", +1, "200", true },
    };
    for (const auto& step : steps)
    {
        typed (step.start);
        (step.delta > 0 ? content.increaseButton : content.decreaseButton).onClick();
        vbtest::pumpMessages (10);
        EXPECT_EQ (content.tempoField.getText(), step.after) << "from '" << step.start << "'";
        EXPECT_EQ (! content.convertButton.disabled, step.convertEnabled) << step.start;
    }

    typed ("39");
    EXPECT_TRUE (content.convertButton.disabled);
    typed ("390");
    EXPECT_TRUE (content.convertButton.disabled);
    content.tempoField.editor.setText ({}, false);
    content.tempoField.editor.insertTextAtCaret ("1234x");
    EXPECT_EQ (content.tempoField.getText(), "123") << "digits only, at most three";

    // Cancel writes nothing; Convert writes "tmp" and asks the grid once, then closes.
    typed ("90");
    content.cancelButton.onClick();
    EXPECT_FALSE (rig.settings().hasProperty (IDs::tmp) && (int) rig.settings()[IDs::tmp] == 90);
    open (120);
    typed ("90");
    const auto codes = launchpadCommands (rig.h.context(), [&] { content.convertButton.onClick(); });
    EXPECT_EQ (codes, (std::vector<int> { (int) LaunchpadCommand::convertSelectedTempo }));
    EXPECT_EQ ((int) rig.settings()[IDs::tmp], 90);
    EXPECT_FALSE (rig.overlay().isVisible());

    for (const auto& theme : vbtest::themeNames())
    {
        rig.h.setTheme (theme);
        open (133);
        vbtest::saveSnapshot (rig.editor(), "dialogs", "change-tempo-" + theme);
        content.cancelButton.onClick();
    }
}

TEST (SimpleDialogs, AboutNotesAndExample)
{
    DialogRig rig;
    auto& p = rig.h.processor();
    auto& notes = rig.host().projectInfoContent;

    p.openAboutDialog();
    const auto lines = juce::StringArray::fromLines (rig.host().aboutContent.aboutText);
    ASSERT_EQ (lines.size(), 3);
    EXPECT_EQ (lines[0], "Velbrook ver 1.2.0");
    EXPECT_TRUE (lines[2].startsWith ("Built: ")) << lines[2];
    rig.host().aboutContent.closeButton.onClick();

    // Notes: opened with the stored text and the caret at its end; Close drops edits, Save stores.
    rig.settings().setProperty (IDs::projectNotes, "Verse at bar 9", nullptr);
    p.openProjectInfoDialog();
    ASSERT_TRUE (rig.showing (notes));
    EXPECT_EQ (rig.title(), "Project Notes");
    EXPECT_EQ (notes.editor.getText(), "Verse at bar 9");
    EXPECT_EQ (notes.editor.getCaretPosition(), notes.editor.getTotalNumChars());
    notes.editor.insertTextAtCaret (", chorus at 17");
    notes.closeButton.onClick();
    EXPECT_EQ (rig.settings()[IDs::projectNotes].toString(), "Verse at bar 9");
    p.openProjectInfoDialog();
    EXPECT_EQ (notes.editor.getText(), "Verse at bar 9") << "a closed edit is not kept";
    notes.editor.setText ("", false);
    notes.saveButton.onClick();
    EXPECT_EQ (rig.settings()[IDs::projectNotes].toString(), "");
    EXPECT_FALSE (rig.overlay().isVisible());

    // A theme switch while closed reaches the editor's colours at the next opening; the text stays.
    for (const auto& theme : vbtest::themeNames())
    {
        rig.h.setTheme (theme);
        rig.settings().setProperty (IDs::projectNotes, "Notes in " + theme, nullptr);
        p.openProjectInfoDialog();
        EXPECT_EQ (notes.editor.findColour (juce::TextEditor::backgroundColourId),
                   tq::Themes::getInstance().theme->colors[3]) << theme;
        EXPECT_EQ (notes.editor.getText(), "Notes in " + theme);
        vbtest::saveSnapshot (rig.editor(), "dialogs", "project-notes-" + theme);
        notes.closeButton.onClick();
        p.openAboutDialog();
        vbtest::saveSnapshot (rig.editor(), "dialogs", "about-" + theme);
        rig.host().aboutContent.closeButton.onClick();
        p.openExampleDialog();
        EXPECT_EQ (rig.title(), "Example Dialog Content");
        vbtest::saveSnapshot (rig.editor(), "dialogs", "example-" + theme);
        rig.host().exampleContent.closeButton.onClick();
        EXPECT_FALSE (rig.overlay().isVisible());
    }
}
