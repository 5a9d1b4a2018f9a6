/*
 * Checks the filter chart in isolation: its time text, the mode it derives from two cut-offs, its
 * logarithmic axis, its spectrum and its painted pixels. Tests build charts on a null pointer, so
 * state comes from the setters alone, and feed synthetic sines whose peak position is known in
 * advance. The numeric tests read getters. The shading test instead renders snapshots and compares
 * single pixels with theme colours, repeating one sequence of setter calls per theme, in which
 * later steps rely on cut-offs left by earlier ones.
 */
#include "common/GuiHarness.h"
#include "launchpad/FiltersChart.h"
#include "launchpad/TimeText.h"
#include "tqgui/themes/Themes.h"
#include <gtest/gtest.h>
#include <cmath>

namespace
{
// Every channel carries the same sine at half amplitude. The phase is computed from the frame
// index in double precision, so it does not accumulate error over long buffers.
juce::AudioBuffer<float> sineBuffer (int channels, int frames, double hz, double sampleRate)
{
    juce::AudioBuffer<float> audio (channels, frames);
    for (int ch = 0; ch < channels; ++ch)
        for (int i = 0; i < frames; ++i)
            audio.setSample (ch, i, 0.5f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * hz * i / sampleRate));
    return audio;
}

// The frequency of the spectrum's strongest bin.
float peakHz (const FiltersChart& chart)
{
    // The result is a whole multiple of the bin width, which is why callers allow one bin of
    // error. Equal maxima give the lowest bin.
    const auto& s = chart.getSpectrum();
    return (float) std::distance (s.begin(), std::max_element (s.begin(), s.end())) * chart.getBinHz();
}

// Looked up at each call, so call it after selecting a theme; a reference taken earlier may belong
// to the previous one.
const tq::Theme& currentTheme() { return *tq::Themes::getInstance().theme; }
} // namespace

TEST (FormatTime, MinutesAndHundredths)
{
    // Rounding to hundredths happens before the split into minutes: 59.999 carries to 01:00.00.
    // Minutes run past 59 instead of turning into hours (3725.5 s is 62 min 5.5 s), and negative
    // or NaN input reads as zero.
    const struct { double seconds; const char* text; } cases[] = {
        { 0.0, "00:00.00" },  { 5.5, "00:05.50" },     { 75.25, "01:15.25" }, { 600.0, "10:00.00" },
        { 9.999, "00:10.00" }, { 59.999, "01:00.00" }, { 3725.5, "62:05.50" }, { 0.004, "00:00.00" },
        { -3.0, "00:00.00" }, { std::nan (""), "00:00.00" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (formatTime (c.seconds), juce::String (c.text)) << c.seconds;
}

TEST (FiltersChart, ModeFollowsTheFilters)
{
    // With both filters on, their order decides: low-pass 5000 above high-pass 200 overlaps into a
    // band pass, while 600 below 3000 leaves a gap, a band stop.
    const struct { bool lpOn; int lp; bool hpOn; int hp; int mode; } cases[] = {
        { false, 600, false, 3000, FiltersChart::nothing },
        { true, 640, false, 3000, FiltersChart::lowPassOnly },
        { false, 640, true, 3000, FiltersChart::highPassOnly },
        { true, 5000, true, 200, FiltersChart::bandPass },
        { true, 600, true, 3000, FiltersChart::bandStop },
        { true, 1000, true, 1000, FiltersChart::nothing },
    };
    for (const auto& c : cases)
    {
        FiltersChart chart (nullptr);
        chart.setLowPass (c.lp);
        chart.setHighPass (c.hp);
        // The switches come after the frequencies because setting the high-pass frequency is
        // enough to turn that filter on, as the shading test relies on.
        chart.setLowPassOn (c.lpOn);
        chart.setHighPassOn (c.hpOn);
        EXPECT_EQ (chart.getMode(), c.mode) << c.lpOn << " " << c.lp << " " << c.hpOn << " " << c.hp;
    }

    // Switching a filter off keeps its frequency for when it comes back.
    FiltersChart chart (nullptr);
    chart.setLowPass (900);
    chart.setLowPassOn (false);
    chart.setLowPassOn (true);
    EXPECT_EQ (chart.getLowPassHz(), 900);
    EXPECT_EQ (chart.getMode(), FiltersChart::lowPassOnly);
}

TEST (FiltersChart, AxisAndGridFollowTheWidth)
{
    FiltersChart chart (nullptr);
    chart.setSize (300, 60);
    // Three decades, 20 Hz to 20 kHz, share the width equally: x = width * log10 (hz / 20) / 3, so
    // 200 Hz falls at 300 / 3 = 100.
    EXPECT_NEAR (chart.xOf (20.0f), 0.0f, 1e-4f);
    EXPECT_NEAR (chart.xOf (200.0f), 100.0f, 1e-3f);
    EXPECT_NEAR (chart.xOf (20000.0f), 300.0f, 1e-3f);
    EXPECT_NEAR (chart.xOf (640.0f) / 300.0f, std::log10 (32.0f) / 3.0f, 1e-5f);

    // Three decades of 11 lines each, both ends included. Within a decade the steps are linear in
    // Hz: 20 to 200 goes by 18, so the second line is at 38 Hz.
    ASSERT_EQ (chart.getGridX().size(), 33u);
    EXPECT_NEAR (chart.getGridX()[10], 100.0f, 1e-3f); // 200 Hz closes the first decade ...
    EXPECT_NEAR (chart.getGridX()[11], 100.0f, 1e-3f); // ... and opens the second
    EXPECT_NEAR (chart.getGridX()[1], chart.xOf (38.0f), 1e-3f);

    // A resize must recompute the stored grid positions, not just the axis mapping.
    chart.setSize (150, 60);
    EXPECT_NEAR (chart.getGridX()[10], 50.0f, 1e-3f);
    EXPECT_NEAR (chart.getGridX().back(), 150.0f, 1e-3f);
}

TEST (FiltersChart, SpectrumPeaksAtTheToneAtTheRealSampleRate)
{
    // 1 kHz at 48 kHz: read as 44.1 kHz audio the peak would sit near 919 Hz.
    FiltersChart chart (nullptr);
    chart.setSpectrum (sineBuffer (2, 48000, 1000.0, 48000.0), 48000.0);
    ASSERT_TRUE (chart.hasSpectrumLine());
    EXPECT_EQ (chart.getSpectrum().size(), 512u);
    EXPECT_NEAR (chart.getBinHz(), 48000.0f / 1024.0f, 1e-3f);
    // Bins are 46.875 Hz wide, so 1 kHz falls at 21.3 and the peak reads about 984 Hz.
    EXPECT_NEAR (peakHz (chart), 1000.0f, chart.getBinHz());
    // The sine peaks at 0.5, so a maximum of 1 shows that the spectrum is scaled to its own
    // strongest bin.
    EXPECT_FLOAT_EQ (*std::max_element (chart.getSpectrum().begin(), chart.getSpectrum().end()), 1.0f);

    // The window spans the frames the transform reads: a tone between bins leaks little far from
    // its peak, however long the buffer.
    chart.setSpectrum (sineBuffer (1, 1500000, 1010.0, 44100.0), 44100.0);
    // 1010 Hz lies at bin 23.45, nearly halfway between two, where leakage is worst. Rounding
    // undoes the float error of multiplying and dividing by the bin width.
    const auto peakBin = (size_t) std::lround (peakHz (chart) / chart.getBinHz());
    EXPECT_LT (chart.getSpectrum()[peakBin + 40], 1e-3f);
    EXPECT_LT (chart.getSpectrum()[peakBin + 100], 1e-3f);
}

TEST (FiltersChart, ShortBuffersUseTheSmallTransformWithoutMirroredBins)
{
    FiltersChart chart (nullptr);
    chart.setSpectrum (sineBuffer (1, 1500, 5000.0, 44100.0), 44100.0);
    ASSERT_TRUE (chart.hasSpectrumLine());
    // 512-point transform: 256 bins from 0 Hz up to below 22.05 kHz, and one peak only.
    ASSERT_EQ (chart.getSpectrum().size(), 256u);
    // The last bin is 255 * 86.13 = 21964 Hz. A real signal's upper half mirrors the lower, so
    // keeping it would show a second peak.
    EXPECT_LT ((float) (chart.getSpectrum().size() - 1) * chart.getBinHz(), 22050.0f);
    EXPECT_NEAR (peakHz (chart), 5000.0f, chart.getBinHz());

    // Too few frames must also drop the line left by the previous buffer.
    chart.setSpectrum (sineBuffer (1, 1023, 5000.0, 44100.0), 44100.0);
    EXPECT_FALSE (chart.hasSpectrumLine());

    juce::AudioBuffer<float> silence (2, 4096);
    silence.clear();
    chart.setSpectrum (silence, 44100.0); // no division by zero
    // Silence still counts as a spectrum: a flat line at zero. A NaN from scaling by a zero peak
    // would fail the comparison below.
    ASSERT_TRUE (chart.hasSpectrumLine());
    for (auto v : chart.getSpectrum())
        EXPECT_EQ (v, 0.0f);
}

TEST (FiltersChart, ShadesThePassBandInBothThemes)
{
    vbtest::ThemeScope scope;
    for (const auto& themeName : vbtest::themeNames())
    {
        scope.select (themeName);
        const auto& theme = currentTheme();
        const auto background = theme.colors[39];
        const auto shaded = background.overlaidWith (theme.colors[42]);

        // One chart per theme, changed step by step: the low-pass stays at 600 from the second
        // step until the last block.
        FiltersChart chart (nullptr);
        chart.setBounds (0, 0, 300, 60);

        // Low-pass at 640 Hz: the left half (log10 (32) / 3 = 0.502 of the width) is shaded.
        chart.setLowPass (640);
        // The edge is near x = 150.5, so probes ten pixels to either side stay clear of its
        // blended pixels.
        auto image = vbtest::saveSnapshot (chart, "launchpad", "filters-chart-lowpass-" + themeName);
        EXPECT_TRUE (vbtest::nearColour (image.getPixelAt (140, 40), shaded)) << vbtest::colourAt (image, 140, 40);
        EXPECT_TRUE (vbtest::nearColour (image.getPixelAt (160, 40), background)) << vbtest::colourAt (image, 160, 40);

        // High-pass 3000 above low-pass 600: two separate regions.
        chart.setLowPass (600);
        chart.setHighPass (3000);
        image = vbtest::saveSnapshot (chart, "launchpad", "filters-chart-bandstop-" + themeName);
        // The cut-offs fall near x = 148 and 218, so the probe at 182 sits in the middle of the
        // gap.
        const auto midX = (int) ((chart.xOf (600.0f) + chart.xOf (3000.0f)) / 2.0f);
        EXPECT_TRUE (vbtest::nearColour (image.getPixelAt (20, 40), shaded)) << vbtest::colourAt (image, 20, 40);
        EXPECT_TRUE (vbtest::nearColour (image.getPixelAt (midX, 40), background)) << vbtest::colourAt (image, midX, 40);
        EXPECT_TRUE (vbtest::nearColour (image.getPixelAt (283, 40), shaded)) << vbtest::colourAt (image, 283, 40);

        // Equal cut-offs shade nothing; the spectrum line still draws.
        chart.setHighPass (600);
        chart.setSpectrum (sineBuffer (2, 44100, 440.0, 44100.0), 44100.0);
        image = vbtest::saveSnapshot (chart, "launchpad", "filters-chart-spectrum-" + themeName);
        EXPECT_TRUE (vbtest::nearColour (image.getPixelAt (20, 40), background)) << vbtest::colourAt (image, 20, 40);
        const auto toneX = (int) std::lround (chart.xOf (440.0f));
        bool lineNearTop = false;
        // The tone's x is about 134 but its bin centre, 431 Hz, is about 133, so a few columns are
        // searched. The tight tolerance lets a faint, antialiased stroke count as drawn.
        for (int y = 0; y < 8; ++y)
            for (int dx = -2; dx <= 2; ++dx)
                lineNearTop = lineNearTop || ! vbtest::nearColour (image.getPixelAt (toneX + dx, y), background, 6);
        EXPECT_TRUE (lineNearTop) << "the 440 Hz peak reaches the top of the chart";

        // The editor's own size, band pass with the spectrum, for people to look at.
        chart.setBounds (0, 0, 149, 20);
        chart.setHighPass (200);
        chart.setLowPass (5000);
        vbtest::saveSnapshot (chart, "launchpad", "filters-chart-editor-size-" + themeName, 2.0f);
    }
}
