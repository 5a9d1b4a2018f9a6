#include "model/JsonText.h"
#include "model/LaunchpadData.h"
#include "model/Identifiers.h"
#include <gtest/gtest.h>

namespace
{
juce::String utf8 (const char* text)
{
    return juce::String::fromUTF8 (text);
}

// Texts a user may type into a name or find in a path.
const juce::String unicodeTexts[] = {
    utf8 ("Drums \xf0\x9f\xa5\x81"),                     // an emoji outside the Basic Multilingual Plane
    utf8 ("e\xcc\x81t\xc3\xa9 \xe2\x83\x9d"),            // combining marks, decomposed and composed
    utf8 ("\xe9\xbc\x93 \xe6\x89\x93\xe6\x93\x8a\xe6\xa8\x82"),   // CJK in the Basic Multilingual Plane
    utf8 ("\xf0\xa0\x80\x8b\xf0\xaa\x9a\xb2"),           // CJK extension B characters
    utf8 ("\xf0\x9f\x91\xa9\xe2\x80\x8d\xf0\x9f\x91\xa7 \xf0\x9f\x87\xab\xf0\x9f\x87\xb7"), // joined emoji, a flag
    utf8 ("quote \" backslash \\ tab\t line\nend /\\u not an escape"),
};
} // namespace

TEST (JsonText, AnyUnicodeTextComesBackEqualThroughWriteAndParse)
{
    for (const auto& text : unicodeTexts)
    {
        auto* object = new juce::DynamicObject();
        juce::var value (object);
        object->setProperty (IDs::name, text);
        object->setProperty (IDs::filePath, "/home/me/" + text + "/kick.wav");

        for (bool oneLine : { true, false })
        {
            const auto written = JsonText::write (value, oneLine);
            EXPECT_FALSE (written.containsIgnoreCase ("\\ud8")) << written; // no surrogate escapes left
            const auto back = JsonText::parse (written);
            EXPECT_EQ (back[IDs::name].toString(), text);
            EXPECT_EQ (back[IDs::filePath].toString(), "/home/me/" + text + "/kick.wav");

            // JUCE's own parser reads the text too (a reader that is not ours).
            EXPECT_EQ (juce::JSON::parse (written)[IDs::name].toString(), text);
        }
    }
}

TEST (JsonText, SurrogatePairsWrittenByOtherProgramsAreJoined)
{
    const auto drum = utf8 ("\xf0\x9f\xa5\x81");
    struct Case
    {
        const char* json;
        juce::String expected;
    };
    const Case cases[] = {
        { R"({"n": "Drums \ud83e\udd41"})", "Drums " + drum },
        { R"({"n": "\uD83E\uDD41\uD83E\uDD41"})", drum + drum },
        { R"({"n": "\\ud83e\\udd41"})", R"(\ud83e\udd41)" },                   // escaped backslashes: plain text
        { R"({"n": "\\\ud83e\udd41"})", "\\" + drum },                          // a backslash, then the pair
        { R"({"n": "half \ud83e end"})", utf8 ("half \xef\xbf\xbd end") },      // a lone half: U+FFFD
        { R"({"n": "low \udd41"})", utf8 ("low \xef\xbf\xbd") },
        { R"({"n": "bmp \u00e9\u4e2d"})", utf8 ("bmp \xc3\xa9\xe4\xb8\xad") },
    };
    for (const auto& c : cases)
    {
        juce::var parsed;
        ASSERT_TRUE (JsonText::parse (c.json, parsed).wasOk()) << c.json;
        EXPECT_EQ (parsed["n"].toString(), c.expected) << c.json;
    }

    // A project document saved by an older version (JUCE's escapes) opens with its paths intact.
    juce::var document;
    ASSERT_TRUE (LaunchpadData::parse (R"({"pages": [[{"type": 5, "filePath": "/x/Drums \ud83e\udd41/k.wav"}]]})", document).wasOk());
    EXPECT_EQ (document[IDs::pages][0][0][IDs::filePath].toString(), "/x/Drums " + drum + "/k.wav");
}
