#include "common/GuiHarness.h"
#include "model/Context.h"
#include "model/Events.h"
#include "model/Identifiers.h"
#include "platform/ChildFile.h"
#include "platform/FileChoosers.h"
#include "samples/SampleTools.h"
#include "tqgui/components/TQLookAndFeel.h"
#include "tqgui/themes/Themes.h"

#include <gtest/gtest.h>

// The program's chooser window itself (no script answering it): how it looks in each theme, what
// its "file:" box takes, and where it opens.
namespace
{
template <typename Type>
Type* findChild (juce::Component& root)
{
    if (auto* found = dynamic_cast<Type*> (&root))
        return found;
    for (auto* child : root.getChildren())
        if (auto* found = findChild<Type> (*child))
            return found;
    return nullptr;
}

juce::TextButton* findButton (juce::Component& root, const juce::String& text)
{
    if (auto* button = dynamic_cast<juce::TextButton*> (&root); button != nullptr && button->getButtonText() == text)
        return button;
    for (auto* child : root.getChildren())
        if (auto* found = findButton (*child, text))
            return found;
    return nullptr;
}

// A chooser left open by a failed check is closed, so the next test starts without one.
struct OpenChooser
{
    explicit OpenChooser (const platform::FileChooserRequest& request)
    {
        platform::launchFileChooser (request, [this] (const juce::Array<juce::File>& chosen)
        {
            answered = true;
            result = chosen;
        });
        window = platform::findOpenChooserWindow();
    }
    ~OpenChooser()
    {
        if (! answered && window != nullptr)
            window->exitModalState (0);
        vbtest::pumpUntil ([this] { return answered; }, 2000);
    }
    juce::Component* window = nullptr;
    bool answered = false;
    juce::Array<juce::File> result;
};

// A request for a chooser of the folder.
platform::FileChooserRequest requestIn (const juce::File& folder, const juce::String& title, const juce::String& patterns, int flags)
{
    platform::FileChooserRequest request;
    request.title = title;
    request.initialLocation = folder;
    request.filePatterns = patterns;
    request.flags = flags;
    return request;
}

// The list's row of the entry called `name`, -1 while the list does not hold it.
int rowIndexNamed (juce::FileListComponent& list, const juce::String& name)
{
    const auto& contents = list.directoryContentsList;
    for (int i = 0; i < contents.getNumFiles(); ++i)
        if (juce::DirectoryContentsList::FileInfo info; contents.getFileInfo (i, info) && info.filename == name)
            return i;
    return -1;
}

// The row component of the list's entry called `name`, nullptr until the list shows it (the folder's
// scan is done on a thread, and the list hears of it later: its rows are there, empty, before).
juce::Component* rowNamed (juce::FileListComponent& list, const juce::String& name)
{
    const auto i = rowIndexNamed (list, name);
    if (auto* row = i >= 0 ? list.getComponentForRowNumber (i) : nullptr)
    {
        const auto centre = list.getLocalPoint (row, row->getLocalBounds().getCentre());
        return list.getRowContainingPosition (centre.x, centre.y) == i ? row : nullptr;
    }
    return nullptr;
}

// HOME names another folder while it lives.
struct HomeScope
{
    explicit HomeScope (const juce::File& home) : previous (juce::SystemStats::getEnvironmentVariable ("HOME", {}))
    {
        setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
    }
    ~HomeScope() { setenv ("HOME", previous.toRawUTF8(), 1); }
    juce::String previous;
};

double luminance (juce::Colour c)
{
    return 0.299 * c.getRed() + 0.587 * c.getGreen() + 0.114 * c.getBlue();
}

// The pixels of an area that stand out from the background, as text drawn there does.
int inkPixels (const juce::Image& image, juce::Rectangle<int> area, juce::Colour background)
{
    int count = 0;
    area = area.getIntersection (image.getBounds());
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (std::abs (luminance (image.getPixelAt (x, y)) - luminance (background)) > 60.0)
                ++count;
    return count;
}

// The modal window in front (a question or a prompt over a chooser), nullptr when it is no message
// window.
juce::AlertWindow* frontAlert()
{
    return dynamic_cast<juce::AlertWindow*> (juce::ModalComponentManager::getInstance()->getModalComponent (0));
}

// In each theme: opens a chooser for the request, clicks its button and hands the message window that
// comes up in front to check, while the chooser stays open.
void checkAlertInEachTheme (vbtest::EditorHarness& h, const platform::FileChooserRequest& request, const juce::String& buttonText,
                            const std::function<void (OpenChooser&, juce::AlertWindow&, const juce::String& theme)>& check)
{
    for (const auto& theme : vbtest::themeNames())
    {
        SCOPED_TRACE (theme);
        h.setTheme (theme);
        OpenChooser chooser (request);
        ASSERT_NE (chooser.window, nullptr);
        vbtest::pumpMessages (20);
        auto* button = findButton (*chooser.window, buttonText);
        ASSERT_TRUE (button != nullptr && button->isShowing());
        vbtest::Mouse (*chooser.window).clickOn (*button);
        juce::AlertWindow* alert = nullptr;
        ASSERT_TRUE (vbtest::pumpUntil ([&alert] { return (alert = frontAlert()) != nullptr; }, 3000)) << "nothing comes up";
        check (chooser, *alert, theme);
        for (auto* left = frontAlert(); left != nullptr; left = frontAlert()) // after a failed check
        {
            left->exitModalState (0);
            vbtest::pumpMessages (20);
        }
    }
}

// The application's default look is the program's while it lives, as the standalone program sets it:
// the framework's windows that take no look of their own draw with it.
struct ProgramLookAsDefault
{
    ProgramLookAsDefault() { juce::LookAndFeel::setDefaultLookAndFeel (&look); }
    ~ProgramLookAsDefault() { juce::LookAndFeel::setDefaultLookAndFeel (nullptr); }
    tq::TQLookAndFeel look;
};
} // namespace

// A chooser opened after a theme switch draws in that theme, and the names in its list stand out
// from the list's background (they once were white on white).
TEST (FileChoosers, ListNamesAreReadableInBothThemes)
{
    vbtest::EditorHarness h;
    h.showOnDesktop(); // the chooser is a window of its own on the (bare) display
    vbtest::ThemeScope scope;
    vbtest::TempFolder folder;
    ASSERT_TRUE ((folder / "Readable Song.vbk").replaceWithText ("x"));

    for (const auto& theme : vbtest::themeNames())
    {
        SCOPED_TRACE (theme);
        h.setTheme (theme);
        platform::FileChooserRequest request;
        request.title = "Open project";
        request.initialLocation = folder.get();
        request.filePatterns = "*.vbk";
        OpenChooser chooser (request);
        ASSERT_NE (chooser.window, nullptr);
        auto* list = findChild<juce::FileListComponent> (*chooser.window);
        ASSERT_NE (list, nullptr);
        ASSERT_TRUE (vbtest::pumpUntil ([list] { return static_cast<juce::ListBox*> (list)->getModel()->getNumRows() > 0; }, 5000));
        vbtest::pumpMessages (50);

        // The window's background is the theme's, and the list's row text differs from the list.
        const auto& look = chooser.window->getLookAndFeel();
        EXPECT_EQ (look.findColour (juce::ResizableWindow::backgroundColourId),
                   tq::Themes::getInstance().theme->colors[tq::Theme::backgroundColorSlot]);
        const auto shot = vbtest::saveSnapshot (*chooser.window, "platform", "chooser-" + theme.toLowerCase());
        const auto listShot = vbtest::snapshot (*list);
        const auto background = list->findColour (juce::ListBox::backgroundColourId);
        const auto row = list->getRowPosition (0, true);
        int textPixels = 0;
        for (int y = row.getY(); y < row.getBottom(); ++y)
            for (int x = row.getX() + 32; x < juce::jmin (row.getRight(), listShot.getWidth()); ++x)
                if (std::abs (luminance (listShot.getPixelAt (x, y)) - luminance (background)) > 80.0)
                    ++textPixels;
        EXPECT_GT (textPixels, 20) << "the file name is not readable on the list's background";

        // The "file:" box can be seen: its text colour stands out from the box.
        auto* nameBox = findChild<juce::TextEditor> (*chooser.window);
        ASSERT_NE (nameBox, nullptr);
        EXPECT_GT (std::abs (luminance (nameBox->findColour (juce::TextEditor::textColourId))
                             - luminance (nameBox->findColour (juce::TextEditor::backgroundColourId))), 80.0);
    }
}

// Where several files may be chosen the framework's box was read-only: here it takes a typed name
// or a typed list, read against the folder shown. The next chooser without a folder of its own
// opens where this one answered.
TEST (FileChoosers, FileBoxTakesTypingAndTheNextChooserOpensThere)
{
    vbtest::EditorHarness h;
    h.showOnDesktop(); // the chooser is a window of its own on the (bare) display
    vbtest::TempFolder folder;
    ASSERT_TRUE ((folder / "a.wav").replaceWithText ("x"));
    ASSERT_TRUE ((folder / "b.wav").replaceWithText ("x"));

    platform::FileChooserRequest request;
    request.title = "Open sample files";
    request.initialLocation = folder.get();
    request.filePatterns = "*.wav";
    request.flags = juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles
                    | juce::FileBrowserComponent::canSelectMultipleItems;

    const struct
    {
        juce::String typed;
        juce::Array<juce::File> expected;
    } cases[] {
        { "b.wav", { folder / "b.wav" } },
        { "a.wav, b.wav", { folder / "a.wav", folder / "b.wav" } },
        { (folder / "a.wav").getFullPathName(), { folder / "a.wav" } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.typed);
        OpenChooser chooser (request);
        ASSERT_NE (chooser.window, nullptr);
        auto* nameBox = findChild<juce::TextEditor> (*chooser.window);
        ASSERT_NE (nameBox, nullptr);
        EXPECT_FALSE (nameBox->isReadOnly());
        nameBox->setText (c.typed, true);
        vbtest::pumpMessages (20);
        auto* open = findButton (*chooser.window, "Open");
        ASSERT_NE (open, nullptr);

        // A name that is not there is no answer: the chooser stays open.
        if (&c == &cases[0])
        {
            nameBox->setText ("missing.wav", true);
            open->triggerClick();
            vbtest::pumpMessages (100);
            EXPECT_FALSE (chooser.answered);
            nameBox->setText (c.typed, true);
            vbtest::pumpMessages (20);
        }
        open->triggerClick();
        ASSERT_TRUE (vbtest::pumpUntil ([&chooser] { return chooser.answered; }, 3000));
        EXPECT_EQ (chooser.result, c.expected);
    }

    // A request without a usable folder starts where the last chooser answered.
    platform::FileChooserRequest fresh;
    fresh.initialLocation = juce::File ("/no/such/folder");
    EXPECT_EQ (platform::usefulStartingPoint (fresh), folder.get());
    fresh.flags = juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles;
    fresh.initialLocation = juce::File ("/no/such/folder/My Song.vbk");
    EXPECT_EQ (platform::usefulStartingPoint (fresh), folder / "My Song.vbk"); // a save keeps its name
    fresh.initialLocation = folder / "Kept.vbk";
    EXPECT_EQ (platform::usefulStartingPoint (fresh), folder / "Kept.vbk");

    // An open (a file or a folder) never starts on a name that is not there: the chooser would show
    // its parent with the name typed in the file box, as a new account's missing "Documents" was.
    const auto existing = folder / "kick.wav";
    ASSERT_TRUE (existing.replaceWithText ("x"));
    const auto missingFolder = folder.get().getChildFile ("sub").getChildFile ("Documents");
    ASSERT_TRUE (missingFolder.getParentDirectory().createDirectory());
    for (const int flags : { juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                             juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectDirectories })
    {
        fresh.flags = flags;
        fresh.initialLocation = missingFolder;
        EXPECT_EQ (platform::usefulStartingPoint (fresh), folder.get());
        fresh.initialLocation = missingFolder.getParentDirectory();
        EXPECT_EQ (platform::usefulStartingPoint (fresh), missingFolder.getParentDirectory());
        fresh.initialLocation = existing;
        EXPECT_EQ (platform::usefulStartingPoint (fresh), existing);
    }
}

// A name in the file box is a file of the folder shown, taken as it stands: a proposed "~beat.vbk"
// (a project named "~beat") once became a file of the home or the working folder, and a save there
// failed or landed outside the folder the user saw.
TEST (FileChoosers, ANameInTheFileBoxIsAFileOfTheFolderShown)
{
    vbtest::EditorHarness h;
    h.showOnDesktop();
    vbtest::TempFolder folder;
    const auto proposed = platform::childFile (folder.get(), "~beat.vbk");
    ASSERT_NE (proposed, juce::File());

    platform::FileChooserRequest request;
    request.title = "Save Project";
    request.initialLocation = proposed;
    request.filePatterns = "*.vbk";
    request.flags = juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles;
    EXPECT_EQ (platform::usefulStartingPoint (request), proposed);

    const struct
    {
        juce::String typed;
        juce::File expected;
    } cases[] {
        { {}, proposed }, // the proposal as it stands
        { "~kit.vbk", platform::childFile (folder.get(), "~kit.vbk") }, // typed
        { "~", platform::childFile (folder.get(), "~") }, // a name, not the home folder
        { "~root", platform::childFile (folder.get(), "~root") }, // nor someone's home
        { "./Dot.vbk", folder / "Dot.vbk" }, // a path from the folder shown
        { (folder / "Plain.vbk").getFullPathName(), folder / "Plain.vbk" }, // a path is still a path
        { "~/Home.vbk", juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("Home.vbk") }, // as in a shell
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.typed);
        OpenChooser chooser (request);
        ASSERT_NE (chooser.window, nullptr);
        auto* nameBox = findChild<juce::TextEditor> (*chooser.window);
        ASSERT_NE (nameBox, nullptr);
        EXPECT_EQ (nameBox->getText(), "~beat.vbk");
        if (c.typed.isNotEmpty())
            nameBox->setText (c.typed, true);
        vbtest::pumpMessages (20);
        auto* save = findButton (*chooser.window, "Save");
        ASSERT_NE (save, nullptr);
        save->triggerClick();
        ASSERT_TRUE (vbtest::pumpUntil ([&chooser] { return chooser.answered; }, 3000));
        EXPECT_EQ (chooser.result, juce::Array<juce::File> { c.expected });
    }
}

// A listed "~beat.vbk" (a project saved under the name "~beat") is the file of the folder shown
// however it is chosen, in every chooser of the program: clicked in the list (Open is enabled at
// once), double-clicked, typed and confirmed with Return, or reached with the arrow keys and taken
// with Return. The framework read the name as a path from a home folder: HOME names another folder
// here, so that reading finds nothing.
TEST (FileChoosers, ListedNamesOpenHoweverTheyAreChosen)
{
    vbtest::EditorHarness h;
    h.showOnDesktop();
    vbtest::TempFolder folder, elsewhere;
    HomeScope home (elsewhere.get());
    const auto project = platform::childFile (folder.get(), "~beat.vbk");
    const auto sample = platform::childFile (folder.get(), "~kick.wav");
    const auto kits = platform::childFile (folder.get(), "~kits");
    ASSERT_TRUE (project.replaceWithText ("x"));
    ASSERT_TRUE (sample.replaceWithText ("x"));
    ASSERT_TRUE (kits.createDirectory());
    ASSERT_NE (folder.get().getChildFile ("~beat.vbk"), project) << "the framework's reading differs";

    using B = juce::FileBrowserComponent;
    enum class Way { click, doubleClick, typeAndReturn, keysInTheList };
    const struct
    {
        const char* chooser;
        int flags;
        const char* patterns;
        juce::File entry;
        bool entersFolder; // a double-click or Return opens the folder; Open then chooses it
    } choosers[] {
        { "open project", B::openMode | B::canSelectFiles, "*.vbk", project, false },
        { "save project", B::saveMode | B::canSelectFiles, "*.vbk", project, false },
        { "sample files", B::openMode | B::canSelectFiles | B::canSelectMultipleItems, "*.wav", sample, false },
        { "folder", B::openMode | B::canSelectDirectories, "", kits, true },
    };
    for (const auto& c : choosers)
        for (const auto way : { Way::click, Way::doubleClick, Way::typeAndReturn, Way::keysInTheList })
        {
            SCOPED_TRACE (juce::String (c.chooser) + " " + juce::String ((int) way));
            OpenChooser chooser (requestIn (folder.get(), c.chooser, c.patterns, c.flags));
            ASSERT_NE (chooser.window, nullptr);
            auto* list = findChild<juce::FileListComponent> (*chooser.window);
            auto* nameBox = findChild<juce::TextEditor> (*chooser.window);
            auto* open = findButton (*chooser.window, (c.flags & B::saveMode) != 0 ? "Save" : "Open");
            ASSERT_TRUE (list != nullptr && nameBox != nullptr && open != nullptr);
            const auto name = c.entry.getFileName();
            ASSERT_TRUE (vbtest::pumpUntil ([&] { return rowNamed (*list, name) != nullptr; }, 5000));
            vbtest::Mouse mouse (*chooser.window);
            const auto rowCentre = mouse.centreOf (*rowNamed (*list, name));

            if (way == Way::typeAndReturn)
            {
                nameBox->setText ({}, true);
                for (const auto ch : name)
                    vbtest::pressKey (*nameBox, juce::KeyPress ((int) ch, {}, ch));
                vbtest::pumpMessages (20);
                EXPECT_EQ (nameBox->getText(), name);
                EXPECT_TRUE (open->isEnabled());
                vbtest::pressKey (*nameBox, juce::KeyPress (juce::KeyPress::returnKey));
            }
            else if (way == Way::keysInTheList)
            {
                // The arrow keys walk the list from its top to the entry; Return takes it as a
                // double-click does.
                list->grabKeyboardFocus();
                for (int row = 0; row <= rowIndexNamed (*list, name); ++row)
                    vbtest::pressKey (*list, juce::KeyPress (juce::KeyPress::downKey));
                vbtest::pumpMessages (20);
                EXPECT_EQ (nameBox->getText(), name);
                vbtest::pressKey (*list, juce::KeyPress (juce::KeyPress::returnKey));
            }
            else
            {
                mouse.click (rowCentre);
                vbtest::pumpMessages (20);
                EXPECT_EQ (nameBox->getText(), name);
                EXPECT_TRUE (open->isEnabled());
                if (way == Way::doubleClick)
                {
                    mouse.setNumberOfClicks (2);
                    mouse.click (rowCentre);
                }
            }
            if (way == Way::click || c.entersFolder)
            {
                vbtest::pumpMessages (20);
                if (c.entersFolder && way != Way::click)
                {
                    EXPECT_EQ (findChild<juce::FileBrowserComponent> (*chooser.window)->getRoot(), c.entry);
                    EXPECT_FALSE (chooser.answered);
                }
                EXPECT_TRUE (open->isEnabled());
                open->triggerClick();
            }
            ASSERT_TRUE (vbtest::pumpUntil ([&chooser] { return chooser.answered; }, 3000));
            EXPECT_EQ (chooser.result, juce::Array<juce::File> { c.entry });
        }
}

// A save chooser's New Folder makes the folder named in the folder shown, also under a name that
// begins with '~': the framework made "~drafts" in the program's working folder and took "~" for the
// home folder (which exists, so nothing was made). A name that is no folder's name is refused.
TEST (FileChoosers, NewFolderIsMadeInTheFolderShown)
{
    vbtest::EditorHarness h;
    h.showOnDesktop();
    vbtest::TempFolder folder, elsewhere;
    HomeScope home (elsewhere.get());

    platform::FileChooserRequest request;
    request.title = "Save Project";
    request.initialLocation = platform::childFile (folder.get(), "Song.vbk");
    request.filePatterns = "*.vbk";
    request.flags = juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles;
    const auto modalAlert = []
    {
        return dynamic_cast<juce::AlertWindow*> (juce::ModalComponentManager::getInstance()->getModalComponent (0));
    };
    for (const juce::String name : { "~drafts", "~", ".." })
    {
        SCOPED_TRACE (name);
        const auto made = platform::childFile (folder.get(), name);
        OpenChooser chooser (request);
        ASSERT_NE (chooser.window, nullptr);
        vbtest::pumpMessages (20);
        auto* newFolder = findButton (*chooser.window, "New Folder");
        ASSERT_TRUE (newFolder != nullptr && newFolder->isVisible());
        newFolder->triggerClick();
        juce::AlertWindow* ask = nullptr;
        ASSERT_TRUE (vbtest::pumpUntil ([&] { return (ask = modalAlert()) != nullptr; }, 3000));
        ASSERT_NE (ask->getTextEditor ("Folder Name"), nullptr);
        ask->getTextEditor ("Folder Name")->setText (name);
        findButton (*ask, "Create Folder")->triggerClick();
        vbtest::pumpUntil ([&] { return modalAlert() != ask; }, 3000);
        vbtest::pumpMessages (50);
        auto* said = modalAlert();
        if (made != juce::File())
        {
            EXPECT_TRUE (made.isDirectory());
            EXPECT_EQ (said, nullptr) << "an alert: " << said->getName();
        }
        else
        {
            ASSERT_NE (said, nullptr) << "a name that is no folder's name made nothing without a word";
            EXPECT_EQ (said->getName(), "New Folder");
        }
        if (said != nullptr)
            said->exitModalState (0);
        EXPECT_FALSE (platform::childFile (juce::File::getCurrentWorkingDirectory(), name).isDirectory() && name != "..");
        EXPECT_FALSE (chooser.answered);
    }
    EXPECT_EQ (elsewhere.get().getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0);
}

// A save that asks before it writes over a file (the render's) asks about the file of the folder
// shown: the framework looked for "~mix.wav" elsewhere, found nothing and let the file be replaced
// without a word.
TEST (FileChoosers, TheOverwriteQuestionIsAboutTheFileOfTheFolderShown)
{
    vbtest::EditorHarness h;
    h.showOnDesktop();
    vbtest::TempFolder folder;
    const auto existing = platform::childFile (folder.get(), "~mix.wav");
    ASSERT_TRUE (existing.replaceWithText ("x"));

    platform::FileChooserRequest request;
    request.title = "Save Rendered Audio";
    request.initialLocation = existing;
    request.filePatterns = "*.wav";
    request.flags = juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles
                    | juce::FileBrowserComponent::warnAboutOverwriting;
    for (const bool overwrite : { false, true })
    {
        SCOPED_TRACE (overwrite ? "overwrite" : "cancel");
        OpenChooser chooser (request);
        ASSERT_NE (chooser.window, nullptr);
        vbtest::pumpMessages (20);
        auto* save = findButton (*chooser.window, "Save");
        ASSERT_NE (save, nullptr);
        save->triggerClick();
        juce::AlertWindow* question = nullptr;
        ASSERT_TRUE (vbtest::pumpUntil ([&question]
        {
            question = dynamic_cast<juce::AlertWindow*> (juce::ModalComponentManager::getInstance()->getModalComponent (0));
            return question != nullptr;
        }, 3000)) << "no question before writing over the file";
        EXPECT_EQ (question->getName(), "File already exists");
        auto* answer = findButton (*question, overwrite ? "Overwrite" : "Cancel");
        ASSERT_NE (answer, nullptr);
        answer->triggerClick();
        if (overwrite)
        {
            ASSERT_TRUE (vbtest::pumpUntil ([&chooser] { return chooser.answered; }, 3000));
            EXPECT_EQ (chooser.result, juce::Array<juce::File> { existing });
        }
        else
        {
            vbtest::pumpMessages (100);
            EXPECT_FALSE (chooser.answered); // the chooser stays for another name
        }
    }
}

// The size and date columns of the program's choosers (Open, Save As, the sample and the loop
// chooser, each opened by its own command) read as clearly as the names: once they were dark grey
// on the Dark theme's grey list.
TEST (FileChoosers, SizeAndDateColumnsReadAsClearlyAsTheNames)
{
    vbtest::EditorHarness h;
    h.showOnDesktop();
    vbtest::ThemeScope scope;
    vbtest::TempFolder folder;
    ASSERT_TRUE ((folder / "Readable Song.vbk").replaceWithText ("x"));
    ASSERT_TRUE ((folder / "Readable Kick.wav").replaceWithText ("x"));
    h.settings().setProperty (IDs::docFolder, folder.get().getFullPathName(), nullptr);
    h.settings().setProperty (IDs::lastLoopFolder, folder.get().getFullPathName(), nullptr);
    h.context().markProjectSaved(); // Open asks nothing first
    SampleTools tools (h.processor());

    const struct
    {
        const char* name;
        std::function<void()> open;
    } choosers[] {
        { "open", [&h] { h.context().modalBus.emit (ModalTypes::openProject, {}); } },
        { "save-as", [&h] { h.context().modalBus.emit (ModalTypes::saveProjectAs, {}); } },
        { "samples", [&tools] { tools.openSampleFile (1, {}); } },
        { "loops", [&tools] { tools.openLoopFile (1, {}); } },
    };
    for (const auto& theme : vbtest::themeNames())
    {
        h.setTheme (theme);
        for (const auto& chooser : choosers)
        {
            SCOPED_TRACE (theme + " " + chooser.name);
            chooser.open();
            ASSERT_TRUE (vbtest::pumpUntil ([] { return platform::findOpenChooserWindow() != nullptr; }, 3000));
            auto* window = platform::findOpenChooserWindow();
            auto* list = findChild<juce::FileListComponent> (*window);
            ASSERT_NE (list, nullptr);
            ASSERT_TRUE (vbtest::pumpUntil ([list] { return static_cast<juce::ListBox*> (list)->getModel()->getNumRows() > 0; }, 5000));
            list->deselectAllRows();
            vbtest::pumpMessages (50);

            vbtest::saveSnapshot (*window, "platform", "chooser-" + juce::String (chooser.name) + "-" + theme.toLowerCase());
            const auto shot = vbtest::snapshot (*list);
            const auto row = list->getRowPosition (0, true);
            ASSERT_GT (row.getWidth(), 450) << "the columns show only in a wide list";
            const auto background = shot.getPixelAt (row.getRight() - 2, row.getY() + 1);
            const int sizeX = juce::roundToInt ((float) row.getWidth() * 0.7f);
            const auto name = vbtest::inkColour (shot, row.withLeft (row.getX() + 32).withRight (row.getX() + sizeX), background);
            const auto columns = vbtest::inkColour (shot, row.withLeft (row.getX() + sizeX), background);
            const auto nameContrast = vbtest::contrastRatio (name, background);
            const auto columnContrast = vbtest::contrastRatio (columns, background);
            // Both at least the 3:1 the WCAG asks of large text (the Dark names are light grey on a mid
            // grey list, 4.3:1), the columns (in a smaller type) nearly as high as the names.
            EXPECT_GE (nameContrast, 3.0) << "name " << name.toDisplayString (false) << " on " << background.toDisplayString (false);
            EXPECT_GE (columnContrast, 3.0) << "size and date " << columns.toDisplayString (false) << " on "
                                            << background.toDisplayString (false);
            EXPECT_GE (columnContrast, 0.8 * nameContrast);

            window->exitModalState (0);
            ASSERT_TRUE (vbtest::pumpUntil ([] { return platform::findOpenChooserWindow() == nullptr; }, 3000));
            vbtest::pumpMessages (20);
        }
    }
}

// A folder called "~" in the folder shown is listed as "~" in every chooser: the framework drew the
// home folder's name on its row (opening it entered the right folder).
TEST (FileChoosers, AFolderCalledTildeIsListedAsTilde)
{
    vbtest::EditorHarness h;
    h.showOnDesktop();
    vbtest::ThemeScope scope;
    vbtest::TempFolder folder, elsewhere;
    const auto home = elsewhere / "a-home-folder-with-a-long-name";
    ASSERT_TRUE (home.createDirectory());
    HomeScope homeScope (home);
    ASSERT_TRUE (platform::childFile (folder.get(), "~").createDirectory());
    ASSERT_TRUE ((folder / "Song.vbk").replaceWithText ("x"));

    using B = juce::FileBrowserComponent;
    const struct
    {
        const char* name;
        int flags;
        const char* patterns;
    } choosers[] {
        { "open", B::openMode | B::canSelectFiles, "*.vbk" },
        { "save", B::saveMode | B::canSelectFiles, "*.vbk" },
        { "samples", B::openMode | B::canSelectFiles | B::canSelectMultipleItems, "*.wav" },
        { "folder", B::openMode | B::canSelectDirectories, "" },
    };
    for (const auto& theme : vbtest::themeNames())
    {
        h.setTheme (theme);
        for (const auto& c : choosers)
        {
            SCOPED_TRACE (theme + " " + c.name);
            OpenChooser chooser (requestIn (folder.get(), c.name, c.patterns, c.flags));
            ASSERT_NE (chooser.window, nullptr);
            auto* list = findChild<juce::FileListComponent> (*chooser.window);
            ASSERT_NE (list, nullptr);
            ASSERT_TRUE (vbtest::pumpUntil ([&] { return rowNamed (*list, "~") != nullptr; }, 5000));
            list->deselectAllRows();
            vbtest::pumpMessages (50);

            vbtest::saveSnapshot (*chooser.window, "platform", "chooser-tilde-folder-" + juce::String (c.name) + "-" + theme.toLowerCase());
            const auto shot = vbtest::snapshot (*list);
            const auto row = list->getRowPosition (rowIndexNamed (*list, "~"), true);
            const auto background = shot.getPixelAt (row.getRight() - 2, row.getY() + 1);
            // The name starts 32 pixels in, after the icon: "~" is a few pixels wide, the home
            // folder's name some two hundred.
            EXPECT_GT (inkPixels (shot, row.withLeft (row.getX() + 32).withWidth (24), background), 3) << "no name on the row";
            EXPECT_EQ (inkPixels (shot, row.withLeft (row.getX() + 60), background), 0) << "the row shows a longer name than \"~\"";
        }
    }
}

// A save chooser's New Folder shows its name field and gives it the keyboard focus: the name typed
// and Return make the folder. The framework's window gave the focus to its first button, so the
// typing went nowhere and Return made nothing, and the program's look drew no box for the field.
TEST (FileChoosers, NewFolderTakesTheNameTypedAtOnce)
{
    ProgramLookAsDefault programLook;
    vbtest::EditorHarness h;
    h.showOnDesktop();
    vbtest::ThemeScope scope;
    vbtest::TempFolder folder;
    const auto request = requestIn (folder / "Song.vbk", "Save Project", "*.vbk",
                                    juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles);
    checkAlertInEachTheme (h, request, "New Folder", [&folder] (OpenChooser& chooser, juce::AlertWindow& ask, const juce::String& theme)
    {
        auto* field = ask.getTextEditor ("Folder Name");
        ASSERT_NE (field, nullptr);
        ASSERT_TRUE (vbtest::takeWindowFocus (ask));
        EXPECT_TRUE (vbtest::pumpUntil ([field] { return field->hasKeyboardFocus (false); }, 3000))
            << "the focus is on " << (juce::Component::getCurrentlyFocusedComponent() != nullptr
                                          ? juce::Component::getCurrentlyFocusedComponent()->getName() : juce::String ("nothing"));
        vbtest::pumpMessages (50);

        // The empty field's box stands out from the window around it, along its whole edge.
        const auto shot = vbtest::saveSnapshot (ask, "platform", "chooser-new-folder-" + theme.toLowerCase());
        const auto box = field->getBounds();
        const auto around = shot.getPixelAt (box.getX() - 6, box.getCentreY());
        int edge = 0;
        for (int x = box.getX() + 4; x < box.getRight() - 4; ++x)
            if (! vbtest::nearColour (shot.getPixelAt (x, box.getY()), around, 12)
                && ! vbtest::nearColour (shot.getPixelAt (x, box.getBottom() - 1), around, 12))
                ++edge;
        EXPECT_EQ (edge, box.getWidth() - 8) << "the field's box does not show; around it " << vbtest::colourAt (shot, box.getX() - 6, box.getCentreY());

        const juce::String name = "Sketches " + theme;
        for (const auto ch : name)
            vbtest::pressKey (ask, juce::KeyPress ((int) ch, {}, ch));
        EXPECT_EQ (field->getText(), name);
        vbtest::pressKey (ask, juce::KeyPress (juce::KeyPress::returnKey));
        EXPECT_TRUE (vbtest::pumpUntil ([&] { return (folder / name).isDirectory(); }, 3000)) << "no folder made";
        EXPECT_EQ (frontAlert(), nullptr);
        EXPECT_FALSE (chooser.answered);
    });
}

// The render's question before it writes over a file shows its warning sign beside its text, within
// the window, in the theme's colours: the framework drew a triangle 130 pixels wide from outside the
// window's corner across the title and the message.
TEST (FileChoosers, TheOverwriteQuestionsSignStandsBesideItsText)
{
    vbtest::EditorHarness h;
    h.showOnDesktop();
    vbtest::ThemeScope scope;
    vbtest::TempFolder folder;
    ASSERT_TRUE ((folder / "mix.wav").replaceWithText ("x"));
    const auto request = requestIn (folder / "mix.wav", "Save Rendered Audio", "*.wav",
                                    juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles
                                        | juce::FileBrowserComponent::warnAboutOverwriting);
    checkAlertInEachTheme (h, request, "Save", [] (OpenChooser& chooser, juce::AlertWindow& question, const juce::String& theme)
    {
        ASSERT_EQ (question.getName(), "File already exists");
        vbtest::pumpMessages (50);
        const auto shot = vbtest::saveSnapshot (question, "platform", "chooser-overwrite-question-" + theme.toLowerCase());

        const auto background = tq::Themes::getInstance().theme->colors[tq::Theme::backgroundColorSlot];
        EXPECT_EQ (question.findColour (juce::AlertWindow::backgroundColourId), background);
        auto* overwrite = findButton (question, "Overwrite");
        ASSERT_NE (overwrite, nullptr);

        // The sign's warm pixels, above the buttons: some, all in the column left of the text (80
        // pixels) and inside the window's edge.
        const auto warm = [] (juce::Colour c) { return c.getRed() - juce::jmax (c.getGreen(), c.getBlue()) > 50; };
        juce::Rectangle<int> sign;
        int outside = 0;
        for (int y = 0; y < overwrite->getY(); ++y)
            for (int x = 0; x < shot.getWidth(); ++x)
                if (warm (shot.getPixelAt (x, y)))
                {
                    sign = sign.isEmpty() ? juce::Rectangle<int> (x, y, 1, 1) : sign.getUnion ({ x, y, 1, 1 });
                    if (x >= 81 || x < 3 || y < 3)
                        ++outside;
                }
        EXPECT_FALSE (sign.isEmpty()) << "no warning sign";
        EXPECT_EQ (outside, 0) << "the sign spans " << sign.toString();

        // The title and the message read clearly on the window's background.
        const auto text = juce::Rectangle<int> (81, 28, shot.getWidth() - 90, overwrite->getY() - 40);
        const auto ink = vbtest::inkColour (shot, text, background);
        EXPECT_GE (vbtest::contrastRatio (ink, background), 4.5) << ink.toDisplayString (false) << " on " << background.toDisplayString (false);
        EXPECT_GT (inkPixels (shot, text, background), 300);

        overwrite->triggerClick();
        ASSERT_TRUE (vbtest::pumpUntil ([&chooser] { return chooser.answered; }, 3000));
    });
}

// With a HOME that is not there (and no other folder to go back to), a folder chooser starts in the
// nearest folder above it, its file box empty: it showed "/" with the missing name in the box, and
// Open stayed disabled. A folder typed in the path box is the answer even where a name was left in
// the file box, which belonged to the folder shown before.
TEST (FileChoosers, AFolderChooserWithoutAHomeStartsInAFolderThatExists)
{
    vbtest::EditorHarness h;
    h.showOnDesktop();
    vbtest::TempFolder elsewhere, target;
    platform::FileChooserRequest request;
    request.title = "Please select the folder you want to load...";
    request.flags = juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectDirectories;
    {
        // The last folder a chooser answered with goes away, and the folder it was in.
        vbtest::TempFolder scratch;
        const auto gone = (scratch / "kits").getChildFile ("drums");
        ASSERT_TRUE (gone.createDirectory());
        auto last = request;
        last.initialLocation = gone;
        OpenChooser chooser (last);
        ASSERT_NE (chooser.window, nullptr);
        findButton (*chooser.window, "Open")->triggerClick();
        ASSERT_TRUE (vbtest::pumpUntil ([&chooser] { return chooser.answered; }, 3000));
        ASSERT_EQ (chooser.result, juce::Array<juce::File> { gone });
    }
    HomeScope home ((elsewhere / "gone").getChildFile ("nonexistent"));

    OpenChooser chooser (request);
    ASSERT_NE (chooser.window, nullptr);
    auto* browser = findChild<juce::FileBrowserComponent> (*chooser.window);
    auto* nameBox = findChild<juce::TextEditor> (*chooser.window);
    auto* open = findButton (*chooser.window, "Open");
    ASSERT_TRUE (browser != nullptr && nameBox != nullptr && open != nullptr);
    vbtest::pumpMessages (20);
    EXPECT_EQ (browser->getRoot(), elsewhere.get()) << browser->getRoot().getFullPathName();
    EXPECT_EQ (nameBox->getText(), "");
    EXPECT_TRUE (open->isEnabled());

    // A name of no folder there disables Open; the folder typed in the path box enables it again.
    nameBox->setText ("nonexistent", true);
    vbtest::pumpMessages (20);
    EXPECT_FALSE (open->isEnabled());
    auto* pathBox = findChild<juce::ComboBox> (*chooser.window);
    ASSERT_NE (pathBox, nullptr);
    pathBox->setText (target.get().getFullPathName(), juce::sendNotification);
    ASSERT_TRUE (vbtest::pumpUntil ([&] { return browser->getRoot() == target.get(); }, 3000));
    vbtest::pumpMessages (20);
    EXPECT_EQ (nameBox->getText(), "");
    EXPECT_TRUE (open->isEnabled());
    open->triggerClick();
    ASSERT_TRUE (vbtest::pumpUntil ([&chooser] { return chooser.answered; }, 3000));
    EXPECT_EQ (chooser.result, juce::Array<juce::File> { target.get() });
}
