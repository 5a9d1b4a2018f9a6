#include "launchpad/LoopBoxEditor.h"
#include "engine/KrAudioProcessor.h"
#include "engine/SamplePlayerProcessor.h"
#include "engine/ThumbnailCacheHolder.h"
#include "launchpad/LoopBoxTiming.h"
#include "model/Context.h"
#include "model/Identifiers.h"
#include "samples/SampleCodes.h"
#include "widgets/Palette.h"

#include <cmath>

namespace
{
// The theme entries the editor paints with, by role.
struct Look
{
    explicit Look (const tq::Theme& t)
        : background (t.colors[3]), fill (t.colors[50]), border (t.colors[49]), text (t.textColor()),
          effectTitle (t.accentColor()), waveBackground (t.colors[39]), wave (t.accentColor()),
          grid (t.colors[43]), playhead (t.colors[29]), font (t.regularFont)
    {
    }
    juce::Colour background, fill, border, text, effectTitle, waveBackground, wave, grid, playhead;
    juce::Font font;
};

const tq::Theme& currentTheme() { return *tq::Themes::getInstance().theme; }

constexpr int durationChoices[] = { 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 16, 24, 32 };

int buttonHeight (const tq::Button& b) { return (int) std::ceil (b.getStyle().height + 2.0f * b.getStyle().marginY); }
} // namespace

LoopBoxEditor::LoopBoxEditor (KrAudioProcessor& p)
    : processor (p), context (p.getContext()), settings (p.getContext().settings), tools (p)
{
    setOpaque (true);
    initOpenFileBtn();
    initOpenFolderBtn();
    initConvertToSampleBtn();
    initOpenExternalEditorBtn();
    initSaveMetaBtn();
    initInstrumentTypeCombo();
    initKeyScaleCombo();
    initClearBoxBtn();
    initPlayBtn();
    initStopBtn();
    initAutoBpmBtn();
    initIconPicker();
    initColourPicker();
    initOutCombo();
    initDurationCombo();
    initVolKnob();
    initPanKnob();
    initLoopCheckbox();
    initNameField();
    initPathField();
    initBpmTextEditor();
    initGroupCombo();
    addAndMakeVisible (effectPanel);
    effectPanel.setInterceptsMouseClicks (false, false);
    initHiPassKnob();
    initLoPassKnob();
    initTempoChangeKnob();
    initTransposeKnob();
    initTransposeFineKnob();
    initApplyFiltersBtn();
    initCancelFiltersBtn();
    initDebugButtons();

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
    stopTimer();
    onConvertBox = nullptr;
    onClearBox = nullptr;
}

//==============================================================================
void LoopBoxEditor::iconButton (tq::Button& button, int iconNumber, const juce::String& tooltip)
{
    addAndMakeVisible (button);
    button.hasIcon = true;
    button.iconNo = iconNumber;
    button.updateIconPaths();
    button.setTooltip (tooltip);
}

void LoopBoxEditor::initOpenFileBtn()
{
    iconButton (openFileBtn, 35, "Load loop file(s)");
    openFileBtn.onClick = [this] { handleOpenBtn (false); };
}

void LoopBoxEditor::initOpenFolderBtn()
{
    iconButton (openFolderBtn, 36, "Load loops from folder");
    openFolderBtn.onClick = [this] { handleOpenBtn (true); };
}

void LoopBoxEditor::initConvertToSampleBtn()
{
    iconButton (convertToSampleBtn, 17, "Convert loop to single-shot sample");
    convertToSampleBtn.onClick = [this]
    {
        filtersChanged = false;
        if (onConvertBox)
            onConvertBox();
    };
}

void LoopBoxEditor::initOpenExternalEditorBtn()
{
    iconButton (openExternalBtn, 312, "Open in external app (system default)");
    openExternalBtn.iconSize = 12.0f;
    openExternalBtn.updateIconPaths();
    openExternalBtn.onClick = [this] { openInExternalApp(); };
}

void LoopBoxEditor::initSaveMetaBtn()
{
    iconButton (saveMetaBtn, 314, "Save metadata to audio file");
    saveMetaBtn.onClick = [this] { saveMetadata(); };
}

void LoopBoxEditor::initInstrumentTypeCombo()
{
    addAndMakeVisible (instrumentTypeCombo);
    instrumentTypeCombo.setTooltip ("Instrument type");
    instrumentTypeCombo.maxListHeight = 200.0f;
    for (const auto& type : instrumentTypes)
        instrumentTypeCombo.addItem (type.name, type.code);
    instrumentTypeCombo.setSelectedId (0);
    instrumentTypeCombo.onChange = [this] (int id, const juce::String&)
    {
        if (fieldsReady)
            writeBoth (IDs::instrument, id);
    };
}

void LoopBoxEditor::initKeyScaleCombo()
{
    addAndMakeVisible (keyScaleCombo);
    keyScaleCombo.setTooltip ("Key / Scale");
    keyScaleCombo.maxListHeight = 260.0f;
    keyScaleCombo.list.addItem ("-", 0);
    for (const auto& row : getKeyTable())
        keyScaleCombo.list.addItem (row.name, row.code);
    keyScaleCombo.setSelectedId (0, false);
    keyScaleCombo.onChange = [this] (int id, const juce::String&)
    {
        if (fieldsReady)
            keyChanged (id);
    };
}

void LoopBoxEditor::initClearBoxBtn()
{
    iconButton (clearBoxBtn, 37, "Clear box");
    clearBoxBtn.onClick = [this]
    {
        if (! processor.confirm)
            return;
        juce::Component::SafePointer<LoopBoxEditor> self (this);
        processor.confirm ("Clear Loop Box", "Are you sure you want to clear this loop box?", "OK",
                           [self] (bool confirmed)
                           {
                               if (confirmed && self != nullptr && self->onClearBox)
                                   self->onClearBox();
                           });
    };
}

void LoopBoxEditor::initPlayBtn()
{
    iconButton (playBtn, 33, "Play loop");
    playBtn.setText ("");
    playBtn.onClick = [this]
    {
        if (waitingForBar)
            cancelBarWait();
        else
            playLoop();
    };
}

void LoopBoxEditor::initStopBtn()
{
    iconButton (stopBtn, 34, "Stop loop");
    stopBtn.setText ("");
    stopBtn.setVisible (false);
    stopBtn.onClick = [this] { stopLoop(); };
}

void LoopBoxEditor::initAutoBpmBtn()
{
    addAndMakeVisible (autoBpmBtn);
    autoBpmBtn.hasIcon = true;
    autoBpmBtn.iconNo = 40;
    autoBpmBtn.updateIconPaths();
    setAutoBpmMode (0);
    autoBpmBtn.onClick = [this] { autoBpmClicked(); };
}

void LoopBoxEditor::initIconPicker()
{
    addAndMakeVisible (iconPicker);
    iconPicker.setTooltip ("Icon picker");
    for (int iconNumber : context.iconOrder)
        iconPicker.addIcon (iconNumber);
    iconPicker.setSelectedId (0);
    iconPicker.onChange = [this] (int id, juce::Path, juce::String)
    {
        if (! fieldsReady)
            return;
        icon = id;
        writeBoth (IDs::icon, id);
        emitBoxesChanged();
    };
}

void LoopBoxEditor::initColourPicker()
{
    addAndMakeVisible (colourPicker);
    colourPicker.setTooltip ("Colour picker");
    colourPicker.addPaletteColours (boxPickerColours);
    colourPicker.onChange = [this] (int code, juce::Colour, const juce::String&)
    {
        if (! fieldsReady)
            return;
        colour = code;
        writeBoth (IDs::color, code);
        emitBoxesChanged();
    };
}

void LoopBoxEditor::initOutCombo()
{
    addAndMakeVisible (outCombo);
    outCombo.setTooltip ("Audio output channels");
    outCombo.maxListHeight = 160.0f;
    fillOutputCombo();
    outCombo.setSelectedId (0, false);
    outCombo.onChange = [this] (int id, const juce::String&)
    {
        if (fieldsReady)
            outputChanged (id);
    };
}

void LoopBoxEditor::fillOutputCombo()
{
    outCombo.list.clear();
    const int pairs = processor.getSamplePlayer().numOutputChannels.load() / 2;
    for (int i = 0; i < KrAudioProcessor::numOutputPairs; ++i)
    {
        auto text = juce::String (2 * i + 1) + " / " + juce::String (2 * i + 2);
        if (i >= pairs)
            text << " !";
        outCombo.list.addItem (text, i);
    }
}

void LoopBoxEditor::initDurationCombo()
{
    addAndMakeVisible (durationCombo);
    durationCombo.setTooltip ("Loop duration");
    durationCombo.maxListHeight = 160.0f;
    for (int bars : durationChoices)
        durationCombo.list.addItem (juce::String (bars), bars);
    durationCombo.setSelectedId (length, false);
    durationCombo.onChange = [this] (int id, const juce::String&)
    {
        if (fieldsReady)
            durationChanged (id);
    };
}

void LoopBoxEditor::initVolKnob()
{
    addAndMakeVisible (volKnob);
    volKnob.setTooltip ("Volume");
    volKnob.label = "Vol";
    volKnob.suffix = "%";
    volKnob.minValue = 0;
    volKnob.maxValue = 200;
    volKnob.defaultValue = 100;
    volKnob.setValue (vol, false);
    volKnob.onValueChange = [this] (int v)
    {
        vol = v;
        writeBoth (IDs::vol, v);
        applyVolumePan();
        repaint();
    };
}

void LoopBoxEditor::initPanKnob()
{
    addAndMakeVisible (panKnob);
    panKnob.setTooltip ("Pan");
    panKnob.label = "Pan";
    panKnob.suffix = "%";
    panKnob.minValue = -100;
    panKnob.maxValue = 100;
    panKnob.defaultValue = 0;
    panKnob.centred = true;
    panKnob.setValue (pan, false);
    panKnob.onValueChange = [this] (int v)
    {
        pan = v;
        writeBoth (IDs::pan, v);
        applyVolumePan();
        repaint();
    };
}

void LoopBoxEditor::initLoopCheckbox()
{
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
        loopCheckbox.toggle();
        loop = loopCheckbox.active;
        writeTemplate (IDs::loop, loop);
        if (boxVar != nullptr)
            boxVar->setProperty (IDs::loop, loop);
        updatePage();
        emitBoxesChanged();
    };
}

void LoopBoxEditor::initNameField()
{
    addAndMakeVisible (nameField);
    nameField.onTextChange = [this] (const juce::String& text)
    {
        if (! fieldsReady)
            return;
        setBoxName (text.substring (0, 12));
    };
}

void LoopBoxEditor::initPathField()
{
    addAndMakeVisible (pathField);
    pathField.editor.setReadOnly (true);
}

void LoopBoxEditor::initBpmTextEditor()
{
    addAndMakeVisible (bpmField);
    bpmField.editor.setInputRestrictions (3, "0123456789");
    bpmField.onTextChange = [this] (const juce::String&)
    {
        if (fieldsReady)
            applyBpmText();
    };
    bpmField.onFocusLost = [this]
    {
        if (fieldsReady)
            applyBpmText();
    };
}

void LoopBoxEditor::initGroupCombo()
{
    addAndMakeVisible (groupCombo);
    groupCombo.setTooltip ("Sample group number");
    for (int g = 1; g <= 8; ++g)
        groupCombo.list.addItem (juce::String (g), g);
    groupCombo.setSelectedId (1, false);
    groupCombo.onChange = [this] (int id, const juce::String&)
    {
        if (fieldsReady)
            groupChanged (id);
    };
}

namespace
{
void setUpEffectKnob (tq::Knob& knob, const char* label, const char* unit, const char* tooltip, int minValue,
                      int maxValue, bool withSwitch)
{
    knob.label = label;
    knob.suffix = unit;
    knob.setTooltip (tooltip);
    knob.minValue = minValue;
    knob.maxValue = maxValue;
    knob.hasSwitch = withSwitch;
}
} // namespace

void LoopBoxEditor::initHiPassKnob()
{
    addAndMakeVisible (hiPassKnob);
    setUpEffectKnob (hiPassKnob, "Hi Pass", "Hz", "High pass filter", 20, 20000, true);
    hiPassKnob.kiloFormat = true;
    hiPassKnob.defaultValue = hpf;
    hiPassKnob.setValue (hpf, false);
    hiPassKnob.setSwitchedOff (true, false);
    hiPassKnob.onSwitchChange = [this]
    {
        hpfOn = ! hiPassKnob.switchedOff;
        if (hpfOn)
        {
            hpf = hiPassKnob.value;
            chartHighPass (hpf);
        }
        else
        {
            chartHighPassOn (false);
        }
        filtersChanged = true;
        applyVolumePan();
    };
    hiPassKnob.onValueChange = [this] (int v)
    {
        hpf = v;
        chartHighPass (v);
        filtersChanged = true;
        applyVolumePan();
    };
}

void LoopBoxEditor::initLoPassKnob()
{
    addAndMakeVisible (loPassKnob);
    setUpEffectKnob (loPassKnob, "Lo Pass", "Hz", "Low pass filter", 20, 20000, true);
    loPassKnob.kiloFormat = true;
    loPassKnob.defaultValue = lpf;
    loPassKnob.setValue (lpf, false);
    loPassKnob.setSwitchedOff (true, false);
    loPassKnob.onSwitchChange = [this]
    {
        lpfOn = ! loPassKnob.switchedOff;
        filtersChanged = true;
        if (lpfOn)
            lpf = loPassKnob.value;
        chartLowPassOn (lpfOn);
        applyVolumePan();
    };
    loPassKnob.onValueChange = [this] (int v)
    {
        lpf = v;
        chartLowPass (v);
        filtersChanged = true;
        applyVolumePan();
    };
}

void LoopBoxEditor::initTempoChangeKnob()
{
    addAndMakeVisible (tempoKnob);
    setUpEffectKnob (tempoKnob, "Tempo", "BPM", "Tempo change", 50, 200, true);
    const int shown = LoopBoxTiming::toInt (obpm / tempoRatio);
    tempoKnob.defaultValue = shown;
    tempoKnob.setValue (shown, false);
    tempoKnob.setSwitchedOff (true, false);
    tempoKnob.onSwitchChange = [this]
    {
        tempoOn = ! tempoKnob.switchedOff;
        filtersChanged = true;
        if (tempoOn)
        {
            bpm = tempoKnob.value;
            if (bpm > 0.0)
                tempoRatio = obpm / bpm;
        }
        else
        {
            bpm = obpm;
        }
        applyVolumePan();
    };
    tempoKnob.onValueChange = [this] (int v)
    {
        bpm = v;
        if (v > 0)
            tempoRatio = obpm / v;
        filtersChanged = true;
        applyVolumePan();
    };
}

void LoopBoxEditor::initTransposeKnob()
{
    addAndMakeVisible (transposeKnob);
    setUpEffectKnob (transposeKnob, "Pitch", "", "Transpose in semitones", -12, 12, true);
    transposeKnob.showPlus = true;
    transposeKnob.setValue (0, false);
    transposeKnob.setSwitchedOff (true, false);
    transposeKnob.onSwitchChange = [this]
    {
        transposeOn = ! transposeKnob.switchedOff;
        fineTuneKnob.setSwitchedOff (! transposeOn, false);
        filtersChanged = true;
        if (transposeOn)
            transpose = getCombinedTranspose();
        applyVolumePan();
    };
    transposeKnob.onValueChange = [this] (int)
    {
        transpose = getCombinedTranspose();
        filtersChanged = true;
        applyVolumePan();
    };
}

void LoopBoxEditor::initTransposeFineKnob()
{
    addAndMakeVisible (fineTuneKnob);
    setUpEffectKnob (fineTuneKnob, "Fine Tune", "", "Fine tune transpose", -50, 50, false);
    fineTuneKnob.showPlus = true;
    fineTuneKnob.setValue (0, false);
    fineTuneKnob.setSwitchedOff (true, false);
    fineTuneKnob.onValueChange = transposeKnob.onValueChange;
}

void LoopBoxEditor::initApplyFiltersBtn()
{
    addAndMakeVisible (applyBtn);
    applyBtn.setText ("Apply");
    applyBtn.setTooltip ("Apply filters");
    applyBtn.setDisabled (true);
    applyBtn.onClick = [this]
    {
        applyFilters (true);
        updateChartSpectrum();
    };
}

void LoopBoxEditor::initCancelFiltersBtn()
{
    addAndMakeVisible (cancelBtn);
    cancelBtn.setText ("Cancel");
    cancelBtn.setTooltip ("Revert changes");
    cancelBtn.setDisabled (true);
    cancelBtn.onClick = [this] { cancelEffects(); };
}

void LoopBoxEditor::initDebugButtons()
{
    iconButton (dbg1Btn, 305, "Loop info test");
    dbg1Btn.onClick = [this] { runNameAnalyserTable(); };
    iconButton (dbg2Btn, 305, "Sample debug");
    dbg2Btn.onClick = [] {};
    iconButton (dbg3Btn, 305, "Test all metas");
    dbg3Btn.onClick = [this] { readAllMetadata(); };
    iconButton (dbg4Btn, 32, "Debug box");
    dbg4Btn.onClick = [this]
    {
        if (boxVar != nullptr)
            context.modalBus.emit (ModalTypes::showExportModal, juce::JSON::toString (juce::var (boxVar), false));
    };
}

//==============================================================================
void LoopBoxEditor::writeTemplate (const juce::Identifier& key, const juce::var& value)
{
    if (loopTemplate != nullptr)
        loopTemplate->setProperty (key, value);
}

void LoopBoxEditor::writeBoth (const juce::Identifier& key, const juce::var& value)
{
    if (boxVar != nullptr)
        boxVar->setProperty (key, value);
    writeTemplate (key, value);
}

void LoopBoxEditor::removeBoth (const juce::Identifier& key)
{
    if (boxVar != nullptr)
        boxVar->removeProperty (key);
    if (loopTemplate != nullptr)
        loopTemplate->removeProperty (key);
}

void LoopBoxEditor::updatePage()
{
    if (currentPage.isArray())
        context.boxStateTable.updatePage (currentPage);
}

void LoopBoxEditor::setBoxName (const juce::String& newName)
{
    nameField.editor.setText (newName, false);
    name = newName;
    writeBoth (IDs::name, newName);
    updatePage();
}

void LoopBoxEditor::emitBoxesChanged()
{
    LaunchpadEvent e;
    e.type = LaunchpadEvent::boxesChanged;
    e.value = 0;
    e.velocity = 0;
    e.samplePosition = 0;
    context.launchpadBus.emit (e);
}

void LoopBoxEditor::applyVolumePan()
{
    processor.getSampleLoader().setVolumePan (boxId, vol, pan, out);
    if (filtersChanged)
        enableFilterButtons();
}

//==============================================================================
// Layout and painting.

void LoopBoxEditor::resized()
{
    const int w = getWidth();
    const auto placeButton = [] (tq::Button& b, int x, int y)
    { b.setBounds (x, y, (int) std::ceil (b.getContentWidth()), buttonHeight (b)); };

    placeButton (openFileBtn, 0, 0);
    placeButton (openFolderBtn, 28, 0);
    placeButton (convertToSampleBtn, 56, 0);
    placeButton (openExternalBtn, 84, 0);
    placeButton (saveMetaBtn, 112, 0);
    tq::Button* debug[] = { &dbg1Btn, &dbg2Btn, &dbg3Btn, &dbg4Btn };
    for (int i = 0; i < 4; ++i)
        placeButton (*debug[i], w - 140 + 28 * i, 0);
    placeButton (clearBoxBtn, w - 28, 0);
    placeButton (playBtn, 10, 40);
    placeButton (stopBtn, 10, 40);

    const auto row = [] (int k) { return rowTop + 2 + k * rowStep; };
    const auto fieldHeight = [] (const tq::TextField& f) { return (int) std::ceil (f.getStyle().height); };
    const int selectHeight = outCombo.selectStyle != nullptr ? (int) std::ceil (outCombo.selectStyle->height) : 21;

    pathField.setBounds (40, 40, 415, fieldHeight (pathField));
    nameField.setBounds (110, rowTop + 2, 150, fieldHeight (nameField));
    iconPicker.setBounds (110, row (1), 150, selectHeight);
    colourPicker.setBounds (110, row (2), 150, selectHeight);
    outCombo.setBounds (110, row (3), 150, selectHeight);
    instrumentTypeCombo.setBounds (110, row (4), 150, selectHeight);
    bpmField.setBounds (110, row (5), 60, fieldHeight (bpmField));
    const int autoHeight = buttonHeight (autoBpmBtn);
    autoBpmBtn.setBounds (176, row (5) + (bpmField.getHeight() - autoHeight) / 2, 85, autoHeight);
    placeButton (loopCheckbox, 110, row (6));

    const int knob = volKnob.getKnobSize();
    volKnob.setBounds (290, 234, knob, knob);
    panKnob.setBounds (360, 234, panKnob.getKnobSize(), panKnob.getKnobSize());

    keyScaleCombo.setBounds (rightControlX, row (3), 60, selectHeight);
    groupCombo.setBounds (rightControlX, row (4), 60, selectHeight);
    durationCombo.setBounds (rightControlX, row (5), 60, selectHeight);

    effectPanel.setBounds (25, filterTop, 412, 110);
    tq::Knob* effects[] = { &loPassKnob, &hiPassKnob, &tempoKnob, &transposeKnob, &fineTuneKnob };
    for (int i = 0; i < 5; ++i)
    {
        const int side = effects[i]->getKnobSize();
        effects[i]->setBounds (40 + 80 * i, filterTop + 40, side, side);
    }
    placeChart();
    cancelBtn.setBounds (320, filterTop + 10, 50, buttonHeight (cancelBtn));
    applyBtn.setBounds (375, filterTop + 10, 50, buttonHeight (applyBtn));
    waveformDirty = true;
}

void LoopBoxEditor::paint (juce::Graphics& g)
{
    const Look look (currentTheme());
    const int w = getWidth();

    g.fillAll (look.background);
    {
        const juce::Rectangle<float> box (0.5f, 30.5f, (float) w - 1.0f, (float) getHeight() - 43.0f - 1.0f);
        g.setColour (look.fill);
        g.fillRoundedRectangle (box, 6.0f);
        g.setColour (look.border);
        g.drawRoundedRectangle (box, 6.0f, 1.0f);
    }

    g.setColour (look.text);
    g.setFont (look.font.withHeight (13.6f));
    g.drawText ("Box ID: " + juce::String (boxId), 10, 584, w, 30, juce::Justification::centredLeft);

    static const char* leftLabels[] = { "Name:", "Icon:", "Color:", "Outputs:", "Instr. type:", "Original Tempo:" };
    for (int k = 0; k < 6; ++k)
        g.drawText (leftLabels[k], labelX, rowTop + k * rowStep, k == 5 ? 120 : 100, 25, juce::Justification::centredLeft);
    static const char* rightLabels[] = { "Key:", "Group No:", "Duration [bars]:" };
    for (int k = 3; k < 6; ++k)
        g.drawText (rightLabels[k - 3], rightLabelX, rowTop + k * rowStep, rightControlX - rightLabelX, 25,
                    juce::Justification::centredLeft);

    const auto area = waveformArea();
    const int themeId = currentTheme().id;
    if (themeId != cachedThemeId)
    {
        cachedThemeId = themeId;
        waveformDirty = true;
    }
    if (playing && useImageCache)
    {
        const float scale = juce::jmax (1.0f, (float) g.getInternalContext().getPhysicalPixelScaleFactor());
        const int iw = juce::jmax (1, juce::roundToInt ((float) area.getWidth() * scale));
        const int ih = juce::jmax (1, juce::roundToInt ((float) area.getHeight() * scale));
        if (waveformDirty || ! waveformImage.isValid() || waveformImage.getWidth() != iw || waveformImage.getHeight() != ih)
        {
            waveformImage = juce::Image (juce::Image::ARGB, iw, ih, true);
            juce::Graphics ig (waveformImage);
            ig.addTransform (juce::AffineTransform::scale ((float) iw / (float) area.getWidth(),
                                                           (float) ih / (float) area.getHeight()));
            drawWaveform (ig, area.withPosition (0, 0));
            waveformDirty = false;
            ++waveformRenders;
        }
        g.drawImage (waveformImage, area.toFloat());
    }
    else
    {
        drawWaveform (g, area);
    }

    drawPlayhead (g, area);

    drawTimes (g);
}

void LoopBoxEditor::drawTimes (juce::Graphics& g)
{
    juce::ignoreUnused (g);
}

void LoopBoxEditor::paintOverChildren (juce::Graphics& g)
{
    const Look look (currentTheme());
    g.setColour (look.effectTitle);
    g.setFont (look.font.withHeight (16.0f));
    g.drawText ("D S P", 200, filterTop + 10, 60, 25, juce::Justification::centred);
}

void LoopBoxEditor::drawWaveform (juce::Graphics& g, juce::Rectangle<int> area)
{
    const Look look (currentTheme());
    g.setColour (look.waveBackground);
    g.fillRect (area);
    g.setColour (look.wave);

    auto& thumbnail = *processor.getThumbnailCache().thumbnail;
    const auto a = area.toFloat();
    if (thumbnailHasData && thumbnail.getNumChannels() > 0)
    {
        const double shownSeconds = obpm > 0.0 ? expectedDuration * bpm / obpm : 0.0;
        if (std::isfinite (shownSeconds) && shownSeconds > 0.0)
            thumbnail.drawChannels (g, area, 0.0, shownSeconds, 1.0f);

        if (LoopBoxTiming::hasGrid (timeSigNumerator, bpm))
        {
            g.setColour (look.grid);
            const int halfBeatsPerBar = 2 * timeSigNumerator;
            const int lines = halfBeatsPerBar * juce::jmax (0, length);
            for (int d = 0; d <= lines; ++d)
            {
                const bool barLine = d % halfBeatsPerBar == 0;
                const float x = LoopBoxTiming::gridLineX (d, length, timeSigNumerator, a.getX(), a.getWidth());
                g.setOpacity (barLine ? 1.0f : 0.5f);
                g.drawLine (x, a.getY(), x, a.getBottom(), barLine ? 1.0f : 0.5f);
            }
            g.setOpacity (1.0f);
        }
    }
    else
    {
        g.setFont (look.font.withHeight (13.6f));
        g.drawText ("No File Loaded", area, juce::Justification::centred, false);
    }

    g.setColour (look.grid);
    for (int k = 0; k <= 8; ++k)
    {
        const float y = a.getY() + 17.0f * (float) k + 0.5f;
        g.setOpacity (k % 2 == 0 ? 1.0f : 0.5f);
        g.drawLine (a.getX(), y, a.getRight(), y, 0.25f);
    }
    g.setOpacity (1.0f);
}

void LoopBoxEditor::drawPlayhead (juce::Graphics& g, juce::Rectangle<int> area)
{
    auto& thumbnail = *processor.getThumbnailCache().thumbnail;
    if (! thumbnailHasData || thumbnail.getNumChannels() <= 0 || ! (playbackLength > 0.0) || ! std::isfinite (playbackLength))
        return;
    const Look look (currentTheme());
    const auto a = area.toFloat();
    const float x = (float) ((double) playPosition / playbackLength * a.getWidth() + a.getX());
    const float b = a.getY() + a.getHeight() - 1.0f;
    g.setColour (look.playhead);
    juce::Path triangle;
    triangle.addTriangle (x, b, x + 3.0f, b + 6.0f, x - 3.0f, b + 6.0f);
    g.fillPath (triangle);
    g.drawLine (x, b + 2.5f, x, a.getY(), 1.0f);
}
