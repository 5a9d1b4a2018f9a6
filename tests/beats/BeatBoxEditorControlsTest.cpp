/*
 * Drives a BeatBoxEditor over one real box and compares what its fields, buttons and lists show
 * with the JSON that ends up in the box. A test binds a beat given as JSON text, selects a track
 * if it needs one, acts through typed text, simulated clicks or direct calls, then reads the box
 * again. Editor, test and processor share the same box, settings and preview player, so a test can
 * also change the beat behind the editor's back to see what the next action reads or writes.
 * Messages sent over the modal bus are recorded and searched afterwards. Text changes arrive
 * through the message loop, so it has to be pumped before the result is read.
 */
#include "beats/BeatBoxEditor.h"
#include "beats/BeatPreviewPlayer.h"
#include "launchpad/BoxEditorControls.h"
#include "launchpad/BoxEditorRig.h"
#include "model/MidiMappings.h"

#include <gtest/gtest.h>

// The controls around the beat editor's grid: what each writes into the box, its beat or the selected
// track, the numeric fields' normalisation, adding and removing tracks within their limits, the note
// navigation, where the track panel and its lists go, and what load, save and export send.
namespace
{
// The rig is a base class, so it is built before the members and destroyed after them; the editor
// can therefore take its processor during initialisation and still use it while going away.
struct BeatControlsTest : ::testing::Test, vbtest::BoxEditorRig
{
    BeatControlsTest()
    {
        // Pixel positions in the tests below rest on this size. With 32 tracks the lowest row
        // checked ends at 32 * 12 + 90 + 35 + 25 = 534, within the 627 of height.
        editor.setBounds (0, 0, 464, 627);
        // Keeps messages in order of arrival. The callback holds this, so it has to be
        // unsubscribed before the fixture's members are gone.
        modalId2 = context().modalBus.subscribe ([this] (ModalTypes type, juce::var payload) {
            sent.push_back ({ (int) type, payload });
        });
    }

    ~BeatControlsTest() override
    {
        // Unsubscribing first keeps anything sent by the two steps below out of a list that is
        // about to be destroyed. The preview belongs to the processor, not to the editor, so it is
        // stopped separately.
        context().modalBus.unsubscribe (modalId2);
        editor.unbindBox();
        processor().getBeatPreview().stop();
    }

    // Puts a beat box at place 3 of page 0 and binds the editor to it. dataJson is pasted in
    // unquoted, so it must be a complete JSON object. Tests call this repeatedly without
    // unbinding, and count on each call starting with no track selected. The box comes back as a
    // plain pointer, which does not keep it alive.
    juce::DynamicObject* bind (const juce::String& dataJson, int group = 2)
    {
        auto* b = setBox (0, 3, R"({"type": 2, "id": 4, "group": )" + juce::String (group)
                                    + R"(, "color": 9, "name": "Funk", "out": 3, "data": )" + dataJson + "}");
        editor.bindBox (0, page (0), b);
        // Lets messages queued by the binding run before the test types or clicks, so they don't
        // mix with its own.
        vbtest::pumpMessages (5);
        return b;
    }

    // Gives beat data with count copies of one track: tracksOf (2) is {"g": [{"n": 38, "d": []},
    // {"n": 38, "d": []}]}.
    static juce::String tracksOf (int count, const juce::String& track = R"({"n": 38, "d": []})")
    {
        juce::StringArray list;
        for (int i = 0; i < count; ++i)
            list.add (track);
        return R"({"g": [)" + list.joinIntoString (", ") + "]}";
    }

    // Typing: the text changes, and the framework reports it from the message loop.
    static void type (juce::TextEditor& field, const juce::String& text)
    {
        field.setText (text, true);
        vbtest::pumpMessages (5);
    }

    // Looked up afresh on each call, so a beat that has been replaced is seen. The returned var
    // refers to the box's own object, not a copy: setting or removing a property through it
    // changes the box.
    juce::var data() { return box (0, 3)[IDs::data]; }
    juce::var track (int t) { return data()[IDs::g][t]; }
    // Comparing as text checks the order of the properties as well as their values.
    juce::String json (const juce::var& v) { return JsonText::write (v, true); }
    int lastSent (ModalTypes type) const
    {
        // Searches from the newest message back, so a type sent twice gives the later one. The
        // result is an index into sent, or -1 if the type was never sent.
        for (int i = (int) sent.size() - 1; i >= 0; --i)
            if (sent[(size_t) i].first == (int) type)
                return i;
        return -1;
    }

    // Must stay above mouse, which is initialised with a reference to it.
    BeatBoxEditor editor { processor() };
    vbtest::Mouse mouse { editor };
    std::vector<std::pair<int, juce::var>> sent;
    int modalId2 = -1;
};
} // namespace

// Each case types one text and checks both what the field then shows and what reaches the beat or
// the track, which differ while a number is still incomplete.
TEST_F (BeatControlsTest, NumericFieldsWriteOnlyClampedNumbers)
{
    // Two tracks, so that the last check can show the unselected one untouched.
    bind (tracksOf (2));
    editor.selectTrack (0, false);
    // The expected values show the limits: velocities stop at 200, beat swing and trackHumTime at
    // 100, track swing goes down to -1 and shift to -100. Text after the digits is dropped (" 42x"
    // is 42), and 99999999999, too big for a 32-bit int, still ends at the upper limit.
    const struct
    {
        NumberField* field;
        const char* typed;
        const char* shown;
        bool onTrack;
        const juce::Identifier* key;
        juce::var written; // void: nothing written
    } cases[] = {
        { &editor.beatVelocity, "250", "200", false, &IDs::v, 200 },
        { &editor.beatVelocity, "abc", "0", false, &IDs::v, 0 },
        { &editor.beatVelocity, " 42x", "42", false, &IDs::v, 42 },
        { &editor.beatVelocity, "-", "0", false, &IDs::v, 0 },      // no negative values here: "-" is 0
        { &editor.beatSwing, "150", "100", false, &IDs::w, 100 },
        { &editor.beatSwingVel, "7", "7", false, &IDs::sv, 7 },
        { &editor.trackSwing, "-", "-", true, &IDs::w, {} },        // on its way to -1: kept, nothing written
        { &editor.trackSwing, "-1", "-1", true, &IDs::w, -1 },
        { &editor.trackSwing, "-7", "-1", true, &IDs::w, -1 },
        { &editor.trackVelocity, "", "", true, &IDs::v, {} },
        { &editor.trackVelocity, "+300", "200", true, &IDs::v, 200 },
        { &editor.trackHumVel, "55", "55", true, &IDs::e, 55 },
        { &editor.trackHumTime, "101", "100", true, &IDs::u, 100 },
        { &editor.trackSwingVel, "99999999999", "200", true, &IDs::sv, 200 },
        { &editor.trackShift, "-150", "-100", true, &IDs::f, -100 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.typed) + " -> " + c.key->toString());
        auto target = c.onTrack ? track (0) : data();
        // Removed first, so that finding the property afterwards proves this case wrote it. The
        // editor isn't told, and the field keeps its text.
        target.getDynamicObject()->removeProperty (*c.key);
        // JUCE reports no change when the new text equals the current one, so a case must differ
        // from what its field shows by then.
        type (*c.field, c.typed);
        EXPECT_EQ (c.field->getText(), c.shown);
        if (c.written.isVoid())
            EXPECT_FALSE (target.hasProperty (*c.key));
        else
            EXPECT_EQ (json (target[*c.key]), json (c.written));
    }

    // Leaving a field that holds no number yet shows the value last written.
    type (editor.trackSwing, "12");
    type (editor.trackSwing, "-");
    // Called directly, since no keyboard focus really moves in the test. The "-" wrote nothing, so
    // the track still holds 12 and the field can go back to it.
    editor.trackSwing.focusLost (juce::Component::focusChangedDirectly);
    EXPECT_EQ (editor.trackSwing.getText(), "12");
    EXPECT_EQ ((int) track (0)[IDs::w], 12);
    // The track fields belong to the selected track only.
    EXPECT_FALSE (track (1).hasProperty (IDs::w));
}

TEST_F (BeatControlsTest, TheTopRowWritesTheBoxAndTheTemplate)
{
    auto* b = bind (tracksOf (1));
    // Refers to the settings' own object, so the later checks see new values without fetching it
    // again, as long as the editor updates that object in place.
    const auto templ = settings()[IDs::lastBeat];
    EXPECT_EQ (editor.nameField.getText(), "Funk");
    EXPECT_EQ (editor.groupCombo.getSelectedId(), 2);
    EXPECT_TRUE (editor.loopCheckbox.selected) << "a box without \"loop\" loops";

    // 15 characters typed, of which the first 12 stay; the field, the box and the template must
    // agree on the cut name.
    type (editor.nameField, "Fifteen chars!!");
    EXPECT_EQ (editor.nameField.getText(), "Fifteen char");
    EXPECT_EQ (b->getProperty (IDs::name).toString(), "Fifteen char");
    EXPECT_EQ (templ[IDs::name].toString(), "Fifteen char");

    // Binding and typing may have signalled changes already, so only the difference is checked:
    // one colour, one signal.
    const int changedBefore = countBoxesChanged();
    editor.colourChosen (13);
    EXPECT_EQ ((int) b->getProperty (IDs::color), 13);
    EXPECT_EQ ((int) templ[IDs::color], 13);
    EXPECT_EQ (countBoxesChanged(), changedBefore + 1);

    mouse.clickOn (editor.loopCheckbox);
    EXPECT_FALSE (editor.loopCheckbox.selected);
    EXPECT_FALSE ((bool) b->getProperty (IDs::loop));
    EXPECT_FALSE ((bool) templ[IDs::loop]);

    // One choice has to reach the box, the template, the editor and the preview player; if the
    // player kept the old group, the beat would be auditioned with another group's sounds.
    editor.groupCombo.setSelectedId (5, true);
    EXPECT_EQ ((int) b->getProperty (IDs::group), 5);
    EXPECT_EQ ((int) templ[IDs::group], 5);
    EXPECT_EQ (editor.group, 5);
    EXPECT_EQ (processor().getBeatPreview().group, 5);

    // The group list names each group's key map; the note list the group's notes.
    auto& mappings = processor().getMidiMappings();
    // Groups count from 1 while list rows and groupNoteNames count from 0: row 0 is group 1, and
    // index 4 below is group 5, chosen above. Notes need no shift, as row 36 is note 36.
    EXPECT_EQ (editor.groupCombo.getList().getList().getItem (0).text, "1 - " + mappings.getGroupKeyMapName (1));
    EXPECT_EQ (editor.noteCombo.getList().getList().getNumItems(), 128);
    EXPECT_EQ (editor.noteCombo.getList().getList().getItem (36).text, "36 - " + mappings.groupNoteNames[4][36]);

    // The loop switch's label reads on either theme's background.
    for (const auto& theme : vbtest::themeNames())
    {
        SCOPED_TRACE (theme);
        setTheme (theme);
        const auto picture = vbtest::saveSnapshot (editor, "beats", "beat-editor-controls-" + theme.toLowerCase());
        const auto text = boxEditorTheme (processor()).textColor();
        // Cuts a square as wide as the checkbox is high off the left, leaving the label without
        // the box itself. The loop below also stops at the load button, whose text would otherwise
        // be counted.
        const auto label = editor.loopCheckbox.getBounds().withTrimmedLeft (editor.loopCheckbox.getHeight());
        int textPixels = 0;
        for (int y = label.getY(); y < label.getBottom(); ++y)
            for (int x = label.getX(); x < juce::jmin (label.getRight(), editor.loadBtn.getX()); ++x)
                textPixels += vbtest::nearColour (picture.getPixelAt (x, y), text, 40) ? 1 : 0;
        EXPECT_GT (textPixels, 10);
    }

    // Unbound, nothing writes.
    editor.unbindBox();
    // The box still holds 13 from the earlier choice, so a write of 2 through a stale binding
    // would show.
    editor.colourChosen (2);
    EXPECT_EQ ((int) b->getProperty (IDs::color), 13);
}

// The texts drawn straight on the editor's background (the position read-out, the captions above
// the beat row and the column letters) stand out of it on either theme, as the theme's text does.
TEST_F (BeatControlsTest, TheEditorsOwnTextsReadOnEitherTheme)
{
    bind (tracksOf (3));
    editor.selectTrack (1, false);
    // Fixed areas in the editor's own pixels; they have to move along if the layout does.
    const struct
    {
        const char* what;
        juce::Rectangle<int> area;
    } texts[] = {
        { "position read-out", { 37, 42, 44, 20 } },
        { "beat row captions", { 273, 34, 140, 6 } }, // between the top row and the beat row
        { "column letters", { 10, 70, 30, 12 } },
    };
    for (const auto& theme : vbtest::themeNames())
    {
        SCOPED_TRACE (theme);
        setTheme (theme);
        const auto picture = vbtest::saveSnapshot (editor, "beats", "beat-editor-texts-" + theme.toLowerCase());
        const auto background = boxEditorTheme (processor()).backgroundColor();
        for (const auto& t : texts)
        {
            SCOPED_TRACE (t.what);
            // Strokes that differ from the background by at least a third of the brightness scale.
            int strokes = 0;
            // The absolute difference serves both light text on dark and dark text on light.
            for (int y = t.area.getY(); y < t.area.getBottom(); ++y)
                for (int x = t.area.getX(); x < t.area.getRight(); ++x)
                    strokes += std::abs (picture.getPixelAt (x, y).getPerceivedBrightness() - background.getPerceivedBrightness()) > 0.33f
                                   ? 1 : 0;
            EXPECT_GT (strokes, 6);
        }
    }
}

TEST_F (BeatControlsTest, GroupZeroNamesNoNotes)
{
    // Names are looked up at group - 1, which for group 0 would be -1, so these notes must get the
    // placeholder text instead.
    bind (tracksOf (1), 0);
    editor.fillNoteCombo();
    // Both ends of the note range and one note in between.
    for (int n : { 0, 36, 127 })
        EXPECT_EQ (editor.noteCombo.getList().getList().getItem (n).text, juce::String (n) + " - Group 0!!!");
}

TEST_F (BeatControlsTest, TheBeatRow)
{
    // A beat with nothing but one step, so each value checked next is a default.
    bind (R"({"g": [{"d": [100]}]})");
    EXPECT_EQ (editor.beatSwingVel.getText(), "100");
    EXPECT_FALSE (data().hasProperty (IDs::sv)) << "shown, not written: binding changes nothing";
    EXPECT_EQ (editor.beatSwing.getText(), "0");
    EXPECT_EQ (editor.beatVelocity.getText(), "100");
    EXPECT_EQ (editor.quantizationCombo.getText(), "1/16");
    EXPECT_EQ (editor.stepsCombo.getText(), "32");

    // The steps share a fixed width of 384 pixels: 384 / 32 = 12, 384 / 16 = 24, 384 / 5 = 76.8.
    // The default of 32 is expressed by leaving "s" out.
    const struct
    {
        int steps;
        bool writes;
        float stepWidth;
    } stepCases[] = { { 32, false, 12.0f }, { 16, true, 24.0f }, { 5, true, 76.8f } };
    for (const auto& c : stepCases)
    {
        SCOPED_TRACE (c.steps);
        // Cleared each round, or the 16 written by one case would still be there for the next.
        data().getDynamicObject()->removeProperty (IDs::s);
        editor.stepsCombo.setSelectedId (c.steps, true);
        EXPECT_EQ (data().hasProperty (IDs::s), c.writes);
        EXPECT_EQ (editor.steps, c.steps);
        EXPECT_FLOAT_EQ (editor.stepWidth, c.stepWidth);
        EXPECT_EQ (editor.stepGrid[0][0], 100) << "the rows are not decoded again";
    }

    // 16 is the default, shown as 1/16, and stays unwritten like 32 steps; 8 differs from it and
    // is stored.
    editor.quantizationCombo.setSelectedId (16, true);
    EXPECT_FALSE (data().hasProperty (IDs::q));
    editor.quantizationCombo.setSelectedId (8, true);
    EXPECT_EQ ((int) data()[IDs::q], 8);
    editor.swingStepCombo.setSelectedId (4, true);
    EXPECT_EQ ((int) data()[IDs::st], 4);

    // The step list offers the documented counts.
    juce::StringArray items;
    auto& list = editor.stepsCombo.getList().getList();
    for (int i = 0; i < list.getNumItems(); ++i)
        items.add (list.getItem (i).text);
    EXPECT_EQ (items.joinIntoString (","), "5,6,7,8,9,10,11,12,13,14,16,18,20,22,24,26,28,32");
}

TEST_F (BeatControlsTest, TheTrackPanelShowsTheTrackAndGoesUnderTheLastTrack)
{
    // The first track has no settings and so shows the defaults; the second sets every field to a
    // value of its own, so two fields mixed up would be noticed.
    bind (R"({"g": [{"d": []}, {"n": 40, "v": 80, "e": 5, "u": 6, "w": 7, "st": 2, "sv": 90, "f": -3, "na": "Rim", "d": []}]})");
    for (auto* c : std::initializer_list<juce::Component*> { &editor.noteCombo, &editor.addTrackBtn, &editor.trackName })
        EXPECT_FALSE (c->isVisible());

    editor.selectTrack (0, false);
    EXPECT_EQ (editor.noteCombo.getSelectedId(), 36);
    EXPECT_EQ (editor.trackVelocity.getText(), "100");
    EXPECT_EQ (editor.trackSwing.getText(), "-1");
    EXPECT_EQ (editor.trackSwingStepCombo.getText(), "-") << "a track without a swing step follows the beat's";
    EXPECT_EQ (editor.trackSwingVel.getText(), "100");
    EXPECT_EQ (editor.trackName.getText(), "");

    editor.selectTrack (1, false);
    EXPECT_EQ (editor.noteCombo.getSelectedId(), 40);
    const juce::StringArray shown { editor.trackVelocity.getText(), editor.trackHumVel.getText(), editor.trackHumTime.getText(),
                                    editor.trackSwing.getText(),    editor.trackSwingStepCombo.getText(),
                                    editor.trackSwingVel.getText(), editor.trackShift.getText(), editor.trackName.getText() };
    EXPECT_EQ (shown.joinIntoString (","), "80,5,6,7,2,90,-3,Rim");
    // 12 pixels per track plus 90 gives 114. The positions below follow from it: the first row at
    // 114 + 3 = 117, the second at 114 + 35 = 149.
    EXPECT_EQ (editor.trackPanelY, 2 * 12 + 90);
    // The closed bounds leave out any open list. The height is compared with itself, so only
    // position and width are really checked.
    EXPECT_EQ (editor.noteCombo.getClosedBounds(), juce::Rectangle<int> (13, 117, 180, editor.noteCombo.getClosedBounds().getHeight()));
    EXPECT_EQ (editor.removeTrackBtn.getPosition(), juce::Point<int> (406, 117));
    EXPECT_EQ (editor.trackName.getBounds(), juce::Rectangle<int> (335, 149, 115, 25));
    EXPECT_EQ (editor.trackShift.getBounds(), juce::Rectangle<int> (295, 149, 35, 25));

    type (editor.trackName, "Rimshot");
    EXPECT_EQ (track (1)[IDs::na].toString(), "Rimshot");
    editor.noteCombo.setSelectedId (41, true);
    EXPECT_EQ ((int) track (1)[IDs::n], 41);
    // Choosing "-" stores -1 rather than removing the property.
    editor.trackSwingStepCombo.setSelectedId (-1, true);
    EXPECT_EQ ((int) track (1)[IDs::st], -1);

    editor.selectTrack (1, false); // again: deselects
    EXPECT_FALSE (editor.noteCombo.isVisible());
}

TEST_F (BeatControlsTest, TrackListsOpenWhereTheyFitByTheTrackCount)
{
    // The panel moves down 12 pixels per track, leaving less room below it. 18 and 19, and 25 and
    // 26, lie on either side of the two changes of alignment.
    const struct
    {
        int tracks, alignment;
    } cases[] = { { 1, 2 }, { 18, 2 }, { 19, 1 }, { 20, 1 }, { 25, 1 }, { 26, 0 }, { 32, 0 } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.tracks);
        bind (tracksOf (c.tracks));
        // Selecting a selected track deselects it, so this needs the binding above to have cleared
        // the previous round's selection.
        editor.selectTrack (0, false);
        EXPECT_EQ (editor.noteCombo.getAlignment(), c.alignment);
        EXPECT_EQ (editor.trackSwingStepCombo.getAlignment(), c.alignment);
        EXPECT_EQ (editor.trackName.getY(), c.tracks * 12 + 90 + 35);
        EXPECT_LE (editor.trackName.getBottom(), editor.getHeight());
    }
    // Taken after the loop, so it shows the last case, 32 tracks.
    vbtest::saveSnapshot (editor, "beats", "beat-editor-32-tracks-panel");
}

TEST_F (BeatControlsTest, AddingAndRemovingTracksKeepsBetweenOneAndThirtyTwo)
{
    // Adding after a track on 38 gives a track on 38 right below it, selected; after 36, one without "n".
    bind (R"({"g": [{"n": 38, "d": [100]}, {"d": [120]}]})");
    editor.selectTrack (0, false);
    mouse.clickOn (editor.addTrackBtn);
    // The new track has "d" before "n", and the old second track has moved to index 2.
    EXPECT_EQ (json (data()[IDs::g]), R"([{"n": 38, "d": [100]}, {"d": [], "n": 38}, {"d": [120]}])");
    EXPECT_EQ (editor.selectedTrack, 1);
    EXPECT_EQ (editor.tracks, 3);
    EXPECT_EQ (editor.stepGrid.size(), 3u);
    EXPECT_EQ (editor.trackPanelY, 3 * 12 + 90);
    // The old second track, now at index 2, has no "n" and therefore stands for note 36; the one
    // added after it leaves "n" out too.
    editor.selectTrack (2, false);
    mouse.clickOn (editor.addTrackBtn);
    EXPECT_EQ (json (data()[IDs::g][3]), R"({"d": []})");

    // Removing: the last of five selects the new last; the second selects what moved up.
    bind (R"({"g": [{"n": 1, "d": []}, {"n": 2, "d": []}, {"n": 3, "d": []}, {"n": 4, "d": []}, {"n": 5, "d": []}]})");
    editor.selectTrack (4, false);
    mouse.clickOn (editor.removeTrackBtn);
    EXPECT_EQ (editor.tracks, 4);
    EXPECT_EQ (editor.selectedTrack, 3);
    // Of notes 1, 2, 3 and 4 the second goes, so index 1 stays selected and now holds note 3.
    editor.selectTrack (1, false);
    mouse.clickOn (editor.removeTrackBtn);
    EXPECT_EQ (editor.selectedTrack, 1);
    EXPECT_EQ ((int) track (1)[IDs::n], 3);
    EXPECT_FALSE (editor.removeTrackBtn.isDisabled());

    // At the limits the buttons are off and the actions do nothing.
    const struct
    {
        int tracks;
        bool addOff, removeOff;
    } limits[] = { { 1, false, true }, { 31, false, false }, { 32, true, false } };
    for (const auto& c : limits)
    {
        SCOPED_TRACE (c.tracks);
        bind (tracksOf (c.tracks));
        editor.selectTrack (0, false);
        EXPECT_EQ (editor.addTrackBtn.isDisabled(), c.addOff);
        EXPECT_EQ (editor.removeTrackBtn.isDisabled(), c.removeOff);
        // Called directly because a click on a disabled button would not get this far: the actions
        // must keep the limits themselves. With 31 tracks neither is called and the count must
        // simply stand.
        if (c.addOff)
            editor.addTrack();
        if (c.removeOff)
            editor.removeTrack();
        EXPECT_EQ (data()[IDs::g].size(), c.tracks);
    }
    // 31 + 1 reaches the limit and switches Add off.
    bind (tracksOf (31));
    editor.selectTrack (0, false);
    mouse.clickOn (editor.addTrackBtn);
    EXPECT_EQ (editor.tracks, 32);
    EXPECT_TRUE (editor.addTrackBtn.isDisabled());
    // A further call at 32 must change nothing, even right after the add that reached the limit.
    editor.addTrack();
    EXPECT_EQ (data()[IDs::g].size(), 32);
}

TEST_F (BeatControlsTest, NoteNavigationWrapsAndAuditions)
{
    bind (R"({"g": [{"d": []}]})");
    editor.selectTrack (0, false);
    auto& mappings = processor().getMidiMappings();
    // Stepping wraps at both ends of 0 to 127. For the two type buttons the expected note comes
    // from the same mappings the processor holds, so these cases check that each button asks in
    // the right direction for group 2.
    const struct
    {
        int from;
        MyIconButton* button;
        int to;
    } cases[] = {
        { 0, &editor.prevNoteBtn, 127 },
        { 127, &editor.nextNoteBtn, 0 },
        { 300, &editor.prevNoteBtn, 127 }, // outside the notes: back into them either way
        { 300, &editor.nextNoteBtn, 0 },
        { -5, &editor.prevNoteBtn, 127 },
        { 40, &editor.prevNoteBtn, 39 },
        { 40, &editor.nextNoteBtn, 41 },
        { 36, &editor.prevNoteTypeBtn, mappings.getPrevNoteOfType (2, 36) },
        { 36, &editor.nextNoteTypeBtn, mappings.getNextNoteOfType (2, 36) },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.from) + " -> " + juce::String (c.to));
        // Set without telling the editor, so the button has to start from the track's note and not
        // from the one the list shows.
        track (0).getDynamicObject()->setProperty (IDs::n, c.from);
        auto& pending = processor().getBeatPreview().pendingNotes;
        // Emptied for each case, so the two entries counted below come from this click alone.
        pending.clear();
        mouse.clickOn (*c.button);
        EXPECT_EQ ((int) track (0)[IDs::n], c.to);
        EXPECT_EQ (editor.noteCombo.getSelectedId(), c.to);
        // Stops here on any other count, since the lines below index both entries. The note-on has
        // to come before its note-off.
        ASSERT_EQ (pending.size(), 2u);
        EXPECT_EQ (pending[0].note, c.to);
        EXPECT_TRUE (pending[0].noteOn);
        EXPECT_FALSE (pending[1].noteOn);
    }
    EXPECT_NE (mappings.getNextNoteOfType (2, 36), 36) << "the kit has another note of the kick's type";

    // Preview patch auditions the selected track; Clear track empties its steps.
    processor().getBeatPreview().pendingNotes.clear();
    mouse.clickOn (editor.playBtn2);
    EXPECT_EQ (processor().getBeatPreview().pendingNotes.size(), 2u);
    track (0).getDynamicObject()->setProperty (IDs::d, JsonText::parse ("[100, 128, 100]"));
    // The steps were set behind the editor's back. Without decoding them the grid row would
    // already be empty, and the final check for 0 would prove nothing.
    editor.decodeSteps (data());
    mouse.clickOn (editor.clearTrackBtn);
    EXPECT_EQ (json (track (0)[IDs::d]), "[]");
    EXPECT_EQ (editor.stepGrid[0][0], 0);
}

TEST_F (BeatControlsTest, PlayingLocksTheTrackCountAndTheSteps)
{
    // Three tracks are away from both limits, so only playing can switch the two buttons off.
    bind (tracksOf (3));
    editor.selectTrack (1, false);
    mouse.clickOn (editor.playBtn);
    ASSERT_TRUE (processor().getBeatPreview().playing);
    EXPECT_TRUE (editor.addTrackBtn.isDisabled());
    EXPECT_TRUE (editor.removeTrackBtn.isDisabled());
    EXPECT_TRUE (editor.stepsCombo.disabled);
    // The flag alone isn't enough: a click on the disabled list must not open it either.
    mouse.clickOn (editor.stepsCombo);
    EXPECT_FALSE (editor.stepsCombo.isOpen());
    mouse.clickOn (editor.playBtn);
    EXPECT_FALSE (editor.addTrackBtn.isDisabled());
    EXPECT_FALSE (editor.removeTrackBtn.isDisabled());
    EXPECT_FALSE (editor.stepsCombo.disabled);
}

TEST_F (BeatControlsTest, LoadSaveAndExportSendTheirMessages)
{
    // The tempo is a text and the track has a name, so the converted output can be told from the
    // box's own data. Group 3 differs from the 1 set further down.
    bind (R"({"y": "Groove", "t": "110", "g": [{"n": 38, "na": "Snare", "d": [100]}]})", 3);
    // Started first, so that loading has something to stop.
    mouse.clickOn (editor.playBtn);

    mouse.clickOn (editor.loadBtn);
    EXPECT_FALSE (processor().getBeatPreview().playing) << "loading stops the preview";
    EXPECT_NE (lastSent (ModalTypes::showLoadBeatModal), -1);
    EXPECT_EQ ((int) settings()[IDs::beatGroup], 3);
    // Stays set until the bus reports the dialog closed, which the test does by hand.
    EXPECT_TRUE (editor.loadDialogPending.load());
    context().modalBus.emit (ModalTypes::beatModalClosed, {});
    EXPECT_FALSE (editor.loadDialogPending.load());

    // Loading has already stored 3 here; set back to 1, a 3 found afterwards must come from Save.
    settings().setProperty (IDs::beatGroup, 1, nullptr);
    mouse.clickOn (editor.saveBtn);
    const int save = lastSent (ModalTypes::showSaveBeatModal);
    ASSERT_NE (save, -1);
    EXPECT_EQ ((int) settings()[IDs::beatGroup], 3);
    const auto keyMap = processor().getMidiMappings().getGroupKeyMapId (3);
    // What is sent has the tempo as a number, no track name, and the group's key map added as "m".
    EXPECT_EQ (json (sent[(size_t) save].second),
               R"({"y": "Groove", "t": 110, "g": [{"n": 38, "d": [100]}], "m": ")" + keyMap + R"("})");

    // A click on importBtn is what exports the box. The beat is converted as for saving, but
    // without "m".
    mouse.clickOn (editor.importBtn);
    ASSERT_EQ (exported.size(), 1);
    const auto shown = JsonText::parse (exported[0]);
    EXPECT_EQ (shown[IDs::name].toString(), "Funk");
    EXPECT_EQ (json (shown[IDs::data]), R"({"y": "Groove", "t": 110, "g": [{"n": 38, "d": [100]}]})");
    EXPECT_TRUE (data()[IDs::g][0].hasProperty (IDs::na)) << "the box keeps its own beat";
}

TEST_F (BeatControlsTest, AChosenBeatReplacesTheBoxesBeat)
{
    auto* b = bind (tracksOf (2));
    // Selected first, so that the -1 checked at the end shows the selection being cleared.
    editor.selectTrack (0, false);
    // The message carries only the beat; the group the box takes on comes from this setting.
    settings().setProperty (IDs::beatGroup, 6, nullptr);
    // A payload that is no beat must leave the two tracks in place.
    context().modalBus.emit (ModalTypes::beatChosen, "not a beat");
    EXPECT_EQ (data()[IDs::g].size(), 2);

    context().modalBus.emit (ModalTypes::beatChosen, JsonText::parse (R"({"s": 16, "g": [{"n": 42, "d": [100]}]})"));
    vbtest::pumpMessages (5);
    EXPECT_EQ ((int) b->getProperty (IDs::group), 6);
    EXPECT_EQ (editor.group, 6);
    EXPECT_EQ (editor.groupCombo.getSelectedId(), 6);
    EXPECT_EQ (editor.tracks, 1);
    EXPECT_EQ (editor.steps, 16);
    EXPECT_EQ (editor.selectedTrack, -1);
    EXPECT_EQ (editor.beatSwingVel.getText(), "100");
    EXPECT_EQ (editor.noteCombo.getList().getList().getItem (42).text,
               "42 - " + processor().getMidiMappings().groupNoteNames[5][42]);
    // Compares the objects themselves, not their contents: if the editor held a copy, later edits
    // would miss the box.
    EXPECT_EQ (editor.beat.getDynamicObject(), data().getDynamicObject());
}
