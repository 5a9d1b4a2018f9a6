#pragma once

#include <juce_core/juce_core.h>
#include <array>

// The two small code systems in which boxes store a sample's instrument type (box key "instrument")
// and musical key (box key "key"), and the digest that names converted samples. Constant tables
// and pure functions: safe on any thread.

struct InstrumentType
{
    int code;
    const char* name;
};

// The instrument types in the order the box editors list them. Codes 48 and 208 have no row.
extern const std::array<InstrumentType, 61> instrumentTypes;

// The name of an instrument code, or "" when the code has no row.
juce::String getInstrumentName (int instrumentCode);

// The instrument code of one of the file-name analyser's instrument classes (1 to 106); 0 ("Other")
// for any class without a code.
int mapInstrumentCode (int instrumentClass);

struct KeyTableRow
{
    int code;
    juce::String name;
};

// Key codes are a root number 1-17 (C, C#, Db, D, D#, Eb, E, F, F#, Gb, G, G#, Ab, A, A#, Bb, B:
// enharmonic spellings are distinct) plus 0 major, 20 minor ("m"), 40 seventh ("7") or 60 minor
// seventh ("m7"). Code 0 is no key. The 68 rows stand in code order.
const std::array<KeyTableRow, 68>& getKeyTable();

// The key table's name for a code; "" when no row has it.
juce::String getKeyName (int keyCode);

// The code of a canonical key name, compared exactly with the table's names; 0 when none equals it.
int getKeyCode (const juce::String& keyName);

// The code of a free key text ("Am", " Ebm ", "A min", "C#m7", "Dbmaj7"): always a major code 1-17,
// a minor code 21-37, or 0 when the text is empty or its root is not recognised (case matters).
int parseKeyName (const juce::String& text);

// SHA-256 of the text's UTF-8 bytes as 64 lower-case hexadecimal digits.
juce::String sha256Hex (const juce::String& text);
