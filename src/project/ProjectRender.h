#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_core/juce_core.h>
#include <functional>
#include <memory>

class KrAudioProcessor;

// The render command: the arrangement rendered offline into a stereo buffer at the device's rate,
// then saved where the user chooses, in the format the chosen name's extension names.
//
// Message thread only; the render blocks it while it runs (the live output is silent meanwhile).
// The processor outlives this object; callbacks that arrive after it went (the render dialog's, the
// chooser's) do nothing.
class ProjectRender
{
public:
    explicit ProjectRender (KrAudioProcessor& processor);
    ~ProjectRender();

    // The command: with at least one clip in the arrangement, opens the render dialog through the
    // processor's openRenderDialog member (nothing when it is empty: no editor); with none, says so.
    void renderProject();

    // The render dialog's callback: renders and hands the audio to the save step. `format` is
    // "WAV", "AIF" or "MP3"; `bitrate` the MP3 bit rate in kbps. Refused with "Loader busy" while
    // samples load or a tempo conversion runs.
    void render (const juce::String& format, int bitrate);

    // The save step: proposes docFolder / project name + the format's extension in a save chooser
    // (platform::launchFileChooser) that warns before overwriting, and writes the file the user chose.
    void saveRenderedAudio (juce::AudioBuffer<float> audio, const juce::String& format, int bitrate,
                            const juce::String& projectName);

    // The chooser's answer (an empty File when cancelled): writes the audio, or shows "Save Error".
    // True when the file was written.
    bool writeRenderedFile (const juce::File& chosen, const juce::AudioBuffer<float>& audio, int bitrate);

    // Shows the save step's errors: the framework's asynchronous warning box by default.
    std::function<void (const juce::String& title, const juce::String& message)> showSaveError;

    static constexpr const char* noContentTitle = "No content to render";
    static constexpr const char* noContentMessage = "Please add loops or samples to the Arrangement window to begin.";
    static constexpr const char* emptyTitle = "Render Project";
    static constexpr const char* emptyMessage = "The project is empty. Nothing to render.";
    static constexpr const char* chooserTitle = "Save Rendered Audio";

private:
    KrAudioProcessor& processor;

    JUCE_DECLARE_WEAK_REFERENCEABLE (ProjectRender)
    JUCE_DECLARE_NON_COPYABLE (ProjectRender)
};
