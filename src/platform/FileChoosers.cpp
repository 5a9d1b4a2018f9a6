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

// The framework's chooser window, drawn in the look the program registered (the theme's colours).
// Unlike the framework's stock one, its "file:" box always takes typing, also where several files
// may be chosen: there the typed text names one file, or several as the box lists a selection
// ("a.wav, b.wav"), read against the folder shown.
class ChooserDialog : private juce::FileBrowserListener
{
public:
    ChooserDialog (const FileChooserRequest& request, FileChooserResult doneToCall)
        : done (std::move (doneToCall)),
          flags (request.flags),
          filter ((flags & juce::FileBrowserComponent::canSelectFiles) != 0 ? request.filePatterns : juce::String(),
                  (flags & juce::FileBrowserComponent::canSelectDirectories) != 0 ? "*" : juce::String(), {}),
          browser (flags, request.initialLocation, &filter, nullptr),
          box (request.title, {}, browser, (flags & juce::FileBrowserComponent::warnAboutOverwriting) != 0,
               look().findColour (juce::ResizableWindow::backgroundColourId), nullptr)
    {
        box.setLookAndFeel (&look());
        for (auto* child : browser.getChildren())
            if (auto* editor = dynamic_cast<juce::TextEditor*> (child))
                fileBox = editor;
        if ((flags & juce::FileBrowserComponent::canSelectMultipleItems) != 0)
        {
            // The stock box is read-only here, and its Open reads a typed list as one name.
            nameBox = fileBox;
            openButton = findButton (box, browser.getActionVerb());
            if (openButton != nullptr && nameBox != nullptr)
            {
                nameBox->setReadOnly (false);
                openButton->onClick = [this] { acceptTypedNames(); };
                        browser.addListener (this);
            }
        }
    }

    ~ChooserDialog() override
    {
        browser.removeListener (this);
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
        if (modalResult == 0)
            return {};
        if (typedAnswer.size() > 0)
            return typedAnswer;
        // The framework reads the file box's text as a path from the folder shown, which turns a
        // name such as "~song.wav" into a file of the home or the working folder.
        if (fileBox != nullptr && ! fileBox->isReadOnly() && fileBox->getText().isNotEmpty())
            return { named (browser.getRoot(), fileBox->getText()) };
        juce::Array<juce::File> chosen;
        for (int i = 0; i < browser.getNumSelectedFiles(); ++i)
            chosen.add (browser.getSelectedFile (i));
        return chosen;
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

    // A name typed in the file box is a file of the folder shown, taken as it stands; text with a
    // '/' in it is a path, read as the framework reads one ("~/Music", "../a.wav").
    static juce::File named (const juce::File& root, const juce::String& text)
    {
        if (! text.containsChar ('/'))
            if (const auto child = childFile (root, text); child != juce::File())
                return child;
        return root.getChildFile (text);
    }

    bool usable (const juce::File& f) const
    {
        if (f.isDirectory())
            return (flags & juce::FileBrowserComponent::canSelectDirectories) != 0;
        return (flags & juce::FileBrowserComponent::canSelectFiles) != 0 && f.existsAsFile();
    }

    juce::Array<juce::File> typedFiles() const
    {
        const auto text = nameBox->getText().trim();
        const auto root = browser.getRoot();
        if (text.isEmpty())
            return {};

        juce::StringArray names;
        names.addTokens (text, ",", {});
        names.trim();
        names.removeEmptyStrings();
        juce::Array<juce::File> listed;
        for (const auto& name : names)
            listed.add (named (root, name));
        if (names.size() > 1 && std::all_of (listed.begin(), listed.end(), [this] (const juce::File& f) { return usable (f); }))
            return listed;

        // One name (which may hold a comma of its own).
        return { named (root, text) };
    }

    void selectionChanged() override
    {
        // The stock box's listener runs after this one and enables Open only for one existing
        // name: the typed names decide once it has run.
        const auto chosen = typedFiles();
        const bool enable = ! chosen.isEmpty() && (chosen.getFirst().isDirectory()
                                                   || std::all_of (chosen.begin(), chosen.end(), [this] (const juce::File& f) { return usable (f); }));
        juce::MessageManager::callAsync ([button = juce::Component::SafePointer<juce::TextButton> (openButton), enable]
        {
            if (button != nullptr)
                button->setEnabled (enable);
        });
    }
    void fileClicked (const juce::File&, const juce::MouseEvent&) override {}
    void fileDoubleClicked (const juce::File&) override {}
    void browserRootChanged (const juce::File&) override {}

    void acceptTypedNames()
    {
        const auto chosen = typedFiles();
        if (chosen.size() == 1 && chosen.getFirst().isDirectory() && ! usable (chosen.getFirst()))
        {
            // A typed folder is opened, as the stock box does with Return.
            browser.setRoot (chosen.getFirst());
            nameBox->clear();
            return;
        }
        if (chosen.isEmpty() || ! std::all_of (chosen.begin(), chosen.end(), [this] (const juce::File& f) { return usable (f); }))
            return;
        typedAnswer = chosen;
        box.exitModalState (1);
    }

    int flags;
    juce::WildcardFileFilter filter;
    juce::FileBrowserComponent browser;
    juce::FileChooserDialogBox box;
    juce::TextEditor* fileBox = nullptr; // the browser's "file:" box
    juce::TextEditor* nameBox = nullptr; // the same, where several files may be chosen
    juce::TextButton* openButton = nullptr;
    juce::Array<juce::File> typedAnswer;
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
    if (folder == juce::File())
        folder = juce::File::getSpecialLocation (juce::File::userHomeDirectory);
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
