#pragma once

#include "LoaderFixture.h"
#include "engine/SamplePlayerProcessor.h"
#include "samples/SampleTools.h"
#include <cmath>
#include <cstdlib>

namespace vbtest
{
// Sample tools on the loader fixture's context and loader, wired to a real sample player, with the
// user's side played by the test: the chooser answers with `answer` (posted, as a native chooser
// answers later), and spinner, alert and stop calls are recorded.
struct SampleToolsFixture : LoaderFixture
{
    SamplePlayerProcessor player { context };
    std::unique_ptr<SampleTools> tools = std::make_unique<SampleTools> (context, loader);

    juce::Array<juce::File> answer; // what the user chooses; empty = cancel
    std::vector<platform::FileChooserRequest> requests;
    juce::StringArray spinnerTitles;
    int spinnerHides = 0;
    juce::StringArray alerts; // "title: message"
    juce::Array<int> stoppedBoxes;

    SampleToolsFixture()
    {
        platform::setFileChooserHandler ([this] (const platform::FileChooserRequest& request, platform::FileChooserResult done)
        {
            requests.push_back (request);
            juce::MessageManager::callAsync ([done, chosen = answer] { done (chosen); });
        });
        wire (*tools);
    }

    ~SampleToolsFixture() override
    {
        tools.reset();
        drainMessages();
        platform::setFileChooserHandler ({});
    }

    void wire (SampleTools& t)
    {
        t.showSpinner = [this] (const juce::String& title, const juce::String&) { spinnerTitles.add (title); };
        t.hideSpinner = [this] { ++spinnerHides; };
        t.alert = [this] (const juce::String& title, const juce::String& message) { alerts.add (title + ": " + message); };
        t.stopSampleNow = [this] (int boxNo)
        {
            stoppedBoxes.add (boxNo);
            player.stopSampleNow (boxNo);
        };
    }

    // A mono file of the given sound below the fixture's folder.
    juce::File soundFile (const juce::String& relativePath, double seconds, std::function<float (double)> sound)
    {
        auto file = temp / relativePath;
        file.getParentDirectory().createDirectory();
        EXPECT_TRUE (writeAudioFile (file, rate, 1, (int) std::lround (seconds * rate),
                                     [sound] (int, int frame) { return sound (frame / rate); }));
        return file;
    }

    static float hit (double t) // one drum hit dying away
    {
        return (float) (0.9 * std::exp (-t / 0.15) * std::sin (juce::MathConstants<double>::twoPi * 100.0 * t));
    }

    static std::function<float (double)> hitsEvery (double interval) // a hit on every interval
    {
        return [interval] (double t) { return hit (std::fmod (t, interval)); };
    }
};

// Points HOME at a folder for the lifetime of the object, so that the Documents folder the tools
// fall back on is one the test controls.
struct ScopedHome
{
    explicit ScopedHome (const juce::File& home)
        : previous (std::getenv ("HOME") != nullptr ? std::getenv ("HOME") : "")
    {
        setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
    }
    ~ScopedHome() { setenv ("HOME", previous.c_str(), 1); }

    std::string previous;
};
} // namespace vbtest
