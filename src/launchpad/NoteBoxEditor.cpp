/*
 * Edits one note box through controls whose callbacks write into the box and its template together
 * and then have the page rebuilt. showBox binds the objects and fills the controls, releaseBox
 * lets go of them, and boxLoaded, true just between the two, is the gate the writing callbacks
 * test first. The cached noteNo and group mirror the box, so that auditioning and the key map
 * lookups need not read its properties again. Values set from code go into the controls without
 * notification, which keeps the callbacks to the user's own changes.
 */
#include "launchpad/NoteBoxEditor.h"

#include "engine/KrAudioProcessor.h"
#include "launchpad/BoxEditorActions.h"
#include "model/Context.h"
#include "model/Events.h"
#include "model/Identifiers.h"
#include "model/MidiMappings.h"
#include "tqgui/MaterialIcons.h"
#include "tqgui/themes/Theme.h"

namespace MI = tq::MaterialIcons;

NoteBoxEditor::NoteBoxEditor (KrAudioProcessor& p)
    : processor (p),
      prevNoteBtn (style.iconButton, MI::expand_less, {}, 280, 10, 25),
      nextNoteBtn (style.iconButton, MI::expand_more, {}, 308, 10, 25),
      prevNoteTypeBtn (style.iconButton, MI::chevron_left, {}, 336, 10, 25),
      nextNoteTypeBtn (style.iconButton, MI::chevron_right, {}, 364, 10, 25),
      playBtn (style.iconButton, MI::volume_up, "Play", 281, 45, 110),
      importBtn (style.iconButton, MI::import_export, {}, 400, 45, 25)
{
    // Holds because paint fills the whole area with the background colour.
    setOpaque (true);
    setWantsKeyboardFocus (true);
    initGroupCombo();
    initNoteCombo();
    initNameField();
    initColourPicker();
    initIconPicker();
    initPrevNoteBtn();
    initNextNoteBtn();
    initPrevNoteTypeBtn();
    initNextNoteTypeBtn();
    initPlayBtn();
    initImportBtn();
}

NoteBoxEditor::~NoteBoxEditor()
{
    // The field refers to lookAndFeel without owning it; letting go here keeps the teardown
    // independent of the order in which the members are declared.
    nameField.setLookAndFeel (nullptr);
}

//==============================================================================
void NoteBoxEditor::initAuditionBtn (MyIconButton& button, std::function<int()> step)
{
    addAndMakeVisible (button);
    // The step runs before playNote, so the press sounds the new note and the release ends that
    // same one. A step past the range, such as 128 from note 127, is refused by setNote, and the
    // button then sounds the current note again.
    button.setOnMouseDown ([this, step] (const juce::MouseEvent&) {
        if (step && boxLoaded)
            setNote (step());
        playNote();
    });
    button.setOnMouseUp ([this] (const juce::MouseEvent&) { noteOff(); });
}

void NoteBoxEditor::initPrevNoteBtn() { initAuditionBtn (prevNoteBtn, [this] { return noteNo - 1; }); }
void NoteBoxEditor::initNextNoteBtn() { initAuditionBtn (nextNoteBtn, [this] { return noteNo + 1; }); }
void NoteBoxEditor::initPrevNoteTypeBtn() { initAuditionBtn (prevNoteTypeBtn, [this] { return previousNoteOfType(); }); }
void NoteBoxEditor::initNextNoteTypeBtn() { initAuditionBtn (nextNoteTypeBtn, [this] { return nextNoteOfType(); }); }
void NoteBoxEditor::initPlayBtn() { initAuditionBtn (playBtn, {}); }

void NoteBoxEditor::initImportBtn()
{
    addAndMakeVisible (importBtn);
    importBtn.setTooltip ("Import/export loop");
    importBtn.setOnMouseUp ([this] (const juce::MouseEvent&) {
        // The var refers to the live box object rather than to a copy of it.
        if (boxLoaded && box != nullptr)
            BoxEditorActions::showBoxAsJson (processor.getContext(), juce::var (box.get()));
    });
}

void NoteBoxEditor::initNoteCombo()
{
    addAndMakeVisible (noteCombo);
    noteCombo.setComboBounds (85, 10, 185, 250);
    updateNoteItems();
    // The item ids are the note numbers themselves, 0 to 127, so the id goes to setNote as it is.
    noteCombo.setOnChange ([this] (int id) { setNote (id); });
}

void NoteBoxEditor::initGroupCombo()
{
    addAndMakeVisible (groupCombo);
    groupCombo.setComboBounds (195, 85, 195, 150);
    updateGroupItems();
    groupCombo.setOnChange ([this] (int id) { groupChosen (id); });
}

void NoteBoxEditor::initNameField()
{
    addAndMakeVisible (nameField);
    nameField.setLookAndFeel (&lookAndFeel);
    lookAndFeel.applyTextStyle (nameField);
    nameField.setBounds (85, 45, 185, 25);
    nameField.onTextChange = [this] { nameTyped(); };
}

void NoteBoxEditor::initColourPicker()
{
    addAndMakeVisible (colourPicker);
    colourPicker.setPickerBounds (85, 85, 100, 4, 2);
    for (int paletteIndex : colourChoices)
        colourPicker.addPaletteColour (paletteIndex);
    colourPicker.onChange = [this] (int paletteIndex) { colourChosen (paletteIndex); };
}

void NoteBoxEditor::initIconPicker()
{
    addAndMakeVisible (iconPicker);
    iconPicker.setTooltip ("Icon picker");
    iconPicker.setPickerBounds (140, 85, 186, 5, 2);
    for (int icon = 0; icon < numIcons; ++icon)
        iconPicker.addIcon (icon);
    // Icon 0 stands for "no icon"; iconChosen and showBox both treat it so.
    iconPicker.setSelectedId (0, false);
    iconPicker.onChange = [this] (int icon) { iconChosen (icon); };
}

//==============================================================================
void NoteBoxEditor::showBox (int newPageNo, const juce::var& newPage, juce::DynamicObject* newBox, juce::DynamicObject* newTemplate)
{
    // Down while the fields and controls are being filled, so that a callback arriving meanwhile
    // writes nothing. With a null argument it stays down, and the controls remain inactive.
    boxLoaded = false;
    if (newBox == nullptr || newTemplate == nullptr)
        return;

    pageNo = newPageNo;
    page = newPage;
    box = newBox;
    noteTemplate = newTemplate;
    // Limits the cached note, not the stored one: a box holding 200 is shown and played as 127
    // until another note is chosen.
    noteNo = juce::jlimit (0, 127, (int) box->getProperty (IDs::no));
    group = (int) box->getProperty (IDs::group);
    colour = (int) box->getProperty (IDs::color);

    // Group and colour are left out, so merely looking at a box does not change those two in the
    // template; choosing them does.
    for (const auto& key : { IDs::name, IDs::iconPresent, IDs::iconNo, IDs::no })
        noteTemplate->setProperty (key, box->getProperty (key));

    const bool iconShown = (bool) box->getProperty (IDs::iconPresent);
    iconPicker.setSelectedId (iconShown ? (int) box->getProperty (IDs::iconNo) : 0, false);
    // Needs group and noteNo, which were set above.
    updateNoteItems(); // the names of the box's own group, with its note selected
    colourPicker.setSelectedId (colour, false);
    nameField.setText (box->getProperty (IDs::name).toString(), false);
    updateGroupItems();
    boxLoaded = true;
    repaint();
}

// The flag goes down before the pointers are cleared, because writeBoth uses them without a null
// check of its own.
void NoteBoxEditor::releaseBox()
{
    boxLoaded = false;
    box = nullptr;
    noteTemplate = nullptr;
    page = juce::var();
}

void NoteBoxEditor::setNote (int n)
{
    // The key map test also protects the lookup below, where group - 1 is the index: group 0 would
    // turn into a huge unsigned number.
    if (! boxLoaded || n < 0 || n > 127 || n == noteNo || ! groupHasKeyMap())
        return;

    const auto& abbreviations = processor.getMidiMappings().groupNoteAbbrs;
    const auto name = abbreviations[(size_t) (group - 1)][n];
    // Set without notification, as nameTyped would otherwise write the name and rebuild the page a
    // second time.
    nameField.setText (name, false);
    writeBoth (IDs::no, n);
    writeBoth (IDs::name, name);
    rebuildPage();
    noteNo = n;
    noteCombo.setSelectedId (n, false);
}

void NoteBoxEditor::playNote()
{
    if (! boxLoaded)
        return;
    const int velocity = 80 + juce::Random::getSystemRandom().nextInt (30);
    noteBus().emit (0, true, noteNo, velocity, group);
}

void NoteBoxEditor::noteOff()
{
    // Ends whatever noteNo and group hold now, so it matches playNote as long as neither changed
    // while the button was held.
    if (boxLoaded)
        noteBus().emit (1, false, noteNo, 0, group);
}

int NoteBoxEditor::previousNoteOfType() const
{
    return processor.getMidiMappings().getPrevNoteOfType (group, noteNo);
}

int NoteBoxEditor::nextNoteOfType() const
{
    return processor.getMidiMappings().getNextNoteOfType (group, noteNo);
}

void NoteBoxEditor::updateNoteItems()
{
    // The labels depend on the group, so the list is filled afresh for each box shown and each
    // group chosen.
    noteCombo.clear();
    const auto& mappings = processor.getMidiMappings();
    for (int n = 0; n < 128; ++n)
    {
        // The name tables count groups from 0: group 1 reads entry 0, group 8 entry 7.
        const auto name = groupHasKeyMap() ? mappings.groupNoteNames[(size_t) (group - 1)][n] : juce::String ("Group 0!!!");
        noteCombo.addItem (juce::String (n) + " - " + name, n);
    }
    noteCombo.setSelectedId (noteNo, false);
}

void NoteBoxEditor::updateGroupItems()
{
    groupCombo.clear();
    const auto& mappings = processor.getMidiMappings();
    for (int g = 1; g <= 8; ++g)
        groupCombo.addItem (juce::String (g) + " - " + mappings.getGroupKeyMapName (g), g);
    groupCombo.setSelectedId (group, false);
}

//==============================================================================
void NoteBoxEditor::writeBoth (const juce::Identifier& key, const juce::var& value)
{
    // Both pointers must be set; the callers make sure of it by testing boxLoaded.
    noteTemplate->setProperty (key, value);
    box->setProperty (key, value);
}

void NoteBoxEditor::rebuildPage()
{
    BoxEditorActions::rebuildShownPage (processor.getContext(), page);
}

void NoteBoxEditor::groupChosen (int id)
{
    if (! boxLoaded)
        return;
    // Set before updateNoteItems, which reads it to pick the names. The note number and the box's
    // name stay as they are, even if the new group's key map calls that note something else.
    group = id;
    writeBoth (IDs::group, id);
    rebuildPage();
    updateNoteItems();
}

void NoteBoxEditor::nameTyped()
{
    const auto text = nameField.getText();
    // With five characters allowed, "Snare2" is cut to "Snare". The field is corrected even while
    // no box is loaded, and without notification, so this method is not entered again.
    const auto name = text.substring (0, maxNameLength);
    if (name != text)
        nameField.setText (name, false);
    if (! boxLoaded)
        return;
    writeBoth (IDs::name, name);
    rebuildPage();
}

void NoteBoxEditor::colourChosen (int paletteIndex)
{
    if (! boxLoaded)
        return;
    colour = paletteIndex;
    writeBoth (IDs::color, paletteIndex);
    rebuildPage();
    BoxEditorActions::announceBoxesChanged (processor.getContext());
}

void NoteBoxEditor::iconChosen (int icon)
{
    if (! boxLoaded)
        return;
    if (icon != 0)
    {
        writeBoth (IDs::iconPresent, true);
        writeBoth (IDs::iconNo, icon);
    }
    else
    {
        // The old iconNo stays in the box, but showBox ignores it while iconPresent is false.
        writeBoth (IDs::iconPresent, false);
    }
    rebuildPage();
}

//==============================================================================
void NoteBoxEditor::paint (juce::Graphics& g)
{
    g.fillAll (processor.currentTheme->backgroundColor());
    g.setColour (BoxEditorActions::labelColour (*processor.currentTheme));
    g.setFont (16.0f);
    g.drawText ("Note Box ", getLocalBounds(), juce::Justification::centred, false);
    // "Midi Note:" is a little wider than its 60 pixels at this size: squeezed, not cut.
    g.drawFittedText ("Midi Note:", 10, 6, 60, 30, juce::Justification::centredLeft, 1, 0.7f);
    g.drawFittedText ("Name:", 10, 43, 60, 30, juce::Justification::centredLeft, 1, 0.7f);
    g.drawFittedText ("Color:", 10, 81, 60, 30, juce::Justification::centredLeft, 1, 0.7f);
}
