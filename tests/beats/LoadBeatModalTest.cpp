/*
 * Drives the dialog with a simulated mouse and checks the result in three places: the dialog's own
 * fields, the processor's preview player, and the messages sent over the modal bus. Choices travel
 * through the settings: a click stores the collection, preset and variant, and prepareLayout()
 * reads them back. Tests that need a beat from the start therefore store the last preset first,
 * then call prepareLayout() and show(). Picking a group in the combo fills the player's
 * translation table, and Import sends a rewritten beat followed by the closing message.
 */
#include "beats/BeatLibrary.h"
#include "beats/BeatPreviewPlayer.h"
#include "beats/LoadBeatModal.h"
#include "launchpad/BoxEditorRig.h"
#include "model/MidiMappings.h"

#include <gtest/gtest.h>
#include <numeric>
#include <set>

// "LOAD BEAT": the lists of collections, presets and variants, the audition's tempo and speed, the
// translation table (built only when the group changes), Import with and without translation, and
// the audition sounding through the processor.
namespace
{
// The base classes are constructed before the members, so processor() already exists when the
// dialog member takes its address. The dialog is declared after its parent and is therefore
// destroyed before it.
struct LoadDialogTest : ::testing::Test, vbtest::BoxEditorRig
{
    LoadDialogTest()
    {
        parent.setSize (1000, 700);
        parent.setVisible (true);
        // addChildComponent() leaves the dialog hidden, so its visibility in the tests comes from
        // show() and from closing.
        parent.addChildComponent (dialog);
        modalSub = context().modalBus.subscribe ([this] (ModalTypes type, juce::var payload) { sent.push_back ({ (int) type, payload }); });
        dialog.prepareLayout();
    }

    ~LoadDialogTest() override
    {
        // The subscribed lambda captures this and writes to sent, so it has to leave the bus
        // before the members are destroyed.
        context().modalBus.unsubscribe (modalSub);
        processor().getBeatPreview().stop();
    }

    BeatLibrary& library() { return processor().getBeatLibrary(); }

    // A row of a list clicked as the user does: scrolled into view, then pressed.
    void clickRow (MyScrollableList& list, int id)
    {
        // setSelectedId() returns the row's index, from which the click position is worked out.
        // With rows 20 high, a rowOffset of -60 and index 4, the click lands at y = -60 + 80 + 10
        // = 30, the middle of the row.
        const int index = list.setSelectedId (id);
        auto& rows = list.getList();
        const int rowHeight = rows.getStyle().rowHeight;
        const auto local = juce::Point<float> (20.0f, (float) (rows.rowOffset + index * rowHeight + rowHeight / 2));
        // The mouse works in the parent's coordinates, so the point is converted from those of the
        // row list.
        mouse.click (parent.getLocalPoint (&rows, local));
    }

    int idOfPreset (const juce::String& name)
    {
        auto& rows = dialog.presetList.getList();
        for (int i = 0; i < rows.getNumItems(); ++i)
            if (rows.getItem (i).text == name)
                return rows.getItem (i).id;
        // A fatal assertion cannot be used in a function that returns a value, so this records the
        // failure and hands back -1, and the test carries on.
        ADD_FAILURE() << "no preset " << name;
        return -1;
    }

    static juce::StringArray texts (MyList& rows)
    {
        juce::StringArray result;
        for (int i = 0; i < rows.getNumItems(); ++i)
            result.add (rows.getItem (i).text);
        return result;
    }

    // Group 2 plays a kit of its own, whose key map translates beats written for General MIDI ("m"
    // "1"): 36 to 48 and 38 to 50; a pair outside the notes is left out.
    void giveGroupTwoATranslatingKit()
    {
        // A juce::var holding an array shares it when copied, so the append to maps below reaches
        // the settings. The kit itself is cloned first, otherwise the new id, name and mappings
        // would overwrite those of the first kit.
        auto maps = settings()[IDs::keyMaps];
        auto kit = maps[0].clone();
        kit.getDynamicObject()->setProperty (IDs::id, "kit2");
        kit.getDynamicObject()->setProperty ("name", "Kit Two");
        kit.getDynamicObject()->setProperty (IDs::midiMappings, JsonText::parse (R"([{"sourceId": "1", "mappings": [
            {"source": 36, "dest": 48}, {"source": 38, "dest": 50}, {"source": 300, "dest": 1}, {"source": 40}]}])"));
        maps.append (kit);
        // Groups count from 1 and this array from 0, so index 1 is group 2.
        settings()[IDs::groupKeyMaps].getArray()->set (1, "kit2");
        // Runs last, once both the new kit and the group's link to it are in the settings.
        processor().getMidiMappings().rebuildGroupTables();
    }

    juce::Component parent;
    LoadBeatModal dialog { &processor() };
    vbtest::Mouse mouse { parent };
    std::vector<std::pair<int, juce::var>> sent;
    int modalSub = -1;
};
} // namespace

TEST_F (LoadDialogTest, LayoutAndChoices)
{
    dialog.show();
    EXPECT_EQ (dialog.title, "LOAD BEAT");
    EXPECT_EQ (dialog.actionButton.getText(), "Import");
    // The 620 by 400 panel is centred in the 1000 by 700 parent, which gives x = 190 and y = 150;
    // the positions below are offsets from that corner.
    const int x = (1000 - 620) / 2, y = (700 - 400) / 2;
    EXPECT_EQ (dialog.x, x);
    EXPECT_EQ (dialog.y, y);
    EXPECT_EQ (dialog.collectionCombo.getClosedBounds().getPosition(), juce::Point<int> (x + 5, y + 5));
    EXPECT_EQ (dialog.presetList.getPosition(), juce::Point<int> (x + 5, y + 35));
    EXPECT_EQ (dialog.variantList.getPosition(), juce::Point<int> (x + 210, y + 70));
    EXPECT_EQ (dialog.playBtn.getPosition(), juce::Point<int> (x + 210, y + 35));
    EXPECT_EQ (dialog.preview.getBounds(), juce::Rectangle<int> (x + 420, y + 200, 185, 185));
    EXPECT_EQ (dialog.groupCombo.getClosedBounds().getPosition(), juce::Point<int> (x + 415, y + 5));
    EXPECT_EQ (dialog.randomBtn.getPosition(), juce::Point<int> (x + 550, y + 150));
    EXPECT_EQ (dialog.halfBtn.getPosition(), juce::Point<int> (x + 445, y + 105));

    EXPECT_EQ (texts (dialog.collectionCombo.getList().getList()).joinIntoString (","), "All,Default,Undefined,Undefined 1,Undefined 2,User");
    EXPECT_EQ (dialog.collectionCombo.getText(), "Default");
    EXPECT_EQ (dialog.presetName, "Not Selected");
    EXPECT_TRUE (dialog.playBtn.isDisabled()) << "no variant chosen yet";
    EXPECT_TRUE (dialog.dawBtn.active);
    EXPECT_TRUE (dialog.oneBtn.active);
    EXPECT_TRUE (dialog.translationCheckbox.selected);
    EXPECT_TRUE (processor().getBeatPreview().beatDialogOpen);
    EXPECT_EQ (dialog.groupCombo.getText(), "1 - " + processor().getMidiMappings().getGroupKeyMap (1)["name"].toString());

    // The same name in two collections: one preset row under "All", a variant row each.
    library().getBeats().append (JsonText::parse (R"({"y": "Hi-Hat", "b": "Mine", "c": "2", "g": [{"d": [100]}]})"));
    // The entry went straight into the library's array without an id, so the library is normalised
    // before the dialog lists it and the test looks its variant up by id.
    library().normalise();
    mouse.clickOn (dialog.collectionCombo);
    ASSERT_TRUE (dialog.collectionCombo.isOpen());
    // -1 is the id of the "All" row, and it is stored as the last collection like any other
    // choice.
    clickRow (dialog.collectionCombo.getList(), -1);
    EXPECT_EQ (settings()[IDs::lastCollectionId].toString(), "-1");
    std::set<juce::String> names;
    for (const auto& entry : *library().getBeats().getArray())
        names.insert (entry[IDs::y].toString());
    const auto presets = texts (dialog.presetList.getList());
    EXPECT_EQ ((size_t) presets.size(), names.size());
    // The second search starts one past the first hit, so -1 means the name has a single row.
    EXPECT_EQ (presets.indexOf ("Hi-Hat", false, presets.indexOf ("Hi-Hat") + 1), -1);

    clickRow (dialog.presetList, idOfPreset ("Hi-Hat"));
    EXPECT_EQ (dialog.presetName, "Hi-Hat");
    EXPECT_EQ ((int) settings()[IDs::lastBeatPresetId], dialog.presetId);
    // One variant comes from the built-in entry and one from the entry appended above, although
    // they belong to different collections.
    EXPECT_EQ (texts (dialog.variantList.getList()).joinIntoString (","), "Verse 01,Mine");
    EXPECT_EQ (dialog.variantId, library().getDefaultVariantId (dialog.presetId));
    EXPECT_FALSE (dialog.playBtn.isDisabled());
    EXPECT_EQ (dialog.preview.trackCount, 3);

    // The variant shown is the library's canonical copy, never the entry itself.
    const int mine = dialog.variantList.getList().getItem (1).id;
    clickRow (dialog.variantList, mine);
    EXPECT_EQ ((int) settings()[IDs::lastBeatVariantId], mine);
    EXPECT_EQ (JsonText::write (dialog.beat, true), JsonText::write (library().fetchBeat (mine), true));
    EXPECT_NE (dialog.beat.getDynamicObject(), library().findBeat (mine).getDynamicObject());

    // A new layout step comes back to the same choices, from the settings.
    dialog.prepareLayout();
    EXPECT_EQ (dialog.collectionCombo.getText(), "All");
    EXPECT_EQ (dialog.presetList.getSelectedId(), dialog.presetId);
    EXPECT_EQ (dialog.variantId, mine);

    // Another collection that lacks the preset: no preset selected, while the variants and their
    // name stay until another preset is chosen.
    dialog.collectionCombo.setSelectedId (library().indexOfCollection ("3"), true);
    // The combo was changed with its notify argument set, so the dialog has refilled the preset
    // list by now.
    EXPECT_EQ (dialog.presetId, -1);
    EXPECT_EQ (dialog.presetList.getList().getSelectedIndex(), -1);
    EXPECT_EQ (dialog.presetName, "Hi-Hat");
    EXPECT_EQ (dialog.variantList.getList().getNumItems(), 2);
}

TEST_F (LoadDialogTest, TempoSourceAndSpeed)
{
    dialog.show();
    auto& player = processor().getBeatPreview();
    // The expected tempo is the source tempo times the speed, with the fraction dropped: 125 at
    // half speed is 62.5 and gives 62. With the project as source a beat's own "t" is ignored, so
    // 90 still gives 125. A "t" stored as text counts as a number: "111" at half speed gives 55.
    const struct
    {
        int bpm;
        const char* beatJson;
        MyButton* source;
        MyButton* speed;
        int expected;
    } cases[] = {
        { 125, R"({"g": [{"d": [100]}]})", &dialog.dawBtn, &dialog.halfBtn, 62 },
        { 125, R"({"t": 90, "g": [{"d": [100]}]})", &dialog.dawBtn, &dialog.oneBtn, 125 },
        { 120, R"({"g": [{"d": [100]}]})", &dialog.dawBtn, &dialog.doubleBtn, 240 },
        { 125, R"({"t": 90, "g": [{"d": [100]}]})", &dialog.presetBtn, &dialog.oneBtn, 90 },
        { 125, R"({"t": "111", "g": [{"d": [100]}]})", &dialog.presetBtn, &dialog.halfBtn, 55 },
        { 97, R"({"g": [{"d": [100]}]})", &dialog.presetBtn, &dialog.oneBtn, 97 }, // no "t": the project's
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.beatJson) + " at " + juce::String (c.bpm) + " -> " + juce::String (c.expected));
        settings().setProperty (IDs::bpm, c.bpm, nullptr);
        dialog.beat = JsonText::parse (c.beatJson);
        // Some cases click a button that is already active, which must leave it active and not
        // toggle it off. The previous case ended with stop(), so these clicks have no audition to
        // restart.
        mouse.clickOn (*c.source);
        mouse.clickOn (*c.speed);
        EXPECT_TRUE (c.source->active);
        EXPECT_TRUE (c.speed->active);
        EXPECT_EQ (dialog.auditionTempo(), c.expected);
        // Called directly because no variant was chosen from the lists, and without one the Play
        // button is disabled.
        dialog.play();
        EXPECT_TRUE (player.playing);
        EXPECT_EQ (player.tempo, c.expected);
        EXPECT_EQ (dialog.playBtn.getText(), "Stop");
        dialog.stop();
        EXPECT_FALSE (player.playing);
    }
    // The label shows the source tempo, before the speed factor.
    dialog.beat = JsonText::parse (R"({"t": 90, "g": [{"d": [100]}]})");
    // The last case left the preset as the tempo source, hence the beat's 90 and not the 97 still
    // in the settings.
    EXPECT_EQ (dialog.sourceTempo(), 90);

    // A change while playing stops the audition and starts it again 200 ms later at the new speed.
    settings().setProperty (IDs::bpm, 125, nullptr);
    // Stored before prepareLayout(), which takes its choices from the settings; with a variant
    // selected the Play button can be clicked.
    library().setLastBeatPresetId (library().getDefaultVariantId (0));
    dialog.prepareLayout();
    dialog.show();
    ASSERT_NE (dialog.variantId, -1);
    mouse.clickOn (dialog.playBtn);
    ASSERT_TRUE (player.playing);
    EXPECT_EQ (player.tempo, 125);
    mouse.clickOn (dialog.halfBtn);
    EXPECT_FALSE (player.playing);
    EXPECT_FALSE (dialog.playing);
    // The restart needs the message loop to run, so messages are pumped until it happens; 2000 ms
    // is the limit for giving up, not the delay.
    ASSERT_TRUE (vbtest::pumpUntil ([&] { return dialog.playing; }, 2000));
    EXPECT_TRUE (player.playing);
    EXPECT_EQ (player.tempo, 62);

    const auto picture = vbtest::saveSnapshot (parent, "beats", "load-beat-dialog-playing");
    EXPECT_TRUE (vbtest::nearColour (picture.getPixelAt (dialog.x + 2, dialog.y + 2), dialog.panelFill, 8));

    // Hiding stops it and says so.
    mouse.clickOn (dialog.closeButton);
    EXPECT_FALSE (player.playing);
    EXPECT_FALSE (player.beatDialogOpen);
    EXPECT_FALSE (dialog.isVisible());
    // Fatal, because back() on an empty vector is undefined.
    ASSERT_FALSE (sent.empty());
    EXPECT_EQ (sent.back().first, (int) ModalTypes::beatModalClosed);
    // Closing, even after an audition, must not hand a beat over as Import does.
    EXPECT_EQ (std::count_if (sent.begin(), sent.end(), [] (const auto& s) { return s.first == (int) ModalTypes::beatChosen; }), 0);
}

TEST_F (LoadDialogTest, TheTranslationTableIsBuiltOnlyWhenTheGroupChanges)
{
    giveGroupTwoATranslatingKit();
    settings().setProperty (IDs::beatGroup, 2, nullptr);
    library().setLastBeatPresetId (library().getDefaultVariantId (0));
    dialog.prepareLayout();
    dialog.show();
    auto& player = processor().getBeatPreview();
    ASSERT_TRUE (dialog.beat.isObject());
    EXPECT_EQ (dialog.groupCombo.getSelectedId(), 2);
    EXPECT_TRUE (dialog.translationCheckbox.isDisabled()) << "the layout step builds no table";
    EXPECT_FALSE (player.translationAvailable);
    EXPECT_EQ (player.translationTable[36], 36);

    // Puts the note order into a state other than the default, so that the reset by the group
    // change can be seen.
    mouse.clickOn (dialog.randomBtn);
    EXPECT_TRUE (dialog.randomBtn.active);

    dialog.groupCombo.setSelectedId (2, true); // the user picks the group
    EXPECT_TRUE (player.translationAvailable);
    EXPECT_FALSE (dialog.translationCheckbox.isDisabled());
    EXPECT_EQ (player.group, 2);
    // Every note maps to itself except the two valid pairs. Note 40, whose pair has no
    // destination, stays 40, and the pair with source 300 leaves no trace.
    for (int n = 0; n < 128; ++n)
        EXPECT_EQ (player.translationTable[(size_t) n], n == 36 ? 48 : n == 38 ? 50 : n) << n;
    // The group change set the note order back.
    EXPECT_FALSE (dialog.randomBtn.active);
    std::vector<int> identity (128);
    std::iota (identity.begin(), identity.end(), 0);
    EXPECT_EQ (player.noteOrder, identity);
    EXPECT_EQ (dialog.preview.noteOrder, identity);

    // The checkbox is the audition's translation switch.
    mouse.clickOn (dialog.translationCheckbox);
    EXPECT_FALSE (player.useTranslation);
    mouse.clickOn (dialog.translationCheckbox);
    EXPECT_TRUE (player.useTranslation);

    // Another variant keeps the table; another group without a mapping drops it.
    player.translationTable[36] = 49;
    // 49 is a marker: a rebuild would put 48 there and a reset 36, so finding it afterwards shows
    // that the variant change left the table alone.
    dialog.selectVariant (library().getDefaultVariantId (5));
    EXPECT_EQ (player.translationTable[36], 49);
    dialog.groupCombo.setSelectedId (1, true);
    EXPECT_FALSE (player.translationAvailable);
    EXPECT_TRUE (dialog.translationCheckbox.isDisabled());
    EXPECT_EQ (player.translationTable[36], 36);

    // Groups builds an order from the key map's sound types.
    dialog.groupCombo.setSelectedId (2, true);
    mouse.clickOn (dialog.groupsBtn);
    EXPECT_TRUE (dialog.groupsBtn.active);
    EXPECT_EQ (player.noteOrder.size(), 128u);
}

TEST_F (LoadDialogTest, ImportAppliesTheNoteOrderAndTheTranslation)
{
    giveGroupTwoATranslatingKit();
    dialog.show();
    // Picked once, ahead of the loop. prepareLayout() and show() build no table, so the translated
    // cases depend on this one.
    dialog.groupCombo.setSelectedId (2, true);
    std::vector<int> swapped (128);
    std::iota (swapped.begin(), swapped.end(), 0);
    std::swap (swapped[36], swapped[38]);
    // Tracks: 36, 38, no note, 42 (untouched by either table), 200 (outside the notes: kept as it is).
    const auto beat = JsonText::parse (R"({"y": "B", "g": [{"n": 36, "d": [100]}, {"n": 38, "d": []}, {"d": []}, {"n": 42, "d": []}, {"n": 200, "d": []}]})");
    // The note order is applied first and the translation second. With both on, 36 becomes 38 and
    // then 50; the other way round it would become 48 and stay there. A track without a note
    // counts as 36 and takes the same path, so it ends as 36, 48, 38 or 50.
    const struct
    {
        bool translate, swap;
        const char* notes;
    } cases[] = {
        { false, false, "36,38,36,42,200" }, // only the missing note is written
        { true, false, "48,50,48,42,200" },
        { false, true, "38,36,38,42,200" },
        { true, true, "50,48,50,42,200" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.translate ? "translated" : "as is") + (c.swap ? ", swapped" : ""));
        // Has to come before the assignment below, since it picks the dialog's beat from the
        // settings.
        dialog.prepareLayout();
        dialog.beat = beat;
        // The beat box editor leaves its box's group for the dialog to open on.
        settings().setProperty (IDs::beatGroup, 2, nullptr);
        dialog.show();
        ASSERT_EQ (dialog.groupCombo.getSelectedId(), 2);
        // Drops the previous case's messages, so the count below covers this Import alone.
        sent.clear();
        if (c.swap)
            dialog.setNoteOrder (swapped);
        // A click toggles the checkbox, so it is clicked only when its state differs from the one
        // wanted.
        if (dialog.translationCheckbox.selected != c.translate)
            mouse.clickOn (dialog.translationCheckbox);
        mouse.clickOn (dialog.actionButton);

        ASSERT_EQ (sent.size(), 2u);
        EXPECT_EQ (sent[0].first, (int) ModalTypes::beatChosen);
        EXPECT_EQ (sent[1].first, (int) ModalTypes::beatModalClosed);
        juce::StringArray notes;
        for (const auto& track : *sent[0].second[IDs::g].getArray())
            notes.add (track[IDs::n].toString());
        EXPECT_EQ (notes.joinIntoString (","), c.notes);
        EXPECT_EQ ((int) settings()[IDs::beatGroup], 2);
        EXPECT_FALSE (dialog.isVisible());
        // Closing switches the audition's translation off, also in the cases that imported with it
        // on.
        EXPECT_FALSE (processor().getBeatPreview().useTranslation);
        // The dialog's var shares its object with this one, so a note written into the dialog's
        // beat would show up here. The third track still has none, although the beat that was sent
        // has one.
        EXPECT_FALSE (beat[IDs::g][2].hasProperty (IDs::n)) << "the dialog's beat stays as the library gave it";
    }

    // Nothing to import: the dialog stays.
    dialog.show();
    dialog.beat = juce::var();
    sent.clear();
    // With no beat, doAction() must neither send a message nor hide the dialog.
    dialog.doAction();
    EXPECT_TRUE (sent.empty());
    EXPECT_TRUE (dialog.isVisible());
}

TEST_F (LoadDialogTest, TheAuditionSounds)
{
    processor().prepareToPlay (44100.0, 512);
    library().setLastBeatPresetId (library().getDefaultVariantId (1));
    dialog.prepareLayout();
    dialog.show();
    ASSERT_TRUE (dialog.beat.isObject());
    mouse.clickOn (dialog.playBtn);
    ASSERT_TRUE (processor().getBeatPreview().playing);
    float peak = 0.0f;
    // Gives the audition up to 200 blocks of 512 samples, about 2.3 seconds at 44100 Hz, and stops
    // early once something is heard.
    for (int block = 0; block < 200 && peak < 0.01f; ++block)
    {
        juce::AudioBuffer<float> out (processor().getTotalNumOutputChannels(), 512);
        juce::MidiBuffer midi;
        // A new AudioBuffer has undefined contents, which could pass for sound if they were not
        // cleared. The MIDI buffer is empty, so no incoming note can be the source of the peak.
        out.clear();
        processor().processBlock (out, midi);
        for (int ch = 0; ch < out.getNumChannels(); ++ch)
            peak = juce::jmax (peak, out.getMagnitude (ch, 0, 512));
    }
    EXPECT_GT (peak, 0.01f);
}
