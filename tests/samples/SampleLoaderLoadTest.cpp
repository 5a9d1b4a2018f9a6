#include "LoaderFixture.h"
#include "samples/BoxDescriptions.h"
#include "samples/SampleCache.h"
#include "samples/SampleMetadata.h"
#include <sys/stat.h>

using vbtest::LoaderFixture;

namespace
{
// A WAV file whose metadata the framework's writer stores (acid chunk, RIFF INFO texts).
bool writeTaggedWav (const juce::File& file, double rate, int frames, const juce::StringPairArray& metadata)
{
    juce::AudioBuffer<float> audio (1, frames);
    for (int i = 0; i < frames; ++i)
        audio.setSample (0, i, 0.25f * (float) std::sin (0.1 * i));
    file.deleteFile();
    std::unique_ptr<juce::OutputStream> out (file.createOutputStream());
    std::unique_ptr<juce::AudioFormatWriter> writer (
        juce::WavAudioFormat().createWriterFor (out.get(), rate, 1, 16, metadata, 0));
    if (writer == nullptr)
        return false;
    out.release();
    return writer->writeFromAudioSampleBuffer (audio, 0, frames);
}

int filesIn (const juce::File& folder)
{
    return folder.getNumberOfChildFiles (juce::File::findFiles);
}
} // namespace

TEST_F (LoaderFixture, BoxesWithTheSameFileAndConversionShareOneBuffer)
{
    const auto file = audioFile ("loop.wav", 0.5);
    const auto path = file.getFullPathName();
    const auto plain = vbtest::box ({ { "lpf", 2000 } });

    ASSERT_TRUE (loader.loadFileIntoBox (path, 1, plain, false));
    ASSERT_TRUE (loader.loadFileIntoBox (path, 2, vbtest::box ({ { "lpf", 2000 } }), false));
    EXPECT_EQ (voiceOf (1)->bufferIndex, voiceOf (2)->bufferIndex);
    EXPECT_EQ (context.sampleStore.size(), 1u);
    EXPECT_EQ (voiceOf (2)->end, 4000);

    // Another filter, or a forced reload, gets a buffer of its own.
    ASSERT_TRUE (loader.loadFileIntoBox (path, 3, vbtest::box ({ { "lpf", 3000 } }), false));
    EXPECT_NE (voiceOf (3)->bufferIndex, voiceOf (1)->bufferIndex);
    ASSERT_TRUE (loader.loadFileIntoBox (path, 4, plain, true));
    EXPECT_NE (voiceOf (4)->bufferIndex, voiceOf (1)->bufferIndex);
    EXPECT_EQ (context.sampleStore.size(), 3u);

    // Backslashes are separators too.
    ASSERT_TRUE (loader.loadFileIntoBox (path.replaceCharacter ('/', '\\'), 5, plain, false));
    EXPECT_EQ (voiceOf (5)->bufferIndex, voiceOf (1)->bufferIndex);
}

TEST_F (LoaderFixture, UnusablePathsAndFilesLeaveNoVoice)
{
    const auto good = audioFile ("good.wav", 0.25).getFullPathName();
    const auto empty = temp / "empty.wav";
    ASSERT_TRUE (vbtest::writeAudioFile (empty, rate, 1, 0, vbtest::sine (440, rate)));
    const auto broken = brokenFile ("broken.wav");

    setFileBox (1, juce::File (good)); // a sample box, so its voice survives the prune after a reload

    // A relative path is refused before the box's voice is touched.
    for (const char* relative : { "samples/kick.wav", "C:kick.wav", "" })
    {
        ASSERT_TRUE (loader.loadFileIntoBox (good, 1, {}, false));
        EXPECT_FALSE (loader.loadFileIntoBox (relative, 1, {}, false)) << relative;
        EXPECT_NE (voiceOf (1), nullptr) << relative;
    }

    // A file that is missing, empty or unreadable replaces the voice with none.
    for (const auto& path : { (temp / "missing.wav").getFullPathName(), empty.getFullPathName(), broken.getFullPathName() })
    {
        ASSERT_TRUE (loader.loadFileIntoBox (good, 1, {}, false));
        int stopped = 0;
        loader.onStopSample = [&] (int n) { stopped = n; };
        EXPECT_FALSE (loader.loadFileIntoBox (path, 1, {}, false)) << path;
        EXPECT_EQ (voiceOf (1), nullptr) << path;
        EXPECT_EQ (stopped, 1) << "the sounding voice is told to release first";
        loader.onStopSample = nullptr;
    }

    // Drive paths and network paths count as absolute (and simply do not exist here).
    EXPECT_FALSE (loader.loadFileIntoBox ("D:\\loops\\a.wav", 2, {}, false));
    EXPECT_FALSE (loader.loadFileIntoBox ("//server/share/a.wav", 2, {}, false));
}

// An AIFF named ".wav" (as a Debian drum kit ships it) and Ogg Vorbis named ".oga" load like any
// other file; a named pipe with an audio name is refused at once instead of blocking the loader.
TEST_F (LoaderFixture, FilesNamedForAnotherFormatLoadAndPipesAreRefused)
{
    const auto aiff = audioFile ("kit/kick.aiff", 0.25);
    const auto misnamed = temp / "kit/kick.wav";
    ASSERT_TRUE (aiff.moveFileTo (misnamed));
    const auto oga = temp / "pad.oga";
    ASSERT_TRUE (audioFile ("pad.ogg", 0.5).moveFileTo (oga));
    EXPECT_TRUE (SampleLoader::isLoadableAudioFile (oga));

    int boxNo = 0;
    for (const auto& [file, frames] : { std::pair { misnamed, 2000 }, std::pair { oga, 4000 } })
    {
        SCOPED_TRACE (file.getFileName());
        ++boxNo;
        setFileBox (boxNo, file);
        ASSERT_TRUE (loader.loadFileIntoBox (file.getFullPathName(), boxNo, {}, false));
        const auto* b = bufferOf (boxNo);
        ASSERT_NE (b, nullptr);
        EXPECT_NEAR ((double) b->length, frames, 64.0) << "Ogg pages may round the length";
        EXPECT_GT (b->audio.getMagnitude (0, 0, (int) b->length), 0.4f);
        EXPECT_TRUE (loader.readSampleInfo (file.getFullPathName()).length > 0);
    }

    const auto pipe = temp / "pipe.wav";
    ASSERT_EQ (::mkfifo (pipe.getFullPathName().toRawUTF8(), 0600), 0);
    setFileBox (3, pipe);
    EXPECT_FALSE (loader.loadFileIntoBox (pipe.getFullPathName(), 3, {}, false));
    EXPECT_EQ (loader.readSampleInfo (pipe.getFullPathName()).length, 0u);
}

TEST_F (LoaderFixture, AFileIsResampledToTheDeviceRate)
{
    loader.sampleRate = 48000.0;
    const auto file = audioFile ("tone.wav", 0.5, 44100.0); // 22050 frames
    ASSERT_TRUE (loader.loadFileIntoBox (file.getFullPathName(), 1, {}, false));
    const auto* b = bufferOf (1);
    ASSERT_NE (b, nullptr);
    EXPECT_EQ (b->sampleRate, 48000.0);
    EXPECT_EQ (b->length, (juce::uint32) std::ceil (22050.0 * 48000.0 / 44100.0));
    EXPECT_EQ (b->audio.getNumSamples(), (int) b->length);
    EXPECT_DOUBLE_EQ (b->duration, b->length / 48000.0);
    EXPECT_EQ (b->filePath, file.getFullPathName());
    EXPECT_EQ (voiceOf (1)->end, (int) b->length);
}

TEST_F (LoaderFixture, TimeStretchedAudioGoesThroughTheCache)
{
    const auto file = audioFile ("loop.wav", 1.0);
    const auto path = file.getFullPathName();
    const auto cacheFolder = context.appSettings.cacheFolder;
    const auto transposed = vbtest::box ({ { "transpose", 2 } });

    // Only a filter: no copy is written, no cache path kept.
    ASSERT_TRUE (loader.loadFileIntoBox (path, 1, vbtest::box ({ { "lpf", 1000 } }), false));
    EXPECT_EQ (bufferOf (1)->cacheFile, "");
    EXPECT_EQ (filesIn (cacheFolder), 0);

    // A transposition writes the copy once; the next load of the same conversion reads it back.
    ASSERT_TRUE (loader.loadFileIntoBox (path, 2, transposed, false));
    const auto copy = juce::File (bufferOf (2)->cacheFile);
    EXPECT_TRUE (copy.existsAsFile());
    EXPECT_TRUE (SampleCache::isCopyName (copy.getFileName()));
    EXPECT_FALSE (bufferOf (2)->fromCache);
    EXPECT_EQ (loader.getCacheFiles(), juce::StringArray (copy.getFullPathName()));

    context.voices.clear();
    context.freeUnusedSampleBuffers();
    ASSERT_TRUE (loader.loadFileIntoBox (path, 3, transposed, false));
    EXPECT_TRUE (bufferOf (3)->fromCache);
    EXPECT_EQ (bufferOf (3)->filePath, path);
    EXPECT_EQ (bufferOf (3)->length, 8000u);

    // A forced reload decodes the source and writes the copy again.
    ASSERT_TRUE (loader.loadFileIntoBox (path, 4, transposed, true));
    EXPECT_FALSE (bufferOf (4)->fromCache);
    EXPECT_EQ (loader.getCacheFiles().size(), 2);
    EXPECT_EQ (filesIn (cacheFolder), 1);

    // The box editors delete the copy when the source changed on disk.
    loader.deleteBufferFile (4);
    EXPECT_FALSE (copy.exists());
    EXPECT_EQ (bufferOf (4)->cacheFile, "");
}

TEST_F (LoaderFixture, FileMetadataIsReadIntoTheBuffer)
{
    juce::StringPairArray tags;
    tags.set ("acid tempo", "127.6");
    tags.set ("acid numerator", "3");
    tags.set ("acid denominator", "4");
    tags.set ("acid beats", "6");
    tags.set ("ISFT", "  {\"name\":\"Tagged\"}");
    const auto file = temp / "tagged.wav";
    ASSERT_TRUE (writeTaggedWav (file, rate, 4000, tags));

    ASSERT_TRUE (loader.loadFileIntoBox (file.getFullPathName(), 1, {}, false));
    const auto* b = bufferOf (1);
    EXPECT_EQ (b->fileBpm, 127); // the leading whole number, as the acid tempo is stored
    EXPECT_EQ (b->timeSigNumerator, 3);
    EXPECT_EQ (b->timeSigDenominator, 4);
    EXPECT_EQ (b->acidBeats, 6);
    EXPECT_EQ (b->metadataJson, "  {\"name\":\"Tagged\"}");
    EXPECT_EQ (b->numChannels, 1);
}

TEST_F (LoaderFixture, ASampleFileIsDescribedForItsBox)
{
    const auto file = audioFile ("Samples/Bass_Dbm_120bpm.wav", 8.0);
    const auto sf = loader.loadSampleFile (file.getFullPathName(), 12);

    ASSERT_FALSE (sf.failed) << sf.error;
    EXPECT_TRUE (sf.ok);
    EXPECT_EQ (sf.boxNo, 12);
    EXPECT_EQ (sf.path, file.getFullPathName());
    EXPECT_EQ (sf.name, "Bass_Dbm_120bpm");
    EXPECT_EQ (sf.format, ".wav");
    EXPECT_EQ (sf.fileSize, file.getSize());
    EXPECT_EQ (sf.sizeText, juce::File::descriptionOfSizeInBytes (file.getSize()));
    EXPECT_EQ (sf.lengthInSamples, 64000.0);
    EXPECT_DOUBLE_EQ (sf.duration, 8.0);
    EXPECT_EQ (sf.bpm, 120);
    EXPECT_EQ (sf.obpm, 120);
    EXPECT_EQ (sf.length, 4);
    EXPECT_FALSE (sf.badLoopLength);
    EXPECT_EQ (sf.key, 23); // "Dbm" from the name
    EXPECT_TRUE (sf.loop);
    EXPECT_NE (voiceOf (12), nullptr);

    // Names split at either separator, and a dot in a folder name is no extension.
    const auto other = audioFile ("Set.v2/Kick 01.wav", 0.1);
    const auto windowsStyle = loader.loadSampleFile (other.getFullPathName().replaceCharacter ('/', '\\'), 13);
    ASSERT_FALSE (windowsStyle.failed) << windowsStyle.error;
    EXPECT_EQ (windowsStyle.name, "Kick 01");
    EXPECT_EQ (windowsStyle.format, ".wav");
}

TEST_F (LoaderFixture, ADescriptionStoredInTheFileWinsOverTheEstimates)
{
    const auto plain = audioFile ("Loop 120bpm.wav", 8.0);
    const auto estimated = loader.loadSampleFile (plain.getFullPathName(), 1);
    ASSERT_FALSE (estimated.failed) << estimated.error;
    EXPECT_FALSE (estimated.badLoopLength); // 4 bars at 120

    // An empty name keeps the analyser's; the stored tempo replaces both tempos and the loop
    // length is judged again with it.
    const auto tagged = audioFile ("tagged/Loop 120bpm.wav", 8.0);
    ASSERT_EQ (writeSampleMetadata (tagged, vbtest::box ({ { "name", "" }, { "obpm", 95 }, { "length", 4 }, { "color", 9 } }), true), "");
    const auto sf = loader.loadSampleFile (tagged.getFullPathName(), 2);
    ASSERT_FALSE (sf.failed) << sf.error;
    EXPECT_EQ (sf.label, estimated.label);
    EXPECT_EQ (sf.bpm, 95);
    EXPECT_EQ (sf.obpm, 95);
    EXPECT_EQ (sf.color, 9);
    EXPECT_EQ (sf.length, 4);
    EXPECT_TRUE (sf.badLoopLength);
}

TEST_F (LoaderFixture, LoopLengthInBarsFromTheDuration)
{
    struct Case
    {
        double seconds;
        int numerator, bars;
        bool bad;
    };
    // At 120 beats per minute a 4/4 bar lasts 2 s.
    const Case cases[] = {
        { 5.0, 4, 2, true },   // 2.5 bars round to 3, which falls back to 2
        { 10.0, 4, 4, true },  // 5 bars are never chosen
        { 0.25, 4, 1, true },  // at least one bar
        { 17.0, 2, 16, true }, // 1 s bars: 17 falls back to 16
        { 6.0, 2, 6, false },
    };
    int boxNo = 1;
    for (const auto& c : cases)
    {
        context.settings.setProperty (IDs::timeSigNumerator, c.numerator, nullptr);
        const auto file = audioFile ("Loop 120bpm " + juce::String (boxNo) + ".wav", c.seconds);
        const auto sf = loader.loadSampleFile (file.getFullPathName(), boxNo++);
        ASSERT_FALSE (sf.failed) << sf.error;
        EXPECT_EQ (sf.bpm, 120) << c.seconds;
        EXPECT_EQ (sf.length, c.bars) << c.seconds;
        EXPECT_EQ (sf.badLoopLength, c.bad) << c.seconds;
    }
}

TEST_F (LoaderFixture, AFailedLoadIsReportedWithTheSlashedPath)
{
    const auto sf = loader.loadSampleFile ("D:\\a\\b.wav", 3);
    EXPECT_TRUE (sf.failed);
    EXPECT_TRUE (sf.ok);
    EXPECT_EQ (sf.error, "The file 'D:/a/b.wav' cannot be loaded.");
    EXPECT_EQ (sf.label, SampleFile().label); // nothing else is filled

    const auto missing = (temp / "gone.wav").getFullPathName();
    EXPECT_EQ (loader.loadSampleFile (missing, 3).error, "The file '" + missing + "' cannot be loaded.");
}

TEST_F (LoaderFixture, VolumeAndPanReachTheBoxAndItsAliases)
{
    {
        const juce::ScopedLock sl (context.sampleLock);
        for (int n : { 3, 515, 1027, 4099, 600, 88, 4 })
        {
            SampleVoice v;
            v.boxNo = n;
            v.velocitySensitive = false;
            context.voices.push_back (v);
        }
    }

    loader.setVolumePan (3, 80, -50, 2);
    for (int n : { 3, 515, 1027, 4099 })
    {
        EXPECT_FLOAT_EQ (voiceOf (n)->leftGain, 0.8f) << n;
        EXPECT_FLOAT_EQ (voiceOf (n)->rightGain, 0.4f) << n;
        EXPECT_EQ (voiceOf (n)->output, 2) << n;
        EXPECT_TRUE (voiceOf (n)->velocitySensitive) << n;
    }
    EXPECT_FLOAT_EQ (voiceOf (4)->leftGain, 1.0f);

    loader.setVolumePan (600, 50, 20, 1); // an alias changes only its own voice
    EXPECT_FLOAT_EQ (voiceOf (600)->leftGain, 0.4f);
    EXPECT_FLOAT_EQ (voiceOf (600)->rightGain, 0.5f);
    EXPECT_FLOAT_EQ (voiceOf (88)->leftGain, 1.0f);
    EXPECT_EQ (voiceOf (88)->output, 0);
}

TEST_F (LoaderFixture, SampleInfoReadsOnlyTheHeader)
{
    const auto missing = loader.readSampleInfo ("C:\\x\\y.wav");
    EXPECT_EQ (missing.filePath, "C:/x/y.wav");
    EXPECT_EQ (missing.sampleRate, 44100.0);
    EXPECT_EQ (missing.length, 0u);
    EXPECT_EQ (missing.duration, 0.0);

    const auto file = temp / "stereo.wav";
    ASSERT_TRUE (vbtest::writeAudioFile (file, 22050.0, 2, 11025, vbtest::sine (220, 22050.0)));
    const auto info = loader.readSampleInfo (file.getFullPathName());
    EXPECT_EQ (info.numChannels, 2);
    EXPECT_EQ (info.sampleRate, 22050.0);
    EXPECT_EQ (info.length, 11025u);
    EXPECT_DOUBLE_EQ (info.duration, 0.5);
    EXPECT_EQ (info.audio.getNumSamples(), 0);
    EXPECT_TRUE (context.sampleStore.empty());
}

// What a box's load read of its file describes it as the file's header does, also when the audio
// came from a converted copy (which carries no metadata) and was resampled to the device's rate:
// a conversion to a loop and the loop box editor take it from there and open nothing on the
// message thread. A box without that file's audio has the header read.
TEST_F (LoaderFixture, ALoadedBoxIsDescribedAsItsFilesHeaderDescribesIt)
{
    juce::StringPairArray tags;
    tags.set ("acid tempo", "96");
    tags.set ("ISFT", "{\"name\":\"Tagged\",\"group\":3}");
    const auto file = temp / "Bass Am 96bpm.wav";
    ASSERT_TRUE (writeTaggedWav (file, 11025.0, 27563, tags)); // 2.5 s at another rate than the device's
    const auto path = file.getFullPathName();
    const auto summary = [] (const SampleFile& f)
    {
        return juce::StringArray { f.ok ? "ok" : "not ok", f.failed ? "failed" : "", f.label, juce::String (f.lengthInSamples),
                                   juce::String (f.duration, 9), juce::String (f.fileBpm), juce::String (f.bpm),
                                   juce::String (f.obpm), juce::String (f.length), juce::String (f.group),
                                   juce::String (f.key), f.loop ? "loop" : "one-shot", f.badLoopLength ? "bad length" : "" }
            .joinIntoString ("|");
    };
    const auto header = summary (loader.probeSampleFile (path));
    ASSERT_TRUE (header.startsWith ("ok||Tagged|27563|2.5")) << header;

    const auto stretched = vbtest::box ({ { "tempoRatio", 1.25 } });
    ASSERT_TRUE (loader.loadFileIntoBox (path, 1, {}, false));
    ASSERT_TRUE (loader.loadFileIntoBox (path, 2, stretched, false)); // writes the copy
    context.voices.clear();
    context.freeUnusedSampleBuffers();
    ASSERT_TRUE (loader.loadFileIntoBox (path, 1, {}, false));
    ASSERT_TRUE (loader.loadFileIntoBox (path, 3, stretched, false));
    ASSERT_TRUE (bufferOf (3)->fromCache);
    ASSERT_EQ (bufferOf (3)->sampleRate, rate);
    for (const int boxNo : { 1, 3, 4 }) // as decoded, from the copy, no audio
        EXPECT_EQ (summary (loader.probeBoxFile (path, boxNo)), header) << boxNo;

    // Gone since its load: what the header says of a missing file.
    ASSERT_TRUE (file.moveFileTo (temp / "elsewhere.wav"));
    EXPECT_EQ (summary (loader.probeBoxFile (path, 1)), summary (loader.probeSampleFile (path)));
    EXPECT_TRUE (loader.probeBoxFile (path, 1).failed);
}
