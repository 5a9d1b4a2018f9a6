#pragma once

#include "beats/MyModal.h"
#include "widgets/MyCombos.h"
#include "widgets/MyLookAndFeel.h"

class KrAudioProcessor;

// "SAVE Beat": stores the beat of the beat box being edited into the beat library under a
// collection, a name and a variant, with the beat's JSON text beside the fields. A name and variant
// pair names one beat across all collections, so Save stays off while the pair is taken or the
// variant is empty. The library keeps the user's beats in the per-user folder, so a saved beat is
// there in every later run and in every other instance on the same folder.
//
// Message thread only.
class SaveBeatModal : public MyModal
{
public:
    explicit SaveBeatModal (KrAudioProcessor*);
    ~SaveBeatModal() override;

    void initCodeEditor();
    // The host's part when the beat arrives: the beat, its text, and the fields for its collection.
    void setBeat (const juce::var& beat);

    void show() override;
    void hide() override;
    // Save: the beat with its collection, name and variant into the library; then the dialog hides.
    void doAction() override;
    void updateFields();
    void updateSaveButton();
    void resized() override;

    juce::var beat;
    int initialising = 1;
    int collectionIndex = 0;
    KrAudioProcessor* processor;
    MyScrollableCombo collectionCombo { widgetTheme.scrollableCombo, 0 };
    MyIconButton addIcon, searchIcon;
    juce::TextEditor nameField, variantField;
    juce::CodeDocument document;
    juce::CPlusPlusCodeTokeniser tokeniser;
    std::unique_ptr<juce::CodeEditorComponent> codeView;

    static constexpr const char* saveErrorTitle = "Save Error";

private:
    bool pairTaken (const juce::String& name, const juce::String& variant) const;

    MyLookAndFeel lookAndFeel;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SaveBeatModal)
};
