#include "model/SettingsSchema.h"

namespace SettingsSchema
{
namespace
{
    std::vector<Key> buildKeys()
    {
        std::vector<Key> list;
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
    static const std::vector<Key> list = buildKeys();
    return list;
}

Kind kindOf (const juce::Identifier& key)
{
    for (const auto& k : keys())
        if (k.id == key)
            return k.kind;
    return Kind::transient;
}

const std::vector<juce::Identifier>& savedKeys()
{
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
    static const std::vector<juce::Identifier> list {
        IDs::panelType, IDs::sampleOverallVol, IDs::blockControllerInput, IDs::timeSigNumerator,
        IDs::timeSigDenominator, IDs::bpm, IDs::latencyCom, IDs::strictMode, IDs::pageNo,
        IDs::timelineEndActive, IDs::timelineEnd, IDs::timelineLoop
    };
    return list;
}

const std::vector<juce::Identifier>& appSettingsMirrorKeys()
{
    static const std::vector<juce::Identifier> list {
        IDs::theme, IDs::windowScale, IDs::lastLoopFolder, IDs::lastSampleFolder
    };
    return list;
}
} // namespace SettingsSchema
