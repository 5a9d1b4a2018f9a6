#pragma once

#include <juce_core/juce_core.h>

class Context;
class KrAudioProcessor;
class SampleLoader;

// The export command: the project with its audio, collected in one folder that can move to another
// machine. Inside the chosen folder a folder named after the project holds "loops" and "one-shots"
// with one 24-bit WAV file per loaded loop or sample box (the audio as the program holds it, so
// already converted, at the master level; the box's description in its metadata), and the project
// file, whose boxes point to those files by paths relative to it.
//
// The exported project is built from a copy of the document and the settings: the live project,
// its master level and the audio thread's mirrors are only read. Called on the message thread; the
// audio files are written by the sample loader as a job of its own, under the spinner, and the
// project file and the summary follow on the message thread once that job ended.
class ProjectExport
{
public:
    explicit ProjectExport (KrAudioProcessor& processor);
    ~ProjectExport();

    // The command: asks for the folder ("Choose export folder", starting in docFolder) through
    // platform::launchFileChooser.
    void exportProject();
    // The chooser's answer (an empty File when cancelled).
    void exportProjectToFolder (const juce::String& projectName, const juce::File& chosenFolder);

    static constexpr const char* chooserTitle = "Choose export folder";
    static constexpr const char* summaryTitle = "Export Complete";

private:
    struct Job;
    // The loader's part: every box's WAV file and metadata, into job (loader thread).
    static void writeFiles (Job& job, Context& context, SampleLoader& loader);
    // The project file and the summary (message thread).
    void finish (Job& job);

    KrAudioProcessor& processor;

    JUCE_DECLARE_WEAK_REFERENCEABLE (ProjectExport)
    JUCE_DECLARE_NON_COPYABLE (ProjectExport)
};
