#pragma once

#include "tqgui/components/DropDown.h"
#include "tqgui/components/List.h"

namespace tq
{
// The drop-down selector: a box showing the chosen item's text and a down arrow that opens its item
// list (a ListScrollable) right below itself in the editor's widget overlay. Owners fill the items
// through `list`. A pick closes the overlay and reports (id, text) through onChange.
// Style states: 0 normal, 1 hover, 2 disabled; a missing style entry keeps the previous style.
class Select : public ButtonBase, public TqGraphics
{
public:
    explicit Select (Theme::SelectVariant variant);

    float listWidth = 250.0f;     // widest drop-down; grows to the select's width
    float maxListHeight = 150.0f; // tallest drop-down
    std::function<void (int id, const juce::String& text)> onChange;
    bool hasValue = false;
    int selectVariant = 0;
    int selectState = 0;
    const SelectStyle* selectStyle = nullptr;
    juce::Component::SafePointer<WidgetOverlay> overlay; // not owned; found when opening
    ListScrollable list { Theme::listScrollableSelect };
    int selectedId = -1;

    void setSelectedId (int id, bool notify);
    void clearSelection();
    // Opens the list in the overlay (what a click does); false when there is nowhere to open it.
    bool open();
    bool isOpen() const { return overlay != nullptr && overlay->getShownComponent() == &list; }

    float getContentWidth() override;
    void updateIconPaths() override;
    void updateLayout() override;
    void paint (juce::Graphics&) override;
    void resized() override;
    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;

private:
    void picked (int id, const juce::String& pickedText);
    void refreshSelectStyle();

    int selectThemeId = -1;
};
} // namespace tq
