/*
 * Walks up from a component to its plugin editor.
 */
#include "tqgui/components/DropDown.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace tq::dropdown
{
juce::Component* findEditor (juce::Component& component)
{
    // Tested separately because the parent search starts above the component.
    if (auto* editor = dynamic_cast<juce::AudioProcessorEditor*> (&component))
        return editor;
    return component.findParentComponentOfClass<juce::AudioProcessorEditor>();
}
} // namespace tq::dropdown
