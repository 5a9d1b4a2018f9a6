/*
 * Sorts the settings keys by kind, lists those that are saved or mirrored elsewhere, and brings
 * saved values from outside into a form and range that readers can use. A value passes from its
 * key's range entry through the number parser to a clamp or a default; keys without a range entry
 * pass through untouched. The lists and the range table are separate and nothing ties them
 * together, so a new project key has to be entered in the key list and the saved list, and in the
 * ranges too if it is a number or a switch.
 */
#include "model/SettingsSchema.h"
#include "model/LaunchpadData.h"

#include <cmath>
#include <iterator>
#include <optional>
#include <utility>

namespace SettingsSchema
{
namespace
{
    std::vector<Key> buildKeys()
    {
        std::vector<Key> list;
        // Each call appends one group, so keys() comes out grouped in the order of the calls
        // below.
        const auto add = [&list] (Kind kind, std::initializer_list<juce::Identifier> ids)
        {
            for (const auto& id : ids)
                list.push_back ({ id, kind });
        };

        add (Kind::project,
             { IDs::pageNo, IDs::launchpadType, IDs::latencyCom, IDs::strictMode, IDs::relativePaths,
               IDs::sampleOverallVol, IDs::timeSigNumerator, IDs::timeSigDenominator, IDs::fade, IDs::bpm,
               IDs::docFolder, IDs::fileName, IDs::timelineLoop, IDs::timelineActive, IDs::timelineStartActive,
               IDs::timelineStart, IDs::timelineEndActive, IDs::timelineEnd, IDs::minTimelineLen, IDs::projectNotes,
               IDs::muteGroup1, IDs::muteGroup2, IDs::muteGroup3, IDs::muteGroup4,
               IDs::muteGroup5, IDs::muteGroup6, IDs::muteGroup7, IDs::muteGroup8,
               IDs::soloGroup1, IDs::soloGroup2, IDs::soloGroup3, IDs::soloGroup4,
               IDs::soloGroup5, IDs::soloGroup6, IDs::soloGroup7, IDs::soloGroup8,
               IDs::muteSample1, IDs::muteSample2, IDs::muteSample3, IDs::muteSample4,
               IDs::soloSample1, IDs::soloSample2, IDs::soloSample3, IDs::soloSample4 });

        add (Kind::transient,
             { IDs::boxEdited, IDs::pageEdited, IDs::timelineEdited, IDs::editMode, IDs::ctrlColor, IDs::instanceId,
               IDs::panelType, IDs::channelNo, IDs::groupNo, IDs::kbdPartNo, IDs::lastStopGroup, IDs::project_loaded,
               IDs::notePreview, IDs::auto_play_note, IDs::offsetSteps, IDs::windowScale, IDs::blockControllerInput,
               IDs::lastBoxNo, IDs::beatGroup, IDs::lastLoopFolder, IDs::lastSampleFolder, IDs::autoConvertTempo,
               IDs::theme, IDs::renderFormat, IDs::renderBitrate, IDs::newProjectName, IDs::projectExtension,
               IDs::standalone, IDs::timelineTempStartActive, IDs::timelineTempStart, IDs::mediaExplorerActive,
               IDs::tmp, IDs::click1, IDs::click2, IDs::click3,
               IDs::group1ch, IDs::group2ch, IDs::group3ch, IDs::group4ch,
               IDs::group5ch, IDs::group6ch, IDs::group7ch, IDs::group8ch,
               IDs::group1name, IDs::group2name, IDs::group3name, IDs::group4name,
               IDs::group5name, IDs::group6name, IDs::group7name, IDs::group8name });

        add (Kind::boxTemplate, { IDs::lastNote, IDs::lastBeat, IDs::lastSample, IDs::lastLoop });

        add (Kind::jsonStore,
             { IDs::beatPresetsOld, IDs::defaultBeats, IDs::collections, IDs::lastCollectionId,
               IDs::lastBeatPresetId, IDs::lastBeatVariantId, IDs::mapTypes, IDs::keyMaps,
               IDs::keyMapFolders, IDs::groupKeyMaps });
        return list;
    }
} // namespace

const std::vector<Key>& keys()
{
    // Built on the first call, which C++ makes safe when several threads arrive together; the
    // returned reference stays valid until the program shuts down.
    static const std::vector<Key> list = buildKeys();
    return list;
}

// Searches the list from the front, so if a key were listed under two kinds, the first would win.
Kind kindOf (const juce::Identifier& key)
{
    for (const auto& k : keys())
        if (k.id == key)
            return k.kind;
    return Kind::transient;
}

const std::vector<juce::Identifier>& savedKeys()
{
    // Holds the same keys as the project group of buildKeys, in writing order instead. Since
    // minTimelineLen appears twice, code that goes through this list must tolerate a repeated key.
    static const std::vector<juce::Identifier> list {
        IDs::fileName, IDs::docFolder, IDs::launchpadType, IDs::pageNo, IDs::bpm, IDs::sampleOverallVol,
        IDs::projectNotes, IDs::timeSigNumerator, IDs::timeSigDenominator, IDs::latencyCom, IDs::fade,
        IDs::minTimelineLen, IDs::minTimelineLen, IDs::timelineActive, IDs::timelineStartActive,
        IDs::timelineStart, IDs::timelineEndActive, IDs::timelineEnd, IDs::strictMode, IDs::relativePaths,
        IDs::timelineLoop,
        IDs::muteGroup1, IDs::muteGroup2, IDs::muteGroup3, IDs::muteGroup4,
        IDs::muteGroup5, IDs::muteGroup6, IDs::muteGroup7, IDs::muteGroup8,
        IDs::soloGroup1, IDs::soloGroup2, IDs::soloGroup3, IDs::soloGroup4,
        IDs::soloGroup5, IDs::soloGroup6, IDs::soloGroup7, IDs::soloGroup8,
        IDs::muteSample1, IDs::muteSample2, IDs::muteSample3, IDs::muteSample4,
        IDs::soloSample1, IDs::soloSample2, IDs::soloSample3, IDs::soloSample4
    };
    return list;
}

const std::vector<juce::Identifier>& audioThreadMirrorKeys()
{
    // Mixes kinds: panelType and blockControllerInput are transient, the others belong to the
    // project. Being mirrored here says nothing about being saved.
    static const std::vector<juce::Identifier> list {
        IDs::panelType, IDs::sampleOverallVol, IDs::blockControllerInput, IDs::timeSigNumerator,
        IDs::timeSigDenominator, IDs::bpm, IDs::latencyCom, IDs::strictMode, IDs::pageNo,
        IDs::timelineEndActive, IDs::timelineEnd, IDs::timelineLoop
    };
    return list;
}

const std::vector<juce::Identifier>& appSettingsMirrorKeys()
{
    // All four are transient, so they are kept as program settings and do not travel with a
    // project.
    static const std::vector<juce::Identifier> list {
        IDs::theme, IDs::windowScale, IDs::lastLoopFolder, IDs::lastSampleFolder
    };
    return list;
}

namespace
{
    // Decides how saneSavedValue writes its result: as an int, as an int or a double, or as a
    // bool.
    enum class Form
    {
        whole,   // an integer
        measure, // a number that may keep its fraction
        flag     // a switch
    };

    struct Range
    {
        // Null in the entry that many switches share, so callers of rangeOf must not follow it.
        const juce::Identifier* key;
        Form form;
        // Both limits are inclusive. The fallback replaces a value that is not a finite number; a
        // number merely out of range goes to the nearer limit instead. For a flag only the
        // fallback is used, with nonzero meaning on.
        double low, high, fallback;
    };

    // The saved keys that hold numbers or switches; the others (file name, folder, notes) are texts.
    // A time signature and the tempo come from the host as well as from the tempo controls, so their
    // ranges are what hosts offer; the rest are the ranges of the program's own controls.
    const Range* rangeOf (const juce::Identifier& key)
    {
        // latencyCom has its own row because its default is on, while the switches handled after
        // the table default to off.
        static const Range ranges[] = {
            { &IDs::launchpadType, Form::whole, 1, 4, 1 },
            { &IDs::pageNo, Form::whole, 0, LaunchpadData::numPages - 1, 0 },
            { &IDs::bpm, Form::measure, 20, LaunchpadData::maxBoxTempo, 100 },
            { &IDs::sampleOverallVol, Form::measure, minMasterLevel, maxMasterLevel, defaultMasterLevel },
            { &IDs::timeSigNumerator, Form::whole, 1, 99, 4 },
            { &IDs::timeSigDenominator, Form::whole, 1, 99, 4 },
            { &IDs::fade, Form::whole, 0, 100, 3 },
            { &IDs::minTimelineLen, Form::whole, LaunchpadData::defaultBars, LaunchpadData::maxBars, LaunchpadData::defaultBars },
            { &IDs::timelineStart, Form::whole, 0, LaunchpadData::maxBars, 0 },
            { &IDs::timelineEnd, Form::whole, 0, LaunchpadData::maxBars, 0 },
            { &IDs::latencyCom, Form::flag, 0, 1, 1 },
        };
        for (const auto& r : ranges)
            if (*r.key == key)
                return &r;
        static const Range offSwitch { nullptr, Form::flag, 0, 1, 0 };
        if (key == IDs::strictMode || key == IDs::relativePaths || key == IDs::timelineLoop
            || key == IDs::timelineActive || key == IDs::timelineStartActive || key == IDs::timelineEndActive)
            return &offSwitch;
        // The mute and solo key arrays are walked with one index, so soloKeys must be at least as
        // long as muteKeys.
        for (size_t track = 0; track < std::size (IDs::muteKeys); ++track)
            if (key == IDs::muteKeys[track] || key == IDs::soloKeys[track])
                return &offSwitch;
        // Null tells saneSavedValue to leave the value alone, as it does for the file name, the
        // folder and the notes.
        return nullptr;
    }

    // The number a value holds, and whether it was written as an integer; nothing for a text that is
    // not wholly a number (the framework's reader would make 0 of it).
    std::optional<std::pair<double, bool>> numberOf (const juce::var& value)
    {
        // A bool counts as the integer 1 or 0.
        if (value.isInt() || value.isInt64() || value.isBool())
            return std::make_pair ((double) value, true);
        if (value.isDouble())
            return std::make_pair ((double) value, false);
        if (! value.isString())
            return std::nullopt;
        // Decimal notation only ("nan", "inf" and hexadecimal are no numbers here), read without
        // regard to the locale.
        const auto text = value.toString().trim();
        // The digit test catches "" and "-", which pass the character test and would otherwise be
        // read as 0.
        if (! text.containsAnyOf ("0123456789") || ! text.containsOnly ("+-.eE0123456789"))
            return std::nullopt;
        const double d = text.getDoubleValue();
        // The flag records the spelling, not the value: "120" counts as an integer, "120.0" and
        // "1e2" do not.
        return std::make_pair (d, text.containsOnly ("+-0123456789"));
    }
} // namespace

juce::var saneSavedValue (const juce::Identifier& key, const juce::var& value)
{
    const auto* range = rangeOf (key);
    if (range == nullptr)
        return value;

    // Words are tried before numbers, because numberOf gives nothing for "true" or "yes". Any
    // finite number except 0 means on, so "2" gives true and "0.0" gives false; a void value or an
    // unknown word takes the fallback.
    if (range->form == Form::flag)
    {
        if (value.isBool())
            return value;
        const auto text = value.toString().trim();
        if (text.equalsIgnoreCase ("true") || text.equalsIgnoreCase ("yes"))
            return true;
        if (text.equalsIgnoreCase ("false") || text.equalsIgnoreCase ("no"))
            return false;
        const auto number = numberOf (value);
        return number && std::isfinite (number->first) ? number->first != 0.0 : range->fallback != 0.0;
    }

    const auto number = numberOf (value);
    const bool usable = number && std::isfinite (number->first);
    // The finite test has to come before the clamp: a NaN would pass through jlimit, and
    // converting it to int below is undefined. For fade, 250 becomes 100 and -3 becomes 0, while
    // "abc" and an infinite value become the default 3.
    const double d = usable ? juce::jlimit (range->low, range->high, number->first) : range->fallback;
    // Clamping first also keeps the cast within the range of int. A fade of 12.9 becomes 12.
    if (range->form == Form::whole)
        return (int) d; // a fraction is cut off
    // "124.0" stays as written; a value put into range is written as the control writes it.
    const bool keepsForm = usable && d == number->first && ! number->second;
    // For bpm, "124" gives the int 124, "124.0" the double 124.0 and "124.5" the double 124.5.
    // "15.5" is raised to the lower limit and gives the int 20, and an unreadable text gives the
    // int 100.
    return ! keepsForm && d == std::floor (d) ? juce::var ((int) d) : juce::var (d);
}

// Uses the same limits and default as the sampleOverallVol row but returns a float and keeps
// fractions: 250 gives 200, -5 gives 0, 87.5 stays, and NaN or infinity gives 100.
float saneMasterLevel (double percent)
{
    return std::isfinite (percent) ? (float) juce::jlimit ((double) minMasterLevel, (double) maxMasterLevel, percent)
                                   : (float) defaultMasterLevel;
}
} // namespace SettingsSchema
