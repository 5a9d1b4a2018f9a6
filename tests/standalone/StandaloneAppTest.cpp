#include "common/ProcessorUnderTest.h"
#include "editor/KrAudioProcessorEditor.h"
#include "standalone/CustomStandaloneFilterApp.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

// What a running standalone program does with a command line handed over from another launch.
TEST (StandaloneApp, AcceptsOnlyAnExistingProjectFileFromAHandedOverCommandLine)
{
    vbtest::TempFolder folder;
    const auto song = folder / "My Song.vbk";
    const auto upper = folder / "LOUD.VBK";
    const auto audio = folder / "take.wav";
    const auto fakeFolder = folder / "folder.vbk";
    ASSERT_TRUE (song.replaceWithText ("x"));
    ASSERT_TRUE (upper.replaceWithText ("x"));
    ASSERT_TRUE (audio.replaceWithText ("x"));
    ASSERT_TRUE (fakeFolder.createDirectory());
    const auto fifo = folder / "pipe.vbk";
    ASSERT_EQ (::mkfifo (fifo.getFullPathName().toRawUTF8(), 0600), 0);

    const auto previous = juce::File::getCurrentWorkingDirectory();
    folder.get().setAsCurrentWorkingDirectory();

    const struct
    {
        juce::String commandLine;
        juce::File expected;
    } cases[] {
        { song.getFullPathName(), song },
        { "  \"" + song.getFullPathName() + "\"  ", song },
        { "'" + upper.getFullPathName() + "'", upper },
        { "\"" + upper.getFullPathName(), upper },          // only a leading quote
        { "My Song.vbk", song },                              // relative to the current folder
        { "", {} },
        { "\"\"", {} },
        { audio.getFullPathName(), {} },
        { fakeFolder.getFullPathName(), {} },
        { fifo.getFullPathName(), {} },                       // not a regular file
        { (folder / "missing.vbk").getFullPathName(), {} },
        { song.getFullPathName() + "; touch " + (folder / "x").getFullPathName(), {} },
        { "$(touch " + (folder / "x").getFullPathName() + ").vbk", {} },
    };
    for (const auto& c : cases)
        EXPECT_EQ (CustomStandaloneFilterApp::projectFileFromCommandLine (c.commandLine), c.expected) << c.commandLine;
    EXPECT_FALSE ((folder / "x").exists()); // nothing was ever run

    previous.setAsCurrentWorkingDirectory();
}

TEST (StandaloneApp, HandsAProjectToTheProcessorsFileHandler)
{
    vbtest::ProcessorUnderTest p (juce::AudioProcessor::wrapperType_Standalone);
    std::vector<std::pair<int, juce::String>> seen;
    const int id = p.context().modalBus.subscribe ([&] (ModalTypes type, juce::var)
                                                    { seen.push_back ({ (int) type, p.context().pendingProjectPath }); });
    EXPECT_TRUE (CustomStandaloneFilterApp::handProjectToProcessor (&*p, "/songs/a.vbk"));
    ASSERT_EQ (seen.size(), 1u);
    EXPECT_EQ (seen[0].first, (int) ModalTypes::openPendingProject);
    EXPECT_EQ (seen[0].second, "/songs/a.vbk");

    // No processor, or one that is not ours: nothing happens.
    EXPECT_FALSE (CustomStandaloneFilterApp::handProjectToProcessor (nullptr, "/songs/a.vbk"));
    juce::AudioProcessorGraph other;
    EXPECT_FALSE (CustomStandaloneFilterApp::handProjectToProcessor (&other, "/songs/a.vbk"));
    EXPECT_EQ (seen.size(), 1u);

    // A handed-over command line: before the processor exists the later project replaces the earlier
    // one; anything but a project file changes nothing; with the processor it goes straight there.
    vbtest::TempFolder folder;
    const auto first = folder / "first.vbk", second = folder / "second.vbk";
    ASSERT_TRUE (first.replaceWithText ("x") && second.replaceWithText ("x"));
    juce::String pending;
    CustomStandaloneFilterApp::takeHandedOverCommandLine ("\"" + first.getFullPathName() + "\"", nullptr, pending);
    CustomStandaloneFilterApp::takeHandedOverCommandLine (second.getFullPathName(), nullptr, pending);
    CustomStandaloneFilterApp::takeHandedOverCommandLine ((folder / "gone.vbk").getFullPathName(), nullptr, pending);
    EXPECT_EQ (pending, second.getFullPathName());
    CustomStandaloneFilterApp::takeHandedOverCommandLine (first.getFullPathName(), &*p, pending);
    ASSERT_EQ (seen.size(), 2u);
    EXPECT_EQ (seen[1].second, first.getFullPathName());
    EXPECT_EQ (pending, second.getFullPathName());
    p.context().modalBus.unsubscribe (id);
}

// The audio-settings dialog's device selector offers both Linux device types, whether or not a
// JACK library or server is there (libjack is loaded only when the JACK type scans).
TEST (StandaloneApp, AudioSettingsOfferAlsaAndJack)
{
    juce::AudioDeviceManager devices;
    CustomStandaloneFilterApp::addJackType (devices);
    juce::AudioDeviceSelectorComponent selector (devices, 0, 0, 0, 2, true, true, true, false);
    selector.setSize (500, 550);

    juce::StringArray offered;
    std::function<void (juce::Component&)> collect = [&] (juce::Component& c)
    {
        if (auto* box = dynamic_cast<juce::ComboBox*> (&c))
            for (int i = 0; i < box->getNumItems(); ++i)
                offered.add (box->getItemText (i));
        for (auto* child : c.getChildren())
            collect (*child);
    };
    collect (selector);
    EXPECT_TRUE (offered.contains ("ALSA")) << offered.joinIntoString (", ").toStdString();
    EXPECT_TRUE (offered.contains ("JACK")) << offered.joinIntoString (", ").toStdString();
}

// A first start has no saved processor state, so the framework restores none: the program restores
// an empty one, and the processor starts as after any restore. With no audio device that means the
// wait for one, then the "Audio Device Error" question.
TEST (StandaloneApp, FirstStartWithoutSavedStateStillAsksForAnAudioDevice)
{
    vbtest::TempFolder folder;
    juce::PropertiesFile::Options options;
    options.applicationName = "Velbrook";
    options.filenameSuffix = ".settings";
    juce::PropertiesFile settings (folder / "Velbrook.settings", options);

    vbtest::ProcessorUnderTest p (juce::AudioProcessor::wrapperType_Standalone); // never prepared: no device
    juce::StringArray asked;
    p->confirm = [&] (juce::String title, juce::String, juce::String, std::function<void (bool)>) { asked.add (title); };
    EXPECT_TRUE (CustomStandaloneFilterApp::startWhenNothingWasSaved (&settings, &*p));
    EXPECT_EQ (p->getDeviceWaitCount(), 1); // the wait for a device has begun
    for (int poll = 2; poll <= 300; ++poll)
        p->initModules(); // what its retry timer does every 100 ms
    ASSERT_TRUE (vbtest::runMessageLoopUntil ([&] { return asked.size() > 0; }, 3000));
    EXPECT_EQ (asked[0], "Audio Device Error");

    // A saved state is the framework's to restore: nothing is restored here.
    juce::MemoryBlock state;
    p->getStateInformation (state);
    settings.setValue ("filterState", state.toBase64Encoding());
    vbtest::ProcessorUnderTest q (juce::AudioProcessor::wrapperType_Standalone);
    EXPECT_FALSE (CustomStandaloneFilterApp::startWhenNothingWasSaved (&settings, &*q));
    EXPECT_EQ (q->getDeviceWaitCount(), 0);
    EXPECT_FALSE (CustomStandaloneFilterApp::startWhenNothingWasSaved (nullptr, nullptr));
}

// The framework's settings file (and the audio set-up inside it, as elements or as escaped text) is
// read by its recursive XML reader at start: a file nested deeper than outside text may be is put
// aside before that reader sees it, and the program starts on empty settings. A file as the
// framework writes it stays where it is.
TEST (StandaloneApp, ASettingsFileNestedTooDeepIsPutAsideUnread)
{
    vbtest::TempFolder folder;
    const auto file = folder / "Velbrook.settings";
    juce::PropertiesFile::Options options;
    options.applicationName = "Velbrook";
    options.filenameSuffix = ".settings";
    {
        juce::PropertiesFile written (file, options);
        written.setValue ("audioSetup", std::make_unique<juce::XmlElement> ("DEVICESETUP").get());
        written.setValue ("filterState", "AAAA");
        ASSERT_TRUE (written.saveIfNeeded());
    }
    const auto asWritten = file.loadFileAsString();
    ASSERT_TRUE (asWritten.contains ("DEVICESETUP"));
    EXPECT_FALSE (CustomStandaloneFilterApp::setAsideUnusableSettings (file));
    EXPECT_EQ (file.loadFileAsString(), asWritten);

    const auto deep = juce::String::repeatedString ("<a>", 300000);
    const juce::String crafted[] = {
        "<PROPERTIES><VALUE name=\"audioSetup\">" + deep,
        // (escaped text is kept short: the framework reads entities in time growing with their square)
        "<PROPERTIES><VALUE name=\"audioSetup\" val=\"" + juce::String::repeatedString ("&lt;a&gt;", 100) + "\"/></PROPERTIES>",
    };
    for (const auto& text : crafted)
    {
        ASSERT_TRUE (file.replaceWithText (text));
        EXPECT_TRUE (CustomStandaloneFilterApp::setAsideUnusableSettings (file));
        EXPECT_FALSE (file.exists());
        EXPECT_EQ (file.getSiblingFile ("Velbrook.settings.damaged").loadFileAsString(), text);
        juce::PropertiesFile settings (file, options); // what the program then starts on
        EXPECT_TRUE (settings.getAllProperties().size() == 0);
    }
}

// Settings files the framework must never read: a pipe (its open would wait for a writer for good), a
// link to an endless device, a file far larger than the program writes, and files whose reading and
// writing take time growing with the square of their entries or entities (50,000 entries took
// seconds to read and minutes to write at quit). Each is set aside by a rename, and the program
// starts on empty settings.
TEST (StandaloneApp, SettingsFilesTheFrameworkMustNotReadAreSetAside)
{
    juce::PropertiesFile::Options options;
    options.applicationName = "Velbrook";
    options.filenameSuffix = ".settings";

    juce::MemoryOutputStream entries; // (the framework's strings grow by copying)
    entries << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PROPERTIES>\n";
    for (int i = 0; i < 50000; ++i)
        entries << "  <VALUE name=\"key" << i << "\" val=\"value\"/>\n";
    entries << "</PROPERTIES>\n";
    const auto entities = "<PROPERTIES><VALUE name=\"audioSetup\" val=\"" + juce::String::repeatedString ("&amp;", 20000)
                          + "\"/></PROPERTIES>";

    enum class Make { pipe, deviceLink, sparse, text, binary };
    const struct Case
    {
        const char* what;
        Make make;
        juce::String text;
    } cases[] = {
        { "a named pipe", Make::pipe, {} },
        { "a link to /dev/zero", Make::deviceLink, {} },
        { "a sparse file of 100 MB", Make::sparse, {} },
        { "50,000 entries", Make::text, entries.toString() },
        { "20,000 entities", Make::text, entities },
        { "the framework's binary form", Make::binary, {} },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        vbtest::TempFolder folder;
        const auto file = folder / "Velbrook.settings";
        const auto path = file.getFullPathName().toRawUTF8();
        if (c.make == Make::pipe)
            ASSERT_EQ (::mkfifo (path, 0600), 0);
        else if (c.make == Make::deviceLink)
            ASSERT_EQ (::symlink ("/dev/zero", path), 0);
        else if (c.make == Make::sparse)
            ASSERT_TRUE (file.create() && ::truncate (path, 100 * 1024 * 1024) == 0);
        else if (c.make == Make::text)
            ASSERT_TRUE (file.replaceWithText (c.text));
        else
        {
            juce::PropertiesFile::Options binary = options;
            binary.storageFormat = juce::PropertiesFile::storeAsBinary;
            juce::PropertiesFile written (file, binary);
            written.setValue ("filterState", "AAAA");
            ASSERT_TRUE (written.saveIfNeeded());
        }

        EXPECT_TRUE (CustomStandaloneFilterApp::setAsideUnusableSettings (file));
        struct stat info {};
        EXPECT_EQ (::lstat (path, &info), -1) << "nothing left under the name";
        EXPECT_EQ (::lstat (file.getSiblingFile ("Velbrook.settings.damaged").getFullPathName().toRawUTF8(), &info), 0);
        juce::PropertiesFile settings (file, options); // what the program then starts on
        EXPECT_EQ (settings.getAllProperties().size(), 0);
    }
}

// A per-user settings file set aside at start (config.ini, read by the processor's own settings, and
// the program's settings file, set aside before the processor exists) goes to the program's log and
// is told once in the window: what was set aside, where, and that the defaults are in use. The two
// alerts show one after the other.
TEST (StandaloneApp, ASettingsFileSetAsideIsToldInTheWindowAndTheLog)
{
    vbtest::TempFolder folder;
    const auto config = (folder / "Velbrook").getChildFile ("config.ini");
    ASSERT_TRUE (config.getParentDirectory().createDirectory());
    ASSERT_EQ (::mkfifo (config.getFullPathName().toRawUTF8(), 0600), 0);
    const auto settingsFile = folder / "Velbrook.settings";
    ASSERT_EQ (::mkfifo (settingsFile.getFullPathName().toRawUTF8(), 0600), 0);

    juce::String report;
    EXPECT_TRUE (CustomStandaloneFilterApp::setAsideUnusableSettings (settingsFile, &report));
    EXPECT_TRUE (report.contains (settingsFile.getFullPathName()) && report.contains ("Velbrook.settings.damaged")) << report;

    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Standalone);
    auto p = std::make_unique<KrAudioProcessor> (folder.get());
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
    EXPECT_TRUE (config.getSiblingFile ("config.ini.damaged").exists());
    std::unique_ptr<juce::AudioProcessorEditor> editor (p->createEditorIfNeeded());
    EXPECT_TRUE (CustomStandaloneFilterApp::tellSettingsSetAside (p.get(), report));
    EXPECT_FALSE (CustomStandaloneFilterApp::tellSettingsSetAside (nullptr, report));

    auto& overlay = dynamic_cast<KrAudioProcessorEditor&> (*editor).alertOverlay;
    juce::StringArray shown;
    while (overlay.isVisible() && shown.size() < 5)
    {
        const auto& alert = overlay.getAlert();
        EXPECT_EQ (alert.title, KrAudioProcessor::settingsSetAsideTitle);
        EXPECT_TRUE (alert.message.endsWith ("The default settings are in use.")) << alert.message;
        shown.add (alert.message);
        overlay.close();
    }
    ASSERT_EQ (shown.size(), 2) << shown.joinIntoString ("\n");
    EXPECT_TRUE (shown[0].contains (config.getFullPathName()) && shown[0].contains ("config.ini.damaged")) << shown[0];
    EXPECT_TRUE (shown[1].startsWith (report)) << shown[1];

    const auto& log = p->getContext().log;
    EXPECT_TRUE (log.contains (report)) << log.joinIntoString ("\n");
    EXPECT_GE (log.indexOf (p->getContext().appSettings.setAsideReport), 0) << log.joinIntoString ("\n");

    // Told once: a new editor on the same processor has nothing more to say.
    editor.reset();
    editor.reset (p->createEditorIfNeeded());
    EXPECT_FALSE (dynamic_cast<KrAudioProcessorEditor&> (*editor).alertOverlay.isVisible());
    editor.reset();
}
