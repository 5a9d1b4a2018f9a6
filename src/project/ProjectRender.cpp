#include "project/ProjectRender.h"
#include "engine/KrAudioProcessor.h"
#include "engine/LoopPlayerProcessor.h"
#include "model/Context.h"
#include "model/Identifiers.h"
#include "platform/ChildFile.h"
#include "platform/FileChoosers.h"
#include "project/RenderedAudioWriter.h"
#include "project/SafeFileName.h"
#include "samples/SampleLoader.h"
#include "samples/SampleTools.h"

ProjectRender::ProjectRender (KrAudioProcessor& p) : processor (p)
{
    showSaveError = [] (const juce::String& title, const juce::String& message)
    {
        juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, title, message);
    };
}

ProjectRender::~ProjectRender()
{
    masterReference.clear();
}

void ProjectRender::renderProject()
{
    auto& context = processor.getContext();
    bool anyClip = false;
    {
        const juce::ScopedLock tl (context.timelineLock);
        for (const auto& row : context.timelineRows)
        {
            for (const auto& clip : row)
                anyClip = anyClip || clip.active; // valid clips and clips marked with an error alike
            if (anyClip)
                break;
        }
    }

    if (! anyClip)
    {
        processor.alert (noContentTitle, noContentMessage);
        return;
    }

    if (processor.openRenderDialog)
    {
        juce::WeakReference<ProjectRender> self (this);
        processor.openRenderDialog ([self] (juce::String format, int bitrate)
        {
            if (self != nullptr)
                self->render (format, bitrate);
        });
    }
}

void ProjectRender::render (const juce::String& format, int bitrate)
{
    auto& context = processor.getContext();
    // A tempo conversion of all boxes keeps the output silent until it ends; the render, which
    // lets the output play again when it ends, waits for it. Boxes whose audio is still loading
    // (a project just opened) would render as silence, so the render waits for the load too.
    if (processor.isConversionRunning() || processor.getSampleLoader().busy || context.isLoadingSamples())
    {
        processor.alert (SampleTools::busyTitle, SampleTools::busyMessage);
        return;
    }
    context.audioSuspended = true; // the render itself waits until the audio thread has seen it
    processor.showSpinner ("Rendering project...", {});
    const auto projectName = context.settings.getProperty (IDs::newProjectName, "MySong").toString();

    // Leaves the live output running again when it returns.
    auto audio = processor.getLoopPlayer().getRenderRange();
    processor.hideSpinner();

    if (audio.getNumSamples() == 0)
    {
        processor.alert (emptyTitle, emptyMessage);
        context.audioSuspended = false;
        return;
    }
    saveRenderedAudio (std::move (audio), format, bitrate, projectName);
}

void ProjectRender::saveRenderedAudio (juce::AudioBuffer<float> audio, const juce::String& format, int bitrate,
                                       const juce::String& projectName)
{
    const auto proposal = RenderedAudio::proposalFor (format);
    const auto docFolder = processor.getContext().settings[IDs::docFolder].toString();
    const auto folder = juce::File::isAbsolutePath (docFolder) ? juce::File (docFolder)
                                                               : juce::File::getSpecialLocation (juce::File::userDocumentsDirectory);

    platform::FileChooserRequest request;
    request.title = chooserTitle;
    // A safe name and a fixed extension: the proposal lies directly in the folder.
    const auto proposedName = makeSafeFileName (projectName, "MySong") + proposal.extension;
    request.initialLocation = platform::childFile (folder, proposedName);
    request.filePatterns = proposal.pattern;
    request.flags = juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles
                    | juce::FileBrowserComponent::warnAboutOverwriting;

    // Shared, so that the chooser's callback does not copy the whole render around.
    auto shared = std::make_shared<juce::AudioBuffer<float>> (std::move (audio));
    juce::WeakReference<ProjectRender> self (this);
    // Said once the file is written under the shortened name, not when the user typed another.
    const auto shortenedName = safeFileNameShortens (projectName) ? proposedName : juce::String();
    platform::launchFileChooser (request, [self, shared, bitrate, shortenedName] (const juce::Array<juce::File>& chosen)
    {
        if (self == nullptr)
            return;
        const auto file = chosen.isEmpty() ? juce::File() : chosen.getFirst();
        if (self->writeRenderedFile (file, *shared, bitrate) && shortenedName.isNotEmpty() && file.getFileName() == shortenedName)
            self->processor.alert (emptyTitle, nameShortenedNote + " The audio was saved as:\n" + file.getFullPathName());
    });
}

bool ProjectRender::writeRenderedFile (const juce::File& chosen, const juce::AudioBuffer<float>& audio, int bitrate)
{
    // The render service left the live output running; nothing here silences it again.
    if (chosen == juce::File())
        return false;

    processor.showSpinner ("Saving file...", {});
    // The proposed folder (Documents) need not exist on a new account: make it, as any write does.
    chosen.getParentDirectory().createDirectory();
    const auto error = RenderedAudio::write (audio, processor.getLoopPlayer().sampleRate, chosen, bitrate);
    processor.hideSpinner();
    if (error.isNotEmpty() && showSaveError)
        showSaveError ("Save Error", error);
    return error.isEmpty();
}
