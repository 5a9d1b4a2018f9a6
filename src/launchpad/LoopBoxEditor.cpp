/*
 * Wires up, lays out and paints the side panel of a loop box. The constructor points the shared
 * controls at this editor's operations, and initOwnControls adds the loop's own ones, whose
 * handlers for tempo, group and duration act only while loaded is set. The layout works in fixed
 * design coordinates, with heights taken from the current styles. Painting draws the frame and
 * labels first, then the waveform, then the playhead; while the loop plays, the waveform comes
 * from a picture that waveformDirty marks as stale. Code that changes something the waveform shows
 * must set that flag, or playback keeps showing the old picture.
 */
#include "launchpad/LoopBoxEditor.h"
#include "engine/KrAudioProcessor.h"
#include "engine/SamplePlayerProcessor.h"
#include "engine/ThumbnailCacheHolder.h"
#include "launchpad/LoopBoxTiming.h"
#include "launchpad/TimeText.h"
#include "model/Context.h"
#include "model/Identifiers.h"
#include "samples/SampleLoader.h"
#include "tqgui/Fonts.h"

#include <cmath>

namespace
{
namespace Colours = BoxEditorColours;
const tq::Theme& themeOf (const KrAudioProcessor& p) { return boxEditorTheme (p); }

// Bar counts offered by the duration list. Each number is also its item's id, so a length that is
// missing here has no item to select.
constexpr int durationChoices[] = { 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 16, 24, 32 };

int buttonHeight (tq::Button& b)
{
    // The style has to be refreshed before its height is read, otherwise the measure could come
    // from the previous theme. The margin counts twice, above and below: a height of 20 with a
    // marginY of 2 gives 24.
    b.updateStyle();
    return (int) std::ceil (b.getStyle().height + 2.0f * b.getStyle().marginY);
}
} // namespace

LoopBoxEditor::LoopBoxEditor (KrAudioProcessor& p)
    : BoxEditorControls (p, IDs::lastLoop), tools (p)
{
    setOpaque (true);

    openFileButton.setTooltip ("Load loop file(s)");
    openFileButton.onClick = [this] { handleOpenBtn (false); };
    openFolderButton.setTooltip ("Load loops from folder");
    openFolderButton.onClick = [this] { handleOpenBtn (true); };
    convertButton.setTooltip ("Convert loop to single-shot sample");
    convertButton.iconNo = 17;
    convertButton.updateIconPaths();
    convertButton.onClick = [this]
    {
        // The flag goes down before the callback, so whatever the owner does there finds no sound
        // changes waiting to be applied.
        changesPending = false;
        if (onConvertBox)
            onConvertBox();
    };
    saveMetadataButton.onClick = [this] { saveMetadata (true); };
    clearBoxButton.onClick = [this]
    {
        askToClear ("Clear Loop Box", "Are you sure you want to clear this loop box?", [this] { if (onClearBox) onClearBox(); });
    };
    playButton.setTooltip ("Play loop");
    playButton.onClick = [this]
    {
        // The button has two meanings: a press during the wait for a bar line calls the start off,
        // and any other press asks for one.
        if (waitingForBar)
            cancelBarWait();
        else
            playLoop();
    };
    stopButton.setTooltip ("Stop loop");
    stopButton.onClick = [this] { stopLoop(); };
    applyButton.onClick = [this]
    {
        applyFilters (true);
        updateChartSpectrum();
    };
    cancelButton.onClick = [this] { cancelEffects(); };
    debugButtons[0].setTooltip ("Loop info test");
    debugButtons[0].onClick = [this] { runNameAnalyserTable(); };
    debugButtons[2].setTooltip ("Test all metas");
    debugButtons[2].onClick = [this] { readAllMetadata(); };

    // The tempo knob reads beats per minute here.
    tempoKnob.suffix = "BPM";
    tempoKnob.logarithmic = false;
    // Ratio 1 means the original tempo, so resetting the knob removes the tempo change. In this
    // constructor body the virtual call already reaches this class's own tempoKnobValue.
    tempoKnob.defaultValue = tempoKnobValue (1.0);
    tempoKnob.setValue (tempoKnob.defaultValue, false);
    // The filters turn linearly in the loop editor.
    lowPassKnob.logarithmic = highPassKnob.logarithmic = false;
    lowPassKnob.defaultValue = 20000;
    setSoundKnobsEnabled (false);

    initOwnControls();
    setAutoBpmMode (0);

    // A refused open (the loader is busy) hides the spinner without calling back: the load that
    // was waiting for its result is over too.
    tools.hideSpinner = [this]
    {
        processor.hideSpinner();
        loading = false;
    };
}

LoopBoxEditor::~LoopBoxEditor()
{
    // Ticks end before the members they read are destroyed, and the owner's callbacks are dropped
    // so that nothing during teardown can call back into it.
    stopTimer();
    onConvertBox = nullptr;
    onClearBox = nullptr;
}

void LoopBoxEditor::initOwnControls()
{
    addAndMakeVisible (autoBpmBtn);
    autoBpmBtn.hasIcon = true;
    autoBpmBtn.iconNo = 40;
    autoBpmBtn.updateIconPaths();
    autoBpmBtn.onClick = [this] { autoBpmClicked(); };

    addAndMakeVisible (durationCombo);
    durationCombo.setTooltip ("Loop duration");
    durationCombo.maxListHeight = 160.0f;
    // The id is the bar count itself, so setSelectedId can take length directly and
    // durationChanged receives bars, not a list index: choosing "16" passes 16.
    for (int bars : durationChoices)
        durationCombo.list.addItem (juce::String (bars), bars);
    durationCombo.setSelectedId (length, false);
    durationCombo.onChange = [this] (int id, const juce::String&)
    {
        if (loaded)
            durationChanged (id);
    };

    addAndMakeVisible (loopCheckbox);
    loopCheckbox.setText ("Loop");
    loopCheckbox.setTooltip ("Sample looping");
    loopCheckbox.hasIcon = true;
    loopCheckbox.activeIconNo = 22;
    loopCheckbox.inactiveIconNo = 23;
    loopCheckbox.updateIconPaths();
    loopCheckbox.setActive (loop);
    loopCheckbox.onClick = [this]
    {
        // The handler flips the checkbox itself, so the toggle must come before its state is read
        // into loop. The template is written first and does not depend on a box being shown; the
        // box gets the value only when there is one.
        loopCheckbox.toggle();
        loop = loopCheckbox.active;
        writeTemplate (IDs::loop, loop);
        if (auto* b = boxObject())
            b->setProperty (IDs::loop, loop);
        updatePage();
        notifyBoxesChanged();
    };

    addAndMakeVisible (bpmField);
    // Three digits cap the entry at 999, but an empty field and 0 can still be typed, so
    // applyBpmText has to cope with both.
    bpmField.editor.setInputRestrictions (3, "0123456789");
    bpmField.onTextChange = [this] (const juce::String&)
    {
        if (loaded)
            applyBpmText();
    };
    // The text is applied again when the field loses focus, so applyBpmText must tolerate being
    // run twice on the same text.
    bpmField.onFocusLost = [this]
    {
        if (loaded)
            applyBpmText();
    };

    addAndMakeVisible (groupCombo);
    groupCombo.setTooltip ("Sample group number");
    for (int g = 1; g <= 8; ++g)
        groupCombo.list.addItem (juce::String (g), g);
    groupCombo.setSelectedId (1, false);
    groupCombo.onChange = [this] (int id, const juce::String&)
    {
        if (loaded)
            groupChanged (id);
    };
}

// Does nothing when there is no template object, so callers need no check of their own.
void LoopBoxEditor::writeTemplate (const juce::Identifier& key, const juce::var& value)
{
    if (auto* t = templateObject())
        t->setProperty (key, value);
}

//==============================================================================
// Layout and painting.

void LoopBoxEditor::resized()
{
    // Only the width is read here: the debug and clear buttons follow the right edge, while the
    // rest keeps fixed positions.
    const int w = getWidth();
    const auto contentWidth = [] (tq::ButtonBase& b) { return (int) std::ceil (b.getContentWidth()); };
    const auto placeButton = [&] (tq::Button& b, int x, int y) { b.setBounds (x, y, contentWidth (b), buttonHeight (b)); };
    const auto fieldHeight = [] (tq::TextField& f)
    {
        f.updateStyle (false);
        return (int) std::ceil (f.getStyle().height);
    };
    const auto selectHeight = [] (tq::Select& s)
    {
        s.updateStyle();
        return s.selectStyle != nullptr ? (int) std::ceil (s.selectStyle->height) : 22;
    };
    // Controls sit 2 px below the top of their row's label: row (3) is 235 + 2 + 3 * 28 = 321, and
    // its label starts at 319. The labels in paint use the same rowTop and rowStep, so both move
    // together.
    const auto row = [] (int k) { return rowTop + 2 + k * rowStep; };

    tq::Button* top[] = { &openFileButton, &openFolderButton, &convertButton, &openExternalButton, &saveMetadataButton };
    for (int i = 0; i < 5; ++i)
        placeButton (*top[i], 28 * i, 0);
    // Four buttons at a 28 px pitch from w - 140 end where the clear button begins, at w - 28.
    for (int i = 0; i < 4; ++i)
        placeButton (debugButtons[i], w - 140 + 28 * i, 0);
    placeButton (clearBoxButton, w - 28, 0);
    // Play and Stop share one position, so they cover each other unless just one is visible.
    placeButton (playButton, 10, 40);
    placeButton (stopButton, 10, 40);

    pathField.setBounds (40, 40, 415, fieldHeight (pathField));
    nameField.setBounds (110, row (0), 150, fieldHeight (nameField));
    iconPicker.updateStyle();
    iconPicker.setBounds (110, row (1), 150, iconPicker.pickerStyle != nullptr ? (int) std::ceil (iconPicker.pickerStyle->height) : 22);
    colourPicker.updateStyle();
    colourPicker.setBounds (110, row (2), 150, colourPicker.pickerStyle != nullptr ? (int) std::ceil (colourPicker.pickerStyle->height) : 22);
    outputSelect.setBounds (110, row (3), 150, selectHeight (outputSelect));
    instrumentSelect.updateStyle();
    instrumentSelect.setBounds (110, row (4), 150,
                                instrumentSelect.selectStyle != nullptr ? (int) std::ceil (instrumentSelect.selectStyle->height) : 22);
    bpmField.setBounds (110, row (5), 60, fieldHeight (bpmField));
    const int autoHeight = buttonHeight (autoBpmBtn);
    // Centres the button on the tempo field, whichever is taller: a field of 22 and a button of 26
    // give an offset of -2.
    autoBpmBtn.setBounds (176, row (5) + (bpmField.getHeight() - autoHeight) / 2, 85, autoHeight);
    placeButton (loopCheckbox, 110, row (6));

    const int knob = volumeKnob.getKnobSize();
    volumeKnob.setBounds (290, 234, knob, knob);
    panKnob.setBounds (360, 234, panKnob.getKnobSize(), panKnob.getKnobSize());

    keySelect.setBounds (rightControlX, row (3), 60, selectHeight (keySelect));
    groupCombo.setBounds (rightControlX, row (4), 60, selectHeight (groupCombo));
    durationCombo.setBounds (rightControlX, row (5), 60, selectHeight (durationCombo));

    soundPanel.setBounds (25, filterTop, 412, 110);
    tq::Knob* effects[] = { &lowPassKnob, &highPassKnob, &tempoKnob, &transposeKnob, &fineTuneKnob };
    for (int i = 0; i < 5; ++i)
    {
        const int side = effects[i]->getKnobSize();
        effects[i]->setBounds (40 + 80 * i, filterTop + 40, side, side);
    }
    filtersChart.setBounds (36, filterTop + 11, 149, 20);
    cancelButton.setBounds (320, filterTop + 10, 50, buttonHeight (cancelButton));
    applyButton.setBounds (375, filterTop + 10, 50, buttonHeight (applyButton));
    // The waveform area depends on the width, so the cached picture no longer fits.
    waveformDirty = true;
}

void LoopBoxEditor::paint (juce::Graphics& g)
{
    const auto& theme = themeOf (processor);
    const int w = getWidth();

    g.fillAll (theme.colors[Colours::background]);
    TqGraphics::drawRoundedBox (g, 0.0f, 30.0f, (float) w, (float) getHeight() - 43.0f, 6.0f, 1.0f,
                                theme.colors[Colours::frameFill], theme.colors[Colours::frameBorder]);

    g.setColour (theme.colors[Colours::label]);
    g.setFont (theme.regularFont.withHeight (theme.fontSize1));
    g.drawText ("Box ID: " + juce::String (boxNo), 10, 584, w, 30, juce::Justification::centredLeft, true);

    static const char* leftLabels[] = { "Name:", "Icon:", "Color:", "Outputs:", "Instr. type:", "Original Tempo:" };
    for (int k = 0; k < 6; ++k)
        g.drawText (leftLabels[k], labelX, rowTop + k * rowStep, k == 5 ? 120 : 100, 25, juce::Justification::centredLeft, true);
    static const char* rightLabels[] = { "Key:", "Group No:", "Duration [bars]:" };
    for (int k = 3; k < 6; ++k)
        g.drawText (rightLabels[k - 3], rightLabelX, rowTop + k * rowStep, rightControlX - rightLabelX, 25,
                    juce::Justification::centredLeft, true);

    const auto area = waveformArea();
    // The picture has the theme's colours baked in, so a change of theme makes it stale.
    if (theme.id != cachedThemeId)
    {
        cachedThemeId = theme.id;
        waveformDirty = true;
    }
    if (playing && useImageCache)
    {
        // While playing the editor repaints at every tick: the waveform comes from a picture at the
        // display's physical size, drawn again only when something it shows changed.
        const float scale = juce::jmax (1.0f, g.getInternalContext().getPhysicalPixelScaleFactor());
        // For example, an area of 570 x 136 at scale 1.5 gives a picture of 855 x 204. The lower
        // bound of 1 keeps the image valid for a tiny area.
        const int iw = juce::jmax (1, juce::roundToInt ((float) area.getWidth() * scale));
        const int ih = juce::jmax (1, juce::roundToInt ((float) area.getHeight() * scale));
        if (waveformDirty || ! waveformImage.isValid() || waveformImage.getWidth() != iw || waveformImage.getHeight() != ih)
        {
            waveformImage = juce::Image (juce::Image::ARGB, iw, ih, true);
            juce::Graphics ig (waveformImage);
            // The factors come from the rounded picture size rather than from scale, so the
            // drawing fills the picture exactly to its edges.
            ig.addTransform (juce::AffineTransform::scale ((float) iw / (float) area.getWidth(),
                                                           (float) ih / (float) area.getHeight()));
            // The picture has its own origin, so the area moves to 0, 0 here and returns to its
            // place in drawImage.
            drawWaveform (ig, area.withPosition (0, 0));
            waveformDirty = false;
            ++waveformRenders;
        }
        g.drawImage (waveformImage, area.toFloat());
    }
    else
    {
        // Drawing directly leaves waveformDirty untouched, so a pending change still reaches the
        // picture at the next paint during playback.
        drawWaveform (g, area);
    }

    // The playhead stays out of the picture, which lets it move without the waveform being
    // rendered again.
    drawPlayhead (g, area);

    g.setColour (theme.colors[Colours::label].withMultipliedAlpha (0.6f));
    g.setFont (tq::Fonts::digitalDream().withHeight (10.0f));
    // playPosition counts samples, so the rate turns it into seconds: 66150 at 44100 Hz shows 1.5
    // s. Without a rate the text shows zero instead of dividing by it.
    const double rate = processor.getSamplePlayer().sampleRate;
    g.drawText (formatTime (rate > 0.0 ? (double) playPosition / rate : 0.0), 19, 188, 100, 20, juce::Justification::centredLeft, false);
    g.drawText (formatTime (juce::jmax (0.0, expectedDuration)), 19, 188, w - 38, 20, juce::Justification::centredRight, false);
}

// The heading lies within the bounds of soundPanel, a child, so it is drawn after the children to
// stay on top.
void LoopBoxEditor::paintOverChildren (juce::Graphics& g)
{
    const auto& theme = themeOf (processor);
    g.setColour (theme.colors[Colours::heading]);
    g.setFont (theme.boldFont.withHeight (16.0f));
    g.drawText ("D S P", 200, filterTop + 10, 60, 25, juce::Justification::centred, true);
}

// Works only from the area passed in, because the target is either the editor itself or the cached
// picture with its own origin.
void LoopBoxEditor::drawWaveform (juce::Graphics& g, juce::Rectangle<int> area)
{
    const auto& theme = themeOf (processor);
    const auto a = area.toFloat();
    g.setColour (theme.colors[Colours::waveformBackground]);
    g.fillRect (area);
    g.setColour (theme.colors[Colours::waveform]);

    auto& thumbnail = *processor.getThumbnailCache().thumbnail;
    if (thumbnailHasData && thumbnail.getNumChannels() > 0)
    {
        // The bars' length at the file's own tempo: the stretch does not change the file.
        const double shownSeconds = obpm > 0.0 ? expectedDuration * bpm / obpm : 0.0;
        // An expected duration of 8 s at 150 BPM for a file recorded at 120 shows 8 * 150 / 120 =
        // 10 s of the file. With no original tempo the length is 0, and the channels are skipped
        // while the grid can still appear.
        if (std::isfinite (shownSeconds) && shownSeconds > 0.0)
            thumbnail.drawChannels (g, area, 0.0, shownSeconds, 1.0f);

        if (LoopBoxTiming::hasGrid (timeSigNumerator, bpm))
        {
            // Lines fall on half beats: in 4/4 there are 8 per bar, so d = 0, 8, 16 are the strong
            // bar lines and those between are thinner and fainter. The modulo needs a numerator
            // other than zero, so this must stay behind the hasGrid check.
            const int halfBeatsPerBar = 2 * timeSigNumerator;
            const int lines = LoopBoxTiming::gridLineCount (length, timeSigNumerator);
            for (int d = 0; d <= lines; ++d)
            {
                const bool barLine = d % halfBeatsPerBar == 0;
                const float x = LoopBoxTiming::gridLineX (d, length, timeSigNumerator, a.getX(), a.getWidth());
                g.setColour (theme.colors[Colours::waveformGrid].withMultipliedAlpha (barLine ? 1.0f : 0.5f));
                g.drawLine (x, a.getY(), x, a.getBottom(), barLine ? 1.0f : 0.5f);
            }
        }
    }
    else if (! processor.getThumbnailCache().isReading())
    {
        // Reached only when no read is in progress, so the message does not flash up while a file
        // is still being loaded.
        g.setFont (theme.regularFont.withHeight (13.6f));
        g.drawText ("No File Loaded", area, juce::Justification::centred, false);
    }

    for (int k = 0; k <= 8; ++k)
    {
        g.setColour (theme.colors[Colours::waveformGrid].withMultipliedAlpha (k % 2 == 0 ? 1.0f : 0.5f));
        const float y = a.getY() + 17.0f * (float) k + 0.5f;
        g.drawLine (a.getX(), y, a.getRight(), y, 0.25f);
    }
}

void LoopBoxEditor::drawPlayhead (juce::Graphics& g, juce::Rectangle<int> area)
{
    auto& thumbnail = *processor.getThumbnailCache().thumbnail;
    // The negated comparison also rejects a NaN length, which a plain "<= 0.0" would let through
    // to the division.
    if (! thumbnailHasData || thumbnail.getNumChannels() <= 0 || ! (playbackLength > 0.0) || ! std::isfinite (playbackLength))
        return;
    const auto a = area.toFloat();
    // Position and length must be in the same unit, as only their ratio counts: a quarter of the
    // way through a 570 px area starting at 15 gives 0.25 * 570 + 15 = 157.5.
    const float x = (float) ((double) playPosition / playbackLength * a.getWidth() + a.getX());
    const float b = a.getY() + a.getHeight() - 1.0f;
    g.setColour (themeOf (processor).colors[Colours::marker]);
    juce::Path triangle;
    // The marker points up, with its tip on the last row of the waveform and its base 6 px lower,
    // outside the area. A repaint limited to waveformArea would leave parts of the old marker
    // behind.
    triangle.addTriangle (x, b, x + 3.0f, b + 6.0f, x - 3.0f, b + 6.0f);
    g.fillPath (triangle);
    g.drawLine (x, b + 2.5f, x, a.getY(), 1.0f);
}
