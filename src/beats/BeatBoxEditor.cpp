/*
 * Draws one beat as a grid of steps and turns mouse presses into edits of that beat. Binding a box
 * takes its data through updateFields into the decoded step grid, the counts and the fields; paint
 * and the hit tests then work from those, while edits go back into the box's own object. Row and
 * column numbers are worked out from the same geometry in painting and in hit testing, so the two
 * must change together. The play position arrives by event, is turned into a pixel by the timer
 * and is drawn by paint. Edits need a bound box, and mouse presses also need `loaded`.
 */
#include "beats/BeatBoxEditor.h"

#include "beats/BeatPreviewPlayer.h"
#include "engine/KrAudioProcessor.h"
#include "launchpad/BoxEditorActions.h"
#include "launchpad/BoxEditorControls.h"
#include "model/Context.h"
#include "model/Events.h"
#include "model/Identifiers.h"
#include "tqgui/Fonts.h"
#include "tqgui/MaterialIcons.h"

#include <cmath>

namespace MI = tq::MaterialIcons;

namespace
{
constexpr juce::uint32 green = 0xff2caf17, red = 0xffe92f10, dimRed = 0xff6d362d, orange = 0xffffa500, captionGrey = 0xffbbbbbb;
constexpr float captionAlpha = 0.75f;
// The runs of spaces set where each word lands over its control, because paint draws the whole
// caption as one left-aligned string. A change of wording, font or height moves every word after
// it.
constexpr const char* trackPanelCaption = "        velocity      hum vel         hum time            swing        "
                                          "velocity            on note                 shift                track name";
} // namespace

// The controls take their parts of `style`, which the class declares before them so that it exists
// by then; keep that order. The buttons with y 0 belong to the track panel, whose place depends on
// the track count.
BeatBoxEditor::BeatBoxEditor (KrAudioProcessor& p)
    : loopCheckbox (style.checkbox, "Loop", 320, 10, 110),
      loadBtn (style.iconButton, MI::folder_open, {}, 380, 10, 25),
      saveBtn (style.iconButton, MI::save, {}, 408, 10, 25),
      importBtn (style.iconButton, MI::import_export, {}, 436, 10, 25),
      playBtn (style.iconButton, MI::play_arrow, {}, 10, 40, 25),
      prevNoteBtn (style.iconButton, MI::expand_less, {}, 196, 0, 25),
      nextNoteBtn (style.iconButton, MI::expand_more, {}, 224, 0, 25),
      prevNoteTypeBtn (style.iconButton, MI::chevron_left, {}, 252, 0, 25),
      nextNoteTypeBtn (style.iconButton, MI::chevron_right, {}, 280, 0, 25),
      playBtn2 (style.iconButton, MI::volume_up, {}, 315, 0, 25),
      clearTrackBtn (style.iconButton, MI::clear, {}, 350, 0, 25),
      addTrackBtn (style.iconButton, MI::add, {}, 378, 0, 25),
      removeTrackBtn (style.iconButton, MI::_delete, {}, 406, 0, 25),
      processor (p),
      context (p.getContext())
{
    setName ("BeatBoxEditor");
    setComponentID ("BeatBoxEditor");
    initNameField();
    initColourPicker();
    initGroupCombo();
    groupCombo.setOnChange ([this] (int id) { groupChosen (id); });
    initLoopCheckbox();
    initLoadBtn();
    initSaveBtn();
    initImportBtn();
    initPlayBtn();
    initStepsCombo();
    initBeatVelocity();
    initBeatQuantizationCombo();
    initBeatSwing();
    initBeatSwingVel();
    initBeatSwingStepCombo();
    initNoteCombo();
    initPrevNoteBtn();
    initNextNoteBtn();
    initPrevNoteTypeBtn();
    initNextNoteTypeBtn();
    initPlayBtn2();
    initClearTrackBtn();
    initAddTrackBtn();
    initRemoveTrackBtn();
    initTrackVelocity();
    initTrackHumVel();
    initTrackHumTime();
    initTrackSwing();
    initTrackSwingVel();
    initTrackSwingStepCombo();
    initTrackShift();
    initTrackName();
    hideTrackControls();
}

// The event handlers capture `this`, so they and the timer are ended before any member is
// destroyed.
BeatBoxEditor::~BeatBoxEditor()
{
    loaded = false;
    stopTimer();
    unsubscribeEvents();
    for (auto* field : std::initializer_list<juce::TextEditor*> { &nameField, &beatVelocity, &beatSwing, &beatSwingVel, &trackVelocity,
                                                                  &trackHumVel, &trackHumTime, &trackSwing, &trackSwingVel, &trackShift,
                                                                  &trackName })
        field->setLookAndFeel (nullptr);
}

//==============================================================================
void BeatBoxEditor::bindBox (int newPageNo, const juce::var& newPage, juce::DynamicObject* newBox)
{
    // A null box changes nothing, so an earlier binding stays in force.
    if (newBox == nullptr)
        return;
    setVisible (true);
    box = newBox;
    pageNo = newPageNo;
    page = newPage;
    // The template is shared with the settings, not copied: the name written into it below lands
    // in the settings object itself. When the settings hold no object yet, a fresh one is stored
    // first so that there is something to write into.
    templateVar = context.settings.getProperty (IDs::lastBeat);
    if (! templateVar.isObject())
    {
        templateVar = juce::var (new juce::DynamicObject());
        context.settings.setProperty (IDs::lastBeat, templateVar, nullptr);
    }

    // The raw values are kept here, even outside 1 to 8; the group is limited where it is handed
    // to the preview player.
    group = box->getProperty (IDs::group);
    colour = box->getProperty (IDs::color);
    // A box without a loop property counts as looping, so the missing case must be told apart from
    // a stored false.
    loopCheckbox.selected = box->hasProperty (IDs::loop) ? (bool) box->getProperty (IDs::loop) : true;
    loopCheckbox.repaint();
    templateVar.getDynamicObject()->setProperty (IDs::name, box->getProperty (IDs::name));
    groupCombo.setSelectedId (group, false);
    colourPicker.setSelectedId (colour, false);
    // The false keeps the text editor from reporting a change, so showing a name is not taken for
    // typing one.
    nameField.setText (box->getProperty (IDs::name).toString(), false);

    startTimer (timerMs);
    updateFields();
    fillGroupCombo();
    pointPreviewAtBox();
    processor.getBeatPreview().updateTiming();
    subscribeEvents();
    repaint();
}

// The order matters: the box is cloned into the settings while the pointer is still held, and the
// pointer is dropped last. The clone also keeps the next bindBox, which writes a name into the
// template in place, from renaming this box. A second call finds no box and leaves the template
// alone.
void BeatBoxEditor::unbindBox()
{
    loaded = false;
    unsubscribeEvents();
    if (box != nullptr)
        context.settings.setProperty (IDs::lastBeat, juce::var (box.get()).clone(), nullptr);
    if (processor.getBeatPreview().playing)
        stopPlayback();
    stopTimer();
    cursorPosition = 0.0f;
    box = nullptr;
    page = juce::var();
    templateVar = juce::var();
}

// Needs a bound box: the pointer is used unchecked, and the callers test it first. It takes the
// group from the member, not from the box, so `group` must be up to date before the call. A
// missing group reads as 0 and goes to the player as 1; a missing output reads as 0.
void BeatBoxEditor::pointPreviewAtBox()
{
    auto& preview = processor.getBeatPreview();
    preview.group = juce::jlimit (1, 8, group);
    preview.outputPair = juce::jlimit (0, 15, (int) box->getProperty (IDs::out));
    preview.loadBeat (box->getProperty (IDs::data));
}

// An id of -1 means not subscribed, so repeated calls, as when one box is bound straight after
// another, do not add a second handler.
void BeatBoxEditor::subscribeEvents()
{
    if (posInfoSubscription == -1)
        posInfoSubscription = posInfoBus().subscribe ([this] (PosInfo& info) {
            // The stored value is twice the event's position, and the drawing code doubles it
            // again: position 1.5 is stored as 3.0, and 3.0 * 32 / 16 puts the cursor at step 6.
            // While the load dialog is pending, positions are dropped and the cursor keeps its
            // place.
            if (! loadDialogPending.load())
                cursorPosition = (float) (2.0 * info.position);
        });
    if (modalSubscription == -1)
        modalSubscription = context.modalBus.subscribe ([this] (ModalTypes type, juce::var payload) {
            handleModalEvent ((int) type, payload);
        });
}

// Resetting both ids to -1 makes a repeated call harmless, which the destructor relies on after an
// unbindBox.
void BeatBoxEditor::unsubscribeEvents()
{
    if (posInfoSubscription != -1)
        posInfoBus().unsubscribe (posInfoSubscription);
    if (modalSubscription != -1)
        context.modalBus.unsubscribe (modalSubscription);
    posInfoSubscription = modalSubscription = -1;
}

void BeatBoxEditor::handleModalEvent (int type, const juce::var& payload)
{
    switch ((ModalTypes) type)
    {
        case ModalTypes::beatChosen:
        {
            // The answer can come after the box was left, or without a beat; both leave the
            // document as it is.
            if (! payload.isObject() || box == nullptr)
                return;
            const int chosenGroup = juce::jlimit (1, 8, (int) context.settings.getProperty (IDs::beatGroup, 1));
            // Playback ends before the data is replaced, so the player is not running the old beat
            // while the grid already shows the new one.
            if (processor.getBeatPreview().playing)
                stopPlayback();
            // Set before the note list is filled and the preview is pointed at the box, since
            // pointPreviewAtBox reads this member.
            group = chosenGroup;
            box->setProperty (IDs::data, payload);
            box->setProperty (IDs::group, chosenGroup);
            groupCombo.setSelectedId (chosenGroup, false);
            fillNoteCombo();
            updateFields();
            pointPreviewAtBox();
            BoxEditorActions::rebuildShownPage (context, page);
            beatEdited();
            repaint();
            break;
        }
        // From here on play positions move the cursor again.
        case ModalTypes::beatModalClosed: loadDialogPending = false; break;
        case ModalTypes::settingsApplied: fillNoteCombo(); break;
        default: break;
    }
}

// Rebuilds what the editor derives from the beat. Call it after the bound beat is replaced as a
// whole, otherwise hit tests and painting go on using the old counts and step rows.
void BeatBoxEditor::updateFields()
{
    if (box == nullptr)
        return;
    const auto data = box->getProperty (IDs::data);
    if (! data[IDs::g].isArray())
        return;
    decodeSteps (data);
    beatVelocity.showValue (BeatFormat::readInt (data, IDs::v, 100));
    beatSwing.showValue (BeatFormat::readInt (data, IDs::w, 0));
    swingStepCombo.setSelectedId (BeatFormat::readInt (data, IDs::st, -1), false);
    quantizationCombo.setSelectedId (BeatFormat::readInt (data, IDs::q, 16), false);
    tracks = data[IDs::g].size();
    // The limits keep later code in bounds: a step count of 0 would divide by zero in the width
    // below, and a count above the maximum would read past the end of a step row.
    steps = juce::jlimit (1, BeatFormat::maxSteps, BeatFormat::readInt (data, IDs::s, BeatFormat::defaultSteps));
    // The grid keeps a width of 384 pixels whatever the step count: 32 steps are 12 pixels wide,
    // 16 steps are 24. That is why the mute and solo columns can sit at fixed positions.
    stepWidth = rowHeight * 32.0f / (float) steps;
    // The old index may point at another track or at none in the new beat, so the selection is
    // dropped.
    selectedTrack = -1;
    hideTrackControls();
    fillNoteCombo();
    stepsCombo.setSelectedId (steps, false);
    updateTrackButtons();
    // Set once the grid and counts agree with the beat, because mouse presses are let through from
    // here on.
    loaded = true;
    // Shown, not written: opening a beat box changes nothing in it.
    beatSwingVel.showValue (BeatFormat::readInt (data, IDs::sv, 100));
}

// The result shares its object with the document, so a write through it would change the beat. An
// unbound box, a beat without a track array and an index out of range all give void.
juce::var BeatBoxEditor::getTrack (int index) const
{
    if (box == nullptr)
        return {};
    const auto* list = box->getProperty (IDs::data)[IDs::g].getArray();
    return list != nullptr && juce::isPositiveAndBelow (index, list->size()) ? list->getReference (index) : juce::var();
}

// For reading only: a track text yields a temporary object, and a change made to it would be lost.
juce::var BeatBoxEditor::trackView (int t) const
{
    const auto entry = getTrack (t);
    return BeatFormat::isTrackText (entry) ? BeatFormat::trackTextObject (entry.toString()) : entry;
}

// `track` is a reference into the document's array, so the assignment replaces the entry there,
// not in a copy. The array keeps ownership of the returned object; don't hold the pointer across
// changes to the track list. An entry that is neither text nor object also gives null.
juce::DynamicObject* BeatBoxEditor::editableTrack (int t)
{
    auto* list = box != nullptr ? box->getProperty (IDs::data)[IDs::g].getArray() : nullptr;
    if (list == nullptr || ! juce::isPositiveAndBelow (t, list->size()))
        return nullptr;
    auto& track = list->getReference (t);
    if (BeatFormat::isTrackText (track))
        track = BeatFormat::trackTextObject (track.toString());
    return track.getDynamicObject();
}

void BeatBoxEditor::beatEdited()
{
    BoxEditorActions::announceBoxesChanged (context);
}

//==============================================================================
void BeatBoxEditor::selectTrack (int track, bool force)
{
    // Forcing skips this toggle, so that the panel of a track already selected can be shown
    // afresh.
    if (track == selectedTrack && ! force)
    {
        selectedTrack = -1;
        hideTrackControls();
        return;
    }
    selectedTrack = track;
    if (track == -1)
        hideTrackControls();
    else if (box != nullptr && box->hasProperty (IDs::group))
        showTrackControls();
}


void BeatBoxEditor::previewTrackNote()
{
    // A held play cell wins over the selection, so any row can be heard without selecting it.
    const int t = playCellTrack != -1 ? playCellTrack : selectedTrack;
    if (t == -1 || box == nullptr || ! box->hasProperty (IDs::group))
        return;
    const int note = BeatFormat::readInt (trackView (t), IDs::n, BeatFormat::defaultNote);
    if (! BeatFormat::isValidNote (note)) // outside data: no note to sound
        return;
    auto& preview = processor.getBeatPreview();
    const int noteGroup = juce::jlimit (1, 8, (int) box->getProperty (IDs::group));
    // Each audition varies a little: the velocity falls between 80 and 109.
    const auto velocity = (juce::uint8) (80 + juce::Random::getSystemRandom().nextInt (30));
    // The pair is stamped one step behind the player's count, with the note-off half a step after
    // the note-on: at a count of 8 they carry 7.0 and 7.5.
    const float time = (float) preview.stepsPlayed.load() - 1.0f;
    preview.pendingNotes.push_back ({ time, velocity, note, true, noteGroup });
    preview.pendingNotes.push_back ({ time + 0.5f, velocity, note, false, noteGroup });
    preview.auditionPendingNotes();
}

void BeatBoxEditor::togglePlayback()
{
    if (! loaded || box == nullptr)
        return;
    auto& preview = processor.getBeatPreview();
    if (preview.playing)
    {
        stopPlayback();
        return;
    }
    // Edits go into the box, so the player is given its current beat, group and output again
    // before each start.
    pointPreviewAtBox();
    preview.play (-1);
    playBtn.setIcon (MI::stop);
    playBtn.repaint();
    updateTrackButtons();
}

void BeatBoxEditor::stopPlayback()
{
    processor.getBeatPreview().stop();
    playBtn.setIcon (MI::play_arrow);
    playBtn.repaint();
    updateTrackButtons();
}

//==============================================================================
int BeatBoxEditor::trackAt (int y) const
{
    // The range test has to come before the division, because the cast rounds towards zero: y 75,
    // above the grid, would otherwise give row 0. Inside it, y 100 gives 18 / 12, so row 1.
    if ((float) y < y0 || (float) y >= y0 + 32.0f * rowHeight)
        return -1;
    const int t = (int) (((float) y - y0) / rowHeight);
    return t < tracks ? t : -1;
}

int BeatBoxEditor::stepAt (int x) const
{
    // The step area begins at 39.5. With 32 steps, x 52 gives 12.5 / 12, so step 1. The right edge
    // itself is accepted, and the jmin below keeps it in the last step.
    const float first = stepAreaLeft() + 0.5f;
    const float last = (float) steps * stepWidth + first;
    if ((float) x < first || (float) x > last)
        return -1;
    return juce::jmin (steps - 1, (int) (((float) x - first) / stepWidth));
}

// With x0 at 10, play reaches up to 23, select up to 35, the steps run from 39.5 to 423.5, mute
// from 430 to 442 and solo from 442 to 454. The gaps between them do nothing. These offsets must
// match the cells that paint draws.
BeatBoxEditor::Column BeatBoxEditor::columnAt (int x) const
{
    const float fx = (float) x;
    if (fx < x0 + 13.0f)
        return Column::play;
    if (fx < x0 + 25.0f)
        return Column::select;
    if (stepAt (x) != -1)
        return Column::step;
    if (fx >= x0 + 420.0f && fx < x0 + 432.0f)
        return Column::mute;
    if (fx >= x0 + 432.0f && fx < x0 + 444.0f)
        return Column::solo;
    return Column::none;
}

void BeatBoxEditor::mouseDown (const juce::MouseEvent& e)
{
    if (! loaded)
        return;
    const int x = juce::roundToInt (e.position.x), y = juce::roundToInt (e.position.y);
    const int t = trackAt (y);
    if (t == -1)
        return;
    switch (columnAt (x))
    {
        case Column::play:
            // Set before the audition, which picks its track from this member; mouseUp clears it
            // and the cell goes dark again.
            playCellTrack = t;
            previewTrackNote();
            repaint();
            break;
        case Column::select:
            selectTrack (t, false);
            repaint();
            break;
        case Column::step: clickStep (t, stepAt (x)); break; // the release repaints
        case Column::mute: toggleTrackFlag (t, IDs::mu, IDs::so); break;
        case Column::solo: toggleTrackFlag (t, IDs::so, IDs::mu); break;
        case Column::none: break;
    }
}

void BeatBoxEditor::mouseUp (const juce::MouseEvent&)
{
    playCellTrack = -1;
    repaint();
}

// Mute and solo exclude each other: whichever is pressed is flipped and the other is cleared.
// Pressing mute on a soloed track leaves it muted and not soloed. The temporary var shares the
// track's object, which the array keeps alive.
void BeatBoxEditor::toggleTrackFlag (int t, const juce::Identifier& flag, const juce::Identifier& cleared)
{
    auto* track = editableTrack (t);
    if (track == nullptr)
        return;
    track->setProperty (flag, ! BeatFormat::readBool (juce::var (track), flag));
    track->setProperty (cleared, false);
    beatEdited();
}

// A row holds pairs, with step j's velocity at 2 * j. A first press on an empty step starts the
// cycle, and on a filled step it clears it. Quick presses on the same step move on: with the
// default settings an empty step goes 100, 127, 70, 0 and then 100 again.
void BeatBoxEditor::clickStep (int t, int j)
{
    if (! juce::isPositiveAndBelow (t, (int) stepGrid.size()) || ! juce::isPositiveAndBelow (j, BeatFormat::maxSteps))
        return;
    auto& row = stepGrid[(size_t) t];
    const int v = row[(size_t) (2 * j)];
    const auto now = clock();

    // The time is measured from the previous press, not the first, so a long run of quick presses
    // stays in one cycle.
    if (now - lastClickTime <= doubleClickMs && t == lastClickTrack && j == lastClickStep)
    {
        if (++clickCount == 4)
            clickCount = 0;
    }
    else
    {
        clickCount = v <= 0 ? 1 : 0;
        lastClickTrack = t;
        lastClickStep = j;
    }
    lastClickTime = now;

    static const juce::Identifier* velocityKeys[] = { &IDs::click1, &IDs::click2, &IDs::click3 };
    static constexpr int defaults[] = { 100, 127, 70 };
    // Count 0 is silence and has no settings key, so it must be handled before the arrays are
    // indexed with clickCount - 1.
    const int velocity = clickCount == 0 ? 0
                                         : juce::jlimit (0, 127, (int) context.settings.getProperty (*velocityKeys[clickCount - 1],
                                                                                                     defaults[clickCount - 1]));
    // The grid row is changed first because the text written back to the track is encoded from it.
    row[(size_t) (2 * j)] = velocity;

    if (auto* track = editableTrack (t))
    {
        // All 64 values go back, so the step offsets a loaded beat came with stay.
        track->setProperty (IDs::d, BeatFormat::encodeSteps (row.data(), (int) row.size()));
        beatEdited();
    }
}

//==============================================================================
void BeatBoxEditor::timerCallback()
{
    const float position = cursorPosition.load();
    if (position != lastCursorPosition)
    {
        lastCursorPosition = position;
        // fmod wraps the running position into the beat, and the jmax is there because fmod keeps
        // a negative sign. With 16 steps, position 9 gives 18, wrapped to step 2; at 24 pixels a
        // step the cursor lands at 87.5.
        const float step = std::fmod (juce::jmax (position, 0.0f) * 32.0f / (float) cursorDivisor, (float) steps);
        cursorX = step * stepWidth + x0 + 0.5f + 2.0f * rowHeight + 5.0f;
        repaintPending = true;
    }
    // The flag stays up until paint clears it, so a repaint is asked for again on each tick until
    // one has been drawn.
    if (repaintPending)
        repaint();
}

bool BeatBoxEditor::anySolo() const
{
    return box != nullptr && BeatFormat::anyTrackSoloed (box->getProperty (IDs::data));
}

void BeatBoxEditor::paint (juce::Graphics& g)
{
    repaintPending = false;
    const auto& theme = boxEditorTheme (processor);
    g.fillAll (theme.backgroundColor());
    // The loop switch sits on this background, which the theme sets: its label takes the theme's
    // text colour (the widget set's own near-white vanishes on the Light theme), dimmed when disabled.
    const auto label = theme.textColor();
    style.checkbox.text = { label, label, label, label.withMultipliedAlpha (0.5f) };
    // The captions and the position read-out sit on that background too: the theme's text colour,
    // the captions a little dimmer than the values they name.
    const auto caption = label.withMultipliedAlpha (captionAlpha);
    const auto panel = theme.backgroundColor();
    // Laid over the panel colour here, which gives one colour to fill the cells with, whatever was
    // drawn beneath them.
    const auto cellOff = panel.overlaidWith (label.withMultipliedAlpha (cellOffInk));
    const auto data = box != nullptr ? box->getProperty (IDs::data) : juce::var();
    const bool playing = processor.getBeatPreview().playing;
    const float left = stepAreaLeft();
    const float gridHeight = (float) tracks * rowHeight;
    const float width = (float) getWidth();

    if (data[IDs::g].isArray())
    {
        // Shaded groups of steps, then the grid lines.
        const int groupSize = juce::jmax (1, groupSizeOf (steps));
        // Rounded up so that a last, shorter group is still counted. With 16 steps the group size
        // is 4, giving four groups, of which the first and third are shaded.
        const int groups = (steps + groupSize - 1) / groupSize;
        for (int i = 0; i < groups; ++i)
        {
            if (i % 2 != 0)
                continue;
            g.setColour (label.withMultipliedAlpha (shadedGroupInk));
            g.fillRect (juce::Rectangle<float> ((float) (i * groupSize) * stepWidth + left, y0, (float) groupSize * stepWidth, gridHeight));
        }
        g.setColour (panel.overlaidWith (label.withMultipliedAlpha (lineInk)));
        // One line more than there are steps, to close the right edge; the rows below do the same.
        for (int i = 0; i <= steps; ++i)
        {
            const float x = (float) i * stepWidth + left + 0.5f;
            g.drawLine (x, y0 + 0.5f, x, gridHeight + y0 + 0.5f);
        }
        for (int i = 0; i <= tracks; ++i)
        {
            const float y = (float) i * rowHeight + y0 + 0.5f;
            g.drawLine (left + 0.5f, y, (float) steps * stepWidth + left + 0.5f, y);
        }

        if (selectedTrack != -1)
        {
            g.setColour (label.withMultipliedAlpha (selectedRowInk));
            g.fillRect (juce::Rectangle<float> (left, (float) selectedTrack * rowHeight + y0 - 1.0f, (float) steps * stepWidth, rowHeight + 3.0f));
        }

        const bool solo = anySolo();
        for (int t = 0; t < tracks; ++t)
        {
            const auto track = trackView (t);
            const auto colourArgb = trackColour (track, solo, BeatFormat::defaultNote);
            // A track is silent when muted, or when another track is soloed and it is not. Such a
            // track's steps don't flash under the cursor.
            const bool dim = BeatFormat::readBool (track, IDs::mu) || (solo && ! BeatFormat::readBool (track, IDs::so));
            // The track count and the decoded rows are separate values, so a track without a row
            // is drawn without cells.
            if (t < (int) stepGrid.size())
            {
                for (int j = 0; j < steps; ++j)
                {
                    const int v = stepGrid[(size_t) t][(size_t) (2 * j)];
                    const float x = (float) j * stepWidth + x0 + 6.0f + 2.0f * rowHeight;
                    const juce::Rectangle<float> cellArea (x, (float) t * rowHeight + y0 + 1.0f, stepWidth - 1.0f, rowHeight - 1.0f);
                    if (v <= 0)
                    {
                        // An empty step is still a cell to click.
                        g.setColour (label.withMultipliedAlpha (emptyStepInk));
                        g.fillRect (cellArea);
                        continue;
                    }
                    // A step flashes white while the cursor is within the first 5 pixels of its
                    // cell. The parked cursor at 39 lies left of the first cell, which starts at
                    // 40, so nothing lights up at rest.
                    const bool underCursor = ! dim && cursorX > x && cursorX < x + 5.0f;
                    g.setColour (underCursor ? juce::Colours::white : juce::Colour (colourArgb));
                    // Must follow setColour, which would replace the opacity. Louder steps are
                    // more solid: velocity 127 is fully opaque, 64 about half.
                    g.setOpacity (underCursor ? 1.0f : (float) v / 127.0f);
                    g.fillRect (cellArea);
                }
            }
            g.setOpacity (1.0f);
        }

        g.setColour (caption);
        g.setFont (juce::Font (14.0f));
        const float labelX[] = { x0 + 2.0f, x0 + rowHeight + 2.0f, 34.0f * rowHeight + x0 + 12.0f, 35.0f * rowHeight + x0 + 13.0f };
        for (int i = 0; i < 4; ++i)
            g.drawText (juce::String::charToString (columnLabels[i]), juce::Rectangle<float> (labelX[i], y0 - 19.0f, 60.0f, 30.0f),
                        juce::Justification::centredLeft, false);

        const float side = rowHeight - 2.0f;
        for (int t = 0; t < tracks; ++t)
        {
            const auto track = trackView (t);
            const bool so = BeatFormat::readBool (track, IDs::so), mu = BeatFormat::readBool (track, IDs::mu);
            const float y = (float) t * rowHeight + y0 + 1.0f;
            const auto cell = [&] (float x, juce::Colour colour) {
                g.setColour (colour);
                g.fillRect (juce::Rectangle<float> (x, y, side, side));
            };
            const juce::Colour on (green), muted (red), mutedBySolo (dimRed), selected (orange);
            cell (35.0f * rowHeight + x0 + 12.0f, so ? on : cellOff);
            // The order decides the colour: a soloed track shows its mute cell off, a muted one
            // red, and a track silenced by another's solo dim red. If A is soloed and B has no
            // flag, B's cell is dim red.
            cell (34.0f * rowHeight + x0 + 12.0f, so ? cellOff : mu ? muted : solo ? mutedBySolo : cellOff);
            cell (rowHeight + x0 + 1.0f, t == selectedTrack ? selected : cellOff);
            cell (x0 + 1.0f, t == playCellTrack ? on : cellOff);
        }
    }

    const auto typeface = tq::Fonts::robotoMedium();
    g.setColour (label);
    g.setFont (typeface.withHeight (20.0f));
    // The same conversion as the timer's, where the 16 is cursorDivisor; keep both alike or the
    // number and the cursor line will disagree.
    const float cursorStep = std::fmod (cursorPosition.load() * 32.0f / 16.0f, (float) steps);
    g.drawText (playing ? juce::String (cursorStep, 1) : juce::String ("0.0"), juce::Rectangle<int> (33, 42, 50, 20),
                juce::Justification::centred, false);

    if (selectedTrack != -1 && trackPanelShown)
    {
        drawRoundedBox (g, 10.0f, (float) trackPanelY, width - 20.0f, 63.0f, 4.0f, 2.0f, juce::Colour (0xff222121u), juce::Colours::black);
        g.setColour (juce::Colour (captionGrey));
        g.setFont (typeface.withHeight (9.5f));
        g.drawText (trackPanelCaption, juce::Rectangle<float> (0.0f, (float) trackPanelY + 20.0f, width, 20.0f),
                    juce::Justification::centredLeft, false);
    }

    // At rest the cursor parks at 39, the left edge of the step area. The value -1 means no
    // position has been worked out yet, and then no line is drawn.
    if (! playing)
        cursorX = 2.0f * rowHeight + 15.0f;
    if (cursorX != -1.0f)
    {
        g.setColour (juce::Colour (orange));
        g.drawLine (cursorX, y0 + 0.5f, cursorX, y0 + 0.5f + gridHeight);
        if (cursorX >= x0)
        {
            const float yb = gridHeight + y0 + 1.0f;
            juce::Path triangle;
            triangle.addTriangle (cursorX, yb, cursorX + 3.0f, yb + 6.0f, cursorX - 3.0f, yb + 6.0f);
            g.fillPath (triangle);
        }
    }

    g.setColour (caption);
    g.setFont (typeface.withHeight (9.5f));
    g.drawText ("swing        velocity        steps", juce::Rectangle<float> (273.0f, 26.0f, width - 270.0f, 20.0f),
                juce::Justification::centredLeft, false);
}
