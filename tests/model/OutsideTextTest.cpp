#include "model/OutsideText.h"
#include "common/TestSupport.h"

#include <gtest/gtest.h>

// Outside bytes become well-formed text: what the framework's string functions may then walk safely.
TEST (OutsideText, MalformedUtf8ReadsAsReplacementCharacters)
{
    const juce::String r = juce::String::fromUTF8 ("\xef\xbf\xbd");
    struct Case
    {
        std::string bytes;
        juce::String expected;
    };
    const Case cases[] = {
        { "plain", "plain" },
        { "Gr\xc3\xbc\xc3\x9f" "e \xf0\x9f\xa5\x81", juce::String::fromUTF8 ("Gr\xc3\xbc\xc3\x9f" "e \xf0\x9f\xa5\x81") },
        { "cut \xf0\x9f\xa5", "cut " + r + r + r },      // a sequence cut short by the end
        { "\xff\xfe" "a", r + r + "a" },                 // bytes that begin nothing
        { "\x80" "b", r + "b" },                         // a stray continuation byte
        { "\xc0\xaf", r + r },                           // an overlong '/'
        { "\xed\xa0\x80", r + r + r },                   // a surrogate
        { "\xf4\x90\x80\x80", r + r + r + r },           // above U+10FFFF
        { std::string ("ab\0cd", 5), "ab" },             // the text ends at a zero byte
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.bytes);
        const auto text = OutsideText::fromUtf8 (c.bytes.data(), c.bytes.size());
        EXPECT_EQ (text, c.expected);
        EXPECT_TRUE (juce::CharPointer_UTF8::isValidString (text.toRawUTF8(), (int) text.getNumBytesAsUTF8()));
    }
}

TEST (OutsideText, FilesInEveryEncoding)
{
    vbtest::TempFolder temp;
    const auto file = temp / "text.ini";
    struct Case
    {
        std::string bytes;
        juce::String expected;
    };
    const Case cases[] = {
        { "\xef\xbb\xbftheme=Dark", "theme=Dark" },                                // UTF-8 byte-order mark
        { std::string ("\xff\xfet\0=\0\xfc\0", 8), juce::String::fromUTF8 ("t=\xc3\xbc") }, // UTF-16 LE
        { "x=\xe2\x82", "x=" + juce::String::fromUTF8 ("\xef\xbf\xbd\xef\xbf\xbd") },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.bytes);
        ASSERT_TRUE (file.replaceWithData (c.bytes.data(), c.bytes.size()));
        EXPECT_EQ (OutsideText::loadFile (file), c.expected);
    }
    EXPECT_EQ (OutsideText::loadFile (temp / "missing.ini"), "");
}
