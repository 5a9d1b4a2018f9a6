#include "samples/VorbisComments.h"

#include "model/OutsideText.h"
#include "platform/RegularFile.h"
#include "samples/AudioFileGuard.h"

#include <FLAC/stream_decoder.h>
#include <vorbis/vorbisfile.h>

namespace
{
void addComment (juce::StringPairArray& pairs, const char* bytes, int length)
{
    const auto text = OutsideText::fromUtf8 (bytes, (size_t) juce::jmax (0, length));
    const int equals = text.indexOfChar ('=');
    if (equals > 0)
        pairs.set (text.substring (0, equals), text.substring (equals + 1));
}

// The file as the guard shows it to a reader of its format (ending for it where the check says,
// and once the thread is asked to stop), handed to read; nothing when the check refuses it.
template <typename Read>
juce::StringPairArray readGuarded (const juce::File& file, AudioFileGuard::Verdict (*scan) (juce::InputStream&), Read read)
{
    juce::StringPairArray pairs;
    if (! platform::isRegularFile (file))
        return pairs;
    juce::FileInputStream in (file);
    if (! in.openedOk())
        return pairs;
    auto verdict = scan (in);
    if (verdict.refused)
        return pairs;
    verdict.endsAtStop = true;
    AudioFileGuard::PatchedStream stream (&in, std::move (verdict));
    read (stream, pairs);
    return pairs;
}

//==============================================================================
// The Ogg library reads the stream forward only: it takes the headers of the first link and never
// looks for the stream's end (which it searches backwards from the end of the file when it opens
// a file it may seek in).
size_t readOgg (void* dest, size_t size, size_t count, void* source)
{
    if (size == 0)
        return 0;
    const auto wanted = (int) juce::jmin (size * count, (size_t) 1 << 20);
    return (size_t) juce::jmax (0, static_cast<juce::InputStream*> (source)->read (dest, wanted)) / size;
}

void readOggComments (juce::InputStream& stream, juce::StringPairArray& pairs)
{
    OggVorbis_File vorbis;
    const ov_callbacks callbacks { readOgg, nullptr, nullptr, nullptr };
    if (ov_test_callbacks (&stream, &vorbis, nullptr, 0, callbacks) != 0)
        return;
    if (const auto* comments = ov_comment (&vorbis, -1))
        for (int i = 0; i < comments->comments; ++i)
            addComment (pairs, comments->user_comments[i], comments->comment_lengths[i]);
    ov_clear (&vorbis);
}

//==============================================================================
// What the FLAC library's callbacks reach: the stream they read and the pairs they fill.
struct FlacReading
{
    juce::InputStream& stream;
    juce::StringPairArray& pairs;
};

FLAC__StreamDecoderReadStatus readFlac (const FLAC__StreamDecoder*, FLAC__byte buffer[], size_t* bytes, void* reading)
{
    const auto got = static_cast<FlacReading*> (reading)->stream.read (buffer, (int) juce::jmin (*bytes, (size_t) 1 << 20));
    *bytes = (size_t) juce::jmax (0, got);
    return got > 0 ? FLAC__STREAM_DECODER_READ_STATUS_CONTINUE : FLAC__STREAM_DECODER_READ_STATUS_END_OF_STREAM;
}

FLAC__StreamDecoderWriteStatus ignoreFrame (const FLAC__StreamDecoder*, const FLAC__Frame*, const FLAC__int32* const[], void*)
{
    return FLAC__STREAM_DECODER_WRITE_STATUS_ABORT; // the metadata is all that is wanted
}

void takeFlacComments (const FLAC__StreamDecoder*, const FLAC__StreamMetadata* block, void* reading)
{
    if (block->type != FLAC__METADATA_TYPE_VORBIS_COMMENT)
        return;
    const auto& comments = block->data.vorbis_comment;
    for (FLAC__uint32 i = 0; i < comments.num_comments; ++i)
        addComment (static_cast<FlacReading*> (reading)->pairs, reinterpret_cast<const char*> (comments.comments[i].entry),
                    (int) comments.comments[i].length);
}

void ignoreError (const FLAC__StreamDecoder*, FLAC__StreamDecoderErrorStatus, void*) {}

// The metadata blocks up to the first frame, the comments kept.
void readFlacComments (juce::InputStream& stream, juce::StringPairArray& pairs)
{
    auto* decoder = FLAC__stream_decoder_new();
    if (decoder == nullptr)
        return;
    FLAC__stream_decoder_set_metadata_respond (decoder, FLAC__METADATA_TYPE_VORBIS_COMMENT);
    FlacReading reading { stream, pairs };
    if (FLAC__stream_decoder_init_stream (decoder, readFlac, nullptr, nullptr, nullptr, nullptr, ignoreFrame, takeFlacComments,
                                          ignoreError, &reading)
        == FLAC__STREAM_DECODER_INIT_STATUS_OK)
        FLAC__stream_decoder_process_until_end_of_metadata (decoder);
    FLAC__stream_decoder_finish (decoder);
    FLAC__stream_decoder_delete (decoder);
}
} // namespace

juce::StringPairArray readVorbisComments (const juce::File& file)
{
    if (file.hasFileExtension (".ogg;.oga"))
        return readGuarded (file, AudioFileGuard::scanOgg, readOggComments);
    if (file.hasFileExtension (".flac"))
        return readGuarded (file, AudioFileGuard::scanFlac, readFlacComments);
    return {};
}
