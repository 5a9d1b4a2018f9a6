#pragma once

#include <juce_core/juce_core.h>

class Context;
class SampleLoader;

// What the Edit Box dialog writes to every box of the grid selection: only the properties the user
// touched, each a flag and its pending value. Message thread only.
struct EditBoxChanges
{
    template <typename T>
    struct Change
    {
        bool set = false;
        T value {};
        void record (T v) { set = true; value = std::move (v); }
    };

    Change<int> icon, color, out, vol, pan, group, length, obpm;
    Change<bool> loop;
    Change<juce::String> choke; // normalised comma list of box numbers
    Change<bool> enableVel, off;
    Change<int> instrument, key;

    bool any() const;

    // Takes the two typed fields as they stand when Apply is pressed (a field left as it was at the
    // opening changes nothing). A choke field the user edited counts even when it reads as at the
    // opening: emptied, it records an empty list. Returns the message that blocks Apply, or an empty
    // text: an original tempo that is not a whole number above 0, or a choke list with a token that
    // is not a box number from 1 to 512. Nothing is recorded when a message is returned.
    juce::String takeFinalTexts (const juce::String& obpmText, const juce::String& obpmTextAtReset,
                                 const juce::String& chokeText, const juce::String& chokeTextAtReset,
                                 bool chokeFieldEdited = false);

    // Writes the changes to the boxes of the selection on the shown page, after an undo snapshot,
    // moves the voices of sounding boxes at once (when a loader is given) and announces
    // boxesChanged. False, with nothing written, when there is no selection.
    bool applyTo (Context& context, SampleLoader* loader) const;
};

// The choke text split at "," (double quotes group a token), each token trimmed, empty ones dropped,
// joined with ",".
juce::String normaliseChokeText (const juce::String& text);

// The box numbers of a choke text, or false when a token is not a whole number from 1 to 512.
bool parseChokeList (const juce::String& text, juce::Array<int>& boxNumbers);

// A box name after its key changed from oldKey to newKey: the old key's name standing between two
// spaces becomes the new one's (a single space for no key), trailing blanks go and the name is cut
// to 12 characters. A name without the old key between spaces comes back unchanged.
juce::String renameForKeyChange (const juce::String& name, int oldKey, int newKey);
