#pragma once

#include <juce_core/juce_core.h>
#include <initializer_list>
#include <utility>

namespace vbtest
{
// A box description object holding the given properties, as boxes of the project document are.
inline juce::var box (std::initializer_list<std::pair<const char*, juce::var>> properties)
{
    auto* object = new juce::DynamicObject();
    for (auto& [name, value] : properties)
        object->setProperty (name, value);
    return juce::var (object);
}

// A property value that is a method: it never counts as present.
inline juce::var method()
{
    return juce::var (juce::var::NativeFunction ([] (const juce::var::NativeFunctionArgs&) { return juce::var(); }));
}
} // namespace vbtest
