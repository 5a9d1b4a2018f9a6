/*
 * Cuts sample paths and names into folders, file names and words that can be matched whatever
 * their case or punctuation. The character tests answer ASCII directly and ask one process-wide
 * Unicode table for the rest; lowering, trimming, case-blind replacement and the loop word search
 * are built on them. Both path separators count alike throughout. The functions share no state but
 * that table, which stays unchanged once built.
 */
#include "samples/SampleNameText.h"

#include <climits>
#include <locale.h>
#include <vector>
#include <wctype.h>

namespace samplename
{
namespace
{
// A character table of Unicode's classes and case mappings, independent of the process's locale.
struct UnicodeTable
{
    // The names are tried in order and the first one the system has is kept. When none exists,
    // locale stays null and each user of the table has a fallback of its own.
    UnicodeTable()
    {
        for (auto* name : { "C.UTF-8", "C.utf8", "en_US.UTF-8" })
            if ((locale = newlocale (LC_CTYPE_MASK, name, (locale_t) nullptr)) != (locale_t) nullptr)
                break;
        // A class belongs to one locale. A result of 0 means that the locale has no such class,
        // which isLetterOrDigit tests before using it.
        if (locale != (locale_t) nullptr)
            combining = wctype_l ("combining", locale);
    }

    ~UnicodeTable()
    {
        if (locale != (locale_t) nullptr)
            freelocale (locale);
    }

    locale_t locale = (locale_t) nullptr;
    wctype_t combining = 0;
};

const UnicodeTable& unicode()
{
    static const UnicodeTable table;
    return table;
}
} // namespace

bool isLetterOrDigit (juce::juce_wchar c) noexcept
{
    if (c < 0x80)
        return isAsciiLetter (c) || isAsciiDigit (c);
    const auto& u = unicode();
    // Without any UTF-8 table every character beyond ASCII and its punctuation counts as a letter.
    if (u.locale == (locale_t) nullptr)
        return c > 0xbf;
    return iswalnum_l ((wint_t) c, u.locale) != 0 || (u.combining != 0 && iswctype_l ((wint_t) c, u.combining, u.locale) != 0);
}

bool isWhitespace (juce::juce_wchar c) noexcept
{
    if (c < 0x80)
        return c == ' ' || (c >= 0x09 && c <= 0x0d);
    const auto& u = unicode();
    return u.locale != (locale_t) nullptr && iswspace_l ((wint_t) c, u.locale) != 0;
}

juce::juce_wchar toLower (juce::juce_wchar c) noexcept
{
    if (c < 0x80)
        return isAsciiCapital (c) ? c + ('a' - 'A') : c;
    const auto& u = unicode();
    return u.locale != (locale_t) nullptr ? (juce::juce_wchar) towlower_l ((wint_t) c, u.locale) : c;
}

juce::String toLowerCase (const juce::String& text)
{
    // One character goes in for each one read, which replaceIgnoringCase relies on for its
    // positions. The closing 0 is needed because the UTF-32 pointer carries no length.
    std::vector<juce::juce_wchar> lowered;
    lowered.reserve ((size_t) text.length() + 1);
    for (auto p = text.getCharPointer(); ! p.isEmpty();)
        lowered.push_back (toLower (p.getAndAdvance()));
    lowered.push_back (0);
    return juce::String (juce::CharPointer_UTF32 (lowered.data()));
}

juce::String replaceIgnoringCase (const juce::String& text, const juce::String& word, const juce::String& replacement)
{
    if (word.isEmpty())
        return text;

    // Compared character by character on the lower-cased forms; a character and its lower case are
    // one character each, so positions in the two forms agree.
    const auto lowerText = toLowerCase (text);
    const auto lowerWord = toLowerCase (word);
    juce::String result;
    int copiedUpTo = 0;
    // Matches do not overlap: in "aaa" the word "aa" is found at 0, the search resumes at 2 and
    // the last "a" is copied as it stands.
    for (int at = lowerText.indexOf (lowerWord); at >= 0; at = lowerText.indexOf (at + lowerWord.length(), lowerWord))
    {
        result << text.substring (copiedUpTo, at) << replacement;
        copiedUpTo = at + lowerWord.length();
    }
    return copiedUpTo == 0 ? text : result + text.substring (copiedUpTo);
}

juce::String trimWhitespace (const juce::String& text)
{
    int start = 0, end = text.length();
    while (start < end && isWhitespace (text[start]))
        ++start;
    while (end > start && isWhitespace (text[end - 1]))
        --end;
    return text.substring (start, end);
}
bool isPathSeparator (juce::juce_wchar c) noexcept { return c == '\\' || c == '/'; }
bool isAsciiDigit (juce::juce_wchar c) noexcept { return c >= '0' && c <= '9'; }
bool isAsciiCapital (juce::juce_wchar c) noexcept { return c >= 'A' && c <= 'Z'; }
bool isAsciiLetter (juce::juce_wchar c) noexcept { return isAsciiCapital (c) || (c >= 'a' && c <= 'z'); }

bool isAsciiDigits (const juce::String& text)
{
    if (text.isEmpty())
        return false;

    for (auto p = text.getCharPointer(); ! p.isEmpty();)
        if (! isAsciiDigit (p.getAndAdvance()))
            return false;

    return true;
}

int digitsValue (const juce::String& digits)
{
    // The value is at most INT_MAX before each step, so the step itself fits in 64 bits. The text
    // must hold digits only; an empty one gives 0.
    juce::int64 value = 0;

    for (auto p = digits.getCharPointer(); ! p.isEmpty();)
    {
        value = value * 10 + (juce::int64) (p.getAndAdvance() - '0');
        if (value > INT_MAX)
            return INT_MAX;
    }

    return (int) value;
}

int lastSeparatorIndex (const juce::String& text)
{
    return juce::jmax (text.lastIndexOfChar ('\\'), text.lastIndexOfChar ('/'));
}

static int firstSeparatorIndex (const juce::String& text)
{
    return text.indexOfAnyOf ("\\/");
}

juce::String fileNameOf (const juce::String& path)
{
    return path.substring (lastSeparatorIndex (path) + 1);
}

juce::String removeExtension (const juce::String& text)
{
    return text.upToLastOccurrenceOf (".", false, false);
}

juce::String foldDoubleUnderscores (juce::String text, int passes)
{
    for (int i = 0; i < passes; ++i)
        text = text.replace ("__", "_");

    return text;
}

juce::String normaliseSeparators (const juce::String& text)
{
    auto result = text;

    // Marks have no case, so a plain replacement is the replacement in any case.
    for (auto* mark : { " ", "-", ".", "(", ")", "[", "]", ":", ";", ",", "!", "?", "'" })
        result = result.replace (mark, "_");

    // The longer run goes first: " - " gives three underscores, folded at once. Four become two
    // and then one; five become three and then two.
    return result.replace ("___", "_").replace ("__", "_");
}

juce::StringArray splitCamelCase (const juce::String& text)
{
    juce::StringArray pieces;
    juce::String piece;
    int pieceLength = 0;
    juce::juce_wchar previous = 0;

    for (auto p = text.getCharPointer(); ! p.isEmpty();)
    {
        const auto c = p.getAndAdvance();

        // A cut needs a piece of at least two characters and a non-capital before the capital:
        // "808Kick" gives 808 and Kick, while "BDKick" stays whole.
        if (isAsciiCapital (c) && ! isAsciiCapital (previous) && pieceLength >= 2)
        {
            pieces.add (piece);
            piece.clear();
            pieceLength = 0;
        }

        piece += c;
        ++pieceLength;
        previous = c;
    }

    pieces.add (piece);
    return pieces;
}

juce::StringArray folderNames (const juce::String& path)
{
    const auto folderPart = path.substring (0, juce::jmax (0, lastSeparatorIndex (path)));
    const auto firstSeparator = firstSeparatorIndex (folderPart);

    juce::StringArray names;
    if (lastSeparatorIndex (path) < 0 || firstSeparator < 0)
        return names;

    juce::StringArray parts;
    parts.addTokens (folderPart.substring (firstSeparator + 1), "\\/", "");

    // Only names that are kept count towards the three, so the empty parts left by doubled
    // separators take no place. C:\Lib\Drums\Kicks\x.wav gives Kicks, Drums, Lib.
    for (int i = parts.size(); --i >= 0 && names.size() < 3;)
    {
        auto name = normaliseSeparators (parts[i]);
        if (name.isNotEmpty())
            names.add (name);
    }

    return names;
}

juce::String parentFolderText (const juce::String& path)
{
    const auto folderEnd = lastSeparatorIndex (path);
    if (folderEnd < 0)
        return {};

    const auto folderPart = path.substring (0, folderEnd);
    const auto parentStart = lastSeparatorIndex (folderPart);
    if (parentStart < 0)
        return folderPart;

    const auto parent = folderPart.substring (parentStart + 1);
    const auto rest = folderPart.substring (0, parentStart);
    const auto grandparentStart = lastSeparatorIndex (rest);
    // For /Kicks/x.wav the rest is the empty text before the first slash, and that is what is
    // returned.
    if (grandparentStart < 0)
        return rest;

    return rest.substring (grandparentStart + 1) + "_" + parent;
}

bool hasLoopWord (const juce::String& text)
{
    const auto words = toLowerCase (text).replaceCharacters ("-_.", "   ");
    auto isWordChar = [] (juce::juce_wchar c) { return isLetterOrDigit (c); };

    // A rejected hit does not end the search: in "looper_loop" the first is followed by a letter
    // and the second one counts.
    for (int i = words.indexOf ("loop"); i >= 0; i = words.indexOf (i + 1, "loop"))
    {
        if (i > 0 && isWordChar (words[i - 1]))
            continue;

        // Reading the place just past the last character gives 0, which is no word character, so a
        // word at the very end passes. The place after an "s" is read only when that "s" is there,
        // which keeps the index within the text.
        const auto after = words[i + 4];
        if (! isWordChar (after))
            return true;
        if (after == 's' && ! isWordChar (words[i + 5]))
            return true;
    }

    return false;
}
} // namespace samplename
