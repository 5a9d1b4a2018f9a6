/*
 * Keeps the dialog's choices as pending members: the selects and checkboxes write only into those,
 * loadFromSettings() fills them and the controls from the stored values, and saveSettings()
 * compares them with the store and applies them. The constructor reads no stored value, so
 * loadFromSettings() has to run before the dialog is used. The two clear buttons bypass this path
 * and act through askThen(). Clearing the cache is a job of the sample loader, followed by a 100
 * ms timer that starts a queued job, ends the spinner and measures the folder again.
 */
#include "dialogs/SettingsContent.h"

#include "dialogs/SimpleContents.h"
#include "engine/KrAudioProcessor.h"
#include "launchpad/BoxEditorActions.h"
#include "model/Context.h"
#include "model/Events.h"
#include "model/Identifiers.h"
#include "samples/SampleCache.h"
#include "samples/SampleLoader.h"
#include "tqgui/themes/Themes.h"

// The settings member refers to the context's own tree and is no separate handle, so the context
// must outlive this component.
SettingsContent::SettingsContent (KrAudioProcessor& p)
    : processor (p),
      settings (p.getContext().settings)
{
    initLaunchpadTypeCombo();
    initRescaleCombo();
    initThemeCombo();
    initLatencyCheckbox();
    initRelativePathsCheckbox();
    initAutoConvertTempoCheckbox();
    initClearCacheBtn();
    initClearMediaDbBtn();
    initActionButtons();
}

SettingsContent::~SettingsContent()
{
    // Ends the polling only: a clearing already handed to the loader is not cancelled here.
    stopTimer();
}

void SettingsContent::initLaunchpadTypeCombo()
{
    addAndMakeVisible (launchpadTypeSelect);
    launchpadTypeSelect.list.addItem ("No controller", 1);
    // The item ids are the values stored as launchpadType, so renumbering them would change what
    // saved settings mean. Id 2 has no entry.
    launchpadTypeSelect.list.addItem ("Launchpad X/Pro/MK3", 3);
    launchpadTypeSelect.setSelectedId (1, false);
    launchpadTypeSelect.onChange = [this] (int id, const juce::String&) { launchpadType = id; };
}

void SettingsContent::initRescaleCombo()
{
    addAndMakeVisible (zoomSelect);
    // The item id is the scale itself in hundredths of a percent: 10000 is listed as "100%", and
    // the callback can take the id as windowScale without a lookup.
    for (int scale : zoomSteps)
        zoomSelect.list.addItem (juce::String (scale / 100) + "%", scale);
    zoomSelect.onChange = [this] (int id, const juce::String&) { windowScale = id; };
}

void SettingsContent::initThemeCombo()
{
    addAndMakeVisible (themeSelect);
    themeSelect.list.addItem ("Light", 1);
    themeSelect.list.addItem ("Dark", 2);
    // The theme is kept by its label, not its id. The labels are therefore the same strings that
    // loadFromSettings() compares and setTheme() receives, and rewording one changes the value.
    themeSelect.onChange = [this] (int, const juce::String& text) { theme = text; };
}

void SettingsContent::initLatencyCheckbox()
{
    addAndMakeVisible (latencyCheckbox);
    tq::makeCheckBox (latencyCheckbox, "Latency Compensation", [this] (bool on) { latencyCom = on; });
}

void SettingsContent::initRelativePathsCheckbox()
{
    addAndMakeVisible (relativePathsCheckbox);
    tq::makeCheckBox (relativePathsCheckbox, "Use Relative Paths", [this] (bool on) { relativePaths = on; });
}

void SettingsContent::initAutoConvertTempoCheckbox()
{
    addAndMakeVisible (autoConvertTempoCheckbox);
    tq::makeCheckBox (autoConvertTempoCheckbox, "Auto-Convert Tempo", [this] (bool on) { autoConvertTempo = on; });
}

void SettingsContent::askThen (const juce::String& title, const juce::String& message, void (SettingsContent::*action)())
{
    // With no way to ask, the action is dropped rather than run unconfirmed.
    if (! processor.confirm)
        return;
    // The answer can arrive after this component has been deleted. The safe pointer is null by
    // then, and the answer is ignored.
    juce::Component::SafePointer<SettingsContent> safe (this);
    processor.confirm (title, message, "OK", [safe, action] (bool confirmed)
    {
        if (auto* self = safe.getComponent(); self != nullptr && confirmed)
            (self->*action)();
    });
}

void SettingsContent::initClearCacheBtn()
{
    addAndMakeVisible (clearCacheButton);
    clearCacheButton.setText ("Clear Cache");
    clearCacheButton.onClick = [this]
    {
        askThen ("Clear Cache", "Are you sure you want to clear the cache?", &SettingsContent::clearCache);
    };
}

void SettingsContent::initClearMediaDbBtn()
{
    addAndMakeVisible (clearMediaDbButton);
    clearMediaDbButton.setText ("Clear Media DB");
    clearMediaDbButton.onClick = [this]
    {
        askThen ("Clear Media Database",
                 "This will delete the entire media database. All media folders will need to be scanned again.",
                 &SettingsContent::clearMediaDatabase);
    };
}

void SettingsContent::initActionButtons()
{
    addAndMakeVisible (closeButton);
    closeButton.setText ("Close");
    closeButton.onClick = [this]
    {
        // Read at the click, so the host may set or replace onClose after construction.
        if (onClose)
            onClose();
    };
    addAndMakeVisible (saveButton);
    saveButton.setText ("Save");
    saveButton.onClick = [this] { saveSettings(); };
}

void SettingsContent::loadFromSettings()
{
    launchpadType = (int) settings.getProperty (IDs::launchpadType, 1);
    // A missing zoom is shown as 100%.
    windowScale = (int) settings.getProperty (IDs::windowScale, 10000);
    theme = settings.getProperty (IDs::theme, "Light").toString();
    latencyCom = (bool) settings.getProperty (IDs::latencyCom, true);
    // Off unless stored: the processor and the saving step read a missing value the same way.
    relativePaths = (bool) settings.getProperty (IDs::relativePaths, false);
    autoConvertTempo = (bool) settings.getProperty (IDs::autoConvertTempo, true);

    launchpadTypeSelect.setSelectedId (launchpadType, false);
    zoomSelect.setSelectedId (windowScale, false);
    // Any stored name other than "Light" is shown as Dark, while the pending member keeps the
    // stored name until the user picks an entry.
    themeSelect.setSelectedId (theme == "Light" ? 1 : 2, false);
    latencyCheckbox.setActive (latencyCom);
    relativePathsCheckbox.setActive (relativePaths);
    autoConvertTempoCheckbox.setActive (autoConvertTempo);

    updateCacheSize();
    updateMediaDbSize();
}

void SettingsContent::updateCacheSize()
{
    // Counts what clearing deletes: the converted copies directly in the folder, nothing else.
    juce::int64 total = 0;
    const auto folder = processor.getContext().appSettings.cacheFolder;
    // An unset or missing folder is not scanned and counts as 0 bytes.
    if (folder != juce::File() && folder.isDirectory())
        for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*", juce::File::findFiles))
            if (SampleCache::isCopyName (entry.getFile().getFileName()))
                total += entry.getFileSize();
    cacheSizeText = juce::File::descriptionOfSizeInBytes (total);
    // The size is drawn by paint() and not held by a child label, so the new text needs a repaint
    // to show.
    repaint();
}

void SettingsContent::updateMediaDbSize()
{
    const auto folder = processor.getContext().appSettings.cacheFolder;
    juce::int64 size = 0;
    if (folder != juce::File())
        if (const auto file = folder.getChildFile (MediaDatabase::fileName); file.existsAsFile())
            size = file.getSize();
    mediaDbSizeText = juce::File::descriptionOfSizeInBytes (size);
    repaint();
}

void SettingsContent::saveSettings()
{
    // Without a host to close the dialog nothing is saved. The check also lets the last line call
    // onClose unguarded.
    if (! onClose)
        return;
    auto& context = processor.getContext();

    // The fallback of 1 matches loadFromSettings(), so an untouched choice with nothing stored
    // writes nothing and announces no change.
    if (launchpadType != (int) settings.getProperty (IDs::launchpadType, 1))
    {
        // Stored before the announcement, so that whatever reacts to it already reads the new
        // type.
        settings.setProperty (IDs::launchpadType, launchpadType, nullptr);
        BoxEditorActions::announceBoxesChanged (context);
    }
    // The fallback here is 0, not 10000: with nothing stored, an untouched zoom of 10000 differs
    // from 0 and is written at the first save.
    if (windowScale != (int) settings.getProperty (IDs::windowScale, 0))
        settings.setProperty (IDs::windowScale, windowScale, nullptr);
    if (theme != settings.getProperty (IDs::theme, "Light").toString())
        processor.setTheme (theme);

    settings.setProperty (IDs::latencyCom, latencyCom, nullptr);
    // No control of this dialog shows strictMode; each save sets it to false.
    settings.setProperty (IDs::strictMode, false, nullptr);

    if (relativePaths != (bool) settings.getProperty (IDs::relativePaths, false))
    {
        // The stored flag follows the paths. It changes only when the conversion reports success,
        // so a refused conversion leaves the old flag beside the old paths.
        const bool rewritten = relativePaths ? context.makeFilePathsRelative() : context.makeFilePathsAbsolute();
        if (rewritten)
            settings.setProperty (IDs::relativePaths, relativePaths, nullptr);
    }

    settings.setProperty (IDs::autoConvertTempo, autoConvertTempo, nullptr);
    // The setting lives in the project's tree and in the application settings. The second copy is
    // assigned before save() so that the write sees the new value.
    context.appSettings.autoConvertTempo = autoConvertTempo;
    const bool written = context.appSettings.save();

    // Emitted even if the write failed, because the values above are already in force.
    context.modalBus.emit (ModalTypes::settingsApplied, {});
    if (! written)
    {
        // In force now, but gone at the next start: say so, and keep the dialog with its choices
        // open for another try.
        auto& ini = context.appSettings;
        if (processor.alert)
            processor.alert ("Save Error", ini.errorText.isNotEmpty() ? ini.errorText
                                                                     : "Could not write ini file: " + ini.iniFile.getFullPathName());
        return;
    }
    onClose();
}

void SettingsContent::clearCache()
{
    processor.showSpinner ("Clearing cache...", {});
    // A busy loader refuses new jobs: the clearing is queued and started by the timer once the
    // running job has ended, so that a confirmed clearing always happens.
    auto& loader = processor.getSampleLoader();
    // Remembers whether the job still has to be started; timerCallback() does that at its first
    // tick with an idle loader.
    cacheJobQueued = loader.busy;
    if (! cacheJobQueued)
        loader.startJob (SampleLoader::jobClearCache);
    clearingCache = true;
    // Disabled until timerCallback() sees the end, so the button cannot request a second clearing
    // meanwhile.
    clearCacheButton.setDisabled (true);
    // Needed in both cases: the timer starts a queued job, and it is also what notices the end of
    // a running one and hides the spinner.
    startTimer (100);
}

// Takes up to two passes through an idle loader. If the loader stays busy for 250 ms after the
// request, the ticks at about 100 and 200 ms return, the one at 300 ms starts the clearing, and a
// later tick that finds the loader idle again finishes up.
void SettingsContent::timerCallback()
{
    auto& loader = processor.getSampleLoader();
    if (loader.busy)
        return;
    if (cacheJobQueued)
    {
        cacheJobQueued = false;
        loader.startJob (SampleLoader::jobClearCache);
        // The timer keeps running, so a later tick handles the end of the job just started.
        return;
    }
    stopTimer();
    clearingCache = false;
    processor.getContext().modalBus.emit (ModalTypes::hideSpinner, {});
    clearCacheButton.setDisabled (false);
    // Measured only now, since before the job's end the copies may still be in the folder.
    updateCacheSize();
}

// Uses neither the loader nor the timer, unlike clearCache(): the size is measured again as soon
// as clear() returns.
void SettingsContent::clearMediaDatabase()
{
    auto& context = processor.getContext();
    context.mediaDatabase.clear (context.appSettings.cacheFolder);
    updateMediaDbSize();
}

void SettingsContent::paint (juce::Graphics& g)
{
    const auto& t = *tq::Themes::getInstance().theme;
    g.fillAll (t.backgroundColor());
    g.setFont (t.regularFont.withHeight (juce::jlimit (0.1f, 10000.0f, t.fontSize1)));
    g.setColour (t.textColor());
    auto text = [&g] (const juce::String& s, int x, int y, int w, int h)
    {
        g.drawText (s, x, y, w, h, juce::Justification::centredLeft, true);
    };
    // The labels share their y positions (15, 45, 75) with the selects placed in resized(), so
    // both must be moved together.
    text ("Controller", 15, 15, 80, 25);
    text ("Zoom", 15, 45, 80, 25);
    text ("Theme", 15, 75, 80, 25);
    // Each size starts 10 pixels right of its button: 15 + 100 + 10 = 125 here, and 200 + 110 + 10
    // = 320 for the database.
    text (cacheSizeText, 125, 180, 200, 25);
    text (mediaDbSizeText, 320, 180, 200, 25);
}

void SettingsContent::resized()
{
    launchpadTypeSelect.setBounds (80, 15, 180, standardSelectHeight (launchpadTypeSelect));
    zoomSelect.setBounds (80, 45, 90, standardSelectHeight (zoomSelect));
    themeSelect.setBounds (80, 75, 90, standardSelectHeight (themeSelect));
    // One height, measured on Close, serves all buttons and checkboxes below.
    const int b = juce::roundToInt (standardButtonHeight (closeButton));
    latencyCheckbox.setBounds (15, 115, 160, b);
    relativePathsCheckbox.setBounds (200, 115, 180, b);
    autoConvertTempoCheckbox.setBounds (15, 145, 180, b);
    clearCacheButton.setBounds (15, 180, 100, b);
    clearMediaDbButton.setBounds (200, 180, 110, b);
    // Both buttons hang on the bottom right corner. At a width of 500, Close spans 315 to 395 and
    // Save 405 to 485.
    closeButton.setBounds (getWidth() - 185, getHeight() - b - 5, 80, b);
    saveButton.setBounds (getWidth() - 95, getHeight() - b - 5, 80, b);
}
