#include "engine/PackSampler.h"

#include <algorithm>
#include <functional>

namespace
{
// Drum hits are trimmed to start at their transient; any fade-in would swallow it.
constexpr double attackSeconds = 0.0;
constexpr double maxSoundSeconds = 10.0;
constexpr int midiChannel = 1;
constexpr double defaultSampleRate = 44100.0;
constexpr int bytesPerQueuedEvent = (int) (sizeof (juce::int32) + sizeof (juce::uint16)) + 3; // how MidiBuffer stores a note

juce::SynthesiserSound::Ptr decodeEntry (const SamplePackEntry& entry, juce::AudioFormatManager& formats)
{
    auto* ogg = formats.findFormatForFileExtension ("ogg");
    if (ogg == nullptr || entry.data.isEmpty())
        return {};

    // The stream reads the entry's own bytes; the reader deletes it, or createReaderFor does on failure.
    std::unique_ptr<juce::AudioFormatReader> reader (
        ogg->createReaderFor (new juce::MemoryInputStream (entry.data, false), true));

    // A stream without length or rate would give a sound holding no audio, and SamplerVoice reads a
    // sound's audio without checking: such an entry is left out like one that does not open.
    if (reader == nullptr || reader->lengthInSamples <= 0 || reader->sampleRate <= 0.0)
        return {};

    juce::BigInteger notes;
    notes.setBit (entry.note);
    auto* sound = new juce::SamplerSound (entry.longName, *reader, notes, entry.note, attackSeconds, entry.release, maxSoundSeconds);
    sound->getAudioData()->applyGain (PackSampler::headroomGain);
    return sound;
}

// One slot per default entry, in order; null where an entry did not decode.
const std::vector<juce::SynthesiserSound::Ptr>& decodedDefaultPack()
{
    static const auto sounds = []
    {
        juce::AudioFormatManager formats;
        formats.registerBasicFormats();
        std::vector<juce::SynthesiserSound::Ptr> decoded;
        for (const auto& entry : SamplePack::getDefault().entries)
            decoded.push_back (decodeEntry (entry, formats));
        return decoded;
    }();
    return sounds;
}

// The default pack lives until exit and never changes, so an entry inside it is known by its place.
const juce::SynthesiserSound::Ptr* sharedSoundOf (const SamplePackEntry& entry)
{
    const auto& defaults = SamplePack::getDefault().entries;
    const std::less<const SamplePackEntry*> before;
    if (before (&entry, defaults.data()) || ! before (&entry, defaults.data() + defaults.size()))
        return nullptr;
    return &decodedDefaultPack()[(size_t) (&entry - defaults.data())];
}
} // namespace

PackSampler::PackSampler() : PackSampler (SamplePack::getDefault()) {}

PackSampler::PackSampler (const SamplePack& packToPlay) : pack (packToPlay)
{
    formatManager.registerBasicFormats();

    for (auto& voice : voices)
        voice = synth.addVoice (new juce::SamplerVoice());

    // Events start exactly at their frame: the beat transport places hits sample-accurately.
    synth.setMinimumRenderingSubdivisionSize (1, true);
    synth.setCurrentPlaybackSampleRate (defaultSampleRate);
    pendingEvents.ensureSize ((size_t) (maxEventsPerBlock * bytesPerQueuedEvent));

    for (const auto& entry : pack.entries)
        loadPack (entry);
}

PackSampler::~PackSampler() = default;

void PackSampler::loadPack (const SamplePackEntry& entry)
{
    if (const auto* shared = sharedSoundOf (entry))
    {
        if (*shared != nullptr)
            synth.addSound (*shared);
        return;
    }

    if (auto sound = decodeEntry (entry, formatManager))
        synth.addSound (sound);
}

void PackSampler::prepareToPlay (double sampleRate)
{
    pendingEvents.clear();
    synth.setCurrentPlaybackSampleRate (sampleRate > 0.0 ? sampleRate : defaultSampleRate);
}

bool PackSampler::noteOn (int note, float velocity, int sampleOffset)
{
    if (! juce::isPositiveAndBelow (note, 128))
        return true;
    return queueEvent (juce::MidiMessage::noteOn (midiChannel, note, velocity), sampleOffset);
}

bool PackSampler::noteOff (int note, int sampleOffset)
{
    if (! juce::isPositiveAndBelow (note, 128))
        return true;
    return queueEvent (juce::MidiMessage::noteOff (midiChannel, note), sampleOffset);
}

bool PackSampler::queueEvent (const juce::MidiMessage& message, int sampleOffset)
{
    if (pendingEvents.data.size() + bytesPerQueuedEvent > maxEventsPerBlock * bytesPerQueuedEvent)
        return false;
    // The synthesiser never reaches events before the block's first frame.
    pendingEvents.addEvent (message, juce::jmax (0, sampleOffset));
    return true;
}

void PackSampler::allNotesOff (bool allowTailOff)
{
    pendingEvents.clear();
    synth.allNotesOff (0, allowTailOff);
}

void PackSampler::renderNextBlock (juce::AudioBuffer<float>& output, int outputPair, int startSample, int numSamples)
{
    jassert (startSample >= 0 && numSamples >= 0 && startSample + numSamples <= output.getNumSamples());

    const int left = outputPair * 2;
    if (outputPair < 0 || left + 1 >= output.getNumChannels())
    {
        allNotesOff (false);
        return;
    }

    // A two-channel view onto the pair: the voices add into channels 0 and 1 of what they are given.
    if (! mayBeSounding && pendingEvents.isEmpty())
        return;

    juce::AudioBuffer<float> pair (output.getArrayOfWritePointers() + left, 2, startSample, numSamples);
    synth.renderNextBlock (pair, pendingEvents, 0, numSamples);
    pendingEvents.clear();
    mayBeSounding = std::any_of (voices.begin(), voices.end(), [] (const auto* v) { return v->isVoiceActive(); });
}
