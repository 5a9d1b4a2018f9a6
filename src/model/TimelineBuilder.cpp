#include "model/TimelineBuilder.h"
#include "model/Context.h"
#include "model/Identifiers.h"
#include <algorithm>

namespace
{
constexpr int loopKind = (int) LaunchpadData::BoxType::loop;   // 6
constexpr int sampleKind = (int) LaunchpadData::BoxType::sample; // 5

// The messages and labels of invalid clips, made once: a rebuild of an unchanged arrangement
// allocates no text.
struct Messages
{
    const juce::String boxEmpty { "Box empty" }, boxEmptyLabel { "Box\nempty" };
    const juce::String notALoop { "Not a loop" }, wrongGroup { "Wrong group" };
    const juce::String noSample { "No sample assigned" }, noSampleLabel { "No\nsample" };
    const juce::String incorrectLength { "Incorrect loop length" };
    const juce::String notASample { "Not a sample" }, notFound { "Not found" };
};

const Messages& messages()
{
    static const Messages m;
    return m;
}

static_assert (std::is_same_v<Context::BoxNumberSet, std::bitset<(size_t) LaunchpadData::previewBoxNo + 1>>);

// The timeline alias through which a box plays in another loop group than its own: group × 512 +
// box. Box 512 in group 8 would land on 4608, the media explorer's preview voice; it takes the alias
// of its own group instead, which nothing else uses (in its own group a box plays through its own
// voice). Without a group of its own it keeps playing through its own voice.
int aliasFor (int boxNo, int timelineGroup, int boxGroup)
{
    const int base = LaunchpadData::baseBoxNo (boxNo);
    const int alias = timelineGroup * LaunchpadData::numBoxes + base;
    if (LaunchpadData::isAlias (alias))
        return alias;
    if (boxGroup >= 1 && boxGroup < timelineGroup)
        return boxGroup * LaunchpadData::numBoxes + base;
    return boxNo;
}
} // namespace

TimelineBuilder::TimelineBuilder (Context& owner, juce::Array<TimelineRow>& rowsOut,
                                  juce::Array<TimelineSampleEvent>& sampleEventsOut)
    : TimelineModel (owner.project, owner.arrangementLock),
      context (owner),
      timelineRows (rowsOut),
      timelineSampleEvents (sampleEventsOut),
      voiceInfo ((size_t) LaunchpadData::previewBoxNo + 1),
      labels ((size_t) LaunchpadData::numBoxes + 1)
{
    for (int g = 0; g < numLoopGroups; ++g)
        currentClips[(size_t) g] = TimelineClip::empty (0, g);

    readSettings();
    context.settings.addListener (this);
}

TimelineBuilder::~TimelineBuilder()
{
    context.settings.removeListener (this);
}

//==============================================================================
void TimelineBuilder::readSettings()
{
    const auto& settings = context.settings;
    const int bpm = LaunchpadData::projectTempo (settings.getProperty (IDs::bpm, 100));
    projectBpm = bpm > 0 ? bpm : 100; // a tempo of 0 or less measures nothing
    timelineActive = (bool) settings[IDs::timelineActive];
    timelineStartActive = (bool) settings[IDs::timelineStartActive];
    timelineStart = (int) settings[IDs::timelineStart];
    minTimelineLen = juce::jlimit (0, LaunchpadData::maxBars, (int) settings.getProperty (IDs::minTimelineLen, 16));
    strictMode = (bool) settings[IDs::strictMode];
    timeSigNumerator = juce::jmax (1, (int) settings.getProperty (IDs::timeSigNumerator, 4));
}

void TimelineBuilder::valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& key)
{
    if (tree != context.settings)
        return;
    for (const auto* watched : { &IDs::bpm, &IDs::timelineActive, &IDs::timelineStartActive, &IDs::timelineStart,
                                 &IDs::minTimelineLen, &IDs::strictMode, &IDs::timeSigNumerator })
        if (key == *watched)
            return readSettings();
}

void TimelineBuilder::valueTreeRedirected (juce::ValueTree&)
{
    readSettings();
}

const juce::String& TimelineBuilder::labelOf (int boxNo, const juce::String& name)
{
    auto& cached = labels[(size_t) LaunchpadData::baseBoxNo (boxNo)]; // entry 0 serves numbers naming no box
    if (cached.name != name)
    {
        cached.name = name;
        cached.label = wrapLabel (name);
    }
    return cached.label;
}

//==============================================================================
void TimelineBuilder::snapshotVoices()
{
    // The only read of the voices and the store: the mixer waits on this lock in every block, so
    // the rest of the rebuild works from the copy.
    const juce::ScopedLock sl (context.sampleLock);

    std::fill (voiceInfo.begin(), voiceInfo.end(), VoiceInfo {});
    for (const auto& voice : context.voices)
    {
        if (! juce::isPositiveAndBelow (voice.boxNo, (int) voiceInfo.size()))
            continue;
        auto& info = voiceInfo[(size_t) voice.boxNo];
        if (info.exists)
            continue; // the first voice of a number counts

        info.exists = true;
        if (juce::isPositiveAndBelow (voice.bufferIndex, (int) context.sampleStore.size()))
        {
            const auto& buffer = context.sampleStore[(size_t) voice.bufferIndex];
            info.bufferIndex = voice.bufferIndex;
            info.length = buffer.length;
            info.sampleRate = buffer.sampleRate;
        }
    }
}

const TimelineBuilder::VoiceInfo& TimelineBuilder::voiceOf (int boxNo) const
{
    static const VoiceInfo none;
    return juce::isPositiveAndBelow (boxNo, (int) voiceInfo.size()) ? voiceInfo[(size_t) boxNo] : none;
}

// While the timeline plays, samples are measured at the tempo of the first loop clip from the start
// marker on, as the last rebuild found them.
int TimelineBuilder::startTempo (int fallback) const
{
    const int start = timelineStartActive ? juce::jmax (0, timelineStart.load()) : 0;
    for (int b = start; b < timelineRows.size(); ++b)
    {
        const auto& row = timelineRows.getReference (b);
        for (int g = 0; g < juce::jmin (numLoopGroups, row.size()); ++g)
        {
            const auto& clip = row.getReference (g);
            if (clip.kind != loopKind || ! clip.active)
                continue;
            const auto& box = context.getBoxVar (clip.boxId);
            const int bpm = box.hasProperty (IDs::bpm) ? (int) box[IDs::bpm] : 0;
            return bpm > 0 ? bpm : fallback;
        }
    }
    return fallback;
}

//==============================================================================
void TimelineBuilder::rebuild()
{
    const juce::ScopedLock al (context.arrangementLock);

    const int bpm = projectBpm;
    tempo = timelineActive ? startTempo (bpm) : bpm;
    for (int g = 0; g < numLoopGroups; ++g)
        currentClips[(size_t) g] = TimelineClip::empty (0, g);

    snapshotVoices();

    // `rows` still holds the rows of the rebuild before last: their storage is reused.
    const juce::var timeline = document[IDs::timeline];
    const auto* bars = timeline.getArray();
    rows.resize (bars != nullptr ? bars->size() : minTimelineLen.load());
    for (auto& row : rows)
    {
        row.clearQuick();
        row.ensureStorageAllocated (numTracks);
    }

    if (bars != nullptr)
    {
        for (int b = 0; b < bars->size(); ++b)
        {
            const auto& bar = bars->getReference (b);
            auto& row = rows.getReference (b);

            if (bar.hasProperty (IDs::l))
                buildLoopRow (bar, b, row);
            else
                for (int g = 0; g < numLoopGroups; ++g)
                    row.add (b > 0 ? continueClip (currentClips[(size_t) g], b, g) : TimelineClip::empty (b, g));

            if (bar.hasProperty (IDs::s))
                buildSampleRow (bar, b, row);
            else
                for (int t = firstSampleTrack; t < numTracks; ++t)
                    row.add (TimelineClip::empty (b, t));
        }
        for (int g = 0; g < numLoopGroups; ++g)
            endClip (bars->size(), g);
    }
    else
    {
        for (int b = 0; b < rows.size(); ++b)
            for (int t = 0; t < numTracks; ++t)
                rows.getReference (b).add (TimelineClip::empty (b, t));
        for (int g = 0; g < numLoopGroups; ++g)
            currentClips[(size_t) g] = TimelineClip::empty (0, g);
    }

    collectAliases();
    buildSampleEvents();
    publish();
}

// Swaps the new rows and events in: the last ones stay behind in `rows` and `events`, whose storage
// the next rebuild reuses. The alias voices change in the same hold of timelineLock, so the player
// never meets a clip whose alias voice is missing.
void TimelineBuilder::publish()
{
    {
        const juce::ScopedLock tl (context.timelineLock);
        timelineRows.swapWith (rows);
        timelineSampleEvents.swapWith (events);
        context.sampleEventCount = timelineSampleEvents.size();
        context.syncBoxAliases (usedAliases);
    }
    rowCount = timelineRows.size();
}

//==============================================================================
void TimelineBuilder::buildLoopRow (const juce::var& bar, int b, TimelineRow& row)
{
    const auto* cells = bar[IDs::l].getArray();
    if (cells == nullptr || cells->isEmpty())
    {
        for (int g = 0; g < numLoopGroups; ++g)
            row.add (TimelineClip::empty (b, g));
        return;
    }

    for (int g = 0; g < numLoopGroups; ++g)
    {
        if (g >= cells->size())
        {
            row.add (TimelineClip::empty (b, g));
            continue;
        }

        auto& current = currentClips[(size_t) g];
        const int cell = cells->getReference (g);
        if (cell == -1)
        {
            endClip (b, g);
            row.add (TimelineClip::empty (b, g));
        }
        else if (cell == 0)
        {
            row.add (continueClip (current, b, g));
        }
        else
        {
            if (current.active)
                endClip (b, g);
            current = startLoopClip (cell, b, g);
            row.add (current);
        }
    }
}

TimelineClip TimelineBuilder::startLoopClip (int boxId, int bar, int group)
{
    auto clip = TimelineClip::empty (bar, group);
    clip.active = true;
    clip.kind = loopKind;
    clip.boxId = boxId;

    const bool strict = strictMode;
    const auto& box = context.getBoxVar (boxId);
    clip.lengthBars = box.getProperty (IDs::length, 1);
    clip.boxType = box.getProperty (IDs::type, 0);
    clip.loop = box.getProperty (IDs::loop, true);
    clip.bpm = box[IDs::bpm];
    clip.icon = box[IDs::icon];
    clip.name = box[IDs::name].toString();

    if (clip.boxType != loopKind)
    {
        clip.error = true;
        clip.color = 0;
        if (clip.boxType == 0)
        {
            clip.errorText = messages().boxEmpty;
            clip.label = messages().boxEmptyLabel;
        }
        else
        {
            clip.errorText = messages().notALoop;
            clip.label = labelOf (boxId, clip.name);
        }
        return clip;
    }

    const int boxGroup = box.getProperty (IDs::group, -1);
    const int timelineGroup = group + 1;
    clip.group = boxGroup;

    if (strict && boxGroup != timelineGroup)
    {
        clip.error = true;
        clip.errorText = messages().wrongGroup;
        clip.label = labelOf (boxId, clip.name);
        return clip;
    }

    if (voiceOf (LaunchpadData::baseBoxNo (boxId)).bufferIndex < 0)
    {
        clip.error = true;
        clip.errorText = messages().noSample;
        clip.label = messages().noSampleLabel;
        return clip;
    }

    clip.color = box[IDs::color];
    clip.label = labelOf (boxId, clip.name);
    if (boxGroup != timelineGroup)
    {
        // Outside strict mode a box may play in another group, through an alias voice of its own.
        clip.group = timelineGroup;
        clip.boxId = aliasFor (boxId, timelineGroup, boxGroup);
    }
    return clip;
}

TimelineClip TimelineBuilder::continueClip (const TimelineClip& current, int bar, int track) const
{
    if (! current.active)
        return TimelineClip::empty (bar, track);

    auto clip = current;
    clip.endBar = bar;
    clip.sampleLength = 0.0f;
    clip.lengthInBars = 0.0;
    clip.noteOff = false;

    // A box that does not loop plays its length once; a clip that runs on past it is silent there.
    if (! clip.error && ! clip.loop && clip.endBar - clip.startBar + 1 > clip.lengthBars)
    {
        clip.error = true;
        clip.errorText = messages().incorrectLength;
        clip.color = 0;
    }
    return clip;
}

void TimelineBuilder::endClip (int bar, int group)
{
    auto& current = currentClips[(size_t) group];
    if (! current.active)
        return;

    // Every bar of a finished clip carries the record of its last bar: final end and error state.
    if (juce::isPositiveAndNotGreaterThan (bar, rows.size()) && bar > 0)
    {
        const auto last = rows.getReference (bar - 1)[group];
        for (int r = juce::jmax (0, current.startBar); r < bar; ++r)
            rows.getReference (r).set (group, last);
    }
    current.active = false;
}

//==============================================================================
void TimelineBuilder::buildSampleRow (const juce::var& bar, int b, TimelineRow& row)
{
    const auto* cells = bar[IDs::s].getArray();
    for (int t = firstSampleTrack; t < numTracks; ++t)
    {
        const int index = t - firstSampleTrack;
        if (cells != nullptr && index < cells->size() && cells->getReference (index).isObject())
            row.add (buildSampleClip (cells->getReference (index), b, t));
        else
            row.add (TimelineClip::empty (b, t));
    }
}

TimelineClip TimelineBuilder::buildSampleClip (const juce::var& cell, int bar, int track)
{
    const int id = cell.getProperty (IDs::i, 0);
    if (id == 0)
        return TimelineClip::empty (bar, track);

    const double shift = cell.getProperty (IDs::s, 0.0);
    const auto& voice = voiceOf (id);
    if (voice.bufferIndex < 0)
    {
        // Named "Not found", but labelled and explained as a box without audio.
        auto clip = makeErrorClip (bar, track, messages().notFound, messages().noSampleLabel, id);
        clip.errorText = messages().noSample;
        return clip;
    }

    const auto& box = context.getBoxVar (id);
    const int type = box.getProperty (IDs::type, 100);
    if (type == 0)
        return makeErrorClip (bar, track, messages().boxEmpty, messages().boxEmptyLabel, id);

    auto clip = TimelineClip::empty (bar, track);
    clip.kind = sampleKind;
    clip.boxType = type;
    clip.active = true;
    clip.boxId = id;
    clip.velocity = cell.getProperty (IDs::v, 100);
    clip.shift = (float) shift;
    clip.noteOff = box.getProperty (IDs::off, false);
    clip.color = box[IDs::color];
    clip.icon = box[IDs::icon];
    clip.loop = box.getProperty (IDs::loop, true);
    clip.name = box[IDs::name].toString();
    clip.label = labelOf (id, clip.name);
    clip.sampleLength = (float) voice.length;
    if (voice.sampleRate > 0.0)
        clip.lengthInBars = tempo / 60.0 / voice.sampleRate * (double) voice.length / (double) timeSigNumerator.load();

    if (type == loopKind)
    {
        clip.error = true;
        clip.errorText = messages().notASample;
        clip.color = 0;
    }
    return clip;
}

// The builder's tempo stays what the start of the rebuild measured: an error clip does not change
// the length of the sample clips built after it.
TimelineClip TimelineBuilder::makeErrorClip (int bar, int track, const juce::String& message,
                                             const juce::String& label, int boxId)
{
    auto clip = TimelineClip::empty (bar, track);
    clip.kind = sampleKind;
    clip.active = true;
    clip.error = true;
    clip.name = clip.errorText = message;
    clip.label = label;
    clip.group = track + 1;
    clip.boxId = boxId;
    return clip;
}

//==============================================================================
void TimelineBuilder::collectAliases()
{
    usedAliases.reset();
    for (const auto& row : rows)
        for (const auto& clip : row)
            if (LaunchpadData::isAlias (clip.boxId))
                usedAliases.set ((size_t) clip.boxId);
}

void TimelineBuilder::buildSampleEvents()
{
    const double beatsPerBar = timeSigNumerator;
    events.clearQuick();

    for (int b = 0; b < rows.size(); ++b)
    {
        const auto& row = rows.getReference (b);
        for (int t = firstSampleTrack; t < juce::jmin (numTracks, row.size()); ++t)
        {
            const auto& clip = row.getReference (t);
            if (! context.trackAudible[(size_t) t] || ! clip.active || clip.error)
                continue;

            // 0 is the note-off, and 8 bits wrap: a start always carries 1-127.
            const double position = ((double) clip.shift + b) * beatsPerBar;
            events.add ({ position, clip.boxId, (juce::uint8) juce::jlimit (1, 127, clip.velocity) });
            if (clip.noteOff)
                events.add ({ position + 4.0, clip.boxId, 0 });
        }
    }

    // Stable, so that at one position events keep bar and track order (a note-off before the next
    // start). The events come nearly sorted (only shifts and note-offs move them), so an insertion
    // sort does it in about one pass, in place.
    for (int i = 1; i < events.size(); ++i)
        for (int j = i; j > 0 && events.getReference (j - 1).position > events.getReference (j).position; --j)
            events.swap (j - 1, j);
}

//==============================================================================
juce::String TimelineBuilder::wrapLabel (const juce::String& text)
{
    juce::StringArray words;
    words.addTokens (text, " ", "\"");

    // Short neighbours share a line; a word merged in a pass is not merged again in that pass.
    for (int pass = 0; pass < 2; ++pass)
    {
        juce::StringArray merged;
        for (int i = 0; i < words.size(); ++i)
        {
            if (i + 1 < words.size() && words[i].length() + words[i + 1].length() <= 4)
            {
                merged.add (words[i] + " " + words[i + 1]);
                ++i;
            }
            else
            {
                merged.add (words[i]);
            }
        }
        words.swapWith (merged);
    }

    for (int pass = 0; pass < 2; ++pass)
    {
        juce::StringArray split;
        for (const auto& word : words)
        {
            if (word.length() > 5)
            {
                split.add (word.substring (0, 5));
                split.add (word.substring (5));
            }
            else
            {
                split.add (word);
            }
        }
        words.swapWith (split);
    }

    return words.joinIntoString ("\n");
}
