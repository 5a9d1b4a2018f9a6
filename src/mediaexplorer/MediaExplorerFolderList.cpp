/*
 * Turns media folders into tree entries and routes the tree's events back out. Entries hold
 * pointers to two members of the list: selectForwarder, through which a selection reaches
 * onFolderSelected, and counts, from which labels are built at paint time, so a new count needs
 * only a repaint. addFolder and removeFolder keep the entries and the folders array in step and
 * have the root update its "All Folders" entry. Folder drags are recognised from mouse events that
 * the list receives as a listener on the tree.
 */
#include "mediaexplorer/MediaExplorerFolderList.h"

#include "mediaexplorer/MediaExplorerLook.h"
#include "tqgui/Icons.h"
#include "tqgui/themes/Themes.h"

#include <algorithm>

namespace look = mediaexplorerlook;

namespace
{
// A count of 0 is shown, as in "Drums (0)"; a missing or negative one leaves the bare label.
juce::String withCount (const juce::String& label, const MediaExplorerFolderList::Counts* counts, const juce::String& key)
{
    if (counts != nullptr)
    {
        const auto found = counts->find (key);
        if (found != counts->end() && found->second >= 0)
            return label + " (" + juce::String (found->second) + ")";
    }
    return label;
}

void paintEntry (juce::Graphics& g, int w, int h, bool selected, bool bold, juce::uint8 alpha, const juce::String& text)
{
    const auto& theme = *tq::Themes::getInstance().theme;
    if (selected)
        g.fillAll (theme.colors[look::treeSelectedSlot]);
    g.setFont ((bold ? theme.boldFont : theme.regularFont).withHeight (12.0f));
    g.setColour (selected ? theme.accentColor() : theme.textColor().withAlpha (alpha));
    tq::Icons::getShared().drawIcon (g, 36, 4.0f, (float) (h - 12) / 2.0f, 12.0f, 12.0f);
    g.drawText (text, 22, 0, w - 26, h, juce::Justification::centredLeft, true);
}
} // namespace

//==============================================================================
MediaExplorerFolderList::FolderTreeRoot::FolderTreeRoot (std::function<void (const juce::String&)>* select, Counts* c)
    : selectCallback (select), countsRef (c)
{
}

MediaExplorerFolderList::FolderTreeRoot::~FolderTreeRoot() = default;

void MediaExplorerFolderList::FolderTreeRoot::updateAllFoldersItem()
{
    // n counts the media folders alone. Adding a second gives n = 2 and inserts the entry at index
    // 0. Removing one of two leaves two sub-items, less the entry itself n = 1, so index 0 is
    // deleted. This relies on the entry staying first.
    const int n = getNumSubItems() - (hasAllFoldersItem ? 1 : 0);
    if (n > 1 && ! hasAllFoldersItem)
    {
        addSubItem (new AllFoldersTreeItem (selectCallback, countsRef), 0);
        hasAllFoldersItem = true;
    }
    else if (n <= 1 && hasAllFoldersItem)
    {
        removeSubItem (0, true);
        if (auto* owner = getOwnerView())
            owner->repaint();
        hasAllFoldersItem = false;
    }
}

//==============================================================================
MediaExplorerFolderList::FolderTreeItem::FolderTreeItem (const juce::String& p, bool top,
                                                         std::function<void (const juce::String&)>* select, Counts* c)
    : path (p), topLevel (top), selectCallback (select), countsRef (c)
{
}

MediaExplorerFolderList::FolderTreeItem::~FolderTreeItem() = default;

bool MediaExplorerFolderList::FolderTreeItem::mightContainSubItems()
{
    // The path is tested first because juce::File expects an absolute one. The disk is asked on
    // each call, so the answer follows folders deleted meanwhile.
    return juce::File::isAbsolutePath (path) && juce::File (path).isDirectory();
}

void MediaExplorerFolderList::FolderTreeItem::itemOpennessChanged (bool isNowOpen)
{
    if (isNowOpen)
    {
        // Existing sub-items are kept, so a repeated call cannot list the children twice. Only one
        // level is read; a child reads its own when opened.
        if (getNumSubItems() > 0 || ! mightContainSubItems())
            return;
        auto children = juce::File (path).findChildFiles (juce::File::findDirectories, false, "*");
        std::sort (children.begin(), children.end(), [] (const juce::File& a, const juce::File& b)
                   { return a.getFullPathName().compareIgnoreCase (b.getFullPathName()) < 0; });
        for (const auto& child : children)
            addSubItem (new FolderTreeItem (child.getFullPathName(), false, selectCallback, countsRef));
    }
    else
    {
        // Deletes the whole subtree, since a tree item owns its sub-items, and makes the next
        // opening read the disk again.
        clearSubItems();
        if (auto* owner = getOwnerView())
            owner->repaint();
    }
}

juce::String MediaExplorerFolderList::FolderTreeItem::labelOf (const juce::String& path)
{
    return look::nameOf (path);
}

juce::String MediaExplorerFolderList::FolderTreeItem::getLabelText() const
{
    return withCount (labelOf (path), countsRef, path);
}

void MediaExplorerFolderList::FolderTreeItem::paintItem (juce::Graphics& g, int width, int height)
{
    paintEntry (g, width, height, isSelected(), topLevel, 204, getLabelText());
}

void MediaExplorerFolderList::FolderTreeItem::itemSelectionChanged (bool isNowSelected)
{
    // Losing the selection is not reported, so moving between folders gives one call. The last
    // test is needed because calling an empty std::function throws.
    if (isNowSelected && selectCallback != nullptr && *selectCallback)
        (*selectCallback) (path);
}

//==============================================================================
MediaExplorerFolderList::AllFoldersTreeItem::AllFoldersTreeItem (std::function<void (const juce::String&)>* select, Counts* c)
    : selectCallback (select), countsRef (c)
{
}

MediaExplorerFolderList::AllFoldersTreeItem::~AllFoldersTreeItem() = default;

juce::String MediaExplorerFolderList::AllFoldersTreeItem::getLabelText() const
{
    return withCount ("All Folders", countsRef, allFoldersKey);
}

void MediaExplorerFolderList::AllFoldersTreeItem::paintItem (juce::Graphics& g, int width, int height)
{
    paintEntry (g, width, height, isSelected(), true, 230, getLabelText());
}

void MediaExplorerFolderList::AllFoldersTreeItem::itemSelectionChanged (bool isNowSelected)
{
    if (isNowSelected && selectCallback != nullptr && *selectCallback)
        (*selectCallback) (allFoldersKey);
}

//==============================================================================
MediaExplorerFolderList::MediaExplorerFolderList() : root (&selectForwarder, &counts)
{
    // The root has already stored the addresses of selectForwarder and counts, although both are
    // constructed after it; that works because its constructor does not use them. Being opaque
    // obliges paint to cover the whole component.
    setOpaque (true);
    selectForwarder = [this] (const juce::String& key)
    {
        if (onFolderSelected)
            onFolderSelected (key);
    };
    view.setRootItem (&root);
    view.setRootItemVisible (false);
    view.setDefaultOpenness (false);
    view.setMultiSelectEnabled (false);
    view.setColour (juce::TreeView::backgroundColourId, juce::Colours::transparentBlack);
    view.setColour (juce::TreeView::linesColourId, juce::Colours::transparentBlack);
    view.getViewport()->setSingleStepSizes (5, 5);
    addAndMakeVisible (view);
    view.addMouseListener (this, true);
}

MediaExplorerFolderList::~MediaExplorerFolderList()
{
    view.removeMouseListener (this);
    // The view does not own its root, and root is destroyed before view because it is declared
    // after it. Detaching it here keeps the view from reaching a destroyed item.
    view.setRootItem (nullptr);
}

bool MediaExplorerFolderList::addFolder (const juce::String& path)
{
    if (! juce::File::isAbsolutePath (path) || ! juce::File (path).isDirectory())
        return false;
    // Exact comparison: folders whose names differ only by letter case are different folders here.
    // A folder listed already is refused: a second entry would list and count its files twice.
    if (folders.contains (path))
        return false;
    root.addSubItem (new FolderTreeItem (path, true, &selectForwarder, &counts));
    root.updateAllFoldersItem();
    folders.add (path);
    return true;
}

bool MediaExplorerFolderList::removeFolder (const juce::String& path)
{
    bool removed = false;
    // Runs backwards because a removal shifts the later indices. The cast passes over the "All
    // Folders" entry, so its key is refused.
    for (int i = root.getNumSubItems(); --i >= 0;)
        if (auto* item = dynamic_cast<FolderTreeItem*> (root.getSubItem (i)); item != nullptr && item->path == path)
        {
            root.removeSubItem (i, true);
            removed = true;
        }
    if (! removed && ! folders.contains (path))
        return false;
    folders.removeString (path);
    root.updateAllFoldersItem();
    view.repaint();
    return true;
}

bool MediaExplorerFolderList::selectKey (const juce::String& key)
{
    // Searches top-level entries only, so the path of an opened sub-folder gives false. An entry
    // that is already selected does not change state and is not reported again.
    for (int i = 0; i < root.getNumSubItems(); ++i)
        if (auto* item = root.getSubItem (i); keyOf (item) == key)
        {
            item->setSelected (true, true);
            view.scrollToKeepItemVisible (item);
            return true;
        }
    return false;
}

juce::String MediaExplorerFolderList::keyOf (const juce::TreeViewItem* item)
{
    if (dynamic_cast<const AllFoldersTreeItem*> (item) != nullptr)
        return allFoldersKey;
    if (auto* folder = dynamic_cast<const FolderTreeItem*> (item))
        return folder->path;
    return {};
}

juce::String MediaExplorerFolderList::getSelectedKey() const
{
    // With nothing selected the item is null, both casts in keyOf fail and the key is empty. A
    // selected sub-folder gives its own path.
    return keyOf (view.getSelectedItem (0));
}

void MediaExplorerFolderList::setFolderCount (const juce::String& path, int n)
{
    counts[path] = n;
    repaint();
}

void MediaExplorerFolderList::setAllFoldersCount (int n)
{
    counts[allFoldersKey] = n;
    repaint();
}

void MediaExplorerFolderList::clearCounts()
{
    counts.clear();
    repaint();
}

void MediaExplorerFolderList::mouseDrag (const juce::MouseEvent& e)
{
    // A rounded distance of 4 pixels still counts as a click, 5 as a drag. The flag stays set
    // until mouseUp, so one press starts at most one drag.
    if (dragging || juce::roundToInt (e.getDistanceFromDragStart()) <= 4)
        return;
    // Uses the press position, not the current one, so the entry dragged is the one first pressed
    // even if the pointer has reached its neighbour. The position is relative to a component
    // inside the tree and must be converted for getItemAt.
    const auto press = view.getLocalPoint (e.eventComponent, e.getMouseDownPosition()).toInt();
    const auto key = keyOf (view.getItemAt (press.y));
    if (key.isEmpty() || ! onFolderDrag)
        return;
    // Set before the callback, so drag events arriving while it runs do not start a second drag.
    dragging = true;
    onFolderDrag (key);
}

void MediaExplorerFolderList::mouseUp (const juce::MouseEvent&)
{
    dragging = false;
}

void MediaExplorerFolderList::paint (juce::Graphics& g)
{
    g.fillAll (tq::Themes::getInstance().theme->backgroundFill (look::listBackgroundIndex));
}

void MediaExplorerFolderList::resized()
{
    view.setBounds (getLocalBounds());
}
