/*
 * Checks how a box's settings become a JSON description and tag pairs, how these get into a WAV
 * file, and how they are read back and validated. The conversion and parsing tests work on values
 * alone, while the writing tests each use their own temporary folder. These keep the file's
 * decoded audio or raw bytes, call writeSampleMetadata, then compare the file again and count what
 * lies in the folder. An empty string from writeSampleMetadata means success, and a failure
 * returns its message. The box from beatLoop is the common input, so the expected tempo 96, 8
 * beats and root note 61 all trace back to it.
 */
#include "common/TestSupport.h"
#include "samples/AudioFormats.h"
#include "samples/BoxDescriptions.h"
#include "samples/SampleMetadata.h"

#include <gtest/gtest.h>
#include <sndfile.h>

namespace
{
// Name, icon, color, group, instrument and key all differ from the defaults that a box without
// them gets, so a field that is lost on the way shows up in the expected text. Length 2 leads to 8
// beats and key 23 to root note 61.
juce::var beatLoop()
{
    return vbtest::box ({ { "name", "Beat" }, { "icon", 4 }, { "color", 9 }, { "group", 2 }, { "length", 2 },
                          { "obpm", 96 }, { "loop", true }, { "instrument", 40 }, { "key", 23 } });
}

// Turns the pairs into a list so that a comparison also covers their order, which
// StringPairArray's own equality does not require.
std::vector<std::pair<juce::String, juce::String>> pairsOf (const juce::StringPairArray& pairs)
{
    std::vector<std::pair<juce::String, juce::String>> list;
    for (int i = 0; i < pairs.size(); ++i)
        list.emplace_back (pairs.getAllKeys()[i], pairs.getAllValues()[i]);
    return list;
}

using Pairs = std::vector<std::pair<juce::String, juce::String>>;

// The defaults double as the result for an unreadable file: rate 0, no bits, no audio and no
// pairs.
struct Decoded
{
    juce::AudioBuffer<float> audio;
    double rate = 0;
    unsigned int bits = 0;
    juce::StringPairArray metadata;
};

// Reads the whole file into memory through JUCE's basic formats. The reader is destroyed on
// return, so the file is no longer held open when a test goes on to rewrite it.
Decoded decode (const juce::File& file)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
    Decoded d;
    if (reader == nullptr)
        return d;
    d.audio.setSize ((int) reader->numChannels, (int) reader->lengthInSamples);
    reader->read (&d.audio, 0, d.audio.getNumSamples(), 0, true, true);
    d.rate = reader->sampleRate;
    d.bits = reader->bitsPerSample;
    d.metadata = reader->metadataValues;
    return d;
}

juce::MemoryBlock bytesOf (const juce::File& file)
{
    juce::MemoryBlock data;
    file.loadFileAsData (data);
    return data;
}

// Folders count as well as files, but not what lies inside them, so a leftover temporary entry of
// either kind raises the number.
int filesIn (const juce::File& folder)
{
    return folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories);
}
} // namespace

// Compares exact text and pair order for the same box written as a loop and as a sample. The
// sample form leaves out group, length, obpm and loop, and with them the tempo and beat pairs.
TEST (SampleMetadata, DescriptionAndWavPairsOfALoopAndOfASample)
{
    const auto box = beatLoop();
    const auto loopJson = makeMetadataJson (box, true);
    EXPECT_EQ (loopJson, R"({"name": "Beat", "icon": 4, "color": 9, "group": 2, "length": 2, "obpm": 96, )"
                         R"("loop": true, "instrument": 40, "key": 23, "type": "loop"})");
    EXPECT_EQ (pairsOf (makeWavMetadata (box, true, loopJson)),
               (Pairs { { "INAM", "Beat" }, { "ISFT", loopJson }, { "acid tempo", "96" }, { "acid numerator", "4" },
                        { "acid denominator", "4" }, { "acid beats", "8" }, { "acid root note", "61" },
                        { "acid root set", "1" }, { "acid one shot", "0" } }));

    const auto sampleJson = makeMetadataJson (box, false);
    EXPECT_EQ (sampleJson, R"({"name": "Beat", "icon": 4, "color": 9, "instrument": 40, "key": 23, "type": "sample"})");
    // The box still says that it loops, but as a sample it is marked one shot all the same.
    EXPECT_EQ (pairsOf (makeWavMetadata (box, false, sampleJson)),
               (Pairs { { "INAM", "Beat" }, { "ISFT", sampleJson }, { "acid root note", "61" },
                        { "acid root set", "1" }, { "acid one shot", "1" } }));
    EXPECT_EQ (pairsOf (makeVorbisMetadata (box, true, loopJson)),
               (Pairs { { "TITLE", "Beat" }, { "VELBROOK_DATA", loopJson }, { "BPM", "96" } }));

    // Defaults, numbers stored as doubles or text, no name and no key (so no root note is claimed).
    const auto bare = vbtest::box ({ { "obpm", 127.9 }, { "length", "3" }, { "loop", false } });
    // Tempo 127.9 is cut to 127, not rounded, and the text "3" is read as the number 3.
    const auto bareJson = makeMetadataJson (bare, true);
    EXPECT_EQ (bareJson, R"({"name": "", "icon": 0, "color": 1, "group": 1, "length": 3, "obpm": 127, )"
                         R"("loop": false, "instrument": 0, "key": 0, "type": "loop"})");
    // Three units of length at four beats each give 12. Without a key the root note is still
    // written as 60, but the "acid root set" pair is missing. The box's loop value of false makes
    // it one shot although it is written as a loop.
    EXPECT_EQ (pairsOf (makeWavMetadata (bare, true, bareJson)),
               (Pairs { { "ISFT", bareJson }, { "acid tempo", "127" }, { "acid numerator", "4" },
                        { "acid denominator", "4" }, { "acid beats", "12" }, { "acid root note", "60" },
                        { "acid one shot", "1" } }));
    // A void box adds neither title nor tempo, and the description is passed on as given.
    EXPECT_EQ (pairsOf (makeVorbisMetadata (juce::var(), false, "{}")), (Pairs { { "VELBROOK_DATA", "{}" } }));
}

TEST (SampleMetadata, AcidRootNotesAndSupportedFiles)
{
    // The notes listed stay within 60 to 71, one octave up from MIDI middle C. Key 77 still gives
    // 71, while 78 and -21 lie outside and fall back to 60. Keys 18 and 41 give 60 too, so the
    // note alone does not tell whether a key was set.
    const std::vector<std::pair<int, int>> rootNotes { { 0, 60 }, { 1, 60 }, { 18, 60 }, { 23, 61 }, { 37, 71 },
                                                       { 41, 60 }, { 52, 68 }, { 77, 71 }, { 78, 60 }, { -21, 60 } };
    for (auto [key, note] : rootNotes)
        EXPECT_EQ (getAcidRootNote (key), note) << key;

    // The decision rests on the path's extension in any letter case; none of these files has to
    // exist.
    EXPECT_TRUE (supportsMetadata (juce::File ("/x/a.wav")));
    EXPECT_TRUE (supportsMetadata (juce::File ("/x/A.WAV")));
    // The last two paths hold "wav" as a bare file name and as a folder's extension, and neither
    // counts.
    for (auto* path : { "/x/a.ogg", "/x/a.flac", "/x/a.aiff", "/x/a.AIF", "/x/a.mp3", "/x/a.caf", "/x/wav", "/x.wav/a" })
        EXPECT_FALSE (supportsMetadata (juce::File (path))) << path;
}

// The description reaches the file and comes back through JUCE's reader and through libsndfile; the
// audio is copied sample for sample, whatever its depth.
TEST (SampleMetadata, WavRoundTripKeepsAudioAndCarriesTheDescription)
{
    vbtest::TempFolder temp;
    for (int bits : { 16, 24 })
    {
        const auto file = temp / ("loop" + juce::String (bits) + ".wav");
        ASSERT_TRUE (vbtest::writeAudioFile (file, 44100, 2, 30000, vbtest::sine (330, 44100, 0.7f), bits));
        // Has to be taken before the write, which replaces the file under the same name.
        const auto before = decode (file);

        ASSERT_EQ (writeSampleMetadata (file, beatLoop(), true), "");
        const auto after = decode (file);
        EXPECT_TRUE (vbtest::sameAudio (before.audio, after.audio)) << bits;
        EXPECT_EQ (after.rate, 44100.0);
        EXPECT_EQ (after.bits, (unsigned int) bits);

        const auto m = readFileMetadata (after.metadata);
        EXPECT_EQ (m.description, makeMetadataJson (beatLoop(), true));
        EXPECT_EQ (after.metadata["INAM"], "Beat");
        EXPECT_EQ (m.tempo, 96);
        EXPECT_EQ (m.numerator, 4);
        EXPECT_EQ (m.denominator, 4);
        EXPECT_EQ (m.beats, 8);
        EXPECT_EQ (m.rootNote, 61);
        EXPECT_EQ (after.metadata["acid one shot"], "0");

        // Parsing and printing on one line must give the same text again, so validation neither
        // drops a value nor changes the order of the keys in a description that the writer made.
        const auto read = parseMetadataJson (m.description);
        EXPECT_EQ (juce::JSON::toString (read, true), m.description);

        // libsndfile expects the format field to be zero when it opens an ordinary file for
        // reading, hence the empty braces.
        SF_INFO info {};
        SNDFILE* sf = sf_open (file.getFullPathName().toRawUTF8(), SFM_READ, &info);
        ASSERT_NE (sf, nullptr);
        // The returned text belongs to the open handle, so it is copied into a juce::String before
        // sf_close.
        EXPECT_EQ (juce::String::fromUTF8 (sf_get_string (sf, SF_STR_SOFTWARE)), m.description);
        EXPECT_EQ (juce::String::fromUTF8 (sf_get_string (sf, SF_STR_TITLE)), "Beat");
        // Frames are counted per channel, so the stereo file has 30000 and not 60000.
        EXPECT_EQ (info.frames, 30000);
        sf_close (sf);
    }
    EXPECT_EQ (filesIn (temp.get()), 2); // no temporary file left beside them
}

// A worker's write copies the audio in pieces, asking between two whether to stop: stopped, it
// leaves the file byte for byte as it was and no temporary file; not stopped, the pieces join into
// the same audio.
TEST (SampleMetadata, AWriteStopsBetweenPiecesOfItsCopy)
{
    vbtest::TempFolder temp;
    const auto file = temp / "long.wav";
    ASSERT_TRUE (vbtest::writeAudioFile (file, 44100, 2, 200000, vbtest::sine (330, 44100, 0.7f), 16));
    const auto bytes = bytesOf (file);
    const auto before = decode (file);
    juce::AudioFormatManager formats;
    registerAudioFormats (formats);

    // Both callbacks count into this variable by reference, which is why it is set back to 0
    // before the second write.
    int asked = 0;
    // The callback answers false twice and true the third time. A count of exactly 3 shows that
    // the copy got as far as a third question and that nothing was asked after the stop.
    EXPECT_EQ (writeSampleMetadata (file, beatLoop(), true, formats, [&] { return ++asked > 2; }), writeStoppedError);
    EXPECT_EQ (asked, 3) << "not asked between the pieces";
    EXPECT_EQ (bytesOf (file), bytes);
    EXPECT_EQ (filesIn (temp.get()), 1);

    asked = 0;
    ASSERT_EQ (writeSampleMetadata (file, beatLoop(), true, formats, [&] { ++asked; return false; }), "");
    // At least four questions in a full copy mean that the stop at the third came before the end.
    // The lower bound leaves the size of the pieces free to change.
    EXPECT_GE (asked, 4);
    const auto after = decode (file);
    EXPECT_TRUE (vbtest::sameAudio (before.audio, after.audio));
    EXPECT_EQ (readFileMetadata (after.metadata).description, makeMetadataJson (beatLoop(), true));
    EXPECT_EQ (filesIn (temp.get()), 1);
}

// A second write replaces what the first one owned and keeps what the file carried of its own.
TEST (SampleMetadata, RewriteReplacesOurPairsAndKeepsTheFilesOwn)
{
    vbtest::TempFolder temp;
    // The capital extension also takes such a name through the real write, not just through
    // supportsMetadata.
    const auto file = temp / "Kick.WAV";
    {
        juce::StringPairArray own;
        own.set ("IART", "Someone");
        // JUCE's WAV writer takes the number of cue points from this pair and writes no cue
        // without it.
        own.set ("NumCuePoints", "1");
        own.set ("Cue0Identifier", "1");
        own.set ("Cue0Offset", "1234");
        std::unique_ptr<juce::OutputStream> out (file.createOutputStream());
        std::unique_ptr<juce::AudioFormatWriter> writer (
            juce::WavAudioFormat().createWriterFor (out.get(), 48000, 1, 16, own, 0));
        ASSERT_NE (writer, nullptr);
        // A writer that was created owns the stream, so the unique_ptr has to let go of it or it
        // would be deleted twice. The release comes after the null check because a failed creation
        // leaves the stream with the caller. The enclosing braces then destroy the writer, which
        // completes and closes the file before it is rewritten.
        out.release();
        juce::AudioBuffer<float> audio (1, 4800);
        audio.clear();
        ASSERT_TRUE (writer->writeFromAudioSampleBuffer (audio, 0, 4800));
    }
    ASSERT_EQ (writeSampleMetadata (file, beatLoop(), true), "");

    // This box has no name, and it is written as a sample without tempo or beats. What the first
    // write left in those places must therefore vanish, not merely be overwritten.
    const auto sample = vbtest::box ({ { "icon", 7 } });
    ASSERT_EQ (writeSampleMetadata (file, sample, false), "");
    const auto after = decode (file);
    const auto m = readFileMetadata (after.metadata);
    EXPECT_EQ (m.description, makeMetadataJson (sample, false));
    // Zero stands for a value that the file does not carry.
    EXPECT_EQ (m.tempo, 0);
    EXPECT_EQ (m.beats, 0);
    EXPECT_FALSE (after.metadata.containsKey ("INAM"));
    EXPECT_EQ (after.metadata["acid one shot"], "1");
    EXPECT_EQ (after.metadata["IART"], "Someone");
    EXPECT_EQ (after.metadata["Cue0Offset"], "1234");
    EXPECT_EQ (filesIn (temp.get()), 1);
}

// JUCE's Ogg Vorbis, FLAC and AIFF writers drop the description: those files are refused and left
// byte for byte as they were, with no temporary file behind.
TEST (SampleMetadata, FormatsThatDropTheDescriptionAreRefusedUntouched)
{
    vbtest::TempFolder temp;
    for (auto* name : { "a.ogg", "b.flac", "c.aiff", "d.AIF" })
    {
        const auto file = temp / name;
        ASSERT_TRUE (vbtest::writeAudioFile (file, 44100, 1, 8000, vbtest::sine (220, 44100)));
        const auto bytes = bytesOf (file);
        // The message holds the extension with its dot and in lower case, so "d.AIF" is reported
        // as ".aif".
        EXPECT_EQ (writeSampleMetadata (file, beatLoop(), true),
                   "Unsupported audio format for metadata writing: " + file.getFileExtension().toLowerCase());
        EXPECT_EQ (bytesOf (file), bytes) << name;
    }
    EXPECT_EQ (filesIn (temp.get()), 4);
}

TEST (SampleMetadata, FailuresNameTheirCauseAndLeaveTheFileAlone)
{
    vbtest::TempFolder temp;
    const auto missing = temp / "missing.wav";
    EXPECT_EQ (writeSampleMetadata (missing, beatLoop(), true), "File does not exist: " + missing.getFullPathName());
    // A folder counts as a missing file, and so does the empty path below, whose message ends
    // after the colon.
    EXPECT_EQ (writeSampleMetadata (temp.get(), beatLoop(), true), "File does not exist: " + temp.get().getFullPathName());
    EXPECT_EQ (writeSampleMetadata (juce::File(), beatLoop(), true), "File does not exist: ");

    // The extension is accepted here, so the failure comes from opening the content.
    const auto junk = temp / "junk.wav";
    ASSERT_TRUE (junk.replaceWithText ("not audio"));
    EXPECT_EQ (writeSampleMetadata (junk, beatLoop(), true), "Cannot read audio file: " + junk.getFullPathName());
    EXPECT_EQ (junk.loadFileAsString(), "not audio");

    // The temporary name is taken by a folder: nothing can be written, the file stays as it was.
    const auto file = temp / "loop.wav";
    ASSERT_TRUE (vbtest::writeAudioFile (file, 44100, 2, 4000, vbtest::sine (440, 44100)));
    const auto bytes = bytesOf (file);
    // The temporary file stands beside the original, with "_vbtmp" between name and extension:
    // loop.wav gives loop_vbtmp.wav. This test depends on that exact name.
    const auto blocker = temp / "loop_vbtmp.wav";
    ASSERT_TRUE (blocker.createDirectory());
    EXPECT_EQ (writeSampleMetadata (file, beatLoop(), true), "Cannot create temp file for writing");
    EXPECT_EQ (bytesOf (file), bytes);
    // A failed write must not clear away a folder that it did not create.
    EXPECT_TRUE (blocker.isDirectory());

    // A temporary file left by an earlier crash is replaced.
    ASSERT_TRUE (blocker.deleteRecursively());
    ASSERT_TRUE (blocker.replaceWithText ("stale"));
    EXPECT_EQ (writeSampleMetadata (file, beatLoop(), true), "");
    EXPECT_FALSE (blocker.exists());
    EXPECT_EQ (readFileMetadata (decode (file).metadata).tempo, 96);
}

// Descriptions come from any downloaded file: only known keys with usable values come through.
TEST (SampleMetadata, ParsedDescriptionsHoldOnlyValidatedValues)
{
    // Numbers out of range are either pulled to the nearest limit or dropped. In the second case
    // color 99 becomes 52, icon -5 becomes 0, group 12 becomes 8 and length 0 becomes 1, while
    // obpm 5000 and key 19 disappear. Values of the wrong type, such as the name 7 or the color
    // "3", are dropped as well, but loop 1 is taken as true and icon 4.0 as 4. The keys that
    // remain keep the order of the input.
    const std::vector<std::pair<juce::String, juce::String>> cases {
        { R"(  {"name": "Pad", "icon": 325, "color": 52, "group": 8, "length": 4, "obpm": 95, "loop": false, "instrument": 210, "key": 77, "type": "loop"})",
          R"({"name": "Pad", "icon": 325, "color": 52, "group": 8, "length": 4, "obpm": 95, "loop": false, "instrument": 210, "key": 77, "type": "loop"})" },
        { R"({"color": 99, "icon": -5, "group": 12, "length": 0, "key": 19, "instrument": 48, "obpm": 5000, "type": "drum", "loop": "yes", "name": 7, "extra": 1})",
          R"({"color": 52, "icon": 0, "group": 8, "length": 1})" },
        { R"({"icon": 4.0, "length": 1e9, "obpm": 19, "loop": 1, "key": 0, "group": null, "color": "3"})",
          R"({"icon": 4, "length": 999, "loop": true, "key": 0})" },
        { "{}", "{}" },
    };
    for (const auto& [text, expected] : cases)
    {
        const auto v = parseMetadataJson (text);
        // Even "{}" must give an object, which sets an empty description apart from text that is
        // none and gives void.
        ASSERT_TRUE (v.isObject()) << text;
        EXPECT_EQ (juce::JSON::toString (v, true), expected) << text;
    }
    // Cut-off JSON, an array and a quoted string that merely contains braces are refused like
    // plain text.
    for (auto* text : { "", "   ", "Pro Tools 12", "[1, 2]", R"({"name": "Pad", )", "  \"{}\"" })
        EXPECT_TRUE (parseMetadataJson (text).isVoid()) << text;
}

// What the loader keeps of a file's metadata pairs: acid values first, then the fallbacks.
TEST (SampleMetadata, FileMetadataPrecedence)
{
    struct Case
    {
        std::vector<std::pair<const char*, const char*>> pairs;
        // Zero means that no usable value was found.
        int tempo, numerator, denominator;
        const char* key;
        const char* description;
    };
    // An acid tempo of 0 counts as absent, so the second case falls back to 127.6 and rounds it to
    // 128. A time signature without a slash gives 0 and 0, and a tempo of -90 or 1e300 gives 0.
    // The key signature is trimmed, whereas a description keeps its leading blanks. ISFT serves as
    // the description only if nothing better is there and its text looks like one, which "Pro
    // Tools" does not.
    const std::vector<Case> cases {
        { { { "acid tempo", "96.000000" }, { "acid numerator", "3" }, { "acid denominator", "4" }, { "tempo", "140" },
            { "time signature", "6/8" } }, 96, 3, 4, "", "" },
        { { { "acid tempo", "0" }, { "tempo", "127.6" }, { "time signature", " 6 / 8 " } }, 128, 6, 8, "", "" },
        { { { "tempo", "127.5" }, { "acid numerator", "4" }, { "time signature", "4/0" } }, 128, 4, 0, "", "" },
        { { { "tempo", "-90" }, { "time signature", "7" }, { "key signature", "  Am " } }, 0, 0, 0, "Am", "" },
        { { { "ACID TEMPO", "120" }, { "VELBROOK_DATA", "{\"a\": 1}" }, { "ISFT", "{\"b\": 2}" } }, 120, 0, 0, "", "{\"a\": 1}" },
        { { { "ISFT", "  {\"b\": 2}" } }, 0, 0, 0, "", "  {\"b\": 2}" },
        { { { "ISFT", "Pro Tools" }, { "tempo", "1e300" } }, 0, 0, 0, "", "" },
    };
    for (const auto& c : cases)
    {
        // Keys in a default StringPairArray ignore letter case, which is how "ACID TEMPO" is
        // found.
        juce::StringPairArray values;
        for (auto [k, v] : c.pairs)
            values.set (k, v);
        const auto m = readFileMetadata (values);
        EXPECT_EQ (m.tempo, c.tempo) << values.getDescription();
        EXPECT_EQ (m.numerator, c.numerator) << values.getDescription();
        EXPECT_EQ (m.denominator, c.denominator) << values.getDescription();
        EXPECT_EQ (m.keySignature, c.key) << values.getDescription();
        EXPECT_EQ (m.description, c.description) << values.getDescription();
    }

    // A description far beyond any box's is not read as one, wherever it stands.
    const auto longName = juce::String::repeatedString ("x", 64 * 1024);
    // The JSON around the name adds 12 characters. The full name makes 65548, just over 64 * 1024
    // = 65536, and the name without its first 100 characters makes 65448, just under it. The limit
    // is thus tested from both sides for each of the two keys.
    for (const char* key : { "VELBROOK_DATA", "ISFT" })
    {
        juce::StringPairArray values;
        values.set (key, "{\"name\": \"" + longName + "\"}");
        EXPECT_TRUE (readFileMetadata (values).description.isEmpty()) << key;
        values.set (key, "{\"name\": \"" + longName.substring (100) + "\"}");
        EXPECT_TRUE (readFileMetadata (values).description.isNotEmpty()) << key;
    }
}
