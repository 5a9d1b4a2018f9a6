// Loads the built VST3 bundle through JUCE's own VST3 hosting classes and checks what a host sees.
#include "HostFixtures.h"
#include <gtest/gtest.h>
#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_audio_processors/juce_audio_processors.h>
#include <atomic>
#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace
{
using vbtest::bundleFolder;
using vbtest::Host;
using vbtest::hostStateFor;
using vbtest::writeWav;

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

// The processor's own state text inside the state a VST3 host keeps: the component state, cut at
// the processor's zero byte (the wrapper appends data of its own behind it).
juce::String processorStateText (juce::AudioPluginInstance& p)
{
    juce::MemoryBlock hostState;
    p.getStateInformation (hostState);
    auto xml = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), (int) hostState.getSize());
    if (xml == nullptr || xml->getChildByName ("IComponent") == nullptr)
        return {};
    juce::MemoryBlock component;
    component.fromBase64Encoding (xml->getChildByName ("IComponent")->getAllSubText());
    return juce::String::fromUTF8 (static_cast<const char*> (component.getData()),
                                   (int) strnlen (static_cast<const char*> (component.getData()), component.getSize()));
}

// The start-up load of every box runs on the loader thread once the device is ready, and reaches
// the document through the plug-in's message thread; with projectState it ends by marking box 1,
// whose file is missing, with "error". Waits until then.
bool waitForStartupLoad (juce::AudioPluginInstance& p)
{
    const auto end = juce::Time::getMillisecondCounter() + 20000;
    while (juce::Time::getMillisecondCounter() < end)
    {
        if (processorStateText (p).contains ("&quot;error&quot;: true"))
            return true;
        juce::Thread::sleep (20);
    }
    return false;
}

// A project state: box 1 a sample box, box 70 a note box, the "Launchpad X/Pro/MK3" controller.
juce::String projectState (int launchpadType)
{
    juce::String data = "{\"pages\": [[{\"type\": 5, \"name\": \"Kick\", \"filePath\": \"/nowhere/kick.wav\", \"id\": 1, \"out\": 2}]";
    data << ", [{\"type\": 0}, {\"type\": 0}, {\"type\": 0}, {\"type\": 0}, {\"type\": 0}, {\"type\": 1, \"no\": 60, \"name\": \"Note\"}]]}";
    juce::XmlElement xml ("saveData");
    xml.setAttribute ("data", data);
    xml.setAttribute ("version", 1);
    xml.setAttribute ("launchpadType", launchpadType);
    xml.setAttribute ("bpm", 124.0);
    xml.setAttribute ("muteGroup2", 1);
    return xml.toString();
}

int runningThreads()
{
    return juce::File ("/proc/self/task").getNumberOfChildFiles (juce::File::findDirectories);
}

// Presses pad 0 of the controller (note 81) until box 1's sample sounds on output pair 2, giving the
// instance time to load its boxes; true once it did, with whether the pad lit (a note-on 81 that is
// not the controller's own press) and whether anything sounded elsewhere.
struct PadResult
{
    bool sounded = false;
    bool lit = false;
    bool strayOutput = false;
    bool finite = true; // every sample of every output
    float peak = 0.0f;  // the largest finite magnitude on any output
};

PadResult pressPadUntilItSounds (juce::AudioPluginInstance& p, int timeoutMs)
{
    PadResult result;
    const int block = 256;
    juce::AudioBuffer<float> buffer (p.getTotalNumOutputChannels(), block);
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
    while (! result.sounded && juce::Time::getMillisecondCounter() < end)
    {
        for (int b = 0; b < 8; ++b)
        {
            juce::MidiBuffer midi;
            if (b == 0)
                midi.addEvent (juce::MidiMessage::noteOn (1, 81, (juce::uint8) 100), 0);
            buffer.clear();
            p.processBlock (buffer, midi);
            result.sounded = result.sounded || buffer.getMagnitude (4, 0, block) > 0.1f;
            for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
                for (int i = 0; i < block; ++i)
                {
                    const float x = buffer.getSample (ch, i);
                    result.finite = result.finite && std::isfinite (x);
                    result.peak = std::isfinite (x) ? juce::jmax (result.peak, std::abs (x)) : result.peak;
                }
            for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
                if (ch != 4 && ch != 5)
                    result.strayOutput = result.strayOutput || buffer.getMagnitude (ch, 0, block) > 0.0f;
            for (const auto m : midi)
            {
                const auto message = m.getMessage();
                result.lit = result.lit || (message.isNoteOn() && message.getNoteNumber() == 81 && message.getVelocity() != 100);
            }
        }
        juce::Thread::sleep (20);
    }
    return result;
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

TEST (PluginHost, HostSetStateRestoresInAFreshInstance)
{
    Host host;
    auto first = host.create (44100.0, 512);
    ASSERT_NE (first, nullptr);
    const auto state = hostStateFor (projectState (3));
    first->setStateInformation (state.getData(), (int) state.getSize());
    processBlocks (*first, 44100.0, 512, 4);
    ASSERT_TRUE (waitForStartupLoad (*first));

    const auto saved = processorStateText (*first);
    auto xml = juce::parseXML (saved);
    ASSERT_NE (xml, nullptr) << saved;
    EXPECT_EQ (xml->getTagName(), "saveData");
    EXPECT_EQ (xml->getIntAttribute ("launchpadType"), 3);
    EXPECT_EQ (xml->getDoubleAttribute ("bpm"), 124.0);
    EXPECT_TRUE (xml->getBoolAttribute ("muteGroup2"));
    const auto document = juce::JSON::parse (xml->getStringAttribute ("data"));
    EXPECT_EQ (document["pages"].size(), 8); // completed by the normaliser
    EXPECT_EQ ((int) document["pages"][0][0]["type"], 5);
    EXPECT_EQ (document["pages"][0][0]["filePath"].toString(), "/nowhere/kick.wav");
    EXPECT_EQ (document["pages"][1][5]["name"].toString(), "Note");

    juce::MemoryBlock hostState;
    first->getStateInformation (hostState);
    auto second = host.create (48000.0, 256);
    ASSERT_NE (second, nullptr);
    second->setStateInformation (hostState.getData(), (int) hostState.getSize());
    ASSERT_TRUE (waitForStartupLoad (*second));
    EXPECT_EQ (processorStateText (*second), saved);

    // A damaged document with valid settings leaves the instance as it was: the settings belong to
    // the refused project and go with it.
    const auto damaged = hostStateFor ("<saveData launchpadType=\"2\" fileName=\"Other.vbk\" docFolder=\"/elsewhere\""
                                       " bpm=\"87\" relativePaths=\"1\" data=\"{not json\"/>");
    second->setStateInformation (damaged.getData(), (int) damaged.getSize());
    const auto after = juce::parseXML (processorStateText (*second));
    ASSERT_NE (after, nullptr);
    EXPECT_EQ (after->getIntAttribute ("launchpadType"), 3);
    EXPECT_EQ (after->getDoubleAttribute ("bpm"), 124.0);
    EXPECT_EQ (after->getStringAttribute ("fileName"), xml->getStringAttribute ("fileName"));
    EXPECT_EQ (after->getStringAttribute ("docFolder"), xml->getStringAttribute ("docFolder"));
    EXPECT_FALSE (after->getBoolAttribute ("relativePaths"));
    EXPECT_EQ (after->getStringAttribute ("data"), xml->getStringAttribute ("data"));
}

// A state nested hundreds of thousands of levels deep, in its document's JSON or in its XML, ran the
// host's thread out of stack in the readers; now it is refused like any damaged state.
TEST (PluginHost, StatesNestedTooDeepAreRefusedAndTheHostStaysUp)
{
    Host host;
    auto instance = host.create (44100.0, 512);
    ASSERT_NE (instance, nullptr);
    const auto state = hostStateFor (projectState (3));
    instance->setStateInformation (state.getData(), (int) state.getSize());
    processBlocks (*instance, 44100.0, 512, 4);
    ASSERT_TRUE (waitForStartupLoad (*instance));
    const auto before = juce::parseXML (processorStateText (*instance));
    ASSERT_NE (before, nullptr);

    const juce::String crafted[] = {
        "<saveData launchpadType=\"2\" data=\"" + juce::String::repeatedString ("[", 300000) + "\"/>",
        "<saveData launchpadType=\"2\">" + juce::String::repeatedString ("<a>", 300000),
    };
    for (const auto& text : crafted)
    {
        SCOPED_TRACE (text.substring (0, 40));
        const auto nested = hostStateFor (text);
        instance->setStateInformation (nested.getData(), (int) nested.getSize());
        EXPECT_TRUE (processBlocks (*instance, 44100.0, 512, 4));
        ASSERT_TRUE (waitForStartupLoad (*instance));
        const auto after = juce::parseXML (processorStateText (*instance));
        ASSERT_NE (after, nullptr);
        EXPECT_EQ (after->getIntAttribute ("launchpadType"), 3);
        EXPECT_EQ (after->getStringAttribute ("data"), before->getStringAttribute ("data"));
    }
}

TEST (PluginHost, InstancesKeepTheirOwnStateAndLeaveNothingRunning)
{
    Host host;
    {
        auto a = host.create (44100.0, 512);
        auto b = host.create (44100.0, 512);
        ASSERT_TRUE (a != nullptr && b != nullptr);
        const auto stateA = hostStateFor (projectState (3));
        const auto stateB = hostStateFor (projectState (2));
        a->setStateInformation (stateA.getData(), (int) stateA.getSize());
        b->setStateInformation (stateB.getData(), (int) stateB.getSize());
        EXPECT_EQ (juce::parseXML (processorStateText (*a))->getIntAttribute ("launchpadType"), 3);
        EXPECT_EQ (juce::parseXML (processorStateText (*b))->getIntAttribute ("launchpadType"), 2);
    }

    // As a host scanning plug-ins does: create, run, destroy, again and again.
    const int threadsBefore = runningThreads();
    for (int i = 0; i < 50; ++i)
    {
        auto p = host.create (44100.0, 256);
        ASSERT_NE (p, nullptr) << i;
        p->enableAllBuses();
        EXPECT_TRUE (processBlocks (*p, 44100.0, 256, 8)) << i;
    }
    juce::Thread::sleep (300);
    EXPECT_LE (runningThreads(), threadsBefore);
}

TEST (PluginHost, ControllerNoteOnPlaysTheHostsProjectAndASavedStateRestoresIt)
{
    const auto folder = vbtest::freshTempFolder ("velbrook-host");
    ASSERT_TRUE (folder.isDirectory());
    const auto wav = folder.getChildFile ("kick.wav");
    writeWav (wav);

    juce::XmlElement xml ("saveData");
    xml.setAttribute ("data", "{\"pages\": [[{\"type\": 5, \"name\": \"Kick\", \"id\": 1, \"out\": 2, \"color\": 5, \"filePath\": "
                                  + juce::JSON::toString (wav.getFullPathName()) + "}]]}");
    xml.setAttribute ("version", 1);
    xml.setAttribute ("launchpadType", 3);
    const auto state = hostStateFor (xml.toString());

    Host host;
    juce::MemoryBlock saved;
    {
        auto first = host.create (44100.0, 256);
        ASSERT_NE (first, nullptr);
        first->enableAllBuses();
        first->setRateAndBufferSizeDetails (44100.0, 256);
        first->prepareToPlay (44100.0, 256);
        first->setStateInformation (state.getData(), (int) state.getSize());
        const auto played = pressPadUntilItSounds (*first, 10000);
        EXPECT_TRUE (played.sounded) << "box 1 sounds on its output pair";
        EXPECT_TRUE (played.lit) << "the pad lights";
        EXPECT_FALSE (played.strayOutput);
        first->getStateInformation (saved);
        first->releaseResources();
    }

    auto second = host.create (48000.0, 256);
    ASSERT_NE (second, nullptr);
    second->enableAllBuses();
    second->setRateAndBufferSizeDetails (48000.0, 256);
    second->prepareToPlay (48000.0, 256);
    second->setStateInformation (saved.getData(), (int) saved.getSize());
    EXPECT_TRUE (pressPadUntilItSounds (*second, 10000).sounded) << "the restored box plays as before";
    second->releaseResources();
    folder.deleteRecursively();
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

namespace
{
// A prepared instance with every bus on, as a host plays it.
std::unique_ptr<juce::AudioPluginInstance> preparedInstance (Host& host, double rate)
{
    auto p = host.create (rate, 256);
    if (p == nullptr)
        return nullptr;
    p->enableAllBuses();
    p->setRateAndBufferSizeDetails (rate, 256);
    p->prepareToPlay (rate, 256);
    return p;
}

// Restores a host state into a fresh prepared instance, expects box 1 to sound when pad 0 is pressed
// (its file found), and returns the state the instance then keeps, with its processor text.
juce::MemoryBlock restorePlayAndSave (Host& host, const juce::MemoryBlock& state, double rate, juce::String& text)
{
    juce::MemoryBlock saved;
    auto p = preparedInstance (host, rate);
    EXPECT_NE (p, nullptr);
    if (p == nullptr)
        return saved;
    p->setStateInformation (state.getData(), (int) state.getSize());
    EXPECT_TRUE (pressPadUntilItSounds (*p, 10000).sounded) << "box 1 finds its file";
    p->getStateInformation (saved);
    text = processorStateText (*p);
    p->releaseResources();
    return saved;
}

juce::var documentOf (const juce::String& stateText)
{
    auto xml = juce::parseXML (stateText);
    return xml == nullptr ? juce::var() : juce::JSON::parse (xml->getStringAttribute ("data"));
}

} // namespace

// Names and paths with emoji, combining marks and CJK survive the host saving and restoring the
// state, again and again; a document that an older version wrote (characters outside the Basic
// Multilingual Plane as escaped surrogate pairs) reads correctly too.
TEST (PluginHost, UnicodeNamesAndPathsSurviveTheStateRoundTrip)
{
    const auto root = vbtest::freshTempFolder ("velbrook-unicode");
    const auto folder = root.getChildFile (juce::String::fromUTF8 ("Drums \xf0\x9f\xa5\x81 \xe9\xbc\x93 e\xcc\x81"));
    ASSERT_TRUE (folder.createDirectory());
    const auto wav = folder.getChildFile (juce::String::fromUTF8 ("Kick \xf0\xa0\x80\x8b.wav"));
    writeWav (wav);
    const auto path = wav.getFullPathName();
    const auto name = juce::String::fromUTF8 ("Kick \xf0\x9f\xa5\x81 \xe4\xb8\xad");
    const auto fileName = juce::String::fromUTF8 ("Song \xf0\x9f\x8e\xb8.vbk");

    juce::XmlElement xml ("saveData");
    xml.setAttribute ("data", "{\"pages\": [[{\"type\": 5, \"name\": \"" + name + "\", \"id\": 1, \"out\": 2, \"filePath\": \""
                                  + path + "\"}, {\"type\": 5, \"name\": " + juce::JSON::toString (name) + ", \"id\": 2, \"filePath\": "
                                  + juce::JSON::toString (path) + "}]]}");
    xml.setAttribute ("version", 1);
    xml.setAttribute ("fileName", fileName);
    xml.setAttribute ("launchpadType", 3); // pad 0 is note 81
    const auto state = hostStateFor (xml.toString());

    Host host;
    juce::String text;
    auto saved = restorePlayAndSave (host, state, 44100.0, text);
    for (int round = 0; round < 2; ++round)
    {
        SCOPED_TRACE (round);
        saved = restorePlayAndSave (host, saved, 48000.0, text);
        const auto document = documentOf (text);
        for (int box : { 0, 1 })
        {
            EXPECT_EQ (document["pages"][0][box]["name"].toString(), name) << box;
            EXPECT_EQ (document["pages"][0][box]["filePath"].toString(), path) << box;
        }
        EXPECT_EQ (juce::parseXML (text)->getStringAttribute ("fileName"), fileName);
    }
    root.deleteRecursively();
}

// In a project that stores relative paths, a file named "12:30 take.wav" is found in the project's
// folder, before and after a state round trip, and its path stays relative.
TEST (PluginHost, RelativePathsWithAColonLoadAfterTheStateRoundTrip)
{
    const auto folder = vbtest::freshTempFolder ("velbrook-colon");
    writeWav (folder.getChildFile ("12:30 take.wav"));

    juce::XmlElement xml ("saveData");
    xml.setAttribute ("data", "{\"pages\": [[{\"type\": 5, \"name\": \"Take\", \"id\": 1, \"out\": 2, \"filePath\": \"12:30 take.wav\"}]]}");
    xml.setAttribute ("version", 1);
    xml.setAttribute ("docFolder", folder.getFullPathName());
    xml.setAttribute ("relativePaths", 1);
    xml.setAttribute ("launchpadType", 3);
    const auto state = hostStateFor (xml.toString());

    Host host;
    juce::String text;
    const auto saved = restorePlayAndSave (host, state, 44100.0, text);
    restorePlayAndSave (host, saved, 44100.0, text);
    EXPECT_EQ (documentOf (text)["pages"][0][0]["filePath"].toString(), "12:30 take.wav");
    folder.deleteRecursively();
}

// A host that bypasses the instance, saves and reopens finds it bypassed; an active instance's state
// (and any older one, which lacks the attribute) reopens active.
TEST (PluginHost, BypassIsKeptWithTheState)
{
    Host host;
    const auto saveWithBypass = [&host] (float value)
    {
        auto p = host.create (44100.0, 512);
        EXPECT_NE (p, nullptr);
        juce::MemoryBlock block;
        if (p == nullptr)
            return block;
        p->getParameters()[0]->setValueNotifyingHost (value);
        processBlocks (*p, 44100.0, 512, 2); // hands the change to the processor
        p->getStateInformation (block);
        return block;
    };

    const auto bypassed = saveWithBypass (1.0f);
    const auto active = saveWithBypass (0.0f);
    const auto older = hostStateFor (projectState (3));

    auto p = host.create (44100.0, 512);
    ASSERT_NE (p, nullptr);
    auto* bypass = p->getParameters()[0];
    ASSERT_EQ (bypass->getName (64), "Bypass");

    p->setStateInformation (bypassed.getData(), (int) bypassed.getSize());
    EXPECT_EQ (bypass->getValue(), 1.0f);
    p->setStateInformation (active.getData(), (int) active.getSize());
    EXPECT_EQ (bypass->getValue(), 0.0f);

    p->setStateInformation (bypassed.getData(), (int) bypassed.getSize());
    p->setStateInformation (older.getData(), (int) older.getSize());
    EXPECT_EQ (bypass->getValue(), 0.0f);

    // The bypassed state carries the switch in a fresh instance too.
    auto fresh = host.create (44100.0, 512);
    ASSERT_NE (fresh, nullptr);
    fresh->setStateInformation (bypassed.getData(), (int) bypassed.getSize());
    EXPECT_EQ (fresh->getParameters()[0]->getValue(), 1.0f);
}

// The host's tempo and time signature reach the project as the host plays: the plug-in's audio
// thread wakes its message thread for a change (no timer polls the host while nothing waits).
TEST (PluginHost, TheHostsTempoAndSignatureReachTheProject)
{
    struct PlayHead : juce::AudioPlayHead
    {
        juce::Optional<PositionInfo> getPosition() const override { return info; }
        PositionInfo info;
    } head;
    head.info.setBpm (132.0);
    head.info.setTimeSignature (juce::AudioPlayHead::TimeSignature { 7, 8 });
    head.info.setIsPlaying (true);
    head.info.setPpqPosition (0.0);

    Host host;
    auto p = host.create (44100.0, 512);
    ASSERT_NE (p, nullptr);
    p->setPlayHead (&head);
    const auto followed = [&p] (const char* bpm, const char* numerator)
    {
        const auto end = juce::Time::getMillisecondCounter() + 10000;
        while (juce::Time::getMillisecondCounter() < end)
        {
            processBlocks (*p, 44100.0, 512, 1);
            const auto text = processorStateText (*p);
            if (text.contains (juce::String ("bpm=\"") + bpm + "\"") && text.contains (juce::String ("timeSigNumerator=\"") + numerator + "\""))
                return true;
            juce::Thread::sleep (20);
        }
        return false;
    };
    EXPECT_TRUE (followed ("132", "7")) << processorStateText (*p);
    head.info.setBpm (96.0);
    head.info.setTimeSignature (juce::AudioPlayHead::TimeSignature { 3, 4 });
    EXPECT_TRUE (followed ("96", "3")) << processorStateText (*p);
    p->setPlayHead (nullptr);
}

// A host that varies its blocks (split at automation points and loop ends, or sized freely each
// cycle) with its transport stopped: the plug-in's own clock plays a loop box and a beat box started
// from the controller on the beat, every beat, through blocks of 512, 256, 170, 128 and one frame.
TEST (PluginHost, VaryingBlockSizesKeepLoopsAndBeatsOnTheBeat)
{
    const auto folder = vbtest::freshTempFolder ("velbrook-host");
    ASSERT_TRUE (folder.isDirectory());
    // One bar at 120 bpm with a click on each beat (22,050 frames apart) and silence between.
    const auto wav = folder.getChildFile ("clicks.wav");
    {
        juce::AudioBuffer<float> audio (2, 4 * 22050);
        audio.clear();
        for (int beat = 0; beat < 4; ++beat)
            for (int c = 0; c < 2; ++c)
                audio.setSample (c, beat * 22050, 0.9f);
        std::unique_ptr<juce::OutputStream> out (wav.createOutputStream());
        ASSERT_NE (out, nullptr);
        std::unique_ptr<juce::AudioFormatWriter> writer (juce::WavAudioFormat().createWriterFor (out.get(), 44100.0, 2, 24, {}, 0));
        ASSERT_NE (writer, nullptr);
        out.release();
        ASSERT_TRUE (writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples()));
    }

    juce::XmlElement xml ("saveData");
    xml.setAttribute ("data", "{\"pages\": [[{\"type\": 6, \"name\": \"Clicks\", \"id\": 1, \"out\": 2, \"group\": 1, \"bpm\": 120, "
                              "\"length\": 1, \"loop\": true, \"filePath\": " + juce::JSON::toString (wav.getFullPathName()) + "}, "
                              "{\"type\": 2, \"name\": \"Kick\", \"id\": 2, \"out\": 3, \"group\": 2, \"loop\": true, "
                              "\"data\": {\"s\": 4, \"g\": [{\"n\": 36, \"d\": [100, 131]}]}}]]}");
    xml.setAttribute ("version", 1);
    xml.setAttribute ("launchpadType", 3);
    xml.setAttribute ("bpm", 120.0);
    const auto state = hostStateFor (xml.toString());

    Host host;
    auto p = host.create (44100.0, 512);
    ASSERT_NE (p, nullptr);
    p->enableAllBuses();
    p->setRateAndBufferSizeDetails (44100.0, 512);
    p->prepareToPlay (44100.0, 512);
    p->setStateInformation (state.getData(), (int) state.getSize());

    long long frame = 0;
    std::vector<long long> clicks, kicks;
    juce::AudioBuffer<float> buffer (p->getTotalNumOutputChannels(), 512);
    const auto play = [&] (int n, int padNote) {
        juce::MidiBuffer midi;
        if (padNote > 0)
            midi.addEvent (juce::MidiMessage::noteOn (1, padNote, (juce::uint8) 100), 0);
        buffer.setSize (buffer.getNumChannels(), n, false, false, true);
        buffer.clear();
        p->processBlock (buffer, midi);
        for (int i = 0; i < n; ++i)
            if (buffer.getSample (4, i) > 0.5f)
                clicks.push_back (frame + i);
        for (const auto m : midi)
            if (m.getMessage().isNoteOn() && m.getMessage().getChannel() == 5) // group 2's channel
                kicks.push_back (frame + m.samplePosition);
        frame += n;
    };

    // Pad 0 starts the loop; it sounds from a bar line once the box has loaded.
    play (512, 81);
    const auto end = juce::Time::getMillisecondCounter() + 20000;
    while (clicks.empty() && juce::Time::getMillisecondCounter() < end)
    {
        for (int b = 0; b < 16; ++b)
            play (512, 0);
        juce::Thread::sleep (5);
    }
    ASSERT_FALSE (clicks.empty()) << "the loop box never sounded";
    play (512, 82); // pad 1: the beat joins at the next bar line

    const std::vector<int> sizes { 512, 256, 256, 128, 128, 128, 128, 512, 170, 512, 1, 1, 1, 64, 333 };
    for (size_t i = 0; frame < clicks.front() + 12 * 22050; ++i)
        play (sizes[i % sizes.size()], 0);

    const auto gaps = [] (const std::vector<long long>& onsets) {
        std::vector<long long> result;
        for (size_t i = 1; i < onsets.size(); ++i)
            result.push_back (onsets[i] - onsets[i - 1]);
        return result;
    };
    ASSERT_GE (clicks.size(), 10u);
    EXPECT_EQ (gaps (clicks), std::vector<long long> (clicks.size() - 1, 22050)) << "a click on every beat";
    ASSERT_GE (kicks.size(), 6u);
    EXPECT_EQ (gaps (kicks), std::vector<long long> (kicks.size() - 1, 22050)) << "a kick on every beat";
    EXPECT_EQ ((kicks.front() - clicks.front()) % 22050, 0) << "the beat in time with the loop";

    p->releaseResources();
    p.reset();
    folder.deleteRecursively();
}

// A host removes instances on its own thread, not the plug-in's message thread, right after their
// audio thread has stopped, while the message thread still handles the wake-ups that audio thread
// wrote: the host's tempo changes at every block (a tempo ramp), and every change wakes the
// message thread to follow it. Removed after a varying pause, again and again, so that the removal
// meets the message thread at every point of its handling.
TEST (PluginHost, InstancesRemovedWhileTheirAudioThreadWakesTheMessageThread)
{
    struct PlayHead : juce::AudioPlayHead
    {
        juce::Optional<PositionInfo> getPosition() const override { return info; }
        PositionInfo info;
    };

    Host host;
    for (int round = 0; round < 40; ++round)
    {
        SCOPED_TRACE (round);
        PlayHead head;
        head.info.setTimeSignature (juce::AudioPlayHead::TimeSignature { 4, 4 });
        head.info.setIsPlaying (true);
        auto p = host.create (44100.0, 256);
        ASSERT_NE (p, nullptr);
        p->setPlayHead (&head);
        p->setRateAndBufferSizeDetails (44100.0, 256);
        p->prepareToPlay (44100.0, 256);

        constexpr int blocks = 32;
        std::thread audio ([&p, &head]
                           {
                               juce::AudioBuffer<float> buffer (p->getTotalNumOutputChannels(), 256);
                               for (int n = 0; n < blocks; ++n)
                               {
                                   head.info.setBpm (100.0 + n);
                                   head.info.setPpqPosition (n * 0.25);
                                   juce::MidiBuffer midi;
                                   if (n == 0)
                                       midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0);
                                   buffer.clear();
                                   p->processBlock (buffer, midi);
                               }
                           });
        audio.join();

        if (round == 0)
        {
            // The wake-ups reach the message thread: the project follows the ramp to its end.
            const auto end = juce::Time::getMillisecondCounter() + 10000;
            while (! processorStateText (*p).contains ("bpm=\"131\"") && juce::Time::getMillisecondCounter() < end)
                juce::Thread::sleep (20);
            EXPECT_TRUE (processorStateText (*p).contains ("bpm=\"131\"")) << processorStateText (*p);
        }
        else if (round % 4 != 0)
        {
            std::this_thread::sleep_for (std::chrono::microseconds (250 * (round % 4)));
        }
        p->releaseResources();
        p.reset();
    }
}

// A host removes an instance while its boxes load. One box's file is a sound WAV followed by a
// list of cue labels that declares 1 MB past the end of the file (the framework's reader walked it
// for ever, and the worker was then killed, aborting the host); it loads and sounds. Another box
// time-stretches a long loop when the instance goes: the instance ends within seconds, its
// workers waited for and never killed, and nothing of it stays running.
TEST (PluginHost, AnInstanceRemovedWhileItsBoxesLoadEndsCleanly)
{
    const auto folder = vbtest::freshTempFolder ("velbrook-loading");
    const auto labelled = folder.getChildFile ("labelled.wav");
    writeWav (labelled);
    {
        juce::MemoryBlock bytes;
        ASSERT_TRUE (labelled.loadFileAsData (bytes));
        juce::MemoryOutputStream out;
        out << bytes;
        out.write ("LIST", 4);
        out.writeInt (0x00100000);
        out.write ("adtl", 4);
        auto crafted = out.getMemoryBlock();
        const auto riffSize = (juce::uint32) (crafted.getSize() - 8 + 0x00100000 - 4);
        for (int i = 0; i < 4; ++i)
            static_cast<juce::uint8*> (crafted.getData())[4 + i] = (juce::uint8) (riffSize >> (8 * i));
        ASSERT_TRUE (labelled.replaceWithData (crafted.getData(), crafted.getSize()));
    }
    const auto longLoop = folder.getChildFile ("long loop.wav");
    {
        juce::AudioBuffer<float> audio (2, 44100 * 90);
        for (int c = 0; c < 2; ++c)
            for (int n = 0; n < audio.getNumSamples(); ++n)
                audio.setSample (c, n, 0.5f * (float) std::sin (0.05 * n + c));
        std::unique_ptr<juce::OutputStream> out (longLoop.createOutputStream());
        ASSERT_NE (out, nullptr);
        std::unique_ptr<juce::AudioFormatWriter> writer (juce::WavAudioFormat().createWriterFor (out.get(), 44100.0, 2, 16, {}, 0));
        ASSERT_NE (writer, nullptr);
        out.release();
        ASSERT_TRUE (writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples()));
    }

    auto stateWith = [] (const juce::String& boxes)
    {
        juce::XmlElement xml ("saveData");
        xml.setAttribute ("data", "{\"pages\": [[" + boxes + "]]}");
        xml.setAttribute ("version", 1);
        xml.setAttribute ("launchpadType", 3); // pad 0 is note 81
        return hostStateFor (xml.toString());
    };
    const auto labelledBox = "{\"type\": 5, \"name\": \"Labels\", \"id\": 1, \"out\": 2, \"filePath\": "
                             + juce::JSON::toString (labelled.getFullPathName()) + "}";
    const auto loopBox = "{\"type\": 6, \"name\": \"Long\", \"id\": 2, \"group\": 1, \"tempoRatio\": 0.9, \"filePath\": "
                         + juce::JSON::toString (longLoop.getFullPathName()) + "}";

    Host host;
    const int threadsBefore = runningThreads();
    {
        auto p = preparedInstance (host, 44100.0);
        ASSERT_NE (p, nullptr);
        const auto state = stateWith (labelledBox);
        p->setStateInformation (state.getData(), (int) state.getSize());
        EXPECT_TRUE (pressPadUntilItSounds (*p, 10000).sounded) << "the labelled file loads";
    }
    for (int round = 0; round < 2; ++round)
    {
        SCOPED_TRACE (round);
        auto p = preparedInstance (host, 44100.0);
        ASSERT_NE (p, nullptr);
        const auto state = stateWith (labelledBox + ", " + loopBox);
        p->setStateInformation (state.getData(), (int) state.getSize());
        pressPadUntilItSounds (*p, 1000 + 500 * round); // the loop's stretch has started

        const auto start = juce::Time::getMillisecondCounter();
        p.reset();
        EXPECT_LT (juce::Time::getMillisecondCounter() - start, 15000u) << "the instance went while its boxes loaded";
    }
    juce::Thread::sleep (300);
    EXPECT_LE (runningThreads(), threadsBefore);
    folder.deleteRecursively();
}

// A headless host (a render on a server) whose X server ends while the plug-in is loaded: the
// plug-in's message thread had opened the display, and Xlib's default handler for the broken
// connection ended the host's process from that thread, in the middle of its work. The host goes on
// processing, saving and restoring state and removing the instance, and the plug-in's message
// thread does not spin on the dead connection.
TEST (PluginHost, TheHostOutlivesTheEndOfThePluginsXServer)
{
    juce::ChildProcess server;
    ASSERT_TRUE (server.start (juce::StringArray { "Xvfb", "-displayfd", "1", "-screen", "0", "640x480x24", "-nolisten", "tcp" },
                              juce::ChildProcess::wantStdOut)) // the display's number, without the server's messages
        << "Xvfb is needed";
    char number[16] = {};
    const auto got = server.readProcessOutput (number, (int) sizeof (number) - 1);
    ASSERT_GT (got, 0) << "Xvfb did not start";
    const auto display = ":" + juce::String (number).trim();
    ASSERT_TRUE (juce::String (number).trim().containsOnly ("0123456789")) << number;
    const auto previousDisplay = juce::SystemStats::getEnvironmentVariable ("DISPLAY", {});
    ::setenv ("DISPLAY", display.toRawUTF8(), 1);

    Host host;
    auto p = host.create (48000.0, 256);
    ASSERT_NE (p, nullptr);
    p->setRateAndBufferSizeDetails (48000.0, 256);
    p->prepareToPlay (48000.0, 256);
    // The plug-in's message thread works with its display before the server goes.
    juce::Thread::sleep (300);

    std::atomic<bool> stop { false };
    std::atomic<int> blocks { 0 };
    std::thread audio ([&]
                       {
                           juce::AudioBuffer<float> buffer (p->getTotalNumOutputChannels(), 256);
                           juce::MidiBuffer midi;
                           while (! stop)
                           {
                               buffer.clear();
                               midi.clear();
                               midi.addEvent (juce::MidiMessage::noteOn (1, 36 + blocks % 40, (juce::uint8) 100), 0);
                               p->processBlock (buffer, midi);
                               ++blocks;
                               std::this_thread::sleep_for (std::chrono::milliseconds (2));
                           }
                       });

    server.kill();
    server.waitForProcessToFinish (5000);
    juce::Thread::sleep (500); // the message thread finds the connection broken

    // Nothing but the plug-in's own idle threads runs now: no busy thread.
    stop = true;
    audio.join();
    const auto before = vbtest::processCpuMs();
    juce::Thread::sleep (1000);
    EXPECT_LT (vbtest::processCpuMs() - before, 500.0) << "a thread spins on the lost connection";

    juce::MemoryBlock state;
    p->getStateInformation (state);
    EXPECT_GT (state.getSize(), 0u);
    p->setStateInformation (state.getData(), (int) state.getSize());
    EXPECT_GT (blocks.load(), 0);
    EXPECT_TRUE (processBlocks (*p, 48000.0, 256, 8));
    p.reset();

    if (previousDisplay.isEmpty())
        ::unsetenv ("DISPLAY");
    else
        ::setenv ("DISPLAY", previousDisplay.toRawUTF8(), 1);
}

// The host opens the plug-in's editor in a window of its own, as a DAW does: the plug-in's view
// reports the editor's design size (603 x 687 with the grid only), the host's window follows it and
// paints, and closing and reopening it leaves the instance working.
TEST (PluginHost, OpensPaintsAndReopensTheEditor)
{
    Host host;
    auto instance = host.create (44100.0, 512);
    ASSERT_NE (instance, nullptr);
    ASSERT_TRUE (instance->hasEditor());
    instance->setRateAndBufferSizeDetails (44100.0, 512);
    instance->prepareToPlay (44100.0, 512);

    using vbtest::pump;
    for (int round = 0; round < 2; ++round)
    {
        SCOPED_TRACE (round);
        std::unique_ptr<juce::AudioProcessorEditor> editor (instance->createEditorIfNeeded());
        ASSERT_NE (editor, nullptr);
        vbtest::tolerateBareXServer();
        juce::Component window;
        window.addAndMakeVisible (*editor);
        window.setSize (editor->getWidth(), editor->getHeight());
        window.addToDesktop (0);
        window.setVisible (true);
        EXPECT_TRUE (pump ([&] { return editor->getWidth() == 603 && editor->getHeight() == 687; }, 10000))
            << editor->getWidth() << " x " << editor->getHeight();

        const auto image = window.createComponentSnapshot (window.getLocalBounds());
        EXPECT_EQ (image.getWidth(), editor->getWidth());
        const auto shots = juce::File (VELBROOK_SNAPSHOT_DIR).getChildFile ("plugin");
        shots.createDirectory();
        const auto file = shots.getChildFile ("host-editor.png");
        file.deleteFile();
        juce::FileOutputStream out (file);
        EXPECT_TRUE (juce::PNGImageFormat().writeImageToStream (image, out));

        pump ([] { return false; }, 200); // the plug-in's own timers and posted calls run
        // As a host closes it: focus given back and the editor gone while its window still exists.
        juce::Component::unfocusAllComponents();
        window.removeChildComponent (editor.get());
        instance->editorBeingDeleted (editor.get());
        editor.reset();
        window.removeFromDesktop();
        pump ([] { return false; }, 100);
    }
    EXPECT_TRUE (processBlocks (*instance, 44100.0, 512, 4));
}

// A host scanning plug-ins creates an instance: its constructor reads the per-user files. Each a
// named pipe (an open that waits for a writer for good) or a link to /dev/zero (a read without end):
// the instance comes up at once on its defaults, runs, and goes without waiting on its database
// thread, and each file is set aside by a rename.
TEST (PluginHost, PerUserFilesThatAreNoRegularFilesNeverHoldUpTheConstructor)
{
    Host host;
    for (const bool pipes : { true, false })
    {
        SCOPED_TRACE (pipes ? "named pipes" : "links to /dev/zero");
        const auto home = juce::File::createTempFile ("home");
        ASSERT_TRUE (home.createDirectory());
        const auto folder = home.getChildFile (".config/Velbrook");
        const juce::File files[] = { folder.getChildFile ("config.ini"), folder.getChildFile ("userbeats.json"),
                                     folder.getChildFile ("cache/mediadb.bin") };
        for (const auto& file : files)
        {
            ASSERT_TRUE (file.getParentDirectory().createDirectory());
            const auto path = file.getFullPathName().toRawUTF8();
            ASSERT_EQ (pipes ? ::mkfifo (path, 0600) : ::symlink ("/dev/zero", path), 0) << path;
        }
        {
            const vbtest::HomeScope scope (home);
            auto instance = host.create (44100.0, 512);
            ASSERT_NE (instance, nullptr);
            EXPECT_TRUE (processBlocks (*instance, 44100.0, 512, 8));
        }
        for (const auto& file : files)
        {
            SCOPED_TRACE (file.getFileName());
            struct stat info {};
            ASSERT_EQ (::lstat (file.getSiblingFile (file.getFileName() + ".damaged").getFullPathName().toRawUTF8(), &info), 0);
            EXPECT_TRUE (pipes ? S_ISFIFO (info.st_mode) : S_ISLNK (info.st_mode));
            EXPECT_TRUE (! file.exists() || (::stat (file.getFullPathName().toRawUTF8(), &info) == 0 && S_ISREG (info.st_mode)));
        }
        home.deleteRecursively();
    }
}

int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);
    std::signal (SIGPIPE, SIG_IGN); // as hosts do: a closed pipe or socket is an error, not a kill
    juce::ScopedJuceInitialiser_GUI juce;
    return RUN_ALL_TESTS();
}

// States crafted against the instance, as a host, a preset or a shared session would hand them over:
// the master level is the knob's at most and the output stays finite; a file the state names is
// never taken for the project's own (Save would write over it); a document's text made of a
// million entities opens, and entities elsewhere are refused, in either quote, without holding
// the host's thread.
TEST (PluginHost, CraftedStatesKeepTheOutputSaneAndNameNoFileToSave)
{
    const auto folder = vbtest::freshTempFolder ("velbrook-crafted");
    const auto wav = folder.getChildFile ("kick.wav");
    writeWav (wav); // 0.8 at its peak
    const auto victim = folder.getChildFile ("notes.txt");
    victim.replaceWithText ("my notes");
    juce::MemoryBlock victimBefore;
    victim.loadFileAsData (victimBefore);

    auto stateWith = [&] (const juce::String& level)
    {
        juce::XmlElement xml ("saveData");
        xml.setAttribute ("data", "{\"pages\": [[{\"type\": 5, \"name\": \"Kick\", \"id\": 1, \"out\": 2, \"filePath\": "
                                      + juce::JSON::toString (wav.getFullPathName()) + "}]]}");
        xml.setAttribute ("launchpadType", 3);
        xml.setAttribute ("sampleOverallVol", level);
        xml.setAttribute ("fileName", "notes.txt");
        xml.setAttribute ("docFolder", folder.getFullPathName());
        xml.setAttribute ("projectFile", victim.getFullPathName());
        return xml.toString();
    };

    Host host;
    float atFullLevel = 0.0f;
    {
        auto p = preparedInstance (host, 44100.0);
        ASSERT_NE (p, nullptr);
        const auto state = hostStateFor (stateWith ("100"));
        p->setStateInformation (state.getData(), (int) state.getSize());
        const auto played = pressPadUntilItSounds (*p, 10000);
        EXPECT_TRUE (played.finite);
        atFullLevel = played.peak;
        ASSERT_GT (atFullLevel, 0.1f) << "box 1 sounds";
        p->releaseResources();
    }

    struct Case { const char* level; const char* kept; float times; };
    for (const auto& c : { Case { "1e30", "200", 2.0f }, Case { "1000", "200", 2.0f }, Case { "nan", "100", 1.0f },
                           Case { "inf", "100", 1.0f }, Case { "-inf", "100", 1.0f } })
    {
        SCOPED_TRACE (c.level);
        auto p = preparedInstance (host, 44100.0);
        ASSERT_NE (p, nullptr);
        const auto state = hostStateFor (stateWith (c.level));
        p->setStateInformation (state.getData(), (int) state.getSize());
        const auto played = pressPadUntilItSounds (*p, 10000);
        EXPECT_TRUE (played.finite);
        EXPECT_NEAR (played.peak, c.times * atFullLevel, 0.02f);

        const auto kept = juce::parseXML (processorStateText (*p));
        ASSERT_NE (kept, nullptr);
        EXPECT_EQ (kept->getStringAttribute ("sampleOverallVol"), c.kept);
        EXPECT_FALSE (kept->hasAttribute ("projectFile")) << "notes.txt is no project of the instance";
        p->releaseResources();
    }

    // A million entities in the document (its project name), single-quoted as a generic writer
    // quotes text holding '"'; then the same number in the notes, which the instance refuses.
    const auto flood = juce::String::repeatedString ("&#x10FFFF;", 1000000);
    auto p = preparedInstance (host, 44100.0);
    ASSERT_NE (p, nullptr);
    const auto named = hostStateFor ("<saveData version='1' launchpadType='2' data='{\"name\": \"" + flood + "\", \"pages\": [[]]}'/>");
    p->setStateInformation (named.getData(), (int) named.getSize());
    // (Read without the framework's reader, which would take minutes over the name.)
    const auto restored = processorStateText (*p);
    EXPECT_GT (restored.length(), 1000000) << "the name came back";
    EXPECT_TRUE (restored.contains ("launchpadType=\"2\""));
    const auto notes = hostStateFor ("<saveData version='1' launchpadType='4' projectNotes='" + flood + "' data='{\"pages\": [[]]}'/>");
    p->setStateInformation (notes.getData(), (int) notes.getSize());
    EXPECT_TRUE (processorStateText (*p).contains ("launchpadType=\"2\"")) << "the refused state changed nothing";
    EXPECT_TRUE (processBlocks (*p, 44100.0, 256, 4));

    juce::MemoryBlock victimAfter;
    victim.loadFileAsData (victimAfter);
    EXPECT_EQ (victimAfter, victimBefore);
    folder.deleteRecursively();
}
