// Audio files from outside whose headers declare more than they hold: every reader the program makes
// (the loader's, the one thumbnails and the media explorer use) gets them bounded or refuses them,
// within seconds and without the memory they claim. Each crafted file runs in a child process with
// a limit on its address space, as a host or sandbox may set one: a reader that allocated what a
// chunk declares would crash the child there, and one that walked for ever would be stopped by the
// child's alarm.
#include "LoaderFixture.h"
#include "common/ChildProcess.h"
#include "common/OggInWav.h"
#include "CraftedOgg.h"
#include "samples/AudioFileGuard.h"
#include "samples/AudioFormats.h"
#include "samples/SampleConverter.h"

#include <atomic>
#include <sys/stat.h>
#include <unistd.h>

using vbtest::LoaderFixture;
using vbtest::runInChild;

namespace
{
// Chunk builders: a four-letter type, a size (declared, or the body's own) and the body.
juce::MemoryBlock bytesOf (std::initializer_list<juce::MemoryBlock> parts)
{
    juce::MemoryBlock all;
    for (const auto& p : parts)
        all.append (p.getData(), p.getSize());
    return all;
}

juce::MemoryBlock text (const char* s)
{
    return { s, std::strlen (s) };
}

// Bytes that may hold zeros.
template <size_t n>
juce::MemoryBlock raw (const char (&s)[n])
{
    return { s, n - 1 };
}

juce::MemoryBlock le32 (juce::uint32 v)
{
    juce::MemoryOutputStream out;
    out.writeInt ((int) v);
    return out.getMemoryBlock();
}

juce::MemoryBlock be32 (juce::uint32 v)
{
    juce::MemoryOutputStream out;
    out.writeIntBigEndian ((int) v);
    return out.getMemoryBlock();
}

juce::MemoryBlock filled (size_t n, char value)
{
    juce::MemoryBlock b (n);
    b.fillWith ((juce::uint8) value);
    return b;
}

juce::MemoryBlock riffChunk (const char* type, const juce::MemoryBlock& body)
{
    auto c = bytesOf ({ text (type), le32 ((juce::uint32) body.getSize()), body });
    if (body.getSize() % 2 != 0)
        c.append ("", 1);
    return c;
}

// RIFF/WAVE around the chunks, the RIFF size as a writer gives it.
juce::MemoryBlock wave (const juce::MemoryBlock& chunks, juce::uint32 extraRiffSize = 0)
{
    return bytesOf ({ text ("RIFF"), le32 ((juce::uint32) (4 + chunks.getSize()) + extraRiffSize), text ("WAVE"), chunks });
}

// A format chunk: PCM, mono, 16 bits at 44.1 kHz.
juce::MemoryBlock pcmFormat()
{
    juce::MemoryOutputStream out;
    out.writeShort (1);
    out.writeShort (1);
    out.writeInt (44100);
    out.writeInt (88200);
    out.writeShort (2);
    out.writeShort (16);
    return riffChunk ("fmt ", out.getMemoryBlock());
}

juce::MemoryBlock sixteenBytesOfAudio()
{
    return riffChunk ("data", filled (16, 0x10));
}

// AIFF: FORM around the chunks; COMM for mono 16 bits at 44.1 kHz, with `frames` frames.
juce::MemoryBlock aiffChunk (const char* type, const juce::MemoryBlock& body)
{
    auto c = bytesOf ({ text (type), be32 ((juce::uint32) body.getSize()), body });
    if (body.getSize() % 2 != 0)
        c.append ("", 1);
    return c;
}

juce::MemoryBlock aiff (const juce::MemoryBlock& chunks)
{
    juce::MemoryOutputStream comm;
    comm.writeShortBigEndian (1);
    comm.writeIntBigEndian (8);
    comm.writeShortBigEndian (16);
    const unsigned char rate44100[10] = { 0x40, 0x0e, 0xac, 0x44, 0, 0, 0, 0, 0, 0 };
    comm.write (rate44100, 10);
    juce::MemoryOutputStream ssnd;
    ssnd.writeIntBigEndian (0);
    ssnd.writeIntBigEndian (0);
    ssnd << filled (16, 0x10);
    const auto body = bytesOf ({ text ("AIFF"), aiffChunk ("COMM", comm.getMemoryBlock()), aiffChunk ("SSND", ssnd.getMemoryBlock()), chunks });
    return bytesOf ({ text ("FORM"), be32 ((juce::uint32) body.getSize()), body });
}

// Opens the file as the box loader and as thumbnails do, reads all it holds; 1 when a reader opened
// it with 8 frames of audio, 0 when it was refused, 2 for anything else.
int readThroughEveryReader (const juce::File& file)
{
    juce::AudioFormatManager formats;
    registerAudioFormats (formats);
    std::unique_ptr<juce::AudioFormatReader> loaderReader (createAudioReader (formats, file));
    std::unique_ptr<juce::AudioFormatReader> thumbnailReader (formats.createReaderFor (file));
    if ((loaderReader == nullptr) != (thumbnailReader == nullptr))
        return 2;
    if (loaderReader == nullptr)
        return 0;
    const auto readable = readableLength (*loaderReader, file.getSize());
    juce::AudioBuffer<float> audio ((int) loaderReader->numChannels, (int) readable);
    loaderReader->read (&audio, 0, (int) readable, 0, true, true);
    return readable == 8 ? 1 : 2;
}

//==============================================================================
// Chained Ogg Vorbis: copies of one short stream, each copy a link with a serial number of its own.
juce::MemoryBlock chainedOgg (const juce::MemoryBlock& link, int links)
{
    juce::MemoryBlock chain;
    for (int n = 0; n < links; ++n)
    {
        juce::MemoryBlock copy (link);
        auto* bytes = static_cast<juce::uint8*> (copy.getData());
        for (size_t pos = 0; pos + 27 <= copy.getSize(); pos += vbtest::oggPageSize (bytes + pos))
        {
            const auto serial = juce::ByteOrder::littleEndianInt (bytes + pos + 14) + (juce::uint32) n;
            for (int i = 0; i < 4; ++i)
                bytes[pos + 14 + (size_t) i] = (juce::uint8) (serial >> (8 * i));
            vbtest::setOggCrc (bytes + pos);
        }
        chain.append (copy.getData(), copy.getSize());
    }
    return chain;
}

// A CAF chunk's header: its type and its 64-bit size.
juce::MemoryBlock cafChunk (const char* type, juce::int64 size)
{
    juce::MemoryOutputStream out;
    out.write (type, 4);
    out.writeInt64BigEndian (size);
    return out.getMemoryBlock();
}

// A CAF file of 16-bit mono PCM at 44.1 kHz holding 8 frames, with `freeChunks` empty "free"
// chunks before its audio and `after` behind it.
juce::MemoryBlock caf (int freeChunks, const juce::MemoryBlock& after = {})
{
    juce::MemoryOutputStream out;
    out.write ("caff", 4);
    out.writeShortBigEndian (1);
    out.writeShortBigEndian (0);
    out << cafChunk ("desc", 32);
    out.writeDoubleBigEndian (44100.0);
    out.write ("lpcm", 4);
    for (int v : { 2, 2, 1, 1, 16 }) // little-endian samples, 2 bytes and 1 frame a packet, 1 channel, 16 bits
        out.writeIntBigEndian (v);
    for (int i = 0; i < freeChunks; ++i)
        out << cafChunk ("free", 0);
    out << cafChunk ("data", 4 + 16);
    out.writeIntBigEndian (0); // the edit count
    out << filled (16, 0x10) << after;
    return out.getMemoryBlock();
}

struct OutsideAudioFiles : LoaderFixture
{
    juce::File write (const juce::String& name, const juce::MemoryBlock& bytes)
    {
        const auto file = temp / name;
        EXPECT_TRUE (file.replaceWithData (bytes.getData(), bytes.getSize()));
        return file;
    }

    // A mono FLAC file of `frames` frames the framework's writer made, its header's length (in the
    // stream information, the first metadata block) set to `claimed` (0: not given).
    juce::MemoryBlock flacStream (int frames, juce::int64 claimed)
    {
        const auto file = temp / "stream.flac";
        juce::MemoryBlock bytes;
        EXPECT_TRUE (vbtest::writeAudioFile (file, rate, 1, frames, vbtest::sine (441.0, rate)));
        EXPECT_TRUE (file.loadFileAsData (bytes));
        auto* total = static_cast<juce::uint8*> (bytes.getData()) + 8 + 13; // 36 bits from the low nibble
        total[0] = (juce::uint8) ((total[0] & 0xf0) | ((claimed >> 32) & 0x0f));
        for (int i = 1; i <= 4; ++i)
            total[i] = (juce::uint8) (claimed >> (8 * (4 - i)));
        return bytes;
    }

    // The bytes of a mono Ogg Vorbis sine the framework's writer made, and its length as read.
    juce::MemoryBlock oggStream (double fileRate, int frames, juce::int64& length)
    {
        const auto file = temp / "stream.ogg";
        juce::MemoryBlock bytes;
        EXPECT_TRUE (vbtest::writeAudioFile (file, fileRate, 1, frames, vbtest::sine (441.0, fileRate)));
        EXPECT_TRUE (file.loadFileAsData (bytes));
        juce::AudioFormatManager formats;
        registerAudioFormats (formats);
        std::unique_ptr<juce::AudioFormatReader> reader (createAudioReader (formats, file));
        length = reader == nullptr ? 0 : reader->lengthInSamples;
        return bytes;
    }
};
} // namespace

// Chunks that declare more than the file holds, or counts their chunk cannot hold: the readers walk
// and allocate only what is there. The audio keeps opening (its chunks are sound); nothing hangs,
// nothing is allocated beyond the file, and the box loader takes the same file into a box.
TEST_F (OutsideAudioFiles, ChunksBeyondTheFileAreBoundedByItsRealLength)
{
    const auto smallTail = filled (4000, 0x01);
    struct Case
    {
        const char* name;
        juce::MemoryBlock bytes;
    };
    const std::vector<Case> cases {
        // A list of cue labels declared 1 MB long at the end of a 72-byte file: the framework's reader
        // walked its sub-chunks for ever at the end of the file.
        { "adtl past the end.wav", bytesOf ({ wave (bytesOf ({ pcmFormat(), sixteenBytesOfAudio() }), 12 + 0x00100000 - 4),
                                              text ("LIST"), le32 (0x00100000), text ("adtl") }) },
        // The same list of an odd size whose pad byte the file lacks.
        { "adtl odd at the end.wav", wave (bytesOf ({ pcmFormat(), sixteenBytesOfAudio(), text ("LIST"), le32 (17), text ("adtl"),
                                                      text ("labl"), le32 (5), raw ("\x01\0\0\0A") })) },
        // Sampler, broadcast and cue chunks allocated as declared (4 GB, 2 GB) in a 4 KB file.
        { "smpl 4 GB.wav", wave (bytesOf ({ pcmFormat(), sixteenBytesOfAudio(), text ("smpl"), le32 (0xfffffff0u), smallTail })) },
        { "bext 2 GB.wav", wave (bytesOf ({ pcmFormat(), sixteenBytesOfAudio(), text ("bext"), le32 (0x7ffffff0u), smallTail })) },
        { "cue 4 GB.wav", wave (bytesOf ({ pcmFormat(), sixteenBytesOfAudio(), text ("cue "), le32 (0xfffffff0u), smallTail })) },
        // AIFF: an instrument chunk declaring 4 GB, and 65,535 markers in a chunk that holds one.
        { "inst 4 GB.aif", aiff (bytesOf ({ text ("INST"), be32 (0xfffffff0u), smallTail })) },
        { "markers.aif", aiff (aiffChunk ("MARK", raw ("\xff\xff\0\x01\0\0\0\0\x03" "abc"))) },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto file = write (c.name, c.bytes);
        const auto read = runInChild ([&] { return readThroughEveryReader (file); });
        EXPECT_TRUE (read.exited) << "ended by signal " << read.signal;
        EXPECT_EQ (read.code, 1) << "the audio opens with its 8 frames";
        EXPECT_LT (read.growthMb, 64.0);

        const auto loaded = runInChild ([&] { return loader.loadSampleFile (file.getFullPathName(), 1).failed ? 0 : 1; });
        EXPECT_TRUE (loaded.exited) << "ended by signal " << loaded.signal;
        EXPECT_EQ (loaded.code, 1) << "the box loader takes it";
    }
}

// A file whose audio at its declared rate would play for hours, or whose box asks for a speed that
// makes it hours long, is refused before anything is decoded or converted, with the load error that
// names the file; a short file at the same low rate still loads.
TEST_F (OutsideAudioFiles, ConversionsBeyondTheLoadLimitsAreRefusedBeforeAllocating)
{
    loader.sampleRate = 44100.0;

    // 25 million frames of 8-bit mono at 1 kHz: 24 MB on disk (a sparse file), seven hours of audio,
    // 1.1 billion frames (4.4 GB) at the device rate.
    const auto lowRateWav = temp / "1 kHz seven hours.wav";
    {
        juce::MemoryOutputStream header;
        header << text ("RIFF");
        header.writeInt (36 + 25000000);
        header << text ("WAVEfmt ");
        header.writeInt (16);
        header.writeShort (1);
        header.writeShort (1);
        header.writeInt (1000);
        header.writeInt (1000);
        header.writeShort (1);
        header.writeShort (8);
        header << text ("data");
        header.writeInt (25000000);
        juce::FileOutputStream out (lowRateWav);
        ASSERT_TRUE (out.openedOk());
        out << header.getMemoryBlock();
        out.setPosition (44 + 25000000 - 1);
        out.writeByte (0x7f);
    }
    // A FLAC of silence at 1 kHz: two hours and five minutes in a few hundred KB.
    const auto lowRateFlac = temp / "1 kHz two hours.flac";
    ASSERT_TRUE (vbtest::writeAudioFile (lowRateFlac, 1000.0, 1, 7500000, [] (int, int) { return 0.0f; }));
    const auto shortLowRate = temp / "1 kHz ten seconds.wav";
    ASSERT_TRUE (vbtest::writeAudioFile (shortLowRate, 1000.0, 1, 10000, vbtest::sine (50.0, 1000.0)));
    // One second at 44.1 kHz (88 KB), with speeds that would make it 4.6 hours, or divide by nothing.
    const auto second = temp / "one second.wav";
    ASSERT_TRUE (vbtest::writeAudioFile (second, 44100.0, 1, 44100, vbtest::sine (440.0, 44100.0)));

    struct Case
    {
        juce::File file;
        juce::var stretch; // void: the box has none
        bool loads;
    };
    const std::vector<Case> cases { { lowRateWav, {}, false },   { lowRateFlac, {}, false },    { shortLowRate, {}, true },
                                    { second, 6e-5, false },     { second, 1e-300, false },     { second, 0.1, true } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.file.getFileName() + " stretch " + c.stretch.toString());
        const auto path = c.file.getFullPathName();
        juce::DynamicObject::Ptr description = new juce::DynamicObject();
        description->setProperty ("type", 5);
        description->setProperty ("filePath", path);
        if (! c.stretch.isVoid())
            description->setProperty ("stretch", c.stretch);
        const juce::var box (description.get());

        const auto outcome = runInChild ([&]
                                         {
                                             if (! c.stretch.isVoid())
                                                 return loader.loadFileIntoBox (path, 1, box, false) ? 1 : 0;
                                             const auto sf = loader.loadSampleFile (path, 1);
                                             if (sf.failed)
                                                 return sf.error == "The file '" + path + "' cannot be loaded." ? 0 : 2;
                                             return 1;
                                         });
        EXPECT_TRUE (outcome.exited) << "ended by signal " << outcome.signal;
        EXPECT_EQ (outcome.code, c.loads ? 1 : 0);
        if (! c.loads)
        {
            EXPECT_LT (outcome.growthMb, 64.0) << "refused before decoding";
        }
    }

    EXPECT_TRUE (loader.whyUnreadable (lowRateWav) == ("it holds more audio than a box can load (416.7 minutes at 1000 Hz; at most 120 minutes)"))
        << loader.whyUnreadable (lowRateWav);
}

// The sizes each conversion step makes, against the limits: real material fits, declared rates and
// speeds that multiply a file into billions of frames (or past what an int counts) do not.
TEST (LoadLimits, ConvertedLengthsStayWithinTheBounds)
{
    auto request = [] (double tempoRatio, double stretch)
    {
        ConversionRequest r;
        r.hasTempoRatio = tempoRatio != 1.0;
        r.tempoRatio = tempoRatio;
        r.hasStretch = stretch != 1.0;
        r.stretch = stretch;
        return r;
    };
    struct Case
    {
        juce::int64 frames;
        int channels;
        double rate;
        ConversionRequest conversion;
        double device;
        juce::int64 expected; // -1: refused
    };
    const Case cases[] = {
        { 44100 * 60 * 5, 2, 44100.0, request (1.0, 1.0), 48000.0, 48000 * 60 * 5 },   // a song
        { 48000LL * 7200, 2, 48000.0, request (1.0, 1.0), 48000.0, 48000LL * 7200 },     // two hours of stereo
        { 44100LL * 6000, 2, 44100.0, request (1.25, 1.0), 44100.0, -1 },                // stretched past two hours
        { 44100LL * 600, 2, 44100.0, request (2.0, 0.5), 44100.0, 44100LL * 2400 },      // both steps, 40 minutes
        { 25000000, 1, 1000.0, request (1.0, 1.0), 44100.0, -1 },                        // 1 kHz for seven hours
        { 60000000, 1, 1000.0, request (1.0, 1.0), 48000.0, -1 },                        // past INT_MAX at 48 kHz
        { 44100, 1, 44100.0, request (1.0, 6e-5), 44100.0, -1 },
        { 44100, 1, 44100.0, request (1.0, 1e-300), 44100.0, -1 },
        { 48000LL * 3000, 8, 48000.0, request (1.0, 1.0), 48000.0, -1 },                 // 8 channels, 4.6 GB of floats
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.frames) + " frames at " + juce::String (c.rate));
        const auto length = SampleConverter::convertedLength (c.frames, c.channels, c.rate, c.conversion, true, c.device);
        EXPECT_EQ (length.value_or (-1), c.expected);
    }
}

// A chained Ogg Vorbis file of many links is refused before the Ogg library opens it (it recursed
// once per link); a normal chained file still loads, all its links.
TEST_F (OutsideAudioFiles, ChainedOggIsRefusedBeyondItsLinkLimit)
{
    juce::int64 linkLength = 0;
    const auto link = oggStream (22050.0, 1102, linkLength);
    ASSERT_GT (linkLength, 0);

    const auto three = write ("three links.ogg", chainedOgg (link, 3));
    const auto many = write ("many links.ogg", chainedOgg (link, AudioFileGuard::maxOggLinks + 1));
    juce::MemoryBlock manyBytes;
    ASSERT_TRUE (many.loadFileAsData (manyBytes));
    const auto wrapped = write ("many links.wav", vbtest::oggInWav (manyBytes, 22050));

    juce::AudioFormatManager formats;
    registerAudioFormats (formats);
    {
        std::unique_ptr<juce::AudioFormatReader> reader (createAudioReader (formats, three));
        ASSERT_NE (reader, nullptr);
        EXPECT_EQ (reader->lengthInSamples, 3 * linkLength);
    }
    const auto sf = loader.loadSampleFile (three.getFullPathName(), 1);
    EXPECT_FALSE (sf.failed) << sf.error;

    for (const auto& file : { many, wrapped })
    {
        SCOPED_TRACE (file.getFileName());
        EXPECT_EQ (std::unique_ptr<juce::AudioFormatReader> (createAudioReader (formats, file)), nullptr);
        EXPECT_EQ (std::unique_ptr<juce::AudioFormatReader> (formats.createReaderFor (file)), nullptr);
        const auto refused = loader.loadSampleFile (file.getFullPathName(), 2);
        EXPECT_TRUE (refused.failed);
        EXPECT_EQ (refused.error, "The file '" + file.getFullPathName() + "' cannot be loaded.");
    }
}

// A file the user may not read is reported as such, with the system's reason, where a damaged one
// is still called damaged; both as a folder drop and the sample editor list them. The test runs as
// root, whom no permission denies: the check runs in a child process that has become "nobody".
TEST_F (OutsideAudioFiles, AFileThatMayNotBeReadIsNotCalledDamaged)
{
    const auto locked = audioFile ("locked.wav", 0.1);
    ASSERT_EQ (chmod (locked.getFullPathName().toRawUTF8(), 0), 0);
    const auto damaged = brokenFile ("damaged.wav");
    const std::pair<juce::File, juce::String> cases[] = {
        { locked, "it cannot be read (Permission denied)" },
        { damaged, "it is not an audio file in a format this program reads, or it is damaged" },
    };
    for (const auto& [file, expected] : cases)
    {
        SCOPED_TRACE (file.getFileName());
        const auto outcome = runInChild ([&, file = file, expected = expected]
                                         {
                                             if (! vbtest::becomeUnprivileged())
                                                 return 3;
                                             const auto why = loader.whyUnreadable (file);
                                             if (why != expected)
                                                 fprintf (stderr, "whyUnreadable: %s\n", why.toRawUTF8());
                                             return why == expected ? 0 : 1;
                                         });
        EXPECT_TRUE (outcome.exited) << "ended by signal " << outcome.signal;
        EXPECT_EQ (outcome.code, 0);
    }
}

// Files that end in a long run of zero bytes (sparse files of 64 GiB apparent size, which cost no
// disk): the check walks only the chunks the reader walks, and the reader stops where the zeros
// begin, so each opens at once with its 8 frames (the child's alarm ends a walk through the zeros).
TEST_F (OutsideAudioFiles, LongZeroTailsAreNotReadThrough)
{
    constexpr juce::int64 apparentSize = (juce::int64) 64 << 30;
    auto claimsAll = wave (bytesOf ({ pcmFormat(), sixteenBytesOfAudio() }));
    static_cast<juce::uint8*> (claimsAll.getData())[4] = 0xf0; // a RIFF size of 0xfffffff0: the walk goes on into the zeros
    for (int i = 5; i < 8; ++i)
        static_cast<juce::uint8*> (claimsAll.getData())[i] = 0xff;
    auto aiffInZeros = aiff ({});
    const auto formSize = be32 (0x7ffffff0u); // the reader would step through the zeros eight bytes at a time
    aiffInZeros.copyFrom (formSize.getData(), 4, 4);

    struct Case
    {
        const char* name;
        juce::MemoryBlock head;
    };
    const std::vector<Case> cases { { "zero tail.wav", wave (bytesOf ({ pcmFormat(), sixteenBytesOfAudio() })) },
                                    { "zero tail in riff.wav", claimsAll },
                                    { "zero tail in form.aif", aiffInZeros },
                                    { "zero tail.caf", caf (0) } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto file = write (c.name, c.head);
        if (truncate (file.getFullPathName().toRawUTF8(), apparentSize) != 0)
            GTEST_SKIP() << "no sparse files here";
        ASSERT_EQ (file.getSize(), apparentSize);

        const auto read = runInChild ([&] { return readThroughEveryReader (file); });
        EXPECT_TRUE (read.exited) << "ended by signal " << read.signal;
        EXPECT_EQ (read.code, 1) << "the audio opens with its 8 frames";

        const auto loaded = runInChild ([&] { return loader.loadSampleFile (file.getFullPathName(), 1).failed ? 0 : 1; });
        EXPECT_TRUE (loaded.exited) << "ended by signal " << loaded.signal;
        EXPECT_EQ (loaded.code, 1) << "the box loader takes it";
        file.deleteFile();
    }
}

// Files for the FLAC reader, which finds a stream's mark by searching the whole file, reads through
// every metadata block, searches a stream's end for a next frame, and decodes a whole stream whose
// header gives no length when it opens (each of these held a reader for minutes, with nothing to
// stop it): a file of zeros under a FLAC or a WAV name (offered to every reader in turn), FLAC
// streams followed by a long run of zeros (sparse files of 64 GiB), one without a length and ones
// that claim far more frames than they hold, and metadata blocks beyond any real file's. The FLAC
// streams (one behind an ID3v2 tag) open and load at once, the one that claims more with its claim;
// the others are refused at once (the child's alarm ends a walk through the zeros), a block flood
// with its reason.
TEST_F (OutsideAudioFiles, FlacStreamsAreCheckedBeforeTheirReaderWalksThem)
{
    constexpr juce::int64 apparentSize = (juce::int64) 64 << 30;
    const juce::String tooMuchMetadata = "its metadata is larger than a sound file needs (more than 64 MB)";
    struct Case
    {
        const char* name;
        juce::MemoryBlock head;
        juce::int64 size; // the file's apparent size: its head, then zeros (and a last byte of 'x' when negative)
        juce::String reason;
        int read; // as readThroughEveryReader answers: 1 opens with its 8 frames, 0 refused, 2 other
    };
    // The stream information, then five padding blocks of the largest size (each 16 MiB of zeros).
    auto padded = flacStream (8, 8);
    padded.setSize (42);
    static_cast<juce::uint8*> (padded.getData())[4] &= 0x7f; // not the last block
    // A stream behind an ID3v2 tag of 300 bytes, as some taggers write it.
    const auto tagged = bytesOf ({ raw ("ID3\x03\0\0\0\0\x02\x2c"), filled (300, 0), flacStream (8, 8) });
    const std::vector<Case> cases {
        { "tagged.flac", tagged, 0, {}, 1 },
        { "zeros.flac", text ("x"), apparentSize, {}, 0 },
        { "zeros.wav", text ("x"), apparentSize, {}, 0 },
        { "no length, zero tail.flac", flacStream (8, 0), apparentSize, {}, 1 },
        { "claims more, zero tail.flac", flacStream (8, 1 << 20), apparentSize, {}, 2 },
        { "claims more, zeros, a byte.flac", flacStream (8, 1 << 20), -apparentSize, {}, 2 },
        { "padding blocks.flac", padded, 42 + 5 * (4 + 0xffffff), tooMuchMetadata, 0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto file = write (c.name, c.head);
        if (const auto size = std::abs (c.size); size > (juce::int64) c.head.getSize())
        {
            if (truncate (file.getFullPathName().toRawUTF8(), size) != 0)
                GTEST_SKIP() << "no sparse files here";
            juce::FileOutputStream out (file);
            if (c.size < 0)
                ASSERT_TRUE (out.setPosition (size - 1) && out.writeByte ('x'));
            for (auto pos = (juce::int64) 42; c.reason == tooMuchMetadata && pos < c.size; pos += 4 + 0xffffff)
            {
                const juce::uint8 block[4] = { 1, 0xff, 0xff, 0xff };
                ASSERT_TRUE (out.setPosition (pos) && out.write (block, 4));
            }
        }

        const auto read = runInChild ([&] { return readThroughEveryReader (file); });
        EXPECT_TRUE (read.exited) << "ended by signal " << read.signal;
        EXPECT_EQ (read.code, c.read);
        EXPECT_EQ (refusalReason (file), c.reason);
        const auto loaded = runInChild ([&] { return loader.loadSampleFile (file.getFullPathName(), 1).failed ? 0 : 1; });
        EXPECT_TRUE (loaded.exited) << "ended by signal " << loaded.signal;
        EXPECT_EQ (loaded.code, c.read == 0 ? 0 : 1);
        file.deleteFile();
    }
}

// Reads on a thread that is then asked to stop, as a close asks the loader: a WAV file tagged as
// holding Ogg Vorbis, its data followed by 512 GiB of zeros (the check's search for Ogg pages once
// went through every zero; it gives up at the stop and the file is refused), and an Ogg stream of
// 600,000 pages of empty packets before its audio (the Ogg library walked all of them within the
// read of the first samples, seconds with nothing to stop it; the stream ends for it at the stop).
// The thread ends within a second of the request.
TEST_F (OutsideAudioFiles, ALongReadEndsWhenItsThreadIsAskedToStop)
{
    juce::MemoryOutputStream oggFormat;
    oggFormat.writeShort (0x6750);
    oggFormat.writeShort (1);
    oggFormat.writeInt (22050);
    oggFormat.writeInt (0);
    oggFormat.writeShort (0);
    oggFormat.writeShort (16);
    const auto tagged = write ("ogg in zeros.wav", wave (bytesOf ({ riffChunk ("fmt ", oggFormat.getMemoryBlock()), sixteenBytesOfAudio() })));
    if (truncate (tagged.getFullPathName().toRawUTF8(), (juce::int64) 512 << 30) != 0)
        GTEST_SKIP() << "no sparse files here";
    juce::int64 length = 0;
    const auto emptyPackets = write ("empty packets.ogg", vbtest::withEmptyPackets (oggStream (44100.0, 22050, length), 600000));

    struct Opener : juce::Thread
    {
        explicit Opener (const juce::File& f) : juce::Thread ("opener"), file (f) {}
        void run() override
        {
            juce::AudioFormatManager formats;
            registerAudioFormats (formats);
            stage = 1;
            std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
            juce::AudioBuffer<float> audio (1, 4096);
            if (reader != nullptr)
            {
                stage = 2;
                reader->read (&audio, 0, 4096, 0, true, true);
            }
        }
        juce::File file;
        std::atomic<int> stage { 0 }; // 1: opening, 2: reading
    };
    for (const auto& [file, opens] : { std::pair (tagged, false), std::pair (emptyPackets, true) })
    {
        SCOPED_TRACE (file.getFileName());
        Opener opener (file);
        ASSERT_TRUE (opener.startThread());
        ASSERT_TRUE (vbtest::runMessageLoopUntil ([&, opens = opens] { return opener.stage.load() == (opens ? 2 : 1); }, 20000));
        juce::Thread::sleep (100); // into the zeros or the empty packets
        const auto asked = juce::Time::getMillisecondCounterHiRes();
        opener.signalThreadShouldExit();
        EXPECT_TRUE (opener.waitForThreadToExit (30000));
        EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - asked, 1000.0) << "the read went on after the stop request";
        opener.stopThread (-1);
        file.deleteFile();
    }
}

// Float files whose values are huge but finite (a WAV scaled by 1e30, an AIFF-C of 2.2e34, and
// infinities and NaN) are read with every value within the bound, by every reader and into a box.
TEST_F (OutsideAudioFiles, SampleValuesStayWithinTheBound)
{
    loader.sampleRate = 44100.0; // no resampling, whose ripple would reach past any bound it is given
    const auto wav = temp / "scaled 1e30.wav";
    ASSERT_TRUE (vbtest::writeAudioFile (wav, 44100.0, 2, 4410, [] (int c, int i) { return (c == 0 ? 1.0e30f : -3.0e38f) * std::sin (0.06f * (float) i + 0.3f); }, 32));

    // AIFF-C with 32-bit float samples ("fl32"), big-endian, mono, 8 frames.
    juce::MemoryOutputStream comm;
    comm.writeShortBigEndian (1);
    comm.writeIntBigEndian (8);
    comm.writeShortBigEndian (32);
    const unsigned char rate44100[10] = { 0x40, 0x0e, 0xac, 0x44, 0, 0, 0, 0, 0, 0 };
    comm.write (rate44100, 10);
    comm << text ("fl32");
    comm.writeByte (0);
    comm.writeByte (0);
    juce::MemoryOutputStream ssnd;
    ssnd.writeIntBigEndian (0);
    ssnd.writeIntBigEndian (0);
    for (float v : { 2.2e34f, -2.2e34f, std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
                     std::numeric_limits<float>::quiet_NaN(), 999.0f, -0.5f, 1.0e6f })
        ssnd.writeFloatBigEndian (v);
    const auto body = bytesOf ({ text ("AIFC"), aiffChunk ("FVER", be32 (0xa2805140u)), aiffChunk ("COMM", comm.getMemoryBlock()),
                                 aiffChunk ("SSND", ssnd.getMemoryBlock()) });
    const auto aifc = write ("crafted.aifc", bytesOf ({ text ("FORM"), be32 ((juce::uint32) body.getSize()), body }));

    juce::AudioFormatManager formats;
    registerAudioFormats (formats);
    int boxNo = 0;
    for (const auto& file : { wav, aifc })
    {
        SCOPED_TRACE (file.getFileName());
        ++boxNo;
        std::unique_ptr<juce::AudioFormatReader> reader (createAudioReader (formats, file));
        ASSERT_NE (reader, nullptr);
        juce::AudioBuffer<float> audio ((int) reader->numChannels, (int) reader->lengthInSamples);
        ASSERT_TRUE (reader->read (&audio, 0, audio.getNumSamples(), 0, true, true));
        float peak = 0.0f;
        for (int c = 0; c < audio.getNumChannels(); ++c)
            for (int i = 0; i < audio.getNumSamples(); ++i)
            {
                const auto x = audio.getSample (c, i);
                ASSERT_TRUE (std::abs (x) <= maxSampleMagnitude) << x << " at " << i;
                peak = juce::jmax (peak, std::abs (x));
            }
        EXPECT_EQ (peak, maxSampleMagnitude) << "the values are bounded, not refused or silenced";

        const auto sf = loader.loadSampleFile (file.getFullPathName(), boxNo);
        ASSERT_FALSE (sf.failed) << sf.error;
        const juce::ScopedLock sl (context.sampleLock);
        const auto& stored = context.sampleStore[(size_t) context.getSampleVoice (boxNo).bufferIndex].audio;
        for (int c = 0; c < stored.getNumChannels(); ++c)
            EXPECT_LE (stored.getMagnitude (c, 0, stored.getNumSamples()), maxSampleMagnitude);
    }
    // Values of real audio pass unchanged.
    std::unique_ptr<juce::AudioFormatReader> reader (createAudioReader (formats, aifc));
    juce::AudioBuffer<float> audio (1, 8);
    ASSERT_TRUE (reader->read (&audio, 0, 8, 0, true, true));
    EXPECT_EQ (audio.getSample (0, 4), 0.0f);
    EXPECT_EQ (audio.getSample (0, 5), 999.0f);
    EXPECT_EQ (audio.getSample (0, 6), -0.5f);
}

namespace
{
juce::MemoryBlock repeated (const juce::MemoryBlock& part, int times)
{
    // Sized once: growing it part by part reallocates at every step, which takes minutes in a
    // sanitized build.
    juce::MemoryBlock all (part.getSize() * (size_t) juce::jmax (0, times));
    for (int i = 0; i < times; ++i)
        all.copyFrom (part.getData(), (int) (part.getSize() * (size_t) i), part.getSize());
    return all;
}

// A cue chunk of n points (24 bytes each), and a list of n cue labels.
juce::MemoryBlock cuePoints (int n)
{
    return riffChunk ("cue ", bytesOf ({ le32 ((juce::uint32) n), filled ((size_t) n * 24, 0) }));
}

juce::MemoryBlock cueLabels (int n)
{
    return riffChunk ("LIST", bytesOf ({ text ("adtl"), repeated (riffChunk ("labl", raw ("\x01\0\0\0A\0")), n) }));
}

// A list of n text items the reader does not take: it steps over each eight bytes at a time.
juce::MemoryBlock unknownInfoItems (int n)
{
    return riffChunk ("LIST", bytesOf ({ text ("INFO"), repeated (bytesOf ({ text ("ZZZZ"), le32 (8) }), n) }));
}

// An AIFF chunk of n markers, or of n comments (8 bytes each, no text).
juce::MemoryBlock aiffEntries (const char* type, int n)
{
    juce::MemoryOutputStream count;
    count.writeShortBigEndian ((short) n);
    return aiffChunk (type, bytesOf ({ count.getMemoryBlock(), filled ((size_t) n * 8, 0) }));
}
} // namespace

// Files padded with more chunks or markers than any real file holds (the framework's readers walk
// every chunk, two small reads each, and build metadata entry by entry: millions of them held a
// loader for minutes) are refused by every reader, and the load error gives the reason, for a
// dropped file and for a box of a project. Files of many chunks, lists, cue points and markers
// within the bounds keep opening with their audio, and so do CAF files padded after their audio
// (where libsndfile stops walking by itself) and files whose XML chunks (which the program does
// not use) are nested too deep for the reader's parser.
TEST_F (OutsideAudioFiles, ChunkWalksAndMarkersBeyondTheBoundsAreRefusedWithTheirReason)
{
    const juce::String tooManyChunks = "it holds more chunks than a sound file needs (more than 20000)";
    const juce::String tooManyMarkers = "it holds more markers than a sound file needs (more than 10000)";
    const int chunks = AudioFileGuard::maxChunkWalk + 1, markers = AudioFileGuard::maxMarkers + 1;
    const auto audio = bytesOf ({ pcmFormat(), sixteenBytesOfAudio() });
    const auto nested = repeated (text ("<a>"), 300000);
    struct Case
    {
        const char* name;
        juce::MemoryBlock bytes;
        juce::String reason; // empty: it opens
    };
    juce::AudioFormatManager formats;
    registerAudioFormats (formats);
    const std::vector<Case> cases {
        { "junk after data.wav", wave (bytesOf ({ audio, repeated (riffChunk ("JUNK", raw ("\0\0")), chunks) })), tooManyChunks },
        { "empty bext.wav", wave (bytesOf ({ audio, repeated (riffChunk ("bext", {}), chunks) })), tooManyChunks },
        { "info items.wav", wave (bytesOf ({ audio, unknownInfoItems (chunks) })), tooManyChunks },
        { "cue points.wav", wave (bytesOf ({ audio, cuePoints (markers) })), tooManyMarkers },
        { "cue labels.wav", wave (bytesOf ({ audio, cueLabels (markers) })), tooManyMarkers },
        { "junk.aif", aiff (repeated (aiffChunk ("JUNK", {}), chunks)), tooManyChunks },
        { "comments.aif", aiff (repeated (aiffEntries ("COMT", markers / 2 + 1), 2)), tooManyMarkers },
        // libsndfile refuses a CAF file of so many chunks before its audio itself, but said nothing
        // of why. What follows the audio it walks only as far as its header buffer reaches, and plays
        // the file: zeros (a file padded after its audio) or a flood of chunks there.
        { "free chunks.caf", caf (chunks), "it holds more chunks than a sound file needs (more than 4096)" },
        { "some free chunks.caf", caf (AudioFileGuard::maxCafChunks - 2), {} },
        { "zeros after the audio.caf", caf (0, filled (60000, 0)), {} },
        { "free chunks after the audio.caf", caf (0, repeated (cafChunk ("free", 0), chunks)), {} },
        { "free chunks around the audio.caf", caf (AudioFileGuard::maxCafChunks - 2, repeated (cafChunk ("JUNK", 0), chunks)), {} },
        { "marked.wav", wave (bytesOf ({ audio, riffChunk ("bext", filled (602, 0)), riffChunk ("LIST", bytesOf ({ text ("INFO"), riffChunk ("INAM", text ("Kick")) })),
                                         cuePoints (500), cueLabels (500), repeated (riffChunk ("JUNK", raw ("\0\0")), 2000) })), {} },
        { "marked.aif", aiff (bytesOf ({ aiffEntries ("MARK", 500), aiffEntries ("COMT", 100), repeated (aiffChunk ("JUNK", {}), 2000) })), {} },
        // XML chunks nested 300,000 levels deep: the reader's XML parser ran out of stack on them.
        { "nested axml.wav", wave (bytesOf ({ audio, riffChunk ("axml", nested) })), {} },
        { "nested iXML.wav", wave (bytesOf ({ audio, riffChunk ("iXML", nested), riffChunk ("LIST", bytesOf ({ text ("INFO"), riffChunk ("INAM", text ("Kick")) })) })), {} },
    };
    int boxNo = 10;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto file = write (c.name, c.bytes);
        const auto read = runInChild ([&] { return readThroughEveryReader (file); });
        EXPECT_TRUE (read.exited) << "ended by signal " << read.signal;
        EXPECT_EQ (read.code, c.reason.isEmpty() ? 1 : 0);
        ++boxNo;
        EXPECT_EQ (refusalReason (file), c.reason);
        if (c.reason.isNotEmpty())
        {
            EXPECT_EQ (loader.whyUnreadable (file), c.reason);
            continue;
        }
        EXPECT_FALSE (loader.loadSampleFile (file.getFullPathName(), boxNo).failed) << loader.whyUnreadable (file);
        // Its audio as the file holds it: 8 frames of 0x1010.
        std::unique_ptr<juce::AudioFormatReader> reader (createAudioReader (formats, file));
        juce::AudioBuffer<float> got (1, 8);
        got.clear();
        EXPECT_TRUE (reader != nullptr && reader->read (&got, 0, 8, 0, true, false));
        for (int i = 0; i < 8; ++i)
            EXPECT_EQ (got.getSample (0, i), 0x1010 / 32768.0f) << i;
    }

    // A box of a project: the load log names the file and the reason.
    const auto flooded = temp / "junk after data.wav";
    setFileBox (2, flooded);
    ASSERT_TRUE (loader.loadBoxAsync (box (2), false));
    ASSERT_TRUE (waitUntilIdle());
    drainMessages();
    EXPECT_TRUE ((bool) box (2)["error"]);
    EXPECT_TRUE (loader.getLoadLog().contains (flooded.getFullPathName() + " (" + tooManyChunks + ")")) << loader.getLoadLog();
}

// An Ogg Vorbis stream followed by a long run of zero bytes (a sparse file of 64 GiB), alone and
// inside a WAV file: the link count's search and the Ogg library both stop where the pages stop,
// and the sound opens at once with its length (the child's alarm ends a walk through the zeros).
// Damage between the links of a chained file (a few KB of other bytes) is stepped over, as the
// library steps over it: every link still opens. Beyond a page's size of other bytes, the stream
// ends for the library too.
TEST_F (OutsideAudioFiles, AnOggStreamEndsWhereItsPagesEnd)
{
    juce::int64 linkLength = 0;
    const auto link = oggStream (44100.0, 22050, linkLength);
    ASSERT_GT (linkLength, 0);
    auto damaged = chainedOgg (link, 3);
    damaged.insert (filled (3000, 0x55).getData(), 3000, link.getSize());
    auto farApart = chainedOgg (link, 2);
    farApart.insert (filled (200000, 0).getData(), 200000, link.getSize());

    struct Case
    {
        const char* name;
        juce::MemoryBlock bytes;
        bool zeroTail;
        juce::int64 frames;
    };
    const std::vector<Case> cases {
        { "zero tail.ogg", link, true, linkLength },
        { "zero tail in wav.wav", vbtest::oggInWav (link), true, linkLength },
        { "damaged chain.ogg", damaged, false, 3 * linkLength },
        { "link after 200 KB of zeros.ogg", farApart, false, linkLength },
        { "empty packets before the audio.ogg", vbtest::withEmptyPackets (link, 1000), false, linkLength },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto file = write (c.name, c.bytes);
        if (c.zeroTail && truncate (file.getFullPathName().toRawUTF8(), (juce::int64) 64 << 30) != 0)
            GTEST_SKIP() << "no sparse files here";

        const auto read = runInChild ([&]
                                      {
                                          juce::AudioFormatManager formats;
                                          registerAudioFormats (formats);
                                          std::unique_ptr<juce::AudioFormatReader> loaderReader (createAudioReader (formats, file));
                                          std::unique_ptr<juce::AudioFormatReader> thumbnailReader (formats.createReaderFor (file));
                                          if (loaderReader == nullptr || thumbnailReader == nullptr)
                                              return 0;
                                          return loaderReader->lengthInSamples == c.frames && thumbnailReader->lengthInSamples == c.frames ? 1 : 2;
                                      });
        EXPECT_TRUE (read.exited) << "ended by signal " << read.signal;
        EXPECT_EQ (read.code, 1) << "the sound opens with its length";

        const auto loaded = runInChild ([&] { return loader.loadSampleFile (file.getFullPathName(), 1).failed ? 0 : 1; });
        EXPECT_TRUE (loaded.exited) << "ended by signal " << loaded.signal;
        EXPECT_EQ (loaded.code, 1) << "the box loader takes it";
        file.deleteFile();
    }

    // What the checked stream gives the reader is what the file holds, sample for sample; so do
    // the empty packets' pages, which hold no sound.
    const auto plain = write ("plain.ogg", link);
    const auto padded = write ("padded.ogg", vbtest::withEmptyPackets (link, 1000));
    const auto readAll = [] (juce::AudioFormatReader* made)
    {
        std::unique_ptr<juce::AudioFormatReader> reader (made);
        juce::AudioBuffer<float> audio (1, reader == nullptr ? 0 : (int) reader->lengthInSamples);
        if (reader != nullptr)
            reader->read (&audio, 0, audio.getNumSamples(), 0, true, true);
        return audio;
    };
    juce::AudioFormatManager formats;
    registerAudioFormats (formats);
    const auto expected = readAll (juce::OggVorbisAudioFormat().createReaderFor (new juce::FileInputStream (plain), true));
    ASSERT_EQ (expected.getNumSamples(), linkLength);
    for (const auto& file : { plain, padded })
    {
        SCOPED_TRACE (file.getFileName());
        const auto got = readAll (createAudioReader (formats, file));
        ASSERT_EQ (got.getNumSamples(), expected.getNumSamples());
        EXPECT_EQ (std::memcmp (got.getReadPointer (0), expected.getReadPointer (0), sizeof (float) * (size_t) linkLength), 0);
    }
}
