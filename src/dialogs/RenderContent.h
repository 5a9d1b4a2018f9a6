#pragma once

#include "tqgui/components/Button.h"
#include "tqgui/components/Select.h"
#include <juce_data_structures/juce_data_structures.h>
#include <functional>

class KrAudioProcessor;

// The render dialog's content: the output format, the MP3 bit rate (shown only for MP3) and the
// sample rate the render will use. Render remembers the choice in the settings ("renderFormat",
// "renderBitrate") and hands it on; Cancel forgets it. Message thread only.
class RenderContent : public juce::Component
{
public:
    explicit RenderContent (KrAudioProcessor& processor);
    ~RenderContent() override;

    enum Format { wav = 1, aif = 2, mp3 = 3 };

    std::function<void (juce::String format, int bitrate)> onRender;
    std::function<void()> onCancel;

    // What the host does at every opening: the format items anew, the stored choice selected
    // (WAV and 256 kbps when none is stored) and the sample rate text from the device's rate.
    void prepare (double sampleRate);

    // "WAV", "AIF" or "MP3" (any id other than WAV's and AIF's).
    static juce::String formatText (int formatId);
    // The rate in kHz with one decimal: 44100 gives "44.1 kHz".
    static juce::String sampleRateLabel (double sampleRate);

    void paint (juce::Graphics&) override;
    void resized() override;

    tq::Select formatSelect { tq::Theme::selectDefault };
    tq::Select bitrateSelect { tq::Theme::selectDefault };
    tq::Button cancelButton { 0 };
    tq::Button renderButton { 1 };

    int format = wav;
    int bitrate = 128;
    juce::String sampleRateText;

private:
    void initFormatCombo();
    void initBitrateCombo();
    void initActionButtons();
    void renderClicked();

    juce::ValueTree& settings;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RenderContent)
};
