#pragma once

#include "launchpad/BoxRebuildQueue.h"
#include "launchpad/FiltersChart.h"
#include "tqgui/components/Button.h"
#include "tqgui/components/ColorPicker.h"
#include "tqgui/components/IconPicker.h"
#include "tqgui/components/Knob.h"
#include "tqgui/components/Panel.h"
#include "tqgui/components/SearchableSelect.h"
#include "tqgui/components/Spinner.h"
#include "tqgui/components/Select.h"
#include "tqgui/components/TextField.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <functional>

class Context;
class KrAudioProcessor;
class SampleTools;

// Theme colour positions the box editors paint with.
namespace BoxEditorColours
{
constexpr int background = 3;
constexpr int label = tq::Theme::textColorSlot;
constexpr int heading = 43;
constexpr int waveformBackground = 44;
constexpr int waveformGrid = 45;
constexpr int marker = 46;
constexpr int waveform = 47;
constexpr int frameFill = 48;
constexpr int frameBorder = 49;
} // namespace BoxEditorColours

// The theme the box editors paint with: the processor's, else the registry's current one.
const tq::Theme& boxEditorTheme (const KrAudioProcessor& processor);

// The four settings a box's sample is converted with (filters, time-stretch, transposition): each a
// value and whether it is in use. A setting not in use has no key in the box.
struct SoundSettings
{
    int hpf = 640;
    bool hpfOn = false;
    int lpf = 20000;
    bool lpfOn = false;
    double tempoRatio = 1.0; // length factor: 0.5 plays twice as fast
    bool tempoOn = false;
    float transpose = 0.0f;  // semitones; the fraction is the fine tune
    bool transposeOn = false;

    // Read from a box: missing keys are settings not in use, at the defaults above.
    static SoundSettings fromBox (const juce::var& box);

    bool operator== (const SoundSettings& o) const;
    bool operator!= (const SoundSettings& o) const { return ! operator== (o); }
};

// What the sample and the loop box editors share: the controls both have, the state they describe
// and the actions of those controls. Every action writes the edited box in the project document and
// the new-box template of its type (`lastSample`, `lastLoop`), so the next box made from the template
// starts with the settings last used; conversion settings collect as pending changes behind Apply
// and Cancel. The editors place the controls, add their own and fill in the tempo knob, whose unit
// differs (a speed in percent for samples, beats per minute for loops).
//
// Message thread only. The box and the template are held by reference count: a project replaced while
// the editor shows a box leaves the editor writing an orphan object, never freed memory.
class BoxEditorControls : public juce::Component
{
public:
    BoxEditorControls (KrAudioProcessor& processor, const juce::Identifier& templateKey);
    ~BoxEditorControls() override;

    //==============================================================================
    // The shared controls, built and given their actions by the constructor.
    tq::Button openFileButton { 5 }, openFolderButton { 5 }, convertButton { 5 }, openExternalButton { 5 },
        saveMetadataButton { 5 }, clearBoxButton { 5 }, playButton { 5 }, stopButton { 5 };
    tq::Button debugButtons[4] { tq::Button (5), tq::Button (5), tq::Button (5), tq::Button (5) };
    tq::TextField nameField { tq::Theme::textFieldFramed };
    tq::TextField pathField { tq::Theme::textFieldPlain };
    tq::IconPicker iconPicker { tq::Theme::iconPickerDefault };
    tq::ColorPicker colourPicker { tq::Theme::colorPickerDefault };
    tq::Select outputSelect { tq::Theme::selectDefault };
    tq::SearchableSelect instrumentSelect { tq::Theme::searchableSelectDefault };
    tq::Select keySelect { tq::Theme::selectDefault };
    tq::Knob volumeKnob { 0 }, panKnob { 0 }, lowPassKnob { 0 }, highPassKnob { 0 }, tempoKnob { 0 },
        transposeKnob { 0 }, fineTuneKnob { 0 };
    tq::Button cancelButton { 18 }, applyButton { 18 };
    tq::Panel soundPanel { tq::Panel::Frame };
    FiltersChart filtersChart;

    //==============================================================================
    // The edited box.
    bool loaded = false;        // the fields describe a box; false while they are being filled
    int boxNo = 0;              // page * 64 + slot + 1
    int pageNo = 0, slot = 0;
    juce::var pageVar;          // the page's array of 64 boxes
    juce::var boxVar;           // the box object inside the document
    juce::var templateVar;      // the template object of the settings

    juce::String filePath;      // absolute
    int volume = 100;           // percent 0-200
    int pan = 0;                // -100 left .. 100 right
    int outputPair = 0;         // 0-15
    int boxIcon = 0;
    int colourCode = 1;         // palette index

    SoundSettings sound;        // as the knobs show them
    SoundSettings applied;      // as the loaded sample was last built with
    bool changesPending = false;
    bool waitingForLoader = false; // the shown box waits for a rebuild of its sample
    // The shown box had no audio and waits for its load: the busy wheel turns over the waveform
    // (the rest of the window stays usable) until the load has ended.
    bool loadingAudio = false;
    tq::SpinnerWheel loadingWheel;

    // The rebuilds this editor asked for, one per box: leaving a box whose rebuild is still to come
    // neither drops it nor hands its end to the box shown next.
    BoxRebuildQueue rebuilds;

    //==============================================================================
    // Shared actions (public: the box editor panel and tests call them as the controls do).

    // Sets the key on the box and then on the template; removeBoth drops it from both.
    void writeBoth (const juce::Identifier& key, const juce::var& value);
    void removeBoth (const juce::Identifier& key);

    // The first 12 characters into the name field (without notification), the box and the template;
    // the grid shows it at once.
    void setBoxName (const juce::String& name);
    // boxesChanged to every subscriber of the launchpad bus: the grid and the controller's lights follow.
    void notifyBoxesChanged();
    // Volume, pan and output on the box's voice; a pending change enables Apply and Cancel.
    void updateVoiceAndButtons();
    // Rebuilds the box states so the grid shows an edit, when the box's page is the one it shows.
    void updatePage();

    void chooseIcon (int icon);
    void chooseColour (int code);
    void chooseInstrument (int code);
    // A pair the device does not have silences the box's voice at once; the pair is stored all the same.
    void chooseOutput (int pair);
    // Stores the key (0 removes it) and renames a box whose name holds the old key between blanks.
    void chooseKey (int key);
    void setVolume (int percent);
    void setPan (int value);
    // A check button's click: it toggles, and its state goes into the member and under the key.
    void toggleCheck (tq::Button& button, bool& member, const juce::Identifier& key);

    // Moves the box to group g: a sounding voice is released and a loop-player slot holding it freed.
    void changeGroup (int group);

    // The effect knobs' actions; each leaves a pending change. A filter switched on takes the
    // knob's value; switched off it keeps its value for when it comes back.
    void filterSwitched (bool lowPass);
    void filterChanged (bool lowPass, int hz);
    void transposeSwitched();
    void transposeChanged();
    // The sample tools the editor works with.
    virtual SampleTools& getSampleTools() = 0;
    // The tempo knob's actions and what it shows for a ratio differ per editor.
    virtual void tempoSwitched() = 0;
    virtual void tempoChanged (int value) = 0;
    virtual int tempoKnobValue (double ratio) const = 0;

    // Semitones from the two transposition knobs. A fine tune of exactly +-50 cents is taken as
    // +-49.9, so the stored value always rounds back to the semitone knob.
    float getTransposeValue() const;

    // Puts the knobs, their switches and the chart to the settings (no notification).
    void showSoundSettings (const SoundSettings& settings);
    // Cancel: back to the applied settings; the box is not touched (it holds them already).
    void cancelChanges();
    // Apply and Cancel: enabled together while a change is pending.
    void setApplyCancelEnabled (bool enabled);
    // A sound setting changed: Apply and Cancel become available.
    void markChangePending();
    // The applied copies take the current settings.
    void keepAppliedValues() { applied = sound; }
    // Writes the settings in use into the box and the template and drops the others.
    void writeSoundSettings();
    // The same for one object.
    static void writeSoundSettingsInto (juce::DynamicObject* target, const SoundSettings& settings);

    // Asks to clear the box; onConfirmed runs only when the user agrees.
    void askToClear (const juce::String& title, const juce::String& message, std::function<void()> onConfirmed);
    // Opens the box's file in the desktop's default application (existing audio files only).
    void openInExternalApplication();
    // Asks, naming the file, then has the box description written into it on the loader's thread
    // (a file of hundreds of megabytes takes a second): the wheel turns over the button until the
    // write ended, and a failure is shown then.
    void saveMetadata (bool isLoop);
    bool savingMetadata = false; // a write saveMetadata started has not ended
    tq::SpinnerWheel savingWheel;
    // "Debug box": the box as JSON text into the export dialog.
    void showBoxJson();

    // Choke text: comma-separated box numbers 1-512 (quoted text is one token); anything else is dropped.
    static juce::Array<int> parseChokeList (const juce::String& text);

    // The output list with " !" on the pairs beyond the device's outputs; selects outputPair again.
    void fillOutputCombo();
    bool outputAvailable (int pair) const;

    // The chart's spectrum from the start of the box's loaded sample; cleared when it has none.
    void updateChartSpectrum();

    // The shown box has a voice (read under the sample lock: the loader and the audio thread
    // change the voice list).
    bool boxHasVoice() const;
    // Gives the shown box its audio when it has none (its file was missing when the project loaded
    // and is there now): a rebuild of its own on the loader's worker, with the box's description
    // (conversion, volume, pan, output), as a project load does; the load marks or clears the box's
    // error. Nothing is opened here. True when the box waits for it (showLoadingAudio).
    bool loadMissingAudio();
    // Shows or hides the busy wheel over the waveform (loadingAudio).
    void showLoadingAudio (bool loading);
    // Has the loader rebuild the shown box from its properties; the box waits for it.
    void requestRebuild (bool forceReload);
    // Leaving the box: the converted-cache copies made for its earlier settings while it was shown
    // are deleted, except the copy of its settings now and copies other boxes use.
    void deleteOlderCacheCopies();

    // Volume and pan dimmed and the conversion knobs without their switch while there is no file.
    void setSoundKnobsEnabled (bool fileLoaded);
    // Open-in-external, save-metadata and convert follow whether the file exists.
    void updateFileButtons();

    static constexpr const char* saveMetadataTitle = "Save Metadata";

    KrAudioProcessor& processor;
    Context& context;

protected:
    juce::DynamicObject* boxObject() const { return boxVar.getDynamicObject(); }
    juce::DynamicObject* templateObject() const { return templateVar.getDynamicObject(); }
    // The template object of the settings, made when the settings have none.
    juce::var findTemplate();
    // The converted-cache copy the box's settings ask for; none without a time-stretch or
    // transposition, a file or a cache folder.
    juce::File cacheCopyOf (const juce::var& box) const;
    // Remembers the copy of the shown box's settings now (showing it, each rebuild asked for).
    void noteCacheCopy();

    const juce::Identifier templateKey;
    juce::StringArray shownCopies; // the copies noted since the box was shown

private:
    void initButton (tq::Button& b, const char* tooltip, int icon);
    void initKnob (tq::Knob& k, const char* label, const char* suffix, const char* tooltip,
                   int minValue, int maxValue, int defaultValue);
    void initLists();
    void writeMetadata (const juce::File& file, const juce::var& box, bool isLoop);

    JUCE_DECLARE_WEAK_REFERENCEABLE (BoxEditorControls)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BoxEditorControls)
};
