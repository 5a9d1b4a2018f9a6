#include "samples/SampleMetadata.h"

#include "model/Identifiers.h"
#include "model/JsonText.h"
#include "model/LaunchpadData.h"
#include "platform/ChildFile.h"
#include "samples/AudioFormats.h"
#include "samples/SampleCodes.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <array>
#include <cmath>
#include <limits>

namespace
{
const char* const descriptionKey = "VELBROOK_DATA";
const char* const tempSuffix = "_vbtmp";

// A box description is a one-line object of a few hundred bytes. A longer text, which a file from
// anywhere may carry in its metadata, is none this program wrote: it is not parsed, so a file's
// size never sets how long reading its description takes.
constexpr int maxDescriptionBytes = 64 * 1024;

// A metadata write copies the audio in pieces of this many frames, asking between two whether to stop,
// and hands what it wrote to the disk every syncEveryBytes.
constexpr int copyChunkFrames = 65536;
constexpr juce::int64 syncEveryBytes = 8 << 20;

constexpr int minDescriptionTempo = 20;
constexpr int maxDescriptionTempo = 999;

int intProperty (const juce::var& box, const juce::Identifier& key, int fallback)
{
    const auto& v = box.getProperty (key, fallback);
    return LaunchpadData::asInt (v).value_or ((int) v); // text such as "96" reads as its number
}

bool isLoopBox (const juce::var& box)
{
    return (bool) box.getProperty (IDs::loop, true);
}

juce::String boxName (const juce::var& box)
{
    return box.getProperty (IDs::name, juce::String()).toString();
}

bool isKeyCode (int code)
{
    return code == 0 || getKeyName (code).isNotEmpty();
}

bool isInstrumentCode (int code)
{
    for (const auto& type : instrumentTypes)
        if (type.code == code)
            return true;
    return false;
}

bool startsWithObject (const juce::String& text)
{
    return text.trimStart().startsWithChar ('{');
}

// A file stream that reports, as it closes, whether everything written reached the file: audio
// writers finish their files in their destructors, after any status could be asked.
struct CheckedFileStream : juce::FileOutputStream
{
    CheckedFileStream (const juce::File& file, bool& okAtClose) : juce::FileOutputStream (file, 32768), ok (okAtClose) {}
    ~CheckedFileStream() override
    {
        flush();
        ok = getStatus().wasOk();
    }
    bool& ok;
};

// The pairs of the file that the description does not own (cue points, sampler loops, other INFO
// texts), so a rewrite keeps them; ours replace any old ones.
juce::StringPairArray keptPairs (const juce::StringPairArray& old)
{
    juce::StringPairArray kept;
    for (int i = 0; i < old.size(); ++i)
    {
        const auto& key = old.getAllKeys()[i];
        const auto lower = key.toLowerCase();
        if (lower.startsWith ("acid ") || lower == "inam" || lower == "isft" || lower == "title"
            || lower == "bpm" || lower == juce::String (descriptionKey).toLowerCase())
            continue;
        kept.set (key, old.getAllValues()[i]);
    }
    return kept;
}
} // namespace

juce::var makeMetadataObject (const juce::var& box, bool isLoop)
{
    auto* object = new juce::DynamicObject();
    juce::var description (object);
    object->setProperty (IDs::name, boxName (box));
    object->setProperty (IDs::icon, intProperty (box, IDs::icon, 0));
    object->setProperty (IDs::color, intProperty (box, IDs::color, 1));
    if (isLoop)
    {
        object->setProperty (IDs::group, intProperty (box, IDs::group, 1));
        object->setProperty (IDs::length, intProperty (box, IDs::length, 1));
        object->setProperty (IDs::obpm, intProperty (box, IDs::obpm, 120));
        object->setProperty (IDs::loop, isLoopBox (box));
    }
    object->setProperty (IDs::instrument, intProperty (box, IDs::instrument, 0));
    object->setProperty (IDs::key, intProperty (box, IDs::key, 0));
    object->setProperty (IDs::type, isLoop ? "loop" : "sample");
    return description;
}

juce::String makeMetadataJson (const juce::var& box, bool isLoop)
{
    return JsonText::write (makeMetadataObject (box, isLoop), true);
}

juce::StringPairArray makeWavMetadata (const juce::var& box, bool isLoop, const juce::String& description)
{
    juce::StringPairArray pairs;
    const auto name = boxName (box);
    if (name.isNotEmpty())
        pairs.set (juce::WavAudioFormat::riffInfoTitle, name);
    pairs.set (juce::WavAudioFormat::riffInfoSoftware, description);

    const int key = intProperty (box, IDs::key, 0);
    if (isLoop)
    {
        pairs.set (juce::WavAudioFormat::acidTempo, juce::String (intProperty (box, IDs::obpm, 120)));
        pairs.set (juce::WavAudioFormat::acidNumerator, "4");
        pairs.set (juce::WavAudioFormat::acidDenominator, "4");
        pairs.set (juce::WavAudioFormat::acidBeats, juce::String (intProperty (box, IDs::length, 1) * 4));
    }
    pairs.set (juce::WavAudioFormat::acidRootNote, juce::String (getAcidRootNote (key)));
    // JUCE's writer stores the root note only with the root-set flag; a box without a key has no root.
    if (key != 0 && isKeyCode (key))
        pairs.set (juce::WavAudioFormat::acidRootSet, "1");
    pairs.set (juce::WavAudioFormat::acidOneShot, isLoop && isLoopBox (box) ? "0" : "1");
    return pairs;
}

juce::StringPairArray makeVorbisMetadata (const juce::var& box, bool isLoop, const juce::String& description)
{
    juce::StringPairArray pairs;
    const auto name = boxName (box);
    if (name.isNotEmpty())
        pairs.set ("TITLE", name);
    pairs.set (descriptionKey, description);
    if (isLoop)
        pairs.set ("BPM", juce::String (intProperty (box, IDs::obpm, 120)));
    return pairs;
}

bool supportsMetadata (const juce::File& file)
{
    return file.getFileExtension().toLowerCase() == ".wav";
}

int getAcidRootNote (int keyCode)
{
    static constexpr std::array<int, 17> semitones { 0, 1, 1, 2, 3, 3, 4, 5, 6, 6, 7, 8, 8, 9, 10, 10, 11 };
    for (int first : { 1, 21, 41, 61 })
        if (keyCode >= first && keyCode < first + (int) semitones.size())
            return 60 + semitones[(size_t) (keyCode - first)];
    return 60;
}

juce::String writeSampleMetadata (const juce::File& file, const juce::var& box, bool isLoop)
{
    juce::AudioFormatManager formats;
    registerAudioFormats (formats);
    return writeSampleMetadata (file, box, isLoop, formats, [] { return false; });
}

juce::String writeSampleMetadata (const juce::File& file, const juce::var& box, bool isLoop,
                                  juce::AudioFormatManager& formats, const std::function<bool()>& shouldStop)
{
    const auto path = file.getFullPathName();
    if (path.isEmpty() || ! file.existsAsFile())
        return "File does not exist: " + path;

    const auto description = makeMetadataJson (box, isLoop);

    std::unique_ptr<juce::AudioFormatReader> reader (createAudioReader (formats, file));
    if (reader == nullptr)
        return "Cannot read audio file: " + path;

    // ".oga" is the audio-only name of an Ogg Vorbis file.
    const auto ext = file.getFileExtension().toLowerCase().replace (".oga", ".ogg");
    std::unique_ptr<juce::AudioFormat> format;
    if (ext == ".wav")
        format = std::make_unique<juce::WavAudioFormat>();
    else if (ext == ".ogg")
        format = std::make_unique<juce::OggVorbisAudioFormat>();
    else if (ext == ".flac")
        format = std::make_unique<juce::FlacAudioFormat>();
    else if (ext == ".aiff" || ext == ".aif")
        format = std::make_unique<juce::AiffAudioFormat>();
    const juce::String unsupported = "Unsupported audio format for metadata writing: " + ext;
    if (format == nullptr)
        return unsupported;

    // Metadata of another format (an AIFF named .wav) means nothing to this writer.
    auto pairs = reader->getFormatName() == format->getFormatName() ? keptPairs (reader->metadataValues)
                                                                      : juce::StringPairArray();
    if (ext == ".wav")
        pairs.addArray (makeWavMetadata (box, isLoop, description));
    else if (ext == ".ogg" || ext == ".flac")
        pairs.addArray (makeVorbisMetadata (box, isLoop, description));
    else
        pairs.set (descriptionKey, description);

    // Named literally: getSiblingFile would make a file named "~x.wav" a temporary of the working directory.
    const auto tempFile = platform::childFile (file.getParentDirectory(), file.getFileNameWithoutExtension() + tempSuffix + ext);
    if (tempFile.existsAsFile() && ! tempFile.deleteFile())
        return "Cannot create temp file for writing";

    bool streamOk = false;
    auto stream = std::make_unique<CheckedFileStream> (tempFile, streamOk);
    if (! stream->openedOk())
        return "Cannot create temp file for writing";
    // From here every way out but the final rename removes the temporary file.
    const auto removeTemp = [&tempFile] (const juce::String& error)
    {
        tempFile.deleteFile();
        return error;
    };

    const auto& qualities = format->getQualityOptions();
    const int quality = dynamic_cast<juce::OggVorbisAudioFormat*> (format.get()) != nullptr
                            ? juce::jlimit (0, juce::jmax (0, qualities.size() - 1), 8)
                            : 0;
    std::unique_ptr<juce::AudioFormatWriter> writer (format->createWriterFor (
        stream.get(), reader->sampleRate, reader->numChannels, juce::jmax (16, (int) reader->bitsPerSample), pairs, quality));
    if (writer == nullptr)
    {
        stream.reset();
        return removeTemp ("Failed to create audio writer for: " + ext);
    }
    auto* out = stream.release(); // the writer owns it now

    // Integer samples pass through unchanged, so tagging never degrades the audio. A streamed file's
    // placeholder length would copy gigabytes of silence: only what the file holds is copied. The
    // copy is synced to the disk as it goes: synced only at its end, a file of hundreds of megabytes
    // held its last step (and a quit waiting for it) for a second.
    const auto length = readableLength (*reader, file.getSize());
    bool written = length > 0, stopped = false;
    juce::int64 synced = 0;
    for (juce::int64 start = 0; written && start < length; start += copyChunkFrames)
    {
        if (shouldStop())
        {
            stopped = true;
            break;
        }
        written = writer->writeFromAudioReader (*reader, start, juce::jmin ((juce::int64) copyChunkFrames, length - start));
        if (written && out->getPosition() - synced >= syncEveryBytes)
        {
            out->flush();
            synced = out->getPosition();
            written = out->getStatus().wasOk();
        }
    }
    writer.reset(); // finishes the file and closes the stream, which notes whether every byte went out
    if (stopped)
        return removeTemp (writeStoppedError);
    if (! written || ! streamOk)
        return removeTemp ("Failed to write audio data");

    // The copy must read back whole and hold the description; a writer that drops it would otherwise
    // re-encode the file for nothing.
    {
        std::unique_ptr<juce::AudioFormatReader> check (formats.createReaderFor (tempFile));
        if (check == nullptr || check->lengthInSamples != length
            || check->numChannels != reader->numChannels)
            return removeTemp ("Failed to write audio data");
        if (readFileMetadata (check->metadataValues).description != description)
            return removeTemp (unsupported);
    }
    reader.reset();

    // A rename replaces the file in one step: no moment without it, and a failure leaves it as it was.
    if (! tempFile.replaceFileIn (file))
        return removeTemp ("Cannot move tagged file to original location");
    return {};
}

juce::var parseMetadataJson (const juce::String& text, int outOfRangeIndex)
{
    if (! startsWithObject (text))
        return {};
    juce::var parsed;
    if (JsonText::parse (text, parsed).failed())
        return {};
    auto* source = parsed.getDynamicObject();
    if (source == nullptr)
        return {};

    auto* object = new juce::DynamicObject();
    juce::var result (object);
    const auto clamped = [&] (const juce::Identifier& key, const juce::var& value, int low, int high)
    {
        if (const auto n = LaunchpadData::asInt (value))
            object->setProperty (key, juce::jlimit (low, high, *n));
    };
    const auto index = [&] (const juce::Identifier& key, const juce::var& value, int size)
    {
        if (outOfRangeIndex < 0)
            clamped (key, value, 0, size - 1);
        else if (const auto n = LaunchpadData::asInt (value))
            object->setProperty (key, juce::isPositiveAndBelow (*n, size) ? *n : outOfRangeIndex);
    };
    const auto listed = [&] (const juce::Identifier& key, const juce::var& value, bool (*isCode) (int))
    {
        if (const auto n = LaunchpadData::asInt (value); n && isCode (*n))
            object->setProperty (key, *n);
    };

    for (const auto& [key, value] : source->getProperties())
    {
        if (key == IDs::name)
        {
            if (value.isString())
                object->setProperty (key, value);
        }
        else if (key == IDs::type)
        {
            if (value == juce::var ("loop") || value == juce::var ("sample"))
                object->setProperty (key, value.toString());
        }
        else if (key == IDs::loop)
        {
            if (value.isBool() || LaunchpadData::asInt (value))
                object->setProperty (key, (bool) value);
        }
        else if (key == IDs::icon)
            index (key, value, LaunchpadData::numIcons);
        else if (key == IDs::color)
            index (key, value, LaunchpadData::numColours);
        else if (key == IDs::group)
            clamped (key, value, 1, LaunchpadData::numLoopGroups);
        else if (key == IDs::length)
            clamped (key, value, 1, LaunchpadData::maxBars);
        else if (key == IDs::instrument)
            listed (key, value, isInstrumentCode);
        else if (key == IDs::key)
            listed (key, value, isKeyCode);
        else if (key == IDs::obpm)
            listed (key, value, [] (int bpm) { return bpm >= minDescriptionTempo && bpm <= maxDescriptionTempo; });
    }
    return result;
}

FileMetadata readFileMetadata (const juce::StringPairArray& values)
{
    // Each value's leading whole number, as atoi reads it.
    const auto leadingInt = [] (const juce::String& text) { return text.getIntValue(); };
    const auto value = [&values] (const char* key) { return values.getValue (key, {}); };

    FileMetadata m;
    m.tempo = leadingInt (value (juce::WavAudioFormat::acidTempo));
    m.numerator = leadingInt (value (juce::WavAudioFormat::acidNumerator));
    m.denominator = leadingInt (value (juce::WavAudioFormat::acidDenominator));
    m.beats = leadingInt (value (juce::WavAudioFormat::acidBeats));
    m.rootNote = leadingInt (value (juce::WavAudioFormat::acidRootNote));

    if (const auto tempo = value ("tempo"); m.tempo == 0 && tempo.isNotEmpty())
    {
        const double t = tempo.getDoubleValue();
        if (t > 0.0 && t < (double) std::numeric_limits<int>::max())
            m.tempo = (int) std::lround (t);
    }

    if (const auto signature = value ("time signature");
        (m.numerator == 0 || m.denominator == 0) && signature.containsChar ('/'))
    {
        const int n = leadingInt (signature.upToFirstOccurrenceOf ("/", false, false).trim());
        const int d = leadingInt (signature.fromFirstOccurrenceOf ("/", false, false).trim());
        if (n > 0 && d > 0)
        {
            m.numerator = n;
            m.denominator = d;
        }
    }

    m.keySignature = value ("key signature").trim();

    m.description = value (descriptionKey);
    if (m.description.isEmpty())
        if (const auto software = value (juce::WavAudioFormat::riffInfoSoftware); startsWithObject (software))
            m.description = software;
    if (m.description.getNumBytesAsUTF8() > (size_t) maxDescriptionBytes)
        m.description.clear();
    return m;
}
