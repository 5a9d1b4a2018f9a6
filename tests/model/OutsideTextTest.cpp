#include "model/OutsideText.h"
#include "beats/BeatLibrary.h"
#include "common/TestSupport.h"
#include "engine/SaveDataText.h"
#include "mediaexplorer/MediaFolders.h"
#include "model/Context.h"
#include "model/JsonText.h"
#include "model/LaunchpadData.h"
#include "project/WebRequest.h"
#include "samples/SampleMetadata.h"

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

TEST (OutsideText, FileBytesInEveryEncoding)
{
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
        EXPECT_EQ (OutsideText::fromFileBytes (juce::MemoryBlock (c.bytes.data(), c.bytes.size())), c.expected);
    }
    EXPECT_EQ (OutsideText::fromFileBytes ({}), "");
}

namespace
{
juce::String repeated (const char* text, int times)
{
    return juce::String::repeatedString (text, times);
}
} // namespace

// The nesting the scan finds is the nesting the framework's reader would reach: brackets and tags
// inside strings, comments, CDATA sections and attribute values do not count, and nothing the reader
// would take as structure hides from the scan. -1: refused whatever the limit.
TEST (OutsideText, NestingIsCountedAsTheFrameworksReadersReadTheText)
{
    using OutsideText::Markup;
    struct Case
    {
        Markup markup;
        juce::String text;
        int depth;
    };
    const Case cases[] = {
        { Markup::json, R"({"a": [1, {"b": []}], "c": {}})", 4 },
        { Markup::json, R"(["[[[", "{{{", "\"[[", "\\", '[[', '\'{{'])", 1 },
        { Markup::json, R"(["\\", [[]]])", 3 },                         // an escaped backslash ends no string early
        { Markup::json, R"(['"', [[]], "'"])", 3 },                     // a double quote inside a single-quoted string
        { Markup::json, R"([-", [[[]]], "])", 4 },                      // the reader takes the quote as a digit
        { Markup::json, "{} " + repeated ("[", 100), 1 },               // the reader stops after the first value
        { Markup::json, "x " + repeated ("[", 100), 0 },                // and refuses text that starts with none
        { Markup::json, "  " + repeated ("[", 5), 5 },                  // a cut text nests as far as it goes
        { Markup::xml, R"(<?xml version="1.0"?><!-- <a><a> --><r a="<b><b>" b='/>'><![CDATA[<c><c>]]>)"
                       R"(<d/><e>&amp;&#60;&#x3c;&name;</e><?pi <f><f>?></r><after><after>)", 2 },
        { Markup::xml, "<r><a></b><a><a/></a></r>", 3 },                // a close tag ends the element, whatever its name
        { Markup::xml, "<r>" + repeated ("<a>", 10), 11 },
        { Markup::xml, "no element", 0 },
        { Markup::xml, R"(<!DOCTYPE r [<!ENTITY e "<a><a><a>">]><r>&e;</r>)", -1 }, // entities expand to elements
        { Markup::xml, R"(<r a="&x"><q x="; ><a><a><a>"/></r>)", -1 },  // the reader would look for ';' past the quote
        { Markup::xml, "<r a=b><a><a></a></a></r>", -1 },                // an unquoted value ends the element early
        { Markup::xml, "<r>&#1234567890123;<a/></r>", -1 },
        { Markup::xml, R"(<r a="&#x"><q b="><a><a>"/></r>)", -1 },     // the reader takes the quote after "&#x" with it
        { Markup::xml, R"(<r a="&#;"><a/></r>)", 2 },                    // "&#" alone is read in place
        { Markup::xml, "<r><!x><a/></r>", -1 },
        { Markup::xml, "<r>< a/></r>", -1 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text.substring (0, 120));
        if (c.depth < 0)
        {
            EXPECT_TRUE (OutsideText::checkNesting (c.text, c.markup, 1000).failed());
            continue;
        }
        EXPECT_TRUE (OutsideText::checkNesting (c.text, c.markup, c.depth).wasOk());
        if (c.depth > 0)
            EXPECT_EQ (OutsideText::checkNesting (c.text, c.markup, c.depth - 1).getErrorMessage(),
                       "the text nests deeper than " + juce::String (c.depth - 1) + " levels");
    }
}

// Every reader of outside JSON or XML takes the deepest document its limit allows and refuses one
// level more, and text nested far deeper (a few hundred bytes in a compressed project file) only
// gets its error: before the check it ran the reading thread out of stack.
TEST (OutsideText, EveryReaderRefusesTextNestedDeeperThanItsLimit)
{
    vbtest::TempFolder home;
    auto nestedJson = [] (const juce::String& head, int depth, const juce::String& tail)
    {
        // head opens the first level and tail closes it; the rest are arrays inside.
        return head + repeated ("[", depth - 1) + repeated ("]", depth - 1) + tail;
    };
    struct Reader
    {
        const char* name;
        int limit;
        std::function<juce::String (int depth)> make;
        std::function<bool (const juce::String&)> reads;
    };
    const Reader readers[] = {
        { "project document", OutsideText::maxNesting,
          [&] (int d) { return nestedJson (R"({"pages": [], "x": )", d, "}"); },
          [] (const juce::String& text) { juce::var document; return LaunchpadData::parse (text, document).wasOk(); } },
        { "host state or project entry", OutsideText::maxNesting,
          [] (int d) { return "<saveData version=\"1\">" + repeated ("<a>", d - 1) + repeated ("</a>", d - 1) + "</saveData>"; },
          [] (const juce::String& text) { return parseSaveData (text).isValid(); } },
        { "user beats file", OutsideText::maxNesting,
          [&] (int d) { return nestedJson (R"({"beats": [], "x": )", d, "}"); },
          [&] (const juce::String& text)
          {
              Context context (home.get());
              context.appSettings.appDataFolder.getChildFile (BeatLibrary::userFileName).replaceWithText (text);
              return BeatLibrary (context).getLoadError().isEmpty();
          } },
        { "box description in an audio file", OutsideText::maxNesting,
          [&] (int d) { return nestedJson (R"({"name": "Kick", "x": )", d, "}"); },
          [] (const juce::String& text) { return parseMetadataJson (text).isObject(); } },
        { "media folders in config.ini", OutsideText::maxNesting,
          [&] (int d) { return nestedJson (R"(["/samples", )", d, "]"); },
          [] (const juce::String& text) { return mediafolders::decode (text).contains ("/samples"); } },
        { "update reply", WebRequest::maxReplyNesting,
          [&] (int d) { return nestedJson (R"({"versionNo": 2, "x": )", d, "}"); },
          [] (const juce::String& text) { juce::var json; return WebRequest::parseReply (text, json).isEmpty(); } },
    };
    for (const auto& r : readers)
    {
        SCOPED_TRACE (r.name);
        EXPECT_TRUE (r.reads (r.make (r.limit)));
        EXPECT_FALSE (r.reads (r.make (r.limit + 1)));
        EXPECT_FALSE (r.reads (r.make (300000)));
    }
}

// The deepest text a reader takes is read in a few kilobytes of stack: a host may call in on a
// thread with a small one.
TEST (OutsideText, TheDeepestAcceptedTextsAreReadOnASmallStack)
{
    const auto json = "{\"x\": " + repeated ("[", OutsideText::maxNesting - 1) + repeated ("]", OutsideText::maxNesting - 1) + "}";
    const auto xml = "<saveData>" + repeated ("<a>", OutsideText::maxNesting - 1) + repeated ("</a>", OutsideText::maxNesting - 1) + "</saveData>";
    struct Reading : juce::Thread
    {
        Reading (const juce::String& j, const juce::String& x) : juce::Thread ("small stack", 256 * 1024), json (j), xml (x) {}
        void run() override
        {
            juce::var value;
            jsonRead = JsonText::parse (json, value).wasOk() && JsonText::write (value, true).isNotEmpty();
            xmlRead = parseSaveData (xml).isValid();
        }
        juce::String json, xml;
        bool jsonRead = false, xmlRead = false;
    } reading (json, xml);
    ASSERT_TRUE (reading.startThread());
    ASSERT_TRUE (reading.waitForThreadToExit (20000));
    EXPECT_TRUE (reading.jsonRead);
    EXPECT_TRUE (reading.xmlRead);
}
