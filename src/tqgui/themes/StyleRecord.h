#pragma once

#include <juce_graphics/juce_graphics.h>

// A style record is written as one table of rows F (type, member, default). The table declares the
// members with their defaults and gives the record a member list, from which equality and the
// theme dump are derived, so neither can miss a field that a later change adds to the table.
//
//     #define TQ_EXAMPLE_STYLE(F)  F (juce::String, name, "Example")  F (float, padding, 3.4f)
//     struct ExampleStyle { TQ_STYLE_RECORD (ExampleStyle, TQ_EXAMPLE_STYLE) };
//
// Records stay plain aggregates: copies share the reference-counted strings and fonts.

#define TQ_STYLE_DECLARE_MEMBER(type, member, initial) type member { initial };
#define TQ_STYLE_VISIT_MEMBER(type, member, initial) visit (#member, &Self::member);

#define TQ_STYLE_RECORD(Record, FIELDS)                                          \
    FIELDS (TQ_STYLE_DECLARE_MEMBER)                                             \
    template <typename Visitor>                                                  \
    static void visitMembers (Visitor&& visit)                                   \
    {                                                                            \
        using Self = Record;                                                     \
        FIELDS (TQ_STYLE_VISIT_MEMBER)                                           \
    }                                                                            \
    bool operator== (const Record& other) const { return tq::sameMembers (*this, other); } \
    bool operator!= (const Record& other) const { return ! (*this == other); }

namespace tq
{
// Field-by-field equality of any type that lists its members through a static visitMembers.
// Floats compare exactly: theme values are design constants, never results of arithmetic drift.
template <typename Record>
bool sameMembers (const Record& a, const Record& b)
{
    bool same = true;
    Record::visitMembers ([&] (const char*, auto member) { same = same && a.*member == b.*member; });
    return same;
}
} // namespace tq
