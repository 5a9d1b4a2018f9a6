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
// With openNow false the box is only placed and loaded: openBox opens it later.
struct BeatBoxOnTheGrid
{
    explicit BeatBoxOnTheGrid (const juce::String& boxJson, bool openNow = true)
        : editor (dynamic_cast<KrAudioProcessorEditor*> (&h.editor())),
          page (*h.context().project[IDs::pages][0].getArray())
    {
        if (editor == nullptr)
            return;
        page.set (2, JsonText::parse (boxJson));
        h.context().boxStateTable.updatePage (h.context().project[IDs::pages][0]);
        placed = h.waitForStartupLoad();
        if (placed && openNow)
            openBox();
    }

    bool openBox()
    {
        if (! placed)
            return false;
        auto& panel = editor->controllerPanel;
        auto& boxes = panel.boxEditor;
        h.context().modalBus.emit (ModalTypes::showBoxEditor, {});
        if (! pumpUntil ([&] { return boxes.isVisible(); }, 2000))
            return false;
        pumpMessages (50);
        h.mouse().click (panel.launchpadEditor.getPosition().toFloat() + juce::Point<float> (8.0f + 63.0f * 2 + 30.0f, 74.0f + 30.0f));
        opened = pumpUntil ([&] { return boxes.getVisibleEditor() == &boxes.beatEditor && boxes.beatEditor.loaded; }, 2000);
        return opened;
    }

    BeatBoxEditor& beatEditor() { return editor->controllerPanel.boxEditor.beatEditor; }
    // A point of the beat editor in the editor's coordinates.
    juce::Point<float> inEditor (juce::Point<float> local) { return editor->getLocalPoint (&beatEditor(), local); }

    EditorHarness h;
    KrAudioProcessorEditor* editor;
    juce::Array<juce::var>& page;
    bool placed = false, opened = false;
};
} // namespace vbtest
