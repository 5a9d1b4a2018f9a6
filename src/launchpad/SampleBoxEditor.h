#pragma once

#include "launchpad/BoxEditorControls.h"
#include "samples/BoxTools.h"
#include "samples/SampleFile.h"
#include "samples/SampleTools.h"

#include <juce_audio_utils/juce_audio_utils.h>
#include <functional>
#include <memory>

// The side-panel editor of one sample box. The box editor panel owns one, shows it for a selected
// sample box, hands it the box with updateFields and hides it again. Each edit is written at once into
// the box and the `lastSample` template; volume, pan and output act on the voice at once, while
// filters, tempo change and transposition wait behind Apply and Cancel, which have the loader rebuild
// the box's sample. A 66 ms timer finishes rebuilds and open operations, follows the voice and
// reloads the box when its file changes on disk.
//
// Message thread only.
class SampleBoxEditor : public BoxEditorControls,
                        private juce::Timer
{
public:
    explicit SampleBoxEditor (KrAudioProcessor& processor);
    ~SampleBoxEditor() override;

    static constexpr int timerPeriodMs = 66;
    static constexpr int fileCheckTicks = 15; // about once a second
    static constexpr int waveformX = 15, waveformY = 69, waveformHeight = 136;

    // Loads one box (the box object at slot 0-63 of page 0-7, where it was pressed) into the fields.
    // The editor works on that box whatever page the grid shows later.
    void updateFields (const juce::var& box, int slot, int page);

    // The choke field's text into the box's "choke" list, normalised in the field.
    void commitOffBoxes();
    // Writes the pending sound settings into the box and has the loader rebuild its sample.
    void applyFilters (bool showSpinner);
    // The chart's spectrum from the box's loaded sample.
    void updateSpectrum();
    // The two open buttons: files (several) or a whole folder into this box and the next empty ones.
    void handleOpenBtn (bool folder);
    void setFileControlsEnabled (bool fileLoaded);
    // What the box editor panel does when it stops showing the box: the voice falls silent, a typed
    // choke list and pending sound changes are applied, the copies of its earlier settings leave the
    // cache, and the timer stops unless a rebuild is still to come. Nothing of the box acts on the
    // next one shown: a start waiting for its rebuild is dropped.
    void forgetBox();

    void timerCallback() override;
    bool isTimerRunning() const { return juce::Timer::isTimerRunning(); }
    void stopTimer() { juce::Timer::stopTimer(); }

    void paint (juce::Graphics&) override;
    void paintOverChildren (juce::Graphics&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void resized() override;

    juce::Rectangle<int> getWaveformArea() const { return { waveformX, waveformY, juce::jmax (1, getWidth() - 30), waveformHeight }; }

    // Filled by the box editor panel.
    std::function<void (bool)> onClearBox;
    std::function<void()> onConvertToLoop;

    // Sample-only controls.
    tq::TextField chokeField { tq::Theme::textFieldFramed };
    tq::Button velocityButton { 9 }, offButton { 9 };

    bool velocityEnabled = true;
    bool stopOnNoteOff = false;
    bool offBoxesEdited = false;
    bool playing = false;
    int playPosition = 1;
    double sampleLength = 1.0;
    bool thumbnailReady = false;
    juce::int64 fileModifiedTime = 0;
    int tickCount = 0;

    bool spinnerShown = false; // this editor showed the spinner of a rebuild; hidden when its rebuilds are done
    bool playAfterApply = false;
    double resumeRatio = 0.0;
    bool refreshThumbnail = false;
    bool openingFiles = false;
    bool openResultReady = false;
    bool repaintPending = false;
    bool waveformCacheInvalid = true;

    SampleFile openResult;
    juce::StringArray skippedFiles;
    juce::StringArray failedFiles; // of the last open, each "<path>: <why>"

    // The tempo knob is a speed in percent: 200 % plays in half the time (ratio 0.5).
    SampleTools& getSampleTools() override { return sampleTools; }
    void tempoSwitched() override;
    void tempoChanged (int value) override;
    int tempoKnobValue (double ratio) const override;

    // The text shown when an open operation skipped files longer than 32 seconds; empty for none.
    static juce::String skippedFilesMessage (const juce::StringArray& names);

    int waveformCacheRedraws = 0; // how often the cached waveform was drawn again (benchmarks, tests)

private:
    // The box's settings as shown into the new-sample template, with this name and choke list.
    void fillTemplate (const juce::String& name, const juce::var& choke);
    void play();
    void stop();
    void showPlaying (bool isPlaying);
    void finishOpen();
    void finishRebuild();
    void checkFile();
    juce::int64 modificationTimeOf (const juce::String& path) const;
    void giveThumbnailFile();
    juce::AudioThumbnail* thumbnail() const;
    double sampleRate() const;

    void paintWaveform (juce::Graphics& g, juce::Rectangle<float> area);
    void paintPositionMarker (juce::Graphics& g, juce::Rectangle<float> area);

    SampleTools sampleTools;
    BoxTools boxTools;

    juce::Image waveformCache;
    int lastThemeId = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SampleBoxEditor)
};
