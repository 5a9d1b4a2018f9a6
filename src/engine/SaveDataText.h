#pragma once

#include <juce_data_structures/juce_data_structures.h>

// Reads the processor's state text (the XML of the saveData tree) back into a tree, in time
// proportional to its length.
//
// The framework's XML reader appends every entity of an attribute to a string whose length it
// measures again each time, so a large project's "data" attribute (its document as JSON, full of
// &quot;) costs time growing with the square of its size: seconds for a full project, minutes for
// text made of entities. The "data" attribute (in either quote) is therefore cut out of the root
// element's start tag and unescaped in one pass; the rest goes through the framework's reader, and
// only when it holds few entities. The result holds the properties the framework's reader finds in
// the text (the "data" property last).
// An invalid tree when the text is no XML, XML nested deeper than outside text may be, or text the
// framework's reader would take too long over.
juce::ValueTree parseSaveData (const juce::String& text);

// Ok when a restore would install the state text (its signature already cut off): XML whose
// document, when it has one, the normaliser accepts; else the reason.
juce::Result checkSaveData (const juce::String& text);

// The value of an XML attribute as written, its entities (named and numeric) replaced.
juce::String unescapeXmlAttribute (const juce::String& escaped);
