#include "platform/FileChoosers.h"
#include "platform/ChildFile.h"

#include <algorithm>
#include <list>
#include <memory>

namespace platform
{
namespace
{
FileChooserHandler& handlerSlot()
{
    static FileChooserHandler handler;
    return handler;
}

juce::LookAndFeel*& lookSlot()
{
    static juce::LookAndFeel* look = nullptr;
    return look;
}

// The folder of the last answer any chooser gave.
juce::File& lastFolderSlot()
{
    static juce::File folder;
    return folder;
}

juce::File existingFolderOf (const juce::File& f)
{
    if (f == juce::File())
        return {};
    if (f.isDirectory())
        return f;
    const auto parent = f.getParentDirectory();
    return parent.isDirectory() ? parent : juce::File();
}

// Row `row` of a listed folder as the folder's own file, empty when there is no such row. The
// framework names it with File::getChildFile, which reads a leading '~' as a home folder: a listed
// "~beat.vbk" became a file of the working folder, a folder called "~" or "~root" someone's home.
juce::File listedFile (const juce::DirectoryContentsList& list, int row)
{
    juce::DirectoryContentsList::FileInfo info;
    return row >= 0 && list.getFileInfo (row, info) ? childFile (list.getDirectory(), info.filename) : juce::File();
}

// The framework's browser with the entries of its list taken as the listed folder's own files, when
// they are clicked (the names it writes in the "file:" box) and when they are double-clicked.
class ChooserBrowser : public juce::FileBrowserComponent
{
public:
    // The framework's constructor starts listing its first folder on its own thread at once, and that
    // thread asks this object (the list's file filter) about each entry while this class is still
    // being built over it. So the framework's part is built on a path that lists nothing (its folder
    // is no folder), and the first folder is shown once the whole object stands, as the framework
    // would have shown it: the folder given, or a file's folder with the file's name in the box.
    ChooserBrowser (int flagsToUse, const juce::File& initial, const juce::FileFilter* filterToUse)
        : juce::FileBrowserComponent (flagsToUse, juce::File ("/dev/null/listed-later"), filterToUse, nullptr), flags (flagsToUse)
    {
        resetRecentPaths(); // without the path it was built on
        const bool isFolder = initial == juce::File() || initial.isDirectory();
        const auto root = initial == juce::File() ? juce::File::getCurrentWorkingDirectory()
                                                  : (isFolder ? initial : initial.getParentDirectory());
        setRoot (root);
        const auto name = isFolder ? juce::String() : initial.getFileName();
        if (auto* box = nameBox())
            box->setText (name, false);
        if (name.isNotEmpty())
            if (auto* display = getDisplayComponent())
                display->setSelectedFile (childFile (root, name));
    }

    juce::TextEditor* nameBox() const
    {
        for (auto* child : getChildren())
            if (auto* editor = dynamic_cast<juce::TextEditor*> (child))
                return editor;
        return nullptr;
    }

    // The entries selected in the list that may be chosen.
    juce::Array<juce::File> listedSelection() const
    {
        juce::Array<juce::File> files;
        auto* display = getDisplayComponent();
        if (auto* list = dynamic_cast<juce::ListBox*> (display))
            for (int i = 0; i < list->getNumSelectedRows(); ++i)
                if (const auto f = listedFile (display->directoryContentsList, list->getSelectedRow (i)); choosable (f))
                    files.add (f);
        return files;
    }

    bool choosable (const juce::File& f) const
    {
        if (f == juce::File())
            return false;
        if (f.isDirectory())
            return (flags & canSelectDirectories) != 0;
        return (flags & canSelectFiles) != 0 && ((flags & saveMode) != 0 || f.existsAsFile());
    }

    // As the framework's: the names selected go into the "file:" box (which keeps what was typed
    // when nothing that may be chosen is selected), then the listeners hear of it.
    void selectionChanged() override
    {
        auto* box = nameBox();
        if (box == nullptr)
            return;
        if (const auto files = listedSelection(); ! files.isEmpty())
            box->setText (namesOf (files), false);
        if (box->onTextChange)
            box->onTextChange();
    }

    void fileDoubleClicked (const juce::File& f) override
    {
        juce::FileBrowserComponent::fileDoubleClicked (ownFile (f));
    }

    static juce::String namesOf (const juce::Array<juce::File>& files)
    {
        juce::StringArray names;
        for (const auto& f : files)
            names.add (f.getFileName());
        return names.joinIntoString (", ");
    }

private:
    // The listed entry the framework handed over as `f` (its own reading of the name), the selected
    // rows first: two names can read as the same path.
    juce::File ownFile (const juce::File& f) const
    {
        auto* display = getDisplayComponent();
        auto* list = dynamic_cast<juce::ListBox*> (display);
        if (list == nullptr)
            return f;
        const auto& contents = display->directoryContentsList;
        for (int i = 0; i < list->getNumSelectedRows(); ++i)
            if (contents.getFile (list->getSelectedRow (i)) == f)
                return listedFile (contents, list->getSelectedRow (i));
        for (int row = 0; row < contents.getNumFiles(); ++row)
            if (contents.getFile (row) == f)
                return listedFile (contents, row);
        return f;
    }

    const int flags;
};

// The framework's chooser window, whose own reading of the selection (the "file:" box read with
// File::getChildFile) is replaced by the dialog's: it asks the dialog whether Open may be pressed,
// and a double-click presses it as the framework's does.
class ChooserBox : public juce::FileChooserDialogBox
{
public:
    ChooserBox (const juce::String& title, juce::FileBrowserComponent& browser, juce::Colour background,
                std::function<void()> selectionChangedToCall, std::function<void()> doubleClickedToCall,
                std::function<void()> rootChangedToCall)
        : juce::FileChooserDialogBox (title, {}, browser, false, background, nullptr),
          onSelectionChanged (std::move (selectionChangedToCall)),
          onDoubleClicked (std::move (doubleClickedToCall)),
          onRootChanged (std::move (rootChangedToCall))
    {
    }

private:
    void selectionChanged() override
    {
        if (onSelectionChanged)
            onSelectionChanged();
    }
    void fileDoubleClicked (const juce::File&) override
    {
        if (onDoubleClicked)
            onDoubleClicked();
    }
    // The framework's box ignores a new folder shown (one typed in the path box, for instance), and
    // its Open button kept the state the old folder gave it.
    void browserRootChanged (const juce::File&) override
    {
        if (onRootChanged)
            onRootChanged();
    }

    std::function<void()> onSelectionChanged, onDoubleClicked, onRootChanged;
};

// The program's chooser window, drawn in the look the program registered (the theme's colours). A
// name clicked, double-clicked or typed is a file of the folder shown. Unlike the framework's stock
// box, its "file:" box always takes typing, also where several files may be chosen: there the typed
// text names one file, or several as the box lists a selection ("a.wav, b.wav").
class ChooserDialog
{
public:
    ChooserDialog (const FileChooserRequest& request, FileChooserResult doneToCall)
        : done (std::move (doneToCall)),
          flags (request.flags),
          filter ((flags & juce::FileBrowserComponent::canSelectFiles) != 0 ? request.filePatterns : juce::String(),
                  (flags & juce::FileBrowserComponent::canSelectDirectories) != 0 ? "*" : juce::String(), {}),
          browser (flags, request.initialLocation, &filter),
          box (request.title, browser, look().findColour (juce::ResizableWindow::backgroundColourId),
               [this] { updateButtons(); }, [this] { doubleClicked(); }, [this] { rootChanged(); })
    {
        box.setLookAndFeel (&look());
        fileBox = browser.nameBox();
        openButton = findButton (box, browser.getActionVerb());
        newFolderButton = findButton (box, TRANS ("New Folder"));
        jassert (fileBox != nullptr && openButton != nullptr);
        if (fileBox != nullptr)
        {
            fileBox->setReadOnly (false); // the stock box is read-only where several files may be chosen
            fileBox->onReturnKey = [this] { returnPressed(); };
        }
        if (openButton != nullptr)
            openButton->onClick = [this] { accept(); };
        if (newFolderButton != nullptr)
            newFolderButton->onClick = [this] { askForNewFolder(); };
        updateButtons();
    }

    ~ChooserDialog()
    {
        box.setLookAndFeel (nullptr);
    }

    juce::FileChooserDialogBox& getWindow() noexcept { return box; }

    void launch (std::function<void (int)> onModalEnd)
    {
        box.centreWithDefaultSize (nullptr);
        box.enterModalState (true, juce::ModalCallbackFunction::create (std::move (onModalEnd)), false);
    }

    // The answer once the window has closed: the files chosen, none when cancelled.
    juce::Array<juce::File> answer (int modalResult) const
    {
        return modalResult == 0 ? juce::Array<juce::File>() : answered;
    }

    FileChooserResult done;

private:
    static juce::LookAndFeel& look()
    {
        if (auto* registered = lookSlot())
            return *registered;
        return juce::LookAndFeel::getDefaultLookAndFeel();
    }

    static juce::TextButton* findButton (juce::Component& c, const juce::String& text)
    {
        if (auto* button = dynamic_cast<juce::TextButton*> (&c); button != nullptr && button->getButtonText() == text)
            return button;
        for (auto* child : c.getChildren())
            if (auto* found = findButton (*child, text))
                return found;
        return nullptr;
    }

    // What the "file:" box names, read against the folder shown. A name is an entry of that folder,
    // taken as it stands ("~beat.vbk", "~"); so is a relative path ("./x", "~kits/kick.wav" where
    // the folder holds "~kits"). A path from "/", or from a '~' that is no entry of the folder
    // ("~/Music"), is read as the framework reads it.
    static juce::File named (const juce::File& root, const juce::String& text)
    {
        if (text.isEmpty())
            return {};
        if (! text.containsChar ('/'))
        {
            const auto child = childFile (root, text);
            return child != juce::File() ? child : root.getChildFile (text); // "." and ".."
        }
        if (text.startsWithChar ('/')
            || (text.startsWithChar ('~') && ! childFile (root, text.upToFirstOccurrenceOf ("/", false, false)).exists()))
            return root.getChildFile (text);
        auto f = root;
        for (const auto& part : juce::StringArray::fromTokens (text, "/", {}))
            if (part.isNotEmpty() && part != ".")
                f = part == ".." ? f.getParentDirectory() : childFile (f, part);
        return f;
    }

    bool multiple() const { return (flags & juce::FileBrowserComponent::canSelectMultipleItems) != 0; }

    // The files the window would answer with now.
    juce::Array<juce::File> chosen() const
    {
        const auto text = fileBox != nullptr ? fileBox->getText() : juce::String();
        if ((flags & juce::FileBrowserComponent::canSelectDirectories) != 0 && text.isEmpty())
            return { browser.getRoot() };
        // The list's selection as it wrote itself in the box, names with spaces or commas included.
        if (const auto listed = browser.listedSelection(); ! listed.isEmpty() && ChooserBrowser::namesOf (listed) == text)
            return listed;

        const auto root = browser.getRoot();
        if (multiple())
        {
            juce::StringArray names;
            names.addTokens (text, ",", {});
            names.trim();
            names.removeEmptyStrings();
            juce::Array<juce::File> listed;
            for (const auto& name : names)
                listed.add (named (root, name));
            if (names.size() > 1 && allChoosable (listed))
                return listed;
            // One name (which may hold a comma of its own).
            const auto one = named (root, text.trim());
            return one != juce::File() ? juce::Array<juce::File> { one } : juce::Array<juce::File>();
        }
        const auto one = named (root, text);
        return one != juce::File() ? juce::Array<juce::File> { one } : juce::Array<juce::File>();
    }

    bool allChoosable (const juce::Array<juce::File>& files) const
    {
        return ! files.isEmpty()
               && std::all_of (files.begin(), files.end(), [this] (const juce::File& f) { return browser.choosable (f); });
    }

    // A folder that may not be chosen is opened instead.
    static bool isFolderToOpen (const juce::Array<juce::File>& files)
    {
        return files.size() == 1 && files.getFirst().isDirectory();
    }

    void updateButtons()
    {
        const auto files = chosen();
        if (openButton != nullptr)
            openButton->setEnabled (isFolderToOpen (files) || allChoosable (files));
        if (newFolderButton != nullptr)
            newFolderButton->setVisible ((flags & juce::FileBrowserComponent::saveMode) != 0 && browser.getRoot().isDirectory());
    }

    // A folder chooser's name belonged to the folder shown before: the new folder is the answer
    // until another name is given (the framework clears it so when a folder is double-clicked).
    void rootChanged()
    {
        if (fileBox != nullptr && (flags & juce::FileBrowserComponent::canSelectDirectories) != 0
            && (flags & juce::FileBrowserComponent::doNotClearFileNameOnRootChange) == 0)
            fileBox->setText ({}, false);
        updateButtons();
    }

    void openFolder (const juce::File& folder)
    {
        browser.setRoot (folder);
        if (fileBox != nullptr && (flags & juce::FileBrowserComponent::doNotClearFileNameOnRootChange) == 0)
            fileBox->setText ({}, false);
        updateButtons();
    }

    // As the framework's: a double-click on a file presses Open (a folder was opened by the browser).
    void doubleClicked()
    {
        updateButtons();
        if (openButton != nullptr)
            openButton->triggerClick();
    }

    // As the framework's, Return opens a folder named in the box, and a path to a file shows that
    // file's folder with its name in the box; a name of the folder shown is answered with.
    void returnPressed()
    {
        const auto files = chosen();
        if (isFolderToOpen (files))
        {
            openFolder (files.getFirst());
        }
        else if (files.size() == 1 && fileBox->getText().containsChar ('/') && files.getFirst().getParentDirectory().isDirectory())
        {
            browser.setRoot (files.getFirst().getParentDirectory());
            fileBox->setText (files.getFirst().getFileName(), false);
            updateButtons();
        }
        else
        {
            accept();
        }
    }

    void accept()
    {
        if (asking || ! box.isCurrentlyModal())
            return;
        const auto files = chosen();
        if (isFolderToOpen (files) && ! browser.choosable (files.getFirst()))
        {
            openFolder (files.getFirst());
            return;
        }
        if (! allChoosable (files))
            return;
        if ((flags & juce::FileBrowserComponent::warnAboutOverwriting) != 0 && (flags & juce::FileBrowserComponent::saveMode) != 0
            && files.getFirst().exists())
        {
            // The framework's question, about the file this window answers with.
            asking = true;
            auto* question = alertOver (TRANS ("File already exists"),
                                        TRANS ("There's already a file called: FLNM").replace ("FLNM", files.getFirst().getFullPathName())
                                            + "\n\n" + TRANS ("Are you sure you want to overwrite it?"),
                                        juce::MessageBoxIconType::WarningIcon);
            question->addButton (TRANS ("Overwrite"), 1, juce::KeyPress (juce::KeyPress::returnKey), juce::KeyPress ('o'));
            question->addButton (TRANS ("Cancel"), 0, juce::KeyPress (juce::KeyPress::escapeKey), juce::KeyPress ('c'));
            question->enterModalState (true,
                                       juce::ModalCallbackFunction::create (
                                           [this, window = juce::Component::SafePointer<juce::Component> (&box), files] (int result)
                                           {
                                               if (window == nullptr)
                                                   return;
                                               asking = false;
                                               if (result != 0)
                                                   finish (files);
                                           }),
                                       true);
            return;
        }
        finish (files);
    }

    // A message window over this one, in this window's look: the framework's own take the
    // application's default look, which in a host is not the theme's. It deletes itself when it is
    // answered.
    juce::AlertWindow* alertOver (const juce::String& title, const juce::String& message, juce::MessageBoxIconType icon)
    {
        auto* alert = new juce::AlertWindow (title, message, icon, &box);
        alert->setLookAndFeel (&look());
        return alert;
    }

    // As the framework's New Folder, the name typed being a name of the folder shown: the framework
    // made "~drafts" in the program's working folder and took "~" for the home folder. The name field
    // has the keyboard focus, so that typing and Return make the folder: the framework's window gave
    // it to its first button ("Create Folder"), and the field was there only once clicked.
    void askForNewFolder()
    {
        if (! browser.getRoot().isDirectory())
            return;
        auto* ask = alertOver (TRANS ("New Folder"), TRANS ("Please enter the name for the folder"), juce::MessageBoxIconType::NoIcon);
        ask->addTextEditor (folderNameField, {}, {}, false);
        ask->addButton (TRANS ("Create Folder"), 1, juce::KeyPress (juce::KeyPress::returnKey));
        ask->addButton (TRANS ("Cancel"), 0, juce::KeyPress (juce::KeyPress::escapeKey));
        auto* field = ask->getTextEditor (folderNameField);
        // Drawn as the look draws a text field (the window's own colour for it is the path box's
        // outline, which a theme may leave out), and first in the window's focus order, ahead of the
        // buttons, so that it takes the focus whenever the window gets it from the display.
        field->setColour (juce::TextEditor::outlineColourId, look().findColour (juce::TextEditor::outlineColourId));
        field->setExplicitFocusOrder (1);
        ask->enterModalState (true,
                              juce::ModalCallbackFunction::create (
                                  [this, window = juce::Component::SafePointer<juce::Component> (&box),
                                   alert = juce::Component::SafePointer<juce::AlertWindow> (ask)] (int result)
                                  {
                                      if (result == 0 || window == nullptr || alert == nullptr)
                                          return;
                                      alert->setVisible (false);
                                      makeFolder (alert->getTextEditorContents (folderNameField));
                                  }),
                              true);
        field->grabKeyboardFocus();
    }

    void makeFolder (const juce::String& typed)
    {
        const auto name = juce::File::createLegalFileName (typed);
        if (name.isEmpty())
            return;
        // "." and ".." name no new folder: they are refused, as a folder that cannot be made is.
        const auto folder = childFile (browser.getRoot(), name);
        if (folder == juce::File() || ! folder.createDirectory())
        {
            auto* said = alertOver (TRANS ("New Folder"), TRANS ("Couldn't create the folder!"), juce::MessageBoxIconType::WarningIcon);
            said->addButton (TRANS ("OK"), 0, juce::KeyPress (juce::KeyPress::escapeKey), juce::KeyPress (juce::KeyPress::returnKey));
            said->enterModalState (true, nullptr, true);
        }
        browser.refresh();
    }

    static constexpr const char* folderNameField = "Folder Name";

    void finish (const juce::Array<juce::File>& files)
    {
        answered = files;
        box.exitModalState (1);
    }

    int flags;
    juce::WildcardFileFilter filter;
    ChooserBrowser browser;
    ChooserBox box;
    juce::TextEditor* fileBox = nullptr; // the browser's "file:" box
    juce::TextButton* openButton = nullptr;
    juce::TextButton* newFolderButton = nullptr;
    juce::Array<juce::File> answered;
    bool asking = false; // the overwrite question is up
};

// The choosers that have not answered yet.
std::list<std::unique_ptr<ChooserDialog>>& openChoosers()
{
    static std::list<std::unique_ptr<ChooserDialog>> choosers;
    return choosers;
}
} // namespace

juce::File usefulStartingPoint (const FileChooserRequest& request)
{
    // A folder that exists (or a file in one) is kept; otherwise the last folder used, else the
    // user's music folder, else the home folder: never the folder the program was started in. A
    // save keeps the name it proposes. An open keeps nothing that is not there: the chooser would
    // show its parent with the missing name typed in the file box (a new account's "Documents").
    const auto& asked = request.initialLocation;
    const bool saving = (request.flags & juce::FileBrowserComponent::saveMode) != 0;
    if (existingFolderOf (asked) != juce::File() && (saving || asked.exists()))
        return asked;
    auto folder = existingFolderOf (lastFolderSlot());
    if (folder == juce::File())
        folder = existingFolderOf (juce::File::getSpecialLocation (juce::File::userMusicDirectory));
    // A HOME that is not there (an account without one) gives way to the nearest folder above it
    // that is: the chooser would show its parent with the missing name typed in the file box.
    if (folder == juce::File())
    {
        auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory);
        while (! home.isDirectory() && home != home.getParentDirectory())
            home = home.getParentDirectory();
        folder = home.isDirectory() ? home : juce::File ("/");
    }
    const auto named = saving && asked != juce::File() ? childFile (folder, asked.getFileName()) : juce::File();
    return named != juce::File() ? named : folder;
}

void launchFileChooser (const FileChooserRequest& asked, FileChooserResult done)
{
    auto request = asked;
    request.initialLocation = usefulStartingPoint (asked);

    if (auto& handler = handlerSlot())
    {
        handler (request, std::move (done));
        return;
    }

    auto& choosers = openChoosers();
    choosers.push_back (std::make_unique<ChooserDialog> (request, std::move (done)));
    auto* dialog = choosers.back().get();
    dialog->launch ([dialog] (int result)
    {
        auto& open = openChoosers();
        // Keep the chooser alive until this call returns, then let it go.
        std::shared_ptr<ChooserDialog> finished;
        for (auto it = open.begin(); it != open.end(); ++it)
            if (it->get() == dialog)
            {
                finished.reset (it->release());
                open.erase (it);
                break;
            }
        if (finished == nullptr)
            return;
        const auto chosen = finished->answer (result);
        if (! chosen.isEmpty())
            lastFolderSlot() = existingFolderOf (chosen.getFirst());
        if (auto call = std::move (finished->done))
            call (chosen);
        juce::MessageManager::callAsync ([keep = std::move (finished)] {});
    });
}

void setFileChooserHandler (FileChooserHandler handler)
{
    handlerSlot() = std::move (handler);
}

void setChooserLookAndFeel (juce::LookAndFeel* look)
{
    lookSlot() = look;
}

void clearChooserLookAndFeel (juce::LookAndFeel* look)
{
    if (lookSlot() == look)
        lookSlot() = nullptr;
}

juce::Component* findOpenChooserWindow()
{
    auto& open = openChoosers();
    return open.empty() ? nullptr : &open.back()->getWindow();
}
} // namespace platform
