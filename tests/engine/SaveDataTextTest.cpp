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
