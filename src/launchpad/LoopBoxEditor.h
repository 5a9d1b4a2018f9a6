#pragma once

#include "samples/SampleFile.h"
#include "samples/SampleTools.h"
#include "tqgui/components/Button.h"
#include "tqgui/components/ColorPicker.h"
#include "tqgui/components/IconPicker.h"
#include "tqgui/components/Knob.h"
#include "tqgui/components/Panel.h"
#include "tqgui/components/SearchableSelect.h"
#include "tqgui/components/Select.h"
#include "tqgui/components/TextField.h"
#include <juce_gui_basics/juce_gui_basics.h>
#include <functional>

class Context;
class KrAudioProcessor;

// The side-panel editor of a loop box: name, file, icon, colour, output pair, instrument type,
// tempo, key, group and length in bars; the loop's waveform with its beat grid and a moving
// playhead (click to seek); Play and Stop, starting on the next bar line while the loop player
// runs; loading a loop file or folder into the box; reloading the file when it changes on disk; and
// the effects (high-pass, low-pass, tempo change, transposition), collected as pending changes and
// applied in one conversion by the sample loader.
//
// Every edit goes twice: into the box object of the project document (`boxVar`) and into the loop
// template, the settings' `lastLoop` object (`loopTemplate`), from which the next loop box is made.
// Neither is owned.
//
// Threads: message thread only. The loader's results arrive through its completion (posted to the
// message thread) or are polled by the 66 ms timer: the voice's play state and position, the
// loader's busy flag, the loop player's running flags and beat position.
class LoopBoxEditor : public juce::Component,
                      private juce::Timer
{
public:
    explicit LoopBoxEditor (KrAudioProcessor& processor);
    ~LoopBoxEditor() override;

    static constexpr int timerIntervalMs = 66;
    static constexpr int reloadCheckTicks = 15; // the file's write time is checked about once a second

    // Layout constants.
    static constexpr int filterTop = 470;
    static constexpr int rowTop = 235;
    static constexpr int rowStep = 28;
    static constexpr int labelX = 15;
    static constexpr int rightLabelX = 272;
    static constexpr int rightControlX = 382;
    // The waveform: x from 15 to width - 15, y from waveTop for waveHeight.
    static constexpr int waveTop = 69;
    static constexpr int waveHeight = 136;

    //==============================================================================
    // Called by the side panel.

    // Shows a loop box: reads it into the controls and the loop template, loads its audio when it
    // has none, starts the timer.
    void updateFields (const juce::var& box, int boxNo);
    // Writes the effect state into the box and the template and starts the loader's conversion;
    // with a busy loader the conversion waits (the timer starts it once the loader is idle).
    void applyFilters (bool showSpinner);
    // What the side panel does when it leaves the box: forget it, cancel a start waiting for the
    // next bar, and stop the timer unless a conversion is still to finish.
    void leaveBox();

    std::function<void()> onConvertBox;
    std::function<void()> onClearBox;

    //==============================================================================
    // Operations of the controls.
    void handleOpenBtn (bool folder);
    void playLoop();
    void stopLoop();
    void setBoxName (const juce::String& newName);
    void applyVolumePan();
    void emitBoxesChanged();
    void updateChartSpectrum();
    void fillOutputCombo();

    // Tempo and effects.
    void resetEffects();
    void enableFilterButtons();
    void setControlsEnabled (bool loaded);
    void snapshotEffects();
    void computeLoopTiming();
    void applyBpmText();
    void setAutoBpmMode (int mode);
    void autoBpmClicked();
    int getMetadataBpm();
    float getCombinedTranspose() const;
    void cancelEffects();

    // The loaded file of a file chooser load (the timer calls it once the load is done).
    void applyLoadedFile (const SampleFile& file);
    void loadThumbnail (const juce::String& path);

    // The Auto button's texts and tooltips by mode.
    static juce::String autoBpmText (int mode);
    static juce::String autoBpmTooltip (int mode);

    // The alert of a load that skipped files for the 32-second limit; empty when none was skipped.
    static juce::String skippedFilesMessage (const juce::StringArray& files);

    // The box name after a key change from oldKey to newKey (0 = no key): " A " becomes " B " (or
    // " " for no key), trailing white space trimmed, at most 12 characters. The name unchanged when
    // it holds no " A ".
    static juce::String renameForKey (const juce::String& name, int oldKey, int newKey);

    //==============================================================================
    // Framework overrides.
    void paint (juce::Graphics&) override;
    void paintOverChildren (juce::Graphics&) override;
    void resized() override;
    void mouseDown (const juce::MouseEvent&) override;
    void timerCallback() override;

    //==============================================================================
    // Box references and the box's fields.
    juce::DynamicObject* boxVar = nullptr;
    juce::DynamicObject* loopTemplate = nullptr;
    juce::var currentPage;    // the page array holding the box (a reference to the document's)
    int boxId = 0;
    juce::String name { "Not loaded" };
    juce::String filePath;
    int out = 0;
    bool loop = true;
    int length = 1;
    int group = 1;
    int colour = 1;
    int icon = 0;
    int vol = 100;
    int pan = 0;
    double bpm = 120.0;
    double obpm = 120.0;
    int projectBpm = 120;
    int timeSigNumerator = 4;
    int autoBpmMode = 0;
    bool fieldsReady = false;

    // Loaded audio and timing.
    double lengthInSamples = 1.0;
    double bufferDuration = 0.0;
    double fileDuration = 0.0;
    double expectedDuration = 0.0;
    bool lengthMatches = true;
    double playbackLength = 0.0;
    juce::uint32 playPosition = 0;
    bool playing = false;
    bool wasPlaying = false;
    bool waitingForBar = false;
    double waitBar = -1.0;
    bool blinkOn = false;
    int blinkCount = 0;
    juce::int64 fileModTime = 0;
    int reloadTick = 0;
    bool loading = false;
    bool loadDone = false;
    bool reloadPending = false;
    SampleFile loadedFile;
    juce::StringArray skippedFiles;
    bool thumbnailHasData = false;
    bool thumbnailLoaded = false;
    bool repaintRequested = false;
    juce::Image waveformImage;
    int cachedThemeId = -1;
    bool waveformDirty = true;
    bool useImageCache = true;
    int waveformRenders = 0; // times the cached waveform picture was drawn (for the benchmark and tests)

    // Effects.
    struct Effects
    {
        bool hpfOn = false, lpfOn = false, tempoOn = false, transposeOn = false;
        int hpf = 640, lpf = 20000;
        double tempoRatio = 1.0;
        float transpose = 0.0f;
    };
    bool hpfOn = false;
    int hpf = 640;
    bool lpfOn = false;
    int lpf = 20000;
    bool tempoOn = false;
    double tempoRatio = 1.0;
    bool transposeOn = false;
    float transpose = 0.0f;
    bool filtersChanged = false;
    bool conversionPending = false;
    // The conversion asked for could not start (the loader ran another job): the timer starts it
    // once the loader is idle, and the conversion ends only after that job.
    bool conversionQueued = false;
    bool queuedForceReload = false;
    juce::var conversionBox; // the box the pending conversion loads (kept when the panel leaves it)
    bool resumeAfterConversion = false;
    double resumePosition = 0.0;
    Effects appliedEffects;
    double initialBpm = 120.0;

    //==============================================================================
    // Controls, in order of construction.
    tq::Button openFileBtn { 5 }, openFolderBtn { 5 }, convertToSampleBtn { 5 }, openExternalBtn { 5 }, saveMetaBtn { 5 };
    tq::SearchableSelect instrumentTypeCombo { tq::Theme::searchableSelectDefault };
    tq::Select keyScaleCombo { tq::Theme::selectDefault };
    tq::Button clearBoxBtn { 5 }, playBtn { 5 }, stopBtn { 5 }, autoBpmBtn { 0 };
    tq::IconPicker iconPicker { tq::Theme::iconPickerDefault };
    tq::ColorPicker colourPicker { tq::Theme::colorPickerDefault };
    tq::Select outCombo { tq::Theme::selectDefault }, durationCombo { tq::Theme::selectDefault };
    tq::Knob volKnob { 0 }, panKnob { 0 };
    tq::Button loopCheckbox { 9 };
    tq::TextField nameField { tq::Theme::textFieldFramed };
    tq::TextField pathField { tq::Theme::textFieldPlain };
    tq::TextField bpmField { tq::Theme::textFieldFramed };
    tq::Select groupCombo { tq::Theme::selectDefault };
    tq::Knob hiPassKnob { 0 }, loPassKnob { 0 }, tempoKnob { 0 }, transposeKnob { 0 }, fineTuneKnob { 0 };
    tq::Button applyBtn { 18 }, cancelBtn { 18 };
    tq::Button dbg1Btn { 5 }, dbg2Btn { 5 }, dbg3Btn { 5 }, dbg4Btn { 5 };
    tq::Panel effectPanel { tq::Panel::Frame };

    KrAudioProcessor& processor;
    Context& context;
    juce::ValueTree& settings;

private:
    void initOpenFileBtn();
    void initOpenFolderBtn();
    void initConvertToSampleBtn();
    void initOpenExternalEditorBtn();
    void initSaveMetaBtn();
    void initInstrumentTypeCombo();
    void initKeyScaleCombo();
    void initClearBoxBtn();
    void initPlayBtn();
    void initStopBtn();
    void initAutoBpmBtn();
    void initIconPicker();
    void initColourPicker();
    void initOutCombo();
    void initDurationCombo();
    void initVolKnob();
    void initPanKnob();
    void initLoopCheckbox();
    void initNameField();
    void initPathField();
    void initBpmTextEditor();
    void initGroupCombo();
    void initHiPassKnob();
    void initLoPassKnob();
    void initTempoChangeKnob();
    void initTransposeKnob();
    void initTransposeFineKnob();
    void initApplyFiltersBtn();
    void initCancelFiltersBtn();
    void initDebugButtons();

    void iconButton (tq::Button& button, int iconNumber, const juce::String& tooltip);

    // Writes a property on the box and then on the template, each when it exists.
    void writeBoth (const juce::Identifier& key, const juce::var& value);
    void removeBoth (const juce::Identifier& key);
    void writeTemplate (const juce::Identifier& key, const juce::var& value);
    void updatePage();

    void openInExternalApp();
    void saveMetadata();
    void runNameAnalyserTable();
    void readAllMetadata();

    // The filter chart's curves and where it sits.
    void chartHighPass (int hz);
    void chartHighPassOn (bool on);
    void chartLowPass (int hz);
    void chartLowPassOn (bool on);
    void placeChart();

    void keyChanged (int newKey);
    void groupChanged (int newGroup);
    void outputChanged (int id);
    void durationChanged (int id);
    void readEffects (const juce::var& box);
    void enableFileButtons (bool fileExists);
    void startLoop();      // playLoop's immediate start
    void startAtBar();     // the bar-synchronised start, on the bar line
    void cancelBarWait();
    bool loopPlayerRunning() const;
    bool readLoopPlayerBar (double& bar) const; // false when its state cannot be read right now
    void startConversion (bool forceReload); // the loader's one-box job for the box, queued while it is busy
    void tryStartConversion();
    void finishConversion();
    void reportSkippedFiles();

    void drawWaveform (juce::Graphics&, juce::Rectangle<int> area);
    void drawTimes (juce::Graphics&); // the play position and the bars' duration under the waveform
    void drawPlayhead (juce::Graphics&, juce::Rectangle<int> area);
    juce::Rectangle<int> waveformArea() const { return { 15, waveTop, getWidth() - 30, waveHeight }; }

    SampleTools tools;

    JUCE_DECLARE_WEAK_REFERENCEABLE (LoopBoxEditor)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LoopBoxEditor)
};
