/*
 * Shows one sample box for editing and plays it, turning edits of its sound into rebuilds of its
 * audio. updateFields loads a box into the controls and starts the timer; forgetBox stores what is
 * still unsaved and lets the box go. Work that takes time is never waited for: apply, file opening
 * and reload after a file change set flags, and timerCallback polls the loader and calls
 * finishOpen or finishRebuild when the result is there. The flag loaded guards this, since
 * callbacks and ticks can still come when no box is shown. Positions and lengths are in samples
 * and become seconds only when painted.
 */
#include "launchpad/SampleBoxEditor.h"

#include "engine/KrAudioProcessor.h"
#include "engine/LoopPlayerProcessor.h"
#include "engine/SamplePlayerProcessor.h"
#include "engine/ThumbnailCacheHolder.h"
#include "launchpad/LoopBoxTiming.h"
#include "launchpad/TimeText.h"
#include "model/Context.h"
#include "model/Events.h"
#include "model/Identifiers.h"
#include "model/LaunchpadData.h"
#include "samples/SampleLoader.h"
#include "tqgui/Fonts.h"
#include "tqgui/themes/Theme.h"
#include "tqgui/components/TqGraphics.h"

#include <cmath>

namespace
{
namespace Colours = BoxEditorColours;
const tq::Theme& themeOf (const KrAudioProcessor& p) { return boxEditorTheme (p); }
} // namespace

// Wires the buttons and fields to the methods below. Convert and clear are handed to the owner
// through onConvertToLoop and onClearBox, which may be unset, so each is tested before its call.
SampleBoxEditor::SampleBoxEditor (KrAudioProcessor& p)
    : BoxEditorControls (p, IDs::lastSample), sampleTools (p), boxTools (&p.getContext())
{
    setOpaque (true);
    setWantsKeyboardFocus (true);

    openFileButton.setTooltip ("Load sample file(s)");
    openFileButton.onClick = [this] { handleOpenBtn (false); };
    openFolderButton.setTooltip ("Load all samples from folder");
    openFolderButton.onClick = [this] { handleOpenBtn (true); };
    convertButton.setTooltip ("Convert to loop");
    convertButton.onClick = [this] { if (onConvertToLoop) onConvertToLoop(); };
    saveMetadataButton.onClick = [this] { saveMetadata (false); };
    clearBoxButton.onClick = [this]
    {
        askToClear ("Clear Sample Box", "Are you sure you want to clear this sample box?",
                    [this] { if (onClearBox) onClearBox (true); });
    };
    playButton.setTooltip ("Play sample");
    playButton.onClick = [this] { play(); };
    stopButton.setTooltip ("Stop sample");
    stopButton.onClick = [this] { stop(); };
    applyButton.onClick = [this] { applyFilters (true); };

    addAndMakeVisible (chokeField);
    chokeField.editor.setInputRestrictions (100, "0123456789,");
    // Typing only marks the list as edited; it is parsed when the focus leaves, so a half-typed
    // number is never stored. The loaded test below keeps a focus loss that comes after forgetBox
    // from committing to a box that is gone.
    chokeField.onTextChange = [this] (const juce::String&) { offBoxesEdited = true; };
    chokeField.onFocusLost = [this]
    {
        if (loaded)
            commitOffBoxes();
        offBoxesEdited = false;
    };

    const auto initCheck = [this] (tq::Button& b, const char* text, const char* tooltip)
    {
        addAndMakeVisible (b);
        b.setText (text);
        b.setTooltip (tooltip);
        b.hasIcon = true;
        b.activeIconNo = 22;
        b.inactiveIconNo = 23;
        b.updateIconPaths();
    };
    initCheck (velocityButton, "Enable Velocity", "Enable velocity sensitivity");
    velocityButton.setActive (true);
    velocityButton.onClick = [this] { toggleCheck (velocityButton, velocityEnabled, IDs::enableVel); };
    initCheck (offButton, "Stop on Note Off", "Play full sample or only while key is pressed");
    offButton.onClick = [this] { toggleCheck (offButton, stopOnNoteOff, IDs::off); };

    // A refused open (the loader busy) hides the spinner without ever delivering a result: the
    // operation ends there, so the file watch and the next open are not blocked by it.
    juce::Component::SafePointer<SampleBoxEditor> self (this);
    sampleTools.hideSpinner = [self, &p]
    {
        if (self != nullptr)
            self->openingFiles = self->openResultReady = false;
        p.hideSpinner();
    };
}

SampleBoxEditor::~SampleBoxEditor()
{
    // The callback uses members of this object, so no tick may come once their destruction begins.
    juce::Timer::stopTimer();
}

//==============================================================================
juce::AudioThumbnail* SampleBoxEditor::thumbnail() const
{
    return processor.getThumbnailCache().thumbnail.get();
}

// Falls back to 44100 until the player has a rate, because paint divides by the result to get
// seconds.
double SampleBoxEditor::sampleRate() const
{
    const auto rate = processor.getSamplePlayer().sampleRate;
    return rate > 0.0 ? rate : 44100.0;
}

// Hands the file's overview over to the thumbnail cache. A path that is not absolute becomes an
// empty File. thumbnailReady stays false for a missing file or one still being read; the first
// tick that finds the cache no longer reading sets it and repaints.
void SampleBoxEditor::giveThumbnailFile()
{
    auto& overviews = processor.getThumbnailCache();
    const juce::File file (juce::File::isAbsolutePath (filePath) ? filePath : juce::String());
    overviews.showFile (file);
    thumbnailReady = file.existsAsFile() && ! overviews.isReading();
}

// Returns milliseconds, or 0 when there is no such file. checkFile takes 0 as "nothing to compare
// with", so it must not be mistaken for a real time.
juce::int64 SampleBoxEditor::modificationTimeOf (const juce::String& path) const
{
    if (path.isEmpty() || ! juce::File::isAbsolutePath (path) || ! juce::File (path).existsAsFile())
        return 0;
    return juce::File (path).getLastModificationTime().toMilliseconds();
}

//==============================================================================
void SampleBoxEditor::updateFields (const juce::var& box, int newSlot, int page)
{
    // Cleared first and set again on the last line: while the controls are being filled they hold
    // a mixture of two boxes, and the handlers that test loaded must not act on it.
    loaded = false;
    slot = juce::jlimit (0, LaunchpadData::boxesPerPage - 1, newSlot);
    // An empty box gets an object of its own, so that later property writes have a target. That
    // object is not part of the project until something puts it there.
    boxVar = box.getDynamicObject() != nullptr ? box : juce::var (new juce::DynamicObject());

    colourCode = box[IDs::color];
    colourPicker.showPaletteColour (colourCode);
    outputPair = juce::jlimit (0, 15, (int) box[IDs::out]);
    outputSelect.setSelectedId (outputPair, false);

    // The page the box was pressed on, not the one the grid shows now: the user may have turned the
    // page since. The box's voice is found by its number, as the loader installs it.
    pageNo = juce::jlimit (0, LaunchpadData::numPages - 1, page);
    pageVar = context.project[IDs::pages][pageNo];
    const int id = LoopBoxTiming::intProperty (box, IDs::id, 0);
    // The box's own id wins when it is a valid grid number; otherwise the number follows from page
    // and slot. Every call to the player and the loader below uses boxNo, so it must be settled
    // before them.
    boxNo = LaunchpadData::isGridBox (id) ? id : LaunchpadData::boxNoAt (pageNo, slot);
    fillOutputCombo();

    // filePath holds the resolved path from here on, while the box itself keeps the form it was
    // saved in.
    filePath = boxTools.resolvePath (box[IDs::filePath].toString());
    const bool fileExists = filePath.isNotEmpty() && juce::File::isAbsolutePath (filePath) && juce::File (filePath).existsAsFile();
    updateFileButtons();
    giveThumbnailFile();
    pathField.editor.setText (filePath, false);

    nameField.editor.setText (box[IDs::name].toString(), false);
    juce::StringArray choke;
    if (const auto* list = box[IDs::choke].getArray())
        for (const auto& n : *list)
            choke.add (n.toString());
    // The false argument suppresses the change notification, so filling the field does not count
    // as an edit by the user.
    chokeField.editor.setText (choke.joinIntoString (","), false);
    offBoxesEdited = false;

    boxIcon = box[IDs::icon];
    iconPicker.clearSearch();
    iconPicker.showIcon (boxIcon);
    volume = LoopBoxTiming::intProperty (box, IDs::vol, 100);
    pan = LoopBoxTiming::intProperty (box, IDs::pan, 0);
    volumeKnob.setValue (volume, false);
    panKnob.setValue (pan, false);

    // Boxes without these properties count as velocity sensitive and as playing to their end after
    // note off.
    velocityEnabled = box.getProperty (IDs::enableVel, true);
    stopOnNoteOff = box.getProperty (IDs::off, false);
    velocityButton.setActive (velocityEnabled);
    offButton.setActive (stopOnNoteOff);
    instrumentSelect.setSelectedId (box[IDs::instrument]);
    keySelect.setSelectedId (box[IDs::key], false);

    templateVar = findTemplate();
    // The sound settings are read from the box once, then shown and copied to the template, so
    // that knobs, template and the sound member start out equal.
    sound = SoundSettings::fromBox (box);
    showSoundSettings (sound);
    writeSoundSettingsInto (templateObject(), sound);

    const auto* chokeList = box[IDs::choke].getArray();
    // A new array is built from the box's list instead of passing its var on, so the template and
    // the box do not share one list and a change to one leaves the other alone.
    fillTemplate (box[IDs::name].toString(), chokeList != nullptr ? juce::var (*chokeList) : juce::var (juce::Array<juce::var>()));

    auto& player = processor.getSamplePlayer();
    // A box shown again while its rebuild is still to come waits for it.
    waitingForLoader = rebuilds.isPending (boxNo);
    // These belong to the box shown before. Left set, the next finishRebuild would start this box
    // playing, or at the other one's position.
    playAfterApply = false;
    resumeRatio = 0.0;
    refreshThumbnail = false;
    shownCopies.clear();
    noteCacheCopy();
    if (filePath.isNotEmpty())
    {
        // A box without its audio waits for its load on the loader's worker (finishRebuild).
        loadMissingAudio();
        sampleLength = player.getSampleLength (boxNo);
        repaint();
    }
    else
    {
        boxObject()->setProperty (IDs::error, true);
        sampleLength = 0.0;
    }

    // Must follow the filling of sound and the controls, as it takes what is shown now for the
    // applied state. From here on a difference between sound and applied means a pending change.
    keepAppliedValues();
    changesPending = false;
    setApplyCancelEnabled (false);
    updateSpectrum();

    tickCount = 0;
    // The file's time now is the baseline for checkFile. With no file it is 0, which turns the
    // check off for this box.
    fileModifiedTime = fileExists ? modificationTimeOf (filePath) : 0;
    // The box may already be sounding, for instance started from the grid, so the buttons take
    // their state from the player and not from a default.
    playing = player.isSamplePlaying (boxNo);
    showPlaying (playing);
    playPosition = 0;
    waveformCacheInvalid = true;

    setFileControlsEnabled (fileExists);
    juce::Timer::startTimer (timerPeriodMs);
    loaded = true;
}

// Copies the current members into the template object, if there is one. Name and choke list come
// as arguments because no member holds them, so callers must bring the other members up to date
// first.
void SampleBoxEditor::fillTemplate (const juce::String& name, const juce::var& choke)
{
    auto* t = templateObject();
    if (t == nullptr)
        return;
    t->setProperty (IDs::name, name);
    t->setProperty (IDs::pan, pan);
    t->setProperty (IDs::vol, volume);
    t->setProperty (IDs::filePath, filePath);
    t->setProperty (IDs::icon, boxIcon);
    t->setProperty (IDs::color, colourCode);
    t->setProperty (IDs::out, outputPair);
    t->setProperty (IDs::enableVel, velocityEnabled);
    t->setProperty (IDs::off, stopOnNoteOff);
    t->setProperty (IDs::choke, choke);
}

void SampleBoxEditor::setFileControlsEnabled (bool fileLoaded)
{
    setSoundKnobsEnabled (fileLoaded);
    velocityButton.setDisabled (! fileLoaded);
    offButton.setDisabled (! fileLoaded);
    for (auto* k : { &volumeKnob, &panKnob, &lowPassKnob, &highPassKnob, &tempoKnob, &transposeKnob, &fineTuneKnob })
        k->repaint();
}

// Stores the choke list in the box and writes the parsed numbers back into the field, so the text
// shown is exactly what was stored. Clearing offBoxesEdited is left to the callers.
void SampleBoxEditor::commitOffBoxes()
{
    const auto numbers = parseChokeList (chokeField.getText());
    juce::StringArray texts;
    juce::Array<juce::var> list;
    for (auto n : numbers)
    {
        texts.add (juce::String (n));
        list.add (n);
    }
    chokeField.editor.setText (texts.joinIntoString (","), false);
    if (auto* b = boxObject())
        b->setProperty (IDs::choke, list);
}

// Lets go of the shown box. Pending edits are written while boxVar still refers to it; once it is
// reset at the end there is nothing left to write to.
void SampleBoxEditor::forgetBox()
{
    processor.getSamplePlayer().stopSampleNow (boxNo);
    if (offBoxesEdited)
    {
        commitOffBoxes();
        offBoxesEdited = false;
    }
    if (changesPending)
    {
        // No spinner here, as the user has already left the box. The rebuild this requests
        // outlives the editor's hold on the box and is carried out by later ticks.
        applyFilters (false);
        changesPending = false;
    }
    // Reset only after applyFilters, which can set both of the first two: a rebuild that ends
    // later must not start a box nobody is looking at.
    playAfterApply = false;
    resumeRatio = 0.0;
    refreshThumbnail = false;
    waitingForLoader = false;
    showLoadingAudio (false);
    deleteOlderCacheCopies();
    // With rebuilds outstanding the timer has to go on, since its ticks are what start them.
    // timerCallback then stops it itself once the list is empty and no box is loaded.
    if (rebuilds.isEmpty())
        juce::Timer::stopTimer();
    loaded = false;
    boxVar = juce::var();
}

//==============================================================================
void SampleBoxEditor::tempoSwitched()
{
    // Switching on takes the ratio from the knob again. The ratio is the inverse of the speed in
    // percent: 125 gives 100 / 125 = 0.8. Switching off leaves the last ratio stored.
    sound.tempoOn = ! tempoKnob.switchedOff;
    if (sound.tempoOn && tempoKnob.value > 0)
        sound.tempoRatio = 100.0 / tempoKnob.value;
    markChangePending();
}

// A speed of 200 gives the ratio 0.5, and 50 gives 2.0. A value of 0 or less leaves the ratio as
// it was and avoids the division by zero, yet still marks a change.
void SampleBoxEditor::tempoChanged (int value)
{
    if (value > 0)
        sound.tempoRatio = 100.0 / value;
    markChangePending();
}

// The inverse of tempoChanged: 0.8 comes back as 125, and 0.7 gives 142.857..., shown as 142. A
// ratio of 0 or less means no usable value and shows normal speed, 100.
int SampleBoxEditor::tempoKnobValue (double ratio) const
{
    // Truncated, but a ratio stored as 100 / v comes back as v: 100 / (100 / 133) is 132.99999...
    // A damaged ratio near 0 gives a speed beyond the int range: saturated, the knob clamps it.
    return ratio > 0.0 ? LoopBoxTiming::toInt (std::floor (100.0 / ratio + 1e-9)) : 100;
}

//==============================================================================
void SampleBoxEditor::play()
{
    auto& player = processor.getSamplePlayer();
    // Does nothing while the box already sounds or when its output pair is not available, so a
    // second press cannot restart it.
    if (! outputAvailable (outputPair) || player.isSamplePlaying (boxNo))
        return;
    if (changesPending)
    {
        // The voice is not playing: the rebuilt sample starts from its beginning, whatever an
        // earlier apply left behind.
        playAfterApply = true;
        resumeRatio = 0.0;
        applyFilters (true);
        return;
    }
    showPlaying (true);
    player.playSample (boxNo, 127, 0, 0, 0, false);
    playing = true;
}

// For a sounding box only the player is told; the buttons change when a tick sees that the voice
// has ended. If it ended already, no such change may follow, so the play button is brought back
// here.
void SampleBoxEditor::stop()
{
    auto& player = processor.getSamplePlayer();
    if (player.isSamplePlaying (boxNo))
        player.stopSample (boxNo);
    else
        showPlaying (false);
}

// Both buttons are laid out at the same spot, so exactly one may be visible.
void SampleBoxEditor::showPlaying (bool isPlaying)
{
    playButton.setVisible (! isPlaying);
    stopButton.setVisible (isPlaying);
}

// Stores the sound settings and asks for a rebuild of the box's audio. It returns before the audio
// is ready: the timer starts the rebuild when the loader is idle, and finishRebuild takes up the
// result.
void SampleBoxEditor::applyFilters (bool showSpinner)
{
    if (showSpinner)
    {
        processor.showSpinner ("Applying Filters", {});
        spinnerShown = true;
    }

    auto& player = processor.getSamplePlayer();
    if (player.isSamplePlaying (boxNo))
    {
        playAfterApply = true;
        const auto length = player.getSampleLength (boxNo);
        // Kept as a fraction because a new tempo changes the length. Stopped at sample 22050 of
        // 88200 the ratio is 0.25; if the rebuilt audio has 44100 samples, playing goes on at
        // 11025. An empty sample gives 0 and no division by zero.
        resumeRatio = length > 0.0 ? player.getSamplePosition (boxNo) / length : 0.0;
    }

    writeSoundSettings();
    requestRebuild (false);

    setApplyCancelEnabled (false);
    keepAppliedValues();
    changesPending = false;
    waveformCacheInvalid = true;
    // Without ticks the requested rebuild would never be polled, and the timer may have been
    // stopped since the last box was let go.
    if (! juce::Timer::isTimerRunning())
        juce::Timer::startTimer (timerPeriodMs);
}

void SampleBoxEditor::updateSpectrum()
{
    updateChartSpectrum();
}

//==============================================================================
void SampleBoxEditor::handleOpenBtn (bool folder)
{
    // Sounding samples are stopped even if the open is then refused because loops are running or
    // the host is playing.
    auto& player = processor.getSamplePlayer();
    player.stopAllSamples();
    const auto& loops = processor.getLoopPlayer();
    if (loops.running.load() || loops.hostPlaying.load())
        return;

    // Set before the open call, since a refusal clears both flags through hideSpinner. Setting
    // them afterwards would undo that and leave the editor waiting for a result that never comes.
    openingFiles = true;
    openResultReady = false;
    juce::Component::SafePointer<SampleBoxEditor> self (this);
    auto& loader = processor.getSampleLoader();
    // Only stores the result; the box is changed by finishOpen on a later tick. The editor may be
    // gone by the time the result arrives, hence the test of self before anything is touched.
    auto deliver = [self, &loader] (SampleFile file)
    {
        if (self == nullptr)
            return;
        self->skippedFiles = loader.getSkippedFiles();
        self->failedFiles = loader.getFailedFiles();
        self->openResult = std::move (file);
        self->openResultReady = true;
    };
    if (folder)
        sampleTools.openSampleDirectory (boxNo, [deliver] (SampleFile file, juce::Array<int>) { deliver (std::move (file)); });
    else
        sampleTools.openSampleFile (boxNo, deliver);
    if (! juce::Timer::isTimerRunning())
        juce::Timer::startTimer (timerPeriodMs);
}

// One or two names are listed, three or more are only counted. An empty list gives an empty text,
// which finishOpen takes as "no alert".
juce::String SampleBoxEditor::skippedFilesMessage (const juce::StringArray& names)
{
    if (names.isEmpty())
        return {};
    if (names.size() >= 3)
        return juce::String (names.size()) + " samples exceeded the 32-second limit and were skipped.";
    juce::String text ("The following samples exceeded the 32-second limit and were skipped:\n\n");
    for (const auto& name : names)
        text << "- " << name << "\n";
    return text;
}

void SampleBoxEditor::finishOpen()
{
    // Both flags fall first, so the operation counts as ended whichever way the rest goes and the
    // next tick does not come here again.
    openingFiles = openResultReady = false;

    // A cancelled chooser delivers the defaults: only a file that really loaded changes the box.
    const auto& sf = openResult;
    if (sf.ok && ! sf.failed && sf.path.isNotEmpty() && boxObject() != nullptr)
    {
        setBoxName (sf.label);
        filePath = LaunchpadData::localFilePath (sf.path);
        updateFileButtons();
        giveThumbnailFile();
        pathField.editor.setText (filePath, false);
        // The box stores the path in relative form, while filePath and the field keep the full one
        // that file access needs.
        boxObject()->setProperty (IDs::filePath, boxTools.makeRelativePath (filePath));
        boxObject()->setProperty (IDs::color, sf.color);
        boxObject()->setProperty (IDs::icon, sf.icon);
        colourCode = sf.color;
        boxIcon = sf.icon;
        colourPicker.showPaletteColour (colourCode);
        iconPicker.showIcon (boxIcon);
        sampleLength = sf.lengthInSamples;
        // A new file starts at full volume and centred instead of inheriting the old sample's mix.
        // The members are set before fillTemplate, which copies them.
        volume = 100;
        pan = 0;
        volumeKnob.setValue (volume, false);
        panKnob.setValue (pan, false);
        fillTemplate (sf.label.substring (0, 12), juce::Array<juce::var>());
        instrumentSelect.setSelectedId (boxVar[IDs::instrument]);
        keySelect.setSelectedId (boxVar[IDs::key], false);
        // The new file's own time: the next check must not take the change of file for an edit.
        fileModifiedTime = modificationTimeOf (filePath);
        tickCount = 0;
        waveformCacheInvalid = true;
        updatePage();
        notifyBoxesChanged();
        setFileControlsEnabled (true);
        updateSpectrum();
        repaint();
    }

    // From here on the steps also run for a cancelled or failed open. The spinner goes and the
    // loader is stopped before any alert is shown.
    context.modalBus.emit (ModalTypes::hideSpinner, {});
    processor.getSampleLoader().stopLoading();
    const auto message = skippedFilesMessage (skippedFiles);
    skippedFiles.clear();
    if (message.isNotEmpty() && processor.alert)
        processor.alert ("Samples Skipped", message);
    // A chosen file that does not load says which and why; the box keeps what it had.
    const auto failed = SampleLoader::failedFilesMessage (std::exchange (failedFiles, {}));
    if (failed.isNotEmpty() && processor.alert)
        processor.alert (SampleLoader::failedFilesTitle, failed);
}

// Notices that the sample's file was changed on disk and has the box loaded again. It stands back
// while a rebuild or an open is under way, as either may replace what it would compare.
void SampleBoxEditor::checkFile()
{
    if (! loaded || waitingForLoader || openingFiles || filePath.isEmpty())
        return;
    // Looks at the disk only on every fileCheckTicks-th tick, not on each one.
    if (++tickCount < fileCheckTicks)
        return;
    tickCount = 0;
    if (! juce::File::isAbsolutePath (filePath) || ! juce::File (filePath).existsAsFile())
        return;
    const auto t = modificationTimeOf (filePath);
    // Any difference counts, so a file replaced by an older one is reloaded too. Without a
    // baseline (0) nothing is.
    if (t == fileModifiedTime || fileModifiedTime <= 0)
        return;

    auto& loader = processor.getSampleLoader();
    loader.deleteBufferFile (boxNo);
    // Taken over at once, otherwise the next check would see the same change and ask for another
    // reload.
    fileModifiedTime = t;
    processor.showSpinner ("Reloading File", {});
    spinnerShown = true;
    // Tells finishRebuild that the picture of the waveform is out of date as well, which is not so
    // for a mere change of settings.
    refreshThumbnail = true;
    requestRebuild (true);
}

// Runs from the timer once the shown box's rebuild is no longer pending, and brings length,
// waveform, playback and chart in line with the new audio.
void SampleBoxEditor::finishRebuild()
{
    auto& player = processor.getSamplePlayer();
    waitingForLoader = false;
    if (loadingAudio)
    {
        showLoadingAudio (false);
        repaintPending = true;
    }
    // The rebuild built what was applied; a setting changed since stays pending.
    changesPending = sound != applied;
    sampleLength = player.getSampleLength (boxNo);

    if (refreshThumbnail)
    {
        refreshThumbnail = false;
        // The path is the same although its contents have changed, so the stored overviews are
        // dropped before the file is handed over again.
        processor.getThumbnailCache().forgetOverviews();
        giveThumbnailFile();
        waveformCacheInvalid = true;
        repaintPending = true;
    }
    if (playAfterApply)
    {
        playAfterApply = false;
        showPlaying (true);
        // The start is the kept fraction of the new length, so sampleLength must have been read
        // above. A voice that something else has started meanwhile is left to play on.
        if (! player.isSamplePlaying (boxNo))
            player.playSample (boxNo, 127, (int) std::lround (resumeRatio * sampleLength), 0, 0, false);
        playing = true;
        resumeRatio = 0.0;
    }
    updateSpectrum();
}

// Drives everything that is waited for. The order matters: playback state first, then opening and
// thumbnail, then rebuilds, and the repaint last, so that one tick paints once for all that
// changed in it.
void SampleBoxEditor::timerCallback()
{
    checkFile();

    auto& player = processor.getSamplePlayer();
    const bool p = player.isSamplePlaying (boxNo);
    // Catches starts and ends that did not come from this editor's buttons, including a sample
    // that simply ran out. The marker returns to the start when it ends.
    if (p != playing)
    {
        playing = p;
        showPlaying (p);
        if (! p)
        {
            playPosition = 0;
            repaintPending = true;
        }
    }
    if (playing)
    {
        playPosition = player.getSamplePosition (boxNo);
        repaintPending = true;
    }

    if (openingFiles)
    {
        if (! openResultReady)
        {
            auto& loader = processor.getSampleLoader();
            auto name = loader.getCurrentFileName();
            // Shortens long names for the spinner: 54 characters or more become the first 50 and
            // three dots, 53 in all, while a name of 53 stays whole.
            if (name.length() >= 54)
                name = name.substring (0, 50) + "...";
            processor.showSpinner (loader.getStatusText(), name);
        }
        else
        {
            finishOpen();
        }
    }

    if (! thumbnailReady)
        if (! processor.getThumbnailCache().isReading())
        {
            thumbnailReady = true;
            repaintPending = true;
            waveformCacheInvalid = true;
        }

    // Rebuilds start one by one as the loader becomes idle; the shown box's own ends here.
    rebuilds.poll();
    // The poll has to come first, since it is what takes finished entries off the list. Tested
    // without loaded, a box already let go would be finished.
    if (waitingForLoader && loaded && ! rebuilds.isPending (boxNo))
        finishRebuild();
    // The spinner stays until every queued rebuild is done, not just the shown box's. The timer
    // ends only when no box is shown either, because a shown box still needs its file check and
    // position.
    if (rebuilds.isEmpty())
    {
        if (spinnerShown)
        {
            spinnerShown = false;
            processor.hideSpinner();
        }
        if (! loaded)
            juce::Timer::stopTimer();
    }

    if (repaintPending && loaded)
        repaint();
    repaintPending = false;
}

//==============================================================================
void SampleBoxEditor::paint (juce::Graphics& g)
{
    const auto& theme = themeOf (processor);
    const auto width = (float) getWidth();
    g.fillAll (theme.colors[Colours::background]);
    TqGraphics::drawRoundedBox (g, 0.0f, 30.0f, width, (float) getHeight() - 43.0f, 6.0f, 1.0f,
                                theme.colors[Colours::frameFill], theme.colors[Colours::frameBorder]);

    g.setColour (theme.colors[Colours::label]);
    g.setFont (theme.regularFont.withHeight (theme.fontSize1));
    g.drawText ("Box ID: " + juce::String (boxNo), 10, 584, getWidth(), 30, juce::Justification::centredLeft, true);
    const struct { const char* text; int x, y, w; } labels[] = {
        { "Name: ", 15, 235, 70 },      { "Icon:", 15, 263, 100 },    { "Color:", 15, 291, 100 },
        { "Outputs:", 15, 319, 100 },   { "Instr. type:", 15, 347, 100 }, { "Choke samples:", 15, 375, 90 },
        { "Key:", 272, 319, 110 },
    };
    for (const auto& l : labels)
        g.drawText (l.text, l.x, l.y, l.w, 25, juce::Justification::centredLeft, true);

    // The cached waveform image has the old theme's colours in it, so a change of theme makes it
    // stale.
    if (theme.id != lastThemeId)
    {
        lastThemeId = theme.id;
        waveformCacheInvalid = true;
    }

    const auto area = getWaveformArea().toFloat();
    if (playing)
    {
        // While playing the editor repaints every tick: the waveform comes from an image at the
        // display's physical size instead of from the thumbnail.
        const auto scale = juce::jmax (1.0f, g.getInternalContext().getPhysicalPixelScaleFactor());
        const auto w = juce::jmax (1, juce::roundToInt (area.getWidth() * scale));
        const auto h = juce::jmax (1, juce::roundToInt (area.getHeight() * scale));
        // Redrawn only when the size in physical pixels changed or the content was marked stale;
        // all other frames just copy the image.
        if (! waveformCache.isValid() || waveformCache.getWidth() != w || waveformCache.getHeight() != h || waveformCacheInvalid)
        {
            waveformCache = juce::Image (juce::Image::ARGB, w, h, true);
            juce::Graphics cg (waveformCache);
            // The factor comes from the rounded pixel size, not from scale, so the drawing fills
            // the image exactly. An area 400 wide at scale 1.5 gives 600 pixels and a factor of
            // 1.5.
            cg.addTransform (juce::AffineTransform::scale ((float) w / area.getWidth(), (float) h / area.getHeight()));
            paintWaveform (cg, { 0.0f, 0.0f, area.getWidth(), area.getHeight() });
            waveformCacheInvalid = false;
            ++waveformCacheRedraws;
        }
        g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
        g.drawImage (waveformCache, area);
    }
    else
    {
        paintWaveform (g, area);
    }
    // Drawn after the waveform and never into the cached image, as it moves with each tick.
    paintPositionMarker (g, area);

    g.setColour (theme.colors[Colours::label].withMultipliedAlpha (0.6f));
    g.setFont (tq::Fonts::digitalDream().withHeight (10.0f));
    const auto rate = sampleRate();
    // Samples divided by the rate give seconds: position 66150 at 44100 is 1.5 s. The total length
    // is drawn in the same strip, aligned to the right.
    g.drawText (formatTime (playPosition / rate), 19, 188, 100, 20, juce::Justification::centredLeft, false);
    g.drawText (formatTime (sampleLength > 0.0 ? sampleLength / rate : 0.0), 19, 188, getWidth() - 38, 20,
                juce::Justification::centredRight, false);
}

// Draws in whatever coordinates area has: the editor's own when stopped, or starting at 0, 0 for
// the cached image. While the overview is still being read and has no channels, the text is left
// out, so a loading file is not reported as absent.
void SampleBoxEditor::paintWaveform (juce::Graphics& g, juce::Rectangle<float> area)
{
    const auto& theme = themeOf (processor);
    g.setColour (theme.colors[Colours::waveformBackground]);
    g.fillRect (area);
    g.setColour (theme.colors[Colours::waveform]);
    auto* t = thumbnail();
    if (t != nullptr && t->getNumChannels() > 0)
        t->drawChannels (g, area.toNearestInt(), 0.0, t->getTotalLength(), 1.0f);
    else if (! processor.getThumbnailCache().isReading())
        g.drawText ("No File Loaded", area, juce::Justification::centred, false);

    for (int i = 0; i <= 8; ++i)
    {
        g.setColour (theme.colors[Colours::waveformGrid].withMultipliedAlpha (i % 2 == 0 ? 0.5f : 1.0f));
        const auto y = area.getY() + 0.5f + 17.0f * (float) i;
        g.drawLine (area.getX(), y, area.getRight(), y, 0.25f);
    }
}

void SampleBoxEditor::paintPositionMarker (juce::Graphics& g, juce::Rectangle<float> area)
{
    auto* t = thumbnail();
    // Written as a negated comparison so that a length that is not a number is turned away too,
    // before the division below.
    if (t == nullptr || t->getNumChannels() < 1 || ! (sampleLength > 0.0))
        return;
    g.setColour (themeOf (processor).colors[Colours::marker]);
    // Position 11025 of 44100 puts the marker a quarter of the way across. The limit of 1.0 keeps
    // it inside when the position runs past a length that has just become shorter.
    const auto x = area.getX() + (float) juce::jmin (playPosition / sampleLength, 1.0) * area.getWidth();
    const auto y = area.getBottom() - 1.0f;
    juce::Path triangle;
    triangle.addTriangle (x, y, x + 3.0f, y + 6.0f, x - 3.0f, y + 6.0f);
    g.fillPath (triangle);
    g.drawLine (x, y + 2.5f, x, area.getY(), 1.0f);
}

// The heading lies within the bounds of soundPanel, a child that would cover it if it were drawn
// in paint.
void SampleBoxEditor::paintOverChildren (juce::Graphics& g)
{
    const auto& theme = themeOf (processor);
    g.setColour (theme.colors[Colours::heading]);
    g.setFont (theme.boldFont.withHeight (16.0f));
    g.drawText ("D S P", 200, 480, 60, 25, juce::Justification::centred, true);
}

// A click in the waveform plays from that point. It uses the audio as last built, without applying
// pending changes; the buttons follow on the next tick. The right and bottom edges count as
// outside.
void SampleBoxEditor::mouseDown (const juce::MouseEvent& e)
{
    const auto area = getWaveformArea();
    const auto x = e.position.x, y = e.position.y;
    if (x < (float) area.getX() || x >= (float) area.getRight() || y < (float) area.getY() || y >= (float) area.getBottom()
        || ! (sampleLength > 0.0))
        return;
    // A click a quarter of the way across a sample of 88200 starts it at 22050.
    const auto t = juce::jlimit (0.0, 1.0, (double) (x - (float) area.getX()) / area.getWidth());
    auto& player = processor.getSamplePlayer();
    player.stopSample (boxNo);
    player.playSample (boxNo, 127, (int) std::lround (t * sampleLength), 0, 0, false);
}

// Nearly all positions are fixed; only the buttons at the top right follow the width. Each
// control's style is brought up to date before it is measured, since its height comes from the
// style.
void SampleBoxEditor::resized()
{
    const auto w = getWidth();
    const auto buttonHeight = [] (tq::Button& b)
    {
        b.updateStyle();
        const auto& s = b.getStyle();
        return (int) std::ceil (s.height + 2.0f * s.marginY);
    };
    const auto H = buttonHeight (openFileButton);
    const auto place = [] (juce::Component& c, int x, int y, int width, int height) { c.setBounds (x, y, width, height); };
    const auto contentWidth = [] (tq::ButtonBase& b) { return (int) std::ceil (b.getContentWidth()); };

    tq::Button* top[] = { &openFileButton, &openFolderButton, &convertButton, &openExternalButton, &saveMetadataButton };
    for (int i = 0; i < 5; ++i)
        place (*top[i], 28 * i, 0, contentWidth (*top[i]), H);
    // Four buttons from w - 140 in steps of 28 end just before the clear button at w - 28, so the
    // five form one row against the right edge.
    for (int i = 0; i < 4; ++i)
        place (debugButtons[i], w - 140 + 28 * i, 0, contentWidth (debugButtons[i]), H);
    place (clearBoxButton, w - 28, 0, contentWidth (clearBoxButton), H);
    place (playButton, 10, 40, contentWidth (playButton), buttonHeight (playButton));
    place (stopButton, 10, 40, contentWidth (stopButton), buttonHeight (stopButton));

    const auto fieldHeight = [] (tq::TextField& f) { f.updateStyle (false); return (int) std::ceil (f.getStyle().height); };
    // A select without a style yet gets a height of 22, so it can still be laid out.
    const auto selectHeight = [] (const tq::SelectStyle* s) { return s != nullptr ? (int) std::ceil (s->height) : 22; };
    outputSelect.updateStyle();
    keySelect.updateStyle();
    place (pathField, 40, 40, 415, fieldHeight (pathField));
    place (nameField, 110, 237, 150, fieldHeight (nameField));
    iconPicker.updateStyle();
    place (iconPicker, 110, 265, 150, iconPicker.pickerStyle != nullptr ? (int) std::ceil (iconPicker.pickerStyle->height) : 22);
    colourPicker.updateStyle();
    place (colourPicker, 110, 293, 150, colourPicker.pickerStyle != nullptr ? (int) std::ceil (colourPicker.pickerStyle->height) : 22);
    place (outputSelect, 110, 321, 150, selectHeight (outputSelect.selectStyle));
    place (keySelect, 382, 321, 60, selectHeight (keySelect.selectStyle));
    instrumentSelect.updateStyle();
    place (instrumentSelect, 110, 349, 150,
           instrumentSelect.selectStyle != nullptr ? (int) std::ceil (instrumentSelect.selectStyle->height) : 22);
    place (chokeField, 110, 377, 150, fieldHeight (chokeField));
    const auto checkHeight = buttonHeight (velocityButton);
    place (velocityButton, 110, 410, 110, checkHeight);
    // Sits 4 pixels below the velocity button, whose top is at 410.
    place (offButton, 110, 414 + checkHeight, 130, buttonHeight (offButton));

    const auto K = volumeKnob.getKnobSize();
    place (volumeKnob, 290, 234, K, K);
    place (panKnob, 360, 234, K, K);
    place (soundPanel, 25, 470, 412, 110);
    place (cancelButton, 320, 480, 50, buttonHeight (cancelButton));
    place (applyButton, 375, 480, 50, buttonHeight (applyButton));
    tq::Knob* soundKnobs[] = { &lowPassKnob, &highPassKnob, &tempoKnob, &transposeKnob, &fineTuneKnob };
    // Five knobs, 80 apart, with left edges at 40, 120, 200, 280 and 360, all within soundPanel.
    for (int i = 0; i < 5; ++i)
        place (*soundKnobs[i], 40 + 80 * i, 510, K, K);
    place (filtersChart, 36, 481, 149, 20);
    // The waveform area may have changed along with the layout, so the cached image is not relied
    // on.
    waveformCacheInvalid = true;
}
