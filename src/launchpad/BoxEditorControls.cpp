/*
 * Connects the box controls of the sample and loop editors to the document, the settings template
 * and the audio engine. Most edits go straight into the box object and the template, followed by a
 * page rebuild, a bus event or an update of the playing voice as needed. Filter and pitch edits
 * instead collect in `sound` until writeSoundSettings stores them, or cancelChanges copies
 * `applied` back over them. Missing audio is requested from the loader, and the cache copies noted
 * on the way are deleted once no box asks for them. Voices are read under sampleLock and the
 * running loop slots under timelineLock.
 */
#include "launchpad/BoxEditorControls.h"

#include "launchpad/BoxEditorActions.h"
#include "launchpad/LoopBoxTiming.h"

#include "engine/KrAudioProcessor.h"
#include "engine/LoopPlayerProcessor.h"
#include "engine/SamplePlayerProcessor.h"
#include "model/Context.h"
#include "model/Events.h"
#include "model/Identifiers.h"
#include "model/LaunchpadData.h"
#include "platform/Launcher.h"
#include "samples/BoxLoadPlan.h"
#include "samples/SampleCache.h"
#include "samples/SampleCodes.h"
#include "samples/SampleLoader.h"
#include "samples/SampleMetadata.h"
#include "samples/SampleTools.h"

#include <cmath>
#include <utility>

namespace
{
// The box colours the editors offer, in their order.
constexpr int offeredColours[] = { 1, 2, 3, 5, 6, 7, 8, 9, 10, 11, 13, 14, 22, 16, 17, 19 };

// Presence of the key is what counts, so a stored 0 still reads as switched on. A var that holds
// no object has no keys and gives false.
bool hasKey (const juce::var& box, const juce::Identifier& key)
{
    const auto* object = box.getDynamicObject();
    return object != nullptr && object->hasProperty (key);
}
} // namespace

const tq::Theme& boxEditorTheme (const KrAudioProcessor& p)
{
    return p.currentTheme != nullptr ? *p.currentTheme : *tq::Themes::getInstance().theme;
}

//==============================================================================
SoundSettings SoundSettings::fromBox (const juce::var& box)
{
    // Numbers beyond the int range read saturated: a plain cast of such a double is undefined.
    SoundSettings s;
    // There is no separate on flag in the box: a filter is on when its key exists. Without the key
    // the number only sets where the knob rests, 640 for the high pass and 20000 for the low pass.
    s.hpfOn = hasKey (box, IDs::hpf);
    s.hpf = LoopBoxTiming::intProperty (box, IDs::hpf, 640);
    s.lpfOn = hasKey (box, IDs::lpf);
    s.lpf = LoopBoxTiming::intProperty (box, IDs::lpf, 20000);
    s.tempoOn = hasKey (box, IDs::tempoRatio);
    s.tempoRatio = s.tempoOn ? (double) box[IDs::tempoRatio] : 1.0;
    // A damaged box's ratio of 0 or below (or not finite) would divide by zero in the knob.
    if (! (s.tempoRatio > 0.0) || ! std::isfinite (s.tempoRatio))
        s.tempoRatio = 1.0;
    s.transposeOn = hasKey (box, IDs::transpose);
    s.transpose = s.transposeOn ? (float) (double) box[IDs::transpose] : 0.0f;
    // showSoundSettings splits this value into whole semitones and hundredths, which has no
    // meaning for NaN or infinity, so such a value counts as no shift.
    if (! std::isfinite (s.transpose))
        s.transpose = 0.0f;
    return s;
}

// Values count even while their switch is off: two settings with the low pass off but at 500 and
// 20000 are unequal. The floating-point members compare exactly, which works after fromBox because
// it lets no NaN through.
bool SoundSettings::operator== (const SoundSettings& o) const
{
    return hpf == o.hpf && hpfOn == o.hpfOn && lpf == o.lpf && lpfOn == o.lpfOn && tempoRatio == o.tempoRatio
           && tempoOn == o.tempoOn && transpose == o.transpose && transposeOn == o.transposeOn;
}

//==============================================================================
BoxEditorControls::BoxEditorControls (KrAudioProcessor& p, const juce::Identifier& key)
    : filtersChart (&p), rebuilds (p.getSampleLoader()), processor (p), context (p.getContext()), templateKey (key)
{
    initButton (openFileButton, "", 35);
    initButton (openFolderButton, "", 36);
    initButton (convertButton, "", 18);
    initButton (openExternalButton, "Open in external app (system default)", 312);
    // initButton has already updated the icon paths by now, so they must be updated again after
    // the size changes.
    openExternalButton.iconSize = 12.0f;
    openExternalButton.updateIconPaths();
    openExternalButton.onClick = [this] { openInExternalApplication(); };
    initButton (saveMetadataButton, "Save metadata to audio file", 314);
    initButton (clearBoxButton, "Clear box", 37);
    initButton (playButton, "", 33);
    initButton (stopButton, "", 34);
    stopButton.setVisible (false);
    initButton (debugButtons[0], "Empty", 305);
    initButton (debugButtons[1], "Sample debug", 305);
    initButton (debugButtons[2], "Empty", 305);
    initButton (debugButtons[3], "Debug box", 32);
    debugButtons[3].onClick = [this] { showBoxJson(); };

    // Clicks on the waveform under it still reach the editor.
    loadingWheel.setInterceptsMouseClicks (false, false);
    addChildComponent (loadingWheel);
    savingWheel.setInterceptsMouseClicks (false, false);
    addChildComponent (savingWheel);

    addAndMakeVisible (nameField);
    nameField.onTextChange = [this] (const juce::String& text) { setBoxName (text.substring (0, 12)); };

    addAndMakeVisible (pathField);
    pathField.editor.setReadOnly (true);

    addAndMakeVisible (iconPicker);
    iconPicker.setTooltip ("Icon picker");
    iconPicker.onChange = [this] (int icon, juce::Path, juce::String) { chooseIcon (icon); };

    addAndMakeVisible (colourPicker);
    colourPicker.setTooltip ("Colour picker");
    colourPicker.onChange = [this] (int code, juce::Colour, const juce::String&) { chooseColour (code); };

    addAndMakeVisible (outputSelect);
    outputSelect.setTooltip ("Audio output channels");
    outputSelect.maxListHeight = 160.0f;
    outputSelect.onChange = [this] (int id, const juce::String&) { chooseOutput (id); };

    addAndMakeVisible (instrumentSelect);
    instrumentSelect.setTooltip ("Instrument type");
    instrumentSelect.maxListHeight = 200.0f;
    instrumentSelect.onChange = [this] (int id, const juce::String&) { chooseInstrument (id); };

    addAndMakeVisible (keySelect);
    keySelect.setTooltip ("Key / Scale");
    keySelect.maxListHeight = 260.0f;
    keySelect.onChange = [this] (int id, const juce::String&) { chooseKey (id); };

    initKnob (volumeKnob, "Vol", "%", "Volume", 0, 200, 100);
    volumeKnob.onValueChange = [this] (int v) { setVolume (v); };
    initKnob (panKnob, "Pan", "%", "Pan", -100, 100, 0);
    panKnob.centred = true;
    panKnob.onValueChange = [this] (int v) { setPan (v); };

    addAndMakeVisible (soundPanel);
    initKnob (lowPassKnob, "Lo Pass", "Hz", "Low pass filter", 20, 20000, 640);
    lowPassKnob.logarithmic = lowPassKnob.kiloFormat = lowPassKnob.hasSwitch = true;
    lowPassKnob.onValueChange = [this] (int v) { filterChanged (true, v); };
    lowPassKnob.onSwitchChange = [this] { filterSwitched (true); };
    initKnob (highPassKnob, "Hi Pass", "Hz", "High pass filter", 20, 20000, 640);
    highPassKnob.logarithmic = highPassKnob.kiloFormat = highPassKnob.hasSwitch = true;
    highPassKnob.onValueChange = [this] (int v) { filterChanged (false, v); };
    highPassKnob.onSwitchChange = [this] { filterSwitched (false); };
    initKnob (tempoKnob, "Tempo", "%", "Tempo change", 50, 200, 100);
    tempoKnob.hasSwitch = true;
    tempoKnob.onValueChange = [this] (int v) { tempoChanged (v); };
    tempoKnob.onSwitchChange = [this] { tempoSwitched(); };
    initKnob (transposeKnob, "Pitch", "", "Transpose in semitones", -12, 12, 0);
    transposeKnob.showPlus = transposeKnob.hasSwitch = true;
    transposeKnob.onValueChange = [this] (int) { transposeChanged(); };
    transposeKnob.onSwitchChange = [this] { transposeSwitched(); };
    initKnob (fineTuneKnob, "Fine Tune", "", "Fine tune transpose", -50, 50, 0);
    fineTuneKnob.showPlus = true;
    fineTuneKnob.onValueChange = [this] (int) { transposeChanged(); };
    // The filter knobs start where SoundSettings::fromBox puts them for a box without filter keys.
    // For the low pass that is 20000, although the knob's own defaultValue is 640.
    lowPassKnob.setValue (20000, false);
    highPassKnob.setValue (640, false);
    tempoKnob.setValue (100, false);
    transposeKnob.setValue (0, false);
    fineTuneKnob.setValue (0, false);

    cancelButton.setText ("Cancel");
    cancelButton.setTooltip ("Revert changes");
    cancelButton.onClick = [this] { cancelChanges(); };
    addAndMakeVisible (cancelButton);
    applyButton.setText ("Apply");
    applyButton.setTooltip ("Apply filters");
    addAndMakeVisible (applyButton);
    setApplyCancelEnabled (false);

    addAndMakeVisible (filtersChart);
    filtersChart.setInterceptsMouseClicks (false, false);

    initLists();
}

BoxEditorControls::~BoxEditorControls() = default;

void BoxEditorControls::initButton (tq::Button& b, const char* tooltip, int icon)
{
    addAndMakeVisible (b);
    b.setTooltip (tooltip);
    b.hasIcon = true;
    b.iconNo = icon;
    b.updateIconPaths();
}

void BoxEditorControls::initKnob (tq::Knob& k, const char* label, const char* suffix, const char* tooltip,
                                  int minValue, int maxValue, int defaultValue)
{
    addAndMakeVisible (k);
    k.label = label;
    k.suffix = suffix;
    k.setTooltip (tooltip);
    k.minValue = minValue;
    k.maxValue = maxValue;
    k.defaultValue = defaultValue;
}

// The callbacks are attached before this runs. The `loaded` check in the choose methods keeps a
// selection made while `loaded` is false from being written into a box.
void BoxEditorControls::initLists()
{
    fillOutputCombo();
    outputSelect.setSelectedId (0, false);

    for (const auto& type : instrumentTypes)
        instrumentSelect.addItem (type.name, type.code);
    instrumentSelect.setSelectedId (0);

    // Id 0 stands for no key: chooseKey removes the property for it instead of storing 0.
    keySelect.list.addItem ("-", 0);
    for (const auto& row : getKeyTable())
        keySelect.list.addItem (row.name, row.code);
    keySelect.setSelectedId (0, false);

    colourPicker.addPaletteColours (offeredColours);
    for (auto icon : context.iconOrder)
        iconPicker.addIcon (icon);
    iconPicker.setSelectedId (0);
}

//==============================================================================
juce::var BoxEditorControls::findTemplate()
{
    // A missing template, or a value that is not an object, is replaced by an empty object stored
    // in the settings. The returned var refers to that same object, so properties set through it
    // change the settings without another setProperty on the tree.
    auto stored = context.settings.getProperty (templateKey);
    if (stored.getDynamicObject() == nullptr)
    {
        stored = juce::var (new juce::DynamicObject());
        context.settings.setProperty (templateKey, stored, nullptr);
    }
    return stored;
}

// The template gets the same value so that the next box made from it starts with this choice. The
// two targets are checked separately: without a box the template is still written, and the other
// way round.
void BoxEditorControls::writeBoth (const juce::Identifier& key, const juce::var& value)
{
    if (auto* b = boxObject())
        b->setProperty (key, value);
    if (auto* t = templateObject())
        t->setProperty (key, value);
}

void BoxEditorControls::removeBoth (const juce::Identifier& key)
{
    if (auto* b = boxObject())
        b->removeProperty (key);
    if (auto* t = templateObject())
        t->removeProperty (key);
}

void BoxEditorControls::setBoxName (const juce::String& name)
{
    const auto text = name.substring (0, 12);
    // While the user types a short name the field already holds this text and is left alone, which
    // keeps the caret in place. It is rewritten when a thirteenth character has to go, or when the
    // name comes from elsewhere, as in chooseKey.
    if (nameField.getText() != text)
        nameField.editor.setText (text, false);
    writeBoth (IDs::name, text);
    updatePage();
}

void BoxEditorControls::updatePage()
{
    BoxEditorActions::rebuildShownPage (context, pageVar);
}

void BoxEditorControls::notifyBoxesChanged()
{
    BoxEditorActions::announceBoxesChanged (context);
}

// Volume, pan and output pair go to the loader together, so a caller must store its new value in
// the member first; otherwise the old one is sent again. Apply and Cancel are only ever enabled
// here, and disabled by setApplyCancelEnabled (false).
void BoxEditorControls::updateVoiceAndButtons()
{
    processor.getSampleLoader().setVolumePan (boxNo, volume, pan, outputPair);
    if (changesPending)
        setApplyCancelEnabled (true);
}

void BoxEditorControls::chooseIcon (int icon)
{
    if (! loaded)
        return;
    boxIcon = icon;
    writeBoth (IDs::icon, icon);
    notifyBoxesChanged();
}

void BoxEditorControls::chooseColour (int code)
{
    if (! loaded)
        return;
    colourCode = code;
    writeBoth (IDs::color, code);
    notifyBoxesChanged();
}

void BoxEditorControls::chooseInstrument (int code)
{
    if (loaded)
        writeBoth (IDs::instrument, code);
}

bool BoxEditorControls::outputAvailable (int pair) const
{
    // Pairs count from 0 and need both of their channels: with 4 outputs pairs 0 and 1 are
    // available, and with 5 the division still gives 2.
    return pair < processor.getSamplePlayer().numOutputChannels.load() / 2;
}

void BoxEditorControls::chooseOutput (int pair)
{
    if (! loaded)
        return;
    // A pair the device does not have can still be chosen and is stored in the box. Its voice is
    // stopped first, before the new pair is passed on by updateVoiceAndButtons.
    if (! outputAvailable (pair))
        processor.getSamplePlayer().stopSampleNow (boxNo);
    outputPair = pair;
    writeBoth (IDs::out, pair);
    notifyBoxesChanged();
    updateVoiceAndButtons();
}

void BoxEditorControls::chooseKey (int key)
{
    if (! loaded)
        return;
    // Read before the write below replaces it, because the old key's name is needed to find it in
    // the box name. A box without a key counts as 0.
    const int old = boxObject() != nullptr && ! boxVar[IDs::key].isVoid() ? (int) boxVar[IDs::key] : 0;
    if (key != 0)
        writeBoth (IDs::key, key);
    else
        removeBoth (IDs::key);

    // The rename applies only when one key gives way to another or to none; a first key is not
    // inserted into the name.
    if (old == 0 || key == old || boxObject() == nullptr)
        return;
    // The spaces on both sides make it match a whole word inside the name. If the old key were
    // named Am and the new one Dm, "Pad Am 1" would become "Pad Dm 1", or "Pad 1" when the key is
    // removed. "Pad Am" stays as it is, since no space follows the key.
    const auto needle = " " + getKeyName (old) + " ";
    const auto name = boxVar[IDs::name].toString();
    if (! name.contains (needle))
        return;
    const auto replacement = key != 0 ? " " + getKeyName (key) + " " : juce::String (" ");
    // A longer key name can push the text past the 12 characters a box name may have, so it is cut
    // again.
    setBoxName (name.replace (needle, replacement).trimEnd().substring (0, 12));
    notifyBoxesChanged();
}

void BoxEditorControls::setVolume (int percent)
{
    volume = percent;
    writeBoth (IDs::vol, percent);
    updateVoiceAndButtons();
    repaint();
}

void BoxEditorControls::setPan (int value)
{
    pan = value;
    writeBoth (IDs::pan, value);
    updateVoiceAndButtons();
    repaint();
}

void BoxEditorControls::toggleCheck (tq::Button& button, bool& member, const juce::Identifier& key)
{
    // The button is toggled first and the member then takes its state, so the two cannot drift
    // apart. Switching off stores false; unlike a filter switch it does not remove the key.
    button.toggle();
    member = button.active;
    writeBoth (key, member);
    updateVoiceAndButtons();
}

void BoxEditorControls::changeGroup (int group)
{
    if (! loaded || boxObject() == nullptr)
        return;
    auto& loops = processor.getLoopPlayer();
    auto& player = processor.getSamplePlayer();
    // These states and the old group are read before anything is stopped or written, because the
    // steps below change them and the restart at the end depends on them.
    const bool running = loops.running.load() || loops.hostPlaying.load();
    const bool wasPlaying = player.isSamplePlaying (boxNo);
    const int old = boxVar[IDs::group];

    if (wasPlaying)
        player.stopSample (boxNo);
    // Groups count from 1 and the slots from 0, hence old - 1. An old group outside 1 to numGroups
    // has no slot and must not be used as an index.
    if (running && old >= 1 && old <= LoopPlayerProcessor::numGroups)
    {
        bool holdsThisBox;
        {
            // The lock covers only the look at the slot and is released before resetGroupSlot is
            // called. The slot is reset only if this box started it, so another box playing in the
            // same group keeps running.
            const juce::ScopedLock sl (context.timelineLock);
            const auto& current = loops.currentSlots[(size_t) old - 1];
            holdsThisBox = current.state == LoopSlot::start && current.boxNo == boxNo;
        }
        if (holdsThisBox)
            loops.resetGroupSlot (old);
    }

    if (auto* t = templateObject())
        t->setProperty (IDs::group, group);
    boxObject()->setProperty (IDs::group, group);

    // Only a box that was sounding while the loops ran is entered in its new group. A box without
    // a length counts as 1, and without a loop flag as looping.
    if (running && wasPlaying)
        loops.updateLoopLength (boxNo, (int) boxVar.getProperty (IDs::length, 1), group, (bool) boxVar.getProperty (IDs::loop, true));
    updatePage();
    notifyBoxesChanged();
}

//==============================================================================
void BoxEditorControls::markChangePending()
{
    // The flag must be set before the call, which enables Apply and Cancel only when it finds a
    // change pending.
    changesPending = true;
    updateVoiceAndButtons();
}

void BoxEditorControls::filterSwitched (bool lowPass)
{
    auto& knob = lowPass ? lowPassKnob : highPassKnob;
    auto& on = lowPass ? sound.lpfOn : sound.hpfOn;
    on = ! knob.switchedOff;
    if (on)
    {
        // Switching on takes the same path as turning the knob, so `sound` picks up the value
        // shown on the knob and the chart shows the filter in use again.
        filterChanged (lowPass, knob.value);
        return;
    }
    if (lowPass)
        filtersChart.setLowPassOn (false);
    else
        filtersChart.setHighPassOn (false);
    markChangePending();
}

void BoxEditorControls::filterChanged (bool lowPass, int hz)
{
    // The chart's setters also mark the filter in use.
    if (lowPass)
    {
        sound.lpf = hz;
        filtersChart.setLowPass (hz);
    }
    else
    {
        sound.hpf = hz;
        filtersChart.setHighPass (hz);
    }
    markChangePending();
}

void BoxEditorControls::transposeSwitched()
{
    sound.transposeOn = ! transposeKnob.switchedOff;
    // Fine tune has no switch of its own and follows the transpose switch. When that is turned on,
    // the value is read afresh from both knobs.
    fineTuneKnob.setSwitchedOff (transposeKnob.switchedOff, false);
    if (sound.transposeOn)
        sound.transpose = getTransposeValue();
    markChangePending();
}

void BoxEditorControls::transposeChanged()
{
    sound.transpose = getTransposeValue();
    markChangePending();
}

float BoxEditorControls::getTransposeValue() const
{
    const auto semitones = (float) transposeKnob.value;
    auto fine = (float) fineTuneKnob.value / 100.0f;
    // The ends stop just short of half a semitone, so the sum stays nearest to the semitone
    // chosen: 3 with +50 gives 3.499, where 3.5 would be as close to 4. Other positions are plain
    // hundredths, so 2 with -25 gives 1.75.
    if (fineTuneKnob.value == 50)
        fine = 0.499f;
    else if (fineTuneKnob.value == -50)
        fine = -0.499f;
    return semitones + fine;
}

void BoxEditorControls::showSoundSettings (const SoundSettings& s)
{
    highPassKnob.setValue (s.hpf, false);
    highPassKnob.setSwitchedOff (! s.hpfOn, false);
    filtersChart.setHighPass (s.hpf);
    // This has to follow setHighPass, which marks the filter in use; the other way round, a filter
    // that is off would be drawn as on. The low pass below keeps the same order.
    filtersChart.setHighPassOn (s.hpfOn);

    lowPassKnob.setValue (s.lpf, false);
    lowPassKnob.setSwitchedOff (! s.lpfOn, false);
    filtersChart.setLowPass (s.lpf);
    filtersChart.setLowPassOn (s.lpfOn);

    tempoKnob.setValue (tempoKnobValue (s.tempoRatio), false);
    tempoKnob.setSwitchedOff (! s.tempoOn, false);

    const auto semitones = LoopBoxTiming::toInt (s.transpose);
    transposeKnob.setValue (semitones, false);
    // What is left after the whole semitones becomes hundredths: a transpose of 2.25 shows as 2 on
    // the pitch knob and 25 on fine tune.
    fineTuneKnob.setValue (LoopBoxTiming::toInt ((s.transpose - (double) semitones) * 100.0), false);
    transposeKnob.setSwitchedOff (! s.transposeOn, false);
    fineTuneKnob.setSwitchedOff (! s.transposeOn, false);
}

void BoxEditorControls::cancelChanges()
{
    // The filter and pitch callbacks change only `sound`, so copying `applied` back is enough and
    // the box object needs no repair. With the flag cleared, a later volume or pan change does not
    // enable the buttons again.
    changesPending = false;
    sound = applied;
    showSoundSettings (applied);
    setApplyCancelEnabled (false);
}

void BoxEditorControls::setApplyCancelEnabled (bool enabled)
{
    cancelButton.setDisabled (! enabled);
    cancelButton.setMouseCursor (enabled ? juce::MouseCursor::PointingHandCursor : juce::MouseCursor::NormalCursor);
    applyButton.setDisabled (! enabled);
    cancelButton.repaint();
    applyButton.repaint();
}

void BoxEditorControls::writeSoundSettingsInto (juce::DynamicObject* target, const SoundSettings& s)
{
    if (target == nullptr)
        return;
    // Writes the form fromBox reads, where a missing key means off. The value of a switched-off
    // setting is therefore not kept: a low pass at 500 that is stored while off reads back as
    // 20000.
    const auto put = [target] (bool on, const juce::Identifier& key, const juce::var& value)
    {
        if (on)
            target->setProperty (key, value);
        else
            target->removeProperty (key);
    };
    put (s.lpfOn, IDs::lpf, s.lpf);
    put (s.hpfOn, IDs::hpf, s.hpf);
    put (s.tempoOn, IDs::tempoRatio, s.tempoRatio);
    put (s.transposeOn, IDs::transpose, (double) s.transpose);
}

void BoxEditorControls::writeSoundSettings()
{
    writeSoundSettingsInto (boxObject(), sound);
    writeSoundSettingsInto (templateObject(), sound);
}

//==============================================================================
void BoxEditorControls::askToClear (const juce::String& title, const juce::String& message, std::function<void()> onConfirmed)
{
    // Without a way to ask, nothing is cleared.
    if (! processor.confirm)
        return;
    // The answer may come after this component is gone. The pointer is then null and onConfirmed,
    // which may refer to the editor, is not called.
    juce::Component::SafePointer<BoxEditorControls> self (this);
    processor.confirm (title, message, "OK", [self, onConfirmed = std::move (onConfirmed)] (bool confirmed)
                       {
                           if (confirmed && self != nullptr && onConfirmed)
                               onConfirmed();
                       });
}

void BoxEditorControls::openInExternalApplication()
{
    // The launcher refuses folders, missing and executable files and anything not audio, and
    // starts the desktop's opener with an argument list, never through a shell.
    if (filePath.isNotEmpty() && juce::File::isAbsolutePath (filePath))
        platform::openFile (juce::File (filePath));
}

void BoxEditorControls::saveMetadata (bool isLoop)
{
    // The path is tested as text first, because juce::File expects an absolute path and a relative
    // one triggers an assertion.
    if (savingMetadata || filePath.isEmpty() || ! juce::File::isAbsolutePath (filePath) || ! juce::File (filePath).existsAsFile())
        return;
    const juce::File file (filePath);
    // By the time the question is answered the editor may show another box, so the file and box
    // are captured now and the write goes to the file named in the question. The var shares the
    // box object, so edits made to it meanwhile are included.
    const auto box = boxVar;
    if (! processor.confirm)
        return;
    juce::WeakReference<BoxEditorControls> self (this);
    processor.confirm (saveMetadataTitle,
                       "Write this box's settings into the audio file?\n\n" + file.getFullPathName(), "Save",
                       [self, file, box, isLoop] (bool confirmed)
                       {
                           if (confirmed && self != nullptr)
                               self->writeMetadata (file, box, isLoop);
                       });
}

void BoxEditorControls::writeMetadata (const juce::File& file, const juce::var& box, bool isLoop)
{
    // saveMetadata made this check before asking, but another write may have begun while the
    // question was open.
    if (savingMetadata)
        return;
    juce::WeakReference<BoxEditorControls> self (this);
    const auto done = [self] (std::vector<SampleTools::MetadataWrite> writes)
    {
        auto* editor = self.get();
        if (editor == nullptr)
            return;
        // Cleared before updateFileButtons, which keeps the save button disabled for as long as
        // the flag is set.
        editor->savingMetadata = false;
        editor->savingWheel.hide();
        editor->updateFileButtons();
        for (const auto& w : writes)
            if (w.error.isNotEmpty() && editor->processor.alert)
                editor->processor.alert (saveMetadataTitle, "The metadata could not be written to " + w.file.getFullPathName()
                                                                + ":\n\n" + w.error);
    };
    // If the write is not taken on, the flag and the wheel stay untouched and the button remains
    // usable. Once it is, `done` undoes both, so it has to run after the lines below.
    if (! getSampleTools().writeMetadataAsync ({ { file, box, isLoop, {} } }, done))
        return;
    savingMetadata = true;
    updateFileButtons();
    // Around the small icon button, so that it shows.
    constexpr int wheelSize = 28;
    savingWheel.showOver (saveMetadataButton.getBounds(), wheelSize);
}

void BoxEditorControls::showBoxJson()
{
    if (boxObject() != nullptr)
        BoxEditorActions::showBoxAsJson (context, boxVar);
}

juce::Array<int> BoxEditorControls::parseChokeList (const juce::String& text)
{
    juce::StringArray tokens;
    tokens.addTokens (text, ",", "\"");
    juce::Array<int> numbers;
    for (const auto& token : tokens)
    {
        // The length is limited before the conversion, so a long run of digits cannot overflow.
        // Spaces are not digits and also rule a token out: "5,600,12a, 7,5" gives 5 and 5, as 600
        // is out of range, "12a" and " 7" are skipped and duplicates are kept.
        if (token.isEmpty() || ! token.containsOnly ("0123456789") || token.length() > 3)
            continue;
        const auto n = token.getIntValue();
        if (n >= 1 && n <= 512)
            numbers.add (n);
    }
    return numbers;
}

void BoxEditorControls::fillOutputCombo()
{
    outputSelect.list.clear();
    // The id is the pair's index from 0 while the label shows channel numbers from 1, so id 1
    // reads "3 / 4". Pairs the device lacks are marked with "!" but stay in the list, since a box
    // may already use one.
    for (int i = 0; i < 16; ++i)
        outputSelect.list.addItem (juce::String (2 * i + 1) + " / " + juce::String (2 * i + 2)
                                       + (outputAvailable (i) ? "" : " !"), i);
    // Clearing the list loses its items, so the current pair is selected again once they are back.
    outputSelect.setSelectedId (outputPair, false);
}

void BoxEditorControls::updateChartSpectrum()
{
    // The frames of a sample's spectrum the chart's largest transform reads; copying more changes nothing.
    constexpr int spectrumFrames = 2048;
    juce::AudioBuffer<float> start;
    double rate = 44100.0;
    {
        // Only the short copy is made under the lock; the chart does its work on `start` after the
        // release. If there is no voice, no valid buffer or no audio in it, `start` stays empty
        // and the chart is cleared.
        const juce::ScopedLock sl (context.sampleLock);
        const auto index = context.indexOfSampleVoice (boxNo);
        if (index >= 0)
        {
            const auto bufferIndex = context.voices[(size_t) index].bufferIndex;
            if (juce::isPositiveAndBelow (bufferIndex, (int) context.sampleStore.size()))
            {
                const auto& b = context.sampleStore[(size_t) bufferIndex].audio;
                const auto frames = juce::jmin (b.getNumSamples(), spectrumFrames);
                if (frames > 0 && b.getNumChannels() > 0)
                {
                    start.setSize (b.getNumChannels(), frames, false, false, true);
                    for (int ch = 0; ch < b.getNumChannels(); ++ch)
                        start.copyFrom (ch, 0, b, ch, 0, frames);
                    rate = context.sampleStore[(size_t) bufferIndex].sampleRate;
                }
            }
        }
    }
    if (start.getNumSamples() > 0)
        filtersChart.setSpectrum (start, rate);
    else
        filtersChart.clearSpectrum();
}

//==============================================================================
bool BoxEditorControls::boxHasVoice() const
{
    const juce::ScopedLock sl (context.sampleLock);
    return context.hasSampleVoice (boxNo);
}

bool BoxEditorControls::loadMissingAudio()
{
    // True means a load was requested and the wheel is showing; false means there is no box or its
    // voice already exists.
    if (boxObject() == nullptr || boxHasVoice())
        return false;
    // A file may take seconds to open and decode (a slow drive, a crafted stream): never here.
    requestRebuild (false);
    showLoadingAudio (true);
    return true;
}

void BoxEditorControls::showLoadingAudio (bool loading)
{
    loadingAudio = loading;
    // Centred on the waveform, where both editors draw it.
    constexpr int wheelSize = 48;
    // The width is at least 1 even before the component has been laid out: at width 20 the
    // subtraction alone would give -10.
    if (loading)
        loadingWheel.showOver (juce::Rectangle<int> (15, 69, juce::jmax (1, getWidth() - 30), 136), wheelSize);
    else
        loadingWheel.hide();
}

void BoxEditorControls::requestRebuild (bool forceReload)
{
    if (boxObject() == nullptr)
        return;
    // The copy belonging to the settings requested now is noted each time. After further changes
    // the list still names the earlier copies, which deleteOlderCacheCopies can then remove.
    noteCacheCopy();
    waitingForLoader = true;
    rebuilds.request (boxNo, boxVar, forceReload);
}

juce::File BoxEditorControls::cacheCopyOf (const juce::var& box) const
{
    auto* object = box.getDynamicObject();
    if (object == nullptr)
        return {};
    // Only a pitch or tempo change can call for a converted copy, so for other boxes the answer is
    // an empty File and no path is resolved.
    const auto request = ConversionRequest::fromBox (box);
    if (! (request.hasTranspose || request.hasTempoRatio))
        return {};
    const auto path = processor.getSampleLoader().boxTools.resolvePath (object->getProperty (IDs::filePath).toString());
    const SampleCache cache (context.appSettings.cacheFolder.getFullPathName());
    const auto plan = BoxLoadPlan::make (path, box);
    return plan.usesCacheCopy() ? cache.getSampleCacheFile (plan) : juce::File();
}

void BoxEditorControls::noteCacheCopy()
{
    const auto copy = cacheCopyOf (boxVar);
    if (copy != juce::File())
        shownCopies.addIfNotAlreadyThere (copy.getFullPathName());
}

void BoxEditorControls::deleteOlderCacheCopies()
{
    // Taking the list also empties it, so a copy is considered once; one that is kept now returns
    // to the list only when it is requested again.
    const auto copies = std::exchange (shownCopies, {});
    if (copies.isEmpty())
        return;

    // Boxes of one file and settings share a copy: the copies every box's settings ask for stay.
    juce::StringArray kept;
    for (int n = 1; n <= LaunchpadData::numBoxes; ++n)
    {
        const auto& box = context.getBoxVar (n);
        const int type = box[IDs::type];
        if (type == (int) LaunchpadData::BoxType::sample || type == (int) LaunchpadData::BoxType::loop)
            if (const auto copy = cacheCopyOf (box); copy != juce::File())
                kept.addIfNotAlreadyThere (copy.getFullPathName());
    }
    // The edited box is added separately because its object may no longer be part of the document,
    // for example after an undo, while the editor still shows it.
    if (const auto copy = cacheCopyOf (boxVar); copy != juce::File())
        kept.addIfNotAlreadyThere (copy.getFullPathName());

    const SampleCache cache (context.appSettings.cacheFolder.getFullPathName());
    for (const auto& copy : copies)
        if (! kept.contains (copy))
            cache.deleteCopy (juce::File (copy));
}

void BoxEditorControls::setSoundKnobsEnabled (bool fileLoaded)
{
    volumeKnob.setSwitchedOff (! fileLoaded, false);
    panKnob.setSwitchedOff (! fileLoaded, false);
    // Without a loaded file no sound knob offers a switch. Fine tune never does, as it follows the
    // transpose switch.
    for (auto* k : { &lowPassKnob, &highPassKnob, &tempoKnob, &transposeKnob, &fineTuneKnob })
        k->hasSwitch = fileLoaded && k != &fineTuneKnob;
    // A knob is on only when a file is loaded and its setting is on. `sound` itself is not
    // changed, so the stored switches show again once a file is there.
    lowPassKnob.setSwitchedOff (! fileLoaded || ! sound.lpfOn, false);
    highPassKnob.setSwitchedOff (! fileLoaded || ! sound.hpfOn, false);
    tempoKnob.setSwitchedOff (! fileLoaded || ! sound.tempoOn, false);
    transposeKnob.setSwitchedOff (! fileLoaded || ! sound.transposeOn, false);
    fineTuneKnob.setSwitchedOff (! fileLoaded || ! sound.transposeOn, false);
}

void BoxEditorControls::updateFileButtons()
{
    const bool exists = filePath.isNotEmpty() && juce::File::isAbsolutePath (filePath) && juce::File (filePath).existsAsFile();
    convertButton.setDisabled (! exists);
    openExternalButton.setDisabled (! exists);
    // Saving needs more than an existing file: the format must support metadata and no write may
    // be running. writeMetadata therefore calls this both when a write starts and when it ends.
    saveMetadataButton.setDisabled (savingMetadata || ! exists || ! supportsMetadata (juce::File (filePath)));
}
