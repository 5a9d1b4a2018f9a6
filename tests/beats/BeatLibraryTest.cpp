#include "beats/BeatFormat.h"
#include "beats/BeatLibrary.h"
#include "common/TestSupport.h"
#include "model/Context.h"
#include "model/Identifiers.h"
#include "platform/FileLock.h"
#include <gtest/gtest.h>
#include <set>

namespace
{
juce::var parse (const juce::String& json)
{
    return juce::JSON::parse (json);
}

juce::String json (const juce::var& v)
{
    return juce::JSON::toString (v, true);
}

struct LibraryFixture : ::testing::Test
{
    vbtest::TempFolder home;
    std::unique_ptr<Context> context = std::make_unique<Context> (home.get());
    std::unique_ptr<BeatLibrary> library = std::make_unique<BeatLibrary> (*context);

    // An entry as the save dialog adds it: appended, then normalised.
    void add (const juce::String& beatJson)
    {
        library->getBeats().append (parse (beatJson));
        library->normalise();
    }

    // Starts over on the same user folder, as a new processor would.
    void reopen()
    {
        library.reset();
        context = std::make_unique<Context> (home.get());
        library = std::make_unique<BeatLibrary> (*context);
    }

    int idOfVariant (const juce::String& name, const juce::String& variant) const
    {
        for (const auto& entry : *library->getBeats().getArray())
            if (entry[IDs::y].toString() == name && BeatFormat::readText (entry, IDs::b, "Verse") == variant)
                return entry[IDs::id];
        return -1;
    }
};
} // namespace

TEST_F (LibraryFixture, NormalisesTheBuiltInList)
{
    auto& s = context->settings;
    EXPECT_EQ (s[IDs::lastCollectionId].toString(), "1");
    EXPECT_EQ ((int) s[IDs::lastBeatPresetId], -1);
    EXPECT_EQ ((int) s[IDs::lastBeatVariantId], -1);

    const auto* beats = library->getBeats().getArray();
    ASSERT_NE (beats, nullptr);
    ASSERT_EQ (beats->size(), 102);
    std::set<int> ids;
    for (const auto& entry : *beats)
        ids.insert ((int) entry[IDs::id]);
    EXPECT_EQ (ids.size(), 102u);
    EXPECT_EQ (*ids.begin(), 0);
    EXPECT_EQ (*ids.rbegin(), 101);

    // Ids follow the list order: !test is 0, Hi-Hat 1, Template (Intro) 101.
    EXPECT_EQ (library->getBeatName (0), "!test");
    EXPECT_EQ (library->getBeatName (1), "Hi-Hat");
    EXPECT_EQ (library->getBeatName (101), "Template");

    // Sorted by name, code point order ("!" first, "Pop" before "Pop 1").
    for (int i = 1; i < beats->size(); ++i)
        EXPECT_LE (beats->getReference (i - 1)[IDs::y].toString().compare (beats->getReference (i)[IDs::y].toString()), 0);
    EXPECT_EQ (beats->getReference (0)[IDs::y].toString(), "!test");

    EXPECT_EQ (library->getCollectionNames(),
               juce::StringArray ({ "Default", "Undefined", "Undefined 1", "Undefined 2", "User" }));
    EXPECT_EQ (library->getCollectionId (1), "3");
    EXPECT_EQ (library->getCollectionId (3), "5");
    EXPECT_EQ (library->getCollectionId (-1), "-1");
    EXPECT_EQ (library->getCollectionId (99), "-1");
    EXPECT_EQ (library->indexOfCollection ("-1"), -1);
    EXPECT_EQ (library->indexOfCollection ("2"), 4);
    EXPECT_EQ (library->indexOfCollection ("77"), -1);
    EXPECT_EQ (library->getLastCollectionIndex(), 0);

    // Collection counts of the built-in list.
    const std::pair<const char*, int> counts[] = { { "1", 82 }, { "2", 10 }, { "3", 5 }, { "4", 3 }, { "5", 2 } };
    int total = 0;
    for (auto [id, count] : counts)
    {
        EXPECT_EQ (library->getBeatsByCollectionId (id).size(), count) << id;
        total += count;
    }
    EXPECT_EQ (total, 102);
    EXPECT_EQ (library->getBeatsInCollection (-1).size(), 102);
    EXPECT_EQ (library->getBeatsInCollection (4).size(), 10) << "index 4 is User, id 2";
    EXPECT_EQ (library->getBeatsByCollectionId ("-1").size(), 102);
}

TEST_F (LibraryFixture, LookupsAndLastChoices)
{
    EXPECT_EQ (library->getBeatName (500), "Not Found");
    add (R"({"c": "2", "b": "Verse", "g": []})"); // no name
    const int unnamed = 102;
    EXPECT_EQ (library->getBeatName (unnamed), "Not Selected");
    EXPECT_TRUE (library->findBeat (500).isVoid());
    EXPECT_EQ (library->getDefaultVariantId (500), -1);

    // The default variant: the first entry in library order of the preset's name.
    const int verse2 = idOfVariant ("Pop 22", "Verse 2");
    const int first = library->getDefaultVariantId (verse2);
    EXPECT_EQ (library->getBeatName (first), "Pop 22");
    for (const auto& entry : *library->getBeats().getArray())
        if (entry[IDs::y].toString() == "Pop 22")
        {
            EXPECT_EQ ((int) entry[IDs::id], first);
            break;
        }

    library->setLastCollectionIndex (4);
    EXPECT_EQ (context->settings[IDs::lastCollectionId].toString(), "2");
    EXPECT_EQ (library->getLastCollectionIndex(), 4);
    library->setLastCollectionIndex (-1);
    EXPECT_EQ (library->getLastCollectionIndex(), -1);
    library->setLastBeatPresetId (5);
    library->setLastBeatVariantId (6);
    EXPECT_EQ (library->getLastBeatPresetId(), 5);
    EXPECT_EQ (library->getLastBeatVariantId(), 6);
}

TEST_F (LibraryFixture, AppendedEntriesGetIdsAndCollections)
{
    add (R"({"y": "Mine", "c": "9", "g": []})");
    EXPECT_EQ (library->getBeatName (102), "Mine");
    const auto names = library->getCollectionNames();
    EXPECT_EQ (names.size(), 6);
    const int nine = library->indexOfCollection ("9");
    ASSERT_GE (nine, 0);
    EXPECT_EQ (names[nine], "Undefined") << "the count behind the numbered names starts again in every run";
    EXPECT_EQ (names.indexOf ("Undefined"), 1);
    EXPECT_EQ (json (context->settings[IDs::collections][nine]),
               json (parse (R"({"readOnly": false, "system": false, "id": "9", "name": "Undefined"})")));

    add (R"({"y": "Mine", "b": "Verse 2", "c": "9", "g": []})");
    EXPECT_EQ (library->getCollectionNames().size(), 6) << "a second entry adds no collection";
    EXPECT_EQ (library->getBeatName (103), "Mine");

    // Collection "-1" (what the lists call "All") is one collection like any other: one record, not
    // one more at every normalise and in every later run.
    add (R"({"y": "Lost", "c": "-1", "g": []})");
    add (R"({"y": "Lost", "b": "Verse 2", "c": "-1", "g": []})");
    library->normalise();
    EXPECT_EQ (library->getCollectionNames().size(), 7);
    reopen();
    EXPECT_EQ (library->getCollectionNames().size(), 7);
    library->normalise();
    EXPECT_EQ (library->getCollectionNames().size(), 7);

    // A record without a name lists as Undefined.
    context->settings[IDs::collections].getArray()->add (parse (R"({"id": "x"})"));
    EXPECT_EQ (library->getCollectionNames()[7], "Undefined");
}

TEST_F (LibraryFixture, FetchBeatConvertsToTheCanonicalForm)
{
    // A track text entry: Pop (Verse 02).
    const auto pop = library->fetchBeat (idOfVariant ("Pop", "Verse 02"));
    EXPECT_EQ (pop[IDs::y].toString(), "Pop");
    EXPECT_EQ (pop[IDs::a].toString(), "Pop 2");
    ASSERT_EQ (pop[IDs::g].size(), 7);
    EXPECT_EQ (json (pop[IDs::g][2]),
               json (parse (R"({"n": 42, "d": [100, 134, 100, 134, 100, 134, 100, 134, 100, 130, 100, 130, 100, 134, 100, 130, 100]})")));
    EXPECT_FALSE (pop.hasProperty (IDs::id));

    // Hex "d" with track keys carried: Hi-Hat.
    const auto hiHat = library->fetchBeat (1);
    ASSERT_EQ (hiHat[IDs::g].size(), 3);
    EXPECT_EQ (json (hiHat[IDs::g][1]), json (parse (R"({"v": 123, "n": 36, "d": [100]})")));
    EXPECT_EQ (hiHat[IDs::g][2][IDs::d].size(), 63);

    // Run-length data copied, keys outside the lists dropped, and the copy shares nothing.
    add (R"({"y": "Full", "st": 3, "sv": 50, "z": 2, "t": "110", "g": [{"n": 38, "st": 2, "na": "Snare", "l": 99, "mu": true,
             "d": [100, 130, 90]}, {"d": "00000003"}]})");
    const int full = idOfVariant ("Full", "Verse");
    auto fetched = library->fetchBeat (full);
    EXPECT_EQ (json (fetched), json (parse (R"({"y": "Full", "t": "110", "g": [{"mu": true, "l": 51, "n": 38, "d": [100, 130, 90]},
                                                                         {"n": 36, "d": [100, 128, 100]}]})")));
    fetched[IDs::g][0][IDs::d].getArray()->add (1);
    EXPECT_EQ (library->findBeat (full)[IDs::g][0][IDs::d].size(), 3) << "editing the fetched beat leaves the library alone";

    EXPECT_EQ (json (library->fetchBeat (12345)), json (parse (R"({"g": []})")));
}

TEST_F (LibraryFixture, MakeVariantName)
{
    // Pop 3745 has Verse 01 and Verse 02 in collection 1.
    struct Case { const char* beat; const char* name; const char* collection; const char* expected; };
    const Case cases[] = {
        { R"({"b": "Verse 01"})", "Pop 3745", "1", "Verse 03" },
        { R"({"b": "Verse 02"})", "Pop 3745", "1", "Verse 03" },
        { R"({"b": "Verse 01"})", "Pop 3745", "2", "Verse 01" }, // another collection: free
        { R"({"b": "Intro"})", "Pop 3745", "1", "Intro" },
        { R"({"b": "Verse 1"})", "Pop 22", "1", "Verse 4" },
        { R"({})", "Pop 3745", "1", "Verse" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (library->makeVariantName (parse (c.beat), c.name, c.collection), c.expected) << c.beat << " " << c.name;

    // "Verse" taken becomes "Verse 1", then "Verse 2".
    add (R"({"y": "Mine", "g": []})");
    EXPECT_EQ (library->makeVariantName (parse ("{}"), "Mine", "1"), "Verse 1");
    add (R"({"y": "Mine", "b": "Verse 1", "g": []})");
    EXPECT_EQ (library->makeVariantName (parse ("{}"), "Mine", "1"), "Verse 2");
    // Widening: 9 taken gives 10; 09 taken gives 10 as well.
    add (R"({"y": "Wide", "b": "Take 9", "g": []})");
    EXPECT_EQ (library->makeVariantName (parse (R"({"b": "Take 9"})"), "Wide", "1"), "Take 10");
    add (R"({"y": "Wide", "b": "Take 09", "g": []})");
    EXPECT_EQ (library->makeVariantName (parse (R"({"b": "Take 09"})"), "Wide", "1"), "Take 10");

    // Renaming gives up after 1000 renames.
    auto* beats = library->getBeats().getArray();
    for (int n = 1; n <= 1100; ++n)
        beats->add (parse (R"({"y": "Many", "b": "V)" + juce::String (n) + R"(", "g": []})"));
    EXPECT_EQ (library->makeVariantName (parse (R"({"b": "V1"})"), "Many", "1"), "V1001");
}

TEST_F (LibraryFixture, UserBeatsSurviveANewLibraryAndADamagedFileIsReported)
{
    // A name beyond the Basic Multilingual Plane, with a combining mark and CJK, comes back as written.
    const auto mineName = juce::String::fromUTF8 ("Mine \xf0\x9f\xa5\x81 e\xcc\x81 \xe9\xbc\x93");
    add (R"({"y": ")" + mineName + R"(", "c": "2", "b": "Verse 1", "g": [{"n": 38, "d": [100]}]})");
    add (R"({"y": "Other", "c": "9", "g": []})");
    const auto file = library->getUserFile();
    ASSERT_TRUE (file.existsAsFile());
    EXPECT_EQ (file.getParentDirectory(), context->appSettings.iniFile.getParentDirectory()) << "beside config.ini";
    EXPECT_TRUE (library->getLoadError().isEmpty());

    reopen();
    ASSERT_EQ (library->getBeats().size(), 104);
    const int mine = idOfVariant (mineName, "Verse 1");
    EXPECT_GE (mine, 102);
    EXPECT_EQ (library->findBeat (mine)[IDs::c].toString(), "2");
    EXPECT_EQ (library->getBeatsByCollectionId ("9").size(), 1);
    EXPECT_EQ (library->getCollectionNames().size(), 6) << "the user's collection came back once";
    EXPECT_TRUE (library->getLoadError().isEmpty());

    // Reading the file back rewrites nothing.
    const auto before = file.getLastModificationTime();
    const auto text = file.loadFileAsString();
    reopen();
    EXPECT_EQ (file.loadFileAsString(), text);
    EXPECT_EQ (file.getLastModificationTime(), before);

    // Damaged files: reported, kept aside, the built-in list loads without them.
    const char* damaged[] = { "{\"beats\": [", "[1, 2, 3]", "{\"beats\": 5}", "\xff\xfe garbage" };
    for (const auto* content : damaged)
    {
        SCOPED_TRACE (content);
        ASSERT_TRUE (file.replaceWithText (content));
        reopen();
        EXPECT_EQ (library->getBeats().size(), 102);
        EXPECT_TRUE (library->getLoadError().contains ("could not be read"));
        EXPECT_TRUE (context->log.joinIntoString ("\n").contains ("could not be read"));
        EXPECT_EQ (file.getSiblingFile (juce::String (BeatLibrary::userFileName) + ".damaged").loadFileAsString(),
                   juce::String (content));
    }

    // Entries that are not beats are left out, the others load.
    ASSERT_TRUE (file.replaceWithText (R"({"beats": [{"y": "Good", "g": []}, 5, {"y": "No tracks"}]})"));
    reopen();
    EXPECT_EQ (library->getBeats().size(), 103);
    EXPECT_TRUE (library->getLoadError().contains ("2 damaged beats"));
}

// The program and a plug-in (or two plug-ins) on one user folder: each save first takes in what the
// other saved, so a library made afterwards holds every beat once; a save that cannot get the lock
// writes nothing and says so, and the next one catches up.
TEST (UserBeats, TwoLibrariesOnOneUserFolderKeepEachOthersBeats)
{
    vbtest::TempFolder home;
    Context contextA (home.get()), contextB (home.get());
    BeatLibrary a (contextA), b (contextB);
    const auto add = [] (BeatLibrary& library, const juce::String& name, const juce::String& collection)
    {
        library.getBeats().append (juce::JSON::parse (R"({"y": ")" + name + R"(", "c": ")" + collection
                                                      + R"(", "b": "Verse 1", "g": [{"n": 38, "d": [100]}]})"));
        library.normalise();
    };
    const auto count = [] (const BeatLibrary& library, const juce::String& name)
    {
        int n = 0;
        for (const auto& entry : *library.getBeats().getArray())
            n += entry[IDs::y].toString() == name ? 1 : 0;
        return n;
    };

    add (a, "From A", "7");
    add (b, "From B", "8");    // b read the file before a saved: its save takes in a's beat
    add (a, "From A too", "7");
    EXPECT_EQ (count (a, "From B"), 1) << "a took in b's beat when it saved again";
    EXPECT_TRUE (a.getLoadError().isEmpty());
    EXPECT_TRUE (b.getLoadError().isEmpty());

    Context contextC (home.get());
    BeatLibrary c (contextC);
    for (const auto* name : { "From A", "From B", "From A too" })
        EXPECT_EQ (count (c, name), 1) << name;
    EXPECT_EQ (c.getBeats().size(), 105);
    EXPECT_GE (c.indexOfCollection ("7"), 0);
    EXPECT_GE (c.indexOfCollection ("8"), 0);

    // Another holder of the lock (a save that hangs): nothing is written, the failure is told, and
    // the beat goes into the file with the next save.
    const auto file = a.getUserFile();
    const auto before = file.loadFileAsString();
    {
        const platform::FileLock held (file.getSiblingFile (juce::String (BeatLibrary::userFileName) + ".lock"), 0);
        ASSERT_TRUE (held.isHeld());
        add (b, "Blocked", "8");
        EXPECT_EQ (file.loadFileAsString(), before);
        EXPECT_TRUE (b.getLoadError().startsWith ("Could not write the user beats file"));
    }
    add (a, "After", "7");
    add (b, "After B", "8");
    Context contextD (home.get());
    BeatLibrary d (contextD);
    for (const auto* name : { "From A", "From B", "From A too", "Blocked", "After", "After B" })
        EXPECT_EQ (count (d, name), 1) << name;
    EXPECT_EQ (home.get().findChildFiles (juce::File::findFiles, false, "*temp*").size(), 0) << "no temporary file left";
}

// Every built-in beat converts to a canonical beat whose tracks hold notes and step data in range.
TEST (BuiltInBeats, EveryEntryIsAPlayableBeat)
{
    const auto beats = BeatFormat::builtInBeats();
    ASSERT_EQ (beats.size(), 102);
    int hexData = 0, trackTexts = 0, runLength = 0, textTempo = 0, withZ = 0;
    std::set<juce::String> categories;
    for (const auto& entry : *beats.getArray())
    {
        SCOPED_TRACE (json (entry));
        ASSERT_TRUE (entry.hasProperty (IDs::y));
        ASSERT_TRUE (entry[IDs::g].isArray());
        categories.insert (BeatFormat::readText (entry, IDs::a, "Pop"));
        textTempo += entry[IDs::t].isString() ? 1 : 0;
        withZ += entry.hasProperty (IDs::z) ? 1 : 0;
        int hits = 0;
        for (const auto& track : *entry[IDs::g].getArray())
        {
            trackTexts += track.isString() ? 1 : 0;
            hexData += track[IDs::d].isString() ? 1 : 0;
            runLength += track[IDs::d].isArray() ? 1 : 0;
        }
        const auto canonical = BeatFormat::toCanonical (entry);
        for (const auto& track : *canonical[IDs::g].getArray())
        {
            EXPECT_TRUE (BeatFormat::isValidNote (track[IDs::n]));
            ASSERT_TRUE (track[IDs::d].isArray());
            const auto row = BeatFormat::decodeSteps (track[IDs::d]);
            for (int k = 0; k < 32; ++k)
            {
                EXPECT_TRUE (row[(size_t) (2 * k)] >= 0 && row[(size_t) (2 * k)] <= 127);
                hits += row[(size_t) (2 * k)] > 0 ? 1 : 0;
            }
        }
        if (entry[IDs::y].toString() != "Super X")
            EXPECT_GT (hits, 0);
    }
    EXPECT_GT (hexData, 0);
    EXPECT_GT (trackTexts, 0);
    EXPECT_GT (runLength, 0);
    EXPECT_GT (textTempo, 0);
    EXPECT_EQ (withZ, 2);
    EXPECT_EQ (categories, (std::set<juce::String> { "Pop", "Pop 2", "Rave", "Disco", "Test" }));
}
