#include "project/ProjectExport.h"
#include "engine/KrAudioProcessor.h"
#include "engine/SamplePlayerProcessor.h"
#include "model/Context.h"
#include "model/Identifiers.h"
#include "model/LaunchpadData.h"
#include "platform/ChildFile.h"
#include "platform/FileChoosers.h"
#include "project/ProjectArchive.h"
#include "project/RenderedAudioWriter.h"
#include "project/SafeFileName.h"
#include "samples/AudioFormats.h"
#include "samples/BoxTools.h"
#include "samples/ConversionKey.h"
#include "samples/ConversionRequest.h"
#include "samples/SampleLoader.h"
#include "samples/SampleMetadata.h"
#include "samples/SampleTools.h"
#include <cmath>

namespace
{
constexpr const char* fallbackName = "Export";
// With the longest name makeSafeFileName gives, the project file's temporary name still fits.
constexpr size_t maxExtensionBytes = 16;
// The files that failed and the boxes left out are named in the summary, the first few of each.
constexpr int maxFailuresShown = 8;

// The base name of a stored sample path, whichever system's separators it uses.
juce::String baseNameOf (const juce::String& path)
{
    const auto name = path.replaceCharacter ('\\', '/').fromLastOccurrenceOf ("/", false, false);
    return makeSafeFileName (name.upToLastOccurrenceOf (".", false, false), fallbackName);
}

// The exported audio has been through every conversion the box asks for (time-stretch,
// transposition, speed change, filters), whether it came from the converted-sample cache or was
// converted in memory: the exported box asks for none, and states the tempo its audio now has.
void describeWrittenAudio (juce::DynamicObject& box)
{
    const auto request = ConversionRequest::fromBox (juce::var (&box));
    double tempoFactor = 1.0;
    if (request.wantsTimeStretch())
        tempoFactor /= request.tempoRatio; // tempoRatio is output length / input length
    if (request.wantsSpeedChange())
        tempoFactor *= request.stretch;

    if (tempoFactor != 1.0)
    {
        const double original = box.hasProperty (IDs::obpm) ? (double) box.getProperty (IDs::obpm) : 120.0;
        const int tempo = (int) std::nearbyint (original * tempoFactor); // halves to the even neighbour
        if (tempo > 0)
        {
            box.setProperty (IDs::obpm, tempo);
            box.setProperty (IDs::bpm, tempo);
        }
    }
    for (const auto* id : { &IDs::tempoRatio, &IDs::transpose, &IDs::stretch, &IDs::lpf, &IDs::hpf })
        box.removeProperty (*id);
}

// The project file's extension: the project's own when it is one plain extension, else ".vbk".
juce::String projectExtensionOf (const juce::ValueTree& settings)
{
    const auto ext = settings.getProperty (IDs::projectExtension, ProjectArchive::extension).toString();
    const bool plain = ext.length() > 1 && ext.startsWithChar ('.') && makeSafeFileName (ext, {}) == ext
                       && ! ext.substring (1).containsChar ('.') && ext.getNumBytesAsUTF8() <= maxExtensionBytes;
    return plain ? ext : ProjectArchive::extension;
}

// A list of the summary: its heading, then the first entries and how many more there are.
void appendList (juce::String& message, const juce::String& heading, const juce::StringArray& entries)
{
    if (entries.isEmpty())
        return;
    message << "\n\n" << heading;
    for (int i = 0; i < juce::jmin (entries.size(), maxFailuresShown); ++i)
        message << "\n" << entries[i];
    if (entries.size() > maxFailuresShown)
        message << "\n... and " << (entries.size() - maxFailuresShown) << " more";
}
} // namespace

ProjectExport::ProjectExport (KrAudioProcessor& p) : processor (p) {}

ProjectExport::~ProjectExport()
{
    masterReference.clear();
}

void ProjectExport::exportProject()
{
    const auto& settings = processor.getContext().settings;
    const auto projectName = settings.getProperty (IDs::newProjectName, "New Project").toString();
    const auto docFolder = settings[IDs::docFolder].toString();

    platform::FileChooserRequest request;
    request.title = chooserTitle;
    request.initialLocation = juce::File::isAbsolutePath (docFolder) ? juce::File (docFolder) : juce::File();
    request.flags = juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectDirectories;

    juce::WeakReference<ProjectExport> self (this);
    platform::launchFileChooser (request, [self, projectName] (const juce::Array<juce::File>& chosen)
    {
        if (self != nullptr)
            self->exportProjectToFolder (projectName, chosen.isEmpty() ? juce::File() : chosen.getFirst());
    });
}

// What one export works on and what it found: filled on the message thread, then by the loader's
// job alone, then read on the message thread again once the job ended.
struct ProjectExport::Job
{
    juce::String projectName, safeName;
    juce::File chosenFolder, folder;
    juce::Result folderMade = juce::Result::ok();
    juce::var document;             // the exported project, every sample path absolute
    juce::ValueTree exportedSettings; // a copy; read on the message thread only
    float gain = 1.0f;

    int written = 0, errors = 0;
    juce::StringArray failures, leftOut;
    bool stopped = false;
};

void ProjectExport::exportProjectToFolder (const juce::String& projectName, const juce::File& chosenFolder)
{
    if (chosenFolder == juce::File())
        return;

    auto& context = processor.getContext();
    // The files are written by the loader as a job of its own: while it runs no load replaces a
    // store entry or frees one, and the boxes' audio is read a piece at a time under the sample lock
    // (which the audio thread needs in every block, so never for longer).
    auto& loader = processor.getSampleLoader();
    if (context.isLoadingSamples() || loader.busy)
    {
        processor.alert (SampleTools::busyTitle, SampleTools::busyMessage);
        return;
    }

    auto job = std::make_shared<Job>();
    job->projectName = projectName;
    job->chosenFolder = chosenFolder;
    job->safeName = makeSafeFileName (projectName, fallbackName);
    job->folder = safeChildOf (chosenFolder, job->safeName, fallbackName);
    job->folderMade = job->folder.createDirectory();

    const auto& settings = context.settings;
    const int level = settings.getProperty (IDs::sampleOverallVol, 100);
    job->gain = (float) level / 100.0f;

    // The exported project: a deep copy, every sample path made absolute against the live project's
    // folder, so that the paths that are not exported can be related to the export folder below.
    job->document = context.project.clone();
    job->exportedSettings = settings.createCopy();
    const BoxTools boxTools (&context);
    for (int n = 1; n <= LaunchpadData::numBoxes; ++n)
        if (auto* found = LaunchpadData::findBox (job->document, n))
            if (auto* box = found->getDynamicObject())
            {
                const int type = box->getProperty (IDs::type);
                const auto stored = box->getProperty (IDs::filePath).toString();
                if ((type == (int) LaunchpadData::BoxType::sample || type == (int) LaunchpadData::BoxType::loop) && stored.isNotEmpty())
                    box->setProperty (IDs::filePath, boxTools.resolvePath (stored));
            }

    processor.showSpinner ("Exporting project...", {});
    juce::WeakReference<ProjectExport> self (this);
    const bool started = loader.runTaskAsync ([job, &context, &loader] { writeFiles (*job, context, loader); },
                                              [self, job]
                                              {
                                                  if (self != nullptr)
                                                      self->finish (*job);
                                              });
    if (! started)
    {
        processor.hideSpinner();
        processor.alert (SampleTools::busyTitle, SampleTools::busyMessage);
    }
}

void ProjectExport::writeFiles (Job& job, Context& context, SampleLoader& loader)
{
    const auto shouldStop = [&loader] { return loader.shouldStop(); };
    const juce::File subfolders[] = { platform::childFile (job.folder, "loops"), platform::childFile (job.folder, "one-shots") };
    for (const auto& f : subfolders)
        f.createDirectory();
    juce::AudioFormatManager formats; // the loader's own belongs to its loads
    registerAudioFormats (formats);

    for (int n = 1; n <= LaunchpadData::numBoxes; ++n)
    {
        if (shouldStop())
        {
            job.stopped = true;
            return;
        }
        auto* found = LaunchpadData::findBox (job.document, n);
        auto* box = found != nullptr ? found->getDynamicObject() : nullptr;
        if (box == nullptr)
            continue;
        const int type = box->getProperty (IDs::type);
        const auto path = box->getProperty (IDs::filePath).toString();
        if ((type != (int) LaunchpadData::BoxType::sample && type != (int) LaunchpadData::BoxType::loop) || path.isEmpty())
            continue;

        // A box with a file but no audio keeps its path in the exported project; the summary says
        // which boxes those are and why, so that a missing sound is not found only on the next machine.
        const auto sourceName = path.replaceCharacter ('\\', '/').fromLastOccurrenceOf ("/", false, false);
        const auto leaveOut = [&] (const juce::String& why) { job.leftOut.add (sourceName + " (box " + juce::String (n) + "): " + why); };
        if ((bool) box->getProperty (IDs::error))
        {
            leaveOut ("its file failed to load");
            continue;
        }
        // What the box's voice plays, as it is now. The store may grow (and move its entries) while
        // this job runs, through the media explorer's preview, so the audio itself is only read under
        // the lock, a piece at a time, from the entry of the same file and conversion.
        int index = -1, channels = 0, length = 0;
        double rate = 0.0;
        juce::String storedPath, storedHash;
        {
            const juce::ScopedLock sl (context.sampleLock);
            index = context.hasSampleVoice (n) ? context.getSampleVoice (n).bufferIndex : -1;
            if (juce::isPositiveAndBelow (index, (int) context.sampleStore.size()))
            {
                const auto& b = context.sampleStore[(size_t) index];
                channels = b.audio.getNumChannels();
                length = juce::jmin ((int) b.length, b.audio.getNumSamples());
                rate = b.sampleRate;
                storedPath = b.filePath;
                storedHash = b.conversionHash;
            }
        }
        if (length <= 0 || channels <= 0)
        {
            leaveOut ("no audio is loaded");
            continue;
        }

        const bool isLoop = type == (int) LaunchpadData::BoxType::loop;
        const auto& subfolder = subfolders[isLoop ? 0 : 1];
        const auto base = baseNameOf (path);
        auto name = base;
        auto target = platform::childFile (subfolder, name + ".wav");
        for (int counter = 2; target.exists(); ++counter)
        {
            name = base + "_" + juce::String (counter);
            target = platform::childFile (subfolder, name + ".wav");
        }

        // Nothing the export writes may land outside the chosen folder, whatever the names hold.
        if (target == juce::File() || subfolder.getParentDirectory() != job.folder || job.folder.getParentDirectory() != job.chosenFolder)
        {
            ++job.errors;
            job.failures.add (subfolder.getFileName() + "/" + name + ".wav: it would not be inside the chosen folder");
            continue;
        }
        juce::AudioBuffer<float> piece (channels, juce::jmin (RenderedAudio::pieceFrames, length));
        const auto readPiece = [&] (int offset, int frames) -> RenderedAudio::Piece
        {
            const juce::ScopedLock sl (context.sampleLock);
            if (! juce::isPositiveAndBelow (index, (int) context.sampleStore.size()))
                return {};
            const auto& b = context.sampleStore[(size_t) index];
            if (b.filePath != storedPath || b.conversionHash != storedHash || b.audio.getNumChannels() != channels
                || b.audio.getNumSamples() < offset + frames)
                return {};
            for (int ch = 0; ch < channels; ++ch)
                piece.copyFrom (ch, 0, b.audio.getReadPointer (ch, offset), frames, job.gain);
            return { &piece, 0 };
        };
        if (const auto error = writeWavFile (channels, length, rate, target, readPiece, shouldStop); error.isNotEmpty())
        {
            if (shouldStop())
            {
                job.stopped = true;
                return;
            }
            ++job.errors;
            job.failures.add (subfolder.getFileName() + "/" + target.getFileName() + ": " + error);
            continue;
        }

        // The store's hash names the conversion its audio went through: only when it is the one
        // the box asks for is the audio known to carry it.
        if (storedHash == getConversionHash (storedPath, juce::var (box)))
            describeWrittenAudio (*box);
        writeSampleMetadata (target, juce::var (box), isLoop, formats, shouldStop); // a file without metadata still counts
        box->setProperty (IDs::filePath, subfolder.getFileName() + "\\" + name + ".wav");
        ++job.written;
    }
}

void ProjectExport::finish (Job& job)
{
    auto& context = processor.getContext();
    const auto& settings = context.settings;
    const auto& folder = job.folder;
    juce::Result saved = juce::Result::fail ("the export was stopped before it ended");
    if (! job.stopped)
    {
        // The level is in the files now.
        auto& exportedSettings = job.exportedSettings;
        exportedSettings.setProperty (IDs::sampleOverallVol, 100, nullptr);
        exportedSettings.setProperty (IDs::docFolder, folder.getFullPathName(), nullptr);
        exportedSettings.setProperty (IDs::relativePaths, true, nullptr);
        LaunchpadData::makeFilePathsRelative (job.document, folder.getFullPathName());

        const auto text = processor.makeStateText (job.document, exportedSettings, true);
        const auto projectFile = platform::childFile (folder, job.safeName + projectExtensionOf (settings));
        saved = projectFile != juce::File() && folder.getParentDirectory() == job.chosenFolder
                    ? ProjectArchive::writeProjectFile (projectFile, ProjectArchive::makeEntryText (text, context.signingKey))
                    : juce::Result::fail ("it would not be inside the chosen folder");
    }

    processor.hideSpinner();

    juce::String message = "Exported " + juce::String (job.written) + " file(s)";
    if (job.errors > 0)
        message << " with " << job.errors << " error(s)";
    message << " to:\n" << folder.getFullPathName();
    if (job.folderMade.failed())
        message << "\n\nThe folder could not be created: " << job.folderMade.getErrorMessage();
    appendList (message, "Not written:", job.failures);
    appendList (message, "Left out:", job.leftOut);
    if (safeFileNameShortens (job.projectName))
        message << "\n\n" << nameShortenedNote;
    if (saved.failed())
        message << "\n\nThe project file was not written: " << saved.getErrorMessage();
    processor.alert (summaryTitle, message);
}
