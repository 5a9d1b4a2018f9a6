// The loop box editor with a box: showing it, loading loop files into it, playing it (at once, or
// on the next bar line while the loop player runs), seeking, and the 66 ms timer that follows the
// voice, the loop file on disk, the loader's results and the end of conversions.

#include "launchpad/LoopBoxEditor.h"
#include "engine/KrAudioProcessor.h"
#include "engine/LoopPlayerProcessor.h"
#include "engine/SamplePlayerProcessor.h"
#include "engine/ThumbnailCacheHolder.h"
#include "launchpad/LoopBoxTiming.h"
#include "model/Context.h"
#include "model/Identifiers.h"
#include "samples/SampleLoader.h"

#include <cmath>

namespace
{
juce::int64 lastWriteTime (const juce::String& path)
{
    const juce::File file (path);
    if (path.isEmpty() || ! juce::File::isAbsolutePath (path) || ! file.existsAsFile())
        return 0;
    return juce::jmax ((juce::int64) 0, file.getLastModificationTime().toMilliseconds());
}

bool isExistingFile (const juce::String& path)
{
    return path.isNotEmpty() && juce::File::isAbsolutePath (path) && juce::File (path).existsAsFile();
}
} // namespace

//==============================================================================
void LoopBoxEditor::updateFields (const juce::var& box, int boxSlot, int page)
{
    loaded = false;
    bufferDuration = 0.0;
    setAutoBpmMode (0);
    auto& settings = context.settings;
    settings.setProperty (IDs::lastBoxNo, boxSlot, nullptr);

    boxVar = box;
    colourCode = LoopBoxTiming::intProperty (box, IDs::color, 0);
    colourPicker.showPaletteColour (colourCode);
    outputPair = LoopBoxTiming::intProperty (box, IDs::out, 0);
    loop = (bool) box.getProperty (IDs::loop, true);
    loopCheckbox.setActive (loop);
    bpm = (double) box.getProperty (IDs::bpm, 100);
    obpm = (double) box.getProperty (IDs::obpm, bpm);
    boxNo = LoopBoxTiming::intProperty (box, IDs::id, 0);
    // Nothing of the box shown before acts on this one; a box shown again while its own conversion
    // is still to come waits for it.
    waitingForLoader = rebuilds.isPending (boxNo);
    resumeAfterConversion = false;
    resumePosition = 0.0;
    reloadPending = false;
    pageNo = juce::jlimit (0, 7, page);
    slot = juce::jlimit (0, 63, boxSlot);
    pageVar = context.project[IDs::pages][pageNo];
    wasPlaying = false;

    fillOutputCombo();

    auto& loader = processor.getSampleLoader();
    const auto storedPath = box.getProperty (IDs::filePath, "").toString();
    filePath = loader.boxTools.resolvePath (storedPath);
    const bool exists = isExistingFile (filePath);
    updateFileButtons();
    pathField.editor.setText (filePath, false);

    const auto name = box.getProperty (IDs::name, "").toString();
    nameField.editor.setText (name, false);
    length = LoopBoxTiming::intProperty (box, IDs::length, 0);
    iconPicker.clearSearch();
    boxIcon = LoopBoxTiming::intProperty (box, IDs::icon, 0);
    iconPicker.showIcon (boxIcon);
    volume = LoopBoxTiming::intProperty (box, IDs::vol, 0);
    volumeKnob.setValue (volume, false);
    pan = LoopBoxTiming::intProperty (box, IDs::pan, 0);
    group = LoopBoxTiming::intProperty (box, IDs::group, 1);
    groupCombo.setSelectedId (group, false);
    timeSigNumerator = LoopBoxTiming::numeratorOr4 (settings.getProperty (IDs::timeSigNumerator));
    panKnob.setValue (pan, false);
    bpmField.editor.setText (juce::String (LoopBoxTiming::toInt (obpm)), false);
    const int instrument = LoopBoxTiming::intProperty (box, IDs::instrument, 0);
    instrumentSelect.setSelectedId (instrument);
    const int key = LoopBoxTiming::intProperty (box, IDs::key, 0);
    keySelect.setSelectedId (key, false);

    templateVar = findTemplate();
    writeTemplate (IDs::name, name);
    writeTemplate (IDs::pan, pan);
    writeTemplate (IDs::vol, volume);
    writeTemplate (IDs::filePath, storedPath);
    writeTemplate (IDs::icon, boxIcon);
    writeTemplate (IDs::color, colourCode);
    writeTemplate (IDs::out, outputPair);
    writeTemplate (IDs::loop, loop);
    writeTemplate (IDs::length, length);
    writeTemplate (IDs::group, group);
    writeTemplate (IDs::bpm, LoopBoxTiming::toInt (bpm));
    writeTemplate (IDs::obpm, obpm);
    writeTemplate (IDs::instrument, instrument);
    writeTemplate (IDs::key, key);

    readEffects (box);

    auto& player = processor.getSamplePlayer();
    auto& overviews = processor.getThumbnailCache();
    if (filePath.isNotEmpty())
    {
        if (! exists)
        {
            overviews.clearShown();
            thumbnailLoaded = false;
        }
        else
        {
            // The file's own length was read with its audio, on the loader's worker; a box still
            // without its audio has it loaded there and learns it then (finishConversion).
            fileDuration = player.getSourceDuration (boxNo);
            if (loadMissingAudio())
                conversionPending = true;
        }
        // The error mark follows whether the box has its audio now (a box waiting for the loader
        // is marked by its load).
        const bool marked = (bool) box.getProperty (IDs::error, false);
        const bool hasVoice = boxHasVoice();
        if (auto* b = boxObject(); b != nullptr && ! waitingForLoader)
        {
            if (marked && hasVoice)
                b->removeProperty (IDs::error);
            else if (! marked && ! hasVoice)
                b->setProperty (IDs::error, true);
        }
        if (hasVoice)
        {
            lengthInSamples = player.getSampleLength (boxNo);
            bufferDuration = player.getSampleDuration (boxNo);
        }
    }
    else
    {
        if (auto* b = boxObject())
            b->setProperty (IDs::error, true);
        expectedDuration = 0.0;
        overviews.clearShown();
        thumbnailLoaded = false;
    }

    durationCombo.setSelectedId (length, false);
    loadThumbnail (exists ? filePath : juce::String());
    keepAppliedValues();
    changesPending = false;
    setApplyCancelEnabled (false);
    loader.clearCacheFiles();
    shownCopies.clear();
    noteCacheCopy();
    updateChartSpectrum();

    reloadTick = 0;
    fileModTime = exists ? lastWriteTime (filePath) : 0;

    setControlsEnabled (exists);
    startTimer (timerIntervalMs);
    computeLoopTiming();
    if (! exists || ! (bufferDuration > 0.0))
    {
        // No audio to time: nothing to draw a grid over or to seek in.
        expectedDuration = 0.0;
        playbackLength = 0.0;
    }
    loaded = true;
    repaint();
}

void LoopBoxEditor::forgetBox()
{
    if (changesPending)
        applyFilters (false);
    resumeAfterConversion = false;
    resumePosition = 0.0;
    reloadPending = false;
    waitingForLoader = false;
    showLoadingAudio (false);
    deleteOlderCacheCopies();
    loaded = false;
    boxVar = juce::var();
    if (waitingForBar)
        cancelBarWait();
    if (! conversionPending)
        stopTimer();
}

void LoopBoxEditor::loadThumbnail (const juce::String& path)
{
    auto& overviews = processor.getThumbnailCache();
    if (path.isNotEmpty() && isExistingFile (path))
    {
        overviews.showFile (juce::File (path));
        thumbnailLoaded = ! overviews.isReading();
    }
    else
    {
        overviews.clearShown();
        thumbnailLoaded = true;
    }
    waveformDirty = true;
}

//==============================================================================
void LoopBoxEditor::handleOpenBtn (bool folder)
{
    wasPlaying = playing;
    processor.getSamplePlayer().stopAllSamples();
    if (processor.getLoopPlayer().hostPlaying.load())
        return;

    loading = true;
    loadDone = false;
    auto done = [this] (SampleFile file)
    {
        skippedFiles = processor.getSampleLoader().getSkippedFiles();
        failedFiles = processor.getSampleLoader().getFailedFiles();
        loadedFile = std::move (file);
        loadDone = true;
        changesPending = false;
    };
    if (folder)
        tools.openLoopDirectory (boxNo, done);
    else
        tools.openLoopFile (boxNo, done);
}

void LoopBoxEditor::applyLoadedFile (const SampleFile& file)
{
    if (! file.ok || file.failed)
        return;

    filePath = file.path;
    updateFileButtons();

    lengthInSamples = file.lengthInSamples;
    bufferDuration = file.duration;
    fileDuration = file.duration;
    const auto name = file.label;
    bpm = file.bpm;
    initialBpm = file.bpm;
    obpm = file.obpm;
    writeTemplate (IDs::bpm, LoopBoxTiming::toInt (bpm));

    length = file.length;
    group = file.group;
    boxIcon = file.icon;
    colourCode = file.color;
    colourPicker.showPaletteColour (colourCode);
    setBoxName (name);
    pathField.editor.setText (filePath, false);
    iconPicker.showIcon (boxIcon);
    groupCombo.setSelectedId (group, false);
    bpmField.editor.setText (juce::String (LoopBoxTiming::toInt (bpm)), false);
    durationCombo.setSelectedId (length, false);

    volume = 100;
    pan = 0;
    volumeKnob.setValue (volume, false);
    panKnob.setValue (pan, false);

    writeTemplate (IDs::filePath, filePath);
    writeTemplate (IDs::name, name.substring (0, 12));
    writeTemplate (IDs::icon, boxIcon);
    writeTemplate (IDs::color, colourCode);
    writeTemplate (IDs::group, group);
    writeTemplate (IDs::bpm, LoopBoxTiming::toInt (bpm));
    writeTemplate (IDs::obpm, obpm);
    writeTemplate (IDs::length, length);
    writeTemplate (IDs::vol, volume);
    writeTemplate (IDs::pan, pan);
    instrumentSelect.setSelectedId (LoopBoxTiming::intProperty (boxVar, IDs::instrument, 0));
    keySelect.setSelectedId (LoopBoxTiming::intProperty (boxVar, IDs::key, 0), false);

    resetEffects();

    // A loop recorded at another tempo than the project's is stretched to it right away.
    const auto& settings = context.settings;
    const int fileTempo = LoopBoxTiming::toInt (obpm);
    const int project = LoopBoxTiming::toInt ((double) settings.getProperty (IDs::bpm, 100));
    if ((bool) settings.getProperty (IDs::autoConvertTempo, true) && fileTempo > 0 && project > 0 && project != fileTempo)
    {
        bpm = project;
        sound.tempoRatio = obpm / project;
        sound.tempoOn = true;
        writeBoth (IDs::tempoRatio, sound.tempoRatio);
        writeBoth (IDs::bpm, project);
        tempoKnob.setValue (project, false);
        tempoKnob.setSwitchedOff (false, false);
        changesPending = false;
        keepAppliedValues();
        startConversion (false);
    }

    computeLoopTiming();
    updatePage();
    setControlsEnabled (true);
    repaint();
    if (wasPlaying)
    {
        if (waitingForLoader)
        {
            // The loop restarts from its beginning once the stretched audio is in place.
            resumeAfterConversion = true;
            resumePosition = 0.0;
        }
        else
        {
            playLoop();
        }
    }
}

juce::String LoopBoxEditor::skippedFilesMessage (const juce::StringArray& files)
{
    if (files.isEmpty())
        return {};
    if (files.size() >= 3)
        return juce::String (files.size()) + " loops exceeded the 32-second limit and were skipped.";
    juce::String message ("The following loops exceeded the 32-second limit and were skipped:\n\n");
    for (const auto& f : files)
        message << "- " << f << "\n";
    return message;
}

void LoopBoxEditor::reportSkippedFiles()
{
    if (! skippedFiles.isEmpty() && processor.alert)
        processor.alert ("Loops Skipped", skippedFilesMessage (skippedFiles));
    skippedFiles.clear();
    // A chosen file that does not load says which and why; the box keeps what it had.
    const auto failed = SampleLoader::failedFilesMessage (std::exchange (failedFiles, {}));
    if (failed.isNotEmpty() && processor.alert)
        processor.alert (SampleLoader::failedFilesTitle, failed);
}

//==============================================================================
bool LoopBoxEditor::loopPlayerRunning() const
{
    auto& loopPlayer = processor.getLoopPlayer();
    return loopPlayer.running.load() || loopPlayer.hostPlaying.load();
}

bool LoopBoxEditor::readLoopPlayerBar (double& bar) const
{
    auto& loopPlayer = processor.getLoopPlayer();
    // The beat position and the bar size belong to the audio thread, which holds the timeline
    // lock while it moves them: they are read only when the lock is free this instant.
    const juce::ScopedTryLock lock (context.timelineLock);
    if (! lock.isLocked())
        return false;
    const double beatsPerBar = loopPlayer.beatsPerBar;
    const double position = loopPlayer.nextFrameBeat;
    if (! (beatsPerBar > 0.0) || ! std::isfinite (position))
        return false;
    bar = std::floor (position / beatsPerBar);
    return true;
}

void LoopBoxEditor::playLoop()
{
    if (changesPending)
    {
        resumeAfterConversion = true;
        applyFilters (true);
        return;
    }

    if (loopPlayerRunning())
    {
        double bar = -1.0;
        waitBarKnown = readLoopPlayerBar (bar);
        waitBar = bar;
        waitingForBar = true;
        blinkOn = true;
        blinkCount = 0;
        playButton.setAlpha (1.0f);
        playButton.setVisible (true);
        stopButton.setVisible (false);
        return;
    }
    startLoop();
}

void LoopBoxEditor::startLoop()
{
    const int end = LoopBoxTiming::cutEnd (lengthMatches, expectedDuration, bufferDuration, lengthInSamples);
    playing = processor.getSamplePlayer().playSample (boxNo, 127, 0, end, 0, loop);
    if (playing)
    {
        playButton.setVisible (false);
        stopButton.setVisible (true);
    }
}

void LoopBoxEditor::cancelBarWait()
{
    waitingForBar = false;
    blinkOn = false;
    blinkCount = 0;
    playButton.setAlpha (1.0f);
}

void LoopBoxEditor::startAtBar()
{
    // The loop player places the voice at the bar's phase: the loop starts in time even when this
    // tick comes a little after the bar line.
    processor.getLoopPlayer().updateLoopLength (boxNo, length, group, loop);
    playing = true;
    playButton.setVisible (false);
    stopButton.setVisible (true);
}

void LoopBoxEditor::stopLoop()
{
    if (waitingForBar)
    {
        cancelBarWait();
        playButton.setVisible (true);
        stopButton.setVisible (false);
        return;
    }
    if (loopPlayerRunning())
        processor.getLoopPlayer().resetGroupSlot (group);
    processor.getSamplePlayer().stopSample (boxNo);
}

void LoopBoxEditor::mouseDown (const juce::MouseEvent& e)
{
    const int x = e.x, y = e.y;
    if (x < 15 || x >= getWidth() - 15 || y < waveTop || y >= waveTop + waveHeight)
        return;
    if (loopPlayerRunning() || ! (playbackLength > 0.0))
        return;
    const double p = (double) (x - 15) / (double) juce::jmax (1, getWidth() - 30);
    auto& player = processor.getSamplePlayer();
    player.stopSample (boxNo);
    player.playSample (boxNo, 127, LoopBoxTiming::seekSample (p, playbackLength), 0, 0, loop);
}

//==============================================================================
void LoopBoxEditor::timerCallback()
{
    auto& loader = processor.getSampleLoader();
    auto& player = processor.getSamplePlayer();
    auto& overviews = processor.getThumbnailCache();

    // 1. The start waiting for the next bar line.
    if (waitingForBar)
    {
        double bar = waitBar;
        bool barLine = false;
        if (loopPlayerRunning() && readLoopPlayerBar (bar))
        {
            // A bar the press could not read is the one the first read finds: the loop waits for
            // the line after it, never starting mid-bar.
            barLine = waitBarKnown && bar != waitBar;
            if (! waitBarKnown)
            {
                waitBar = bar;
                waitBarKnown = true;
            }
        }
        if (! loopPlayerRunning())
        {
            cancelBarWait();
            startLoop();
        }
        else if (barLine)
        {
            cancelBarWait();
            startAtBar();
        }
        else if (++blinkCount >= 2)
        {
            blinkCount = 0;
            playButton.setAlpha (blinkOn ? 0.2f : 1.0f);
            blinkOn = ! blinkOn;
        }
    }

    // 2. The loop file on disk, about once a second.
    if (loaded && ! waitingForLoader && ! loading && filePath.isNotEmpty() && ++reloadTick >= reloadCheckTicks)
    {
        reloadTick = 0;
        if (isExistingFile (filePath))
        {
            const auto modified = lastWriteTime (filePath);
            if (modified != fileModTime && fileModTime > 0)
            {
                loader.deleteBufferFile (boxNo);
                fileModTime = modified;
                processor.showSpinner ("Reloading File", "");
                reloadPending = true;
                startConversion (true);
            }
        }
    }

    // 3. The voice.
    thumbnailHasData = overviews.thumbnail->getNumChannels() > 0;
    const bool nowPlaying = player.isSamplePlaying (boxNo);
    if (nowPlaying != playing)
    {
        playing = nowPlaying;
        playButton.setVisible (! playing);
        stopButton.setVisible (playing);
        if (! playing)
            playPosition = 0;
        repaintRequested = true;
    }
    if (playing)
    {
        playPosition = (juce::uint32) juce::jmax (0, player.getSamplePosition (boxNo));
        repaintRequested = true;
    }

    // 4. The result of a file chooser load.
    if (loading)
    {
        if (loadDone)
        {
            loading = false;
            loadDone = false;
            // The finished job's thread is joined first: stopping it after the file is applied
            // would cancel the tempo conversion that applying may start.
            loader.stopLoading();
            processor.hideSpinner();
            applyLoadedFile (loadedFile);
            loadThumbnail (filePath);
            reportSkippedFiles();
        }
        else if (loader.busy)
        {
            processor.showLoaderSpinner();
        }
    }

    // 5. The waveform overview finished reading its file.
    if (! thumbnailLoaded && ! overviews.isReading())
    {
        thumbnailLoaded = true;
        waveformDirty = true;
        repaintRequested = true;
    }

    // 6. Conversions start one by one as the loader becomes idle; the shown box's own ends here.
    if (conversionPending)
    {
        rebuilds.poll();
        if (waitingForLoader && loaded && ! rebuilds.isPending (boxNo))
            finishConversion();
        if (rebuilds.isEmpty())
            endConversions();
    }

    // 7.
    if (repaintRequested)
    {
        repaintRequested = false;
        if (waveformDirty)
            repaint();
        else
            repaint (waveformArea().expanded (4, 8));
    }
}

void LoopBoxEditor::finishConversion()
{
    auto& player = processor.getSamplePlayer();
    waitingForLoader = false;
    if (reloadPending)
    {
        reloadPending = false;
        processor.getThumbnailCache().forgetOverviews();
        loadThumbnail (filePath);
        thumbnailLoaded = false;
        waveformDirty = true;
    }

    // The conversion built what was applied; a setting changed since stays pending.
    changesPending = sound != applied;

    const double newLength = player.getSampleLength (boxNo);
    const double newDuration = player.getSampleDuration (boxNo);
    if (resumeAfterConversion)
    {
        resumeAfterConversion = false;
        playButton.setVisible (false);
        stopButton.setVisible (true);
        if (loopPlayerRunning())
        {
            processor.getLoopPlayer().updateLoopLength (boxNo, length, group, loop);
        }
        else if (! player.isSamplePlaying (boxNo))
        {
            const int start = LoopBoxTiming::toInt (newLength * juce::jlimit (0.0, 1.0, resumePosition));
            const int end = LoopBoxTiming::cutEnd (lengthMatches, expectedDuration, newDuration, newLength);
            playing = player.playSample (boxNo, 127, start, end, 0, loop);
        }
    }

    lengthInSamples = newLength;
    bufferDuration = newDuration;
    playbackLength = LoopBoxTiming::playbackLength (expectedDuration, bufferDuration, lengthInSamples);
    if (loadingAudio)
    {
        // The box shown without its audio has it now: its timing as updateFields would have made it.
        showLoadingAudio (false);
        fileDuration = player.getSourceDuration (boxNo);
        computeLoopTiming();
    }
    updateChartSpectrum();
    waveformDirty = true;
    repaintRequested = true;
}

void LoopBoxEditor::endConversions()
{
    conversionPending = false;
    processor.hideSpinner();
    context.modalBus.emit (ModalTypes::conversionDone, {});
    if (! loaded)
        stopTimer();
}
