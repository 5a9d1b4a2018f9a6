#include "model/Context.h"

#include "model/ProjectSignature.h"
#include "model/BoxIconOrder.h"
#include "model/SettingsSchema.h"

#include <algorithm>

Context::Context (const juce::File& userDataFolder)
    : project (LaunchpadData::createDefault()),
      signingKey (loadSigningKey()),
      appSettings (userDataFolder)
{
    voices.reserve ((size_t) LaunchpadData::previewBoxNo);
    for (auto& audible : trackAudible)
        audible = true;
    iconOrder.addArray (tq::boxIconOrder.data(), (int) tq::boxIconOrder.size());
    if (appSettings.errorText.isNotEmpty())
        addLog (appSettings.errorText);

    // The load runs on the database's own thread, which the destructor stops and joins, so a
    // processor that a host creates and destroys at once never leaves it running.
    mediaDatabase.startLoad (appSettings.cacheFolder, [this] { mediaDatabaseLoaded = true; });
}

Context::~Context()
{
    // A load stopped early leaves the records incomplete; save() then keeps the old file.
    mediaDatabase.stopLoad();
    mediaDatabase.save();

    onBoxDragWheel = nullptr;
    onBoxDragEnd = nullptr;
    onBoxDragMove = nullptr;
    onBoxDragStart = nullptr;
}

//==============================================================================
SampleVoice& Context::getSampleVoice (int boxNo)
{
    if (juce::isPositiveAndNotGreaterThan (boxNo, LaunchpadData::previewBoxNo))
    {
        const int index = indexOfSampleVoice (boxNo);
        if (index >= 0)
            return voices[(size_t) index];
    }

    // Callers may have written into the stand-in; whoever asks next must still see "no voice".
    defaultVoice = {};
    return defaultVoice;
}

void Context::removeSampleVoice (int boxNo)
{
    const int index = indexOfSampleVoice (boxNo);
    if (index >= 0)
        voices.erase (voices.begin() + index);
}

bool Context::hasSampleVoice (int boxNo) const
{
    return indexOfSampleVoice (boxNo) >= 0;
}

int Context::indexOfSampleVoice (int boxNo) const
{
    for (size_t i = 0; i < voices.size(); ++i)
        if (voices[i].boxNo == boxNo)
            return (int) i;
    return -1;
}

//==============================================================================
void Context::syncBoxAliases (const BoxNumberSet& usedAliases)
{
    const juce::ScopedLock sl (sampleLock);

    for (int n = LaunchpadData::numBoxes + 1; n < LaunchpadData::previewBoxNo; ++n)
    {
        if (! usedAliases[(size_t) n] || hasSampleVoice (n))
            continue;

        const int baseIndex = indexOfSampleVoice (LaunchpadData::baseBoxNo (n));
        if (baseIndex < 0 || voices.size() == voices.capacity())
            continue;

        const auto& base = voices[(size_t) baseIndex];
        SampleVoice alias;
        alias.bufferIndex = base.bufferIndex;
        alias.gain = base.gain;
        alias.releaseGain = base.releaseGain;
        alias.output = base.output;
        alias.leftGain = base.leftGain;
        alias.rightGain = base.rightGain;
        alias.velocitySensitive = base.velocitySensitive;
        alias.releaseRampEnabled = base.releaseRampEnabled;
        alias.boxNo = n;
        voices.push_back (alias);
    }

    voices.erase (std::remove_if (voices.begin(), voices.end(),
                                  [&] (const SampleVoice& v)
                                  {
                                      return LaunchpadData::isAlias (v.boxNo) && ! usedAliases[(size_t) v.boxNo];
                                  }),
                  voices.end());
}

void Context::refreshBoxAliases()
{
    const juce::ScopedLock sl (sampleLock);

    for (auto& voice : voices)
    {
        if (! LaunchpadData::isAlias (voice.boxNo))
            continue;

        const int baseIndex = indexOfSampleVoice (LaunchpadData::baseBoxNo (voice.boxNo));
        if (baseIndex < 0)
            continue;

        voice.bufferIndex = voices[(size_t) baseIndex].bufferIndex;
        voice.end = voices[(size_t) baseIndex].end;
    }
}

void Context::pruneSampleVoices()
{
    if (isLoadingSamples())
        return;

    {
        const juce::ScopedLock sl (sampleLock);

        // The voices that sample and loop boxes name by their "id".
        std::bitset<(size_t) LaunchpadData::numBoxes + 1> kept;
        for (int boxNo = 1; boxNo <= LaunchpadData::numBoxes; ++boxNo)
        {
            const auto& box = getBoxVar (boxNo);
            const int type = box[IDs::type];
            if (type != (int) LaunchpadData::BoxType::sample && type != (int) LaunchpadData::BoxType::loop)
                continue;

            const int id = box.hasProperty (IDs::id) ? (int) box[IDs::id] : -1;
            if (LaunchpadData::isGridBox (id) && hasSampleVoice (id))
                kept[(size_t) id] = true;
        }

        voices.erase (std::remove_if (voices.begin(), voices.end(),
                                      [&] (const SampleVoice& v)
                                      { return LaunchpadData::isGridBox (v.boxNo) && ! kept[(size_t) v.boxNo]; }),
                      voices.end());

        freeUnusedSampleBuffers();
    }

    freeUnusedSampleBuffers();
}

void Context::freeUnusedSampleBuffers()
{
    if (isLoadingSamples())
        return;

    const juce::ScopedLock sl (sampleLock);

    std::vector<bool> used (sampleStore.size(), false);
    for (const auto& voice : voices)
        if (juce::isPositiveAndBelow (voice.bufferIndex, (int) sampleStore.size()))
            used[(size_t) voice.bufferIndex] = true;

    for (size_t i = 0; i < sampleStore.size(); ++i)
    {
        auto& entry = sampleStore[i];
        if (used[i] || entry.filePath.isEmpty())
            continue;

        // An empty path marks the entry free for the loader; an empty hash keeps it from being reused.
        entry = SampleBuffer();
        entry.sampleRate = 0.0;
    }
}

//==============================================================================
namespace
{
// FNV-1a over the bytes given, continuing from `hash`.
juce::uint64 fnv (juce::uint64 hash, const void* data, size_t size)
{
    const auto* bytes = static_cast<const juce::uint8*> (data);
    for (size_t i = 0; i < size; ++i)
        hash = (hash ^ bytes[i]) * 0x100000001b3ull;
    return hash;
}

juce::uint64 fnv (juce::uint64 hash, const juce::String& text)
{
    return fnv (hash, text.toRawUTF8(), text.getNumBytesAsUTF8() + 1); // the zero byte ends it
}

constexpr juce::uint64 fnvStart = 0xcbf29ce484222325ull;

// A value's fingerprint as a save would write it: numbers by value whatever their type (an edit
// writing 100.0 where 100 was changes nothing, nor a restored "true" or "120" text), object properties in any order (a property removed
// and set again changes nothing), a box's error flag left out.
juce::uint64 fingerprintOf (const juce::var& value)
{
    if (auto* object = value.getDynamicObject())
    {
        juce::uint64 sum = 0; // the order of the properties does not count
        for (const auto& property : object->getProperties())
        {
            if (property.name == IDs::error)
                continue;
            const auto h = fingerprintOf (property.value);
            sum += fnv (fnv (fnvStart, property.name.toString()), &h, sizeof (h));
        }
        return fnv (fnv (fnvStart, "{", 1), &sum, sizeof (sum));
    }
    if (auto* array = value.getArray())
    {
        auto hash = fnv (fnvStart, "[", 1);
        for (const auto& element : *array)
        {
            const auto h = fingerprintOf (element);
            hash = fnv (hash, &h, sizeof (h));
        }
        return hash;
    }
    // A restored state holds its settings as the text of its XML attributes: "120" counts as 120.
    const bool numericText = value.isString() && value.toString().isNotEmpty()
                             && value.toString().containsOnly ("0123456789.-+eE") && value.toString().containsAnyOf ("0123456789");
    if (value.isInt() || value.isInt64() || value.isDouble() || value.isBool() || numericText)
    {
        const auto number = numericText ? value.toString().getDoubleValue() : (double) value;
        return fnv (fnv (fnvStart, "#", 1), &number, sizeof (number));
    }
    if (value.isVoid() || value.isUndefined())
        return fnv (fnvStart, "-", 1);
    return fnv (fnv (fnvStart, "\"", 1), value.toString());
}
} // namespace

juce::uint64 Context::contentFingerprint() const
{
    auto hash = fingerprintOf (project);
    for (const auto& key : SettingsSchema::savedKeys())
    {
        const auto h = fingerprintOf (settings.getProperty (key));
        hash = fnv (fnv (hash, key.toString()), &h, sizeof (h));
    }
    return hash;
}

bool Context::isProjectChanged() const
{
    return changedSinceSave || contentFingerprint() != savedFingerprint;
}

void Context::markProjectSaved()
{
    savedFingerprint = contentFingerprint();
    changedSinceSave = false;
}

void Context::markProjectChanged()
{
    changedSinceSave = true;
}

//==============================================================================
bool Context::hasSelection() const
{
    return selectionActive && selectionLeft >= 0 && selectionTop >= 0 && selectionRight >= 0 && selectionBottom >= 0;
}

template <typename Predicate>
bool Context::anySelectedBox (Predicate&& predicate) const
{
    auto document = project; // shares the document; findBox needs a var it may hand out references into
    const int page = settings[IDs::pageNo];
    const int lastCell = LaunchpadData::numPages - 1; // 8 columns and 8 rows, like the pages

    for (int row = juce::jmax (0, selectionTop); row <= juce::jmin (lastCell, selectionBottom); ++row)
    {
        for (int column = juce::jmax (0, selectionLeft); column <= juce::jmin (lastCell, selectionRight); ++column)
        {
            const int boxNo = LaunchpadData::boxNoAt (page, row * 8 + column);
            if (const auto* box = LaunchpadData::findBox (document, boxNo))
                if (predicate (*box))
                    return true;
        }
    }
    return false;
}

bool Context::isSelectionEmpty() const
{
    return ! anySelectedBox ([] (const juce::var& box) { return (int) box[IDs::type] != 0; });
}

bool Context::selectionHasType (int type, bool countErrors) const
{
    return anySelectedBox ([type, countErrors] (const juce::var& box)
                           { return (int) box[IDs::type] == type && (countErrors || ! (bool) box[IDs::error]); });
}

void Context::addLog (const juce::String& line)
{
    log.add (line);
}

//==============================================================================
juce::var& Context::getBoxVar (int boxNo)
{
    if (auto* box = LaunchpadData::findBox (project, boxNo))
        return *box;

    jassert (noBox.isVoid()); // somebody wrote through a number that names no box
    return noBox;
}

bool Context::makeFilePathsRelative()
{
    return LaunchpadData::makeFilePathsRelative (project, settings[IDs::docFolder].toString());
}

bool Context::makeFilePathsAbsolute()
{
    return LaunchpadData::makeFilePathsAbsolute (project, settings[IDs::docFolder].toString());
}

void Context::suspendAudioAndWait()
{
    // Both sides use sequentially consistent atomics: either a block's entry comes before the load
    // below (the count is odd and we wait for that block's exit), or the store comes before the
    // block's own read of the flag, and that block is silent. Blocks of one processor never
    // overlap, so one exit is enough.
    audioSuspended = true;
    const auto edges = audioBlockEdges.load();
    if ((edges & 1u) == 0)
        return;

    // A block lasts a few milliseconds; the limit only keeps a stalled device from hanging the
    // message thread.
    const auto deadline = juce::Time::getMillisecondCounter() + 2000;
    while (audioBlockEdges.load() == edges && juce::Time::getMillisecondCounter() < deadline)
        juce::Thread::yield();
}
