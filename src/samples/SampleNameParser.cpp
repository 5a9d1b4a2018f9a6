#include "samples/SampleNameParser.h"

#include "samples/InstrumentClassifier.h"
#include "samples/SampleNameText.h"

using namespace samplename;

SampleNameParser::SampleNameParser()
    : keyNames (KeywordTables::get().keyNames),
      keyAliases (KeywordTables::get().keyAliases),
      extensions (KeywordTables::get().extensions),
      classColors (KeywordTables::get().classColors),
      tables (KeywordTables::get())
{
}

//==============================================================================
double SampleNameParser::detectBpm (const juce::String& path, double lengthSeconds, int fileBpm, int defaultBpm) const
{
    return ::detectBpm (path, lengthSeconds, fileBpm, defaultBpm, limits);
}

int SampleNameParser::bpmFromName (const juce::String& path, int preferredBpm) const
{
    return ::bpmFromName (path, preferredBpm, limits);
}

double SampleNameParser::bpmFromLength (double lengthSeconds) const
{
    return ::bpmFromLength (lengthSeconds, limits);
}

int SampleNameParser::findBpmMarker (const juce::String& text, const juce::String& marker) const
{
    return ::findBpmMarker (text, marker, limits);
}

int SampleNameParser::classifyInstrument (const juce::String& text, bool hasTempo, bool hasKey) const
{
    return ::classifyInstrument (text, hasTempo, hasKey);
}

juce::String SampleNameParser::classAbbreviation (int instrumentClass) const { return tables.classAbbreviation (instrumentClass); }
int SampleNameParser::classIcon (int instrumentClass, const juce::String& key) const { return tables.classIcon (instrumentClass, key); }
int SampleNameParser::classGroup (int instrumentClass, const juce::String& key) const { return tables.classGroup (instrumentClass, key); }
int SampleNameParser::classColor (int instrumentClass) const { return tables.classColor (instrumentClass); }
juce::String SampleNameParser::canonicalKeyName (const juce::String& name) const { return tables.canonicalKeyName (name); }

//==============================================================================
juce::String SampleNameParser::removeWords (const juce::String& text, const juce::StringArray& words)
{
    auto result = text;

    // Plurals first, so "kicks" does not leave a stray "s" behind.
    for (auto& word : words)
        result = replaceIgnoringCase (replaceIgnoringCase (replaceIgnoringCase (result, word + "s", {}), word + "es", {}), word, {});

    result = foldDoubleUnderscores (result, 2);
    return result.endsWithChar ('_') ? result.dropLastCharacters (1) : result;
}

juce::String SampleNameParser::removeClassWords (const juce::String& text, int instrumentClass) const
{
    const auto& words = tables.classWords (instrumentClass);
    return words.isEmpty() ? text : removeWords (text, words);
}

juce::String SampleNameParser::findKeyName (const juce::String& text) const
{
    // A name stands "between underscores" exactly when it is a token with an underscore on each
    // side, so every piece but the first and the last is a candidate; the table order decides.
    juce::StringArray tokens;
    tokens.addTokens (text, "_", "");

    auto firstInTable = [&tokens] (const juce::HashMap<juce::String, int>& index)
    {
        int first = -1;
        for (int i = 1; i < tokens.size() - 1; ++i)
            if (index.contains (tokens[i]))
                if (auto position = index[tokens[i]]; first < 0 || position < first)
                    first = position;
        return first;
    };

    if (auto name = firstInTable (tables.keyNameIndex); name >= 0)
        return keyNames[name];

    if (auto alias = firstInTable (tables.keyAliasIndex); alias >= 0)
        return keyAliases[(size_t) alias].alias;

    return {};
}

static juce::String separateLettersFromDigits (const juce::String& text)
{
    juce::String result;
    juce::juce_wchar previous = 0;

    for (auto p = text.getCharPointer(); ! p.isEmpty();)
    {
        const auto c = p.getAndAdvance();
        if ((isAsciiLetter (previous) && isAsciiDigit (c)) || (isAsciiDigit (previous) && isAsciiLetter (c)))
            result << '_';

        result << c;
        previous = c;
    }

    return result;
}

static juce::String trimUnderscoresAndSpace (const juce::String& text)
{
    return trimWhitespace (text.trimCharactersAtStart ("_").trimCharactersAtEnd ("_"));
}

juce::String SampleNameParser::cleanWords (const juce::String& text, int tempo) const
{
    juce::String result;
    const auto tempoDigits = juce::String (tempo);

    if (tempo != 0 && text.contains (tempoDigits))
    {
        // The tempo and its unit go; the rest keeps its spelling.
        result = replaceIgnoringCase (text.replace (tempoDigits, {}), "bpm", {});
    }
    else
    {
        for (auto& piece : splitCamelCase (text))
            result << separateLettersFromDigits (trimUnderscoresAndSpace (piece)) << "_";

        result = trimUnderscoresAndSpace (result);
    }

    const auto open = result.indexOfChar ('(');
    const auto close = result.indexOfChar (')');
    if (open >= 0 && close > open)
        result = result.substring (0, open) + result.substring (close + 1);

    result = result.replaceCharacters (" -", "__");

    for (auto* word : { "loops", "loop", "media", "oneshot", "various" })
        result = replaceIgnoringCase (result, word, {});

    result = foldDoubleUnderscores (result, 3);

    for (auto& extension : extensions)
    {
        if (result.endsWith (extension))
        {
            result = result.dropLastCharacters (extension.length());
            break;
        }
    }

    if (result.endsWithChar ('_'))
        result = result.dropLastCharacters (1);
    if (result.startsWithChar ('_'))
        result = result.substring (1);

    return result;
}

//==============================================================================
namespace
{
// The label words left once the class words and keys are out, and the running number among them.
struct LabelWords
{
    juce::StringArray words;
    juce::String number = "0"; // decimal digits without leading zeros; kept as text so any length works
};

juce::String withoutLeadingZeros (const juce::String& digits)
{
    const auto stripped = digits.trimCharactersAtStart ("0");
    return stripped.isEmpty() ? juce::String ("0") : stripped;
}

LabelWords labelWords (const juce::String& text, const KeywordTables& tables)
{
    juce::StringArray tokens;
    tokens.addTokens (text, "_", "\"");

    LabelWords result;

    for (auto& token : tokens)
    {
        // Aliases are unique, so the first pair that spells a token is the only one.
        const auto word = tables.canonicalKeyName (token);
        if (word.isEmpty() || tables.isKeyName (word))
            continue;

        if (isAsciiDigits (word))
            result.number = withoutLeadingZeros (word);

        result.words.add (word);
    }

    // A leading running number ("01_Kick") reads better at the end.
    if (result.words.size() >= 2 && isAsciiDigits (result.words[0]))
        result.words.move (0, -1);

    // The number is shown once, at the end of the label, so its token and look-alikes go.
    for (int i = result.words.size(); --i >= 0;)
        if (result.words[i].startsWith (result.number))
            result.words.remove (i);

    return result;
}
} // namespace

SampleNameInfo SampleNameParser::analyse (const juce::String& path, int preferredBpm) const
{
    SampleNameInfo info;

    const auto base = removeExtension (fileNameOf (path)) + "_";
    const auto work = base.replaceCharacters (" -.", "___");

    // Tempo
    const auto nameBpm = bpmFromName (path, preferredBpm);
    const bool hasTempo = nameBpm > 0;
    info.bpm = nameBpm;

    if (nameBpm == 0 && base.containsChar ('.'))
        info.bpm = findMarkedBpm (toLowerCase (normaliseSeparators (base.replace (".", "_"))), limits);

    // Key: of two key names in the name the longer wins (Am7 over A).
    auto keyText = findKeyName (work);
    if (keyText.isNotEmpty())
    {
        info.key = canonicalKeyName (keyText);
        const auto second = findKeyName (work.replace ("_" + keyText + "_", "_"));
        if (second.length() > keyText.length())
        {
            keyText = second;
            info.key = canonicalKeyName (second);
        }
    }
    const bool hasKey = info.key.isNotEmpty();

    const auto rest = work.replace ("_" + keyText + "_", "_");
    const auto cleaned = cleanWords (rest, info.bpm);

    // Instrument class. Drums (1), percussion (12), music (42) and none (0) are weak: a folder may
    // refine them, but a weak folder class only fills in a missing one, and a file named as drums
    // never turns into a bass because it sits in a bass folder.
    auto cls = classifyInstrument (cleaned, hasTempo, hasKey);

    if (cls == 0 || cls == 1 || cls == 12)
    {
        for (auto& folder : folderNames (path))
        {
            if (folder.contains ("bass_vs_kick"))
                continue;

            const auto folderClass = classifyInstrument (folder, hasTempo, false);

            if (cls == 0)
            {
                if (folderClass != 0)
                {
                    cls = folderClass;
                    break;
                }
                continue;
            }

            const bool weak = folderClass == 0 || folderClass == 1 || folderClass == 12 || folderClass == 42;
            if (weak || (cls == 1 && folderClass == 17))
                continue;

            cls = folderClass;
            break;
        }
    }

    auto label = labelWords (removeClassWords (cleaned, cls), tables);

    if (cls == 0)
    {
        cls = classifyInstrument (cleanWords (parentFolderText (path), 0), hasTempo, false);
        if (cls == 0 && hasKey)
            cls = 42;
    }

    // Label: abbreviation, key, four letters of each word, and the number always shown at the end.
    juce::String text;
    if (auto abbreviation = classAbbreviation (cls); abbreviation.isNotEmpty())
        text << abbreviation << ' ';
    if (hasKey)
        text << info.key << ' ';
    for (auto& word : label.words)
        text << word.substring (0, 4) << ' ';

    const auto numberText = label.number != "0" ? " " + label.number : juce::String();
    info.label = trimWhitespace (text.substring (0, juce::jmax (0, maxLabelLength - numberText.length()))) + numberText;

    info.instrumentClass = cls;
    info.color = classColor (cls);
    info.icon = classIcon (cls, info.key);
    info.group = classGroup (cls, info.key);

    info.loop = hasTempo || hasLoopWord (base);
    for (auto& folder : folderNames (path))
        info.loop = info.loop || hasLoopWord (folder);

    return info;
}
