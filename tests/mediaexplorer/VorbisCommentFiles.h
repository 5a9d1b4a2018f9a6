/*
 * Writes mono sine files that carry chosen comments, one function for Ogg Vorbis and one for FLAC,
 * both returning false on failure. The Ogg function does the whole encoding: the comments travel
 * in the header packets, then blocks of audio become packets and packets become pages. The FLAC
 * function writes a plain file first and then edits its comment block through libFLAC's metadata
 * chain.
 */
#pragma once

#include "common/TestSupport.h"

#include <FLAC/metadata.h>
#include <vorbis/vorbisenc.h>
#include <gtest/gtest.h>

namespace vbtest
{
// A mono Ogg Vorbis file of a 440 Hz sine carrying the given comments. JUCE's Ogg writer stores
// only the comment names it knows, so this encodes through libvorbis itself.
inline bool writeOggWithComments (const juce::File& file, double rate, int frames, const juce::StringPairArray& comments)
{
    vorbis_info info;
    vorbis_info_init (&info);
    if (vorbis_encode_init_vbr (&info, 1, (long) rate, 0.4f) != 0)
        return false;
    vorbis_comment vc;
    vorbis_comment_init (&vc);
    for (int i = 0; i < comments.size(); ++i)
        vorbis_comment_add_tag (&vc, comments.getAllKeys()[i].toRawUTF8(), comments.getAllValues()[i].toRawUTF8());

    vorbis_dsp_state dsp;
    vorbis_analysis_init (&dsp, &info);
    vorbis_block block;
    vorbis_block_init (&dsp, &block);
    ogg_stream_state stream;
    ogg_stream_init (&stream, 1);

    // juce::FileOutputStream appends to an existing file, so an old one has to go first.
    file.deleteFile();
    juce::FileOutputStream out (file);
    const auto writePage = [&out] (const ogg_page& page)
    {
        out.write (page.header, (size_t) page.header_len);
        out.write (page.body, (size_t) page.body_len);
    };

    ogg_packet header, commentHeader, codeHeader;
    vorbis_analysis_headerout (&dsp, &vc, &header, &commentHeader, &codeHeader);
    ogg_stream_packetin (&stream, &header);
    ogg_stream_packetin (&stream, &commentHeader);
    ogg_stream_packetin (&stream, &codeHeader);
    ogg_page page;
    // Flushing forces out a page even when it is not full, so the audio packets start on a fresh
    // page, as Ogg Vorbis requires.
    while (ogg_stream_flush (&stream, &page) != 0)
        writePage (page);

    float** buffer = vorbis_analysis_buffer (&dsp, frames);
    const auto tone = sine (440.0, rate);
    for (int n = 0; n < frames; ++n)
        buffer[0][n] = tone (0, n);
    vorbis_analysis_wrote (&dsp, frames);
    // A count of 0 marks the end of the signal; without it the encoder would keep waiting for more
    // samples and hold back the last blocks.
    vorbis_analysis_wrote (&dsp, 0);

    while (vorbis_analysis_blockout (&dsp, &block) == 1)
    {
        // No packet is passed here because the bitrate calls below hand the packets out.
        vorbis_analysis (&block, nullptr);
        vorbis_bitrate_addblock (&block);
        ogg_packet packet;
        while (vorbis_bitrate_flushpacket (&dsp, &packet) != 0)
        {
            ogg_stream_packetin (&stream, &packet);
            while (ogg_stream_pageout (&stream, &page) != 0)
                writePage (page);
        }
    }
    while (ogg_stream_flush (&stream, &page) != 0)
        writePage (page);

    // The block refers to the dsp state and the dsp state to info, so they are cleared in that
    // order.
    ogg_stream_clear (&stream);
    vorbis_block_clear (&block);
    vorbis_dsp_clear (&dsp);
    vorbis_comment_clear (&vc);
    vorbis_info_clear (&info);
    out.flush();
    return out.getStatus().wasOk();
}

// A mono FLAC file of a 440 Hz sine (JUCE's writer) with the given comments added by libFLAC's
// metadata editor, as tagging tools add them.
inline bool writeFlacWithComments (const juce::File& file, double rate, int frames, const juce::StringPairArray& comments)
{
    if (! writeAudioFile (file, rate, 1, frames, sine (440.0, rate)))
        return false;

    // The encoder always writes a comment block (holding its vendor text): the pairs go there.
    auto* chain = FLAC__metadata_chain_new();
    bool ok = FLAC__metadata_chain_read (chain, file.getFullPathName().toRawUTF8());
    FLAC__StreamMetadata* tags = nullptr;
    auto* it = FLAC__metadata_iterator_new();
    if (ok)
    {
        FLAC__metadata_iterator_init (it, chain);
        do
            if (FLAC__metadata_iterator_get_block_type (it) == FLAC__METADATA_TYPE_VORBIS_COMMENT)
                tags = FLAC__metadata_iterator_get_block (it);
        while (tags == nullptr && FLAC__metadata_iterator_next (it));
    }
    ok = ok && tags != nullptr;
    for (int i = 0; ok && i < comments.size(); ++i)
    {
        FLAC__StreamMetadata_VorbisComment_Entry entry;
        // The entry's text is newly allocated; passing false to the append call hands it over to
        // the block instead of copying it. A name or value that libFLAC rejects ends the loop with
        // ok false, and the file is not rewritten.
        ok = FLAC__metadata_object_vorbiscomment_entry_from_name_value_pair (
                 &entry, comments.getAllKeys()[i].toRawUTF8(), comments.getAllValues()[i].toRawUTF8())
             && FLAC__metadata_object_vorbiscomment_append_comment (tags, entry, false);
    }
    // The first flag lets the grown comment block use up existing padding, which can spare a
    // rewrite of the whole file.
    ok = ok && FLAC__metadata_chain_write (chain, true, false);
    FLAC__metadata_iterator_delete (it);
    FLAC__metadata_chain_delete (chain);
    return ok;
}
} // namespace vbtest
