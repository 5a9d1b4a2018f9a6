#include "launchpad/PositionComponent.h"
#include "tqgui/themes/Themes.h"

PositionComponent::PositionComponent (int y)
    : posY (y > 0 ? y : 0), okBtn (style.button, "OK", 140, 20, 30)
{
    setBounds (287, posY, panelWidth, panelHeight);

    addAndMakeVisible (okBtn);
    okBtn.setOnMouseUp ([this] (const juce::MouseEvent&) {
        if (onOk)
            onOk (posX, posY, posW, posH);
    });

    const struct { juce::TextEditor* field; int* value; int x, y; } fields[] {
        { &xField, &posX, 22, 5 }, { &yField, &posY, 90, 5 }, { &wField, &posW, 22, 35 }, { &hField, &posH, 90, 35 }
    };
    for (const auto& f : fields)
    {
        auto& field = *f.field;
        addAndMakeVisible (field);
        field.setFont (style.textEditor.font.withHeight (style.textEditor.fontSize));
        field.setColour (juce::TextEditor::textColourId, style.textEditor.text);
        field.setInputRestrictions (4, "0123456789");
        field.setBounds (f.x, f.y, 45, 25);
        field.onTextChange = [&field, value = f.value] { *value = field.getText().getIntValue(); };
    }
    parentHierarchyChanged();
}

void PositionComponent::parentHierarchyChanged()
{
    for (auto* field : { &xField, &yField, &wField, &hField })
        field->setCaretVisible (getParentComponent() != nullptr);
}

void PositionComponent::resetFields()
{
    // setText notifies through the framework's message loop; the values are wanted at once.
    const std::pair<juce::TextEditor*, int> values[] { { &xField, 287 }, { &yField, 480 }, { &wField, 0 }, { &hField, 0 } };
    for (auto [field, value] : values)
    {
        field->setText (juce::String (value), false);
        field->onTextChange();
    }
}

void PositionComponent::moveOnOk (juce::Component& owner)
{
    juce::Component::SafePointer<juce::Component> safeOwner (&owner);
    onOk = [this, safeOwner] (int x, int y, int, int) {
        setBounds (x, y, panelWidth, panelHeight);
        repaint();
        if (safeOwner != nullptr)
            safeOwner->repaint();
    };
}

void PositionComponent::paint (juce::Graphics& g)
{
    if (backgroundColour.getARGB() != noFill)
        g.fillAll (backgroundColour);

    g.setColour (labelColour());
    g.setFont (15.0f);
    const struct { const char* text; int x, y; } labels[] { { "x: ", 2, 8 }, { "y: ", 68, 8 }, { "w: ", 2, 38 }, { "h: ", 68, 38 } };
    for (const auto& l : labels)
        g.drawFittedText (l.text, l.x, l.y, 15, 15, juce::Justification::centredRight, 1, 1.0f);
}

juce::Colour PositionComponent::labelColour() const
{
    // On its own opaque fill the labels stand out of that fill (white on the default black); on a
    // see-through fill, or none, the page shows through and they take the theme's text colour, so
    // they read on the Light theme's grey as on the Dark theme's.
    if (backgroundColour.getARGB() != noFill && backgroundColour.isOpaque())
        return backgroundColour.contrasting().withAlpha (0.8f);
    return tq::Themes::getInstance().theme->textColor();
}
