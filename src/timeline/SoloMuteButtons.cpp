/*
 * Shows a solo and a mute button for each track and keeps each pair exclusive in the settings,
 * which hold the lasting state. A click writes both keys of the pair, then applySoloMute brings
 * the audible tracks up to date and, if something is playing, rebuilds the timeline and resumes
 * playback. The host's position comes from hostPosition, which follows the host only between
 * subscribeEvents and unsubscribeEvents.
 */
#include "timeline/SoloMuteButtons.h"
#include "dialogs/SimpleContents.h"
#include "engine/KrAudioProcessor.h"
#include "engine/LoopPlayerProcessor.h"
#include "model/Context.h"
#include "model/Events.h"
#include "model/Identifiers.h"
#include "tqgui/themes/Themes.h"

namespace
{
// Indexed by track: 0 to 7 are the groups, 8 to 11 the Sample tracks. Both tables need an entry
// for each of the numTracks tracks.
const char* const soloTips[] = { "Solo group 1", "Solo group 2", "Solo group 3", "Solo group 4",
                                 "Solo group 5", "Solo group 6", "Solo group 7", "Solo group 8",
                                 "Solo Sample track 1", "Solo Sample track 2", "Solo Sample track 3",
                                 "Solo Sample track 4" };
// Group 6's tip has always had two blanks; users and their notes know it by it.
const char* const muteTips[] = { "Mute group 1", "Mute group 2", "Mute group 3", "Mute group 4",
                                 "Mute group 5", "Mute group  6", "Mute group 7", "Mute group 8",
                                 "Mute Sample track 1", "Mute Sample track 2", "Mute Sample track 3",
                                 "Mute Sample track 4" };
} // namespace

// The processor must not be null, as its context is read here. settings points at the context's
// own member, so a tree assigned there later is the one read.
SoloMuteButtons::SoloMuteButtons (KrAudioProcessor* p)
    : processor (p), settings (&p->getContext().settings)
{
    setName ("SoloMuteButtons");
    // Being opaque obliges paint to cover the whole area, which its fillAll does.
    setOpaque (true);
    initSoloMuteBtns();
}

SoloMuteButtons::~SoloMuteButtons()
{
    unsubscribeEvents();
}

void SoloMuteButtons::initSoloMuteBtns()
{
    for (int t = 0; t < numTracks; ++t)
    {
        auto* solo = soloButtons.add (new tq::Button (23));
        auto* mute = muteButtons.add (new tq::Button (24));
        solo->setText ("S");
        solo->setTooltip (soloTips[t]);
        solo->setName ("solo" + juce::String (t + 1));
        mute->setText ("M");
        mute->setTooltip (muteTips[t]);
        mute->setName ("mute" + juce::String (t + 1));
        // Both buttons share one handler with the roles swapped: the clicked button and its key
        // come first, the partner's second.
        solo->onClick = [this, solo, mute, t] { toggleButton (*solo, *mute, IDs::soloKeys[t], IDs::muteKeys[t]); };
        mute->onClick = [this, solo, mute, t] { toggleButton (*mute, *solo, IDs::muteKeys[t], IDs::soloKeys[t]); };
        addAndMakeVisible (solo);
        addAndMakeVisible (mute);
    }
    updateButtons();
}

void SoloMuteButtons::updateButtons()
{
    for (int t = 0; t < numTracks; ++t)
        updateButtonPair (*soloButtons[t], *muteButtons[t], IDs::soloKeys[t], IDs::muteKeys[t]);
}

// Brings one pair in line with the settings, where a missing key counts as off. If both keys are
// set, mute wins and the solo key is cleared in the settings too, so the stored state matches the
// buttons.
void SoloMuteButtons::updateButtonPair (tq::Button& soloBtn, tq::Button& muteBtn, const juce::Identifier& soloKey,
                                        const juce::Identifier& muteKey)
{
    bool solo = settings->getProperty (soloKey, false);
    const bool mute = settings->getProperty (muteKey, false);
    if (solo && mute)
    {
        settings->setProperty (soloKey, false, nullptr);
        solo = false;
    }
    soloBtn.setActive (solo);
    muteBtn.setActive (mute);
}

void SoloMuteButtons::toggleButton (tq::Button& button, tq::Button& partner, const juce::Identifier& key,
                                    const juce::Identifier& partnerKey)
{
    button.toggle();
    settings->setProperty (key, button.active, nullptr);
    // Only switching on touches the partner: clicking mute while solo is lit leaves mute true and
    // solo false, while switching mute off leaves solo as it was.
    if (button.active)
    {
        if (partner.active)
        {
            partner.setActive (false);
            partner.repaint();
        }
        // Written even when the partner is not lit, since its key may have been set without the
        // button being updated.
        settings->setProperty (partnerKey, false, nullptr);
    }
    // Comes last, so that the audible tracks are worked out from the final pair of keys.
    applySoloMute (true);
}

void SoloMuteButtons::applySoloMute (bool restart)
{
    auto& context = processor->getContext();
    auto& player = processor->getLoopPlayer();
    // The processor keeps trackAudible in step with every solo or mute write; this makes sure of it
    // for keys that arrived by other ways (a replaced settings tree).
    processor->updateTrackAudible();

    // Both flags are taken before the stop event below, because the restart at the end must know
    // what was playing beforehand.
    wasHostPlaying = player.hostPlaying.load();
    wasRunning = player.running.load();
    const bool restarting = (wasHostPlaying || wasRunning) && restart
                            && (bool) settings->getProperty (IDs::timelineActive, true);

    double position = 0.0;
    if (restarting)
    {
        const int numerator = juce::jmax (1, (int) settings->getProperty (IDs::timeSigNumerator, 4));
        // Read before the stop, so that it is the place playback had reached. The host's position
        // takes precedence when both play.
        position = wasHostPlaying ? hostPosition.load() : player.nextFrameBeat.load();
        if (wasRunning)
            playerBus().emit (PlayerEvent { PlayerEvent::stop, 1, 0, 0, 0 });
        // Turns beats into bars: beat 10 with a numerator of 4 becomes 2.5. The lower limit of 1
        // on the numerator rules out a division by zero.
        position /= numerator;
        if (wasHostPlaying)
            player.resetTransport();
    }

    // Called whether or not playback restarts; in a restart it falls after the stop and before the
    // rebuild.
    if (onChange)
        onChange();

    if (! restarting)
        return;
    if (wasRunning)
    {
        // The temporary start lets the player resume where it was instead of at the usual start. A
        // negative position is raised to 0.
        settings->setProperty (IDs::timelineTempStart, juce::jmax (0.0, position), nullptr);
        settings->setProperty (IDs::timelineTempStartActive, true, nullptr);
    }
    context.timelineBuilder.rebuild();
    // These two cases are not exclusive: if both flags were set, the player is started for the
    // host first and the play event follows.
    if (wasHostPlaying)
    {
        player.running = false;
        player.start();
    }
    if (wasRunning)
        playerBus().emit (PlayerEvent { PlayerEvent::play, 1, 0, 0, 0 });
}

// Until this is called hostPosition reads 0, and after unsubscribing it keeps the last position
// heard.
void SoloMuteButtons::subscribeEvents()
{
    hostPosition.subscribe();
}

void SoloMuteButtons::unsubscribeEvents()
{
    hostPosition.unsubscribe();
}

void SoloMuteButtons::paint (juce::Graphics& g)
{
    // The arrangement grid's background, so the strip reads as part of it.
    g.fillAll (tq::Themes::getInstance().theme->colors[50]);
}

void SoloMuteButtons::resized()
{
    // Tracks lie 33 pixels apart, each with two 12-pixel buttons and a 2-pixel gap between them:
    // for t = 2, solo starts at 68 and mute at 82.
    for (int t = 0; t < numTracks; ++t)
    {
        auto& solo = *soloButtons[t];
        auto& mute = *muteButtons[t];
        solo.setBounds (t * 33 + 2, 0, 12, juce::roundToInt (standardButtonHeight (solo)));
        mute.setBounds (t * 33 + 16, 0, 12, juce::roundToInt (standardButtonHeight (mute)));
    }
}
