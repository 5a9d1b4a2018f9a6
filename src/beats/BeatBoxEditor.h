#pragma once

#include "beats/BeatEncoder.h"
#include "beats/NumberField.h"
#include "widgets/MyButtons.h"
#include "widgets/MyCombos.h"
#include "widgets/MyLookAndFeel.h"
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
// the project's changed state all follow. Around the grid: the box's name, colour, group and loop
// switch, the beat's own settings, load, save and export through the beat dialogs, and the panel of
// the selected track (its note, the notes before and after it, audition, clear, add, remove and the
// track's own settings).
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
    // The Play button: the whole beat from its start at the project tempo, or stop. While it plays
    // the track count and the step count stay as they are.
    void togglePlayback();
    void stopPlayback();

    // The group list (1-8 with their key maps' names) and the note list (0-127 with the group's
    // note names), the selection kept.
    void fillGroupCombo();
    void fillNoteCombo();
    // Places the track panel under the last track; its lists open where they fit.
    void layoutTrackControls();

    // The controls' actions (public: tests and the dialogs' answers reach them as the controls do).
    void nameTyped();
    void colourChosen (int paletteCode);
    void groupChosen (int group);
    void loopClicked();
    void stepsChosen (int steps);
    void quantizationChosen (int q);
    void setBeatValue (const juce::Identifier& key, int value);
    void setTrackValue (const juce::Identifier& key, const juce::var& value);
    // The selected track's note: stored, shown and auditioned.
    void moveTrackNote (int note);
    void clearTrack();
    void addTrack();
    void removeTrack();
    void loadBeat();
    void saveBeat();
    void exportBeat();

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
    // The grid is drawn in the theme's text colour over its background, so that it reads on the light
    // and the dark panel alike: how much of the text colour each part takes (lines and the cells of
    // the side columns opaque, the rest laid over what is beneath).
    static constexpr float shadedGroupInk = 0.07f, emptyStepInk = 0.12f, selectedRowInk = 0.15f, lineInk = 0.35f,
                           cellOffInk = 0.45f;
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
    MyLookAndFeel lookAndFeel;

    // The top row.
    juce::TextEditor nameField;
    MyColourPicker colourPicker { style.colourPicker };
    MyScrollableCombo groupCombo { style.scrollableCombo, 0 };
    MyCheckbox loopCheckbox;
    MyIconButton loadBtn, saveBtn, importBtn;
    // The beat row.
    MyIconButton playBtn;
    MyScrollableCombo stepsCombo { style.scrollableCombo, 0 };
    NumberField beatVelocity { 0, 200 };
    MyScrollableCombo quantizationCombo { style.scrollableCombo, 0 };
    NumberField beatSwing { 0, 100 }, beatSwingVel { 0, 200 };
    MyScrollableCombo swingStepCombo { style.scrollableCombo, 0 };
    // The track panel.
    MyScrollableCombo noteCombo { style.scrollableCombo, 0 };
    MyIconButton prevNoteBtn, nextNoteBtn, prevNoteTypeBtn, nextNoteTypeBtn, playBtn2, clearTrackBtn, addTrackBtn,
        removeTrackBtn;
    NumberField trackVelocity { -1, 200 }, trackHumVel { 0, 100 }, trackHumTime { 0, 100 }, trackSwing { -1, 100 },
        trackSwingVel { 0, 200 };
    MyScrollableCombo trackSwingStepCombo { style.scrollableCombo, 0 };
    NumberField trackShift { -100, 100 };
    juce::TextEditor trackName;

    // The palette colours offered, in this order.
    static constexpr int colourChoices[] = { 1, 2, 3, 5, 6, 7, 8, 9, 10, 11, 13, 14, 22, 16, 17, 19 };
    static constexpr int stepChoices[] = { 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 16, 18, 20, 22, 24, 26, 28, 32 };
    static constexpr int maxTracks = 32;
    static constexpr int maxNameLength = 12;

    static constexpr const char* columnLabels = "PSMS";

private:
    void initNameField();
    void initColourPicker();
    void initGroupCombo();
    void initLoopCheckbox();
    void initLoadBtn();
    void initSaveBtn();
    void initImportBtn();
    void initPlayBtn();
    void initStepsCombo();
    void initBeatVelocity();
    void initBeatQuantizationCombo();
    void initBeatSwing();
    void initBeatSwingVel();
    void initBeatSwingStepCombo();
    void initNoteCombo();
    void initPrevNoteBtn();
    void initNextNoteBtn();
    void initPrevNoteTypeBtn();
    void initNextNoteTypeBtn();
    void initPlayBtn2();
    void initClearTrackBtn();
    void initAddTrackBtn();
    void initRemoveTrackBtn();
    void initTrackVelocity();
    void initTrackHumVel();
    void initTrackHumTime();
    void initTrackSwing();
    void initTrackSwingVel();
    void initTrackSwingStepCombo();
    void initTrackShift();
    void initTrackName();
    void initIconButton (MyIconButton&, const char* tooltip, std::function<void()> action);
    void initNumberField (NumberField&, const char* tooltip, std::function<void (int)> action);
    juce::Array<juce::Component*> trackControls();
    // Track t as it reads: a track text (the older form) as the object it stands for.
    juce::var trackView (int t) const;
    // Track t's object for an edit: a track text is first replaced in "g" by the object it stands
    // for, so that the edit has somewhere to go. Null when there is no such track.
    juce::DynamicObject* editableTrack (int t);
    // The selected track's object for an edit; null without one.
    juce::DynamicObject* selectedTrackObject();
    juce::DynamicObject* beatObject() const;
    // The add and remove buttons follow the track count (both off while the preview plays).
    void updateTrackButtons();
    // Tracks changed: the step rows again from the beat, the count from its "g".
    void tracksChanged();
    // The beat's "g" with `tracks` set to its size; null while nothing is loaded.
    juce::Array<juce::var>* refreshTrackCount();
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
