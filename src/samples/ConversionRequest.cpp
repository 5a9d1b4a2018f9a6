/*
 * Reads a box's conversion settings into plain values and answers which steps they ask for.
 * fromBox records presence apart from value, and the other methods combine the two, so a default
 * is not mistaken for a request.
 */
#include "samples/ConversionRequest.h"

ConversionRequest ConversionRequest::fromBox (const juce::var& box)
{
    ConversionRequest r;
    auto* object = box.getDynamicObject();
    if (object == nullptr)
        return r;

    // hasProperty is false for a property whose value is a method.
    auto read = [object] (const char* name, bool& present) -> juce::var
    {
        const juce::Identifier id (name);
        present = object->hasProperty (id);
        return present ? object->getProperty (id) : juce::var();
    };

    // The initialiser runs before the condition, so the flag is already set when tested. A null
    // value counts as present and reads as 0.
    if (auto v = read ("tempoRatio", r.hasTempoRatio); r.hasTempoRatio)
        r.tempoRatio = (double) v;
    if (auto v = read ("transpose", r.hasTranspose); r.hasTranspose)
        r.transpose = (double) v;
    if (auto v = read ("stretch", r.hasStretch); r.hasStretch)
        r.stretch = (double) v;
    if (auto v = read ("lpf", r.hasLpf); r.hasLpf)
    {
        // A cut-off of 440.6 is kept as 440 here and as 440.6 in lpfHz.
        r.lpf = (int) v;
        r.lpfHz = (float) (double) v;
    }
    if (auto v = read ("hpf", r.hasHpf); r.hasHpf)
    {
        r.hpf = (int) v;
        r.hpfHz = (float) (double) v;
    }
    return r;
}

bool ConversionRequest::wantsTimeStretch() const
{
    // A transpose alone passes, since tempoRatio then keeps its default of 1; a tempoRatio of 0
    // cancels the transposition as well.
    return (hasTranspose || hasTempoRatio) && isUsableFactor (tempoRatio);
}

bool ConversionRequest::wantsSpeedChange() const
{
    return hasStretch && isUsableFactor (stretch);
}

int ConversionRequest::filterMode() const
{
    if (hasLpf && hasHpf)
    {
        if (hpf == lpf)
            return 0;
        // hpf 200 with lpf 2000 keeps the band between them (3); swapped, that band is removed
        // (4).
        return hpf < lpf ? 3 : 4;
    }
    if (hasLpf)
        return 1;
    if (hasHpf)
        return 2;
    return 0;
}
