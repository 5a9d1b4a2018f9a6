/*
 * These tests hold the project signature to its format: 20 decimal digits computed from a key and
 * a text and appended to that text. computeSignature makes the digits, verifySignature takes text
 * and digits joined as one string, and stripSignature cuts them off again. The first tests sign
 * with fixed keys, so they do not depend on the environment; the last one changes the signing key
 * variable within small scopes and checks which key loadSigningKey and a new Context pick up.
 */
#include "common/TestSupport.h"
#include "model/Context.h"
#include "model/ProjectSignature.h"
#include <gtest/gtest.h>
#include <cstdlib>

namespace
{
const juce::String builtInKey { "Velbrook-vbk-sig-2024" };

// Sets an environment variable for one scope and puts the old state back afterwards.
class ScopedEnvironment
{
public:
    // Keeps the pointer n, not a copy of the name, so the string must outlive the object; the
    // tests pass literals. A null value unsets the variable, while "" sets it to an empty text.
    ScopedEnvironment (const char* n, const char* value) : name (n)
    {
        // Copied into a std::string before the variable changes, because setenv or unsetenv may
        // invalidate the pointer getenv returned.
        if (const char* old = std::getenv (name))
            previous = old;
        // Tells a variable that was set to "" from one that was not set: previous is empty in both
        // cases, but the destructor must restore them differently.
        hadValue = std::getenv (name) != nullptr;
        if (value != nullptr)
            setenv (name, value, 1);
        else
            unsetenv (name);
    }

    ~ScopedEnvironment()
    {
        if (hadValue)
            setenv (name, previous.c_str(), 1);
        else
            unsetenv (name);
    }

private:
    const char* name;
    std::string previous;
    bool hadValue = false;
};
} // namespace

TEST (ProjectSignature, KnownValues)
{
    struct Case { juce::String key, text, signature; };
    // Shorter hashes are filled up with zeros on the right: U+00E9 under an empty key hashes to
    // 233, which becomes "233" and 17 zeros.
    const Case cases[] = {
        // Pinned: a project signed by this key today must verify in every later version.
        { builtInKey, "{\"name\":\"Demo\"}", "90002274621897081730" },  // 19-digit hash, one '0' appended
        { builtInKey, "", "96673789756114424810" },
        { "", "", "00000000000000000000" },                            // hash 0
        { "", "~~~~~~~~~~", "10055179285844906948" },                  // 20-digit hash: nothing appended
        // Counted by code points: U+00E9 adds 233 once, not the two bytes of its UTF-8 form.
        { "", juce::String (juce::CharPointer_UTF8 ("\xc3\xa9")), "23300000000000000000" },
        { "key", juce::String (juce::CharPointer_UTF8 ("Gr\xc3\xbc\xc3\x9f" "e \xe2\x99\xaa")), "51263903150172747920" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        const auto signature = computeSignature (c.key, c.text);
        EXPECT_EQ (signature, c.signature);
        EXPECT_EQ (signature.length(), 20);
        // containsOnly is also true for an empty string, so the length check before it is needed
        // as well.
        EXPECT_TRUE (signature.containsOnly ("0123456789"));
        EXPECT_TRUE (verifySignature (c.key, c.text + signature));
    }
}

TEST (ProjectSignature, VerifyingCatchesChangedTextsAndKeys)
{
    // The accented letter is one character but two bytes. length() counts characters, so the loop
    // below starts exactly at the first digit of the signature.
    const juce::String body = juce::String (juce::CharPointer_UTF8 ("<saveData data=\"{}\" name=\"Caf\xc3\xa9\"/>"));
    const auto signed_ = body + computeSignature (builtInKey, body);
    ASSERT_TRUE (verifySignature (builtInKey, signed_));

    // One digit of the signature changed, each in turn.
    for (int i = body.length(); i < signed_.length(); ++i)
    {
        auto damaged = signed_;
        const auto digit = damaged[i];
        // The replacement is another digit in every case (9 becomes 0, 4 becomes 5), so the check
        // has to fail on the value and not on the format.
        damaged = damaged.replaceSection (i, 1, juce::String::charToString (digit == '9' ? '0' : (juce::juce_wchar) (digit + 1)));
        EXPECT_FALSE (verifySignature (builtInKey, damaged)) << i;
    }
    EXPECT_FALSE (verifySignature (builtInKey, body + computeSignature (builtInKey, body + " ")));
    EXPECT_FALSE (verifySignature (builtInKey, "x" + signed_));
    EXPECT_FALSE (verifySignature ("another key of 21 char", signed_));
    EXPECT_FALSE (verifySignature (builtInKey, body));
}

TEST (ProjectSignature, ShortTextsAndStripping)
{
    const auto ofEmpty = computeSignature (builtInKey, {});
    EXPECT_FALSE (verifySignature (builtInKey, ofEmpty.substring (1)));          // 19 characters
    EXPECT_FALSE (verifySignature (builtInKey, {}));
    EXPECT_TRUE (verifySignature (builtInKey, ofEmpty));                         // 20: the empty text's own
    EXPECT_FALSE (verifySignature (builtInKey, "12345678901234567890"));

    struct Case { juce::String text, stripped; };
    const Case cases[] = {
        { "abcde" + ofEmpty, "abcde" },        // 25 characters
        { "twelve chars", "" },                // fewer than 20
        { ofEmpty, "" },                       // exactly 20
        { "", "" },
        { juce::String (juce::CharPointer_UTF8 ("\xc3\xa9\xe2\x99\xaa")) + ofEmpty,
          juce::String (juce::CharPointer_UTF8 ("\xc3\xa9\xe2\x99\xaa")) }, // characters, not bytes
    };
    for (const auto& c : cases)
    {
        // stripSignature works in place and gets no key, so it cuts 20 characters without
        // verifying them. The copy is needed because the cases are const.
        auto text = c.text;
        stripSignature (text);
        EXPECT_EQ (text, c.stripped) << c.text;
    }
}

TEST (ProjectSignature, TheKeyComesFromTheEnvironmentWhenSet)
{
    vbtest::TempFolder temp;
    {
        ScopedEnvironment env ("VELBROOK_SIGNING_KEY", nullptr);
        EXPECT_EQ (loadSigningKey(), builtInKey);
        EXPECT_EQ (Context (temp.get()).signingKey, builtInKey);
    }
    {
        // A variable that is set but empty counts like one that is not set.
        ScopedEnvironment env ("VELBROOK_SIGNING_KEY", "");
        EXPECT_EQ (loadSigningKey(), builtInKey);
    }
    {
        ScopedEnvironment env ("VELBROOK_SIGNING_KEY", "a key of our own");
        EXPECT_EQ (Context (temp.get()).signingKey, "a key of our own");
    }
}
