// Outside sample files through the real bundle: odd file names load, play and come back after the
// host saves and restores the state; absurd sample values never reach the host's mix.
#include <gtest/gtest.h>
#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_audio_processors/juce_audio_processors.h>
#include "HostFixtures.h"
#include "../common/OggInWav.h"
#include "../samples/CraftedOgg.h"

#include <string_view>
#include <unistd.h>

namespace
{
struct Instance
{
    std::unique_ptr<juce::AudioPluginInstance> plugin;

    // A fresh instance of the built bundle, every bus on, prepared at 44.1 kHz as a host plays it.
    Instance()
    {
        plugin = vbtest::Host().create (44100.0, 256);
        if (plugin != nullptr)
        {
            plugin->enableAllBuses();
            plugin->setRateAndBufferSizeDetails (44100.0, 256);
            plugin->prepareToPlay (44100.0, 256);
        }
    }
    ~Instance()
    {
        if (plugin != nullptr)
            plugin->releaseResources();
    }

    // Hands over a processor state text as a host's saved component state.
    void restore (const juce::String& text)
    {
        const auto block = vbtest::hostStateFor (text);
        plugin->setStateInformation (block.getData(), (int) block.getSize());
    }

    // The processor state text inside what the host saves (cut at the processor's zero byte).
    juce::String save()
    {
        juce::MemoryBlock hostState;
        plugin->getStateInformation (hostState);
        auto xml = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), (int) hostState.getSize());
        if (xml == nullptr || xml->getChildByName ("IComponent") == nullptr)
            return {};
        juce::MemoryBlock component;
        component.fromBase64Encoding (xml->getChildByName ("IComponent")->getAllSubText());
        const auto* bytes = static_cast<const char*> (component.getData());
        return juce::String::fromUTF8 (bytes, (int) strnlen (bytes, component.getSize()));
    }

    // Presses pad 0 (note 81 on the controller of launchpadType 3) until box 1 sounds on output
    // pair 2, for up to ten seconds while its file loads; the peak of every output meanwhile
    // (infinity when a value was not finite), or 0 when it never sounded.
    float playBoxOne (juce::uint32 timeoutMs = 10000)
    {
        juce::AudioBuffer<float> buffer (plugin->getTotalNumOutputChannels(), 256);
        float peak = 0.0f;
        bool sounded = false;
        const auto end = juce::Time::getMillisecondCounter() + timeoutMs;
        while (! sounded && juce::Time::getMillisecondCounter() < end)
        {
            for (int b = 0; b < 8; ++b)
            {
                juce::MidiBuffer midi;
                if (b == 0)
                    midi.addEvent (juce::MidiMessage::noteOn (1, 81, (juce::uint8) 100), 0);
                buffer.clear();
                plugin->processBlock (buffer, midi);
                sounded = sounded || buffer.getMagnitude (4, 0, 256) > 0.1f;
                for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
                    for (int i = 0; i < 256; ++i)
                    {
                        const auto x = std::abs (buffer.getSample (ch, i));
                        peak = std::isfinite (x) ? juce::jmax (peak, x) : std::numeric_limits<float>::infinity();
                    }
            }
            juce::Thread::sleep (20);
        }
        return sounded ? peak : 0.0f;
    }
};

// Processes blocks as a host playing in real time does (about 6 ms each), for a project loading.
void runBlocks (juce::AudioPluginInstance& plugin, int blocks)
{
    juce::AudioBuffer<float> buffer (plugin.getTotalNumOutputChannels(), 256);
    for (int b = 0; b < blocks; ++b)
    {
        juce::MidiBuffer midi;
        buffer.clear();
        plugin.processBlock (buffer, midi);
        juce::Thread::sleep (6);
    }
}

// Milliseconds the host's thread waits while the instance goes.
double removalMs (Instance& instance)
{
    const auto start = juce::Time::getMillisecondCounterHiRes();
    instance.plugin->releaseResources();
    instance.plugin.reset();
    return juce::Time::getMillisecondCounterHiRes() - start;
}

juce::String stateWithBoxOne (const juce::String& filePath, const juce::String& docFolder = {})
{
    juce::XmlElement xml ("saveData");
    xml.setAttribute ("data", "{\"pages\": [[{\"type\": 5, \"name\": \"One\", \"id\": 1, \"out\": 2, \"filePath\": "
                                  + juce::JSON::toString (filePath) + "}]]}");
    xml.setAttribute ("version", 1);
    xml.setAttribute ("launchpadType", 3);
    if (docFolder.isNotEmpty())
    {
        xml.setAttribute ("docFolder", docFolder);
        xml.setAttribute ("relativePaths", 1);
    }
    return xml.toString();
}

juce::var boxOne (const juce::String& stateText)
{
    auto xml = juce::parseXML (stateText);
    return xml == nullptr ? juce::var() : juce::JSON::parse (xml->getStringAttribute ("data"))["pages"][0][0];
}

juce::String boxOnePath (const juce::String& stateText)
{
    return boxOne (stateText)["filePath"].toString();
}

// The file with `count` copies of `chunk` appended, its RIFF or FORM size grown to hold them.
void appendChunks (const juce::File& file, const juce::MemoryBlock& chunk, int count)
{
    juce::MemoryBlock bytes;
    ASSERT_TRUE (file.loadFileAsData (bytes));
    juce::MemoryOutputStream out (bytes, true);
    for (int i = 0; i < count; ++i)
        out << chunk;
    out.flush();
    auto* head = static_cast<juce::uint8*> (bytes.getData());
    const auto size = (juce::uint32) (bytes.getSize() - 8);
    const bool bigEndian = std::memcmp (head, "FORM", 4) == 0;
    for (int i = 0; i < 4; ++i)
        head[4 + i] = (juce::uint8) (size >> (8 * (bigEndian ? 3 - i : i)));
    ASSERT_TRUE (file.replaceWithData (bytes.getData(), bytes.getSize()));
}

// A stereo sine of half a second at 44.1 kHz, its values multiplied by `scale`, as 32-bit floats.
void writeFloatWav (const juce::File& file, float scale)
{
    vbtest::writeWav (file, 22050, 32, scale);
}

struct TempDir
{
    juce::File folder = vbtest::freshTempFolder ("velbrook-outside");
    ~TempDir() { folder.deleteRecursively(); }
};
} // namespace

// A file whose name holds a backslash (a legal character here; packs zipped elsewhere carry such
// names) plays from an absolute path and from one relative to the project's folder, and again
// after the host saved the state and restored it in a fresh instance, its path unchanged.
TEST (OutsideFilesHost, ABackslashInAFileNameLoadsAndSurvivesSaveAndReopen)
{
    TempDir temp;
    const auto wav = temp.folder.getChildFile ("back\\slash.wav");
    writeFloatWav (wav, 1.0f);
    ASSERT_TRUE (wav.existsAsFile());
    ASSERT_EQ (wav.getParentDirectory(), temp.folder);

    struct Case
    {
        const char* name;
        juce::String state, storedPath;
    };
    for (const auto& c : { Case { "absolute", stateWithBoxOne (wav.getFullPathName()), wav.getFullPathName() },
                           Case { "relative", stateWithBoxOne ("back\\slash.wav", temp.folder.getFullPathName()), "back\\slash.wav" } })
    {
        SCOPED_TRACE (c.name);
        juce::String saved;
        {
            Instance first;
            ASSERT_NE (first.plugin, nullptr);
            first.restore (c.state);
            EXPECT_GT (first.playBoxOne(), 0.1f) << "box 1 finds its file";
            saved = first.save();
        }
        EXPECT_EQ (boxOnePath (saved), c.storedPath);
        EXPECT_FALSE (saved.contains ("&quot;error&quot;: true")) << saved;

        Instance reopened;
        ASSERT_NE (reopened.plugin, nullptr);
        reopened.restore (saved);
        EXPECT_GT (reopened.playBoxOne(), 0.1f) << "box 1 finds its file after the round trip";
        EXPECT_EQ (boxOnePath (reopened.save()), c.storedPath);
    }
}

// A 32-bit float WAV whose values were multiplied by 1e30 plays, but what reaches the host stays
// near the bound its values are held to (1000, 60 dB above full scale), not at 1e29.
TEST (OutsideFilesHost, AbsurdSampleValuesNeverReachTheOutput)
{
    TempDir temp;
    const auto wav = temp.folder.getChildFile ("scaled.wav");
    writeFloatWav (wav, 1.0e30f);

    Instance instance;
    ASSERT_NE (instance.plugin, nullptr);
    instance.restore (stateWithBoxOne (wav.getFullPathName()));
    const auto peak = instance.playBoxOne();
    EXPECT_GT (peak, 0.1f) << "box 1 plays";
    EXPECT_LE (peak, 4000.0f) << "the values reached the output";
}

// Half a second of sound padded with two million empty chunks (16 MB, no "FVER"), and a WAV file
// with 1.6 million ten-byte chunks after its audio: the framework's readers walked every chunk,
// about a CPU-second per MB, and removing the instance waited for all of it. The box is marked
// with its load error a few hundred blocks after the project is restored, and the instance then
// goes at once; a normal ten-minute AIFF file still plays.
TEST (OutsideFilesHost, ChunkFloodedFilesAreRefusedAndTheInstanceGoesAtOnce)
{
    TempDir temp;
    const auto aiff = temp.folder.getChildFile ("flooded.aif");
    vbtest::writeAudio (juce::AiffAudioFormat(), aiff, 22050, 16, 1.0f, 1);
    appendChunks (aiff, juce::MemoryBlock ("JUNK\0\0\0\0", 8), 2000000);
    const auto wav = temp.folder.getChildFile ("flooded.wav");
    vbtest::writeAudio (juce::WavAudioFormat(), wav, 22050, 16, 1.0f, 1);
    appendChunks (wav, juce::MemoryBlock ("JUNK\x02\0\0\0\0\0", 10), 1600000);

    for (const auto& file : { aiff, wav })
    {
        SCOPED_TRACE (file.getFileName());
        Instance instance;
        ASSERT_NE (instance.plugin, nullptr);
        instance.restore (stateWithBoxOne (file.getFullPathName()));
        runBlocks (*instance.plugin, 300);
        EXPECT_TRUE ((bool) boxOne (instance.save())["error"]) << "box 1 has its load error";
        EXPECT_LT (removalMs (instance), 5000.0) << "the instance waited for the chunk walk";
    }

    const auto tenMinutes = temp.folder.getChildFile ("ten minutes.aif");
    vbtest::writeAudio (juce::AiffAudioFormat(), tenMinutes, 44100 * 600, 16, 1.0f, 1);
    Instance instance;
    ASSERT_NE (instance.plugin, nullptr);
    instance.restore (stateWithBoxOne (tenMinutes.getFullPathName()));
    EXPECT_GT (instance.playBoxOne (30000), 0.1f) << "the ten-minute file plays";
}

// Half a second of Ogg Vorbis followed by 64 GiB of zeros (a sparse file), alone and inside a WAV
// file: the search for its links and the Ogg library itself walked the zeros for minutes, the box
// stayed silent, and removing the instance waited. It plays, and the instance goes at once; a
// chained file of three links plays too.
TEST (OutsideFilesHost, OggStreamsEndingInLongRunsOfZerosPlayAndTheInstanceGoesAtOnce)
{
    TempDir temp;
    const auto ogg = temp.folder.getChildFile ("zero tail.ogg");
    vbtest::writeAudio (juce::OggVorbisAudioFormat(), ogg, 22050, 16, 1.0f, 1);
    juce::MemoryBlock stream;
    ASSERT_TRUE (ogg.loadFileAsData (stream));
    const auto wav = temp.folder.getChildFile ("zero tail.wav");
    const auto wrapped = vbtest::oggInWav (stream);
    ASSERT_TRUE (wav.replaceWithData (wrapped.getData(), wrapped.getSize()));
    // Each writer picks a random serial number: the files one after the other are a chained stream.
    const auto chained = temp.folder.getChildFile ("three links.ogg");
    {
        juce::MemoryBlock links;
        for (int n = 0; n < 3; ++n)
        {
            const auto link = temp.folder.getChildFile ("link.ogg");
            vbtest::writeAudio (juce::OggVorbisAudioFormat(), link, 22050, 16, 1.0f, 1);
            juce::MemoryBlock bytes;
            ASSERT_TRUE (link.loadFileAsData (bytes));
            links.append (bytes.getData(), bytes.getSize());
        }
        ASSERT_TRUE (chained.replaceWithData (links.getData(), links.getSize()));
    }
    for (const auto& file : { ogg, wav })
        if (truncate (file.getFullPathName().toRawUTF8(), (juce::int64) 64 << 30) != 0)
            GTEST_SKIP() << "no sparse files here";

    for (const auto& file : { ogg, wav, chained })
    {
        SCOPED_TRACE (file.getFileName());
        Instance instance;
        ASSERT_NE (instance.plugin, nullptr);
        instance.restore (stateWithBoxOne (file.getFullPathName()));
        EXPECT_GT (instance.playBoxOne(), 0.1f) << "box 1 plays";
        EXPECT_LT (removalMs (instance), 5000.0) << "the instance waited for a walk through the zeros";
    }
}

// Files the FLAC reader walked with nothing to stop it: a file of 64 GiB of zeros under a WAV name
// (offered to every reader in turn; the FLAC library searched it all for its mark), and half a
// second of FLAC followed by 64 GiB of zeros, its header giving no length (the framework's reader
// decoded the whole stream, zeros included, to find it) or claiming far more audio than its frames
// hold (the library searched the zeros for a next frame). The first gets its load error, the others
// play, and the instance goes at once after each.
TEST (OutsideFilesHost, FlacStreamsAndFilesOfZerosLetTheInstanceGoAtOnce)
{
    TempDir temp;
    const auto flacWithLength = [&] (const char* name, juce::int64 claimed)
    {
        const auto file = temp.folder.getChildFile (name);
        vbtest::writeAudio (juce::FlacAudioFormat(), file, 22050, 16, 1.0f, 1);
        juce::MemoryBlock bytes;
        EXPECT_TRUE (file.loadFileAsData (bytes));
        auto* total = static_cast<juce::uint8*> (bytes.getData()) + 8 + 13; // the stream information's 36 bits
        total[0] = (juce::uint8) ((total[0] & 0xf0) | ((claimed >> 32) & 0x0f));
        for (int i = 1; i <= 4; ++i)
            total[i] = (juce::uint8) (claimed >> (8 * (4 - i)));
        EXPECT_TRUE (file.replaceWithData (bytes.getData(), bytes.getSize()));
        return file;
    };
    const auto zeros = temp.folder.getChildFile ("zeros.wav");
    ASSERT_TRUE (zeros.replaceWithText ("x"));
    struct Case
    {
        juce::File file;
        bool plays, fails;
    };
    for (const auto& c : { Case { zeros, false, true }, Case { flacWithLength ("no length.flac", 0), true, false },
                           Case { flacWithLength ("claims more.flac", (juce::int64) 22050 * 600), true, false } })
    {
        SCOPED_TRACE (c.file.getFileName());
        if (truncate (c.file.getFullPathName().toRawUTF8(), (juce::int64) 64 << 30) != 0)
            GTEST_SKIP() << "no sparse files here";
        Instance instance;
        ASSERT_NE (instance.plugin, nullptr);
        instance.restore (stateWithBoxOne (c.file.getFullPathName()));
        if (c.plays)
            EXPECT_GT (instance.playBoxOne(), 0.1f) << "box 1 plays";
        else
            runBlocks (*instance.plugin, 300);
        if (c.fails)
            EXPECT_TRUE ((bool) boxOne (instance.save())["error"]) << "box 1 has its load error";
        EXPECT_LT (removalMs (instance), 5000.0) << "the instance waited for a walk through the zeros";
    }
}

// Half a second of Ogg Vorbis with 800,000 pages of empty packets (255 each, 225 MB) between its
// headers and its audio: the Ogg library walked them all within one read of the first samples,
// seconds with nothing to stop it, and removing the instance meanwhile waited for the rest. The
// box plays; an instance removed about two thirds into the time the box took to sound (when the
// empty packets are being walked) goes within a second or so.
TEST (OutsideFilesHost, AnOggStreamOfEmptyPacketsLetsTheInstanceGoWhileItLoads)
{
    TempDir temp;
    const auto file = temp.folder.getChildFile ("empty packets.ogg");
    vbtest::writeAudio (juce::OggVorbisAudioFormat(), file, 22050, 16, 1.0f, 1);
    juce::MemoryBlock stream;
    ASSERT_TRUE (file.loadFileAsData (stream));
    // Long enough that the walk takes seconds; a sanitized build walks each page many times slower.
#if defined(__SANITIZE_THREAD__) || defined(__SANITIZE_ADDRESS__)
    const int pages = 100000;
#else
    const int pages = 800000;
#endif
    const auto crafted = vbtest::withEmptyPackets (stream, pages);
    ASSERT_TRUE (file.replaceWithData (crafted.getData(), crafted.getSize()));

    double loadMs = 0.0;
    {
        Instance instance;
        ASSERT_NE (instance.plugin, nullptr);
        const auto start = juce::Time::getMillisecondCounterHiRes();
        instance.restore (stateWithBoxOne (file.getFullPathName()));
        EXPECT_GT (instance.playBoxOne (60000), 0.1f) << "box 1 plays";
        loadMs = juce::Time::getMillisecondCounterHiRes() - start;
    }
    Instance instance;
    ASSERT_NE (instance.plugin, nullptr);
    const auto start = juce::Time::getMillisecondCounterHiRes();
    instance.restore (stateWithBoxOne (file.getFullPathName()));
    while (juce::Time::getMillisecondCounterHiRes() - start < loadMs * 2.0 / 3.0)
        runBlocks (*instance.plugin, 10);
    EXPECT_LT (removalMs (instance), 1500.0) << "the instance waited for the walk through the empty packets (the box took "
                                             << loadMs << " ms to sound)";
}

// Half a second of Ogg Vorbis followed by 64 GiB of zeros (a sparse file) in a media folder: the
// explorer's analysis read the file's comments with the Ogg library on the raw file, which searched
// all the zeros with nothing to stop it. A core stayed busy for as long as the explorer was open,
// and closing it waited for the analysis' stop bound (then the instance waited once more). The
// explorer, opened and pointed at the folder with real clicks in the editor, analyses the file at
// once, and the editor and the instance go at once, leaving nothing busy behind.
TEST (OutsideFilesHost, AnOggWithALongZeroTailInAMediaFolderLetsTheExplorerGoAtOnce)
{
    TempDir temp;
    const auto home = temp.folder.getChildFile ("home");
    const auto media = temp.folder.getChildFile ("media");
    ASSERT_TRUE (media.createDirectory());
    const auto ogg = media.getChildFile ("zero tail.ogg");
    vbtest::writeAudio (juce::OggVorbisAudioFormat(), ogg, 22050, 16, 1.0f, 1);
    if (truncate (ogg.getFullPathName().toRawUTF8(), (juce::int64) 64 << 30) != 0)
        GTEST_SKIP() << "no sparse files here";
    const auto config = home.getChildFile (".config/Velbrook/config.ini");
    ASSERT_TRUE (config.getParentDirectory().createDirectory());
    ASSERT_TRUE (config.replaceWithText ("mediaExplorerFolders=" + media.getFullPathName() + "\n"));

    // The file's path in the media database: its analysis ended and was kept.
    const auto analysed = [&]
    {
        for (const auto& db : home.findChildFiles (juce::File::findFiles, true, "mediadb.bin"))
        {
            juce::MemoryBlock bytes;
            if (db.loadFileAsData (bytes)
                && std::string_view (static_cast<const char*> (bytes.getData()), bytes.getSize()).find (ogg.getFullPathName().toStdString())
                       != std::string_view::npos)
                return true;
        }
        return false;
    };
    // Whether this process holds the file open (its analysis reads it).
    const auto open = [&]
    {
        for (const auto& fd : juce::File ("/proc/self/fd").findChildFiles (juce::File::findFiles, false))
            if (fd.getLinkedTarget() == ogg)
                return true;
        return false;
    };

    const vbtest::HomeScope scope (home);
    Instance instance;
    ASSERT_NE (instance.plugin, nullptr);
    std::unique_ptr<juce::AudioProcessorEditor> editor (instance.plugin->createEditorIfNeeded());
    ASSERT_NE (editor, nullptr);
    vbtest::tolerateBareXServer();
    juce::Component window;
    window.addAndMakeVisible (*editor);
    const auto fitWindow = [&]
    {
        window.setSize (editor->getWidth(), editor->getHeight());
        return true;
    };
    fitWindow();
    // Away from the corner where the other GUI tests on the shared display put their windows, and
    // raised before every click: a click lands on whatever window is on top at its point.
    window.setTopLeftPosition (880, 260);
    window.addToDesktop (0);
    window.setVisible (true);
    ASSERT_TRUE (vbtest::pump ([&] { return editor->getWidth() == 603; }, 10000)) << "the editor did not come up";
    vbtest::pump ([] { return false; }, 500);

    // A click as the user's, at a point of the editor (the pointer moved there, button 1).
    const auto click = [&] (int x, int y)
    {
        window.toFront (false);
        vbtest::pump ([] { return false; }, 50);
        const auto at = editor->getScreenPosition() + juce::Point<int> (x, y);
        juce::ChildProcess xdotool;
        ASSERT_TRUE (xdotool.start (juce::StringArray { "xdotool", "mousemove", "--sync", juce::String (at.x), juce::String (at.y),
                                                        "click", "1" }))
            << "no xdotool";
        xdotool.waitForProcessToFinish (5000);
    };
    // The tool bar's "Media Explorer" button; the editor grows by the explorer's width.
    click (76, 39);
    ASSERT_TRUE (vbtest::pump ([&] { return editor->getWidth() > 603 && fitWindow(); }, 5000)) << "the explorer did not open";
    vbtest::pump ([] { return false; }, 300);
    // The media folder, the first entry of the explorer's folder tree.
    click (604 + 40, 20 + 76 + 9);
    ASSERT_TRUE (vbtest::pump ([&] { return open() || analysed(); }, 10000)) << "no analysis of the file started";

    EXPECT_TRUE (vbtest::pump (analysed, 3000)) << "the analysis did not end";

    const auto start = juce::Time::getMillisecondCounterHiRes();
    juce::Component::unfocusAllComponents();
    window.removeChildComponent (editor.get());
    instance.plugin->editorBeingDeleted (editor.get());
    editor.reset();
    window.removeFromDesktop();
    const auto closeMs = juce::Time::getMillisecondCounterHiRes() - start;
    EXPECT_LT (closeMs + removalMs (instance), 1500.0) << "closing the explorer waited for its analysis (the editor took " << closeMs << " ms)";

    const auto before = vbtest::processCpuMs();
    juce::Thread::sleep (1000);
    EXPECT_LT (vbtest::processCpuMs() - before, 500.0) << "a thread still reads the file";
}
