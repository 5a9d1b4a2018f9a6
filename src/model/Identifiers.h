/*
 * Supplies the keys that tree and JSON code hands to setProperty and getProperty: a value written
 * under one constant is found again through the same constant, as IDs::msg does for the launchpad
 * command payload. Being inline, each constant is a single object for the whole program,
 * constructed during static initialization in the order written here. The two tables at the end
 * copy constants defined above them, so they have to stay last. The quoted text is what reaches
 * stored trees and JSON, so a changed text makes existing data read as if the value were absent.
 */
#pragma once

#include <juce_core/juce_core.h>

// Every property name, tree type and JSON key of the data model, declared once. Each constant is a
// juce::Identifier built from exactly its own text (pooled, so comparisons are pointer comparisons)
// and is named after that text; the one exception is `default_`, whose text "default" is a C++ keyword.
// The same constants key the settings tree, the saveData tree, the project document, the beat JSON
// and the key-map JSON; a few keys (`s`, `l`, `v`, `version`, `id`) mean different things in
// different structures.
namespace IDs
{
    // Tree types
    inline const juce::Identifier settings { "settings" };
    // A ValueTree keeps its type apart from its properties, so a type text may also name a
    // property without a clash. IDs::type further down is an ordinary property key; a tree's own
    // type is read with getType or tested with hasType.
    inline const juce::Identifier saveData { "saveData" };

    // Project properties saved with the project
    inline const juce::Identifier pageNo { "pageNo" };
    // A quoted string also compiles where an Identifier is expected, but it is looked up in JUCE's
    // string pool, under a lock, each time an Identifier is made from it. A misspelt literal goes
    // unnoticed as well, while a misspelt constant stops the build.
    inline const juce::Identifier launchpadType { "launchpadType" };
    inline const juce::Identifier latencyCom { "latencyCom" };
    inline const juce::Identifier strictMode { "strictMode" };
    inline const juce::Identifier relativePaths { "relativePaths" };
    inline const juce::Identifier sampleOverallVol { "sampleOverallVol" };
    // Numerator and denominator are two properties, so setting both on a ValueTree notifies its
    // listeners twice. Going from 4/4 to 6/8, numerator first, a listener that reads both values
    // in the first callback sees 6/4.
    inline const juce::Identifier timeSigNumerator { "timeSigNumerator" };
    inline const juce::Identifier timeSigDenominator { "timeSigDenominator" };
    inline const juce::Identifier fade { "fade" };
    // Not interchangeable with obpm among the box keys: the lookup compares whole keys, so asking
    // an object for the wrong one of the two yields the default and no error.
    inline const juce::Identifier bpm { "bpm" };
    inline const juce::Identifier docFolder { "docFolder" };
    inline const juce::Identifier fileName { "fileName" };
    inline const juce::Identifier timelineLoop { "timelineLoop" };
    inline const juce::Identifier timelineActive { "timelineActive" };
    // The flag and the position are separate properties here, as they are for the timeline end.
    // Writing one leaves the other as it was, so code that needs both has to set both.
    inline const juce::Identifier timelineStartActive { "timelineStartActive" };
    inline const juce::Identifier timelineStart { "timelineStart" };
    inline const juce::Identifier timelineEndActive { "timelineEndActive" };
    inline const juce::Identifier timelineEnd { "timelineEnd" };
    inline const juce::Identifier minTimelineLen { "minTimelineLen" };
    inline const juce::Identifier projectNotes { "projectNotes" };
    // Numbered from 1 to 8 like the loop groups, while muteKeys at the end of the namespace is
    // indexed from 0: group 3 is muteKeys[2]. A renamed or added key needs the same change in that
    // table.
    inline const juce::Identifier muteGroup1 { "muteGroup1" };
    inline const juce::Identifier muteGroup2 { "muteGroup2" };
    inline const juce::Identifier muteGroup3 { "muteGroup3" };
    inline const juce::Identifier muteGroup4 { "muteGroup4" };
    inline const juce::Identifier muteGroup5 { "muteGroup5" };
    inline const juce::Identifier muteGroup6 { "muteGroup6" };
    inline const juce::Identifier muteGroup7 { "muteGroup7" };
    inline const juce::Identifier muteGroup8 { "muteGroup8" };
    // These follow the numbering of the mute keys, so a group has the same index in soloKeys as in
    // muteKeys.
    inline const juce::Identifier soloGroup1 { "soloGroup1" };
    inline const juce::Identifier soloGroup2 { "soloGroup2" };
    inline const juce::Identifier soloGroup3 { "soloGroup3" };
    inline const juce::Identifier soloGroup4 { "soloGroup4" };
    inline const juce::Identifier soloGroup5 { "soloGroup5" };
    inline const juce::Identifier soloGroup6 { "soloGroup6" };
    inline const juce::Identifier soloGroup7 { "soloGroup7" };
    inline const juce::Identifier soloGroup8 { "soloGroup8" };
    // Sample tracks count from 1 again, but their table entries follow the eight groups: track 1
    // is at index 8 and track 4 at index 11.
    inline const juce::Identifier muteSample1 { "muteSample1" };
    inline const juce::Identifier muteSample2 { "muteSample2" };
    inline const juce::Identifier muteSample3 { "muteSample3" };
    inline const juce::Identifier muteSample4 { "muteSample4" };
    inline const juce::Identifier soloSample1 { "soloSample1" };
    inline const juce::Identifier soloSample2 { "soloSample2" };
    inline const juce::Identifier soloSample3 { "soloSample3" };
    inline const juce::Identifier soloSample4 { "soloSample4" };

    // Transient user-interface state (not saved)
    inline const juce::Identifier boxEdited { "boxEdited" };
    // The section headings are only comments. Whether a property is saved is decided by the code
    // that writes the tree, so moving a constant to another section changes nothing but the order
    // of construction.
    inline const juce::Identifier pageEdited { "pageEdited" };
    inline const juce::Identifier timelineEdited { "timelineEdited" };
    inline const juce::Identifier editMode { "editMode" };
    inline const juce::Identifier ctrlColor { "ctrlColor" };
    inline const juce::Identifier instanceId { "instanceId" };
    inline const juce::Identifier panelType { "panelType" };
    inline const juce::Identifier channelNo { "channelNo" };
    inline const juce::Identifier groupNo { "groupNo" };
    inline const juce::Identifier kbdPartNo { "kbdPartNo" };
    inline const juce::Identifier lastStopGroup { "lastStopGroup" };
    // The underscores belong to the key. Respelling the text in the camel case of its neighbours
    // would make it a different identifier, and values stored under the present spelling would no
    // longer be found.
    inline const juce::Identifier project_loaded { "project_loaded" };
    inline const juce::Identifier notePreview { "notePreview" };
    inline const juce::Identifier auto_play_note { "auto_play_note" };
    inline const juce::Identifier offsetSteps { "offsetSteps" };
    inline const juce::Identifier windowScale { "windowScale" };
    inline const juce::Identifier blockControllerInput { "blockControllerInput" };
    inline const juce::Identifier lastBoxNo { "lastBoxNo" };
    inline const juce::Identifier beatGroup { "beatGroup" };
    inline const juce::Identifier lastLoopFolder { "lastLoopFolder" };
    inline const juce::Identifier lastSampleFolder { "lastSampleFolder" };
    inline const juce::Identifier autoConvertTempo { "autoConvertTempo" };
    inline const juce::Identifier theme { "theme" };
    inline const juce::Identifier renderFormat { "renderFormat" };
    inline const juce::Identifier renderBitrate { "renderBitrate" };
    inline const juce::Identifier newProjectName { "newProjectName" };
    inline const juce::Identifier projectExtension { "projectExtension" };
    inline const juce::Identifier standalone { "standalone" };
    // Separate keys from timelineStartActive and timelineStart in the saved section. Using those
    // two for the temporary start would overwrite values that belong to the project.
    inline const juce::Identifier timelineTempStartActive { "timelineTempStartActive" };
    inline const juce::Identifier timelineTempStart { "timelineTempStart" };
    inline const juce::Identifier mediaExplorerActive { "mediaExplorerActive" };
    inline const juce::Identifier tmp { "tmp" };
    inline const juce::Identifier click1 { "click1" };
    inline const juce::Identifier click2 { "click2" };
    inline const juce::Identifier click3 { "click3" };
    // Unlike the mute and solo keys, these eight have no table in this namespace, so there is no
    // index order to keep in step when one changes.
    inline const juce::Identifier group1ch { "group1ch" };
    inline const juce::Identifier group2ch { "group2ch" };
    inline const juce::Identifier group3ch { "group3ch" };
    inline const juce::Identifier group4ch { "group4ch" };
    inline const juce::Identifier group5ch { "group5ch" };
    inline const juce::Identifier group6ch { "group6ch" };
    inline const juce::Identifier group7ch { "group7ch" };
    inline const juce::Identifier group8ch { "group8ch" };
    // The digit sits inside the text, so a key assembled at run time must put the group number
    // between "group" and "name": group 4 gives "group4name", not "groupname4".
    inline const juce::Identifier group1name { "group1name" };
    inline const juce::Identifier group2name { "group2name" };
    inline const juce::Identifier group3name { "group3name" };
    inline const juce::Identifier group4name { "group4name" };
    inline const juce::Identifier group5name { "group5name" };
    inline const juce::Identifier group6name { "group6name" };
    inline const juce::Identifier group7name { "group7name" };
    inline const juce::Identifier group8name { "group8name" };

    // New-box templates (not saved)
    inline const juce::Identifier lastNote { "lastNote" };
    inline const juce::Identifier lastBeat { "lastBeat" };
    // Keys match on their whole text and not on a prefix, so this template is unrelated to
    // lastSampleFolder, just as lastLoop is to lastLoopFolder.
    inline const juce::Identifier lastSample { "lastSample" };
    inline const juce::Identifier lastLoop { "lastLoop" };

    // JSON stores rebuilt at every start (not saved)
    inline const juce::Identifier beatPresetsOld { "beatPresetsOld" };
    inline const juce::Identifier defaultBeats { "defaultBeats" };
    inline const juce::Identifier collections { "collections" };
    inline const juce::Identifier lastCollectionId { "lastCollectionId" };
    inline const juce::Identifier lastBeatPresetId { "lastBeatPresetId" };
    inline const juce::Identifier lastBeatVariantId { "lastBeatVariantId" };
    inline const juce::Identifier mapTypes { "mapTypes" };
    inline const juce::Identifier keyMaps { "keyMaps" };
    inline const juce::Identifier keyMapFolders { "keyMapFolders" };
    inline const juce::Identifier groupKeyMaps { "groupKeyMaps" };

    // The saveData tree
    inline const juce::Identifier data { "data" };
    // One constant serves every structure that has such a key. Changing its text for the sake of
    // one of them changes the key in the others too; a new meaning needs a constant of its own.
    inline const juce::Identifier version { "version" };
    inline const juce::Identifier bypass { "bypass" }; // host states only, and only when bypassed
    // Host states only: the project's own file, and whether the project was changed since it was saved.
    inline const juce::Identifier projectFile { "projectFile" };
    inline const juce::Identifier projectChanged { "projectChanged" };

    // The project document
    inline const juce::Identifier name { "name" };
    inline const juce::Identifier description { "description" };
    inline const juce::Identifier pages { "pages" };
    inline const juce::Identifier timeline { "timeline" };

    // Box keys
    inline const juce::Identifier type { "type" };
    inline const juce::Identifier color { "color" };
    inline const juce::Identifier icon { "icon" };
    inline const juce::Identifier iconPresent { "iconPresent" };
    inline const juce::Identifier iconNo { "iconNo" };
    inline const juce::Identifier group { "group" };
    inline const juce::Identifier out { "out" };
    inline const juce::Identifier filePath { "filePath" };
    inline const juce::Identifier id { "id" };
    inline const juce::Identifier vol { "vol" };
    inline const juce::Identifier pan { "pan" };
    inline const juce::Identifier hpf { "hpf" };
    inline const juce::Identifier lpf { "lpf" };
    inline const juce::Identifier obpm { "obpm" };
    inline const juce::Identifier tempoRatio { "tempoRatio" };
    inline const juce::Identifier stretch { "stretch" };
    inline const juce::Identifier transpose { "transpose" };
    inline const juce::Identifier loop { "loop" };
    inline const juce::Identifier length { "length" };
    inline const juce::Identifier choke { "choke" };
    inline const juce::Identifier enableVel { "enableVel" };
    inline const juce::Identifier off { "off" };
    inline const juce::Identifier error { "error" };
    inline const juce::Identifier warning { "warning" };
    inline const juce::Identifier instrument { "instrument" };
    inline const juce::Identifier key { "key" };
    inline const juce::Identifier preset { "preset" };
    inline const juce::Identifier no { "no" };
    inline const juce::Identifier beat { "beat" };
    inline const juce::Identifier active { "active" };
    inline const juce::Identifier flashing { "flashing" };
    inline const juce::Identifier pulsing { "pulsing" };

    // Timeline keys (bars, sample cells, the timeline clipboard item)
    inline const juce::Identifier l { "l" };
    inline const juce::Identifier s { "s" };
    // A local variable of the same name hides a one-letter constant even after a using-directive:
    // inside a loop that counts with i, plain i is the counter. Writing IDs::i keeps the two
    // apart.
    inline const juce::Identifier i { "i" };
    inline const juce::Identifier v { "v" };
    // One letter away from vol and val, which are also valid constants. A mix-up compiles, and the
    // read then quietly returns its default.
    inline const juce::Identifier vel { "vel" };
    inline const juce::Identifier shift { "shift" };
    inline const juce::Identifier offsetTime { "offsetTime" };
    inline const juce::Identifier offsetCol { "offsetCol" };

    // Beat keys
    inline const juce::Identifier a { "a" };
    inline const juce::Identifier b { "b" };
    inline const juce::Identifier c { "c" };
    inline const juce::Identifier g { "g" };
    inline const juce::Identifier m { "m" };
    inline const juce::Identifier o { "o" };
    inline const juce::Identifier q { "q" };
    inline const juce::Identifier r { "r" };
    inline const juce::Identifier t { "t" };
    inline const juce::Identifier w { "w" };
    inline const juce::Identifier y { "y" };
    // The order within a section has no effect on lookups, since an identifier is matched by its
    // pooled text and not by its place in this list.
    inline const juce::Identifier x { "x" };
    inline const juce::Identifier z { "z" };
    inline const juce::Identifier td { "td" };
    inline const juce::Identifier sn { "sn" };
    inline const juce::Identifier sd { "sd" };
    inline const juce::Identifier st { "st" };
    inline const juce::Identifier sv { "sv" };
    inline const juce::Identifier d { "d" };
    inline const juce::Identifier e { "e" };
    inline const juce::Identifier f { "f" };
    inline const juce::Identifier n { "n" };
    inline const juce::Identifier u { "u" };
    inline const juce::Identifier mu { "mu" };
    inline const juce::Identifier so { "so" };
    inline const juce::Identifier na { "na" };
    inline const juce::Identifier grid { "grid" };
    inline const juce::Identifier humVel { "humVel" };
    inline const juce::Identifier swing { "swing" };
    inline const juce::Identifier swingStep { "swingStep" };
    inline const juce::Identifier swingVel { "swingVel" };
    inline const juce::Identifier steps { "steps" };
    inline const juce::Identifier quantization { "quantization" };
    inline const juce::Identifier category { "category" };
    inline const juce::Identifier variant { "variant" };
    inline const juce::Identifier default_ { "default" };
    inline const juce::Identifier readOnly { "readOnly" };
    inline const juce::Identifier midiMapping { "midiMapping" };
    inline const juce::Identifier tempo { "tempo" };
    // This key and solo are no aliases of the shorter mu and so above. A value written under one
    // spelling is not found under the other.
    inline const juce::Identifier muted { "muted" };
    inline const juce::Identifier solo { "solo" };

    // Key-map and MIDI-mapping keys
    inline const juce::Identifier abbr { "abbr" };
    inline const juce::Identifier source { "source" };
    inline const juce::Identifier dest { "dest" };
    inline const juce::Identifier midiMappings { "midiMappings" };
    inline const juce::Identifier sourceId { "sourceId" };
    inline const juce::Identifier mappings { "mappings" };

    // Payload keys of bus messages
    inline const juce::Identifier title { "title" };
    // The showSpinner payload carries its text under this key next to title. It is a different key
    // from msg below, which holds a number.
    inline const juce::Identifier message { "message" };
    // makeLaunchpadCommandPayload stores the command code here and getLaunchpadCommandCode reads
    // it back: paste travels as {"msg": 4} and comes out as 4. A payload without the key yields 0.
    inline const juce::Identifier msg { "msg" };

    // Declared for compatibility; nothing reads or writes them
    inline const juce::Identifier h { "h" };
    inline const juce::Identifier j { "j" };
    inline const juce::Identifier k { "k" };
    inline const juce::Identifier p { "p" };
    inline const juce::Identifier gr { "gr" };
    inline const juce::Identifier vr { "vr" };
    inline const juce::Identifier options { "options" };
    inline const juce::Identifier width { "width" };
    inline const juce::Identifier height { "height" };
    inline const juce::Identifier content { "content" };
    inline const juce::Identifier boxNo { "boxNo" };
    inline const juce::Identifier val { "val" };
    inline const juce::Identifier test { "test" };
    inline const juce::Identifier text { "text" };
    // Identifiers are case-sensitive, so the capital P is part of the key and "playHead" would be
    // another one.
    inline const juce::Identifier PlayHead { "PlayHead" };
    inline const juce::Identifier autoConvertDelay { "autoConvertDelay" };
    inline const juce::Identifier sample { "sample" };
    inline const juce::Identifier humTime { "humTime" };
    inline const juce::Identifier timeSignature { "timeSignature" };
    inline const juce::Identifier fontSize { "fontSize" };
    inline const juce::Identifier closeBtnVisible { "closeBtnVisible" };
    inline const juce::Identifier fromGM { "fromGM" };
    inline const juce::Identifier beats { "beats" };
    inline const juce::Identifier collection { "collection" };
    // Distinct from the box key warning; neither stands in for the other in a lookup.
    inline const juce::Identifier warningMsg { "warningMsg" };
    // Inside this namespace a plain var now means this constant, so the JUCE type has to be
    // written juce::var. Code that opens both namespaces with using-directives finds the
    // unqualified name ambiguous.
    inline const juce::Identifier var { "var" };

    // The solo and mute keys of the timeline's tracks, in track order: loop groups 1-8, then sample
    // tracks 1-4.
    inline const juce::Identifier soloKeys[] = { soloGroup1, soloGroup2, soloGroup3, soloGroup4,
                                                 soloGroup5, soloGroup6, soloGroup7, soloGroup8,
                                                 soloSample1, soloSample2, soloSample3, soloSample4 };
    // Must list the tracks in the same order as soloKeys, because one index stands for one track
    // in both: index 10 is sample track 3 in each. The entries are copies that share the pooled
    // text, so muteKeys[0] compares equal to muteGroup1. A new track needs an entry at the same
    // place in both tables.
    inline const juce::Identifier muteKeys[] = { muteGroup1, muteGroup2, muteGroup3, muteGroup4,
                                                 muteGroup5, muteGroup6, muteGroup7, muteGroup8,
                                                 muteSample1, muteSample2, muteSample3, muteSample4 };
} // namespace IDs
