#include "common/ChildProcess.h"
#include "common/TestSupport.h"
#include "mediaexplorer/MediaExplorer.h"
#include "mediaexplorer/MediaExplorerParser.h"
#include "mediaexplorer/ScriptedAudioFormat.h"
#include "mediaexplorer/VorbisCommentFiles.h"
#include "samples/SampleCodes.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>
#include <cmath>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
using Parser = MediaExplorerParser;

struct ParserFixture : ::testing::Test
{
    vbtest::TempFolder temp;
    Parser::Workspace workspace;

    ParserFixture() { workspace.formats.registerFormat (new vbtest::ScriptedAudioFormat(), false); }

    ~ParserFixture() override
    {
        // Leave no posted completion behind for the next test.
        juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    }

    juce::File wav (const juce::String& name, double seconds, const juce::StringPairArray& metadata = {}, double rate = 8000.0)
    {
        const auto file = temp / name;
        file.getParentDirectory().createDirectory();
        EXPECT_TRUE (vbtest::writeAudioFile (file, rate, 1, (int) std::lround (seconds * rate),
                                             vbtest::sine (440.0, rate), 16, metadata));
        return file;
    }

    juce::File scripted (const juce::String& name, double rate, juce::int64 length, juce::var meta = {},
                         juce::int64 exitAt = -1)
    {
        auto* script = new juce::DynamicObject();
        script->setProperty ("rate", rate);
        script->setProperty ("length", length);
        script->setProperty ("channels", 1);
        script->setProperty ("meta", meta);
        if (exitAt >= 0)
            script->setProperty ("exitAt", exitAt);
        const auto file = temp / name;
        EXPECT_TRUE (vbtest::ScriptedAudioFormat::write (file, juce::var (script)));
        return file;
    }

    MediaExplorerFileData analyse (const juce::File& file, int projectBpm = 100)
    {
        MediaExplorerFileData record;
        EXPECT_TRUE (Parser::analyseFile (workspace, file.getFullPathName(), projectBpm, record));
        return record;
    }

    static juce::var object (std::initializer_list<std::pair<const char*, juce::var>> properties)
    {
        auto* o = new juce::DynamicObject();
        for (auto& [name, value] : properties)
            o->setProperty (name, value);
        return juce::var (o);
    }
};

juce::StringPairArray pairs (std::initializer_list<std::pair<const char*, juce::String>> values)
{
    juce::StringPairArray p;
    for (auto& [k, v] : values)
        p.set (k, v);
    return p;
}
} // namespace

TEST_F (ParserFixture, WarningsKeepTheRestOfTheRecordFromTheName)
{
    const auto broken = temp / "Kick Hard.wav";
    ASSERT_TRUE (broken.replaceWithText ("no audio here"));

    struct Case
    {
        juce::File file;
        const char* warning;
        double duration;
    };
    const Case cases[] = {
        { broken, Parser::unreadableWarning, 0.0 },
        { wav ("empty.wav", 0.0), Parser::emptyWarning, 0.0 },
        { scripted ("zero rate.scripted", 0.0, 1000), Parser::invalidRateWarning, 0.0 },
        { wav ("long 120bpm loop.wav", 33.0, {}, 1000.0), Parser::tooLongWarning, 33.0 },
    };
    const SampleNameParser names;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.file.getFileName());
        const auto r = analyse (c.file);
        EXPECT_TRUE (r.analysed);
        EXPECT_TRUE (r.warning);
        EXPECT_EQ (r.warningText, c.warning);
        EXPECT_DOUBLE_EQ (r.duration, c.duration);
        EXPECT_EQ (r.overview, MediaExplorerFileData().overview);

        const auto info = names.analyse (c.file.getFullPathName(), 100);
        EXPECT_EQ (r.label, info.label);
        EXPECT_EQ (r.instrumentClass, info.instrumentClass);
        EXPECT_EQ (r.icon, info.icon);
        EXPECT_EQ (r.color, info.color);
        EXPECT_EQ (r.group, info.group);
        EXPECT_EQ (r.bpm, (int) names.detectBpm (c.file.getFullPathName(), c.duration, 0, 100));
        if (c.duration == 0.0)
        {
            EXPECT_FALSE (r.loop);
        }
    }

    // A relative path is never opened.
    MediaExplorerFileData r;
    EXPECT_TRUE (Parser::analyseFile (workspace, "relative/x.wav", 100, r));
    EXPECT_EQ (r.warningText, Parser::unreadableWarning);
}

// A file the user may not read is not called unsupported or corrupted: its File Info gives the
// system's reason, as a load into a box does; a damaged file keeps its warning. Both are tried again
// at the next analysis. The test runs as root, whom no permission denies: the check runs in a child
// process that has become "nobody".
TEST_F (ParserFixture, FileInfoOfAFileThatMayNotBeReadGivesTheReason)
{
    const auto locked = wav ("locked.wav", 0.1);
    ASSERT_EQ (chmod (locked.getFullPathName().toRawUTF8(), 0), 0);
    const auto damaged = temp / "damaged.wav";
    ASSERT_TRUE (damaged.replaceWithText ("no audio here"));
    const std::pair<juce::File, juce::String> cases[] = {
        { locked, "Unable to read file (Permission denied)." },
        { damaged, Parser::unreadableWarning },
    };
    for (const auto& [file, expected] : cases)
    {
        SCOPED_TRACE (file.getFileName());
        const auto outcome = vbtest::runInChild ([&, file = file, expected = expected]
                                                 {
                                                     if (! vbtest::becomeUnprivileged())
                                                         return 3;
                                                     const auto r = analyse (file);
                                                     const auto info = MediaExplorer::fileInfoText (file, r);
                                                     if (! info.endsWith ("\n\nWarning: " + expected + "\n"))
                                                         fprintf (stderr, "File Info: %s\n", info.toRawUTF8());
                                                     return info.endsWith ("\n\nWarning: " + expected + "\n") && Parser::isReadFailure (r) ? 0 : 1;
                                                 });
        EXPECT_TRUE (outcome.exited) << "ended by signal " << outcome.signal;
        EXPECT_EQ (outcome.code, 0);
    }
}

// File Info looks at the file again: one made readable after an analysis that could not open it
// (its date unchanged, so the list keeps that record) no longer says "Permission denied", and one
// made unreadable after a good analysis says so. The child becomes "nobody" (the test runs as root,
// whom no permission denies) and owns the file, so that it may change its permissions.
TEST_F (ParserFixture, FileInfoLooksAgainAtAFileWhosePermissionsChanged)
{
    const auto file = wav ("changing.wav", 0.1);
    const auto path = file.getFullPathName();
    if (geteuid() == 0)
        ASSERT_EQ (chown (path.toRawUTF8(), 65534, 65534), 0);
    const auto outcome = vbtest::runInChild ([&]
    {
        if (! vbtest::becomeUnprivileged())
            return 3;
        const auto denied = "\n\nWarning: " + Parser::openFailureWarning ("Permission denied") + "\n";
        // Whether File Info of the record kept says what it should (what it said is shown when not).
        const auto says = [&file] (const MediaExplorerFileData& kept, const std::function<bool (const juce::String&)>& right)
        {
            const auto info = MediaExplorer::fileInfoText (file, kept);
            if (! right (info))
                fprintf (stderr, "File Info: %s\n", info.toRawUTF8());
            return right (info);
        };
        const auto saysDenied = [&denied] (const juce::String& info) { return info.endsWith (denied); };
        if (chmod (path.toRawUTF8(), 0) != 0)
            return 4;
        const auto locked = analyse (file); // what the list keeps
        if (! says (locked, saysDenied))
            return 5;
        if (chmod (path.toRawUTF8(), 0644) != 0)
            return 6;
        const auto plain = "Path: " + path + "\nSize: " + juce::String (file.getSize() / 1024) + " KB\n";
        if (! says (locked, [&plain] (const juce::String& info) { return info == plain; }))
            return 7;

        const auto readable = analyse (file);
        if (readable.warning || ! says (readable, [] (const juce::String& info) { return info.contains ("Duration: 0.10 s"); }))
            return 8;
        if (chmod (path.toRawUTF8(), 0) != 0)
            return 9;
        return says (readable, saysDenied) ? 0 : 10;
    });
    EXPECT_TRUE (outcome.exited) << "ended by signal " << outcome.signal;
    EXPECT_EQ (outcome.code, 0);
}

TEST_F (ParserFixture, AReadableFileGetsItsLengthOverviewAndNoWarning)
{
    const auto r = analyse (wav ("tone.wav", 1.0));
    EXPECT_TRUE (r.analysed);
    EXPECT_FALSE (r.warning);
    EXPECT_EQ (r.warningText, "");
    EXPECT_DOUBLE_EQ (r.duration, 1.0);
    EXPECT_NE (r.overview, MediaExplorerFileData().overview);
    EXPECT_FALSE (r.loop); // below 1.2 s
}

TEST_F (ParserFixture, MetadataTempoComesFromTheAcidChunkThenTheTempoValue)
{
    // 3 s holds 6 beats at 120 and 5 at 100; the length alone suggests neither (80 or 160).
    EXPECT_EQ (analyse (wav ("a.wav", 3.0, pairs ({ { "tempo", "119.6" } }))).bpm, 120);
    EXPECT_EQ (analyse (wav ("b.wav", 3.0, pairs ({ { "acid tempo", "100" }, { "acid beats", "5" }, { "tempo", "119.6" } }))).bpm, 100);
    EXPECT_EQ (analyse (wav ("c.wav", 3.0, pairs ({ { "acid tempo", "0" }, { "acid beats", "6" }, { "tempo", "119.6" } }))).bpm, 120);
}

TEST_F (ParserFixture, TheDescriptionInTheFileOverridesNameSignalAndMetadata)
{
    const auto json = juce::JSON::toString (object ({ { "name", "Desc" }, { "icon", 999 }, { "color", -2 }, { "obpm", 128 },
                                                      { "key", 34 }, { "group", 5 }, { "loop", false }, { "type", "loop" } }),
                                            true);
    const auto r = analyse (wav ("Bass_Em_loop.wav", 1.0, pairs ({ { "ISFT", "   " + json }, { "acid tempo", "90" } })));
    EXPECT_EQ (r.label, "Desc");
    EXPECT_EQ (r.icon, 17);  // out of the icon set: the default
    EXPECT_EQ (r.color, 17); // out of the palette: the default
    EXPECT_EQ (r.bpm, 128);
    EXPECT_EQ (r.key, "Am");
    EXPECT_EQ (r.group, 5);
    EXPECT_TRUE (r.loop); // "type" "loop" beats "loop" false, and both beat the 1 s length

    // Values that say nothing leave the fields alone; a plain-words text is no description.
    const auto plain = analyse (wav ("Bass_Em_loop.wav", 1.0, pairs ({ { "ISFT", "Made with a tool" } })));
    const auto zeros = analyse (wav ("Bass_Em_loop.wav", 1.0,
                                     pairs ({ { "ISFT", R"({"obpm": 0, "key": 0, "name": "", "icon": 40, "color": 3})" } })));
    EXPECT_EQ (zeros.bpm, plain.bpm);
    // A tempo no box can have (a crafted file) is not taken either.
    for (const char* crafted : { R"({"obpm": 2000000000})", R"({"obpm": 1000})", R"({"obpm": -5})" })
        EXPECT_EQ (analyse (wav ("Bass_Em_loop.wav", 1.0, pairs ({ { "ISFT", crafted } }))).bpm, plain.bpm) << crafted;
    EXPECT_EQ (zeros.key, plain.key);
    EXPECT_EQ (zeros.key, "Em");
    EXPECT_EQ (zeros.label, plain.label);
    EXPECT_EQ (zeros.icon, 40);
    EXPECT_EQ (zeros.color, 3);
    EXPECT_FALSE (plain.loop);

    const auto longer = analyse (wav ("one.wav", 1.19, pairs ({ { "ISFT", R"({"loop": true})" } })));
    EXPECT_TRUE (longer.loop);
}

TEST_F (ParserFixture, TheKeySignatureOnlyFillsAKeyTheNameDidNotGive)
{
    const auto meta = object ({ { "key signature", "  F#m " } });
    EXPECT_EQ (analyse (scripted ("pad.scripted", 44100.0, 44100, meta)).key, "F#m");
    EXPECT_EQ (analyse (scripted ("pad_C_.scripted", 44100.0, 44100, meta)).key, "C");
    EXPECT_EQ (analyse (scripted ("pad.scripted", 44100.0, 44100, object ({ { "key signature", "unknown" } }))).key, "");
    // The description's key beats the signature.
    const auto both = object ({ { "key signature", "F#m" }, { "VELBROOK_DATA", R"({"key": 3})" } });
    EXPECT_EQ (analyse (scripted ("pad.scripted", 44100.0, 44100, both)).key, getKeyName (3));
}

TEST_F (ParserFixture, OggAndFlacFilesBringTheirDescriptionAndTempoInVorbisComments)
{
    const auto comments = pairs ({ { "VELBROOK_DATA", R"({"name": "Tagged", "obpm": 97, "key": 8, "color": 60})" },
                                   { "TITLE", "Something else" } });
    const auto ogg = temp / "pad.ogg";
    const auto oga = temp / "pad.oga"; // the audio-only name of an Ogg Vorbis file
    const auto flac = temp / "pad.flac";
    ASSERT_TRUE (vbtest::writeOggWithComments (ogg, 22050.0, 22050, comments));
    ASSERT_TRUE (vbtest::writeOggWithComments (oga, 22050.0, 22050, comments));
    ASSERT_TRUE (vbtest::writeFlacWithComments (flac, 22050.0, 22050, comments));

    // The same files followed by 64 GiB of zeros (sparse): the comments were read by opening the
    // file a second time, past the readers' check, and the Ogg library searched all the zeros for
    // the stream's end (over 90 s). Read as the readers see the file, they come at once (the
    // child's alarm ends a search through the zeros).
    const auto oggTail = temp / "tail.ogg";
    const auto flacTail = temp / "tail.flac";
    ASSERT_TRUE (vbtest::writeOggWithComments (oggTail, 22050.0, 22050, comments));
    ASSERT_TRUE (vbtest::writeFlacWithComments (flacTail, 22050.0, 22050, comments));
    for (const auto& file : { oggTail, flacTail })
        if (truncate (file.getFullPathName().toRawUTF8(), (juce::int64) 64 << 30) != 0)
            GTEST_SKIP() << "no sparse files here";

    for (const auto& file : { ogg, oga, flac, oggTail, flacTail })
    {
        SCOPED_TRACE (file.getFileName());
        const auto outcome = vbtest::runInChild ([&]
                                                 {
                                                     const auto r = analyse (file);
                                                     EXPECT_FALSE (r.warning) << r.warningText;
                                                     EXPECT_NEAR (r.duration, 1.0, 0.01);
                                                     EXPECT_EQ (r.label, "Tagged");
                                                     EXPECT_EQ (r.bpm, 97);
                                                     EXPECT_EQ (r.key, "F");
                                                     EXPECT_EQ (r.color, 17);
                                                     return ::testing::Test::HasFailure() ? 1 : 0;
                                                 });
        EXPECT_TRUE (outcome.exited) << "ended by signal " << outcome.signal;
        EXPECT_EQ (outcome.code, 0) << "the record differs (the child's output says how)";
    }
}

// Files named for another format than they hold (an AIFF named ".wav" ships so in a Debian drum
// kit): when the readers the extension names refuse a file, the others are asked.
TEST_F (ParserFixture, AFileNamedForAnotherFormatIsReadByTheReaderThatFitsIt)
{
    struct Case
    {
        const char* written;
        const char* named;
    };
    const Case cases[] = { { "kick.aiff", "kick.wav" }, { "loop.mp3", "loop.wav" }, { "pad.flac", "pad.aif" },
                           { "hat.ogg", "hat.caf" } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.named);
        const auto written = wav (c.written, 1.5, {}, 44100.0);
        const auto named = temp / c.named;
        ASSERT_TRUE (written.moveFileTo (named));
        const auto r = analyse (named);
        EXPECT_FALSE (r.warning) << r.warningText;
        EXPECT_NEAR (r.duration, 1.5, 0.1) << "the framework's MP3 reader keeps the encoder's delay and padding";
    }

    // What no reader takes stays unreadable, whatever its name.
    const auto text = temp / "notes.wav";
    ASSERT_TRUE (text.replaceWithText ("no audio at all"));
    EXPECT_EQ (analyse (text).warningText, Parser::unreadableWarning);
}

//==============================================================================
namespace
{
struct RunFixture : ParserFixture
{
    Parser parser;
    int completions = 0;

    RunFixture()
    {
        parser.onFinished = [this] { ++completions; };
        parser.addFormats = [] (juce::AudioFormatManager& f) { f.registerFormat (new vbtest::ScriptedAudioFormat(), false); };
    }

    bool waitForCompletion()
    {
        return vbtest::runMessageLoopUntil ([this] { return completions > 0 && ! parser.running; }, 20000);
    }

    std::vector<MediaExplorerFileData> results()
    {
        std::vector<MediaExplorerFileData> out;
        parser.getResults (out);
        return out;
    }

    static MediaExplorerFileData knownRecord()
    {
        MediaExplorerFileData d;
        d.analysed = true;
        d.label = "known";
        return d;
    }
};
} // namespace

TEST_F (RunFixture, AnalysesThePendingIndicesSkipsBadOnesAndCompletesOnce)
{
    const std::vector<juce::String> files { wav ("a.wav", 0.5).getFullPathName(), wav ("b.wav", 0.5).getFullPathName(),
                                            wav ("c.wav", 0.5).getFullPathName() };
    parser.start (files, 100, { knownRecord(), knownRecord(), {} }, { 2, -1, 7, 0 });
    EXPECT_EQ (parser.totalCount, 4);
    ASSERT_TRUE (waitForCompletion());
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    EXPECT_EQ (completions, 1);
    EXPECT_EQ (parser.parsedCount, 4);

    const auto r = results();
    ASSERT_EQ (r.size(), 3u);
    EXPECT_EQ (r[0].label, analyse (juce::File (files[0])).label);
    EXPECT_DOUBLE_EQ (r[0].duration, 0.5);
    EXPECT_EQ (r[1].label, "known"); // not pending: left as given
    EXPECT_DOUBLE_EQ (r[2].duration, 0.5);
}

TEST_F (RunFixture, AnEmptyPendingListAnalysesEveryFile)
{
    parser.start ({ wav ("a.wav", 0.25).getFullPathName(), wav ("b.wav", 0.5).getFullPathName() }, 100, {}, {});
    ASSERT_TRUE (waitForCompletion());
    const auto r = results();
    ASSERT_EQ (r.size(), 2u);
    EXPECT_DOUBLE_EQ (r[0].duration, 0.25);
    EXPECT_DOUBLE_EQ (r[1].duration, 0.5);
    EXPECT_EQ (parser.parsedCount, 2);
}

TEST_F (RunFixture, AnInterruptedFileStaysUnanalysedAndTheRunEndsThere)
{
    // The second file asks the parser to exit while its envelope is being measured. On one thread
    // (on several, files already begun on the others are finished).
    parser.workerLimit = 1;
    const std::vector<juce::String> files { wav ("a.wav", 0.5).getFullPathName(),
                                            scripted ("b.scripted", 44100.0, 441000, {}, 300000).getFullPathName(),
                                            wav ("c.wav", 0.5).getFullPathName() };
    parser.start (files, 100, {}, {});
    ASSERT_TRUE (waitForCompletion());
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    EXPECT_EQ (completions, 1);

    const auto r = results();
    ASSERT_EQ (r.size(), 3u);
    EXPECT_TRUE (r[0].analysed);
    EXPECT_FALSE (r[1].analysed); // so it is not stored, and the next run analyses it
    EXPECT_FALSE (r[2].analysed);
    EXPECT_EQ (parser.parsedCount, 1);
}

TEST_F (RunFixture, AStopEndsTheRunAndACompletionForAGoneParserDoesNothing)
{
    std::vector<juce::String> files;
    for (int i = 0; i < 20; ++i)
        files.push_back (wav ("f" + juce::String (i) + ".wav", 2.0).getFullPathName());

    parser.start (files, 100, {}, {});
    parser.stop();
    EXPECT_FALSE (parser.running);
    ASSERT_TRUE (waitForCompletion());
    EXPECT_EQ (completions, 1);
    EXPECT_LT (parser.parsedCount, 20);

    // A run whose parser is destroyed before its completion is delivered.
    int orphaned = 0;
    {
        Parser gone;
        gone.onFinished = [&] { ++orphaned; };
        gone.start ({ files[0] }, 100, {}, {});
        gone.waitForThreadToExit (-1);
    }
    juce::MessageManager::getInstance()->runDispatchLoopUntil (100);
    EXPECT_EQ (orphaned, 0);
}

// Files from outside that are no regular files are never opened: a named pipe called "x.wav" (which
// would block the open until something writes to it) gets the unreadable warning at once. A reader
// that hangs deaf to the exit request does not hang the stop: it is reported after its time-out and
// the run ends by itself later, with one completion, refusing a new run until then.
TEST_F (RunFixture, PipesAreNotOpenedAndAHangingReaderDoesNotHangTheStop)
{
    const auto pipe = temp / "x.wav";
    ASSERT_EQ (::mkfifo (pipe.getFullPathName().toRawUTF8(), 0600), 0);
    parser.start ({ pipe.getFullPathName() }, 100, {}, {});
    ASSERT_TRUE (waitForCompletion());
    ASSERT_EQ (results().size(), 1u);
    EXPECT_TRUE (results()[0].warning);
    EXPECT_EQ (results()[0].warningText, Parser::unreadableWarning);

    struct Lines : juce::Logger
    {
        juce::StringArray lines;
        juce::CriticalSection lock;
        void logMessage (const juce::String& m) override
        {
            const juce::ScopedLock sl (lock);
            lines.add (m);
        }
    } log;
    juce::Logger::setCurrentLogger (&log);

    completions = 0;
    auto* script = new juce::DynamicObject();
    script->setProperty ("rate", 44100.0);
    script->setProperty ("length", 4410);
    script->setProperty ("channels", 1);
    script->setProperty ("openMs", 4000);
    const auto slow = temp / "slow.scripted";
    ASSERT_TRUE (vbtest::ScriptedAudioFormat::write (slow, juce::var (script)));
    ASSERT_TRUE (parser.start ({ slow.getFullPathName() }, 100, {}, {}));
    juce::Thread::sleep (100); // the reader is opening

    const auto before = juce::Time::getMillisecondCounter();
    EXPECT_FALSE (parser.stop (200));
    EXPECT_LT (juce::Time::getMillisecondCounter() - before, 1000u);
    EXPECT_TRUE (parser.isThreadRunning());
    EXPECT_FALSE (parser.start ({ slow.getFullPathName() }, 100, {}, {})) << "a new run waits for the old one";
    {
        const juce::ScopedLock sl (log.lock);
        EXPECT_TRUE (log.lines.joinIntoString ("\n").contains ("\"MediaExplorerParser\" did not end within"));
    }

    ASSERT_TRUE (waitForCompletion());
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    EXPECT_EQ (completions, 1);
    EXPECT_TRUE (parser.stop());
    juce::Logger::setCurrentLogger (nullptr);
}

// The pool: a run on every core gives the records a run on one thread gives, for every file and
// field, whatever order the threads take the files in; a completion of an older run that arrives
// after a newer run has started is not delivered.
TEST_F (RunFixture, ARunOnEveryCoreGivesTheRecordsOfOneThreadAndOldCompletionsAreDropped)
{
    std::vector<juce::String> files;
    const char* names[] = { "Kick %d.wav", "Bass Loop %d 90bpm Am.wav", "Snare %d.wav", "Pad %d 120 bpm.wav" };
    for (int i = 0; i < 24; ++i)
    {
        const auto name = juce::String (names[i % 4]).replace ("%d", juce::String (i));
        const double seconds = 0.3 + 0.25 * (i % 9);
        files.push_back (wav (name, seconds, {}, 22050.0).getFullPathName());
    }
    files.push_back ((temp / "missing.wav").getFullPathName());

    const auto runWith = [&] (int workers)
    {
        completions = 0;
        parser.workerLimit = workers;
        EXPECT_TRUE (parser.start (files, 100, {}, {}));
        EXPECT_TRUE (waitForCompletion());
        EXPECT_EQ (parser.parsedCount, (int) files.size());
        return results();
    };
    const auto one = runWith (1);
    const auto many = runWith (8);
    ASSERT_EQ (one.size(), files.size());
    ASSERT_EQ (many.size(), files.size());
    for (size_t i = 0; i < files.size(); ++i)
    {
        SCOPED_TRACE (files[i]);
        EXPECT_TRUE (many[i].analysed);
        EXPECT_EQ (many[i].bpm, one[i].bpm);
        EXPECT_EQ (many[i].key, one[i].key);
        EXPECT_EQ (many[i].loop, one[i].loop);
        EXPECT_EQ (many[i].instrumentClass, one[i].instrumentClass);
        EXPECT_EQ (many[i].label, one[i].label);
        EXPECT_EQ (many[i].warningText, one[i].warningText);
        EXPECT_DOUBLE_EQ (many[i].duration, one[i].duration);
        EXPECT_EQ (many[i].overview, one[i].overview);
    }
    EXPECT_TRUE (many.back().warning);

    // Two runs back to back: the first one's completion is still queued when the second starts.
    completions = 0;
    parser.workerLimit = 0;
    ASSERT_TRUE (parser.start ({ files[0] }, 100, {}, {}));
    parser.waitForThreadToExit (-1);
    ASSERT_TRUE (parser.start ({ files[1] }, 100, {}, {}));
    ASSERT_TRUE (waitForCompletion());
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    EXPECT_EQ (completions, 1);
}
