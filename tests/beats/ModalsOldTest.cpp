#include "beats/ModalsOld.h"
#include "common/GuiHarness.h"
#include "common/ProcessorUnderTest.h"
#include "editor/KrAudioProcessorEditor.h"

#include <gtest/gtest.h>

// The older dialog frame's layout, and the host that shows, hides and counts the beat editor's
// dialogs from the ModalTypes bus.
TEST (MyModalLayout, ThePanelIsCentredAndTheButtonsSitBelowIt)
{
    const struct
    {
        int parentWidth, parentHeight, width, height;
        bool action;
        int x, y, closeLeft, actionLeft;
    } cases[] = {
        { 800, 600, 450, 400, false, 175, 100, 345, 0 },
        { 800, 600, 450, 400, true, 175, 100, 405, 285 },
        { 801, 601, 451, 401, true, 175, 100, 405, 285 },   // halves truncate
        { 400, 300, 1000, 550, false, -300, -125, 145, 0 }, // a panel larger than its parent
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.width) + (c.action ? " with action" : ""));
        juce::Component parent;
        parent.setSize (c.parentWidth, c.parentHeight);
        MyModal modal;
        parent.addChildComponent (modal);
        modal.width = c.width;
        modal.height = c.height;
        modal.hasAction = c.action;
        modal.setActionText ("Import");
        modal.initAction();
        EXPECT_EQ (modal.getBounds(), juce::Rectangle<int> (0, 0, c.parentWidth, c.parentHeight));
        EXPECT_EQ (modal.x, c.x);
        EXPECT_EQ (modal.y, c.y);
        EXPECT_EQ (modal.closeButton.getX(), c.closeLeft);
        EXPECT_EQ (modal.closeButton.getY(), c.y + c.height + 3);
        EXPECT_EQ (modal.closeButton.getWidth(), 110);
        EXPECT_TRUE (modal.closeButton.isVisible());
        EXPECT_EQ (modal.actionButton.isVisible(), c.action);
        if (c.action)
        {
            EXPECT_EQ (modal.actionButton.getX(), c.actionLeft);
            EXPECT_EQ (modal.actionButton.getText(), "Import");
        }
    }
}

namespace
{
// A dialog that reports its own closing the way the beat dialogs do.
struct ClosingDialog : MyModal
{
    explicit ClosingDialog (Context& c) : context (c) {}
    void hide() override
    {
        MyModal::hide();
        context.modalBus.emit (ModalTypes::beatModalClosed, {});
    }
    Context& context;
};
} // namespace

TEST (ModalsOldHost, CountsTheOpenDialogsAndCoversTheEditorWhileOneIsOpen)
{
    vbtest::EditorHarness h;
    auto* editor = dynamic_cast<KrAudioProcessorEditor*> (&h.editor());
    ASSERT_NE (editor, nullptr);
    auto& host = editor->modalsOld;
    auto& bus = h.context().modalBus;
    EXPECT_EQ (host.getComponentID(), "ModalsOld");
    EXPECT_FALSE (host.isVisible());
    EXPECT_EQ (host.getBounds(), editor->getLocalBounds());

    const auto before = vbtest::snapshot (*editor);
    auto load = std::make_unique<ClosingDialog> (h.context());
    auto* loadDialog = load.get();
    host.setBeatDialogs (std::move (load), nullptr);

    // Before a load dialog exists nothing is counted for it; with one it opens.
    bus.emit (ModalTypes::showLoadBeatModal, {});
    vbtest::pumpMessages (20);
    EXPECT_EQ (host.openCount, 1);
    EXPECT_TRUE (loadDialog->isVisible());
    EXPECT_TRUE (host.isVisible());

    bus.emit (ModalTypes::showExportModal, R"({"type": 2, "name": "Beat"})");
    vbtest::pumpMessages (20);
    EXPECT_EQ (host.openCount, 2);
    EXPECT_TRUE (host.exportModal.isVisible());
    EXPECT_EQ (host.exportModal.document.getAllContent(), R"({"type": 2, "name": "Beat"})");
    EXPECT_EQ (host.exportModal.codeEditor->getBounds(), juce::Rectangle<int> (host.exportModal.x + 200, host.exportModal.y + 5, 560, 540));
    const auto picture = vbtest::saveSnapshot (*editor, "beats", "export-dialog");
    // The dim colour over the editor outside the frame.
    EXPECT_TRUE (vbtest::nearColour (picture.getPixelAt (2, 2), before.getPixelAt (2, 2).overlaidWith (juce::Colour (0x7f000000)), 3));

    // Neither a refresh nor a finished conversion touches the count.
    bus.emit (ModalTypes::refreshViews, {});
    bus.emit (ModalTypes::conversionDone, {});
    vbtest::pumpMessages (20);
    EXPECT_EQ (host.openCount, 2);

    // The export dialog's Close asks the host to close it.
    juce::StringArray seen;
    const int id = bus.subscribe ([&] (ModalTypes t, juce::var) { seen.add (juce::String ((int) t)); });
    vbtest::Mouse mouse (*editor);
    mouse.clickOn (host.exportModal.closeButton);
    vbtest::pumpMessages (20);
    EXPECT_TRUE (seen.contains ("4"));
    EXPECT_FALSE (host.exportModal.isVisible());
    EXPECT_EQ (host.openCount, 1);
    EXPECT_TRUE (host.isVisible());

    loadDialog->hide();
    vbtest::pumpMessages (20);
    EXPECT_EQ (host.openCount, 0);
    EXPECT_FALSE (host.isVisible());

    // A close with nothing open leaves the count at 0, and the next dialog still shows.
    bus.emit (ModalTypes::closeModal, {});
    vbtest::pumpMessages (20);
    EXPECT_EQ (host.openCount, 0);
    bus.emit (ModalTypes::showExportModal, "{}");
    vbtest::pumpMessages (20);
    EXPECT_EQ (host.openCount, 1);
    EXPECT_TRUE (host.isVisible());
    bus.unsubscribe (id);
}
