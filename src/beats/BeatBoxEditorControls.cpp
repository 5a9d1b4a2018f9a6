// The beat box editor's controls around its step grid: the box's name, colour, group and loop switch,
// the beat's own settings, load, save and export, and the panel of the selected track.
#include "beats/BeatBoxEditor.h"

#include "beats/BeatPreviewPlayer.h"
#include "engine/KrAudioProcessor.h"
#include "launchpad/BoxEditorActions.h"
#include "model/Context.h"
#include "model/Events.h"
#include "model/Identifiers.h"
#include "model/JsonText.h"
#include "model/MidiMappings.h"

namespace
{
// The track panel's two rows, below its top edge.
constexpr int panelRowA = 3, panelRowB = 35;
// Height in pixels shared by the name field, the number fields of the beat row and those of the
// track panel.
constexpr int beatFieldHeight = 25;
} // namespace

//==============================================================================
// Building the controls.
void BeatBoxEditor::initIconButton (MyIconButton& button, const char* tooltip, std::function<void()> action)
{
    addAndMakeVisible (button);
    button.setTooltip (tooltip);
    // The action is moved into the handler, so the callback owns it after this call has returned.
    button.setOnMouseUp ([action = std::move (action)] (const juce::MouseEvent&) { action(); });
}

// Shared setup for the number fields of the beat row and the track panel. The field ends up
// visible in both cases; for the panel's fields showTrackControls and hideTrackControls switch
// that afterwards. A null tooltip leaves the field without one.
void BeatBoxEditor::initNumberField (NumberField& field, const char* tooltip, std::function<void (int)> action)
{
    addAndMakeVisible (field);
    // JUCE does not take ownership of a look and feel, so lookAndFeel has to stay alive for as
    // long as the field uses it.
    field.setLookAndFeel (&lookAndFeel);
    lookAndFeel.applyTextStyle (field);
    if (tooltip != nullptr)
        field.setTooltip (tooltip);
    field.onValue = std::move (action);
}

void BeatBoxEditor::initNameField()
{
    addAndMakeVisible (nameField);
    nameField.setLookAndFeel (&lookAndFeel);
    lookAndFeel.applyTextStyle (nameField);
    nameField.setBounds (10, 10, 145, beatFieldHeight);
    nameField.onTextChange = [this] { nameTyped(); };
}

void BeatBoxEditor::initColourPicker()
{
    addAndMakeVisible (colourPicker);
    colourPicker.setPickerBounds (160, 10, 90, 4, 2);
    for (int code : colourChoices)
        colourPicker.addPaletteColour (code);
    colourPicker.onChange = [this] (int code) { colourChosen (code); };
}

void BeatBoxEditor::initGroupCombo()
{
    addAndMakeVisible (groupCombo);
    groupCombo.setComboBounds (215, 10, 100, 150);
    // Filled after the bounds are set, because fillGroupCombo reads the combo's closed position to
    // work out how wide its list may open.
    fillGroupCombo();
}

void BeatBoxEditor::initLoopCheckbox()
{
    addAndMakeVisible (loopCheckbox);
    loopCheckbox.setOnMouseUp ([this] (const juce::MouseEvent&) { loopClicked(); });
}

void BeatBoxEditor::initLoadBtn() { initIconButton (loadBtn, "Load beat", [this] { loadBeat(); }); }
void BeatBoxEditor::initSaveBtn() { initIconButton (saveBtn, "Save beat", [this] { saveBeat(); }); }
void BeatBoxEditor::initImportBtn() { initIconButton (importBtn, "Import/export beat", [this] { exportBeat(); }); }
void BeatBoxEditor::initPlayBtn() { initIconButton (playBtn, "Play/stop beat", [this] { togglePlayback(); }); }

void BeatBoxEditor::initStepsCombo()
{
    addAndMakeVisible (stepsCombo);
    stepsCombo.setTooltip ("Steps");
    stepsCombo.setComboBounds (85, 40, 65, 250);
    // The item id is the step count itself, so stepsChosen receives the number to store and needs
    // no lookup.
    for (int n : stepChoices)
        stepsCombo.addItem (juce::String (n), n);
    stepsCombo.setSelectedId (32, false);
    stepsCombo.setMouseCursor (juce::MouseCursor::PointingHandCursor);
    stepsCombo.setOnChange ([this] (int id) { stepsChosen (id); });
}

void BeatBoxEditor::initBeatVelocity()
{
    // Stored as "v" of the beat, a percentage that computeStep multiplies into the velocity of
    // each hit: 100 leaves it as it is, 50 halves it.
    initNumberField (beatVelocity, "Velocity [%]", [this] (int v) { setBeatValue (IDs::v, v); });
    beatVelocity.setBounds (155, 40, 35, beatFieldHeight);
}

void BeatBoxEditor::initBeatQuantizationCombo()
{
    addAndMakeVisible (quantizationCombo);
    quantizationCombo.setTooltip ("Quantization");
    quantizationCombo.setComboBounds (195, 40, 65, 250);
    // The id is the quantization value written to the beat. A step lasts 4 / q beats, so "1/16"
    // makes a step a quarter of a beat.
    for (int q : { 4, 8, 16, 32 })
        quantizationCombo.addItem ("1/" + juce::String (q), q);
    quantizationCombo.setSelectedId (16, false);
    quantizationCombo.setOnChange ([this] (int id) { quantizationChosen (id); });
}

void BeatBoxEditor::initBeatSwing()
{
    // Steps on the swing grid are moved earlier by w / 200 and the others later by the same
    // amount: a swing of 20 shifts them by -0.1 and +0.1.
    initNumberField (beatSwing, "Swing", [this] (int v) { setBeatValue (IDs::w, v); });
    beatSwing.setBounds (265, 40, 35, beatFieldHeight);
    beatSwing.showValue (0);
}

void BeatBoxEditor::initBeatSwingVel()
{
    // Scales the hits that swing delays and leaves those on the swing grid alone.
    initNumberField (beatSwingVel, "Swing velocity [%]", [this] (int v) { setBeatValue (IDs::sv, v); });
    beatSwingVel.setBounds (305, 40, 35, beatFieldHeight);
}

void BeatBoxEditor::initBeatSwingStepCombo()
{
    addAndMakeVisible (swingStepCombo);
    swingStepCombo.setTooltip ("Swing step");
    swingStepCombo.setComboBounds (345, 40, 60, 90);
    // The swing grid has a period of twice this value. With 1, steps 0, 2, 4 are early and 1, 3, 5
    // late; with 2, steps 0 and 4 are early and 1, 2, 3 late.
    for (int st : { 1, 2, 4 })
        swingStepCombo.addItem (juce::String (st), st);
    swingStepCombo.setOnChange ([this] (int id) { setBeatValue (IDs::st, id); });
}

void BeatBoxEditor::initNoteCombo()
{
    // Added hidden, since the panel appears when showTrackControls has filled and placed its
    // controls.
    addChildComponent (noteCombo);
    noteCombo.setTooltip ("Select patch");
    noteCombo.setComboBounds (13, panelRowA, 180, 200);
    // Item ids are the note numbers, 0 included. Picking from the list stores the note without
    // previewing it, while the previous and next buttons go through moveTrackNote, which also
    // plays it.
    noteCombo.setOnChange ([this] (int id) { setTrackValue (IDs::n, id); });
}

void BeatBoxEditor::initPrevNoteBtn()
{
    initIconButton (prevNoteBtn, "Previous patch", [this] {
        // The note is read at click time, so the button follows the current selection. Note 1
        // steps to 0, and 0 wraps round to 127.
        const int n = BeatFormat::readInt (trackView (selectedTrack), IDs::n, BeatFormat::defaultNote);
        // A note past 127 (a beat from outside) steps down into the notes rather than stay stuck.
        moveTrackNote (n < 1 || n > 127 ? 127 : n - 1);
    });
}

void BeatBoxEditor::initNextNoteBtn()
{
    initIconButton (nextNoteBtn, "Next patch", [this] {
        // 126 steps to 127; 127 or a larger number wraps to 0.
        const int n = BeatFormat::readInt (trackView (selectedTrack), IDs::n, BeatFormat::defaultNote);
        moveTrackNote (n >= 127 ? 0 : n + 1);
    });
}

void BeatBoxEditor::initPrevNoteTypeBtn()
{
    initIconButton (prevNoteTypeBtn, "Previous patch of the same type", [this] {
        const int n = BeatFormat::readInt (trackView (selectedTrack), IDs::n, BeatFormat::defaultNote);
        // The group is read when the button is clicked, so the search uses the key map of the
        // group chosen last. moveTrackNote drops a result that is not a valid note.
        moveTrackNote (processor.getMidiMappings().getPrevNoteOfType (group, n));
    });
}

void BeatBoxEditor::initNextNoteTypeBtn()
{
    initIconButton (nextNoteTypeBtn, "Next patch of the same type", [this] {
        const int n = BeatFormat::readInt (trackView (selectedTrack), IDs::n, BeatFormat::defaultNote);
        moveTrackNote (processor.getMidiMappings().getNextNoteOfType (group, n));
    });
}

void BeatBoxEditor::initPlayBtn2()
{
    initIconButton (playBtn2, "Preview patch", [this] {
        if (loaded && trackView (selectedTrack).isObject())
            previewTrackNote();
    });
}

void BeatBoxEditor::initClearTrackBtn() { initIconButton (clearTrackBtn, "Clear track", [this] { clearTrack(); }); }
void BeatBoxEditor::initAddTrackBtn() { initIconButton (addTrackBtn, "Add new track", [this] { addTrack(); }); }
void BeatBoxEditor::initRemoveTrackBtn() { initIconButton (removeTrackBtn, "Remove selected track", [this] { removeTrack(); }); }

// The fields from here on write straight into the selected track through setTrackValue. Velocity
// is a percentage that multiplies with the beat's own: track 80 and beat 50 turn a step of 100
// into 40.
void BeatBoxEditor::initTrackVelocity() { initNumberField (trackVelocity, "Track velocity", [this] (int v) { setTrackValue (IDs::v, v); }); }
// Spreads the velocity at random by up to this percentage either way: 20 gives a factor between
// 0.8 and 1.2.
void BeatBoxEditor::initTrackHumVel() { initNumberField (trackHumVel, "Velocity humanization", [this] (int v) { setTrackValue (IDs::e, v); }); }
// Spreads the timing at random: 10 moves a hit's offset by up to 0.1 either way.
void BeatBoxEditor::initTrackHumTime() { initNumberField (trackHumTime, "Time humanization", [this] (int v) { setTrackValue (IDs::u, v); }); }
// A value of -1 makes the track take over the beat's swing; see readTrackSettings.
void BeatBoxEditor::initTrackSwing() { initNumberField (trackSwing, "Swing", [this] (int v) { setTrackValue (IDs::w, v); }); }
void BeatBoxEditor::initTrackSwingVel() { initNumberField (trackSwingVel, "Track swing velocity", [this] (int v) { setTrackValue (IDs::sv, v); }); }
// Moves the whole track: f / 200 is added to a hit's offset, so 50 adds 0.25.
void BeatBoxEditor::initTrackShift() { initNumberField (trackShift, "Time shift", [this] (int v) { setTrackValue (IDs::f, v); }); }

void BeatBoxEditor::initTrackSwingStepCombo()
{
    addChildComponent (trackSwingStepCombo);
    trackSwingStepCombo.setTooltip ("Swing step");
    // Choosing "-" stores -1 in the track, which readTrackSettings replaces with the beat's swing
    // step.
    trackSwingStepCombo.addItem ("-", -1);
    for (int st : { 1, 2, 4 })
        trackSwingStepCombo.addItem (juce::String (st), st);
    trackSwingStepCombo.setOnChange ([this] (int id) { setTrackValue (IDs::st, id); });
}

void BeatBoxEditor::initTrackName()
{
    addChildComponent (trackName);
    trackName.setLookAndFeel (&lookAndFeel);
    lookAndFeel.applyTextStyle (trackName);
    trackName.setTooltip ("Track Name");
    trackName.onTextChange = [this] {
        if (auto* track = selectedTrackObject())
        {
            track->setProperty (IDs::na, trackName.getText());
            beatEdited();
        }
    };
}

juce::Array<juce::Component*> BeatBoxEditor::trackControls()
{
    // The one list that showTrackControls and hideTrackControls go by. A new panel control has to
    // be added here too, or it will not appear and disappear with the rest.
    return { &noteCombo,   &prevNoteBtn,   &nextNoteBtn,  &prevNoteTypeBtn, &nextNoteTypeBtn,    &playBtn2,
             &clearTrackBtn, &addTrackBtn, &removeTrackBtn, &trackVelocity, &trackHumVel,        &trackHumTime,
             &trackSwing,  &trackSwingVel, &trackSwingStepCombo, &trackShift, &trackName };
}

//==============================================================================
// Lists.
void BeatBoxEditor::fillGroupCombo()
{
    // Rebuilds the list from the current key map names, then selects the editor's group again
    // because clearing the items loses the choice. Ids run from 1, matching the group numbers.
    groupCombo.clear();
    const auto& mappings = processor.getMidiMappings();
    for (int g = 1; g <= MidiMappings::numGroups; ++g)
        groupCombo.addItem (juce::String (g) + " - " + mappings.getGroupKeyMapName (g), g);
    // Key map names are longer than the box is wide: the list opens wider, within the editor.
    groupCombo.fitPopupToItems (getWidth() > 0 ? getWidth() - groupCombo.getClosedBounds().getX() - 5 : 0);
    groupCombo.setSelectedId (group, false);
}

void BeatBoxEditor::fillNoteCombo()
{
    // Changing the group changes the note names but not the track's note, so the selected id is
    // kept across the rebuild.
    const int remembered = noteCombo.getSelectedId();
    noteCombo.clear();
    const auto& mappings = processor.getMidiMappings();
    // Groups count from 1 and the name table from 0: group 3 reads entry 2. Both the group's range
    // and the table's size are checked before indexing.
    const bool hasGroup = group >= 1 && group <= MidiMappings::numGroups && (size_t) group <= mappings.groupNoteNames.size();
    for (int n = 0; n < MidiMappings::numNotes; ++n)
    {
        // Without a usable group the notes stay selectable and carry a placeholder name.
        const auto name = hasGroup ? mappings.groupNoteNames[(size_t) (group - 1)][n] : juce::String ("Group 0!!!");
        noteCombo.addItem (juce::String (n) + " - " + name, n);
    }
    noteCombo.setSelectedId (remembered, false);
}

//==============================================================================
// The track panel.
juce::DynamicObject* BeatBoxEditor::beatObject() const
{
    // Null when there is no box or when its data is not an object. The pointer is borrowed from
    // the box's data, so it must not be kept once that data may have been replaced.
    return box != nullptr ? box->getProperty (IDs::data).getDynamicObject() : nullptr;
}

juce::DynamicObject* BeatBoxEditor::selectedTrackObject()
{
    // Null when nothing is selected, so callers check the result before writing.
    return selectedTrack >= 0 ? editableTrack (selectedTrack) : nullptr;
}

void BeatBoxEditor::showTrackControls()
{
    // The fallbacks are the ones readTrackSettings uses for missing keys, so the panel shows the
    // values the track plays with. A default changed in one place has to change in the other.
    const auto track = trackView (selectedTrack);
    noteCombo.setSelectedId (BeatFormat::readInt (track, IDs::n, BeatFormat::defaultNote), false);
    trackVelocity.showValue (BeatFormat::readInt (track, IDs::v, 100));
    trackHumVel.showValue (BeatFormat::readInt (track, IDs::e, 0));
    trackHumTime.showValue (BeatFormat::readInt (track, IDs::u, 0));
    trackSwing.showValue (BeatFormat::readInt (track, IDs::w, BeatFormat::defaultTrackSwing));
    // A track without its own swing step follows the beat's: "-", as the format reads it.
    trackSwingStepCombo.setSelectedId (BeatFormat::readInt (track, IDs::st, BeatFormat::defaultTrackSwingStep), false);
    trackSwingVel.showValue (BeatFormat::readInt (track, IDs::sv, 100));
    trackShift.showValue (BeatFormat::readInt (track, IDs::f, 0));
    trackName.setText (track.isObject() && track.hasProperty (IDs::na) ? track[IDs::na].toString() : juce::String(), false);
    // Positioned before being made visible, so the controls do not show up where the panel stood
    // for another track count.
    layoutTrackControls();
    for (auto* c : trackControls())
        c->setVisible (true);
    trackPanelShown = true;
}

void BeatBoxEditor::hideTrackControls()
{
    for (auto* c : trackControls())
        c->setVisible (false);
    trackPanelShown = false;
}

void BeatBoxEditor::layoutTrackControls()
{
    // The panel sits under the last track row, so this has to run again whenever the track count
    // changes. rowHeight loses its fraction before the multiplication: at 14.5, four tracks give 4
    // * 14 + 90 = 146.
    trackPanelY = tracks * (int) rowHeight + 90;
    const int a = trackPanelY + panelRowA, b = trackPanelY + panelRowB;
    // Below the combo while there is room under the panel, centred on it further down, above it near
    // the editor's bottom.
    const int alignment = tracks < 19 ? 2 : tracks <= 25 ? 1 : 0;

    noteCombo.setComboBounds (13, a, 180, 200);
    // 18 tracks give alignment 2, 19 to 25 give 1, and 26 or more give 0. The swing step combo
    // gets the same value.
    noteCombo.setAlignment (alignment);
    const std::pair<MyIconButton*, int> buttons[] = { { &prevNoteBtn, 196 }, { &nextNoteBtn, 224 }, { &prevNoteTypeBtn, 252 },
                                                      { &nextNoteTypeBtn, 280 }, { &playBtn2, 315 }, { &clearTrackBtn, 350 },
                                                      { &addTrackBtn, 378 }, { &removeTrackBtn, 406 } };
    for (const auto& [button, x] : buttons)
        button->setTopLeftPosition (x, a);

    // The gap between trackSwingVel, which ends at 225, and trackShift at 295 is where the swing
    // step combo goes, from 230 to 290.
    const std::pair<NumberField*, int> fields[] = { { &trackVelocity, 13 }, { &trackHumVel, 50 }, { &trackHumTime, 100 },
                                                    { &trackSwing, 150 }, { &trackSwingVel, 190 }, { &trackShift, 295 } };
    for (const auto& [field, x] : fields)
        field->setBounds (x, b, 35, beatFieldHeight);
    trackSwingStepCombo.setComboBounds (230, b, 60, 100);
    trackSwingStepCombo.setAlignment (alignment);
    trackName.setBounds (335, b, 115, beatFieldHeight);
}

void BeatBoxEditor::updateTrackButtons()
{
    // The buttons depend on both playback and the track count, so this has to be called after
    // either changes. The track count and the step count are locked in the controls while the
    // preview plays.
    const bool playing = processor.getBeatPreview().playing;
    addTrackBtn.setDisabled (playing || tracks >= maxTracks);
    removeTrackBtn.setDisabled (playing || tracks <= 1);
    addTrackBtn.repaint();
    removeTrackBtn.repaint();
    // The combo's flag is set directly, so the cursor and the repaint have to follow by hand.
    stepsCombo.disabled = playing;
    stepsCombo.setMouseCursor (playing ? juce::MouseCursor::NormalCursor : juce::MouseCursor::PointingHandCursor);
    stepsCombo.repaint();
}

void BeatBoxEditor::tracksChanged()
{
    // Brings the decoded grid, the track count and the buttons back in line after tracks were
    // inserted or removed. The box must exist here; addTrack and removeTrack make sure of it
    // through refreshTrackCount.
    const auto data = box->getProperty (IDs::data);
    decodeSteps (data);
    tracks = data[IDs::g].size();
    updateTrackButtons();
}

//==============================================================================
// Actions of the top row.
void BeatBoxEditor::nameTyped()
{
    if (! loaded)
        return;
    const auto text = nameField.getText();
    const auto name = text.substring (0, maxNameLength);
    // The field is rewritten only when the text was too long, which leaves the caret alone in
    // normal typing. Passing false keeps the rewrite from reporting a text change and entering
    // this method again.
    if (name != text)
        nameField.setText (name, false);
    // The box is changed before its page is rebuilt, so that the rebuilt page can show the new
    // name. The other actions of this row keep the same order.
    box->setProperty (IDs::name, name);
    BoxEditorActions::rebuildShownPage (context, page);
    if (auto* t = templateVar.getDynamicObject())
        t->setProperty (IDs::name, name);
}

void BeatBoxEditor::colourChosen (int code)
{
    if (! loaded)
        return;
    colour = code;
    if (auto* t = templateVar.getDynamicObject())
        t->setProperty (IDs::color, code);
    box->setProperty (IDs::color, code);
    BoxEditorActions::rebuildShownPage (context, page);
    beatEdited();
}

void BeatBoxEditor::groupChosen (int g)
{
    if (! loaded)
        return;
    box->setProperty (IDs::group, g);
    BoxEditorActions::rebuildShownPage (context, page);
    if (auto* t = templateVar.getDynamicObject())
        t->setProperty (IDs::group, g);
    // The preview's group is held within 1 to 8, while the box keeps the number as given: a 0
    // becomes 1 for the preview.
    processor.getBeatPreview().group = juce::jlimit (1, 8, g);
    // Has to be set before fillNoteCombo, which takes the note names from this group.
    group = g;
    fillNoteCombo();
}

void BeatBoxEditor::loopClicked()
{
    if (! loaded)
        return;
    // The checkbox holds the state: it is flipped first, and the template and the box then copy
    // it.
    loopCheckbox.selected = ! loopCheckbox.selected;
    loopCheckbox.repaint();
    if (auto* t = templateVar.getDynamicObject())
        t->setProperty (IDs::loop, loopCheckbox.selected);
    box->setProperty (IDs::loop, loopCheckbox.selected);
    BoxEditorActions::rebuildShownPage (context, page);
    beatEdited();
}

void BeatBoxEditor::loadBeat()
{
    if (! loaded)
        return;
    if (processor.getBeatPreview().playing)
        stopPlayback();
    // The current group is handed to the dialog through the settings, so it has to be written
    // before the event goes out. The null argument keeps the change out of any undo history.
    context.settings.setProperty (IDs::beatGroup, group, nullptr);
    // Raised before the event is emitted, so that an answer arriving during the call already finds
    // it set.
    loadDialogPending = true;
    context.modalBus.emit (ModalTypes::showLoadBeatModal, {});
}

void BeatBoxEditor::saveBeat()
{
    if (! loaded)
        return;
    if (processor.getBeatPreview().playing)
        stopPlayback();
    context.settings.setProperty (IDs::beatGroup, group, nullptr);
    // compact returns a new object, so the key map id added below goes to the dialog without
    // changing the beat in the box. It replaces a mapping the beat may already carry.
    auto compacted = compact();
    if (auto* object = compacted.getDynamicObject())
        object->setProperty (IDs::m, processor.getMidiMappings().getGroupKeyMapId (group));
    context.modalBus.emit (ModalTypes::showSaveBeatModal, compacted);
}

void BeatBoxEditor::exportBeat()
{
    if (! loaded)
        return;
    // Writing the box to text and parsing it gives a deep copy. The compact beat can then take the
    // place of the copy's data while the live box keeps its own.
    auto copy = JsonText::parse (JsonText::write (juce::var (box.get()), true));
    if (auto* object = copy.getDynamicObject())
        object->setProperty (IDs::data, compact());
    BoxEditorActions::showBoxAsJson (context, copy);
}

//==============================================================================
// Actions of the beat row.
void BeatBoxEditor::stepsChosen (int s)
{
    auto* data = beatObject();
    if (! loaded || data == nullptr)
        return;
    steps = juce::jlimit (1, BeatFormat::maxSteps, s);
    // Picking the count the beat already has does not count as an edit. Only the number is written
    // here: going from 32 to 16 steps leaves the tracks' step data as it was.
    if (BeatFormat::readInt (juce::var (data), IDs::s, BeatFormat::defaultSteps) != steps)
    {
        data->setProperty (IDs::s, steps);
        beatEdited();
    }
    // The grid keeps the width of 32 square cells whatever the count: 32 steps are rowHeight wide,
    // 16 steps twice that.
    stepWidth = rowHeight * 32.0f / (float) steps;
    repaint();
}

void BeatBoxEditor::quantizationChosen (int q)
{
    auto* data = beatObject();
    if (! loaded || data == nullptr)
        return;
    if (BeatFormat::readInt (juce::var (data), IDs::q, BeatFormat::defaultQuantization) != q)
    {
        data->setProperty (IDs::q, q);
        beatEdited();
    }
}

void BeatBoxEditor::setBeatValue (const juce::Identifier& key, int value)
{
    auto* data = beatObject();
    if (! loaded || data == nullptr)
        return;
    // Stored as given, without a range check or a comparison with the old value, so each call
    // counts as an edit.
    data->setProperty (key, value);
    beatEdited();
}

//==============================================================================
// Actions of the track panel.
void BeatBoxEditor::setTrackValue (const juce::Identifier& key, const juce::var& value)
{
    auto* track = loaded ? selectedTrackObject() : nullptr;
    if (track == nullptr)
        return;
    track->setProperty (key, value);
    beatEdited();
    // The note decides the colour of a track without one of its own, so the grid has to be redrawn
    // as well as the panel.
    repaint();
}

void BeatBoxEditor::moveTrackNote (int note)
{
    auto* track = loaded && BeatFormat::isValidNote (note) ? selectedTrackObject() : nullptr;
    if (track == nullptr)
        return;
    // Written before the preview, which takes no argument and so has to find the new note in the
    // track.
    track->setProperty (IDs::n, note);
    noteCombo.setSelectedId (note, false);
    previewTrackNote();
    beatEdited();
    repaint();
}

void BeatBoxEditor::clearTrack()
{
    auto* track = loaded ? selectedTrackObject() : nullptr;
    if (track == nullptr || ! track->hasProperty (IDs::d))
        return;
    // A var array is shared by reference. Without the clone, cleared tracks would all hold the
    // encoder's one emptyArray, and a hit added to one would appear in the others.
    track->setProperty (IDs::d, emptyArray.clone());
    // Painting reads the decoded grid rather than the beat, so it has to be rebuilt before the
    // repaint.
    decodeSteps (box->getProperty (IDs::data));
    beatEdited();
    repaint();
}

juce::Array<juce::var>* BeatBoxEditor::refreshTrackCount()
{
    // Returns the box's live array, not a copy, and takes the track count from it so that the
    // limits in addTrack and removeTrack are checked against the real size. Null when no box is
    // loaded or the beat has no track list.
    auto* list = loaded && box != nullptr ? box->getProperty (IDs::data)[IDs::g].getArray() : nullptr;
    if (list != nullptr)
        tracks = list->size();
    return list;
}

void BeatBoxEditor::addTrack()
{
    auto* list = refreshTrackCount();
    const auto selected = trackView (selectedTrack);
    if (list == nullptr || tracks >= maxTracks || ! selected.isObject())
        return;

    // Parsed anew on each call, so added tracks do not share an object or a step array.
    auto added = juce::JSON::parse ("{\r\n  \"d\": []\r\n}\r\n");
    const int note = BeatFormat::readInt (selected, IDs::n, BeatFormat::defaultNote);
    // The new track takes over only the selected track's note, and the default note is left out
    // because a missing one reads as the same.
    if (note != BeatFormat::defaultNote)
        added.getDynamicObject()->setProperty (IDs::n, note);
    list->insert (selectedTrack + 1, added);
    // Grid and count are updated before the selection moves, since the new index must exist in
    // both. With track 1 of 4 selected, the new track becomes number 2 and is selected.
    tracksChanged();
    selectTrack (selectedTrack + 1, true);
    // One more row pushes the panel down.
    layoutTrackControls();
    beatEdited();
    repaint();
}

void BeatBoxEditor::removeTrack()
{
    auto* list = refreshTrackCount();
    if (list == nullptr || tracks <= 1 || ! juce::isPositiveAndBelow (selectedTrack, tracks))
        return;
    const int old = selectedTrack;
    list->remove (old);
    list->minimiseStorageOverheads();
    tracksChanged();
    // The track that moved up into the gap is selected, or the new last one: removing index 1 of 4
    // selects 1 again, removing index 3 selects 2.
    selectTrack (old < tracks ? old : old - 1, true);
    beatEdited();
    repaint();
}
