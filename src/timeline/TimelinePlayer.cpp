#include "timeline/TimelinePlayer.h"
#include "dialogs/SimpleContents.h"
#include "engine/KrAudioProcessor.h"
#include "engine/LoopPlayerProcessor.h"
#include "model/Context.h"
#include "model/Events.h"
#include "model/Identifiers.h"
#include "tqgui/Fonts.h"
#include "tqgui/themes/Themes.h"
#include <cmath>

TimelinePlayer::TimelinePlayer (KrAudioProcessor& p)
    : processor (&p), settings (p.getContext().settings)
{
    setName ("TimelinePlayer");
    setOpaque (true);
    transport = [&player = p.getLoopPlayer()] { return TransportView::of (player); };

    initButton (startBtn, "Start", 33, "Start");
    initButton (pauseBtn, "Pause", 38, "Pause");
    initButton (stopBtn, "Stop", 34, "Stop");
    startBtn.onClick = [this] { if (onStart) onStart(); };
    pauseBtn.onClick = [this] { if (onPause) onPause(); };
    stopBtn.onClick = [this] { if (onStop) onStop(); };

    initButton (loopBtn, "Loop", 18, "Toggle Looping");
    loopBtn.setVisible (true);
    loopBtn.onClick = [this]
    {
        loopBtn.toggle();
        settings.setProperty (IDs::timelineLoop, loopBtn.active, nullptr);
    };
    loopBtn.setActive ((bool) settings[IDs::timelineLoop]);
}

TimelinePlayer::~TimelinePlayer()
{
    stopTimer();
    unsubscribeEvents();
}

void TimelinePlayer::initButton (tq::Button& button, const char* name, int icon, const char* tooltip)
{
    button.setName (name);
    button.setTooltip (tooltip);
    button.hasIcon = true;
    button.iconNo = icon;
    button.updateIconPaths();
    addChildComponent (button);
}

void TimelinePlayer::open()
{
    startBtn.setVisible (true);
    pauseBtn.setVisible (false);
    stopBtn.setVisible (true);
    startShown = true;
    subscribeEvents();
    loopBtn.setActive ((bool) settings[IDs::timelineLoop]);
    isActive = true;
    startTimer (100);
}

void TimelinePlayer::close()
{
    unsubscribeEvents();
    isActive = false;
    stopTimer();
}

void TimelinePlayer::subscribeEvents()
{
    hostPosition.subscribe();
}

void TimelinePlayer::unsubscribeEvents()
{
    hostPosition.unsubscribe();
}

void TimelinePlayer::timerCallback()
{
    if (! isActive || ! (bool) settings.getProperty (IDs::timelineActive, false))
        return;

    const auto view = transport ? transport() : TransportView {};
    hostPlaying = view.hostPlaying;
    running = view.running;
    // Bars as the grid counts them, by the time signature's numerator.
    beatsPerBar = juce::jmax (1, (int) settings.getProperty (IDs::timeSigNumerator, 4));
    const double beats = hostPlaying ? hostPosition.load() : view.beatPosition;
    const double bars = beats / beatsPerBar;

    const bool showStart = ! running;
    if (showStart != startShown)
    {
        startShown = showStart;
        startBtn.setVisible (showStart);
        pauseBtn.setVisible (! showStart);
    }
    if (! stopBtn.isVisible())
        stopBtn.setVisible (true);

    if (hostPlaying != buttonsDisabled)
    {
        buttonsDisabled = hostPlaying;
        for (auto* b : { &startBtn, &pauseBtn, &stopBtn })
            b->setDisabled (buttonsDisabled);
    }

    // Compared with the transport's last position, so a temporary start the view wrote into
    // shownPosition stays on display until the transport moves.
    if (bars == previousPosition)
        return;
    previousPosition = bars;
    shownPosition = bars;
    repaint();
}

juce::String TimelinePlayer::formatPosition (double position, int beatsPerBar)
{
    // Hundredths of a beat from the start as one count, so that hundredths carry into the beat and
    // beats into the bar: a position a hair before a bar line reads as that bar's last beat, never
    // as a beat past its end. What rounding leaves short of a line (a position computed as 5 / 3
    // bars), a millionth of a hundredth, counts as on it.
    const int perBar = juce::jmax (1, beatsPerBar) * 100;
    const auto count = (juce::int64) std::floor (juce::jmax (0.0, position) * perBar + 1.0e-6);
    const auto bar = count / perBar;
    const int inBar = (int) (count % perBar);
    const int beat = inBar / 100;
    // One less than the true hundredths: the display has always run 00 to 98.
    const int h = juce::jmax (0, inBar % 100 - 1);
    return juce::String (bar + 1) + ":" + juce::String (beat + 1) + ":" + (h < 10 ? "0" : "") + juce::String (h);
}

void TimelinePlayer::paint (juce::Graphics& g)
{
    const auto& theme = *tq::Themes::getInstance().theme;
    g.fillAll (theme.colors[3]);
    g.setColour (theme.colors[58]);
    g.fillRoundedRectangle (getLocalBounds().toFloat(), 15.0f);
    g.setColour (theme.colors[13].withAlpha ((juce::uint8) 0xbf));
    g.setFont (tq::Fonts::digitalDream().withHeight (12.0f));
    g.drawText (formatPosition (shownPosition, beatsPerBar), juce::Rectangle<int> (50, 4, 90, 20),
                juce::Justification::centred, false);
}

void TimelinePlayer::resized()
{
    const int w = juce::roundToInt (startBtn.getContentWidth());
    const int h = juce::roundToInt (standardButtonHeight (startBtn));
    startBtn.setBounds (10, 9, w, h);
    pauseBtn.setBounds (10, 9, w, h);
    stopBtn.setBounds (w + 20, 9, w, h);
    const int side = juce::roundToInt (standardButtonHeight (loopBtn));
    loopBtn.setBounds (getWidth() - 25, 4, side, side);
}
