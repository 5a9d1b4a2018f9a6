#pragma once

#include <juce_data_structures/juce_data_structures.h>

// Reads the processor's state text (the XML of the saveData tree) back into a tree, in time
// proportional to its length.
//
// The framework's XML reader appends every entity of an attribute to a string whose length it
// measures again each time, so a large project's "data" attribute (its document as JSON, full of
// &quot;) costs time growing with the square of its size: seconds for a full project. The "data"
// attribute is therefore cut out of the root element's tag and unescaped in one pass; the rest goes
// through the framework's reader. The result holds the properties the framework's reader finds in
// the text (the "data" property last).
// An invalid tree when the text is no XML, or XML nested deeper than outside text may be.
juce::ValueTree parseSaveData (const juce::String& text);

// The value of an XML attribute as written, its entities (named and numeric) replaced.
juce::String unescapeXmlAttribute (const juce::String& escaped);
