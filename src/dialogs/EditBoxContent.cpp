/*
 * Builds the form that edits many boxes at once and gathers what the user does with it until
 * Apply. Each picker, knob and check box records its value in `changes` when it reports one, while
 * the two typed fields are compared with the texts remembered at the last reset. Apply folds those
 * texts into `changes` and then writes everything to the selection in one call.
 * prepareForSelection has to run before each opening, since it drops leftovers and decides which
 * controls take input. The labels are painted by hand, so their positions and those set in resized
 * belong together.
 */
#include "dialogs/EditBoxContent.h"

#include "dialogs/SimpleContents.h"
#include "engine/KrAudioProcessor.h"
#include "engine/SamplePlayerProcessor.h"
#include "model/Context.h"
#include "model/Identifiers.h"
#include "samples/SampleCodes.h"
#include "samples/SampleLoader.h"
#include "tqgui/themes/Themes.h"

EditBoxContent::EditBoxContent (KrAudioProcessor& p)
    : processor (p)
{
    for (auto* panel : { &commonPanel, &loopPanel, &samplePanel })
        addAndMakeVisible (panel);
    initCommonTab();
    initLoopTab();
    initSampleTab();
    initActionButtons();
    fillLists();
    // Wired last, so that the starting selections made by fillLists cannot be recorded as user
    // changes.
    wireChangeTracking();
}

void EditBoxContent::initCommonTab()
{
    addAndMakeVisible (iconPicker);
    iconPicker.setTooltip ("Icon");
    addAndMakeVisible (colourPicker);
    colourPicker.setTooltip ("Color");
    addAndMakeVisible (outputSelect);
    outputSelect.setTooltip ("Audio outputs");
    outputSelect.maxListHeight = 160.0f;
    // The default given here is also the value resetFields parks the knob at: 100 for volume, 0
    // for pan.
    auto initKnob = [this] (tq::Knob& k, const char* label, const char* tooltip, int lo, int hi, int def)
    {
        addAndMakeVisible (k);
        k.label = label;
        k.suffix = "%";
        k.setTooltip (tooltip);
        k.minValue = lo;
        k.maxValue = hi;
        k.defaultValue = def;
    };
    initKnob (volumeKnob, "Vol", "Volume", 0, 200, 100);
    initKnob (panKnob, "Pan", "Pan", -100, 100, 0);
    panKnob.centred = true;
    addAndMakeVisible (instrumentSelect);
    instrumentSelect.setTooltip ("Instrument type");
    instrumentSelect.maxListHeight = 200.0f;
    for (const auto& type : instrumentTypes)
        instrumentSelect.addItem (type.name, type.code);
    addAndMakeVisible (keySelect);
    keySelect.setTooltip ("Key / Scale");
    keySelect.maxListHeight = 260.0f;
    // Id 0 is a real choice: picking "-" records key 0, while a cleared selection records nothing.
    keySelect.list.addItem ("-", 0);
    for (const auto& row : getKeyTable())
        keySelect.list.addItem (row.name, row.code);
}

void EditBoxContent::initLoopTab()
{
    addAndMakeVisible (groupSelect);
    groupSelect.setTooltip ("Group number");
    for (int g = 1; g <= 8; ++g)
        groupSelect.list.addItem (juce::String (g), g);
    addAndMakeVisible (durationSelect);
    durationSelect.setTooltip ("Duration [bars]");
    durationSelect.maxListHeight = 160.0f;
    // The id is the length in bars, not the place in the list, so the recorded value needs no
    // lookup: the entry after 12 has id 16.
    for (int bars : barLengths)
        durationSelect.list.addItem (juce::String (bars), bars);
    addAndMakeVisible (obpmField);
    obpmField.editor.setTooltip ("Original tempo (BPM)");
    // Three digits at most, which still lets "0" be typed; takeFinalTexts refuses that at Apply.
    obpmField.editor.setInputRestrictions (3, "0123456789");
    addAndMakeVisible (loopCheckbox);
    loopCheckbox.setTooltip ("Loop");
}

void EditBoxContent::initSampleTab()
{
    addAndMakeVisible (chokeField);
    chokeField.editor.setTooltip ("Choke samples (IDs, comma separated)");
    // Digits and commas can still spell a number out of range, such as 600, so the list is checked
    // against 1 to 512 at Apply.
    chokeField.editor.setInputRestrictions (100, "0123456789,");
    addAndMakeVisible (velocityCheckbox);
    velocityCheckbox.setTooltip ("Enable velocity");
    addAndMakeVisible (noteOffCheckbox);
    noteOffCheckbox.setTooltip ("Stop on Note Off");
}

void EditBoxContent::initActionButtons()
{
    addAndMakeVisible (cancelButton);
    cancelButton.setText ("Cancel");
    // Closes without clearing anything: the pending changes stay in `changes` until
    // prepareForSelection resets them at the next opening.
    cancelButton.onClick = [this]
    {
        if (onClose)
            onClose();
    };
    addAndMakeVisible (applyButton);
    applyButton.setText ("Apply");
    applyButton.onClick = [this] { applyChanges(); };
    applyButton.setDisabled (true);
}

void EditBoxContent::fillLists()
{
    // Whole pairs only: 5 channels give 2, so the entries from "5 / 6" on carry the "!" mark but
    // stay in the list. The count is read once, when the dialog is built.
    const int pairs = processor.getSamplePlayer().numOutputChannels.load() / 2;
    // The id is the pair's index counted from 0, so id 3 reads "7 / 8".
    for (int i = 0; i < 16; ++i)
        outputSelect.list.addItem (juce::String (2 * i + 1) + " / " + juce::String (2 * i + 2) + (i >= pairs ? " !" : ""), i);
    outputSelect.setSelectedId (0, false);
    groupSelect.setSelectedId (1, false);
    durationSelect.setSelectedId (1, false);
    colourPicker.addPaletteColours (paletteChoices);
    for (auto icon : processor.getContext().iconOrder)
        iconPicker.addIcon (icon);
    iconPicker.setSelectedId (0);
}

void EditBoxContent::wireChangeTracking()
{
    // Makes a handler bound to one member of `changes` by reference. The same handler serves int
    // and bool controls, because record converts the value to the member's own type. The
    // references hold as long as `changes` is assigned to in place and lives as long as the
    // controls.
    auto tracked = [this] (auto& change)
    {
        return [this, &change] (auto value)
        {
            change.record (value);
            updateApplyButton();
        };
    };
    iconPicker.onChange = [f = tracked (changes.icon)] (int icon, juce::Path, juce::String) { f (icon); };
    colourPicker.onChange = [f = tracked (changes.color)] (int code, juce::Colour, const juce::String&) { f (code); };
    outputSelect.onChange = [f = tracked (changes.out)] (int id, const juce::String&) { f (id); };
    volumeKnob.onValueChange = tracked (changes.vol);
    panKnob.onValueChange = tracked (changes.pan);
    groupSelect.onChange = [f = tracked (changes.group)] (int id, const juce::String&) { f (id); };
    durationSelect.onChange = [f = tracked (changes.length)] (int id, const juce::String&) { f (id); };
    // With the inner filter's own handler empty, only the outer onChange below records an
    // instrument.
    instrumentSelect.filter.onChange = nullptr;
    instrumentSelect.onChange = [f = tracked (changes.instrument)] (int id, const juce::String&) { f (id); };
    keySelect.onChange = [f = tracked (changes.key)] (int id, const juce::String&) { f (id); };
    // A reported false is a change too: a box ticked and unticked again stays recorded, and Apply
    // then writes it as off. Only a reset makes it untouched again.
    tq::makeCheckBox (loopCheckbox, "Loop", tracked (changes.loop));
    tq::makeCheckBox (velocityCheckbox, "Enable Velocity", tracked (changes.enableVel));
    tq::makeCheckBox (noteOffCheckbox, "Stop on Note Off", tracked (changes.off));
    // The typed fields are read at Apply; while typing they only enable it.
    obpmField.onTextChange = [this] (const juce::String&) { updateApplyButton(); };
    // The field reports every key that reached it, a Delete in an empty field too: only a text that
    // once differed from the opening one counts as an edit (and emptied again, it clears the lists).
    chokeField.onTextChange = [this] (const juce::String& text)
    {
        // Once true it stays true until the reset: with an empty opening text, typing "5" sets it
        // and deleting the "5" leaves it set.
        chokeEdited = chokeEdited || text != chokeTextAtReset;
        updateApplyButton();
    };
    obpmTextAtReset = obpmField.getText();
    chokeTextAtReset = chokeField.getText();
}

// Apply is enabled by a recorded control or by a typed difference. A tempo typed and then deleted
// again disables it when nothing else changed, whereas an edited choke field keeps it enabled,
// since an emptied list is something to write.
void EditBoxContent::updateApplyButton()
{
    const bool typed = obpmField.getText() != obpmTextAtReset || chokeEdited
                       || normaliseChokeText (chokeField.getText()) != normaliseChokeText (chokeTextAtReset);
    applyButton.setDisabled (! changes.any() && ! typed);
}

// Blanks the controls first and clears the bookkeeping after them. The order matters: the
// remembered texts must be taken from the emptied fields, and `changes` must be cleared when no
// setter can add to it any more.
void EditBoxContent::resetFields()
{
    iconPicker.setSelectedId (-1);
    iconPicker.clearSearch();
    colourPicker.setSelectedId (-1);
    for (auto* s : { &outputSelect, &groupSelect, &durationSelect, &keySelect })
        s->clearSelection();
    instrumentSelect.setSelectedId (-1);
    // The knobs need some position even when blank, so the first turn starts from 100 or 0 and not
    // from the value of any selected box.
    volumeKnob.setValue (100, false);
    panKnob.setValue (0, false);
    volumeKnob.valueShown = panKnob.valueShown = false;
    obpmField.editor.setText ({}, false);
    chokeField.editor.setText ({}, false);
    for (auto* b : { &loopCheckbox, &velocityCheckbox, &noteOffCheckbox })
        b->setActive (false);
    // Read after the fields were emptied. Taken earlier, the old typed text would become the
    // reference and the blank field would count as an edit.
    obpmTextAtReset = obpmField.getText();
    chokeTextAtReset = chokeField.getText();
    chokeEdited = false;
    // Assigned in place, so the references held by the handlers from wireChangeTracking stay
    // valid.
    changes = {};
    errorText.clear();
    applyButton.setDisabled (true);
    repaint();
}

// Enables controls by the types found in the selection: 6 opens the loop section, 5 the sample
// section, and a mixed selection opens both. With no selection both tests are false. Icon, colour,
// output, volume and pan are not switched here.
void EditBoxContent::prepareForSelection()
{
    resetFields();
    // The type decides, not whether the file loaded: a box whose file went missing still takes its
    // group, length, tempo or choke list.
    auto& context = processor.getContext();
    const bool loops = context.hasSelection() && context.selectionHasType (6, true);
    const bool samples = context.hasSelection() && context.selectionHasType (5, true);
    // The casts give the list one element type, as drop-downs, text fields and buttons are
    // different classes.
    for (juce::Component* c : { (juce::Component*) &groupSelect, (juce::Component*) &durationSelect,
                                (juce::Component*) &obpmField, (juce::Component*) &loopCheckbox })
        enableControl (*c, loops);
    for (juce::Component* c : { (juce::Component*) &chokeField, (juce::Component*) &velocityCheckbox,
                                (juce::Component*) &noteOffCheckbox })
        enableControl (*c, samples);
    // Instrument and key apply to either type, so one loop or one sample in the selection is
    // enough.
    enableControl (instrumentSelect, loops || samples);
    enableControl (keySelect, loops || samples);
    repaint();
}

void EditBoxContent::enableControl (juce::Component& control, bool enabled)
{
    // Disabled, a control takes no input and looks it: the framework's flag keeps a text field from
    // taking typing, the widget's own state keeps drop-downs and check boxes from opening or toggling.
    control.setEnabled (enabled);
    // The two branches cover buttons and text fields; a control of neither kind gets only
    // setEnabled.
    if (auto* button = dynamic_cast<tq::ButtonBase*> (&control))
    {
        button->setDisabled (! enabled);
    }
    else if (auto* field = dynamic_cast<tq::TextField*> (&control))
    {
        // State 1 is the disabled look, the same entry of textFieldStyles that paintOverChildren
        // takes its dimmed label colour from. It is set before updateStyle so that the refreshed
        // style follows it.
        field->fieldState = enabled ? 0 : 1;
        field->updateStyle (true);
        field->repaint();
    }
}

void EditBoxContent::applyChanges()
{
    // Runs before anything is written, because it can refuse: "3,600" is blocked since 600 is
    // above 512. The controls' recorded changes survive a refusal, so a corrected second Apply
    // still writes them. An accepted text also clears the earlier message.
    errorText = changes.takeFinalTexts (obpmField.getText(), obpmTextAtReset, chokeField.getText(), chokeTextAtReset, chokeEdited);
    if (errorText.isNotEmpty())
    {
        repaint();
        return; // the dialog stays open with the fields as typed
    }
    // With no selection nothing is written, and the dialog resets and closes just the same.
    changes.applyTo (processor.getContext(), &processor.getSampleLoader());
    resetFields();
    if (onClose)
        onClose();
}

void EditBoxContent::paint (juce::Graphics& g)
{
    g.fillAll (tq::Themes::getInstance().theme->backgroundColor());
}

// Drawn after the children because the titles and labels lie inside the panels, which are child
// components and would otherwise be painted over them.
void EditBoxContent::paintOverChildren (juce::Graphics& g)
{
    const auto& t = *tq::Themes::getInstance().theme;
    g.setColour (t.textColor());
    g.setFont (t.boldFont);
    for (auto [panel, title] : { std::pair { &commonPanel, "Common" }, std::pair { &loopPanel, "Loop" },
                                 std::pair { &samplePanel, "Sample" } })
        g.drawText (title, panel->getX(), panel->getY() + 5, panel->getWidth(), 20, juce::Justification::centred, true);

    g.setFont (t.regularFont);
    // The label of a control that takes no input dims with it, in a disabled field's text colour.
    const auto dimmed = t.textFieldStyles.at (tq::Theme::textFieldFramed).at (1).textColor;
    auto label = [&] (const juce::Component& control, juce::Rectangle<int> area, const char* text)
    {
        g.setColour (control.isEnabled() ? t.textColor() : dimmed);
        g.drawText (text, area, juce::Justification::centredLeft, true);
    };
    // Row k starts 30 + 28 * (k - 1) below the panel's top and the matching control in resized 4 +
    // 28 * k: for row 3 that is 86 and 88. The 2 pixels centre a control 22 high against a label
    // 25 high, so change both formulas together.
    auto row = [] (const juce::Component& section, int k, int width = 120)
    {
        return juce::Rectangle<int> (section.getX() + 15, section.getY() + 30 + 28 * (k - 1), width, 25);
    };
    label (iconPicker, row (commonPanel, 1), "Icon:");
    label (colourPicker, row (commonPanel, 2), "Color:");
    label (outputSelect, row (commonPanel, 3), "Outputs:");
    label (instrumentSelect, row (commonPanel, 4, 70), "Instr. type:");
    // Shares row 4 with the instrument picker, as 30 + 28 * 3 = 114. It starts at 240, just right
    // of the picker's end at 85 + 150 = 235.
    label (keySelect, { commonPanel.getX() + 240, commonPanel.getY() + 114, 35, 25 }, "Key:");
    label (groupSelect, row (loopPanel, 1), "Group No:");
    label (durationSelect, row (loopPanel, 2), "Duration [bars]:");
    label (obpmField, row (loopPanel, 3), "Original Tempo:");
    label (chokeField, row (samplePanel, 1), "Choke samples:");

    if (errorText.isNotEmpty())
    {
        g.setColour (juce::Colours::orangered);
        // Ends at the width minus 210, 6 pixels short of the Cancel button, so a long message is
        // cut with an ellipsis and does not run under it.
        g.drawText (errorText, 10, getHeight() - 34, getWidth() - 220, 30, juce::Justification::centredLeft, true);
    }
}

void EditBoxContent::resized()
{
    const int w = getWidth(), h = getHeight();
    commonPanel.setBounds (10, 10, w - 20, 158);
    // Two equal panels with margins and a gap of 10 each: at a width of 580 each is 275 wide, and
    // the sample panel runs from 295 to 570.
    const int c = juce::roundToInt ((w - 30) / 2.0);
    loopPanel.setBounds (10, 178, c, 150);
    samplePanel.setBounds (c + 20, 178, c, 150);
    auto row = [] (const juce::Component& section, int k) { return section.getY() + 4 + 28 * k; };

    const int cx = commonPanel.getX() + 85;
    iconPicker.setBounds (cx, row (commonPanel, 1), 150, 22);
    colourPicker.setBounds (cx, row (commonPanel, 2), 150, 22);
    outputSelect.setBounds (cx, row (commonPanel, 3), 150, standardSelectHeight (outputSelect));
    instrumentSelect.setBounds (cx, row (commonPanel, 4), 150, 22);
    keySelect.setBounds (commonPanel.getX() + 285, row (commonPanel, 4), 70, standardSelectHeight (keySelect));
    const int knob = panKnob.getKnobSize();
    // Placed from the right edge, pan first, because the volume knob's position is derived from
    // it.
    panKnob.setBounds (commonPanel.getRight() - 100 - knob, row (commonPanel, 1), knob, knob);
    volumeKnob.setBounds (panKnob.getX() - 8 - volumeKnob.getKnobSize(), row (commonPanel, 1), volumeKnob.getKnobSize(),
                          volumeKnob.getKnobSize());

    const int lx = loopPanel.getX() + 115;
    groupSelect.setBounds (lx, row (loopPanel, 1), 80, standardSelectHeight (groupSelect));
    durationSelect.setBounds (lx, row (loopPanel, 2), 80, standardSelectHeight (durationSelect));
    // The style is refreshed before its height is read, so the bounds fit the current one.
    obpmField.updateStyle (false);
    obpmField.setBounds (lx, row (loopPanel, 3), 80, (int) obpmField.getStyle().height);
    const int b = juce::roundToInt (standardButtonHeight (cancelButton));
    loopCheckbox.setBounds (lx, row (loopPanel, 4), juce::roundToInt (loopCheckbox.getContentWidth()), b);

    const int sx = samplePanel.getX() + 115;
    chokeField.updateStyle (false);
    chokeField.setBounds (sx, row (samplePanel, 1), 140, (int) chokeField.getStyle().height);
    velocityCheckbox.setBounds (sx, row (samplePanel, 2), juce::roundToInt (velocityCheckbox.getContentWidth()), b);
    noteOffCheckbox.setBounds (sx, row (samplePanel, 3), juce::roundToInt (noteOffCheckbox.getContentWidth()), b);

    // Both buttons are 90 wide with a gap of 10: Cancel ends at w - 114 and Apply starts at w -
    // 104.
    cancelButton.setBounds (w - 204, h - b - 4, 90, b);
    applyButton.setBounds (w - 104, h - b - 4, 90, b);
}
