#pragma once

#include "widgets/MyButtons.h"
#include "widgets/MyTheme.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <functional>

// A small fixed panel, 175 x 65, with four number fields (x, y, w, h) and an "OK" button that hands
// the four numbers to its owner. Each field takes at most four digits; its value follows every text
// change (an empty field counts as 0).
class PositionComponent : public juce::Component
{
public:
    static constexpr int panelWidth = 175;
    static constexpr int panelHeight = 65;
    // 0xffffffff is the "no fill" value of backgroundColour.
    static constexpr juce::uint32 noFill = 0xffffffff;

    using OkCallback = std::function<void (int x, int y, int w, int h)>;

    // Placed at (287, y) in its parent; a y of 0 or less places it at the top.
    explicit PositionComponent (int y);

    // Puts 287, 480, 0 and 0 into the fields, with change notification, so the values follow.
    void resetFields();
    void setOnOk (OkCallback callback) { onOk = std::move (callback); }
    // Sets an OK action that moves this panel to the entered x and y (its size stays) and repaints it
    // and the owner; the entered width and height are not used.
    void moveOnOk (juce::Component& owner);

    void paint (juce::Graphics&) override;
    // A panel on no parent (the stop box editor keeps one it never shows) has no carets: the
    // framework's caret would blink there for nobody.
    void parentHierarchyChanged() override;
    // The colour of the "x:", "y:", "w:" and "h:" labels.
    juce::Colour labelColour() const;

    int posX = 287, posY = 0, posW = 0, posH = 0;
    juce::Colour backgroundColour { 0xff000000 };
    OkCallback onOk;

    juce::TextEditor xField, yField, wField, hField;

    MyButton& getOkButton() noexcept { return okBtn; }

private:
    MyTheme style;
    MyButton okBtn;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PositionComponent)
};
