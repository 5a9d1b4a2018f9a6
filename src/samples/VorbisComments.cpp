#include "samples/VorbisComments.h"

#include "model/OutsideText.h"

#include <FLAC/metadata.h>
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
} // namespace

juce::StringPairArray readVorbisComments (const juce::File& file)
{
    juce::StringPairArray pairs;
    const auto path = file.getFullPathName();

    if (file.hasFileExtension (".ogg;.oga"))
    {
        OggVorbis_File vorbis;
        if (ov_fopen (path.toRawUTF8(), &vorbis) != 0)
            return pairs;
        if (const auto* comments = ov_comment (&vorbis, -1))
            for (int i = 0; i < comments->comments; ++i)
                addComment (pairs, comments->user_comments[i], comments->comment_lengths[i]);
        ov_clear (&vorbis);
    }
    else if (file.hasFileExtension (".flac"))
    {
        FLAC__StreamMetadata* tags = nullptr;
        if (! FLAC__metadata_get_tags (path.toRawUTF8(), &tags) || tags == nullptr)
            return pairs;
        const auto& comments = tags->data.vorbis_comment;
        for (FLAC__uint32 i = 0; i < comments.num_comments; ++i)
            addComment (pairs, reinterpret_cast<const char*> (comments.comments[i].entry), (int) comments.comments[i].length);
        FLAC__metadata_object_delete (tags);
    }
    return pairs;
}
