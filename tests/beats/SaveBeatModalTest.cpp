#include "beats/BeatLibrary.h"
#include "beats/SaveBeatModal.h"
#include "common/GuiHarness.h"
#include "common/ProcessorUnderTest.h"
#include "model/Events.h"
#include "model/Identifiers.h"
#include "model/JsonText.h"

#include <gtest/gtest.h>

// "SAVE Beat": the fields it fills for the beat, when Save is on, and a saved beat in the library
// of this processor and of the next one on the same user folder.
namespace
{
struct SaveDialogRig
{
    explicit SaveDialogRig (KrAudioProcessor& p) : processor (p)
    {
        parent.setSize (1100, 700);
        parent.setVisible (true);
        parent.addChildComponent (dialog);
        sub = p.getContext().modalBus.subscribe ([this] (ModalTypes type, juce::var) { sent.add ((int) type); });
    }
    ~SaveDialogRig() { processor.getContext().modalBus.unsubscribe (sub); }

    void open (const juce::String& beatJson)
    {
        dialog.setBeat (JsonText::parse (beatJson));
        dialog.show();
    }

    static void type (juce::TextEditor& field, const juce::String& text)
    {
        field.setText (text, true);
        vbtest::pumpMessages (5);
    }

    KrAudioProcessor& processor;
    juce::Component parent;
    SaveBeatModal dialog { &processor };
    vbtest::Mouse mouse { parent };
    juce::Array<int> sent;
    int sub = -1;
};
} // namespace

TEST (SaveBeatDialog, FieldsAndWhenSaveIsOn)
{
    vbtest::ProcessorUnderTest p;
    SaveDialogRig rig (*p);
    auto& dialog = rig.dialog;
    rig.open (R"({"y": "Pop 22", "b": "Verse 1", "c": "2", "m": "1", "g": [{"d": [100]}]})");

    EXPECT_EQ (dialog.title, "SAVE Beat");
    EXPECT_EQ (dialog.actionButton.getText(), "Save");
    EXPECT_TRUE (dialog.isVisible());
    EXPECT_EQ (dialog.codeView->getBounds(), juce::Rectangle<int> (dialog.x + 500, dialog.y + 5, 495, 540));
    EXPECT_EQ (dialog.document.getAllContent(), JsonText::write (dialog.beat, false));
    EXPECT_EQ (dialog.nameField.getBounds(), juce::Rectangle<int> (dialog.x + 5, dialog.y + 35, 200, 25));
    // The fields were made for collection "2", where Pop 22 has no variants; the list shows the
    // library's last collection, which Save uses.
    EXPECT_EQ (dialog.nameField.getText(), "Pop 22");
    EXPECT_EQ (dialog.variantField.getText(), "Verse 1");
    EXPECT_EQ (dialog.collectionCombo.getText(), "Default");
    EXPECT_TRUE (dialog.actionButton.isDisabled()) << "Pop 22 / Verse 1 is in the library already";

    // Choosing collection Default renumbers the variant past the ones there.
    dialog.collectionCombo.setSelectedId (0, true);
    EXPECT_EQ (dialog.variantField.getText(), "Verse 4");
    EXPECT_EQ (p.settings()[IDs::lastCollectionId].toString(), "1");

    const struct
    {
        const char* name;
        const char* variant;
        bool saveOn;
    } cases[] = {
        { "Pop 22", "Verse 4", true },
        { "Pop 22", "Verse 2", false },
        { "Super X", "Variant 1", false }, // taken in another collection
        { "Super X", "", false },
        { "Super X", "V", true },
        { "My Beat", "Verse", true },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.name) + " / " + c.variant);
        SaveDialogRig::type (dialog.nameField, c.name);
        SaveDialogRig::type (dialog.variantField, c.variant);
        EXPECT_EQ (! dialog.actionButton.isDisabled(), c.saveOn);
    }

    // A disabled Save does nothing.
    SaveDialogRig::type (dialog.variantField, "");
    rig.mouse.clickOn (dialog.actionButton);
    EXPECT_TRUE (dialog.isVisible());
    EXPECT_EQ (p->getBeatLibrary().getBeats().size(), 102);

    // A beat naming no collection leaves the fields as they were.
    dialog.setBeat (JsonText::parse (R"({"y": "Other", "c": "77", "g": []})"));
    EXPECT_EQ (dialog.nameField.getText(), "My Beat");

    for (const auto& theme : vbtest::themeNames())
    {
        vbtest::ThemeScope scope (theme);
        vbtest::saveSnapshot (rig.parent, "beats", "save-beat-dialog-alone-" + theme.toLowerCase());
    }
}

TEST (SaveBeatDialog, ASavedBeatSurvivesANewProcessor)
{
    vbtest::TempFolder home;
    {
        KrAudioProcessor first (home.get());
        SaveDialogRig rig (first);
        rig.open (R"({"y": "Groove", "t": 110, "m": "1", "g": [{"n": 38, "d": [100, 130, 100]}]})");
        EXPECT_EQ (rig.dialog.variantField.getText(), "Verse");
        SaveDialogRig::type (rig.dialog.nameField, "My Groove");
        ASSERT_FALSE (rig.dialog.actionButton.isDisabled());
        rig.mouse.clickOn (rig.dialog.actionButton);

        EXPECT_FALSE (rig.dialog.isVisible());
        EXPECT_EQ (rig.sent, juce::Array<int> ((int) ModalTypes::beatModalClosed));
        auto& library = first.getBeatLibrary();
        EXPECT_EQ (library.getBeats().size(), 103);
        EXPECT_TRUE (library.userBeatsSaved());
        juce::var saved;
        for (const auto& entry : *library.getBeats().getArray())
            if (entry[IDs::y].toString() == "My Groove")
                saved = entry;
        ASSERT_TRUE (saved.isObject());
        EXPECT_EQ ((int) saved[IDs::id], 102);
        EXPECT_EQ (saved[IDs::c].toString(), "1");
        EXPECT_EQ (saved[IDs::b].toString(), "Verse");
        EXPECT_NE (saved.getDynamicObject(), rig.dialog.beat.getDynamicObject()) << "the library holds a copy";
        EXPECT_TRUE (library.getUserFile().existsAsFile());

        // The same name and variant cannot be saved twice.
        rig.open (R"({"y": "My Groove", "g": []})");
        rig.dialog.collectionCombo.setSelectedId (0, true);
        EXPECT_EQ (rig.dialog.variantField.getText(), "Verse 1");
        SaveDialogRig::type (rig.dialog.variantField, "Verse");
        EXPECT_TRUE (rig.dialog.actionButton.isDisabled());
    }
    KrAudioProcessor second (home.get());
    auto& library = second.getBeatLibrary();
    ASSERT_EQ (library.getBeats().size(), 103);
    bool found = false;
    for (const auto& entry : *library.getBeats().getArray())
        if (entry[IDs::y].toString() == "My Groove")
        {
            found = true;
            EXPECT_EQ (JsonText::write (library.fetchBeat (entry[IDs::id])[IDs::g], true), R"([{"n": 38, "d": [100, 130, 100]}])");
            EXPECT_EQ ((int) entry[IDs::t], 110);
        }
    EXPECT_TRUE (found);
}

// After "All" in the load dialog no collection is the last one: the list shows the first, and Save
// puts the beat there, never into a collection "-1". The saved beat gets the library's next id,
// whatever id the message carried.
TEST (SaveBeatDialog, SavesIntoTheShownCollectionUnderANewId)
{
    vbtest::ProcessorUnderTest p;
    auto& library = p->getBeatLibrary();
    library.setLastCollectionIndex (-1);
    SaveDialogRig rig (*p);
    rig.open (R"({"id": 5, "y": "Numbered", "g": [{"d": [100]}]})");
    EXPECT_EQ (rig.dialog.collectionCombo.getText(), "Default");
    ASSERT_FALSE (rig.dialog.actionButton.isDisabled());
    const auto fifth = JsonText::write (library.findBeat (5), true);
    rig.mouse.clickOn (rig.dialog.actionButton);
    ASSERT_EQ (library.getBeats().size(), 103);
    EXPECT_EQ (library.getBeatName (102), "Numbered");
    EXPECT_EQ (library.findBeat (102)[IDs::c].toString(), "1");
    EXPECT_EQ (JsonText::write (library.findBeat (5), true), fifth) << "entry 5 is still the built-in one";
    EXPECT_EQ (library.getCollectionNames().size(), 5);
}

// Two instances on one user folder (the program beside a plug-in) each save a beat through their own
// dialog: neither save loses the other's beat, and the next processor has both.
TEST (SaveBeatDialog, TwoInstancesKeepEachOthersBeats)
{
    vbtest::TempFolder home;
    {
        KrAudioProcessor first (home.get()), second (home.get());
        SaveDialogRig a (first), b (second);
        a.open (R"({"y": "From A", "g": [{"d": [100]}]})");
        b.open (R"({"y": "From B", "g": [{"n": 38, "d": [100]}]})");
        a.mouse.clickOn (a.dialog.actionButton);
        b.mouse.clickOn (b.dialog.actionButton);
        EXPECT_FALSE (a.dialog.isVisible());
        EXPECT_FALSE (b.dialog.isVisible());
        EXPECT_EQ (second.getBeatLibrary().getBeats().size(), 104) << "B's save took in A's beat";
    }
    KrAudioProcessor next (home.get());
    juce::StringArray names;
    for (const auto& entry : *next.getBeatLibrary().getBeats().getArray())
        names.add (entry[IDs::y].toString());
    EXPECT_TRUE (names.contains ("From A"));
    EXPECT_TRUE (names.contains ("From B"));
    EXPECT_EQ (names.size(), 104);
}
