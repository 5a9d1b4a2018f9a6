/*
 * Drawing and checking are separate passes over one in-memory image: the first fills the grid, the
 * second counts dark pixels where each icon was drawn, and the sheet is then saved as a PNG and
 * read back to confirm its size.
 */
#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>
#include "tqgui/Icons.h"

// Renders the whole icon set, each icon with its number and name, into icon-sheet.png in the build
// folder, so the set can be looked at; and checks that every drawn icon puts ink in its cell and
// every blank one leaves its cell clean.
TEST (IconSheet, RendersEveryIconWithNumberAndName)
{
    auto& icons = tq::Icons::getShared();
    const int cell = 96, label = 28, columns = 16;
    const int count = icons.getNumIcons();
    // Rounds up so that a part-filled last row still gets its height: 326 icons give (326 + 15) /
    // 16 = 21 rows.
    const int rows = (count + columns - 1) / columns;

    juce::Image sheet (juce::Image::RGB, columns * cell, rows * cell, true);
    juce::Graphics g (sheet);
    g.fillAll (juce::Colours::white);

    // Both passes take the area from here. It stays clear of the cell outline and the label: icon
    // 17, in column 1 and row 1, gets 68 x 52 pixels at (110, 104).
    auto iconArea = [&] (int n) {
        return juce::Rectangle<int> (n % columns * cell, n / columns * cell, cell, cell - label).reduced (14, 8);
    };

    for (int n = 0; n < count; ++n)
    {
        auto cellArea = juce::Rectangle<int> (n % columns * cell, n / columns * cell, cell, cell);
        g.setColour (juce::Colours::lightgrey);
        g.drawRect (cellArea);
        g.setColour (juce::Colours::black);
        auto a = iconArea (n).toFloat();
        icons.drawIcon (g, n, a.getX(), a.getY(), a.getWidth(), a.getHeight());
        g.setColour (juce::Colours::darkblue);
        g.setFont (11.0f);
        g.drawFittedText (juce::String (n) + " " + tq::iconSet[(size_t) n].name,
                          cellArea.removeFromBottom (label).reduced (2, 0), juce::Justification::centred, 2);
    }

    for (int n = 0; n < count; ++n)
    {
        int ink = 0;
        auto a = iconArea (n);
        for (int y = a.getY(); y < a.getBottom(); ++y)
            for (int x = a.getX(); x < a.getRight(); ++x)
                ink += sheet.getPixelAt (x, y).getBrightness() < 0.5f ? 1 : 0;

        // A drawn icon must darken more than 3536 / 50 = 70 pixels of its area.
        if (tq::iconSet[(size_t) n].byteSize == 0)
            EXPECT_EQ (ink, 0) << "blank icon " << n << " drew something";
        else
            EXPECT_GT (ink, a.getWidth() * a.getHeight() / 50) << "icon " << n << " " << tq::iconSet[(size_t) n].name;
    }

    auto file = juce::File (VELBROOK_BINARY_DIR).getChildFile ("icon-sheet.png");
    // FileOutputStream appends to an existing file, so an old sheet has to go first.
    file.deleteFile();
    {
        // The block closes the stream, so the PNG is complete before it is read back.
        juce::FileOutputStream out (file);
        ASSERT_TRUE (out.openedOk());
        ASSERT_TRUE (juce::PNGImageFormat().writeImageToStream (sheet, out));
    }
    auto readBack = juce::ImageFileFormat::loadFrom (file);
    EXPECT_EQ (readBack.getWidth(), sheet.getWidth());
    EXPECT_EQ (readBack.getHeight(), sheet.getHeight());
}
