#pragma once

#include "beats/BeatPreview.h"
#include "beats/MyModal.h"
#include "widgets/MyCombos.h"

#include <vector>

class KrAudioProcessor;

// "LOAD BEAT": browses the beat library by collection, preset (a beat name) and variant, shows the
// chosen variant in a small preview, auditions it through the processor's preview player at the
// project's tempo or the beat's own, at half, normal or double speed, re-maps its drum notes (a note
// order: as they are, by sound type, at random; and the group key map's translation table) and
// imports it into the beat box being edited (ModalTypes beatChosen with the beat).
//
// The editor's layout step (prepareLayout) fills the lists from the library and the settings and
// places the controls; showing only sets the audition options back. The selection of collection,
// preset and variant lasts in the settings tree. A change made while the audition plays stops it
// and starts it again 200 ms later (the restart timer).
//
// Message thread only.
class LoadBeatModal : public MyModal, private juce::Timer
{
public:
    explicit LoadBeatModal (KrAudioProcessor*);
    ~LoadBeatModal() override;

    // The editor's layout step: lists filled, controls placed, the group taken from "beatGroup".
    void prepareLayout();

    void show() override;
    void hide() override;
    // Import: the selected variant, with the note order and (when ticked) the translation applied,
    // to the beat box editor; then the dialog hides.
    void doAction() override;
    void paint (juce::Graphics&) override;

    void refreshPresetList();
    void refreshVariantList();
    void selectVariant (int id);
    void updateTranslationTable (int group);
    void play();
    void stop();
    void setTempoSource (bool daw);
    void setSpeed (float factor);
    void resetNoteOrder();
    void setNoteOrder (std::vector<int> order);

    // The tempo an audition starts at: the project's, or with "Preset" the beat's own ("t"), before
    // the speed factor.
    int sourceTempo() const;
    // The tempo after the speed factor; half speed truncates.
    int auditionTempo() const;

    // Notes of `beat` through the note order and, with `translate`, the group's translation table;
    // notes outside 0-127 (outside data) stay as they are.
    juce::var remappedCopy (const juce::var& beat, int group, bool translate) const;

    static constexpr int restartDelayMs = 200;

    int initialising = 1;
    int collectionIndex = 0;
    int presetId = -1;
    juce::String presetName { "Not Selected" };
    int variantId = -1;
    KrAudioProcessor* processor;
    BeatPreview preview;
    MyIconButton playBtn;
    MyScrollableCombo groupCombo { widgetTheme.scrollableCombo, 0 };
    MyScrollableCombo collectionCombo { widgetTheme.scrollableCombo, 0 };
    MyScrollableList presetList { widgetTheme.scrollableList };
    MyScrollableList variantList { widgetTheme.scrollableList };
    MyCheckbox translationCheckbox;
    MyButton dawBtn, presetBtn, halfBtn, oneBtn, doubleBtn, resetBtn, groupsBtn, randomBtn;
    bool playing = false;
    juce::var beat;

private:
    void timerCallback() override;
    void setActive (MyButton&, bool);
    void restartIfPlaying();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LoadBeatModal)
};
