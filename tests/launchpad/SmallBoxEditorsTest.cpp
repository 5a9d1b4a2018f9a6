// The small pages of the box editor panel: the position panel, the empty-box page with its new-box
// buttons, the stop-box page and the tempo-box page (and the labels of the note-box page).

#include "launchpad/BoxEditorRig.h"
#include "launchpad/EmptyBoxEditor.h"
#include "launchpad/NewBoxes.h"
#include "launchpad/NoteBoxEditor.h"
#include "launchpad/PositionComponent.h"
#include "launchpad/StopBoxEditor.h"
#include "launchpad/TempoBoxEditor.h"
#include "tqgui/themes/Theme.h"

#include <gtest/gtest.h>

using vbtest::BoxEditorRig;

namespace
{
// The size the box editor panel gives its pages.
constexpr int pageWidth = 474, pageHeight = 620;

template <typename Page>
void place (Page& page)
{
    page.setBounds (0, 0, pageWidth, pageHeight);
    page.setVisible (true);
}

// Types into a text editor as the keyboard does (the editor's input restrictions apply), then lets
// the posted change notices run.
void type (juce::TextEditor& field, const juce::String& text)
{
    for (auto c : text)
        field.keyPressed (juce::KeyPress (0, juce::ModifierKeys(), c));
    vbtest::pumpMessages (10);
}

void clear (juce::TextEditor& field)
{
    field.selectAll();
    field.keyPressed (juce::KeyPress (juce::KeyPress::deleteKey));
    vbtest::pumpMessages (10);
}

juce::String json (const juce::var& v) { return JsonText::write (v, true); }

float luminance (juce::Colour c)
{
    return 0.2126f * c.getFloatRed() + 0.7152f * c.getFloatGreen() + 0.0722f * c.getFloatBlue();
}

// How far the text drawn in an area stands out of the background: the largest difference of
// luminance between a pixel of the area and the background (0 nothing drawn, 1 black on white).
float textContrast (const juce::Image& image, juce::Rectangle<int> area, juce::Colour background)
{
    float most = 0.0f;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            most = juce::jmax (most, std::abs (luminance (image.getPixelAt (x, y)) - luminance (background)));
    return most;
}
} // namespace

//==============================================================================
TEST (PositionPanel, FieldsTakeFourDigitsAndOkHandsOverTheValues)
{
    BoxEditorRig rig;
    PositionComponent panel (480);
    EXPECT_EQ (panel.getBounds(), juce::Rectangle<int> (287, 480, 175, 65));
    EXPECT_EQ (PositionComponent (-5).getY(), 0);

    std::vector<std::array<int, 4>> oks;
    panel.setVisible (true);
    vbtest::Mouse mouse (panel);
    mouse.clickOn (panel.getOkButton()); // no callback yet: nothing happens
    panel.setOnOk ([&] (int x, int y, int w, int h) { oks.push_back ({ x, y, w, h }); });

    panel.resetFields();
    EXPECT_EQ (panel.xField.getText(), "287");
    mouse.clickOn (panel.getOkButton());

    clear (panel.xField);
    type (panel.xField, "1a2b345"); // letters are refused, so is a fifth digit
    EXPECT_EQ (panel.xField.getText(), "1234");
    type (panel.wField, "64");
    clear (panel.yField); // an emptied field counts as 0
    mouse.clickOn (panel.getOkButton());

    ASSERT_EQ (oks.size(), 2u);
    EXPECT_EQ (oks[0], (std::array<int, 4> { 287, 480, 0, 0 }));
    EXPECT_EQ (oks[1], (std::array<int, 4> { 1234, 0, 64, 0 }));

    // Black by default; the no-fill value leaves the background behind the labels.
    const auto black = vbtest::saveSnapshot (panel, "launchpad", "position-panel");
    EXPECT_EQ (vbtest::colourAt (black, 1, 62), "0xff000000");
    panel.backgroundColour = juce::Colour (PositionComponent::noFill);
    juce::Image image (juce::Image::ARGB, 175, 65, true);
    {
        juce::Graphics g (image);
        g.fillAll (juce::Colour (0xff336699));
        panel.paintEntireComponent (g, false);
    }
    EXPECT_EQ (vbtest::colourAt (image, 1, 62), "0xff336699");
}

//==============================================================================
TEST (EmptyBoxPage, OffersSampleAndLoopAndMakesThemFromTheTemplates)
{
    BoxEditorRig rig;
    EmptyBoxEditor page (rig.processor());
    place (page);
    vbtest::Mouse mouse (page);

    EXPECT_TRUE (page.sampleBtn.isVisible());
    EXPECT_TRUE (page.loopBtn.isVisible());
    EXPECT_FALSE (page.noteBtn.isVisible());
    EXPECT_FALSE (page.beatBtn.isVisible());
    const auto& style = page.sampleBtn.getStyle();
    const int side = juce::roundToInt (style.height + 2.0f * style.marginY);
    EXPECT_EQ (page.sampleBtn.getBounds(), juce::Rectangle<int> (167, 240, side, side));
    EXPECT_EQ (page.loopBtn.getBounds(), juce::Rectangle<int> (235, 240, side, side));

    // Before the panel fills the callbacks a click does nothing.
    mouse.clickOn (page.sampleBtn);

    // The last box of page 3, which held a sample with a filter.
    auto* box = rig.setBox (2, 63, R"({"type": 5, "id": 192, "hpf": 500, "name": "Old"})");
    page.boxId = 2 * 64 + 63 + 1;
    rig.settings().setProperty (IDs::lastSample, JsonText::parse (R"({"type": 5, "color": 7, "out": 2, "filePath": "/a/kick.wav",
        "name": "Kick", "icon": 228, "vol": 90, "pan": -10, "group": 2, "off": true, "lpf": 8000, "id": 9})"), nullptr);
    rig.settings().setProperty (IDs::lastLoop, JsonText::parse (R"({"color": 3, "out": 1, "filePath": "/a/groove.wav",
        "name": "Groove", "icon": 18, "vol": 80, "pan": 5, "group": 4, "loop": true, "length": 2, "enableVel": false,
        "bpm": 95.7, "transpose": 2.5})"), nullptr);
    page.onAddSample = [&] { NewBoxes::makeSampleBox (*box, rig.settings()[IDs::lastSample], page.boxId); };
    page.onAddLoop = [&] { NewBoxes::makeLoopBox (*box, rig.settings()[IDs::lastLoop], page.boxId); };

    mouse.clickOn (page.sampleBtn);
    EXPECT_EQ (json (rig.box (2, 63)), json (JsonText::parse (R"({"type": 5, "color": 7, "out": 2, "filePath": "/a/kick.wav",
        "name": "Kick", "icon": 228, "vol": 90, "pan": -10, "group": 2, "off": true, "lpf": 8000, "id": 192})")));

    mouse.clickOn (page.loopBtn);
    EXPECT_EQ (json (rig.box (2, 63)), json (JsonText::parse (R"({"type": 6, "color": 3, "out": 1, "filePath": "/a/groove.wav",
        "name": "Groove", "icon": 18, "vol": 80, "pan": 5, "group": 4, "loop": true, "length": 2, "enableVel": false,
        "transpose": 2.5, "bpm": 95, "obpm": 95, "id": 192})")));

    // The hidden buttons' boxes: a beat copies its step data deeply, a note gets no id.
    rig.settings().setProperty (IDs::lastBeat, JsonText::parse (R"({"color": 2, "name": "Beat", "group": 3, "beat": 4,
        "data": {"t": [1, 2]}, "loop": true})"), nullptr);
    NewBoxes::makeBeatBox (*box, rig.settings()[IDs::lastBeat], 192);
    EXPECT_EQ (json (rig.box (2, 63)), R"({"type": 2, "color": 2, "name": "Beat", "group": 3, "beat": 4, "data": {"t": [1, 2]}, "id": 192})");
    rig.box (2, 63)["data"]["t"].getArray()->set (0, 99);
    EXPECT_EQ (json (rig.settings()[IDs::lastBeat]["data"]), R"({"t": [1, 2]})");

    NewBoxes::makeNoteBox (*box, rig.settings()[IDs::lastNote]);
    EXPECT_EQ (json (rig.box (2, 63)), R"({"type": 1, "color": 14, "preset": 1, "name": "CR 1", "no": 49, "group": 1})");

    for (const auto& themeName : vbtest::themeNames())
    {
        rig.setTheme (themeName);
        const auto image = vbtest::saveSnapshot (page, "launchpad", "empty-box-page-" + themeName);
        const auto& theme = *rig.processor().currentTheme;
        EXPECT_TRUE (vbtest::nearColour (image.getPixelAt (5, 5), theme.backgroundColor()));
        EXPECT_TRUE (vbtest::nearColour (image.getPixelAt (20, 100), theme.colors[48]));
    }
}

//==============================================================================
TEST (StopBoxPage, ShowingWritesNothingAndAChoiceWritesTheGroup)
{
    BoxEditorRig rig;
    StopBoxEditor page (rig.processor());
    place (page);
    vbtest::Mouse mouse (page);

    auto* box = rig.setBox (1, 10, R"({"type": 3, "group": 5})");
    page.showBox (10, 5, 1, rig.page (1));
    EXPECT_EQ (page.groupCombo.getText(), "5");
    EXPECT_EQ (json (rig.box (1, 10)), R"({"type": 3, "group": 5})");
    EXPECT_TRUE (rig.launchpadEvents.empty());
    EXPECT_FALSE (page.positionPicker.isVisible() && page.positionPicker.getParentComponent() == &page);
    vbtest::saveSnapshot (page, "launchpad", "stop-box-page");

    // A choice in the pop-up grid: "All" is the ninth cell and stores group 0.
    page.groupCombo.openPopup();
    vbtest::saveSnapshot (page, "launchpad", "stop-box-page-open");
    mouse.click (vbtest::cellCentreIn (page, page.groupCombo.getGrid(), 8));
    EXPECT_FALSE (page.groupCombo.isOpen());
    EXPECT_EQ (page.group, 0);
    EXPECT_EQ ((int) box->getProperty (IDs::group), 0);
    EXPECT_EQ (page.groupCombo.getText(), "All");
    EXPECT_EQ (rig.countBoxesChanged(), 1);

    page.groupCombo.openPopup();
    mouse.click (vbtest::cellCentreIn (page, page.groupCombo.getGrid(), 1));
    EXPECT_EQ ((int) box->getProperty (IDs::group), 2);
    EXPECT_EQ (rig.countBoxesChanged(), 2);

    // The JSON view shows the box as stored.
    mouse.clickOn (page.importBtn);
    ASSERT_EQ (rig.exported.size(), 1);
    EXPECT_EQ (json (JsonText::parse (rig.exported[0])), R"({"type": 3, "group": 2})");
    EXPECT_TRUE (rig.exported[0].contains ("\n"));

    // The labels count from 1: slot 0 of page 0.
    rig.setBox (0, 0, R"({"type": 3, "group": 1})");
    page.showBox (0, 1, 0, rig.page (0));
    for (const auto& themeName : vbtest::themeNames())
    {
        rig.setTheme (themeName);
        vbtest::saveSnapshot (page, "launchpad", "stop-box-page-first-" + themeName);
    }
}

//==============================================================================
TEST (TempoBoxPage, TheBoxTakesOnlyLimitedTemposWhenTheFieldIsLeft)
{
    BoxEditorRig rig (juce::AudioProcessor::wrapperType_Standalone);
    TempoBoxEditor page (rig.processor());
    place (page);
    EXPECT_TRUE (page.bpmField.isEnabled());

    auto* box = rig.setBox (0, 7, R"({"type": 7, "bpm": 128})");
    const auto bpm = [&] { return box->getProperty (IDs::bpm); };

    // Unbound, leaving the field writes nothing.
    page.bpmField.focusLost (juce::Component::focusChangedDirectly);
    vbtest::pumpMessages (10);
    EXPECT_TRUE (rig.launchpadEvents.empty());

    page.showBox (box, 0, rig.page (0));
    EXPECT_EQ (page.bpmField.getText(), "128");
    EXPECT_TRUE (page.fieldsReady);

    struct Case
    {
        const char* typed;
        bool returnKey; // else focus loss
        int expected;
    };
    const Case cases[] { { "3", false, 40 }, { "999", true, 280 }, { "0", false, 40 }, { "150", true, 150 }, { "", false, 40 } };
    int announced = 0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.typed);
        const auto before = bpm();
        clear (page.bpmField);
        type (page.bpmField, c.typed);
        EXPECT_EQ (bpm(), before); // typing writes nothing
        if (c.returnKey)
            page.bpmField.keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
        else
            page.bpmField.focusLost (juce::Component::focusChangedDirectly);
        vbtest::pumpMessages (10);
        EXPECT_EQ (page.bpmField.getText(), juce::String (c.expected));
        EXPECT_TRUE (bpm().isInt());
        EXPECT_EQ ((int) bpm(), c.expected);
        EXPECT_EQ (rig.countBoxesChanged(), ++announced);
    }
    EXPECT_EQ (rig.context().boxStateTable.records[7].bpm, 40);

    // Hidden while typing: the typed tempo is taken, limited.
    clear (page.bpmField);
    type (page.bpmField, "7");
    page.setVisible (false);
    EXPECT_EQ ((int) bpm(), 40);
    page.setVisible (true);
    clear (page.bpmField);
    type (page.bpmField, "90");
    page.releaseBox();
    EXPECT_EQ ((int) bpm(), 90);
    EXPECT_FALSE (page.fieldsReady);

    // Hidden without typing: nothing written, nothing announced.
    page.showBox (box, 0, rig.page (0));
    const int count = rig.countBoxesChanged();
    page.setVisible (false);
    EXPECT_EQ (rig.countBoxesChanged(), count);
    page.setVisible (true);

    // The JSON view; OK on the position panel moves the panel and keeps its size.
    vbtest::Mouse mouse (page);
    mouse.clickOn (page.importBtn);
    ASSERT_EQ (rig.exported.size(), 1);
    EXPECT_EQ (json (JsonText::parse (rig.exported[0])), R"({"type": 7, "bpm": 90})");

    auto& panel = page.positionPicker;
    EXPECT_EQ (panel.getBounds(), juce::Rectangle<int> (287, 480, 175, 65));
    vbtest::saveSnapshot (page, "launchpad", "tempo-box-page");
    clear (panel.xField);
    type (panel.xField, "10");
    clear (panel.yField);
    type (panel.yField, "20");
    type (panel.wField, "999");
    mouse.clickOn (panel.getOkButton());
    EXPECT_EQ (panel.getBounds(), juce::Rectangle<int> (10, 20, 175, 65));

    for (const auto& themeName : vbtest::themeNames())
    {
        rig.setTheme (themeName);
        const auto image = vbtest::saveSnapshot (page, "launchpad", "tempo-box-page-moved-" + themeName);
        EXPECT_TRUE (vbtest::nearColour (image.getPixelAt (200, 300), rig.processor().currentTheme->backgroundColor()));
    }
}

TEST (TempoBoxPage, InAPluginOnlyTheHostSetsTheTempo)
{
    BoxEditorRig rig; // a VST3 instance
    TempoBoxEditor page (rig.processor());
    place (page);
    auto* box = rig.setBox (0, 0, R"({"type": 7})");
    page.showBox (box, 0, rig.page (0));
    EXPECT_EQ (page.bpmField.getText(), "120"); // a box without a tempo shows 120
    EXPECT_FALSE (page.bpmField.isEnabled());
    EXPECT_FALSE (box->hasProperty (IDs::bpm));

    vbtest::Mouse mouse (page);
    mouse.clickOn (page.importBtn); // still works
    EXPECT_EQ (rig.exported.size(), 1);
    vbtest::saveSnapshot (page, "launchpad", "tempo-box-page-plugin");
}

//==============================================================================
// The labels of the stop, tempo and note box pages follow the theme: readable on the Light theme's
// grey as on the Dark theme's.
TEST (SmallBoxPages, LabelsAreReadableInBothThemes)
{
    BoxEditorRig rig (juce::AudioProcessor::wrapperType_Standalone);
    StopBoxEditor stop (rig.processor());
    TempoBoxEditor tempo (rig.processor());
    NoteBoxEditor note (rig.processor());
    place (stop);
    place (tempo);
    place (note);
    rig.setBox (0, 2, R"({"type": 3, "group": 0})");
    stop.showBox (2, 0, 0, rig.page (0));
    tempo.showBox (rig.setBox (0, 3, R"({"type": 7, "bpm": 128})"), 0, rig.page (0));
    note.showBox (0, rig.page (0), rig.setBox (0, 4, R"({"type": 1, "group": 1, "no": 36, "name": "Kick"})"),
                  rig.settings()[IDs::lastNote].getDynamicObject());

    const struct
    {
        juce::Component* page;
        const char* name;
        std::vector<juce::Rectangle<int>> labels; // "GROUP:", "Tempo:", "Midi Note:"; the position panel's "x:"
    } pages[] = { { &stop, "stop", { { 10, 6, 60, 30 } } },
                  { &tempo, "tempo", { { 10, 6, 60, 30 }, { 287 + 2, 480 + 8, 15, 15 } } },
                  { &note, "note", { { 10, 6, 60, 30 } } } };
    for (const auto& themeName : vbtest::themeNames())
    {
        rig.setTheme (themeName);
        const auto& theme = *rig.processor().currentTheme;
        for (const auto& p : pages)
        {
            SCOPED_TRACE (juce::String (p.name) + " " + themeName);
            const auto image = vbtest::saveSnapshot (*p.page, "launchpad", juce::String (p.name) + "-box-page-labels-" + themeName);
            for (const auto& label : p.labels)
                EXPECT_GT (textContrast (image, label, theme.backgroundColor()), 0.4f) << label.toString();
            // The page's title in the middle, away from every control.
            const auto middle = juce::Rectangle<int> (0, pageHeight / 2 - 10, pageWidth, 20);
            EXPECT_GT (textContrast (image, middle, theme.backgroundColor()), 0.4f);
        }
    }
}
