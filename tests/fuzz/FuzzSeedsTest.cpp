#include "common/ProcessorUnderTest.h"
#include "common/TestSupport.h"
#include "model/JsonText.h"
#include "model/OutsideText.h"
#include "model/ProjectSignature.h"
#include "project/ProjectArchive.h"
#include "project/WebRequest.h"
#include "samples/MediaDatabase.h"
#include "samples/SampleMetadata.h"

#include <gtest/gtest.h>

// Writes the fuzz targets' seed corpus (fuzz/corpus/<target>/): small, valid inputs of every form a
// reader takes, made by the program's own writers where it has them. Not part of the suite; run it
// after a format changes:
//   build/tests/tests_fuzz --gtest_also_run_disabled_tests --gtest_filter='FuzzSeeds.*'
namespace
{
juce::File corpusFolder (const char* target)
{
    auto folder = juce::File (VELBROOK_SOURCE_DIR).getChildFile ("fuzz/corpus").getChildFile (target);
    folder.createDirectory();
    return folder;
}

void writeSeed (const char* target, const juce::String& name, const void* data, size_t size)
{
    ASSERT_TRUE (corpusFolder (target).getChildFile (name).replaceWithData (data, size));
}

void writeSeed (const char* target, const juce::String& name, const juce::String& text)
{
    writeSeed (target, name, text.toRawUTF8(), text.getNumBytesAsUTF8());
}

// Arrays nested `depth` levels deep, as JSON text.
juce::String nestedArrays (int depth)
{
    return juce::String::repeatedString ("[", depth) + juce::String::repeatedString ("]", depth);
}

// A document with one box of every kind on its first page and two bars; the normaliser completes
// the rest, as it does for every document from outside.
juce::String seedDocumentJson()
{
    return R"({"name": "Seed", "description": "Grüße \ud83e\udd41",
  "pages": [[
    {"type": 5, "id": 1, "filePath": "/samples/kick.wav", "color": 5, "icon": 12, "choke": [3, 513], "out": 2},
    {"type": 6, "id": 2, "filePath": "../loops/beat 120bpm.wav", "group": 2, "length": 4, "obpm": 120},
    {"type": 2, "id": 3, "group": 3, "beat": {"y": "Rock", "s": 16, "g": [{"n": 36, "d": [100, 0, 131, 90]}, "2600000f0f"]}},
    {"type": 1, "no": 60, "group": 4}, {"type": 3, "group": 2}, {"type": 4, "no": 7}, {"type": 7, "bpm": 128}, {}
  ]],
  "timeline": [{"l": [2, 0, -1, 0, 0, 0, 0, 0], "s": [{"i": 1, "v": 100, "s": 0}, {}, {}, {}]}, {"l": [1026]}]})";
}
} // namespace

TEST (FuzzSeeds, DISABLED_WriteSeedCorpus)
{
    const auto key = loadSigningKey();

    // Host states and project files: the processor's own state text around the seed document.
    vbtest::ProcessorUnderTest processor;
    const auto document = JsonText::parse (seedDocumentJson());
    ASSERT_TRUE (document.isObject());
    const auto state = processor->makeStateText (document, processor.settings(), false);
    writeSeed ("hostState", "document.xml", state);
    writeSeed ("hostState", "settings-only.xml", R"(<?xml version="1.0" encoding="UTF-8"?>)" "\n"
                                                 R"(<saveData version="1" bpm="97.5" theme="Light" relativePaths="1"/>)");
    writeSeed ("hostState", "entities.xml", R"(<saveData data="{&quot;pages&quot;: [[{&quot;type&quot;: 5, &quot;filePath&quot;: &quot;a&#x1F941;&amp;b.wav&quot;}]], &quot;timeline&quot;: []}"/>)");

    // What a generic XML writer makes of a text that holds '"': single quotes, '>' and '"' raw
    // inside, characters as numeric entities; and numbers no control offers.
    writeSeed ("hostState", "single-quoted.xml", "<?xml version='1.0'?>\n<saveData version='1' sampleOverallVol='1e30' bpm='nan'"
                                                 " data='{\"name\": \"a > b &#x10FFFF;&#x10FFFF;&amp;\", \"pages\": [[{\"type\": 1, \"no\": 60}]]}'"
                                                 " projectNotes='say \"hi\"&#13;&#10;'/>");

    // As deep as outside text may nest, in the document's JSON and in the state's XML.
    auto deepDocument = document.clone();
    deepDocument.getDynamicObject()->setProperty ("deep", JsonText::parse (nestedArrays (OutsideText::maxNesting - 1)));
    writeSeed ("hostState", "deepest-document.xml", processor->makeStateText (deepDocument, processor.settings(), false));
    writeSeed ("hostState", "deepest-xml.xml", "<saveData bpm=\"90\">" + juce::String::repeatedString ("<a>", OutsideText::maxNesting - 1)
                                                   + juce::String::repeatedString ("</a>", OutsideText::maxNesting - 1) + "</saveData>");

    const auto archive = ProjectArchive::buildArchive (ProjectArchive::makeEntryText (state, key), juce::Time (2026, 0, 1, 12, 0));
    writeSeed ("projectArchive", "project.vbk", archive.getData(), archive.getSize());
    const auto small = ProjectArchive::buildArchive (ProjectArchive::makeEntryText ("<saveData bpm=\"90\"/>", key), juce::Time (2026, 0, 1, 12, 0));
    writeSeed ("projectArchive", "settings-only.vbk", small.getData(), small.getSize());
    const auto quoted = ProjectArchive::buildArchive (ProjectArchive::makeEntryText (
        "<saveData version='1' data='{\"name\": \"&#x10FFFF;&#x10FFFF;\", \"pages\": [[]]}'/>", key), juce::Time (2026, 0, 1, 12, 0));
    writeSeed ("projectArchive", "single-quoted.vbk", quoted.getData(), quoted.getSize());
    // The tail of a huge file whose end record puts the directory at its start: the archive before
    // it, then filler (gigabytes in the file that was found), then the record.
    juce::MemoryOutputStream tail;
    tail << small;
    tail.writeRepeatedByte (0, 1024);
    tail.writeInt (0x06054b50);
    tail.writeShort (0);
    tail.writeShort (0);
    tail.writeShort (1);
    tail.writeShort (1);
    tail.writeInt (46 + 13);
    tail.writeInt (0);
    tail.writeShort (0);
    writeSeed ("projectArchive", "directory-at-start.vbk", tail.getData(), tail.getDataSize());

    // Audio files, one per extension the readers know (the first byte picks it; see vbfuzz::audioFile),
    // with the metadata a saved box writes into a WAV file.
    vbtest::TempFolder temp;
    const char* extensions[] = { ".wav", ".aif", ".flac", ".ogg", ".mp3", ".caf" };
    const auto box = JsonText::parse (R"({"type": 6, "name": "Seed loop", "color": 9, "icon": 40, "group": 3, "length": 2, "obpm": 120, "key": 5})");
    for (int i = 0; i < (int) std::size (extensions); ++i)
    {
        SCOPED_TRACE (extensions[i]);
        const auto file = temp / (juce::String ("seed") + extensions[i]);
        const auto metadata = i == 0 ? makeWavMetadata (box, true, makeMetadataJson (box, true))
                                     : makeVorbisMetadata (box, true, makeMetadataJson (box, true));
        const int channels = i == 4 ? 2 : 1 + i % 2;
        ASSERT_TRUE (vbtest::writeAudioFile (file, 22050.0, channels, i == 4 ? 1152 : 300, vbtest::sine (441.0, 22050.0), 16,
                                             i == 0 ? metadata : juce::StringPairArray()));
        juce::MemoryBlock bytes;
        ASSERT_TRUE (file.loadFileAsData (bytes));
        juce::MemoryBlock seed;
        const auto selector = (char) i;
        seed.append (&selector, 1);
        seed.append (bytes.getData(), bytes.getSize());
        writeSeed ("audioFile", "seed" + juce::String (extensions[i]), seed.getData(), seed.getSize());
    }

    // Beats in each step form: run-length arrays, 8-digit hex step texts, 10-digit track texts, and
    // a library entry with every key; the user's beat file as the library writes it.
    writeSeed ("beatJson", "run-length.json", R"({"y": "RL", "s": 16, "q": 16, "g": [{"n": 36, "d": [100, 0, 129, 80, 12, 140, 127]}, {"n": 38, "d": [128, 100, -40]}]})");
    writeSeed ("beatJson", "hex.json", R"({"y": "Hex", "g": [{"n": 42, "d": "aaaaaaaa", "v": 80, "w": 30, "st": 2}, {"n": 46, "d": "0x80008000"}]})");
    writeSeed ("beatJson", "track-text.json", R"({"y": "Text", "sn": 3, "sd": 4, "g": ["2411111111", "26f0f0f0f0", "zz00000000"]})");
    writeSeed ("beatJson", "entry.json", R"({"id": 7, "y": "Full", "a": "Rock", "b": "Fill", "c": "2", "m": "1", "t": 140, "s": 32, "q": 8, "v": 90, "w": 40, "st": 2, "sv": 70, "r": true, "td": false,
  "g": [{"n": 36, "d": [100, 0], "v": 100, "e": 20, "u": 10, "w": -1, "f": 50, "mu": false, "so": true, "l": 7, "st": 1, "sv": 90, "na": "Kick"}]})");
    writeSeed ("beatJson", "deepest.json", R"({"beats": [], "y": "Deep", "g": [{"n": 36, "d": [100]}], "x": )" + nestedArrays (OutsideText::maxNesting - 1) + "}");
    writeSeed ("beatJson", "userbeats.json", R"({"beats": [{"y": "Mine", "c": "9", "b": "Verse 1", "g": [{"n": 38, "d": [100]}]}], "collections": [{"id": "9", "name": "Mine"}]})");

    // config.ini as the program writes it, and as a hand-edited one.
    writeSeed ("configIni", "written.ini", "cacheFolder=/tmp\r\ntheme=Dark\r\nlastLoopFolder=/home/u/Loops\r\nlastSampleFolder=\r\n"
                                           "windowScale=12500\r\nautoConvertTempo=1\r\nautoConvertDelay=5\r\nmediaExplorerFolders=/a;/b");
    writeSeed ("configIni", "edited.ini", "  theme = \"Light\"\n# comment\nwindowScale=-99999999999\nautoConvertTempo=true\nautoConvertDelay=600\nmediaExplorerFolders=\"\"\n");

    // mediadb.bin as the database writes it: records with every field set, and known folders.
    {
        vbtest::TempFolder cache;
        MediaDatabase db;
        db.load (cache.get());
        for (int n = 0; n < 3; ++n)
        {
            MediaExplorerFileData d;
            d.analysed = true;
            d.icon = 20 + n;
            d.color = n;
            d.bpm = 90 + n;
            d.key = n % 2 ? "F#m" : "Bb";
            d.group = n + 1;
            d.loop = n % 2 != 0;
            d.duration = 1.5 * n;
            d.label = "label " + juce::String (n);
            d.instrumentClass = n + 3;
            for (int i = 0; i < 128; ++i)
                d.overview[(size_t) i] = (std::uint8_t) ((i * 7 + n) & 0xff);
            d.warning = n == 2;
            d.warningText = d.warning ? "Unable to read file." : "";
            db.put ("/music/loops/take " + juce::String (n) + ".wav", d, 1700000000000LL + n);
        }
        db.addKnownFile ("/music/loops");
        ASSERT_TRUE (db.save());
        juce::MemoryBlock bytes;
        ASSERT_TRUE (cache.get().getChildFile (MediaDatabase::fileName).loadFileAsData (bytes));
        writeSeed ("mediaDb", "written.bin", bytes.getData(), bytes.getSize());
    }

    // Controller MIDI: the first byte picks the controller type (grid 2 and 3, keyboard 4), the rest
    // is a device's byte stream: pads, buttons as notes and controllers, running status, a SysEx.
    const unsigned char grid[] = { 1, 0x90, 11, 100, 88, 0, 0x80, 19, 64, 0xb0, 91, 127, 104, 0, 0xf0, 0x00, 0x20, 0x29, 0x02, 0xf7, 0x90, 127, 1 };
    const unsigned char keyboard[] = { 3, 0x90, 36, 100, 37, 90, 42, 1, 0x80, 36, 0, 0x90, 66, 0, 0xe0, 0, 64, 0xc0, 5 };
    writeSeed ("controllerMidi", "grid.mid", grid, sizeof (grid));
    writeSeed ("controllerMidi", "keyboard.mid", keyboard, sizeof (keyboard));

    // Sample paths as the analyser meets them: Linux and Windows forms, tempo, key and class words.
    writeSeed ("samplePath", "linux.txt", "/home/u/Samples/Loops/Drums/Funky Break 96bpm Am.wav");
    writeSeed ("samplePath", "windows.txt", "C:\\Users\\u\\Music\\Packs\\808 Kick C#min 140 BPM one shot.flac");
    writeSeed ("samplePath", "words.txt", "../Bass/sub_bass_loop_F#_128_bpm_(Dry)_v2.ogg");

    // Replies of the update service: newer, the same, and one without its number.
    writeSeed ("updateReply", "newer.json", R"({"versionNo": 2, "version": "2.0.1"})");
    writeSeed ("updateReply", "same.json", R"({"versionNo": 1, "version": "1.2.0"})");
    writeSeed ("updateReply", "no-number.json", R"({"version": "9.9"})");
    writeSeed ("updateReply", "deepest.json", R"({"versionNo": 2, "version": "2.0", "x": )" + nestedArrays (WebRequest::maxReplyNesting - 1) + "}");
}
