#include "FuzzEntries.h"

#include "beats/BeatEncoder.h"
#include "beats/BeatFormat.h"
#include "beats/BeatLibrary.h"
#include "engine/BeatPattern.h"
#include "engine/KrAudioProcessor.h"
#include "engine/SaveDataText.h"
#include "engine/controller/ControllerInputMap.h"
#include "engine/controller/ControllerSettingsMirror.h"
#include "mediaexplorer/MediaExplorerParser.h"
#include "mediaexplorer/MediaFolders.h"
#include "model/AppSettings.h"
#include "model/Context.h"
#include "model/Identifiers.h"
#include "model/JsonText.h"
#include "model/LaunchpadData.h"
#include "model/OutsideText.h"
#include "model/ProjectSignature.h"
#include "project/ProjectArchive.h"
#include "project/UpdateCheck.h"
#include "samples/AudioFormats.h"
#include "samples/MediaDatabase.h"
#include "samples/SampleMetadata.h"
#include "samples/SampleNameParser.h"
#include "samples/VorbisComments.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace vbfuzz
{
namespace
{
// A folder of this process's own under the system's temporary folder, gone when the process ends.
// Inputs that readers take as files are written into it.
struct ScratchFolder
{
    ScratchFolder()
        : folder (baseFolder().getChildFile ("velbrook-fuzz-" + juce::String (juce::Time::currentTimeMillis())
                                     + "-" + juce::String::toHexString (juce::Random::getSystemRandom().nextInt64())))
    {
        folder.createDirectory();
    }
    ~ScratchFolder() { folder.deleteRecursively(); }

    // Memory-backed when the system has such a folder: every input is written and read back.
    static juce::File baseFolder()
    {
        const juce::File shm ("/dev/shm");
        return shm.isDirectory() && shm.hasWriteAccess() ? shm : juce::File::getSpecialLocation (juce::File::tempDirectory);
    }
    juce::File folder;
};

const juce::File& scratch()
{
    static ScratchFolder s;
    return s.folder;
}

juce::File writeInput (const juce::String& relativePath, const uint8_t* data, size_t size)
{
    const auto file = scratch().getChildFile (relativePath);
    file.getParentDirectory().createDirectory();
    file.replaceWithData (data, size);
    return file;
}

// Bytes as the text the program's readers make of outside bytes.
juce::String asText (const uint8_t* data, size_t size)
{
    return OutsideText::fromUtf8 (data, size);
}

// A property every input must keep: its failure stops the run like a crash, naming what broke.
void check (bool holds, const char* what)
{
    if (! holds)
    {
        std::fprintf (stderr, "velbrook fuzz: %s\n", what);
        std::abort();
    }
}

struct ControllerRig
{
    explicit ControllerRig (const juce::File& home) : context (home), mirror (context.settings), map (context, mirror) {}
    Context context;
    ControllerSettingsMirror mirror;
    ControllerInputMap map;
};

// What the entries keep from one input to the next, as the program keeps it from one file to the
// next; made on first use, released by releaseShared().
struct Shared
{
    std::unique_ptr<KrAudioProcessor> processor;
    std::unique_ptr<Context> beatContext;
    std::unique_ptr<ControllerRig> controller;
    std::unique_ptr<juce::AudioFormatManager> formats;
    std::unique_ptr<MediaExplorerParser::Workspace> workspace;
};

Shared& shared()
{
    // Never destroyed at exit: by then JUCE's own statics may be gone (a test releases it first).
    static auto* s = new Shared();
    return *s;
}

juce::File homeFolder (const char* name)
{
    auto folder = scratch().getChildFile (name);
    folder.createDirectory();
    return folder;
}

// Runs what the readers posted to the message thread, as the program's message loop would.
void drainMessages()
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
}
} // namespace

void releaseShared()
{
    auto& s = shared();
    s.processor.reset();
    s.beatContext.reset();
    s.controller.reset();
    s.workspace.reset();
    s.formats.reset();
    drainMessages();
}

//==============================================================================
void hostState (const uint8_t* data, size_t size)
{
    // One processor for the whole run, as a host keeps its instance while it restores states.
    auto& processor = shared().processor;
    if (processor == nullptr)
    {
        juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_VST3);
        processor = std::make_unique<KrAudioProcessor> (homeFolder ("host"));
        juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
    }

    processor->setStateInformation (data, (int) juce::jmin (size, (size_t) INT_MAX));

    // What was installed must write out and read back in: the state a host saves next.
    juce::MemoryBlock saved;
    processor->getStateInformation (saved);
    processor->setStateInformation (saved.getData(), (int) saved.getSize());
    juce::MemoryBlock savedAgain;
    processor->getStateInformation (savedAgain);
    check (saved == savedAgain, "a restored state does not save as it was restored");
    drainMessages();
}

//==============================================================================
void projectArchive (const uint8_t* data, size_t size)
{
    const auto file = writeInput ("project/input.vbk", data, size);
    juce::String text;
    if (ProjectArchive::readStateEntry (file, text).failed())
        return;

    // What opening a project file checks before anything is installed.
    static const auto key = loadSigningKey();
    verifySignature (key, text);
    stripSignature (text);
    const auto state = parseSaveData (text);
    if (state.isValid() && state.hasProperty (IDs::data))
    {
        juce::var document;
        if (LaunchpadData::parse (state[IDs::data].toString(), document).wasOk())
            LaunchpadData::normalise (document); // a normalised document stays as it is
    }
}

//==============================================================================
void audioFile (const uint8_t* data, size_t size)
{
    if (size == 0)
        return;
    static const char* const extensions[] = { ".wav", ".aif", ".flac", ".ogg", ".mp3", ".caf" };
    const auto file = writeInput (juce::String ("audio/input") + extensions[data[0] % std::size (extensions)],
                                  data + 1, size - 1);

    // The sample loader: the reader, its header checked against the file's size, the metadata the
    // box takes over, the audio decoded in pieces.
    auto& formats = shared().formats;
    if (formats == nullptr)
    {
        formats = std::make_unique<juce::AudioFormatManager>();
        registerAudioFormats (*formats);
    }
    if (std::unique_ptr<juce::AudioFormatReader> reader { createAudioReader (*formats, file) })
    {
        const auto readable = readableLength (*reader, file.getSize());
        if (isPlausibleSampleRate (reader->sampleRate) && readable > 0 && readable <= INT_MAX)
        {
            auto values = reader->metadataValues;
            values.addArray (readVorbisComments (file));
            const auto metadata = readFileMetadata (values);
            parseMetadataJson (metadata.description);

            constexpr int chunk = 1 << 16;
            juce::AudioBuffer<float> audio ((int) reader->numChannels, (int) readable);
            for (int start = 0; start < (int) readable; start += chunk)
                if (! reader->read (&audio, start, juce::jmin (chunk, (int) readable - start), start, true, true))
                    break;
        }
    }

    // The media explorer's analysis of the same file.
    auto& workspace = shared().workspace;
    if (workspace == nullptr)
        workspace = std::make_unique<MediaExplorerParser::Workspace>();
    MediaExplorerFileData record;
    MediaExplorerParser::analyseFile (*workspace, file.getFullPathName(), 120, record);
}

//==============================================================================
void beatJson (const uint8_t* data, size_t size)
{
    const auto text = asText (data, size);

    // A beat as a box, a template or the clipboard holds it.
    const auto beat = JsonText::parse (text);
    const auto canonical = BeatFormat::toCanonical (beat);
    JsonText::write (BeatFormat::compact (beat), true);
    JsonText::write (BeatFormat::compact (canonical), true);

    for (const auto& form : { beat, canonical })
    {
        const auto settings = BeatFormat::readBeatSettings (form);
        BeatFormat::anyTrackSoloed (form);
        if (const auto* tracks = form.getProperty ("g", {}).getArray())
        {
            for (int t = 0; t < tracks->size(); ++t)
            {
                const auto track = BeatFormat::readTrackSettings (form, t, settings);
                const auto& entry = tracks->getReference (t);
                const auto row = BeatFormat::decodeSteps (BeatFormat::isTrackText (entry)
                                                              ? BeatFormat::trackTextSteps (entry.toString())
                                                              : entry.getProperty ("d", {}));
                for (int k = 0; k < BeatFormat::maxSteps; ++k)
                    BeatFormat::computeStep (track, settings, k, row[(size_t) (2 * k)], row[(size_t) (2 * k + 1)], 0.5f, 0.5f);
            }
        }

        BeatPattern pattern;
        pattern.load (form, 0.0, -1.0);
        BeatEncoder encoder;
        encoder.decodeSteps (form);
        encoder.compact();
    }

    // The same text as the user's beat file, read by the beat library at start: only for a text
    // that names its "beats" (a library costs a hundred times a beat, and the rest reads the same).
    if (! text.contains ("\"beats\""))
        return;
    auto& context = shared().beatContext;
    if (context == nullptr)
        context = std::make_unique<Context> (homeFolder ("beats"));
    const auto userFile = context->appSettings.appDataFolder.getChildFile ("userbeats.json");
    userFile.replaceWithData (data, size);
    BeatLibrary library (*context);
    library.getCollectionNames();
    library.getBeatsInCollection (library.getLastCollectionIndex());
    userFile.deleteFile();
    context->log.clear(); // a damaged file is logged: one line per input, not one program's start
    userFile.getSiblingFile ("userbeats.json.damaged").deleteFile();
}

//==============================================================================
void configIni (const uint8_t* data, size_t size)
{
    const auto home = scratch().getChildFile ("settings");
    writeInput ("settings/Velbrook/config.ini", data, size);
    AppSettings settings (home);
    // The load rewrites the file in its standard form; that form must read back to the same values.
    AppSettings again (home);
    check (again.cacheFolder == settings.cacheFolder && again.theme == settings.theme
               && again.lastLoopFolder == settings.lastLoopFolder && again.lastSampleFolder == settings.lastSampleFolder
               && again.windowScale == settings.windowScale && again.autoConvertTempo == settings.autoConvertTempo
               && again.autoConvertDelay == settings.autoConvertDelay
               && again.mediaExplorerFolders == settings.mediaExplorerFolders,
           "config.ini does not read back as it was written");
    // The media folders in it, in either form, survive being written back.
    const auto folders = mediafolders::decode (settings.mediaExplorerFolders);
    check (mediafolders::decode (mediafolders::encode (folders)) == folders, "the media folder list does not read back");
}

//==============================================================================
void mediaDb (const uint8_t* data, size_t size)
{
    const auto cache = scratch().getChildFile ("media");
    writeInput (juce::String ("media/") + MediaDatabase::fileName, data, size);
    MediaDatabase database;
    database.load (cache);
    database.getFilesInFolders ({ "/", "C:\\" });
    MediaExplorerFileData analysed;
    analysed.analysed = true;
    database.put ("/fuzz/changed.wav", analysed, 0); // a change, so that save writes what was loaded
    if (! database.save())
        return;

    // What was written reads back.
    MediaDatabase reread;
    reread.load (cache);
    check (reread.getNumRecords() == database.getNumRecords(), "mediadb.bin does not read back as it was written");
}

//==============================================================================
void controllerMidi (const uint8_t* data, size_t size)
{
    if (size == 0)
        return;

    auto& held = shared().controller;
    if (held == nullptr)
        held = std::make_unique<ControllerRig> (homeFolder ("controller"));
    auto& rig = *held;

    // The grid layouts (2, 3), the keyboard layout (4) and a type that ignores the controller.
    static constexpr int types[] = { 1, 2, 3, 4 };
    rig.context.settings.setProperty (IDs::launchpadType, types[data[0] % 4], nullptr);

    // The bytes as a MIDI device delivers them: messages with running status, as JUCE's input reads them.
    juce::MidiBuffer midi;
    const auto* p = data + 1;
    int left = (int) juce::jmin (size - 1, (size_t) 65536);
    juce::uint8 lastStatus = 0;
    int position = 0;
    while (left > 0)
    {
        int used = 0;
        const juce::MidiMessage message (p, left, used, lastStatus, 0.0, false);
        if (used <= 0)
            break;
        if (message.getRawDataSize() > 0)
        {
            lastStatus = message.getRawData()[0];
            midi.addEvent (message, position++ % 512);
        }
        p += used;
        left -= used;
    }
    rig.map.processInput (midi);
    rig.mirror.applyPostedWrites();
}

//==============================================================================
void samplePath (const uint8_t* data, size_t size)
{
    static const SampleNameParser parser;
    const auto path = asText (data, size);
    for (const int bpm : { 0, 120 })
    {
        parser.analyse (path, bpm);
        parser.detectBpm (path, 4.0, 0, bpm);
    }
}

//==============================================================================
void updateReply (const uint8_t* data, size_t size)
{
    WebResponse response;
    response.statusCode = 200;
    response.body = asText (data, size);
    response.error = WebRequest::parseReply (response.body, response.json);
    const auto reply = UpdateCheck::makeReply (1, "1.2.0", response);
    // Whatever the reply says, the only pages Download may open are the program's own.
    check (reply.link.isEmpty() || reply.link == UpdateCheck::homePageAddress || reply.link == UpdateCheck::downloadsPageAddress,
           "the update dialog's link came from the reply");
    check (reply.message.length() < 200, "the update dialog's text grew with the reply");
}
} // namespace vbfuzz
