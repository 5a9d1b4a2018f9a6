#pragma once

#include "launchpad/BoxEditorControls.h"
#include "samples/SampleFile.h"
#include "samples/SampleTools.h"
#include <juce_gui_basics/juce_gui_basics.h>
#include <functional>

// The side-panel editor of a loop box: besides the controls every box editor has (name, file, icon,
// colour, output pair, instrument type, key, volume, pan and the sound settings behind Apply and
// Cancel), the loop's original tempo with the Auto estimates, its group and its length in bars; the
// loop's waveform with its beat grid and a moving playhead (click to seek); Play and Stop, starting on
// the next bar line while the loop player runs; loading a loop file or folder into the box; and
// reloading the file when it changes on disk. The tempo knob is in beats per minute: the loop plays
// at its original tempo divided by the box's `tempoRatio`.
//
// Every edit goes into the box object of the project document and into the `lastLoop` template.
//
// Threads: message thread only. The loader's results arrive through its completion (posted to the
// message thread) or are polled by the 66 ms timer: the voice's play state and position, the
// loader's busy flag, the loop player's running flags and, under a try-lock of the timeline lock,
// its beat position.
class LoopBoxEditor : public BoxEditorControls,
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

    // Shows the loop box at slot 0-63 of page 0-7, where it was pressed (the grid may show another
    // page later): reads it into the controls and the loop template, loads its audio when it has
    // none, starts the timer. The box's own number is its "id".
    void updateFields (const juce::var& box, int boxSlot, int page);
    // Writes the sound settings into the box and the template and starts the loader's conversion;
    // with a busy loader the conversion waits (the timer starts it once the loader is idle).
    void applyFilters (bool showSpinner);
    // What the side panel does when it leaves the box: pending sound changes are applied (without
    // the spinner), a start waiting for the next bar is cancelled, the copies of the box's earlier
    // settings leave the cache, the box is forgotten, and the timer stops unless a conversion is
    // still to finish (it then stops itself at the end). Nothing of the box acts on the next one
    // shown: a restart waiting for its conversion is dropped.
    void forgetBox();

    std::function<void()> onConvertBox;
    std::function<void()> onClearBox;

    //==============================================================================
    // Operations of the controls.
    void handleOpenBtn (bool folder);
    void playLoop();
    void stopLoop();

    // Tempo.
    void computeLoopTiming();
    void applyBpmText();
    void setAutoBpmMode (int mode);
    void autoBpmClicked();
    int getMetadataBpm();
    // Every sound setting off and out of the box and the template (a new file was loaded).
    void resetEffects();
    void setControlsEnabled (bool fileLoaded);

    // The tempo knob shows beats per minute: the original tempo over the ratio.
    SampleTools& getSampleTools() override { return tools; }
    void tempoSwitched() override;
    void tempoChanged (int value) override;
    int tempoKnobValue (double ratio) const override;

    // The loaded file of a file chooser load (the timer calls it once the load is done).
    void applyLoadedFile (const SampleFile& file);
    void loadThumbnail (const juce::String& path);

    // The Auto button's texts and tooltips by mode.
    static juce::String autoBpmText (int mode);
    static juce::String autoBpmTooltip (int mode);

    // The alert of a load that skipped files for the 32-second limit; empty when none was skipped.
    static juce::String skippedFilesMessage (const juce::StringArray& files);

    //==============================================================================
    // Framework overrides.
    void paint (juce::Graphics&) override;
    void paintOverChildren (juce::Graphics&) override;
    void resized() override;
    void mouseDown (const juce::MouseEvent&) override;
    void timerCallback() override;
    using juce::Timer::isTimerRunning;

    //==============================================================================
    // The loop's own fields (the shared ones are the base class's).
    bool loop = true;
    int length = 1;
    int group = 1;
    double bpm = 120.0;       // the tempo the box plays at
    double obpm = 120.0;      // the tempo the loop file was recorded at
    double initialBpm = 120.0;
    int projectBpm = 120;
    int timeSigNumerator = 4;
    int autoBpmMode = 0;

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
    juce::StringArray failedFiles; // of the last open, each "<path>: <why>"
    bool thumbnailHasData = false;
    bool thumbnailLoaded = false;
    bool repaintRequested = false;
    juce::Image waveformImage;
    int cachedThemeId = -1;
    bool waveformDirty = true;
    bool useImageCache = true;
    int waveformRenders = 0; // times the cached waveform picture was drawn (for the benchmark and tests)

    // Conversions: conversionPending while any this editor asked for (of this box or of one it
    // showed before) is still to end; waitingForLoader (the base's) while the shown box's own is.
    bool conversionPending = false;
    bool resumeAfterConversion = false; // the shown box restarts when its own conversion ends
    double resumePosition = 0.0;
    // The bar of the loop player could not be read when Play was pressed: the first read gives it.
    bool waitBarKnown = false;

    //==============================================================================
    // The loop's own controls.
    tq::Button autoBpmBtn { 0 };
    tq::Select durationCombo { tq::Theme::selectDefault };
    tq::Button loopCheckbox { 9 };
    tq::TextField bpmField { tq::Theme::textFieldFramed };
    tq::Select groupCombo { tq::Theme::selectDefault };

private:
    void initOwnControls();
    void cancelEffects();
    void readEffects (const juce::var& box);
    void groupChanged (int newGroup);
    void durationChanged (int id);
    void startLoop();      // playLoop's immediate start
    void startAtBar();     // the bar-synchronised start, on the bar line
    void cancelBarWait();
    bool loopPlayerRunning() const;
    bool readLoopPlayerBar (double& bar) const; // false when its state cannot be read right now
    void startConversion (bool forceReload);    // the loader's one-box job for the box, queued while it is busy
    void finishConversion();                    // the shown box's conversion ended
    void endConversions();                      // every conversion asked for ended
    void reportSkippedFiles();
    void runNameAnalyserTable();
    void readAllMetadata();
    void writeTemplate (const juce::Identifier& key, const juce::var& value);

    void drawWaveform (juce::Graphics&, juce::Rectangle<int> area);
    void drawPlayhead (juce::Graphics&, juce::Rectangle<int> area);
    juce::Rectangle<int> waveformArea() const { return { 15, waveTop, juce::jmax (1, getWidth() - 30), waveHeight }; }

    SampleTools tools;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LoopBoxEditor)
};
