// The note box page: auditioning and stepping through notes, and every control writing into the box
// and into the new-note template.

#include "launchpad/BoxEditorRig.h"
#include "launchpad/NoteBoxEditor.h"
#include "model/MidiMappings.h"
#include "tqgui/themes/Theme.h"

#include <gtest/gtest.h>

using vbtest::BoxEditorRig;

namespace
{
struct NoteRig : BoxEditorRig
{
    NoteRig()
    {
        page.setBounds (0, 0, 474, 620);
        page.setVisible (true);
    }

    // Shows a note box of the group at the note in slot 3 of page 0.
    juce::DynamicObject* show (int group, int note, const juce::String& extra = {})
    {
        auto* box = setBox (0, 3, R"({"type": 1, "color": 5, "name": "Box", "group": )" + juce::String (group)
                                       + R"(, "no": )" + juce::String (note) + extra + "}");
        page.showBox (0, BoxEditorRig::page (0), box, noteTemplate());
        return box;
    }

    juce::DynamicObject* noteTemplate() { return settings()[IDs::lastNote].getDynamicObject(); }
    MidiMappings& mappings() { return processor().getMidiMappings(); }
    juce::String abbreviation (int group, int note) { return mappings().groupNoteAbbrs[(size_t) group - 1][note]; }

    NoteBoxEditor page { processor() };
    vbtest::Mouse mouse { page };
};

// The type table of a group searched in the test's own way: the first note with the type of `note`,
// stepping by `step` and wrapping; the note itself when it has no type or no other note shares it.
int sameTypeNeighbour (const juce::Array<int>& types, int note, int step)
{
    if (types[note] == 0)
        return note;
    for (int i = 1; i < 128; ++i)
    {
        const int n = (note + step * i + 128) % 128;
        if (types[n] == types[note])
            return n;
    }
    return note;
}

// A note of the group whose type is shared by another note, and one without a type.
std::pair<int, int> typedAndUntypedNotes (const juce::Array<int>& types)
{
    int typed = -1, untyped = -1;
    for (int n = 0; n < 128; ++n)
    {
        if (types[n] == 0 && untyped < 0)
            untyped = n;
        if (types[n] != 0 && typed < 0 && sameTypeNeighbour (types, n, 1) != n)
            typed = n;
    }
    return { typed, untyped };
}
} // namespace

TEST (NoteBoxPage, AuditionButtonsStepThroughNotesAndSoundWhilePressed)
{
    NoteRig rig;
    const int group = 2;
    const auto& types = rig.mappings().groupNoteTypes[group - 1];
    const auto [typed, untyped] = typedAndUntypedNotes (types);
    ASSERT_GE (typed, 0);
    ASSERT_GE (untyped, 0);

    struct Case
    {
        const char* what;
        MyIconButton& button;
        int from, to;
    };
    auto& p = rig.page;
    const Case cases[] {
        { "play", p.playBtn, 60, 60 },
        { "next", p.nextNoteBtn, 60, 61 },
        { "previous", p.prevNoteBtn, 60, 59 },
        { "next at the top end", p.nextNoteBtn, 127, 127 },
        { "previous at the bottom end", p.prevNoteBtn, 0, 0 },
        { "next of the same type", p.nextNoteTypeBtn, typed, sameTypeNeighbour (types, typed, 1) },
        { "previous of the same type", p.prevNoteTypeBtn, typed, sameTypeNeighbour (types, typed, -1) },
        { "next of the same type, untyped note", p.nextNoteTypeBtn, untyped, untyped },
        { "previous of the same type, untyped note", p.prevNoteTypeBtn, untyped, untyped },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        rig.context().boxStateTable.updatePage ({}); // every record back to an empty box
        auto* box = rig.show (group, c.from);
        rig.notes.clear();

        rig.mouse.press (rig.mouse.centreOf (c.button));
        ASSERT_EQ (rig.notes.size(), 1u);
        EXPECT_TRUE (rig.notes[0].noteOn);
        EXPECT_EQ (rig.notes[0].samplePosition, 0);
        EXPECT_EQ (rig.notes[0].noteNumber, c.to);
        EXPECT_EQ (rig.notes[0].group, group);
        EXPECT_GE (rig.notes[0].velocity, 80);
        EXPECT_LE (rig.notes[0].velocity, 109);

        rig.mouse.release();
        ASSERT_EQ (rig.notes.size(), 2u);
        EXPECT_FALSE (rig.notes[1].noteOn);
        EXPECT_EQ (rig.notes[1].samplePosition, 1);
        EXPECT_EQ (rig.notes[1].noteNumber, c.to);
        EXPECT_EQ (rig.notes[1].velocity, 0);
        EXPECT_EQ (rig.notes[1].group, group);

        // A step moves the box and the template to the note, named after it; no step leaves both.
        EXPECT_EQ ((int) box->getProperty (IDs::no), c.to);
        EXPECT_EQ ((int) rig.noteTemplate()->getProperty (IDs::no), c.to);
        const auto name = c.to == c.from ? juce::String ("Box") : rig.abbreviation (group, c.to);
        EXPECT_EQ (box->getProperty (IDs::name).toString(), name);
        EXPECT_EQ (rig.noteTemplate()->getProperty (IDs::name).toString(), name);
        EXPECT_EQ (p.nameField.getText(), name);
        EXPECT_EQ (p.noteCombo.getSelectedId(), c.to);
        EXPECT_EQ (rig.context().boxStateTable.records[3].note.no, c.from == c.to ? 0 : c.to); // rebuilt only on a step
    }
}

TEST (NoteBoxPage, SetNoteWritesOnlyForALoadedBoxAndANewNote)
{
    NoteRig rig;
    auto& p = rig.page;

    // Nothing bound: no write, no sound.
    p.setNote (10);
    p.playNote();
    p.noteOff();
    EXPECT_EQ (p.noteNo, 0);
    EXPECT_TRUE (rig.notes.empty());

    auto* box = rig.show (1, 36);
    // Showing copies the box's name, icon and note into the template.
    EXPECT_EQ ((int) rig.noteTemplate()->getProperty (IDs::no), 36);
    EXPECT_EQ (rig.noteTemplate()->getProperty (IDs::name).toString(), "Box");

    p.setNote (38);
    EXPECT_EQ ((int) box->getProperty (IDs::no), 38);
    EXPECT_EQ (box->getProperty (IDs::name).toString(), rig.abbreviation (1, 38));
    EXPECT_EQ (rig.context().boxStateTable.records[3].note.no, 38);

    for (int n : { -1, 128, 38 })
    {
        box->setProperty (IDs::name, "Kept");
        p.setNote (n);
        EXPECT_EQ ((int) box->getProperty (IDs::no), 38);
        EXPECT_EQ (box->getProperty (IDs::name).toString(), "Kept");
    }

    // The note list chooses through the same path.
    p.noteCombo.setSelectedId (40, true);
    EXPECT_EQ ((int) box->getProperty (IDs::no), 40);

    // Unbound again: the controls are dead.
    p.releaseBox();
    p.setNote (50);
    EXPECT_EQ ((int) box->getProperty (IDs::no), 40);
}

TEST (NoteBoxPage, ControlsWriteTheBoxAndTheTemplate)
{
    NoteRig rig;
    auto& p = rig.page;
    auto* box = rig.show (1, 49, R"(, "iconPresent": true, "iconNo": 17)");
    auto* t = rig.noteTemplate();
    EXPECT_EQ (p.iconPicker.getSelectedId(), 17);
    EXPECT_EQ (p.colourPicker.getSelectedId(), 5);
    EXPECT_EQ (p.groupCombo.getSelectedId(), 1);
    EXPECT_TRUE (rig.launchpadEvents.empty()); // showing announces nothing

    // Icons: 0 hides the icon but keeps its number; another shows it.
    p.iconPicker.setSelectedId (0, true);
    EXPECT_FALSE ((bool) box->getProperty (IDs::iconPresent));
    EXPECT_FALSE ((bool) t->getProperty (IDs::iconPresent));
    EXPECT_EQ ((int) box->getProperty (IDs::iconNo), 17);
    EXPECT_FALSE (rig.context().boxStateTable.records[3].note.iconPresent);
    p.iconPicker.setSelectedId (42, true);
    EXPECT_TRUE ((bool) box->getProperty (IDs::iconPresent));
    EXPECT_EQ ((int) box->getProperty (IDs::iconNo), 42);
    EXPECT_EQ ((int) t->getProperty (IDs::iconNo), 42);

    // Colour: box, template, page and an announcement for the controller's lights.
    p.colourPicker.setSelectedId (22, true);
    EXPECT_EQ ((int) box->getProperty (IDs::color), 22);
    EXPECT_EQ ((int) t->getProperty (IDs::color), 22);
    EXPECT_EQ (rig.context().boxStateTable.records[3].note.color, 22);
    EXPECT_EQ (rig.countBoxesChanged(), 1);

    // Name: six typed letters keep their first five everywhere.
    p.nameField.setText ("Snares", true);
    vbtest::pumpMessages (10);
    EXPECT_EQ (p.nameField.getText(), "Snare");
    EXPECT_EQ (box->getProperty (IDs::name).toString(), "Snare");
    EXPECT_EQ (t->getProperty (IDs::name).toString(), "Snare");
    EXPECT_EQ (rig.context().boxStateTable.records[3].note.name, "Snare");

    // Group: the note list takes the new group's names; the box keeps its note and name.
    p.groupCombo.setSelectedId (3, true);
    EXPECT_EQ ((int) box->getProperty (IDs::group), 3);
    EXPECT_EQ ((int) t->getProperty (IDs::group), 3);
    EXPECT_EQ ((int) box->getProperty (IDs::no), 49);
    EXPECT_EQ (box->getProperty (IDs::name).toString(), "Snare");
    auto& notes = p.noteCombo.getList().getList();
    ASSERT_EQ (notes.getNumItems(), 128);
    EXPECT_EQ (notes.getItem (49).text, "49 - " + rig.mappings().groupNoteNames[2][49]);
    EXPECT_EQ (p.groupCombo.getList().getList().getItem (2).text, "3 - " + rig.mappings().getGroupKeyMapName (3));

    // The JSON view.
    rig.mouse.clickOn (p.importBtn);
    ASSERT_EQ (rig.exported.size(), 1);
    EXPECT_EQ (JsonText::write (JsonText::parse (rig.exported[0]), true), JsonText::write (juce::var (box), true));

    vbtest::saveSnapshot (p, "launchpad", "note-box-page");
    for (const auto& themeName : vbtest::themeNames())
    {
        rig.setTheme (themeName);
        p.iconPicker.openPopup();
        const auto image = vbtest::saveSnapshot (p, "launchpad", "note-box-page-icons-" + themeName);
        EXPECT_TRUE (vbtest::nearColour (image.getPixelAt (5, 300), rig.processor().currentTheme->backgroundColor()));
        p.iconPicker.closePopup();
    }
}

TEST (NoteBoxPage, ABoxOfGroupZeroIsNamedButKeepsItsNote)
{
    NoteRig rig;
    auto& p = rig.page;
    auto* box = rig.show (0, 60);
    auto& notes = p.noteCombo.getList().getList();
    EXPECT_EQ (notes.getItem (0).text, "0 - Group 0!!!");
    EXPECT_EQ (notes.getItem (127).text, "127 - Group 0!!!");

    // Without a key map there is no name to give: the note stays, the press still sounds it.
    rig.mouse.click (rig.mouse.centreOf (p.nextNoteBtn));
    EXPECT_EQ ((int) box->getProperty (IDs::no), 60);
    ASSERT_EQ (rig.notes.size(), 2u);
    EXPECT_EQ (rig.notes[0].noteNumber, 60);
    EXPECT_EQ (rig.notes[0].group, 0);
    vbtest::saveSnapshot (p, "launchpad", "note-box-page-group-0");
}

// Open, undo and new replace the whole document; an edit arriving on a page still showing a box of
// the old one must neither touch the new document nor put the old boxes on the grid.
TEST (NoteBoxPage, AnEditAfterTheDocumentWasReplacedStaysOutOfTheNewOne)
{
    NoteRig rig;
    auto& p = rig.page;
    rig.show (1, 49);
    rig.context().project = JsonText::parse (JsonText::write (rig.context().project, true));
    rig.context().boxStateTable.updatePage (rig.BoxEditorRig::page (0));

    p.colourPicker.setSelectedId (22, true);
    p.nameField.setText ("Later", true);
    vbtest::pumpMessages (10);
    p.iconPicker.setSelectedId (3, true);

    EXPECT_EQ ((int) rig.box (0, 3)[IDs::color], 5);
    EXPECT_EQ (rig.box (0, 3)[IDs::name].toString(), "Box");
    EXPECT_EQ (rig.context().boxStateTable.records[3].note.color, 5);
    EXPECT_EQ (rig.context().boxStateTable.records[3].note.name, "Box");
    EXPECT_EQ ((int) p.box->getProperty (IDs::color), 22); // the orphaned box took it
}
