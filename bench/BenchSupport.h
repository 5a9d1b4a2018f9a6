#pragma once

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_events/juce_events.h>
#include <juce_gui_basics/juce_gui_basics.h>
#include <atomic>
#include <chrono>
#include <cmath>
#include <functional>
#include <thread>

namespace juce
{
// The framework's own message dispatch: waits for the next message and handles it.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

namespace vbbench
{
using Clock = std::chrono::steady_clock;

inline double microsecondsSince (Clock::time_point start)
{
    return std::chrono::duration<double, std::micro> (Clock::now() - start).count();
}

// The message loop as the program runs it, on this (the message) thread, for as long as `busy`
// holds: it sleeps until a message arrives and is woken once more when `busy` has ended.
inline void dispatchMessagesWhile (const std::function<bool()>& busy)
{
    std::thread waker ([&busy]
                       {
                           while (busy())
                               std::this_thread::sleep_for (std::chrono::milliseconds (1));
                           juce::MessageManager::callAsync ([] {});
                       });
    while (busy())
        juce::dispatchNextMessageOnSystemQueue (false);
    waker.join();
}

// The top-level window as the standalone program has it: opaque, filled with the look's window
// background (the framework then paints regions without clearing them first).
struct ProgramWindow : juce::Component
{
    ProgramWindow() { setOpaque (true); }

    void paint (juce::Graphics& g) override
    {
        g.fillAll (getLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId));
    }
};

// Puts content into a window of its size on the desktop, with probe (a transparent component that
// takes no clicks) over the whole of it: the probe is painted whenever any part of the window is.
inline void showWithProbe (juce::Component& window, juce::Component& content, juce::Component& probe)
{
    window.addAndMakeVisible (content);
    window.addAndMakeVisible (probe);
    window.setSize (content.getWidth(), content.getHeight());
    probe.setBounds (window.getLocalBounds());
    window.addToDesktop (0);
    window.setVisible (true);
}

// A 16-bit stereo WAV file of `frames` frames of a sine of `step` radians per frame, amplitude 0.3.
inline void writeSineWav (const juce::File& file, double rate, int frames, double step)
{
    juce::AudioBuffer<float> audio (2, frames);
    for (int c = 0; c < 2; ++c)
        for (int n = 0; n < frames; ++n)
            audio.setSample (c, n, 0.3f * (float) std::sin (step * n + c));
    std::unique_ptr<juce::OutputStream> out (file.createOutputStream());
    std::unique_ptr<juce::AudioFormatWriter> writer (juce::WavAudioFormat().createWriterFor (out.get(), rate, 2, 16, {}, 0));
    out.release();
    writer->writeFromAudioSampleBuffer (audio, 0, frames);
}
// Takes a lock the way the audio thread does, once per period, and keeps the longest wait for it.
struct LockWatcher
{
    explicit LockWatcher (juce::CriticalSection& l, std::chrono::microseconds p = std::chrono::microseconds (100))
        : lock (l), period (p), thread ([this] { watch(); })
    {
    }

    ~LockWatcher()
    {
        stop = true;
        thread.join();
    }

    void watch()
    {
        while (! stop)
        {
            const auto t0 = juce::Time::getHighResolutionTicks();
            {
                const juce::ScopedLock sl (lock);
            }
            const auto waited = juce::Time::highResolutionTicksToSeconds (juce::Time::getHighResolutionTicks() - t0);
            for (auto m = longest.load(); waited > m && ! longest.compare_exchange_weak (m, waited);)
            {
            }
            std::this_thread::sleep_for (period);
        }
    }

    juce::CriticalSection& lock;
    const std::chrono::microseconds period;
    std::atomic<bool> stop { false };
    std::atomic<double> longest { 0.0 };
    std::thread thread;
};
} // namespace vbbench
