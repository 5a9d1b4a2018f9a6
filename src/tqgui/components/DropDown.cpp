#include "tqgui/components/DropDown.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace tq::dropdown
{
juce::Component* findEditor (juce::Component& component)
{
    if (auto* editor = dynamic_cast<juce::AudioProcessorEditor*> (&component))
        return editor;
    return component.findParentComponentOfClass<juce::AudioProcessorEditor>();
}

bool findPlaceBelow (juce::Component& widget, juce::Component::SafePointer<WidgetOverlay>& overlay, juce::Point<float>& below)
{
    auto* editor = findEditor (widget);
    if (editor == nullptr)
        return false;
    auto* found = findWidgetOverlay (widget);
    if (found == nullptr)
        return false;
    overlay = found;
    below = editor->getLocalPoint (&widget, juce::Point<int> (0, widget.getHeight())).toFloat();
    return true;
}
} // namespace tq::dropdown
