#pragma once

#include "tqgui/components/List.h"
#include "tqgui/components/TextSelect.h"

namespace tq
{
// The drop-down selector: a box showing the chosen item's text and a down arrow that opens its item
// list (a ListScrollable) right below itself in the editor's widget overlay. Owners fill the items
// through `list`. A pick closes the overlay and reports (id, text) through onChange.
// Style states: 0 normal, 1 hover, 2 disabled; a missing style entry keeps the previous style.
class Select : public TextSelect<SelectStyle>
{
public:
    explicit Select (Theme::SelectVariant variant);

    ListScrollable list { Theme::listScrollableSelect };

    void setSelectedId (int id, bool notify);
    void clearSelection();

private:
    juce::Point<float> readyPopup() override;
};
} // namespace tq
