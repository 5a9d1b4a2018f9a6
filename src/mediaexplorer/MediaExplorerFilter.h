#pragma once

#include "mediaexplorer/MediaExplorerFileList.h"
#include "tqgui/components/Button.h"
#include "tqgui/components/Select.h"
#include "tqgui/components/TextField.h"

#include <functional>

// The filter bar above the media explorer's file list: a search field, a button that shows or hides
// a second row (tempo range, key, loops, one-shots) and "Clear Filters". Every change hands the
// whole filter to onFilterChanged. Message thread only.
class MediaExplorerFilter : public juce::Component
{
public:
    MediaExplorerFilter();
    ~MediaExplorerFilter() override;

    std::function<void (const MediaExplorerFilterState&)> onFilterChanged;
    std::function<void()> onLayoutChanged;

    // While the panel scans or analyses, the first row's controls are hidden.
    void setBusy (bool b);

    const MediaExplorerFilterState& getState() const noexcept { return state; }
    bool isExpanded() const noexcept { return expanded; }
    bool isBusy() const noexcept { return busy; }
    int getSearchX() const noexcept { return searchX; }
    int getSearchWidth() const noexcept { return searchWidth; }

    void paint (juce::Graphics&) override;
    void resized() override;

    tq::Button detailsButton { 5 };
    tq::TextField searchField { tq::Theme::textFieldFramed };
    tq::Button clearButton { 2 };
    tq::TextField bpmFromField { tq::Theme::textFieldFramed };
    tq::TextField bpmToField { tq::Theme::textFieldFramed };
    tq::Button loopButton { 14 };
    tq::Button oneShotButton { 14 };
    tq::Select keySelect { tq::Theme::selectDefault };

private:
    void notify();
    void clearAll();
    void toggleKind (tq::Button& clicked, tq::Button& other, bool& clickedOnly, bool& otherOnly);

    MediaExplorerFilterState state;
    bool expanded = false;
    int searchX = 0;
    int searchWidth = 0;
    bool busy = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MediaExplorerFilter)
};
