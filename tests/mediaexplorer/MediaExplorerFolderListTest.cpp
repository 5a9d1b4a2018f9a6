/*
 * Exercises the folder tree of the media explorer against real directories in a temporary folder:
 * its top-level entries and the combined "*ALL*" entry, selection, counts, sub-folders read from
 * disk, dragging and painting. The rig records the keys that the selection and drag callbacks
 * deliver, and a key is either a folder's full path or "*ALL*". Tests act on the tree items
 * directly, while drags are handed to the list as hand-made mouse events. Checks that depend on
 * row positions pump the message loop first, since the tree lays out its rows there.
 */
#include "common/GuiHarness.h"
#include "mediaexplorer/MediaExplorerFolderList.h"
#include "mediaexplorer/MediaExplorerLook.h"
#include "tqgui/themes/Themes.h"

#include <gtest/gtest.h>

namespace
{
using List = MediaExplorerFolderList;

// The temporary folder is declared before the list, so the list is destroyed first, while its
// directories still exist.
struct FolderRig
{
    vbtest::TempFolder temp;
    List list;
    std::vector<juce::String> selected, dragged;

    FolderRig()
    {
        list.setSize (260, 200);
        list.setVisible (true);
        list.onFolderSelected = [this] (const juce::String& key) { selected.push_back (key); };
        list.onFolderDrag = [this] (const juce::String& key) { dragged.push_back (key); };
    }

    // Creates the directory with any missing parents and returns its full path, which is also the
    // key the list uses for it.
    juce::String folder (const juce::String& relative)
    {
        auto f = temp / relative;
        f.createDirectory();
        return f.getFullPathName();
    }

    // Walks the tree's own items instead of asking for the folder list, so the "*ALL*" entry and
    // the display order are checked too.
    juce::StringArray topLevelKeys() const
    {
        juce::StringArray keys;
        for (int i = 0; i < list.root.getNumSubItems(); ++i)
            keys.add (List::keyOf (list.root.getSubItem (i)));
        return keys;
    }

    // A drag over the tree as the framework reports it to the list, which listens to the tree's
    // mouse events (the test harness's mouse calls only the components' own handlers).
    void drag (juce::Point<float> from, juce::Point<float> to)
    {
        auto source = juce::Desktop::getInstance().getMainMouseSource();
        const auto now = juce::Time::getCurrentTime();
        // The event stands at the end point and carries the start point as its mouse-down
        // position, so the drag distance comes from the two. The closing true marks the mouse as
        // having been dragged.
        const juce::MouseEvent e (source, to, juce::ModifierKeys::leftButtonModifier, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                                  &list.view, &list.view, now, from, now, 1, true);
        list.mouseDrag (e);
    }
};

// The two entry types are told apart by cast, as each has its own label method; any other item, or
// null, gives an empty string.
juce::String labelOfEntry (juce::TreeViewItem* item)
{
    if (auto* all = dynamic_cast<List::AllFoldersTreeItem*> (item))
        return all->getLabelText();
    if (auto* folder = dynamic_cast<List::FolderTreeItem*> (item))
        return folder->getLabelText();
    return {};
}
} // namespace

TEST (MediaExplorerFolderList, AllFoldersEntryFollowsTheNumberOfFolders)
{
    FolderRig rig;
    const auto drums = rig.folder ("Drums"), loops = rig.folder ("Loops");

    rig.list.addFolder (drums);
    EXPECT_EQ (rig.topLevelKeys(), juce::StringArray (drums));
    rig.list.addFolder (loops);
    EXPECT_EQ (rig.topLevelKeys(), juce::StringArray ("*ALL*", drums, loops));
    EXPECT_EQ (rig.list.root.getSubItem (0)->getItemHeight(), 22);
    EXPECT_EQ (rig.list.root.getSubItem (1)->getItemHeight(), 18);
    EXPECT_EQ (rig.list.root.getSubItem (0)->getUniqueName(), "__ALL_FOLDERS__");

    // Not a directory, or already listed under exactly this path: nothing added.
    rig.list.addFolder (rig.temp.get().getChildFile ("missing").getFullPathName());
    rig.list.addFolder ("relative/path");
    rig.list.addFolder (drums);
    EXPECT_EQ (rig.list.root.getNumSubItems(), 3);
    EXPECT_EQ (rig.list.getFolders(), juce::StringArray (drums, loops));

    // Folders whose names differ only by letter case are distinct here.
    const auto drumsLower = rig.folder ("drums");
    rig.list.addFolder (drumsLower);
    EXPECT_EQ (rig.topLevelKeys(), juce::StringArray ("*ALL*", drums, loops, drumsLower));

    // The panel removes folders itself, then asks for the entry to be checked again.
    rig.list.root.removeSubItem (3);
    // Index 3 was "drums" and index 2 is "Loops": removing from the highest index down keeps the
    // lower ones valid. "*ALL*" and "Drums" remain, and the update then drops "*ALL*" because only
    // one folder is left.
    rig.list.root.removeSubItem (2);
    rig.list.root.updateAllFoldersItem();
    EXPECT_EQ (rig.topLevelKeys(), juce::StringArray (drums));
    EXPECT_FALSE (rig.list.root.hasAllFoldersItem);
}

TEST (MediaExplorerFolderList, SelectionCountsAndLabels)
{
    FolderRig rig;
    const auto drums = rig.folder ("Drums"), loops = rig.folder ("Loops");
    rig.list.addFolder (drums);
    rig.list.addFolder (loops);
    auto* all = rig.list.root.getSubItem (0);
    auto* first = rig.list.root.getSubItem (1);

    EXPECT_EQ (rig.list.getSelectedKey(), "");
    first->setSelected (true, true);
    // The second argument deselects the other entries first. Losing the selection reports nothing,
    // so two selections give exactly two keys.
    all->setSelected (true, true);
    EXPECT_EQ (rig.selected, (std::vector<juce::String> { drums, "*ALL*" }));
    EXPECT_EQ (rig.list.getSelectedKey(), "*ALL*");

    // Counts appear once known, a count of 0 included, and are looked up by the exact path.
    EXPECT_EQ (labelOfEntry (first), "Drums");
    rig.list.setFolderCount (drums, 0);
    // The upper-case path matches no entry, so "Loops" must stay without a count below.
    rig.list.setFolderCount (loops.toUpperCase(), 7);
    rig.list.setAllFoldersCount (12);
    EXPECT_EQ (labelOfEntry (first), "Drums (0)");
    EXPECT_EQ (labelOfEntry (rig.list.root.getSubItem (2)), "Loops");
    EXPECT_EQ (labelOfEntry (all), "All Folders (12)");
    rig.list.clearCounts();
    EXPECT_EQ (labelOfEntry (all), "All Folders");

    // Labels begin after the last separator (a backslash belongs to the name); a filesystem root
    // has an empty one.
    const std::vector<std::pair<const char*, const char*>> labels {
        { "/home/me/Samples", "Samples" }, { "/mnt/share/Lib\\Kicks", "Lib\\Kicks" }, { "/", "" }, { "Plain", "Plain" }
    };
    for (const auto& [path, label] : labels)
        EXPECT_EQ (List::FolderTreeItem::labelOf (path), label) << path;
}

TEST (MediaExplorerFolderList, SubFoldersAreReadWhenOpenedAndDroppedWhenClosed)
{
    FolderRig rig;
    const auto lib = rig.folder ("Lib");
    // Five directories, one of them hidden, and beside them a plain file that must not be listed.
    // "Kicks" and "kicks" are separate only where the filesystem respects letter case; elsewhere
    // the count of 5 would fail.
    for (auto name : { "b", "A", ".hidden", "Kicks", "kicks" })
        rig.folder (juce::String ("Lib/") + name);
    (rig.temp / "Lib/file.wav").create();
    // Gives "A" a child of its own, so the check for zero sub-items shows that opening reads a
    // single level.
    rig.folder ("Lib/A/deeper");
    rig.list.addFolder (lib);
    auto* item = dynamic_cast<List::FolderTreeItem*> (rig.list.root.getSubItem (0));
    ASSERT_NE (item, nullptr);
    // The entry can be opened before its contents are known: it answers yes while it still holds
    // no sub-items.
    EXPECT_TRUE (item->mightContainSubItems());
    EXPECT_EQ (item->getNumSubItems(), 0);

    item->setOpen (true);
    juce::StringArray labels;
    for (int i = 0; i < item->getNumSubItems(); ++i)
    {
        auto* sub = dynamic_cast<List::FolderTreeItem*> (item->getSubItem (i));
        ASSERT_NE (sub, nullptr);
        EXPECT_FALSE (sub->topLevel);
        EXPECT_EQ (sub->getNumSubItems(), 0); // one level at a time
        labels.add (List::FolderTreeItem::labelOf (sub->path));
    }
    ASSERT_EQ (labels.size(), 5);
    // The order ignores letter case: by character code "Kicks" would come before "b". The two
    // names that differ only by case have no fixed order between them, so only their presence is
    // checked.
    EXPECT_EQ (labels[0], ".hidden");
    EXPECT_EQ (labels[1], "A");
    EXPECT_EQ (labels[2], "b");
    EXPECT_TRUE (labels.contains ("Kicks") && labels.contains ("kicks"));

    // Closing drops them; reopening reads the disk again.
    item->setOpen (false);
    EXPECT_EQ (item->getNumSubItems(), 0);
    rig.folder ("Lib/new one");
    item->setOpen (true);
    // The five from before and "new one".
    EXPECT_EQ (item->getNumSubItems(), 6);

    // A folder deleted after it was added keeps its entry but offers nothing to open.
    item->setOpen (false);
    (rig.temp / "Lib").deleteRecursively();
    // The answer comes from the disk at the time of asking, not from what was found when the
    // folder was added.
    EXPECT_FALSE (item->mightContainSubItems());
    item->setOpen (true);
    EXPECT_EQ (item->getNumSubItems(), 0);
}

TEST (MediaExplorerFolderList, DraggingAnEntryReportsItsKeyOnce)
{
    FolderRig rig;
    const auto drums = rig.folder ("Drums"), loops = rig.folder ("Loops");
    rig.list.addFolder (drums);
    rig.list.addFolder (loops);
    vbtest::pumpMessages (20); // the tree lays its rows out

    rig.drag ({ 50.0f, 11.0f }, { 53.0f, 13.0f }); // 4 px: not a drag yet
    EXPECT_TRUE (rig.dragged.empty());
    rig.drag ({ 50.0f, 11.0f }, { 80.0f, 40.0f });
    // Further movement within the same press must not report the key a second time.
    rig.drag ({ 50.0f, 11.0f }, { 90.0f, 60.0f });
    EXPECT_EQ (rig.dragged, (std::vector<juce::String> { "*ALL*" }));
    EXPECT_TRUE (rig.list.isDragging());
    // Releasing the button ends the drag and lets the next one report again.
    rig.list.mouseUp ({ juce::Desktop::getInstance().getMainMouseSource(), {}, {}, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                        &rig.list.view, &rig.list.view, {}, {}, {}, 1, false });
    EXPECT_FALSE (rig.list.isDragging());

    // The "*ALL*" row takes the first 22 pixels and a folder row is 18 high, so y = 31 is the
    // middle of the "Drums" row.
    rig.drag ({ 50.0f, 22.0f + 9.0f }, { 50.0f, 80.0f }); // the first folder's row
    // Without this release the next drag would count as part of the current one, and its silence
    // would prove nothing about empty space.
    rig.list.mouseUp ({ juce::Desktop::getInstance().getMainMouseSource(), {}, {}, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                        &rig.list.view, &rig.list.view, {}, {}, {}, 1, false });
    // The three rows end at 22 + 18 + 18 = 58, well above y = 150.
    rig.drag ({ 50.0f, 150.0f }, { 50.0f, 190.0f }); // empty space below the last entry
    EXPECT_EQ (rig.dragged, (std::vector<juce::String> { "*ALL*", drums }));
}

TEST (MediaExplorerFolderList, PaintsInBothThemes)
{
    for (const auto& themeName : vbtest::themeNames())
    {
        vbtest::ThemeScope scope (themeName);
        const auto& theme = *tq::Themes::getInstance().theme;
        FolderRig rig;
        const auto drums = rig.folder ("Drums");
        rig.folder ("Drums/Kicks");
        rig.folder ("Drums/Snares");
        rig.list.addFolder (drums);
        rig.list.addFolder (rig.folder ("Loops"));
        rig.list.setFolderCount (drums, 42);
        rig.list.setAllFoldersCount (0);
        rig.list.root.getSubItem (1)->setOpen (true);
        rig.list.root.getSubItem (1)->getSubItem (0)->setSelected (true, true);
        // Lets the tree place the rows of the opened folder before the picture is taken.
        vbtest::pumpMessages (20);
        auto image = vbtest::saveSnapshot (rig.list, "mediaexplorer", "folder-tree-" + themeName);

        // Five rows, one of 22 and four of 18 pixels, end at 94, so a point at y = 195 shows the
        // bare list background.
        EXPECT_TRUE (vbtest::nearColour (image.getPixelAt (250, 195), theme.backgroundFill (mediaexplorerlook::listBackgroundIndex)));
        // The selected sub-folder's row (All Folders 22, Drums 18, then Kicks).
        EXPECT_TRUE (vbtest::nearColour (image.getPixelAt (250, 22 + 18 + 9), theme.colors[mediaexplorerlook::treeSelectedSlot]))
            << vbtest::colourAt (image, 250, 49).toStdString();
    }
}
