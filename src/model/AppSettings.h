#pragma once

#include <juce_core/juce_core.h>

#include <array>

// The user's own settings (not the project's), kept in "config.ini" in the product's folder of the
// per-user application-data folder. The standalone program and the plug-in share the file; each
// instance reads it at start and rewrites it whole whenever a value changes, so the last writer wins.
//
// Fields are read and written directly by their users, who call save() afterwards. Message thread only.
class AppSettings
{
public:
    // userDataFolder is the per-user application-data folder (getDefaultUserDataFolder() in the
    // program, a temporary folder in tests); the product's folder, config.ini and the cache folder
    // are created below it. Loads the file and rewrites it in its standard form.
    explicit AppSettings (const juce::File& userDataFolder);

    static juce::File getDefaultUserDataFolder();

    // The window scales the menu's Zoom In and Zoom Out and the settings dialog offer, in
    // ten-thousandths of full size.
    static constexpr std::array<int, 13> zoomSteps { 7500, 8500, 10000, 12500, 15000, 17500, 20000,
                                                     22500, 25000, 27500, 30000, 40000, 50000 };
    // The zoom step nearest to a stored scale; a scale of zero or less (a broken number) reads as 100 %.
    static int nearestZoomStep (int scale);

    // Rewrites config.ini from the fields, replacing the old file only once the new one is complete.
    // False when the file is not usable or the write failed (errorText then says why).
    bool save();

    juce::File cacheFolder;       // converted-sample files and the media database
    juce::File appDataFolder;     // userDataFolder/appFolderName
    juce::String errorText;       // the last failure (a settings file set aside unread too); empty when none
    juce::String setAsideReport;  // the log line of a config.ini set aside as damaged at load; empty when none
    juce::File iniFile;           // empty when the settings file is not usable
    juce::String appFolderName { "Velbrook" };
    juce::String iniFileName { "config.ini" };
    bool iniOk = false;           // the settings file exists and is writable; nothing is loaded or saved without it
    bool cacheFolderOk = false;   // cacheFolder is an existing folder

    juce::String theme;                  // "Dark" or "Light"
    juce::String lastLoopFolder;
    juce::String lastSampleFolder;
    int windowScale = 10000;             // editor scale in ten-thousandths
    bool autoConvertTempo = true;        // convert loop boxes when the host tempo changes
    int autoConvertDelay = 5;            // seconds the host tempo must rest first, 1 to 60
    juce::String mediaExplorerFolders;   // full paths joined with ";"
    bool mediaExplorerFoldersSet = false; // the file held the key, even with an empty value

private:
    juce::File locateIniFile (const juce::File& userDataFolder);
    void load();
    void createCacheFolder();
    juce::String toText() const;
};
