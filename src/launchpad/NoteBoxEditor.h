#pragma once

#include "widgets/MyButtons.h"
#include "widgets/MyCombos.h"
#include "widgets/MyLookAndFeel.h"
#include "widgets/MyTheme.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <vector>

class KrAudioProcessor;

// The box editor page of a note box, a box that plays one MIDI note on its group's channel. It
// chooses the note (named from the group's key map), the group, the pad's short name, its colour and
// an optional icon, auditions the note while a button is held, and shows the box as JSON. Every
// change goes at once into the box and into the new-note template (settings "lastNote"), so the next
// note box starts from the last choices. The box editor panel owns the page and shows a box with
// showBox; until then the controls write nothing.
class NoteBoxEditor : public juce::Component
{
public:
    explicit NoteBoxEditor (KrAudioProcessor&);
    ~NoteBoxEditor() override;

    // Binds the box (an object of `page`, the page's 64-box array) and the template, copies the box's
    // name, icon and note into the template, and shows the box's values without notification. The
    // page keeps all three alive: should the document be replaced while the box is shown, a late edit
    // goes into the orphaned box, never into freed memory.
    void showBox (int pageNo, const juce::var& page, juce::DynamicObject* box, juce::DynamicObject* noteTemplate);
    // Forgets the box: the controls write nothing until the next showBox.
    void releaseBox();

    // Moves the box to note n (0-127) and names it after the note: writes the template and the box.
    // Nothing for a note outside 0-127, the current note, or a group without a key map (0).
    void setNote (int n);
    // Starts the current note with a velocity of 80-109; noteOff ends it.
    void playNote();
    void noteOff();
    // The same-type neighbours in the group's key map (the note itself when it has no type).
    int previousNoteOfType() const;
    int nextNoteOfType() const;

    void updateNoteItems();
    void updateGroupItems();

    bool boxLoaded = false;
    int pageNo = 0;
    int noteNo = 0;
    int group = 1;
    int colour = 1;
    juce::var page;
    juce::DynamicObject::Ptr box;
    juce::DynamicObject::Ptr noteTemplate;

    // The palette colours offered, in this order.
    const std::vector<int> colourChoices { 1, 2, 3, 5, 6, 7, 8, 9, 10, 11, 13, 14, 22, 16, 17, 19 };
    static constexpr int numIcons = 156;
    static constexpr int maxNameLength = 5;

    void paint (juce::Graphics&) override;

private:
    void initPrevNoteBtn();
    void initNextNoteBtn();
    void initPrevNoteTypeBtn();
    void initNextNoteTypeBtn();
    void initPlayBtn();
    void initImportBtn();
    void initNoteCombo();
    void initGroupCombo();
    void initNameField();
    void initColourPicker();
    void initIconPicker();
    // An audition button: the press runs `step` (when given) and sounds the note, the release ends it.
    void initAuditionBtn (MyIconButton&, std::function<int()> step);

    void groupChosen (int id);
    void nameTyped();
    void colourChosen (int paletteIndex);
    void iconChosen (int icon);
    // Writes the property into the template, then into the box.
    void writeBoth (const juce::Identifier&, const juce::var&);
    void rebuildPage();
    bool groupHasKeyMap() const noexcept { return group >= 1 && group <= 8; }

    KrAudioProcessor& processor;
    MyLookAndFeel lookAndFeel;

public:
    MyTheme style;
    MyColourPicker colourPicker { style.colourPicker };
    MyScrollableCombo noteCombo { style.scrollableCombo, 0 };
    MyScrollableCombo groupCombo { style.scrollableCombo, 0 };
    MyIconPicker iconPicker { style.iconPicker };
    juce::TextEditor nameField;
    MyIconButton prevNoteBtn, nextNoteBtn, prevNoteTypeBtn, nextNoteTypeBtn, playBtn, importBtn;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (NoteBoxEditor)
};
