/*
 * Checks BoxTools against a real Context: box numbering, the search for an empty box, the loop
 * length test, path resolution, and how a loaded SampleFile is written into a box. Tests put
 * settings and box descriptions straight into the context, call the tool, then read the result
 * back from the same project document. The order in which a box's properties appear is checked
 * along with their values.
 */
#include "common/TestSupport.h"
#include "model/Context.h"
#include "model/Identifiers.h"
#include "samples/BoxTools.h"
#include <gtest/gtest.h>

namespace
{
struct BoxToolsTest : ::testing::Test
{
    // Declaration order matters here: the context is built on the temporary folder and the tools
    // on the context's address, so each must exist before the next and outlive it on teardown.
    vbtest::TempFolder temp;
    Context context { temp.get() };
    BoxTools tools { &context };

    // Replaces the whole description, so a box keeps nothing but its type afterwards; properties a
    // test needs must be set after this call. The var takes over the new object by reference
    // counting.
    void setType (int boxNo, int type)
    {
        auto* object = new juce::DynamicObject();
        object->setProperty (IDs::type, type);
        context.getBoxVar (boxNo) = juce::var (object);
    }

    // Lists names in the order they were first set: JUCE keeps insertion order, and setting an
    // existing property again leaves it in place. The box must hold an object, as the pointer is
    // used without a check.
    juce::StringArray propertyNames (int boxNo)
    {
        juce::StringArray names;
        for (auto& p : context.getBoxVar (boxNo).getDynamicObject()->getProperties())
            names.add (p.name.toString());
        return names;
    }
};

// A fully filled loop whose box number is 7 whichever box it is later applied to, which lets a
// test tell the file's own number from the target's. Its key is nonzero, so applying it writes a
// key.
SampleFile loadedLoop()
{
    SampleFile sf;
    sf.ok = true;
    sf.boxNo = 7;
    sf.path = "/music/loops/Drum 120bpm.wav";
    sf.label = "Drum";
    sf.color = 9;
    sf.icon = 44;
    sf.instrument = 3;
    sf.key = 23;
    sf.length = 2;
    sf.loop = true;
    sf.group = 4;
    sf.obpm = 120;
    sf.bpm = 120;
    return sf;
}
} // namespace

TEST_F (BoxToolsTest, BoxNumbersAndAliasesAddressTheLiveDocument)
{
    struct Case
    {
        int number, sameAs;
    };
    // Numbers above 512 fold back by whole multiples of 512, counted from 1: 600 - 512 = 88, while
    // 1536 - 2 * 512 = 512 and not 0.
    for (auto c : { Case { 65, 65 }, Case { 600, 88 }, Case { 1024, 512 }, Case { 1536, 512 }, Case { 513, 1 } })
    {
        // Addresses are compared rather than values, so a returned copy would fail even with equal
        // content.
        auto& got = tools.getBoxVar (c.number);
        EXPECT_EQ (&got, &context.getBoxVar (c.sameAs)) << c.number;
    }

    // 65 is the first box of the second page, and writes go into the project itself.
    tools.getBoxVar (65).getDynamicObject()->setProperty (IDs::name, "first of page 2");
    // Box 65 has the zero-based index 64, which with 64 boxes a page is page 1, position 0.
    EXPECT_EQ (context.project[IDs::pages][1][0][IDs::name].toString(), "first of page 2");
}

TEST_F (BoxToolsTest, NextEmptyBoxSearchesUpwardsToTheLastBoxOnly)
{
    // The search starts at the box after `from` and gives 0 when there is none: from 10 with 11
    // and 12 taken it returns 13. A start of 0 or an alias such as 600 also gives 0; it is not
    // folded to 88 first.
    struct Case
    {
        const char* what;
        std::vector<int> occupied;
        int from, expected;
    };
    const Case cases[] = {
        { "last box empty", {}, 511, 512 },
        { "last box occupied", { 512 }, 511, 0 },
        { "from the last box", {}, 512, 0 },
        { "from box 0", {}, 0, 0 },
        { "from an alias", {}, 600, 0 },
        { "across a page boundary", { 64 }, 64, 65 },
        { "skips occupied boxes", { 11, 12 }, 10, 13 },
        { "never wraps to box 1", { 510, 511, 512 }, 509, 0 },
    };
    for (const auto& c : cases)
    {
        // Each case starts from a fresh project, otherwise boxes occupied by an earlier case would
        // still count.
        context.project = LaunchpadData::createDefault();
        for (int n : c.occupied)
            setType (n, 5);
        EXPECT_EQ (tools.nextEmptyBox (c.from), c.expected) << c.what;
    }

    // A box without "type", or an entry that is no box object, counts as occupied.
    context.project = LaunchpadData::createDefault();
    context.getBoxVar (2) = juce::var (new juce::DynamicObject());
    context.getBoxVar (3) = juce::var (17);
    // Box 2 has no type and box 3 is a plain number, so the first box that counts as empty after 1
    // is 4.
    EXPECT_EQ (tools.nextEmptyBox (1), 4);
}

// The expected length is bars * numerator * 60 / bpm, so 2 bars of 4 beats at 120 bpm last 2 * 4 *
// 0.5 = 4 s. The tolerance lies between 0.0075 % and 0.025 %, and a tempo or bar count of 0 gives
// false.
TEST_F (BoxToolsTest, LoopLengthMatchesWholeBarsOfTheProjectMeter)
{
    struct Case
    {
        int numerator;
        double bpm;
        int bars;
        double seconds;
        bool expected;
    };
    const Case cases[] = {
        { 4, 120.0, 2, 4.0, true },
        { 4, 120.0, 2, 4.001, false }, // 0.025 % off
        { 4, 120.0, 2, 4.0003, true }, // 0.0075 % off
        { 3, 120.0, 2, 3.0, true },
        { 4, 0.0, 2, 4.0, false },
        { 4, 120.0, 0, 4.0, false },
    };
    for (const auto& c : cases)
    {
        context.settings.setProperty (IDs::timeSigNumerator, c.numerator, nullptr);
        EXPECT_EQ (tools.checkLoopLength (c.bpm, c.bars, c.seconds), c.expected)
            << c.numerator << " " << c.bpm << " " << c.bars << " " << c.seconds;
    }

    context.settings.removeProperty (IDs::timeSigNumerator, nullptr); // 4 when missing
    // One bar lasts 2.0 s at 120 bpm just when it has four beats, so this passes through the
    // default numerator alone.
    EXPECT_TRUE (tools.checkLoopLength (120.0, 1, 2.0));
}

TEST_F (BoxToolsTest, PathsResolveAgainstTheDocumentFolder)
{
    const auto set1 = temp / "Set1";
    const auto kick = set1.getChildFile ("Samples").getChildFile ("kick.wav");

    // Without the setting the Documents folder is used; a setting holding "" is taken as it is.
    EXPECT_EQ (tools.getDocFolder(), juce::File::getSpecialLocation (juce::File::userDocumentsDirectory).getFullPathName());
    // A missing setting and an empty one differ: the first falls back to the Documents folder, the
    // second stays empty and leaves relative paths unresolved.
    context.settings.setProperty (IDs::docFolder, "", nullptr);
    EXPECT_EQ (tools.getDocFolder(), "");
    context.settings.setProperty (IDs::relativePaths, true, nullptr);
    EXPECT_EQ (tools.resolvePath ("Samples/kick.wav"), "Samples/kick.wav"); // no folder to resolve against

    // With a folder set, the two functions are inverse for files below it. Absolute paths pass
    // through resolvePath, and paths already relative, or on a drive of another system, pass
    // through makeRelativePath.
    context.settings.setProperty (IDs::docFolder, set1.getFullPathName(), nullptr);
    EXPECT_EQ (tools.resolvePath ("Samples/kick.wav"), kick.getFullPathName());
    EXPECT_EQ (tools.resolvePath ("Samples\\kick.wav"), kick.getFullPathName()); // a Windows-made project
    EXPECT_EQ (tools.resolvePath ("/elsewhere/a.wav"), "/elsewhere/a.wav");
    EXPECT_EQ (tools.resolvePath (""), "");
    EXPECT_EQ (tools.makeRelativePath (kick.getFullPathName()), "Samples/kick.wav");
    EXPECT_EQ (tools.makeRelativePath ("Samples/kick.wav"), "Samples/kick.wav");
    EXPECT_EQ (tools.makeRelativePath ("D:\\loops\\a.wav"), "D:\\loops\\a.wav"); // another system's drive

    // Switching the setting off turns both directions into a pass-through, even though the folder
    // is still set.
    context.settings.setProperty (IDs::relativePaths, false, nullptr);
    EXPECT_EQ (tools.resolvePath ("Samples/kick.wav"), "Samples/kick.wav");
    EXPECT_EQ (tools.makeRelativePath (kick.getFullPathName()), kick.getFullPathName());
}

TEST_F (BoxToolsTest, ApplyWritesAFreshBoxInItsPropertyOrder)
{
    // The type is already there, so it stays first in the list although applySampleFile writes it
    // again; the other properties follow in the order they are added.
    setType (7, 0);
    tools.applySampleFile (7, loadedLoop(), 6, false);
    EXPECT_EQ (propertyNames (7).joinIntoString (","),
               "type,id,name,color,icon,filePath,vol,pan,out,instrument,key,length,loop,group,obpm,bpm");
    const auto& b = context.getBoxVar (7);
    EXPECT_EQ ((int) b[IDs::id], 7);
    EXPECT_EQ (b[IDs::name].toString(), "Drum");
    EXPECT_EQ (b[IDs::filePath].toString(), "/music/loops/Drum 120bpm.wav");
    // The loaded file sets no volume, so 100 is the value a box without one receives.
    EXPECT_EQ ((int) b[IDs::vol], 100);
    EXPECT_EQ ((int) b[IDs::key], 23);
    EXPECT_EQ ((int) b[IDs::group], 4);

    // A sample box gets no loop properties; a key of 0 leaves the box's key alone; a failed file
    // marks the box, a later good one clears the mark.
    auto sample = loadedLoop();
    sample.key = 0;
    sample.failed = true;
    setType (8, 0);
    // Set before the file is applied, the key comes second in the order below and must still be 5
    // afterwards.
    context.getBoxVar (8).getDynamicObject()->setProperty (IDs::key, 5);
    tools.applySampleFile (8, sample, 5, false);
    EXPECT_EQ (propertyNames (8).joinIntoString (","), "type,key,error,id,name,color,icon,filePath,vol,pan,out,instrument");
    EXPECT_EQ ((int) context.getBoxVar (8)[IDs::key], 5);
    EXPECT_TRUE ((bool) context.getBoxVar (8)[IDs::error]);
    sample.failed = false;
    tools.applySampleFile (8, sample, 5, false);
    EXPECT_FALSE (context.getBoxVar (8).hasProperty (IDs::error));
}

TEST_F (BoxToolsTest, ApplyKeepingExistingPropertiesOnlyAddsWhatIsMissing)
{
    context.settings.setProperty (IDs::relativePaths, true, nullptr);
    context.settings.setProperty (IDs::docFolder, "/music", nullptr);

    // The box starts as type 5 with four properties of its own. With the last argument true these
    // survive, while type becomes 6 and id becomes 7, the number carried by the file and not that
    // of box 9.
    setType (9, 5);
    // This pointer is used again after the first applySampleFile call, so the test relies on the
    // box's object being changed in place and not replaced.
    auto* object = context.getBoxVar (9).getDynamicObject();
    object->setProperty (IDs::name, "My kick");
    object->setProperty (IDs::vol, 80);
    object->setProperty (IDs::color, 5);
    object->setProperty (IDs::lpf, 3000);

    tools.applySampleFile (9, loadedLoop(), 6, true);
    const auto& b = context.getBoxVar (9);
    EXPECT_EQ (b[IDs::name].toString(), "My kick");
    EXPECT_EQ ((int) b[IDs::vol], 80);
    EXPECT_EQ ((int) b[IDs::color], 5);
    EXPECT_EQ ((int) b[IDs::lpf], 3000);
    EXPECT_EQ ((int) b[IDs::type], 6);
    EXPECT_EQ ((int) b[IDs::id], 7);
    EXPECT_EQ (b[IDs::filePath].toString(), "loops/Drum 120bpm.wav"); // stored relative to the project
    EXPECT_EQ (propertyNames (9).joinIntoString (","),
               "type,name,vol,color,lpf,id,filePath,icon,out,pan,instrument,key,length,loop,group,obpm,bpm");

    // An existing path wins over the file's and is written again in the stored form.
    object->setProperty (IDs::filePath, "/music/own.wav");
    tools.applySampleFile (9, loadedLoop(), 6, true);
    EXPECT_EQ (b[IDs::filePath].toString(), "own.wav");
}
