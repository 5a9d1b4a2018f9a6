/*
 * Checks the project document: its default content, the numbering of its boxes, and how loaded
 * JSON is refused or repaired. A document holds eight pages of 64 boxes and a timeline of bars;
 * box numbers map to a page and slot, and higher numbers act as aliases of the same boxes. The
 * normaliser edits a document in place, filling gaps, clamping values and dropping what cannot be
 * addressed, while parse replaces its target only on success. Most checks compare one-line JSON
 * text, so key order and number type matter as well as values.
 */
#include "model/Context.h"
#include "model/LaunchpadData.h"
#include "common/TestSupport.h"
#include <gtest/gtest.h>

using namespace LaunchpadData;

namespace
{
juce::String toJson (const juce::var& v)
{
    // Objects print their keys in insertion order, and a double prints differently from an int
    // (0.0 against 0), so comparing this text is stricter than comparing values.
    return juce::JSON::toString (v, true);
}

juce::var parseJson (const juce::String& text)
{
    // Plain JUCE parsing without the normaliser; text that is not valid JSON gives a void var.
    return juce::JSON::parse (text);
}

// A document normalised from JSON text; fails the test when it is refused.
juce::var normalised (const juce::String& text)
{
    auto document = parseJson (text);
    // A gtest ASSERT cannot be used in a function that returns a value, so a refusal is only
    // recorded here and the caller still gets the document as it stands.
    const auto result = normalise (document);
    EXPECT_TRUE (result.wasOk()) << result.getErrorMessage() << " for " << text;
    return document;
}
} // namespace

TEST (ProjectDocument, DefaultDocumentHasEightPagesOfEmptyBoxesAndSixteenBars)
{
    const auto document = createDefault();
    EXPECT_EQ (document[IDs::name].toString(), "Default Launchpad data");
    EXPECT_EQ (document[IDs::description].toString(), "");

    const auto* pages = document[IDs::pages].getArray();
    ASSERT_NE (pages, nullptr);
    ASSERT_EQ (pages->size(), 8);
    for (const auto& page : *pages)
    {
        ASSERT_EQ (page.size(), 64);
        for (int s = 0; s < 64; ++s)
            ASSERT_EQ (toJson (page[s]), "{\"type\": 0}");
    }

    const auto* bars = document[IDs::timeline].getArray();
    ASSERT_NE (bars, nullptr);
    ASSERT_EQ (bars->size(), 16);
    for (const auto& bar : *bars)
        EXPECT_EQ (toJson (bar), "{\"l\": [0, 0, 0, 0, 0, 0, 0, 0]}"); // no "s"

    // The text it writes reads back to the same document, untouched by the normaliser.
    auto reread = parseJson (juce::JSON::toString (document));
    // Comparing the text afterwards shows that the normaliser adds, reorders and converts nothing
    // in a document that is already complete.
    EXPECT_TRUE (normalise (reread).wasOk());
    EXPECT_EQ (toJson (reread), toJson (document));
}

TEST (ProjectDocument, EveryOwnerGetsItsOwnCopy)
{
    auto first = createDefault();
    auto second = createDefault();
    // Copies of a juce::var share the object they point to, so handing out one cached default
    // would let this edit appear in the second document. A box object and a timeline array are
    // both changed, as sharing could occur at either place.
    findBox (first, 1)->getDynamicObject()->setProperty (IDs::type, 5);
    findBox (first, 1)->getDynamicObject()->setProperty (IDs::name, "Kick");
    first[IDs::timeline][0][IDs::l].getArray()->set (0, 7);
    EXPECT_EQ ((int) (*findBox (second, 1))[IDs::type], 0);
    EXPECT_EQ ((int) second[IDs::timeline][0][IDs::l][0], 0);

    vbtest::TempFolder temp;
    Context a (temp / "a"), b (temp / "b");
    a.getBoxVar (9).getDynamicObject()->setProperty (IDs::name, "Snare");
    EXPECT_EQ (a.getBoxVar (9)[IDs::name].toString(), "Snare");
    // Void means the key was never set, which is stricter than finding an empty name.
    EXPECT_TRUE (b.getBoxVar (9)[IDs::name].isVoid());
}

TEST (ProjectDocument, BoxNumbersPagesSlotsAndAliases)
{
    struct Case { int boxNo, base, page, slot; };
    // An alias is the base number plus a multiple of 512: 517 = 512 + 5 gives base 5, page 0, slot
    // 4. Multiples of 512 belong to the last box, so 1024 gives 512 and not 0. The range ends at
    // 4607 = 8 * 512 + 511; 4608 and anything below 1 give base 0 and page and slot -1.
    const Case cases[] = {
        { 1, 1, 0, 0 },       { 64, 64, 0, 63 },   { 65, 65, 1, 0 },     { 512, 512, 7, 63 },
        { 517, 5, 0, 4 },     { 1024, 512, 7, 63 }, { 1541, 5, 0, 4 },   { 4607, 511, 7, 62 },
        { 0, 0, -1, -1 },     { -1, 0, -1, -1 },   { -512, 0, -1, -1 },  { 4608, 0, -1, -1 },
        { 4609, 0, -1, -1 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.boxNo);
        EXPECT_EQ (baseBoxNo (c.boxNo), c.base);
        EXPECT_EQ (pageOfBox (c.boxNo), c.page);
        EXPECT_EQ (slotOfBox (c.boxNo), c.slot);
    }

    // boxNoAt must undo pageOfBox and slotOfBox for every real box; for example 65 goes to page 1,
    // slot 0 and back to 65.
    for (int n = 1; n <= 512; ++n)
        ASSERT_EQ (boxNoAt (pageOfBox (n), slotOfBox (n)), n);
    // A page or slot outside the grid gives 0, the same "no box" number that baseBoxNo returns.
    EXPECT_EQ (boxNoAt (8, 0), 0);
    EXPECT_EQ (boxNoAt (0, 64), 0);
    EXPECT_EQ (boxNoAt (-1, 3), 0);
}

TEST (ProjectDocument, GetBoxVarReachesTheLiveBoxThroughAliases)
{
    vbtest::TempFolder temp;
    Context context (temp.get());
    auto& box5 = context.getBoxVar (5);
    box5.getDynamicObject()->setProperty (IDs::name, "Five");
    // Addresses are compared because equal content would also be true of a copy, and edits made
    // through a copy would be lost.
    EXPECT_EQ (&context.getBoxVar (517), &box5);
    EXPECT_EQ (&context.getBoxVar (1541), &box5);
    EXPECT_EQ (&context.getBoxVar (1024), &context.project[IDs::pages][7].getArray()->getReference (63));
    EXPECT_EQ (context.project[IDs::pages][0][4][IDs::name].toString(), "Five");

    // Numbers that name no box read as an empty box and never reach a real one.
    for (const int n : { 0, -3, 4608, 9000 })
    {
        SCOPED_TRACE (n);
        const auto& none = context.getBoxVar (n);
        EXPECT_EQ ((int) none[IDs::type], 0);
        // Identity is what counts here: an empty real box has the same content as the fallback,
        // yet a write through the fallback must not land in the project.
        for (int b = 1; b <= 512; ++b)
            ASSERT_NE (&none, &context.getBoxVar (b));
    }
}

TEST (ProjectDocument, DocumentsThatCannotBeNormalisedAreRefusedUntouched)
{
    // The last text has a valid pages array but a timeline of the wrong kind. That is refused,
    // whereas a missing timeline is filled in, as the completion test below shows.
    for (const auto* text : { "[]", "\"text\"", "42", "null", "{}", "{\"pages\": 5}",
                              "{\"name\": \"x\", \"pages\": [], \"timeline\": {}}" })
    {
        SCOPED_TRACE (text);
        auto document = parseJson (text);
        // Kept as text because a var copy would share its objects with the document and change
        // along with it, hiding a partial edit.
        const auto before = toJson (document);
        EXPECT_TRUE (normalise (document).failed());
        EXPECT_EQ (toJson (document), before);

        // The target already holds named work, so a failed parse that cleared or half replaced it
        // would be noticed.
        auto current = createDefault();
        findBox (current, 3)->getDynamicObject()->setProperty (IDs::name, "kept");
        EXPECT_TRUE (parse (text, current).failed());
        EXPECT_EQ ((*findBox (current, 3))[IDs::name].toString(), "kept");
    }

    auto current = createDefault();
    EXPECT_TRUE (parse ("{\"pages\": [", current).failed()); // not JSON at all
    EXPECT_EQ (current[IDs::name].toString(), "Default Launchpad data");
    // The same target now accepts a valid document, so the earlier refusal left it usable.
    EXPECT_TRUE (parse ("{\"name\": \"Other\", \"pages\": []}", current).wasOk());
    EXPECT_EQ (current[IDs::name].toString(), "Other");
}

TEST (ProjectDocument, NormaliserCompletesMissingPagesBoxesAndBars)
{
    // Nine pages, one more than a document holds, so the surplus one has to be dropped.
    juce::String manyPages = "{\"pages\": [";
    for (int p = 0; p < 9; ++p)
        manyPages << (p > 0 ? "," : "") << "[]";
    manyPages << "]}";

    // The inputs cover a missing timeline, an empty timeline next to pages that are null or text,
    // and too many pages. Each must end up with the same full shape.
    for (const auto& text : { juce::String ("{\"pages\": []}"),
                              juce::String ("{\"pages\": [[{\"type\": 5, \"name\": \"a\"}], null, \"x\"], \"timeline\": []}"),
                              manyPages })
    {
        SCOPED_TRACE (text);
        const auto document = normalised (text);
        ASSERT_EQ (document[IDs::pages].size(), 8);
        for (int p = 0; p < 8; ++p)
        {
            ASSERT_EQ (document[IDs::pages][p].size(), 64);
            for (int s = 0; s < 64; ++s)
                ASSERT_TRUE (document[IDs::pages][p][s].isObject());
        }
        ASSERT_EQ (document[IDs::timeline].size(), 16);
        EXPECT_EQ (toJson (document[IDs::timeline][15]), toJson (createEmptyBar()));
    }

    // The number 3 stands where a box belongs. It becomes an empty box instead of being removed,
    // since removal would shift the following boxes to other numbers.
    const auto kept = normalised ("{\"pages\": [[{\"type\": 5, \"name\": \"a\"}, 3]]}");
    EXPECT_EQ (kept[IDs::pages][0][0][IDs::name].toString(), "a");
    EXPECT_EQ (toJson (kept[IDs::pages][0][1]), "{\"type\": 0}");

    // Boxes beyond 64 on a page and bars beyond 999 cannot be addressed: they are dropped.
    juce::String longPage = "{\"pages\": [[";
    for (int s = 0; s < 70; ++s)
        longPage << (s > 0 ? "," : "") << "{\"type\": 0}";
    longPage << "]], \"timeline\": [";
    for (int b = 0; b < 1200; ++b)
        longPage << (b > 0 ? "," : "") << "{}";
    longPage << "]}";
    const auto trimmed = normalised (longPage);
    EXPECT_EQ (trimmed[IDs::pages][0].size(), 64);
    // Sixteen bars is only the minimum that gets filled up; longer timelines are kept up to 999.
    EXPECT_EQ (trimmed[IDs::timeline].size(), 999);
}

TEST (ProjectDocument, NormaliserClampsTableIndicesAndDropsWhatNamesNoBox)
{
    struct Case
    {
        const char* box;
        const char* expected;
    };
    // Numbers are clamped (color 0 to 52, icon up to 325, out up to 15) and fractions cut, so
    // color 3.7 becomes 3, while values of the wrong type are dropped. A type 6 box must have a
    // group from 1 to 8 and gets 1 if it has none; type 3 may keep 0. An unknown or textual type
    // empties the whole box, but a missing type leaves it alone. In choke the alias 517 survives
    // unreduced, while 0, -2, 4608 and 5000 name no box.
    const Case cases[] = {
        { R"({"type": 5, "color": -3, "icon": 400, "out": 16})", R"({"type": 5, "color": 0, "icon": 325, "out": 15})" },
        { R"({"type": 1, "color": 99, "no": 200, "group": 0, "iconNo": -1})", R"({"type": 1, "color": 52, "no": 127, "group": 1, "iconNo": 0})" },
        { R"({"type": 6, "group": 9, "color": 3.7})", R"({"type": 6, "group": 8, "color": 3})" },
        { R"({"type": 6, "name": "no group"})", R"({"type": 6, "name": "no group", "group": 1})" },
        { R"({"type": 3, "group": 0})", R"({"type": 3, "group": 0})" }, // a stop box for "All"
        { R"({"type": 3, "group": -4})", R"({"type": 3, "group": 0})" },
        { R"({"type": 6, "vol": 80, "pan": -30, "hpf": 200, "lpf": 5000, "bpm": 122.5, "obpm": 100, "tempoRatio": 0.8, "transpose": -2.3})",
          R"({"type": 6, "vol": 80, "pan": -30, "hpf": 200, "lpf": 5000, "bpm": 122.5, "obpm": 100, "tempoRatio": 0.8, "transpose": -2.3, "group": 1})" },
        { R"({"type": 5, "vol": 250.7, "pan": "left", "bpm": -3, "tempoRatio": 0, "transpose": "up"})", R"({"type": 5, "vol": 200, "bpm": 0.0})" },
        // A speed factor from outside stays within the tempo ratio's range: a tiny one would make a
        // small file gigabytes long, and one that rounds to nothing would divide by zero.
        { R"({"type": 5, "stretch": 6e-5})", R"({"type": 5, "stretch": 0.1})" },
        { R"({"type": 5, "stretch": 1e-6})", R"({"type": 5, "stretch": 0.1})" },
        { R"({"type": 6, "stretch": 1e-300, "group": 2})", R"({"type": 6, "stretch": 0.1, "group": 2})" },
        { R"({"type": 5, "stretch": 1e300})", R"({"type": 5, "stretch": 10.0})" },
        { R"({"type": 5, "stretch": 0.5})", R"({"type": 5, "stretch": 0.5})" },
        { R"({"type": 5, "stretch": -2})", R"({"type": 5})" },
        { R"({"type": 5, "stretch": "fast"})", R"({"type": 5})" },
        { R"({"type": 5, "color": "red", "out": true})", R"({"type": 5})" },
        { R"({"type": 9, "name": "unknown kind"})", R"({"type": 0})" },
        { R"({"type": "5", "filePath": "/a.wav"})", R"({"type": 0})" },
        { R"({"type": 5, "id": 600})", R"({"type": 5})" },
        { R"({"type": 5, "id": 0})", R"({"type": 5, "id": 0})" },
        { R"({"type": 5, "id": 12.0})", R"({"type": 5, "id": 12})" },
        { R"({"type": 5, "choke": [3, 0, -2, 4608, 5000, 517, "x"]})", R"({"type": 5, "choke": [3, 517]})" },
        { R"({"type": 5, "choke": 7})", R"({"type": 5})" },
        { R"({"name": "typeless"})", R"({"name": "typeless"})" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.box);
        const auto document = normalised (juce::String ("{\"pages\": [[") + c.box + "]]}");
        // The expected text is parsed and printed again, so its spacing is irrelevant, but number
        // types still count: id 12.0 must come back as the int 12, and bpm -3 as the double 0.0.
        EXPECT_EQ (toJson (document[IDs::pages][0][0]), toJson (parseJson (c.expected)));
    }
}

TEST (ProjectDocument, NormaliserRepairsTimelineCells)
{
    // The five entries cover a short "l" with bad cells, an overlong "l" with a short "s", a bar
    // that is no object, an "s" that is no array, and an overlong "s" without "l".
    const auto document = normalised (R"({"pages": [], "timeline": [
        {"l": [5, 0, -1, 4608, "x", -7, 1024]},
        {"l": [1, 2, 3, 4, 5, 6, 7, 8, 9], "s": [{"i": 3, "v": 90}, {"i": 0, "v": 4}, 7]},
        "junk",
        {"s": {}},
        {"s": [{}, {"i": 700, "s": 0.25}, {}, {}, {"i": 9}]}
    ]})");

    const auto* bars = document[IDs::timeline].getArray();
    ASSERT_EQ (bars->size(), 16);
    // Seven cells are padded to eight. -1 is kept as a cell value of its own, and the alias 1024
    // stays as written, but 4608, "x" and -7 name no box and become 0.
    EXPECT_EQ (toJson ((*bars)[0]), R"({"l": [5, 0, -1, 0, 0, 0, 1024, 0]})");
    // The ninth cell is cut. "s" always ends up with four entries: the one with box 0 and the
    // plain number 7 turn into empty objects, and a fourth is added.
    EXPECT_EQ (toJson ((*bars)[1]), R"({"l": [1, 2, 3, 4, 5, 6, 7, 8], "s": [{"i": 3, "v": 90}, {}, {}, {}]})");
    EXPECT_EQ (toJson ((*bars)[2]), toJson (createEmptyBar()));
    EXPECT_EQ (toJson ((*bars)[3]), toJson (createEmptyBar()));
    // The fifth entry is cut although it names a valid box. The missing "l" is added after "s",
    // which this text comparison also pins down.
    EXPECT_EQ (toJson ((*bars)[4]), R"({"s": [{}, {"i": 700, "s": 0.25}, {}, {}], "l": [0, 0, 0, 0, 0, 0, 0, 0]})");
}
