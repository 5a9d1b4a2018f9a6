#pragma once

#include "beats/BeatEncoder.h"
#include "widgets/MyButtons.h"
#include "widgets/MyTheme.h"
#include "widgets/Shapes.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <atomic>
#include <functional>

class Context;
class KrAudioProcessor;

// The step-sequencer page of a beat box in the box editor panel: the box's beat ("data") drawn as a
// grid of tracks by steps, edited in place. A press on a step walks it through the three click
// velocities of the settings (click1, click2, click3) and back to silence while the presses come
// within half a second of each other; the cells left of the steps audition a track's note and select
// the track, the cells right of them mute and solo it. The preview player plays the whole beat on
// the box's output pair, and its play position moves the cursor.
//
// Every edit writes straight into the box object of the project document (the encoder's `beat` is
// the box's very "data" object) and goes through `beatEdited`, so the grid, the controller lights and
// the project's changed state all follow.
//
// Message thread only, except the play-position handler, which the preview player calls on the audio
// thread and which only stores the position in an atomic for the 50 ms timer.
class BeatBoxEditor : public juce::Component,
                      private juce::Timer,
                      public BeatEncoder,
                      public Shapes
{
public:
    explicit BeatBoxEditor (KrAudioProcessor&);
    ~BeatBoxEditor() override;

    // The box editor panel shows a beat box (an object of `page`, page pageNo's 64-box array): copies
    // the box's name into the "lastBeat" template, reads its beat, points the preview player at it
    // and follows the play position.
    void bindBox (int pageNo, const juce::var& page, juce::DynamicObject* box);
    // The panel leaves the box: the box becomes the "lastBeat" template (a deep copy), the preview
    // stops and the editor writes nothing until the next bindBox.
    void unbindBox();

    void subscribeEvents();
    void unsubscribeEvents();
    // Reads the bound beat's tracks and steps; a beat without a "g" array leaves everything as it is.
    void updateFields();
    // Selects a track (-1 none); the selected track again deselects it unless forced.
    void selectTrack (int track, bool force);
    // The entry of the beat's "g" at index; void when there is none.
    juce::var getTrack (int index) const;
    // Sounds the note of the track whose play cell is held, else of the selected track.
    void previewTrackNote();
    // The Play button: the whole beat from its start at the project tempo, or stop.
    void togglePlayback();
    void stopPlayback();

    // What a press at x on track row t does (the mouse handler's columns).
    enum class Column { none, play, select, step, mute, solo };
    Column columnAt (int x) const;
    // The step whose column holds x, or -1 outside the step area.
    int stepAt (int x) const;
    // The track row holding y, or -1 when y is on no existing track.
    int trackAt (int y) const;

    // One press on step j of track t: the next velocity of the click cycle, written into the track.
    void clickStep (int t, int j);

    void paint (juce::Graphics&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void timerCallback() override;

    // Grid geometry.
    static constexpr float x0 = 10.0f, y0 = 82.0f, rowHeight = 12.0f;
    static constexpr int cursorDivisor = 16;
    static constexpr int timerMs = 50;
    static constexpr int doubleClickMs = 500;
    // How many steps one shaded group spans, by the beat's step count.
    static constexpr int groupSizes[33] = { 0, 1, 2, 3, 4, 5, 3, 7, 4, 3, 5, 11, 3, 13, 7, 5, 4,
                                            17, 3, 19, 5, 7, 11, 23, 4, 5, 13, 3, 7, 29, 5, 31, 4 };
    static int groupSizeOf (int steps) { return groupSizes[juce::jlimit (0, 32, steps)]; }

    // The wall clock the click cycle reads, in milliseconds (tests step their own).
    std::function<juce::int64()> clock { [] { return juce::Time::currentTimeMillis(); } };

    juce::DynamicObject::Ptr box;  // the bound box inside the document; null while unbound
    juce::var templateVar;         // settings "lastBeat"
    int pageNo = 0;
    juce::var page;                // the bound box's page: its 64-box array
    int group = 0;
    int colour = 0;
    bool loaded = false;
    std::atomic<bool> loadDialogPending { false };
    int tracks = 0;
    int steps = 32;
    float stepWidth = rowHeight;
    int selectedTrack = -1;
    int playCellTrack = -1;
    std::atomic<float> cursorPosition { 0.0f }; // audio-write (play position), message-read
    float lastCursorPosition = 0.0f;
    float cursorX = -1.0f;
    bool repaintPending = false;
    juce::int64 lastClickTime = 0;
    int clickCount = 0;
    int lastClickTrack = 128, lastClickStep = 128;
    int trackPanelY = 0;
    bool trackPanelShown = false;
    int posInfoSubscription = -1, modalSubscription = -1;

    MyTheme style;
    MyIconButton playBtn;

    static constexpr const char* columnLabels = "PSMS";

private:
    void initPlayBtn();
    // Every write into the box, its beat or its tracks ends here.
    void beatEdited();
    void toggleTrackFlag (int t, const juce::Identifier& flag, const juce::Identifier& cleared);
    bool anySolo() const;
    float stepAreaLeft() const { return x0 + 2.0f * rowHeight + 5.0f; }
    // The track panel under the grid; its controls (note, navigation, clear, add, remove and the
    // track's own settings) are placed and filled here once they exist.
    void showTrackControls();
    void hideTrackControls();
    void handleModalEvent (int type, const juce::var& payload);
    void pointPreviewAtBox();

    KrAudioProcessor& processor;
    Context& context;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BeatBoxEditor)
};
