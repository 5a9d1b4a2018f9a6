#pragma once

#include "samples/MediaExplorerFileData.h"
#include "tqgui/Icons.h"
#include "tqgui/components/Scrollbar.h"
#include "tqgui/components/TqGraphics.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <functional>
#include <memory>
#include <set>
#include <vector>

class KrAudioProcessor;

// What the filter bar asks of the file list. Every field at its start value means "no filter".
struct MediaExplorerFilterState
{
    juce::String searchText; // words, each of which must occur in the name or the type name
    int bpmMin = 0;          // 0: no lower tempo limit
    int bpmMax = 0;          // 0: no upper tempo limit
    bool loopsOnly = false;
    bool oneShotsOnly = false;
    int type = 0;            // instrument category code; 0: any
    juce::String key;        // key name exactly as the key table writes it; empty: any
    int group = 0;           // loop group; 0: any

    bool isEmpty() const noexcept;
    // How many of the conditions are set (tempo range and loop/one-shot count once each).
    int countActive() const noexcept;
};

// One row of the file list. It only paints: the list takes every mouse event and tells the row what
// to show, so a handful of these serve a folder of any size.
class MediaExplorerFileItem : public juce::Component, public tq::Icons
{
public:
    explicit MediaExplorerFileItem (KrAudioProcessor* processor);
    ~MediaExplorerFileItem() override;

    void paint (juce::Graphics&) override;

    KrAudioProcessor* processor = nullptr;
    juce::File file;
    juce::String displayName;
    MediaExplorerFileData record;
    bool selected = false;
    bool mouseOver = false;
    bool playing = false;
    bool pending = false;
    bool blinkOn = false;

    // The length text of the row: "-", one decimal below 10 s, whole seconds with "s" below a
    // minute, then whole minutes with "m".
    static juce::String durationText (double seconds);

private:
    void paintPlayIcon (juce::Graphics&, juce::Colour text, int h) const;
};

// The media explorer's file list: one 30-pixel row per listed file, of which only the rows on
// screen exist as components. It filters, selects, and starts drags of the selected files as a
// list of full paths. Message thread only.
class MediaExplorerFileList : public juce::Component, public TqGraphics
{
public:
    explicit MediaExplorerFileList (KrAudioProcessor* processor);
    ~MediaExplorerFileList() override;

    static constexpr int rowHeight = 30;

    std::function<void (const juce::File&)> onSelectionChanged;
    std::function<bool (int row, const juce::File&, bool rowIsNotPlaying, bool rowIsLoop)> onPreview;
    std::function<void (const juce::File&, const MediaExplorerFileData&)> onShowInfo;
    std::function<void (int row, const juce::File&, bool entered)> onHover;

    // How a drag is handed to the drag-and-drop container; tests replace it to see what would be
    // dragged, since the framework starts a drag only under a real mouse.
    std::function<void (juce::DragAndDropContainer&, const juce::var& description, const juce::Image& image)> dragStarter;

    void setFiles (const juce::Array<juce::File>& newFiles);
    void clear();
    void applyFilter (const MediaExplorerFilterState& filter);
    int indexOfFile (const juce::File& file) const;
    MediaExplorerFileData getFileData (int row) const;
    // Taken by value, so that a caller handing over a fresh list (the analysis results) moves it in
    // instead of copying 100,000 records.
    void setFileData (std::vector<MediaExplorerFileData> newRecords);
    void setPlayingRow (int row);
    void setPendingRow (int row);
    void setBlink (bool on);
    void setHoverPreviewEnabled (bool on);
    juce::Array<juce::File> getSelectedFiles() const;

    // The drag description of a list of files (their full paths as a var array) and the text and
    // picture that go with it; the folder drag uses the same.
    static juce::var makeDragDescription (const juce::Array<juce::File>& files);
    static juce::String dragText (int numFiles);
    static juce::Image makeDragImage (int numFiles, const MediaExplorerFileData* firstRecord);

    // Read by the panel and by tests.
    const juce::Array<juce::File>& getFiles() const noexcept { return files; }
    const std::vector<MediaExplorerFileData>& getRecords() const noexcept { return records; }
    const std::vector<int>& getVisibleRows() const noexcept { return visibleRows; }
    const std::set<int>& getSelection() const noexcept { return selection; }
    int getScrollOffset() const noexcept { return scrollOffset; }
    int getPlayingRow() const noexcept { return playingRow; }
    int getPendingRow() const noexcept { return pendingRow; }
    int getAnchorRow() const noexcept { return anchorRow; }
    bool isScrollbarShown() const noexcept { return scrollbarShown; }
    bool isDragging() const noexcept { return dragging; }
    int getNumRowComponents() const noexcept { return (int) rowComponents.size(); }
    MediaExplorerFileItem* getRowComponent (int index) const;
    tq::Scrollbar& getScrollbar() noexcept { return scrollbar; }
    int rowAt (int y) const noexcept;

    void mouseMove (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
    void paint (juce::Graphics&) override;
    bool keyPressed (const juce::KeyPress&) override;
    void resized() override;

private:
    juce::File fileOfRow (int row) const;
    const MediaExplorerFileData* recordOfRow (int row) const;
    int totalHeight() const noexcept { return (int) visibleRows.size() * rowHeight; }
    int scrollbarWidth() const;
    void updateScrollbar();
    void layoutRows();
    void refreshRowFlags();
    void reportSelection();
    void endHover();

    KrAudioProcessor* processor = nullptr;
    juce::Array<juce::File> files;
    std::vector<MediaExplorerFileData> records;
    std::vector<int> visibleRows;
    int playingRow = -1;
    int pendingRow = -1;
    std::set<int> selection;
    int anchorRow = -1;
    int mouseOverRow = -1;
    int hoveredRow = -1;
    bool hoverPreviewEnabled = false;
    int scrollOffset = 0;
    bool dragging = false;
    bool pendingClick = false;
    int mouseDownRow = -1;
    bool scrollbarShown = false;
    tq::Scrollbar scrollbar { 0 };
    std::vector<std::unique_ptr<MediaExplorerFileItem>> rowComponents;
    int firstShownRow = 0;
    int lastShownRow = -1;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MediaExplorerFileList)
};
