/*
 * Applies a set of edited box properties to the selected grid boxes. Each change carries a set
 * flag and a value, and properties whose flag is off stay as they are in the box. takeFinalTexts
 * checks the two typed texts and records them as changes; applyTo then takes an undo snapshot,
 * walks the selection, writes what the box's type accepts, updates voices through the loader and
 * announces the result once.
 */
#include "dialogs/EditBoxChanges.h"

#include "launchpad/BoxEditorActions.h"
#include "model/Context.h"
#include "model/Identifiers.h"
#include "samples/SampleCodes.h"
#include "samples/SampleLoader.h"

namespace
{
constexpr int boxesPerPage = 64;
constexpr int highestBoxNo = 512;
constexpr int loopType = 6;
constexpr int sampleType = 5;
} // namespace

// A change field missing from this list would not count as an edit, so a new one has to be added
// here as well as in applyTo.
bool EditBoxChanges::any() const
{
    return icon.set || color.set || out.set || vol.set || pan.set || group.set || length.set || obpm.set || loop.set
           || choke.set || enableVel.set || off.set || instrument.set || key.set;
}

juce::String normaliseChokeText (const juce::String& text)
{
    // Blanks around numbers and empty entries go: " 3, ,5," becomes "3,5".
    juce::StringArray tokens;
    tokens.addTokens (text, ",", "\"");
    tokens.trim();
    tokens.removeEmptyStrings();
    return tokens.joinIntoString (",");
}

// Empty text is a valid, empty list. On false, boxNumbers still holds the numbers before the bad
// one: "4,600" leaves 4. Order and duplicates are kept.
bool parseChokeList (const juce::String& text, juce::Array<int>& boxNumbers)
{
    boxNumbers.clear();
    juce::StringArray tokens;
    tokens.addTokens (normaliseChokeText (text), ",", "\"");
    tokens.removeEmptyStrings();
    for (const auto& token : tokens)
    {
        // Whole numbers only: "3x" or "1e2" would otherwise read as some other box.
        if (! token.containsOnly ("0123456789") || token.length() > 3)
            return false;
        const int n = token.getIntValue();
        if (n < 1 || n > highestBoxNo)
            return false;
        boxNumbers.add (n);
    }
    return true;
}

juce::String EditBoxChanges::takeFinalTexts (const juce::String& obpmText, const juce::String& obpmTextAtReset,
                                             const juce::String& chokeText, const juce::String& chokeTextAtReset,
                                             bool chokeFieldEdited)
{
    const auto tempo = obpmText.trim();
    // A cleared tempo counts as no edit, whereas clearing a choke text that wasn't empty before is
    // an edit and empties the list.
    const bool tempoEdited = tempo != obpmTextAtReset.trim() && tempo.isNotEmpty();
    if (tempoEdited && (! tempo.containsOnly ("0123456789") || tempo.length() > 3 || tempo.getIntValue() <= 0))
        return "Original tempo must be a whole number above 0.";

    const auto choke = normaliseChokeText (chokeText);
    const bool chokeEdited = chokeFieldEdited || choke != normaliseChokeText (chokeTextAtReset);
    juce::Array<int> numbers;
    if (chokeEdited && ! parseChokeList (choke, numbers))
        return "Choke samples must be box numbers from 1 to 512, separated by commas.";

    // Both texts have been checked by now, so an error return records neither.
    if (tempoEdited)
        obpm.record (tempo.getIntValue());
    if (chokeEdited)
        this->choke.record (choke);
    return {};
}

juce::String renameForKeyChange (const juce::String& name, int oldKey, int newKey)
{
    const auto oldName = getKeyName (oldKey);
    // The key is matched with a blank on each side, so one at the very end of the name is left
    // alone. With keys named "Am" and "C", "Pad Am 90" becomes "Pad C 90"; a new key of 0 gives
    // "Pad 90". A changed name is cut to 12 characters.
    const auto pattern = " " + oldName + " ";
    if (oldName.isEmpty() || ! name.contains (pattern))
        return name;
    const auto newName = getKeyName (newKey);
    const auto replacement = newKey != 0 && newName.isNotEmpty() ? " " + newName + " " : juce::String (" ");
    return name.replace (pattern, replacement).trimEnd().substring (0, 12);
}

bool EditBoxChanges::applyTo (Context& context, SampleLoader* loader) const
{
    if (! context.hasSelection())
        return false;

    // Taken before the first write, because the loop changes the boxes in place.
    context.pushUndoSnapshot();
    const int pageNo = (int) context.settings.getProperty (IDs::pageNo, 0);

    for (int row = context.selectionTop; row <= context.selectionBottom; ++row)
        for (int column = context.selectionLeft; column <= context.selectionRight; ++column)
        {
            // With pageNo 1, row 2 and column 3 give index 19 and box number 84.
            const int index = row * 8 + column;
            if (pageNo < 0 || index < 0 || index >= boxesPerPage)
                continue;
            const int boxNo = pageNo * boxesPerPage + index + 1;
            if (boxNo > highestBoxNo)
                continue;
            auto* box = context.getBoxVar (boxNo).getDynamicObject();
            if (box == nullptr)
                continue;

            const int type = (int) box->getProperty (IDs::type);
            auto write = [box] (const juce::Identifier& id, const auto& change)
            {
                if (change.set)
                    box->setProperty (id, change.value);
            };
            write (IDs::icon, icon);
            write (IDs::color, color);
            write (IDs::out, out);
            write (IDs::vol, vol);
            write (IDs::pan, pan);
            write (IDs::instrument, instrument);

            if (key.set)
            {
                // The old key is read first, since the rename needs it. A new key of 0 means none:
                // the property is removed, not stored as 0.
                const auto oldKey = box->getProperty (IDs::key);
                if (! oldKey.isVoid() && (int) oldKey != 0 && (int) oldKey != key.value)
                    box->setProperty (IDs::name, renameForKeyChange (box->getProperty (IDs::name).toString(), (int) oldKey, key.value));
                if (key.value != 0)
                    box->setProperty (IDs::key, key.value);
                else if (! oldKey.isVoid())
                    box->removeProperty (IDs::key);
            }

            bool voiceChanged = vol.set || pan.set || out.set;
            if (type == loopType)
            {
                write (IDs::group, group);
                write (IDs::length, length);
                write (IDs::obpm, obpm);
                write (IDs::loop, loop);
            }
            else if (type == sampleType)
            {
                if (choke.set)
                {
                    juce::Array<int> numbers;
                    // The box stores an array of numbers, not the text; text recorded by
                    // takeFinalTexts has already passed this parse.
                    parseChokeList (choke.value, numbers);
                    juce::Array<juce::var> list;
                    for (int n : numbers)
                        list.add (n);
                    box->setProperty (IDs::choke, list);
                }
                write (IDs::enableVel, enableVel);
                write (IDs::off, off);
                voiceChanged = voiceChanged || enableVel.set;
            }
            else
            {
                // Other types get the new volume, pan and output stored, but no voice update.
                voiceChanged = false;
            }

            // A sounding voice follows at once, without reloading the file.
            if (voiceChanged && loader != nullptr)
            {
                // Read after the writes, so the loader gets the new values, and those that weren't
                // edited go along with their stored value or default.
                const auto& props = box->getProperties();
                loader->setVolumePan (boxNo, (int) props.getWithDefault (IDs::vol, 100), (int) props.getWithDefault (IDs::pan, 0),
                                      (int) props.getWithDefault (IDs::out, 0));
            }
        }

    BoxEditorActions::announceBoxesChanged (context);
    return true;
}
