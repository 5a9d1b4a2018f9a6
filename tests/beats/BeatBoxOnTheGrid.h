#pragma once

#include "beats/BeatBoxEditor.h"
#include "common/GuiHarness.h"
#include "editor/KrAudioProcessorEditor.h"
#include "model/Context.h"
#include "model/Identifiers.h"
#include "model/JsonText.h"

namespace vbtest
{
// The running editor with a beat box (given as JSON) in the third slot of the first page, opened in
// the box editor panel by a press on its pad, as the user opens it. `opened` says whether it worked.
struct BeatBoxOnTheGrid
{
    explicit BeatBoxOnTheGrid (const juce::String& boxJson)
        : editor (dynamic_cast<KrAudioProcessorEditor*> (&h.editor())),
          page (*h.context().project[IDs::pages][0].getArray())
    {
        if (editor == nullptr)
            return;
        auto& panel = editor->controllerPanel;
        auto& boxes = panel.boxEditor;
        page.set (2, JsonText::parse (boxJson));
        h.context().boxStateTable.updatePage (h.context().project[IDs::pages][0]);
        if (! h.waitForStartupLoad())
            return;
        h.context().modalBus.emit (ModalTypes::showBoxEditor, {});
        if (! pumpUntil ([&] { return boxes.isVisible(); }, 2000))
            return;
        pumpMessages (50);
        h.mouse().click (panel.launchpadEditor.getPosition().toFloat() + juce::Point<float> (8.0f + 63.0f * 2 + 30.0f, 74.0f + 30.0f));
        opened = pumpUntil ([&] { return boxes.getVisibleEditor() == &boxes.beatEditor && boxes.beatEditor.loaded; }, 2000);
    }

    BeatBoxEditor& beatEditor() { return editor->controllerPanel.boxEditor.beatEditor; }
    // A point of the beat editor in the editor's coordinates.
    juce::Point<float> inEditor (juce::Point<float> local) { return editor->getLocalPoint (&beatEditor(), local); }

    EditorHarness h;
    KrAudioProcessorEditor* editor;
    juce::Array<juce::var>& page;
    bool opened = false;
};
} // namespace vbtest
