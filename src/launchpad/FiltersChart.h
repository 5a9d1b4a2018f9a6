#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_gui_basics/juce_gui_basics.h>
#include <vector>

class KrAudioProcessor;

// The small chart beside a box editor's filter knobs. Over a logarithmic axis from 20 Hz (left edge)
// to 20 kHz (right edge), one decade per third of the width, it shades the band the box's low-pass
// and high-pass filters let through and draws the magnitude spectrum of the start of the box's sample.
//
// Message thread only. The spectrum is computed when a box is shown or rebuilt, never while painting.
class FiltersChart : public juce::Component
{
public:
    // Which band is shaded.
    enum Mode
    {
        nothing = 0,
        lowPassOnly = 1,     // 20 Hz up to the low-pass cut-off
        highPassOnly = 2,    // the high-pass cut-off up to 20 kHz
        bandPass = 3,        // both, high-pass below low-pass: the band between them
        bandStop = 4         // both, high-pass above low-pass: below the low-pass and above the high-pass
    };

    static constexpr float minHz = 20.0f;
    static constexpr float maxHz = 20000.0f;

    // The processor gives the current theme; without one the registry's current theme is read.
    explicit FiltersChart (KrAudioProcessor* processor);

    void setLowPass (int hz);   // also marks the low-pass in use
    void setHighPass (int hz);  // also marks the high-pass in use
    void setLowPassOn (bool on);
    void setHighPassOn (bool on);

    // The magnitude spectrum of the first 512 or 1024 frames (1024 from 2048 frames on), averaged over
    // the channels and scaled so its peak is 1. Fewer than 1024 frames leave no spectrum. Only the
    // bins from 0 Hz up to just below half the sample rate are kept, each at its real frequency.
    void setSpectrum (const juce::AudioBuffer<float>& audio, double sampleRate = 44100.0);
    void clearSpectrum();

    void updateMode();

    // x of a frequency for the current width; negative below 20 Hz.
    float xOf (float hz) const;

    int getLowPassHz() const { return lowPassHz; }
    int getHighPassHz() const { return highPassHz; }
    bool isLowPassOn() const { return lowPassOn; }
    bool isHighPassOn() const { return highPassOn; }
    int getMode() const { return mode; }
    bool hasSpectrumLine() const { return hasSpectrum; }
    const std::vector<float>& getSpectrum() const { return spectrum; }
    float getBinHz() const { return binHz; }
    const std::vector<float>& getGridX() const { return gridX; }

    void resized() override;
    void paint (juce::Graphics& g) override;

private:
    void updateGridLines();

    KrAudioProcessor* processor = nullptr;
    int lowPassHz = 600;
    int highPassHz = 3000;
    bool lowPassOn = false;
    bool highPassOn = false;
    float chartWidth = 100.0f, chartHeight = 100.0f;
    std::vector<float> gridX;
    int mode = nothing;
    bool hasSpectrum = false;
    std::vector<float> spectrum; // bin magnitudes 0..1, bin i at i * binHz
    float binHz = 0.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FiltersChart)
};
