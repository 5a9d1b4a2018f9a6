/*
 * Keeps time-stretched audio as WAV copies in one folder and hands them back on later loads. A
 * plan supplies the copy's name: openCopy measures the file of that name against the source's
 * header before returning a reader, and writeCacheFile fills a temporary file, renames it into
 * place and then trims the folder. Both record the path in a mutex-guarded set, which the trim
 * consults before it deletes. Without a usable folder getSampleCacheFile gives an empty file, at
 * which reading and writing both stop.
 */
#include "samples/SampleCache.h"
#include "samples/AudioFormats.h"
#include "samples/BoxLoadPlan.h"
#include "samples/ConversionKey.h"
#include <algorithm>
#include <limits>
#include <mutex>
#include <set>
#include "platform/RegularFile.h"

namespace
{
constexpr int copyBitsPerSample = 24;
// The RIFF, format and data chunk headers take at least 12 + 24 + 8 bytes. A real header may be
// longer, so this serves only as a lower bound.
constexpr int smallestWavHeader = 44;
// A copy is a WAV file, which cannot grow past 4 GB.
constexpr juce::int64 maxCopyBytes = (juce::int64) 4 << 30;
// Frames written between two looks at a stop request.
constexpr int writePieceFrames = 65536;
} // namespace

// The mutex guards the set and also lets one trim run at a time. Because it sits behind a pointer,
// the const methods can still change the set.
struct SampleCache::InUse
{
    std::mutex mutex;
    std::set<juce::String> paths;
};

SampleCache::SampleCache (const juce::String& cacheFolder, juce::int64 maxBytes)
    : maxTotalBytes (maxBytes), inUse (std::make_unique<InUse>())
{
    if (cacheFolder.isNotEmpty() && juce::File::isAbsolutePath (cacheFolder) && juce::File (cacheFolder).isDirectory())
        folder = juce::File (cacheFolder);
}

// Defined here because the unique_ptr needs the complete InUse type to delete it.
SampleCache::~SampleCache() = default;

// Paths are never taken out again, so a copy stays protected from trimming for as long as this
// object lives.
void SampleCache::markInUse (const juce::File& copy) const
{
    const std::lock_guard<std::mutex> l (inUse->mutex);
    inUse->paths.insert (copy.getFullPathName());
}

void SampleCache::keepWithinTotalSize() const
{
    struct Copy
    {
        juce::File file;
        juce::int64 bytes;
        juce::int64 written;
    };
    // One trim at a time among the workers of a load, each seeing the others' deletions.
    const std::lock_guard<std::mutex> l (inUse->mutex);
    std::vector<Copy> copies;
    juce::int64 total = 0;
    // Files whose names are not copy names neither count towards the total nor get deleted.
    for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*.wav", juce::File::findFiles))
        if (isCopyName (entry.getFile().getFileName()))
        {
            copies.push_back ({ entry.getFile(), entry.getFileSize(), entry.getModificationTime().toMilliseconds() });
            total += entry.getFileSize();
        }
    if (total <= maxTotalBytes)
        return;

    std::sort (copies.begin(), copies.end(), [] (const Copy& a, const Copy& b) { return a.written < b.written; });
    for (const auto& c : copies)
    {
        if (total <= maxTotalBytes)
            break;
        // The total drops only when the deletion succeeds, so a file that cannot be deleted makes
        // the loop go on to the next oldest. When the remaining copies are all in use the folder
        // stays above the limit.
        if (inUse->paths.count (c.file.getFullPathName()) == 0 && c.file.deleteFile())
            total -= c.bytes;
    }
}

juce::File SampleCache::getSampleCacheFile (const juce::File& source, const juce::var& box) const
{
    return isEnabled() ? folder.getChildFile (getCacheFileName (source, box)) : juce::File();
}

juce::File SampleCache::getSampleCacheFile (const BoxLoadPlan& plan) const
{
    // The name is tested because getChildFile with an empty one would give the folder itself.
    return isEnabled() && plan.cacheFileName.isNotEmpty() ? folder.getChildFile (plan.cacheFileName) : juce::File();
}

std::unique_ptr<juce::AudioFormatReader> SampleCache::openCopy (const juce::File& source, const juce::var& box,
                                                                juce::AudioFormatManager& formats) const
{
    return openCopy (BoxLoadPlan::make (source, box), formats);
}

// A null result tells the caller to convert the source. sourceHeader is filled only when a reader
// is returned and is left untouched otherwise.
std::unique_ptr<juce::AudioFormatReader> SampleCache::openCopy (const BoxLoadPlan& plan,
                                                                juce::AudioFormatManager& formats,
                                                                SourceHeader* sourceHeader) const
{
    const auto& request = plan.request;
    if (! request.wantsTimeStretch())
        return nullptr;
    const auto copy = getSampleCacheFile (plan);
    if (! copy.existsAsFile())
        return nullptr;
    const auto& source = plan.file;

    // The copy's expected shape comes from the source; without a readable source nothing is trusted.
    std::unique_ptr<juce::AudioFormatReader> original (createAudioReader (formats, source));
    // The copy is left on disk here, as there is nothing to judge it by.
    if (original == nullptr)
        return nullptr;
    // The length the stretch gives the decoded source; none beyond what a load may hold.
    const auto sourceFrames = readableLength (*original, source.getSize());
    // Truncated as SampleConverter::convertedLength does it: 100001 frames at a ratio of 1.5 give
    // 150001. With another rounding, sound copies would miss the expected length by one and be
    // deleted.
    const double stretched = std::trunc ((double) sourceFrames * request.tempoRatio);
    // The negated comparison also catches NaN, so the cast below gets only a value it can hold.
    if (! (stretched <= (double) std::numeric_limits<int>::max()))
        return nullptr;
    const auto expectedLength = (juce::int64) stretched;

    std::unique_ptr<juce::AudioFormatReader> reader;
    // The reader takes over the stream, and passing true has the stream deleted if no reader can
    // be made. A copy that is still there but did not open leaves reader null and is deleted
    // below.
    if (auto opened = platform::openUserFile (copy, maxCopyBytes); opened.stream != nullptr)
        reader.reset (juce::WavAudioFormat().createReaderFor (opened.stream.release(), true));
    else if (! copy.existsAsFile())
        return nullptr; // set aside (a pipe or a device stood there): the source is converted again

    // A copy cut short keeps a header that may still claim its full length, so the file's size is
    // checked against the samples it must hold.
    const bool complete = reader != nullptr && reader->lengthInSamples == expectedLength
                          && reader->numChannels == original->numChannels
                          && reader->sampleRate == original->sampleRate
                          && reader->bitsPerSample == (unsigned int) copyBitsPerSample
                          && copy.getSize() >= smallestWavHeader + expectedLength * reader->numChannels * copyBitsPerSample / 8;
    // For 1000 stereo frames the file needs at least 44 + 1000 * 2 * 24 / 8 = 6044 bytes.
    if (complete)
    {
        if (sourceHeader != nullptr)
            *sourceHeader = { sourceFrames, original->metadataValues };
        markInUse (copy);
        return reader;
    }

    // The reader holds the file open, and Windows refuses to delete an open file, so it is closed
    // first.
    reader.reset();
    copy.deleteFile();
    return nullptr;
}

juce::File SampleCache::writeCacheFile (const juce::AudioBuffer<float>& audio, double sampleRate,
                                        const juce::File& source, const juce::var& box) const
{
    return writeCacheFile (audio, sampleRate, BoxLoadPlan::make (source, box));
}

// The audio must be the stretched source still at the source's rate and channel count. Audio
// already resampled to the device would be stored, but openCopy would find the wrong rate and
// delete it.
juce::File SampleCache::writeCacheFile (const juce::AudioBuffer<float>& audio, double sampleRate,
                                        const BoxLoadPlan& plan, const std::function<bool()>& stop) const
{
    if (! plan.request.wantsTimeStretch())
        return {};
    const auto target = getSampleCacheFile (plan);
    if (target == juce::File() || target.exists())
        return {};

    // Declared outside the block below so that the stream is closed before the rename, and before
    // temp removes its file on an early return.
    juce::TemporaryFile temp (target);
    {
        auto stream = std::make_unique<juce::FileOutputStream> (temp.getFile(), 32768);
        if (! stream->openedOk())
            return {};
        // Kept to reach the stream's status after the writer has taken ownership.
        auto* out = stream.get();
        std::unique_ptr<juce::AudioFormatWriter> writer (juce::WavAudioFormat().createWriterFor (
            out, sampleRate, (unsigned int) audio.getNumChannels(), copyBitsPerSample, {}, 0));
        if (writer == nullptr)
            return {};
        stream.release(); // the writer owns it now

        bool written = true;
        // 150000 frames go out as pieces of 65536, 65536 and 18928.
        for (int start = 0; written && start < audio.getNumSamples(); start += writePieceFrames)
        {
            if (stop != nullptr && stop())
                return {}; // the temporary file goes with temp
            written = writer->writeFromAudioSampleBuffer (audio, start, juce::jmin (writePieceFrames, audio.getNumSamples() - start));
        }
        written = written && writer->flush();
        // The stream holds back up to 32768 bytes, so it is flushed before its status is read; a
        // full disk could otherwise go unnoticed.
        out->flush();
        if (! written || out->getStatus().failed())
            return {};
    }
    if (! temp.overwriteTargetFileWithTemporary())
        return {};
    // Marked before the trim, which could otherwise delete the new copy when it alone passes the
    // limit or the older ones are all in use.
    markInUse (target);
    keepWithinTotalSize();
    return target;
}

bool SampleCache::isCopyName (const juce::String& fileName)
{
    return fileName.length() == 68 && fileName.endsWith (".wav")
           && fileName.dropLastCharacters (4).containsOnly ("0123456789abcdef");
}

// The set of used copies is not consulted, so the caller decides when a copy is finished with. A
// file in a subfolder stays, even under a copy's name.
bool SampleCache::deleteCopy (const juce::File& copy) const
{
    return isEnabled() && copy.getParentDirectory() == folder && isCopyName (copy.getFileName())
           && copy.existsAsFile() && copy.deleteFile();
}
