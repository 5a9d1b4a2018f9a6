#include "launchpad/FiltersChart.h"

#include "engine/KrAudioProcessor.h"
#include "tqgui/themes/Themes.h"
#include "widgets/Shapes.h"

#include <juce_dsp/juce_dsp.h>
#include <cmath>

namespace
{
// Theme colour positions of the chart.
constexpr int chartBackground = 39;
constexpr int chartBorder = 40;
constexpr int spectrumLine = 41;
constexpr int passBand = 42;

constexpr float cornerRadius = 8.0f;
constexpr int minSpectrumFrames = 1024;
} // namespace

FiltersChart::FiltersChart (KrAudioProcessor* p) : processor (p)
{
    updateGridLines();
}

void FiltersChart::setLowPass (int hz)
{
    lowPassHz = hz;
    lowPassOn = true;
    updateMode();
    repaint();
}

void FiltersChart::setHighPass (int hz)
{
    highPassHz = hz;
    highPassOn = true;
    updateMode();
    repaint();
}

void FiltersChart::setLowPassOn (bool on)
{
    lowPassOn = on;
    updateMode();
    repaint();
}

void FiltersChart::setHighPassOn (bool on)
{
    highPassOn = on;
    updateMode();
    repaint();
}

void FiltersChart::updateMode()
{
    if (! lowPassOn)
        mode = highPassOn ? highPassOnly : nothing;
    else if (! highPassOn)
        mode = lowPassOnly;
    else if (highPassHz == lowPassHz)
        mode = nothing;
    else
        mode = highPassHz < lowPassHz ? bandPass : bandStop;
}

void FiltersChart::setSpectrum (const juce::AudioBuffer<float>& audio, double sampleRate)
{
    const auto frames = audio.getNumSamples();
    const auto channels = audio.getNumChannels();
    if (frames < minSpectrumFrames || channels < 1 || ! (sampleRate > 0.0))
    {
        clearSpectrum();
        return;
    }

    // The transform reads only its own size of frames, so the window spans exactly those and only
    // they are copied: a 30-second sample costs the same as a short one.
    const int order = frames < 2 * minSpectrumFrames ? 9 : 10;
    const int size = 1 << order;
    juce::dsp::FFT fft (order);
    juce::dsp::WindowingFunction<float> window ((size_t) size, juce::dsp::WindowingFunction<float>::hann, true);

    // Bins 0 .. size/2 - 1: from 0 Hz up to just below the Nyquist frequency; the upper half of a
    // real transform mirrors these and is not drawn.
    const int bins = size / 2;
    std::vector<float> result ((size_t) bins, 0.0f);
    std::vector<float> work ((size_t) size * 2);

    for (int ch = 0; ch < channels; ++ch)
    {
        std::fill (work.begin(), work.end(), 0.0f);
        std::copy_n (audio.getReadPointer (ch), size, work.begin());
        window.multiplyWithWindowingTable (work.data(), (size_t) size);
        fft.performFrequencyOnlyForwardTransform (work.data(), true);
        for (int k = 0; k < bins; ++k)
            result[(size_t) k] += work[(size_t) k] / (float) channels;
    }

    const auto peak = *std::max_element (result.begin(), result.end());
    if (peak > 0.0f)
        for (auto& v : result)
            v /= peak;

    spectrum = std::move (result);
    binHz = (float) (sampleRate / size);
    hasSpectrum = true;
    repaint();
}

void FiltersChart::clearSpectrum()
{
    hasSpectrum = false;
    repaint();
}

float FiltersChart::xOf (float hz) const
{
    // A damaged frequency (zero, negative, not a number) sits at the chart's left end instead of
    // turning the band's outline into NaN.
    if (! (hz > minHz))
        return 0.0f;
    return std::log10 (hz / minHz) * chartWidth / 3.0f;
}

void FiltersChart::resized()
{
    chartWidth = (float) getWidth();
    chartHeight = (float) getHeight();
    updateGridLines();
}

void FiltersChart::updateGridLines()
{
    // Lines at 20 * 10^i * (1 + 0.9 j) Hz; each decade boundary appears twice, as the end of one
    // decade and the start of the next.
    gridX.clear();
    const auto third = chartWidth / 3.0f;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j <= 10; ++j)
            gridX.push_back (std::log10 (0.9f * (float) j + 1.0f) * third + (float) i * third);
}

void FiltersChart::paint (juce::Graphics& g)
{
    const auto& theme = processor != nullptr && processor->currentTheme != nullptr ? *processor->currentTheme
                                                                                   : *tq::Themes::getInstance().theme;
    g.fillAll (theme.colors[chartBackground]);

    g.setColour (theme.colors[chartBorder]);
    g.drawRect (juce::Rectangle<float> (0.0f, 0.0f, chartWidth, chartHeight), 1.0f);
    for (auto x : gridX)
        g.drawLine (x, 1.0f, x, chartHeight - 1.0f);

    g.setColour (theme.colors[passBand]);
    const auto lowX = juce::jlimit (0.0f, chartWidth, xOf ((float) lowPassHz));
    const auto highX = juce::jlimit (0.0f, chartWidth, xOf ((float) highPassHz));
    // A corner never rounds wider than its band, so a narrow band stays one piece.
    const auto radius = [] (float width) { return juce::jmin (width, cornerRadius); };
    const auto below = [&] { Shapes::fillRoundedRectCorners (g, 0.0f, 0.0f, lowX, chartHeight, radius (lowX), false, true, false, false); };
    const auto above = [&] {
        const auto width = juce::jmax (0.0f, chartWidth - highX);
        Shapes::fillRoundedRectCorners (g, highX, 0.0f, width, chartHeight, radius (width), true, false, false, false);
    };
    switch (mode)
    {
        case lowPassOnly: below(); break;
        case highPassOnly: above(); break;
        case bandStop: below(); above(); break;
        case bandPass:
        {
            const auto width = lowX - highX;
            Shapes::fillRoundedRectCorners (g, highX, 0.0f, width, chartHeight, radius (width),
                                            true, true, false, false);
            break;
        }
        default: break;
    }

    if (! hasSpectrum || spectrum.empty())
        return;

    juce::Path line;
    for (size_t i = 0; i < spectrum.size(); ++i)
    {
        const auto x = i == 0 ? 0.0f : juce::jmax (0.0f, xOf ((float) i * binHz));
        const auto y = chartHeight - chartHeight * spectrum[i];
        if (i == 0)
            line.startNewSubPath (x, y);
        else
            line.lineTo (x, y);
    }
    line.lineTo (chartWidth, chartHeight);
    g.setColour (theme.colors[spectrumLine].withMultipliedAlpha (0.5f));
    g.strokePath (line, juce::PathStrokeType (1.5f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
}
