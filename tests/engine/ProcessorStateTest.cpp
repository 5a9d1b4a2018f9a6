#include "ProcessorFixture.h"
#include "model/ProjectSignature.h"
#include "model/SettingsSchema.h"

using vbtest::ProcessorUnderTest;

namespace
{
juce::String stateText (KrAudioProcessor& p)
{
    juce::MemoryBlock block;
    p.getStateInformation (block);
    return juce::String::fromUTF8 (static_cast<const char*> (block.getData()), (int) block.getSize() - 1);
}

void setState (KrAudioProcessor& p, const juce::String& text)
{
    juce::MemoryBlock block;
    juce::MemoryOutputStream (block, false).writeString (text);
    p.setStateInformation (block.getData(), (int) block.getSize());
}

juce::String documentText (Context& c)
{
    return juce::JSON::toString (c.project, true);
}

// A value for every saved key that differs from its default.
juce::var changedValue (const juce::Identifier& key, const juce::var& current)
{
    if (current.isBool())
        return ! (bool) current;
    if (current.isString())
        return current.toString() + " changed";
    if (current.isDouble())
        return (double) current + 7.5;
    return (int) current + 3;
}

// A zip archive holding one entry.
void writeArchive (const juce::File& file, const juce::String& entryName, const juce::String& content)
{
    juce::ZipFile::Builder builder;
    builder.addEntry (new juce::MemoryInputStream (content.toRawUTF8(), content.getNumBytesAsUTF8(), true),
                      9, entryName, juce::Time::getCurrentTime());
    file.deleteFile();
    juce::FileOutputStream out (file);
    ASSERT_TRUE (out.openedOk());
    ASSERT_TRUE (builder.writeToStream (out, nullptr));
}
} // namespace

TEST (ProcessorState, RoundTripRestoresEverySavedKeyAndTheDocument)
{
    ProcessorUnderTest first;
    auto& s = first.settings();
    for (const auto& key : SettingsSchema::savedKeys())
        if (key != IDs::projectNotes && key != IDs::docFolder && key != IDs::relativePaths)
            s.setProperty (key, changedValue (key, s[key]), nullptr);
    s.setProperty (IDs::windowScale, 12345, nullptr);
    first.context().getBoxVar (1) = vbtest::box (R"({"type": 5, "name": "Kick \"A\"", "filePath": "/tmp/kick.wav", "id": 1, "color": 7, "vol": 80})");
    first.context().getBoxVar (70) = vbtest::box (R"({"type": 6, "name": "Loop", "filePath": "/tmp/loop.wav", "id": 70, "bpm": 122.5, "group": 3})");

    juce::MemoryBlock block;
    block.append ("pre", 3); // the text is appended to what the block holds
    first->getStateInformation (block);
    ASSERT_GT (block.getSize(), 4u);
    EXPECT_EQ (juce::String::fromUTF8 (static_cast<const char*> (block.getData()), 3), "pre");
    EXPECT_EQ (static_cast<const char*> (block.getData())[block.getSize() - 1], '\0');

    const auto text = stateText (*first);
    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<saveData")) << text.substring (0, 80);
    EXPECT_TRUE (text.contains ("\r\n          ")); // attributes wrapped onto their own lines

    // Exactly data, version and the saved keys, in the saved keys' order, and (the host's state
    // only) that the project was changed since it was saved; nothing else travels.
    auto xml = juce::parseXML (text);
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "saveData");
    juce::StringArray expected { "data", "version" };
    for (const auto& key : SettingsSchema::savedKeys())
        expected.addIfNotAlreadyThere (key.toString());
    expected.add ("projectChanged");
    juce::StringArray attributes;
    for (int i = 0; i < xml->getNumAttributes(); ++i)
        attributes.add (xml->getAttributeName (i));
    EXPECT_EQ (attributes, expected);
    EXPECT_EQ (xml->getIntAttribute ("version"), 1);
    EXPECT_TRUE (xml->getStringAttribute ("data").contains ("\n")); // the multi-line JSON form

    ProcessorUnderTest second;
    setState (*second, text);
    for (const auto& key : SettingsSchema::savedKeys())
        EXPECT_EQ (second.settings()[key].toString(), s[key].toString()) << key.toString();
    EXPECT_EQ (documentText (second.context()), documentText (first.context()));
    EXPECT_EQ ((int) second.settings()[IDs::windowScale], 10000);
    EXPECT_TRUE (second.context().isProjectChanged()) << "the changes are still unsaved";
    EXPECT_EQ (stateText (*second), text);
}

// A stop box set to "All" stops every group with group 0, which must survive a save and a load;
// the damaged numbers of a loop box come back inside their ranges.
TEST (ProcessorState, AStopBoxForAllGroupsKeepsGroupZeroAndDamagedNumbersComeBackInRange)
{
    ProcessorUnderTest first;
    first.context().getBoxVar (3) = vbtest::box (R"({"type": 3, "group": 0})");
    first.context().getBoxVar (4) = vbtest::box (R"({"type": 3, "group": 6})");
    first.context().getBoxVar (5) = vbtest::box (
        R"({"type": 6, "id": 5, "name": "Loop", "vol": 1e9, "pan": -1e9, "obpm": 1e9, "tempoRatio": 1e-9, "transpose": 1e9})");

    ProcessorUnderTest second;
    setState (*second, stateText (*first));
    EXPECT_EQ (second.context().getBoxVar (3)[IDs::group].toString(), "0");
    EXPECT_EQ ((int) second.context().getBoxVar (4)[IDs::group], 6);
    const auto& loop = second.context().getBoxVar (5);
    EXPECT_EQ ((int) loop[IDs::vol], 200);
    EXPECT_EQ ((int) loop[IDs::pan], -100);
    EXPECT_DOUBLE_EQ ((double) loop[IDs::obpm], 999.0);
    EXPECT_DOUBLE_EQ ((double) loop[IDs::tempoRatio], 0.1);
    EXPECT_DOUBLE_EQ ((double) loop[IDs::transpose], 12.499);
}

TEST (ProcessorState, RelativePathsAreWrittenRelativeAndStayRelative)
{
    vbtest::TempFolder project;
    ProcessorUnderTest p;
    p.settings().setProperty (IDs::docFolder, project.get().getFullPathName(), nullptr);
    p.settings().setProperty (IDs::relativePaths, true, nullptr);
    const auto sample = project.get().getChildFile ("audio/kick.wav").getFullPathName();
    p.context().getBoxVar (1) = vbtest::box (R"({"type": 5, "name": "Kick", "id": 1})");
    p.context().getBoxVar (1).getDynamicObject()->setProperty (IDs::filePath, sample);

    juce::String text;
    p->serializeState (text, true);
    EXPECT_EQ (p.context().getBoxVar (1)[IDs::filePath].toString(), "audio/kick.wav");
    EXPECT_TRUE (text.contains ("audio/kick.wav"));
    EXPECT_FALSE (text.contains (sample));

    // A project opened from another folder points docFolder there; the paths stay relative.
    vbtest::TempFolder moved;
    ProcessorUnderTest other;
    other->restoreState (text, moved.get().getFullPathName());
    EXPECT_EQ (other.settings()[IDs::docFolder].toString(), moved.get().getFullPathName());
    EXPECT_EQ (other.context().getBoxVar (1)[IDs::filePath].toString(), "audio/kick.wav");

    // Without relativePaths the save turns them absolute again.
    other.settings().setProperty (IDs::relativePaths, false, nullptr);
    other->serializeState (text, false);
    EXPECT_EQ (other.context().getBoxVar (1)[IDs::filePath].toString(),
               moved.get().getChildFile ("audio/kick.wav").getFullPathName());
}

// A state is installed whole or not at all: a refused document takes its project's settings with
// it, or the current boxes would resolve against another project's folder and be saved under its name.
TEST (ProcessorState, DamagedStatesChangeNothing)
{
    struct Case
    {
        const char* name;
        juce::String text;
        bool refused;
    };
    const auto wrap = [] (const juce::String& data)
    {
        juce::ValueTree t ("saveData");
        t.setProperty ("data", data, nullptr);
        t.setProperty ("fileName", "Other.vbk", nullptr);
        t.setProperty ("docFolder", "/elsewhere/other", nullptr);
        t.setProperty ("bpm", 87.0, nullptr);
        t.setProperty ("relativePaths", true, nullptr);
        t.setProperty ("launchpadType", 3, nullptr);
        return t.toXmlString();
    };
    const Case cases[] = {
        { "not XML", "this is { not xml", true },
        { "data not JSON", wrap ("{\"pages\": [[{\"type\": 5"), true },
        { "data an empty array", wrap ("[]"), true },
        { "data without pages", wrap ("{\"name\": \"x\"}"), true },
        { "one short page, values out of range",
          wrap (R"({"pages": [[{"type": 5, "color": 99, "out": 40, "id": 9999, "filePath": "/a.wav"}]], "timeline": []})"),
          false },
    };

    for (const auto& c : cases)
    {
        ProcessorUnderTest p;
        p.context().getBoxVar (2) = vbtest::box (R"({"type": 1, "no": 60, "name": "Marker"})");
        p.settings().setProperty (IDs::projectNotes, "notes", nullptr);
        p.settings().setProperty (IDs::fileName, "Mine.vbk", nullptr);
        p.settings().setProperty (IDs::docFolder, "/home/me/mine", nullptr);
        p.settings().setProperty (IDs::bpm, 120.0, nullptr);
        const auto before = documentText (p.context());
        juce::StringArray alerts;
        p->alert = [&] (juce::String title, juce::String message) { alerts.add (title + ": " + message); };

        setState (*p, c.text);

        EXPECT_EQ (p.settings()[IDs::projectNotes].toString(), c.refused ? "notes" : "You can add your project notes here.") << c.name;
        EXPECT_EQ (documentText (p.context()) == before, c.refused) << c.name;
        EXPECT_EQ (alerts.size(), c.refused ? 1 : 0) << c.name << " " << alerts.joinIntoString ("|");
        EXPECT_EQ (p.settings()[IDs::fileName].toString(), c.refused ? "Mine.vbk" : "Other.vbk") << c.name;
        EXPECT_EQ (p.settings()[IDs::docFolder].toString(), c.refused ? "/home/me/mine" : "/elsewhere/other") << c.name;
        EXPECT_EQ ((double) p.settings()[IDs::bpm], c.refused ? 120.0 : 87.0) << c.name;
        EXPECT_EQ ((bool) p.settings()[IDs::relativePaths], ! c.refused) << c.name;
        if (! c.refused)
        {
            // Completed to 8 pages of 64 and clamped: every reader may index it.
            const auto& b = p.context().getBoxVar (1);
            EXPECT_EQ ((int) b[IDs::type], 5);
            EXPECT_EQ ((int) b[IDs::color], 52);
            EXPECT_EQ ((int) b[IDs::out], 15);
            EXPECT_EQ ((int) p.context().getBoxVar (512)[IDs::type], 0);
            EXPECT_EQ (p.context().project[IDs::pages].size(), 8);
        }
        EXPECT_EQ ((int) p.settings()[IDs::launchpadType], c.refused ? 1 : 3) << c.name;
        EXPECT_EQ (p->getDeviceWaitCount(), 1) << "the wait for the device starts in any case";
    }

    // An empty state (a host's fresh instance) is no damage: nothing changes and nothing is said.
    ProcessorUnderTest p;
    int alerts = 0;
    p->alert = [&] (juce::String, juce::String) { ++alerts; };
    p->setStateInformation (nullptr, 0);
    EXPECT_EQ (alerts, 0);
    EXPECT_EQ (p.settings()[IDs::projectNotes].toString(), "You can add your project notes here.");
}

// The Bypass parameter travels with the host's state as an extra attribute, written only while on:
// older states and states of active instances lack it, and restore as not bypassed. Project files
// never carry it.
TEST (ProcessorState, BypassIsKeptWithTheHostsStateOnly)
{
    ProcessorUnderTest first;
    auto* bypass = first->getBypassParameter();
    ASSERT_NE (bypass, nullptr);
    EXPECT_FALSE (stateText (*first).contains ("bypass"));

    bypass->setValueNotifyingHost (1.0f);
    const auto bypassed = stateText (*first);
    EXPECT_EQ (juce::parseXML (bypassed)->getStringAttribute ("bypass"), "1");
    juce::String projectText;
    first->serializeState (projectText, true);
    EXPECT_FALSE (projectText.contains ("bypass"));

    ProcessorUnderTest second;
    setState (*second, bypassed);
    EXPECT_EQ (second->getBypassParameter()->getValue(), 1.0f);

    bypass->setValueNotifyingHost (0.0f);
    setState (*second, stateText (*first));
    EXPECT_EQ (second->getBypassParameter()->getValue(), 0.0f);

    // A refused state leaves the switch as it is.
    second->getBypassParameter()->setValueNotifyingHost (1.0f);
    setState (*second, "<saveData data=\"{broken\"/>");
    EXPECT_EQ (second->getBypassParameter()->getValue(), 1.0f);
}

TEST (ProcessorState, RootElementOfAnotherNameIsRestored)
{
    ProcessorUnderTest p;
    setState (*p, "<?xml version=\"1.0\"?><somethingElse launchpadType=\"3\" bpm=\"133.5\" soloGroup2=\"1\"/>");
    EXPECT_EQ ((int) p.settings()[IDs::launchpadType], 3);
    EXPECT_EQ ((double) p.settings()[IDs::bpm], 133.5);
    EXPECT_EQ ((double) p.context().bpm, 133.5); // the audio thread's mirror follows
    EXPECT_FALSE (p.context().trackAudible[0]);
    EXPECT_TRUE (p.context().trackAudible[1]);
}

TEST (ProcessorState, NewProjectNameComesFromTheFileName)
{
    const std::pair<const char*, const char*> cases[] = {
        { "My Song.vbk", "My Song" }, { "a.b.vbk", "a.b" }, { "NoDot", "" }, { ".vbk", "" },
    };
    for (const auto& [fileName, expected] : cases)
    {
        ProcessorUnderTest p;
        juce::ValueTree t ("saveData");
        t.setProperty ("fileName", fileName, nullptr);
        setState (*p, t.toXmlString());
        EXPECT_EQ (p.settings()[IDs::newProjectName].toString(), expected) << fileName;
    }
}

TEST (ProcessorState, TrackAudibleFollowsSoloAndMute)
{
    struct Case
    {
        std::vector<juce::Identifier> set;
        std::vector<bool> audible;
    };
    const Case cases[] = {
        { {}, std::vector<bool> (12, true) },
        { { IDs::muteGroup3 }, { true, true, false, true, true, true, true, true, true, true, true, true } },
        { { IDs::soloSample2, IDs::muteSample2 }, std::vector<bool> (12, false) },
        { { IDs::soloGroup1, IDs::soloSample4 }, { true, false, false, false, false, false, false, false, false, false, false, true } },
    };
    for (const auto& c : cases)
    {
        ProcessorUnderTest p;
        juce::ValueTree t ("saveData");
        for (const auto& key : c.set)
            t.setProperty (key, true, nullptr);
        setState (*p, t.toXmlString());
        for (int i = 0; i < 12; ++i)
            EXPECT_EQ (p.context().trackAudible[i], c.audible[(size_t) i]) << i;
    }
}

TEST (ProcessorState, StandaloneOpensTheFirstProjectNamedOnItsCommandLine)
{
    vbtest::TempFolder files;
    ProcessorUnderTest source;
    source.settings().setProperty (IDs::launchpadType, 3, nullptr);
    source.settings().setProperty (IDs::relativePaths, true, nullptr);
    source.context().getBoxVar (5) = vbtest::box (R"({"type": 1, "no": 61, "name": "From file"})");
    juce::String text;
    source->serializeState (text, true);
    text += computeSignature ("any key", text); // not checked here

    const auto first = files / "Live Set.VBK";
    const auto second = files / "second.vbk";
    const auto noEntry = files / "empty.vbk";
    writeArchive (first, "velbrook.file", text);
    writeArchive (second, "velbrook.file", "<saveData launchpadType=\"2\"/>");
    writeArchive (noEntry, "Velbrook.file", text); // the name must match exactly

    const juce::String saved = "<saveData fileName=\"Saved.vbk\" launchpadType=\"1\"/>";

    {
        ProcessorUnderTest p (juce::AudioProcessor::wrapperType_Standalone);
        p->restoreSavedState (saved, { (files / "missing.vbk").getFullPathName(), "--flag", first.getFullPathName(),
                                       second.getFullPathName() });
        EXPECT_EQ ((int) p.settings()[IDs::launchpadType], 3);
        EXPECT_EQ (p.settings()[IDs::fileName].toString(), "Live Set.VBK");
        EXPECT_EQ (p.settings()[IDs::newProjectName].toString(), "Live Set");
        EXPECT_EQ (p.settings()[IDs::docFolder].toString(), files.get().getFullPathName());
        EXPECT_EQ (p.context().getBoxVar (5)[IDs::name].toString(), "From file");
    }
    {
        // An archive without the entry: the saved state instead, and the search ends there.
        ProcessorUnderTest p (juce::AudioProcessor::wrapperType_Standalone);
        p->restoreSavedState (saved, { noEntry.getFullPathName(), first.getFullPathName() });
        EXPECT_EQ ((int) p.settings()[IDs::launchpadType], 1);
        EXPECT_EQ (p.settings()[IDs::fileName].toString(), "Saved.vbk");
        EXPECT_EQ (p.settings()[IDs::newProjectName].toString(), "Saved");
    }
}

namespace
{
// Whether every sample of one block on every output is a finite number, and the largest magnitude.
std::pair<bool, float> renderOneBlock (KrAudioProcessor& p)
{
    juce::AudioBuffer<float> buffer (32, 256);
    buffer.clear();
    juce::MidiBuffer midi;
    p.processBlock (buffer, midi);
    bool finite = true;
    float peak = 0.0f;
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
        {
            const float x = buffer.getSample (ch, i);
            finite = finite && std::isfinite (x);
            peak = std::isfinite (x) ? juce::jmax (peak, std::abs (x)) : peak;
        }
    return { finite, peak };
}
} // namespace

// Numbers from a state or project come back within the range their control offers (or the host can
// set); a value that is no finite number, or no number at all, takes the default.
TEST (ProcessorState, SavedNumbersComeBackWithinTheirControlsRanges)
{
    struct Case { const char* key; const char* stored; const char* restored; };
    const Case cases[] = {
        { "sampleOverallVol", "1e30", "200" },
        { "sampleOverallVol", "1000", "200" },
        { "sampleOverallVol", "nan", "100" },
        { "sampleOverallVol", "inf", "100" },
        { "sampleOverallVol", "-inf", "100" },
        { "sampleOverallVol", "-3", "0" },
        { "sampleOverallVol", "loud", "100" },
        { "sampleOverallVol", "55.5", "55.5" },
        { "bpm", "1e-300", "20" },
        { "bpm", "1e300", "999" },
        { "bpm", "nan", "100" },
        { "bpm", "124.5", "124.5" },
        { "pageNo", "-1", "0" },
        { "pageNo", "99999999999", "7" },
        { "launchpadType", "9", "4" },
        { "timeSigNumerator", "0", "1" },
        { "timeSigNumerator", "2147483648", "99" },
        { "timeSigDenominator", "nan", "4" },
        { "minTimelineLen", "1e9", "999" },
        { "timelineStart", "-5", "0" },
        { "timelineEnd", "5000", "999" },
        { "fade", "inf", "3" },
        { "latencyCom", "nan", "1" },
        { "latencyCom", "false", "0" },
        { "muteGroup3", "2", "1" },
        { "soloSample4", "yes", "1" },
        { "strictMode", "garbage", "0" },
        { "projectNotes", "nan", "nan" }, // a text stays a text
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.key) + "=" + c.stored);
        ProcessorUnderTest p;
        juce::ValueTree state ("saveData");
        state.setProperty (c.key, c.stored, nullptr);
        setState (*p, state.toXmlString());
        EXPECT_EQ (p.settings()[juce::Identifier (c.key)].toString(), c.restored);
    }

    // What the audio thread reads and what the output carries: the knob's range at most.
    float atDefaultLevel = 0.0f;
    {
        ProcessorUnderTest p;
        vbtest::startConstantVoice (*p, 1, 0, 0.5f);
        atDefaultLevel = renderOneBlock (*p).second;
        ASSERT_GT (atDefaultLevel, 0.0f);
    }
    struct LevelCase { const char* stored; float times; };
    for (const auto& c : { LevelCase { "1e30", 2.0f }, LevelCase { "1000", 2.0f }, LevelCase { "nan", 1.0f }, LevelCase { "inf", 1.0f } })
    {
        SCOPED_TRACE (c.stored);
        ProcessorUnderTest p;
        juce::ValueTree state ("saveData");
        state.setProperty (IDs::sampleOverallVol, c.stored, nullptr);
        setState (*p, state.toXmlString());
        const float master = p.context().masterLevel;
        EXPECT_TRUE (std::isfinite (master) && master >= 0.0f && master <= 200.0f) << master;
        vbtest::startConstantVoice (*p, 1, 0, 0.5f);
        const auto [finite, peak] = renderOneBlock (*p);
        EXPECT_TRUE (finite);
        EXPECT_NEAR (peak, c.times * atDefaultLevel, 1e-4f);
    }
}

// Whatever puts a NaN or an infinity into a block, the host's mix bus never sees it: that output
// channel is silent for the block, the others play.
TEST (ProcessorState, AnOutputThatIsNotFiniteIsSilenced)
{
    for (float level : { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity() })
    {
        ProcessorUnderTest p;
        vbtest::startConstantVoice (*p, 1, 0, 0.5f);
        EXPECT_GT (renderOneBlock (*p).second, 0.0f);
        p.context().masterLevel = level; // past the settings, as a fault would put it there
        const auto [finite, peak] = renderOneBlock (*p);
        EXPECT_TRUE (finite);
        EXPECT_EQ (peak, 0.0f);
    }
}

// A project named on the standalone program's command line that cannot be opened is reported as
// File > Open reports it, and the state the program saved (the last session's project) is
// restored instead, so the next quit does not lose it.
TEST (ProcessorState, ACommandLineProjectThatCannotBeOpenedIsReportedAndTheSavedStateKept)
{
    vbtest::TempFolder files;
    const auto damaged = files / "Damaged.vbk";
    damaged.replaceWithText ("PK\x03\x04 not really a zip");
    const auto noXml = files / "Text.vbk";
    writeArchive (noXml, "velbrook.file", juce::String ("just text") + juce::String::repeatedString ("x", 20));
    const auto refusedDocument = files / "Refused.vbk";
    writeArchive (refusedDocument, "velbrook.file", "<saveData data=\"[1, 2]\" launchpadType=\"2\"/>" + juce::String::repeatedString ("x", 20));
    const auto folder = files / "x.vbk"; // a folder named as a project, once a silent new project
    ASSERT_TRUE (folder.createDirectory());
    const juce::String saved = "<saveData fileName=\"Saved.vbk\" launchpadType=\"3\" data=\"{&quot;pages&quot;: [[{&quot;type&quot;: 1, &quot;no&quot;: 62, &quot;name&quot;: &quot;Last session&quot;}]]}\"/>";

    for (const auto& project : { damaged, noXml, refusedDocument, folder })
    {
        SCOPED_TRACE (project.getFileName());
        ProcessorUnderTest p (juce::AudioProcessor::wrapperType_Standalone);
        juce::StringArray alerts;
        p->alert = [&] (juce::String title, juce::String message) { alerts.add (title + "|" + message); };
        p->restoreSavedState (saved, { project.getFullPathName() });
        EXPECT_EQ (p.settings()[IDs::fileName].toString(), "Saved.vbk");
        EXPECT_EQ ((int) p.settings()[IDs::launchpadType], 3);
        EXPECT_EQ (p.context().getBoxVar (1)[IDs::name].toString(), "Last session");
        ASSERT_EQ (alerts.size(), 1) << alerts.joinIntoString ("\n");
        EXPECT_TRUE (alerts[0].startsWith ("File Loading Error|Apologies! We encountered an error while loading the file '"
                                           + project.getFileName() + "': "))
            << alerts[0];
        if (project == folder)
            EXPECT_TRUE (alerts[0].endsWith (": it is a folder, not a project file.")) << alerts[0];
    }
}
