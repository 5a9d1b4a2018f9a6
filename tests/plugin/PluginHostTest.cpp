#include <csignal>
// Loads the built VST3 bundle through JUCE's own VST3 hosting classes and checks what a host sees.
#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

namespace
{
juce::File bundleFolder()
{
    // The binary sits in Velbrook.vst3/Contents/<arch>-linux/.
    return juce::File (VELBROOK_VST3_BINARY).getParentDirectory().getParentDirectory().getParentDirectory();
}

struct Host
{
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> types;

    Host() { format.findAllTypesForFile (types, bundleFolder().getFullPathName()); }

    std::unique_ptr<juce::AudioPluginInstance> create (double rate, int block)
    {
        if (types.isEmpty())
            return nullptr;
        juce::String error;
        auto instance = format.createInstanceFromDescription (*types[0], rate, block, error);
        EXPECT_TRUE (error.isEmpty()) << error;
        return instance;
    }
};

bool processBlocks (juce::AudioPluginInstance& p, double rate, int block, int count)
{
    p.setRateAndBufferSizeDetails (rate, block);
    p.prepareToPlay (rate, block);
    juce::AudioBuffer<float> buffer (juce::jmax (p.getTotalNumInputChannels(), p.getTotalNumOutputChannels()), block);
    juce::MidiBuffer midi;
    bool finite = true;
    for (int n = 0; n < count; ++n)
    {
        buffer.clear();
        midi.clear();
        if (n == 0)
            midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0);
        p.processBlock (buffer, midi);
        for (int c = 0; c < buffer.getNumChannels(); ++c)
            for (int i = 0; i < block; ++i)
                finite = finite && std::isfinite (buffer.getSample (c, i));
    }
    p.releaseResources();
    return finite;
}
} // namespace

TEST (PluginHost, BundleDescribesOneInstrumentClass)
{
    Host host;
    ASSERT_TRUE (bundleFolder().isDirectory()) << bundleFolder().getFullPathName();
    ASSERT_EQ (host.types.size(), 1);
    const auto& d = *host.types[0];
    EXPECT_EQ (d.name, "Velbrook");
    EXPECT_EQ (d.version, "1.2.0");
    EXPECT_EQ (d.category, "Instrument|Generator|Sampler|Synth");
    EXPECT_TRUE (d.isInstrument);
    EXPECT_EQ (d.pluginFormatName, "VST3");
    EXPECT_EQ (d.numInputChannels, 0);
    EXPECT_EQ (d.numOutputChannels, 32);
}

TEST (PluginHost, BusesMidiParameterAndProgram)
{
    Host host;
    auto p = host.create (44100.0, 512);
    ASSERT_NE (p, nullptr);

    EXPECT_EQ (p->getBusCount (true), 0);
    ASSERT_EQ (p->getBusCount (false), 16);
    for (int i = 0; i < 16; ++i)
    {
        auto* bus = p->getBus (false, i);
        ASSERT_NE (bus, nullptr);
        EXPECT_EQ (bus->getName(), "Output " + juce::String (i + 1));
        EXPECT_EQ (bus->getDefaultLayout(), juce::AudioChannelSet::stereo()) << i;
    }
    EXPECT_TRUE (p->getBus (false, 0)->isEnabled());
    EXPECT_EQ (p->getMainBusNumOutputChannels(), 2);

    EXPECT_TRUE (p->acceptsMidi());
    EXPECT_TRUE (p->producesMidi());
    EXPECT_EQ (p->getTailLengthSeconds(), 0.0);

    const auto& params = p->getParameters();
    ASSERT_EQ (params.size(), 1);
    EXPECT_EQ (params[0]->getName (64), "Bypass");

    // JUCE's VST3 wrapper publishes a program list only for two or more programs: a host sees either
    // no list or our one program, and a listed program always has a name.
    EXPECT_LE (p->getNumPrograms(), 1);
    for (int i = 0; i < p->getNumPrograms(); ++i)
        EXPECT_TRUE (p->getProgramName (i).isNotEmpty());
}

TEST (PluginHost, ProcessesFiniteAudioAtCommonRates)
{
    Host host;
    for (double rate : { 44100.0, 48000.0 })
    {
        auto p = host.create (rate, 512);
        ASSERT_NE (p, nullptr);
        p->enableAllBuses();
        EXPECT_TRUE (processBlocks (*p, rate, 512, 100)) << rate;
    }
}

TEST (PluginHost, StateRoundTripsThroughAFreshInstance)
{
    Host host;
    auto first = host.create (44100.0, 512);
    ASSERT_NE (first, nullptr);
    processBlocks (*first, 44100.0, 512, 4);
    juce::MemoryBlock saved;
    first->getStateInformation (saved);

    auto second = host.create (44100.0, 512);
    ASSERT_NE (second, nullptr);
    second->setStateInformation (saved.getData(), (int) saved.getSize());
    juce::MemoryBlock again;
    second->getStateInformation (again);
    EXPECT_EQ (saved, again);
}

int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);
    std::signal (SIGPIPE, SIG_IGN); // as hosts do: a closed pipe or socket is an error, not a kill
    juce::ScopedJuceInitialiser_GUI juce;
    return RUN_ALL_TESTS();
}
