#include "ProcessorFixture.h"
#include "engine/SaveDataText.h"

namespace
{
// What the framework's own reader makes of a text.
juce::ValueTree frameworkParse (const juce::String& text)
{
    auto xml = juce::parseXML (text);
    return xml != nullptr ? juce::ValueTree::fromXml (*xml) : juce::ValueTree();
}

void expectSameTree (const juce::ValueTree& a, const juce::ValueTree& b, const juce::String& what)
{
    ASSERT_EQ (a.isValid(), b.isValid()) << what;
    if (! a.isValid())
        return;
    EXPECT_EQ (a.getType(), b.getType()) << what;
    EXPECT_EQ (a.getNumProperties(), b.getNumProperties()) << what;
    for (int i = 0; i < b.getNumProperties(); ++i)
    {
        const auto key = b.getPropertyName (i);
        EXPECT_EQ (a[key].toString(), b[key].toString()) << what << ": " << key.toString();
    }
    EXPECT_EQ (a.getNumChildren(), b.getNumChildren()) << what;
}
} // namespace

TEST (SaveDataText, ReadsEveryStateTextAsTheFrameworkReaderDoes)
{
    vbtest::ProcessorUnderTest p;
    auto& s = p.settings();
    s.setProperty (IDs::projectNotes, juce::String::fromUTF8 ("Notes: \"A\" & <b> 'c'\r\n\ttab ♪ 😀 data=\"x\""), nullptr);
    s.setProperty (IDs::fileName, "data.vbk", nullptr);
    p.context().getBoxVar (1) = vbtest::box (juce::String::fromUTF8 (
        R"({"type": 5, "name": "Kick \"A\" & <B> ' ; &amp; ♪ 😀 \n\t", "filePath": "/a&b/c.wav", "id": 1})"));
    juce::String state;
    p->serializeState (state, true);

    const juce::StringArray texts {
        state,
        "<saveData version=\"1\" data=\"{&quot;a&quot;: &#10;1, &quot;b&quot;: &#x263A;}\" other=\"x &amp;amp; &unknown; &#;\"/>",
        "<saveData\r\n    data=\"\" version=\"1\"/>",
        "<saveData xdata=\"1\" version=\"2\"/>",                        // no "data" attribute at all
        "<saveData data=\"1\" data=\"2\"/>",                            // not well formed
        "<other data=\"1\"/>",
        // What a generic XML writer makes of a text holding '"': single quotes, and '>' left raw.
        "<?xml version='1.0'?>\n<!-- saved elsewhere -->\n<saveData version='1' data='{\"a\": \"x > y\", &quot;b&quot;: &#x10FFFF;}' bpm='120'/>",
        "<saveData data = '&apos;' bpm=\"90\"/>",
        "<saveData a='data=\"1\"' data=\"2\"/>",   // the name inside another value counts for nothing
        "<saveData data='unclosed/>",

        "no XML at all",
        "",
    };
    for (const auto& text : texts)
        expectSameTree (parseSaveData (text), frameworkParse (text), text.substring (0, 60));

    // And the project itself comes back whole.
    const auto tree = parseSaveData (state);
    EXPECT_EQ (juce::JSON::toString (juce::JSON::parse (tree[IDs::data].toString())),
               juce::JSON::toString (juce::JSON::parse (frameworkParse (state)[IDs::data].toString())));
}

TEST (SaveDataText, EntitiesAreReplacedAndAnythingElseKept)
{
    struct Case { const char* escaped; const char* plain; };
    const Case cases[] = {
        { "a&amp;b&quot;c&apos;d&lt;e&gt;f", "a&b\"c'd<e>f" },
        { "&#10;&#13;&#9;&#x41;&#X42;", "\n\r\tAB" },
        { "&#9834;&#128512;", "\xe2\x99\xaa\xf0\x9f\x98\x80" },
        { "&unknown; & &#; &#xZZ; &amp", "&unknown; & &#; &#xZZ; &amp" },
        { "Grüße", "Grüße" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (unescapeXmlAttribute (juce::String::fromUTF8 (c.escaped)), juce::String::fromUTF8 (c.plain)) << c.escaped;
}

// A million entities, in either quote: the document's come back whole within the time a large
// project takes; elsewhere the text goes to the framework's reader, whose time grows with their
// square, only while they are few, and is refused otherwise.
TEST (SaveDataText, EntityFloodsReadInLinearTimeOrAreRefused)
{
    const auto flood = juce::String::repeatedString ("&#x10FFFF;", 1000000);
    const juce::String name = juce::String::repeatedString (juce::String::charToString ((juce::juce_wchar) 0x10ffff), 1000000);
    for (const char* quote : { "'", "\"" })
    {
        SCOPED_TRACE (quote);
        const auto q = juce::String (quote);
        const auto inData = parseSaveData ("<saveData version=" + q + "1" + q + " data=" + q + "{&quot;name&quot;: &quot;" + flood + "&quot;}" + q + "/>");
        ASSERT_TRUE (inData.isValid());
        EXPECT_EQ (juce::JSON::parse (inData["data"].toString())["name"].toString(), name);
        EXPECT_EQ (inData["version"].toString(), "1");

        EXPECT_FALSE (parseSaveData ("<saveData projectNotes=" + q + flood + q + " data=" + q + "{}" + q + "/>").isValid());
        EXPECT_FALSE (parseSaveData ("<saveData version=" + q + "1" + q + ">" + flood + "</saveData>").isValid());
    }

    // A few thousand (a long note's line ends) still go through.
    const auto notes = juce::String::repeatedString ("line&#13;&#10;", 5000);
    const auto tree = parseSaveData ("<saveData projectNotes='" + notes + "' data='{}'/>");
    ASSERT_TRUE (tree.isValid());
    EXPECT_EQ (tree["projectNotes"].toString(), juce::String::repeatedString ("line\r\n", 5000));
}
