#pragma once

#include <juce_gui_basics/juce_gui_basics.h>
#include <functional>
#include <map>

// The tree of the user's media folders, the upper part of the media explorer. Each media folder is
// a top-level entry whose sub-folders are read from disk when it is opened and dropped when it is
// closed; with two or more media folders an "All Folders" entry ("*ALL*") comes first. Entries show
// the number of audio files the panel counted for them. Message thread only.
class MediaExplorerFolderList : public juce::Component
{
public:
    // The key of the "All Folders" entry everywhere in the media explorer.
    static constexpr const char* allFoldersKey = "*ALL*";

    using Counts = std::map<juce::String, int>; // ordered by exact comparison

    // The hidden root: its sub-items are the top-level entries.
    class FolderTreeRoot : public juce::TreeViewItem
    {
    public:
        FolderTreeRoot (std::function<void (const juce::String&)>* select, Counts* counts);
        ~FolderTreeRoot() override;
        bool mightContainSubItems() override { return true; }

        // Inserts "All Folders" as the first entry while two or more folders are listed, removes it
        // when fewer are.
        void updateAllFoldersItem();

        bool hasAllFoldersItem = false;
        std::function<void (const juce::String&)>* selectCallback = nullptr;
        Counts* countsRef = nullptr;
    };

    class FolderTreeItem : public juce::TreeViewItem
    {
    public:
        FolderTreeItem (const juce::String& path, bool topLevel, std::function<void (const juce::String&)>* select, Counts* counts);
        ~FolderTreeItem() override;

        bool mightContainSubItems() override;
        juce::String getUniqueName() const override { return path; }
        void itemOpennessChanged (bool isNowOpen) override;
        int getItemHeight() const override { return 18; }
        void paintItem (juce::Graphics&, int width, int height) override;
        void itemSelectionChanged (bool isNowSelected) override;

        // The folder's name (mediaexplorerlook::nameOf): the whole path when it has no separator,
        // nothing for a filesystem root.
        static juce::String labelOf (const juce::String& path);
        // The label with the count, when one is known.
        juce::String getLabelText() const;

        juce::String path;
        bool topLevel = false;
        std::function<void (const juce::String&)>* selectCallback = nullptr;
        Counts* countsRef = nullptr;
    };

    class AllFoldersTreeItem : public juce::TreeViewItem
    {
    public:
        AllFoldersTreeItem (std::function<void (const juce::String&)>* select, Counts* counts);
        ~AllFoldersTreeItem() override;

        bool mightContainSubItems() override { return false; }
        juce::String getUniqueName() const override { return "__ALL_FOLDERS__"; }
        int getItemHeight() const override { return 22; }
        void paintItem (juce::Graphics&, int width, int height) override;
        void itemSelectionChanged (bool isNowSelected) override;
        juce::String getLabelText() const;

        std::function<void (const juce::String&)>* selectCallback = nullptr;
        Counts* countsRef = nullptr;
    };

    MediaExplorerFolderList();
    ~MediaExplorerFolderList() override;

    std::function<void (const juce::String&)> onFolderSelected;
    std::function<void (const juce::String&)> onFolderDrag;

    // Adds a top-level entry and appends the folder to the list; false (nothing changed) for a
    // folder that is not an existing directory or is listed already.
    bool addFolder (const juce::String& path);
    // Removes the folder's top-level entry and the folder from the list; false when not listed.
    bool removeFolder (const juce::String& path);
    // Selects the entry of a key (a top-level folder or "*ALL*"), which reports the selection, and
    // scrolls it into view; false when there is none.
    bool selectKey (const juce::String& key);
    juce::String getSelectedKey() const;
    void setFolderCount (const juce::String& path, int n);
    void setAllFoldersCount (int n);
    void clearCounts();

    // The key of an entry: its path, or "*ALL*"; empty for anything else.
    static juce::String keyOf (const juce::TreeViewItem* item);

    const juce::StringArray& getFolders() const noexcept { return folders; }
    const Counts& getCounts() const noexcept { return counts; }
    bool isDragging() const noexcept { return dragging; }

    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void resized() override;

    juce::TreeView view;
    FolderTreeRoot root;

private:
    juce::StringArray folders;
    Counts counts;
    std::function<void (const juce::String&)> selectForwarder;
    bool dragging = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MediaExplorerFolderList)
};
