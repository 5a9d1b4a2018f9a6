#pragma once

#include "model/AppSettings.h"
#include "tqgui/components/Button.h"
#include "tqgui/components/Select.h"
#include <juce_data_structures/juce_data_structures.h>
#include <functional>

class KrAudioProcessor;

// The "Project Settings" dialog's content: controller type, zoom, theme, three switches, and the
// clearing of the converted-sample cache and of the media database. The choices are held here until
// Save writes them into the settings and config.ini (a config.ini that cannot be written is reported
// and the dialog stays open with the choices); Close drops them. The clear buttons act at once,
// after a confirmation. Message thread only.
class SettingsContent : public juce::Component,
                        private juce::Timer
{
public:
    explicit SettingsContent (KrAudioProcessor& processor);
    ~SettingsContent() override;

    // What the host does at every opening: the stored values as the pending ones, shown without
    // notification, and both sizes measured again.
    void loadFromSettings();

    void updateCacheSize();
    void updateMediaDbSize();
    void saveSettings();
    void clearCache();        // after the confirmation
    void clearMediaDatabase(); // after the confirmation

    // While a cache clearing waits for the loader or runs on it.
    bool isClearingCache() const { return clearingCache; }

    void paint (juce::Graphics&) override;
    void resized() override;

    std::function<void()> onClose;

    tq::Select launchpadTypeSelect { tq::Theme::selectDefault };
    tq::Select zoomSelect { tq::Theme::selectDefault };
    tq::Select themeSelect { tq::Theme::selectDefault };
    tq::Button latencyCheckbox { 9 };
    tq::Button relativePathsCheckbox { 9 };
    tq::Button autoConvertTempoCheckbox { 9 };
    tq::Button clearCacheButton { 12 };
    tq::Button clearMediaDbButton { 12 };
    tq::Button closeButton { 0 };
    tq::Button saveButton { 1 };

    // Pending values.
    int launchpadType = 1;
    juce::String theme { "Light" };
    int windowScale = 10000;
    bool latencyCom = true;
    bool relativePaths = false;
    bool autoConvertTempo = true;

    juce::String cacheSizeText { "0 bytes" };
    juce::String mediaDbSizeText { "0 bytes" };

    static constexpr auto zoomSteps = AppSettings::zoomSteps;

private:
    void initLaunchpadTypeCombo();
    void initRescaleCombo();
    void initThemeCombo();
    void initLatencyCheckbox();
    void initRelativePathsCheckbox();
    void initAutoConvertTempoCheckbox();
    void initClearCacheBtn();
    void initClearMediaDbBtn();
    void initActionButtons();
    void askThen (const juce::String& title, const juce::String& message, void (SettingsContent::*action)());
    void timerCallback() override;

    KrAudioProcessor& processor;
    juce::ValueTree& settings;
    bool clearingCache = false;
    bool cacheJobQueued = false; // the loader was busy when asked; the clearing starts once it is idle

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SettingsContent)
};
