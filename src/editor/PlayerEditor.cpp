#include "editor/PlayerEditor.h"
#include "engine/KrAudioProcessor.h"
#include "model/Context.h"
#include "model/Events.h"
#include "model/Identifiers.h"
#include "tqgui/PixelPictures.h"
#include "tqgui/themes/Theme.h"

#include <cmath>

PlayerEditor::PlayerEditor (KrAudioProcessor& p)
    : processor (p),
      pace (*this, *this, p.getAudioActivity(), p.getContext().settings, { IDs::timelineActive, IDs::offsetSteps })
{
    readTransport = [&player = p.getLoopPlayer()] { return TransportView::of (player); };
    setOpaque (true);

    // Play and stop share one place; the one the transport calls for is shown.
    auto setUpTransportButton = [this] (tq::Button& b, const char* name, const char* tooltip, int icon,
                                        PlayerEvent::Kind kind)
    {
        b.setName (name);
        b.setTooltip (tooltip);
        b.hasIcon = true;
        b.iconNo = icon;
        b.updateIconPaths();
        b.onClick = [this, kind]
        {
            PlayerEvent e { kind, 1, 0, 0, 0 };
            playerBus().emit (e);
            processor.getContext().modalBus.emit (ModalTypes::refreshViews, {});
        };
        addChildComponent (b);
    };
    setUpTransportButton (playButton, "playButton", "Start player", 33, PlayerEvent::play);
    setUpTransportButton (stopButton, "stopButton", "Stop player", 34, PlayerEvent::stop);

    // The mode button only shows the mode; the arrangement is switched from the left tool bar.
    modeButton.setTooltip ("Activate arrangement view");
    modeButton.setText ("Arrangement");
    addAndMakeVisible (modeButton);

    subscribeEvents();
    startTimer (100);
}

PlayerEditor::~PlayerEditor()
{
    if (positionSubscriptionId != -1)
    {
        hostPositionBus().unsubscribe (positionSubscriptionId);
        positionSubscriptionId = -1;
    }
    stopTimer();
}

bool PlayerEditor::timelineActive() const
{
    return (bool) processor.getContext().settings.getProperty (IDs::timelineActive, false);
}

void PlayerEditor::subscribeEvents()
{
    playButton.setVisible (true);
    stopButton.setVisible (false);
    updateModeLabel();
    shownPlaying = playing;
    shownArrangement = timelineActive();
    if (positionSubscriptionId == -1)
        positionSubscriptionId = hostPositionBus().subscribe (
            [this] (juce::AudioPlayHead::CurrentPositionInfo& info) { hostPositionChanged (info); });
}

void PlayerEditor::hostPositionChanged (const juce::AudioPlayHead::CurrentPositionInfo& info)
{
    if (! info.isPlaying || info.ppqPosition == hostPosition.load (std::memory_order_relaxed))
        return;
    hostPosition.store (info.ppqPosition, std::memory_order_relaxed);
    const int numerator = processor.getContext().timeSigNumerator.load (std::memory_order_relaxed);
    beatsPerBar.store (juce::jmax (1.0, (double) numerator), std::memory_order_relaxed);
}

void PlayerEditor::updateModeLabel()
{
    const bool arrangement = timelineActive();
    if (modeButton.active != arrangement)
        modeButton.setActive (arrangement);
    const juce::String text = arrangement ? "Arrangement" : "Session";
    if (text != modeLabel)
    {
        modeButton.setText (text);
        modeLabel = text;
    }
}

void PlayerEditor::timerCallback()
{
    const auto t = readTransport();
    playing = t.playing();
    const double p = t.hostPlaying ? hostPosition.load (std::memory_order_relaxed) : t.beatPosition;

    const bool arrangement = timelineActive();
    if (playing != shownPlaying || arrangement != shownArrangement)
    {
        updateModeLabel();
        shownPlaying = playing;
        shownArrangement = arrangement;
    }

    if (t.running && playShown)
    {
        playShown = false;
        playButton.setVisible (false);
        stopButton.setVisible (true);
    }
    else if (! t.running && ! playShown)
    {
        playShown = true;
        playButton.setVisible (true);
        stopButton.setVisible (false);
    }

    if (t.hostPlaying && ! buttonsDisabled)
    {
        buttonsDisabled = true;
        playButton.setDisabled (true);
        stopButton.setDisabled (true);
    }
    else if (! t.hostPlaying && buttonsDisabled)
    {
        buttonsDisabled = false;
        playButton.setDisabled (false);
        stopButton.setDisabled (false);
    }

    lastRepaintArea = {};
    const bool ringMoved = std::abs (lastPosition - p) >= 1e-6;
    // Stopped, and the ring and the buttons show it: nothing moves until the transport starts.
    pace.tickEnded (! ringMoved && ! t.playing() && playShown && ! buttonsDisabled);
    if (! t.playing())
        ringPictures.clear(); // made again when the transport runs
    if (! ringMoved)
        return;

    // The ring trails the heard position: by the host's offset in sixteenths, or by a sixty-fourth
    // note on the own clock, so that it never shows a beat before it is heard.
    const double offsetSteps = t.hostPlaying
                                   ? (double) processor.getContext().settings.getProperty (IDs::offsetSteps, 0.0)
                                   : 0.25;
    ringPosition = p - offsetSteps * 0.25;
    lastPosition = p;

    if (! ringArea().isEmpty())
    {
        lastRepaintArea = ringArea();
        repaint (lastRepaintArea);
    }
}

void PlayerEditor::paint (juce::Graphics& g)
{
    panelBackground.paint (g, *this, *processor.currentTheme);
}

void PlayerEditor::paintOverChildren (juce::Graphics& g)
{
    const auto t = readTransport();
    if (! t.playing())
        return;
    const auto& theme = *processor.currentTheme;
    const double bar = beatsPerBar.load (std::memory_order_relaxed);
    const float fraction = (float) juce::jlimit (0.0, 1.0, std::fmod (ringPosition, bar) / bar);
    const RingColours colours { theme.colors[tq::Theme::textColorSlot].withAlpha ((juce::uint8) 0x1a),
                                theme.colors[tq::Theme::accentColorSlot] };

    // The ring moves at every tick while the transport runs: it is copied from pictures kept for
    // each step round, made in the target's pixels (less whole pixels of translation). Its end moves
    // by at most half a step from where the exact fraction puts it, a fifth of a pixel at this size.
    const auto toPixels = tq::pixels::transformOf (g);
    if (! toPixels.has_value() || toPixels->mat01 != 0.0f || toPixels->mat10 != 0.0f)
    {
        drawRing (g, fraction, colours);
        return;
    }
    const auto area = ringArea().toFloat().transformedBy (*toPixels).getSmallestIntegerContainer();
    const auto underPixels = toPixels->translated ((float) -area.getX(), (float) -area.getY());
    if (underPixels != ringPicturesTransform || ! (colours == ringPicturesColours) || area.getWidth() != ringPicturesSize.x
        || area.getHeight() != ringPicturesSize.y || ringPictures.empty())
    {
        ringPictures.assign ((size_t) ringSteps + 1, {});
        ringPicturesTransform = underPixels;
        ringPicturesColours = colours;
        ringPicturesSize = { area.getWidth(), area.getHeight() };
        // Every step's picture starts from the track's. All are made at once (about 2 ms): the
        // ring then only copies as the bars pass, instead of making a picture at each step it
        // reaches for the first time over its first minute.
        juce::Image track (juce::Image::ARGB, area.getWidth(), area.getHeight(), true);
        {
            juce::Graphics tg (track);
            tg.addTransform (underPixels);
            drawTrack (tg, colours);
        }
        for (int s = 0; s <= ringSteps; ++s)
        {
            auto& made = ringPictures[(size_t) s];
            made = track.createCopy();
            juce::Graphics pg (made);
            pg.addTransform (underPixels);
            drawArc (pg, (float) s / (float) ringSteps, colours);
        }
    }
    // A bar just begun shows the arc's first mark, as the exact fraction draws it.
    const int step = fraction > 0.0f ? juce::jmax (1, juce::roundToInt (fraction * (float) ringSteps)) : 0;
    const auto& picture = ringPictures[(size_t) step];
    {
        // In the target's pixels.
        const juce::Graphics::ScopedSaveState saved (g);
        g.addTransform (toPixels->inverted());
        g.setOpacity (1.0f);
        if (tq::pixels::blendAt (g, picture, area.getPosition()))
            return;
    }
    tq::pixels::drawAtPixel (g, picture, area.getPosition());
}

juce::Rectangle<int> PlayerEditor::ringArea() const
{
    return { 0, 0, juce::jmin (getWidth(), 32), juce::jmin (getHeight(), 30) };
}

void PlayerEditor::drawRing (juce::Graphics& g, float fraction, const RingColours& colours)
{
    drawTrack (g, colours);
    drawArc (g, fraction, colours);
}

void PlayerEditor::drawTrack (juce::Graphics& g, const RingColours& colours)
{
    // Stroked as strokePath strokes it (at the context's pixel scale), once per scale.
    const float scale = g.getInternalContext().getPhysicalPixelScaleFactor();
    if (ringTrack.isEmpty() || scale != ringTrackScale)
    {
        juce::Path circle;
        circle.addCentredArc (ringCentre.x, ringCentre.y, ringRadius, ringRadius, 0.0f, 0.0f,
                              juce::MathConstants<float>::twoPi, true);
        ringTrack.clear();
        juce::PathStrokeType (juce::jmax (2.0f, 0.35f * ringRadius), juce::PathStrokeType::curved,
                              juce::PathStrokeType::rounded)
            .createStrokedPath (ringTrack, circle, {}, scale);
        ringTrackScale = scale;
    }
    g.setColour (colours.track);
    g.fillPath (ringTrack);
}

void PlayerEditor::drawArc (juce::Graphics& g, float fraction, const RingColours& colours) const
{
    if (fraction > 0.0f)
    {
        g.setColour (colours.arc);
        // Filled from its outline: the pixels a square-ended stroke of the arc gives, without
        // working the stroke out from the arc for every step's picture.
        g.fillPath (arcOutline (ringCentre, ringRadius, juce::jmax (2.5f, 0.37f * ringRadius), fraction));
    }
}

juce::Path PlayerEditor::arcOutline (juce::Point<float> centre, float radius, float width, float fraction)
{
    // Two arcs a half width either side of the radius, joined at each end by a square end. An arc
    // path is a chain of chords (one every ellipseAngularIncrement of a turn, as Path::addCentredArc
    // makes it), and a stroke squares its ends to the first and the last chord, not to the circle:
    // so do these, or a tall end would lean a fifth of a pixel away from the stroke's.
    constexpr float increment = 0.05f; // Path::addCentredArc's step
    const float half = 0.5f * width;
    const float end = fraction * juce::MathConstants<float>::twoPi;
    float lastBeforeEnd = 0.0f;
    for (float angle = increment; angle < end; angle += increment)
        lastBeforeEnd = angle;
    const float firstChord = 0.5f * juce::jmin (increment, end), lastChord = 0.5f * (lastBeforeEnd + end);

    // The point at `angle` on the circle, moved `out` away from the centre square to the chord
    // whose middle lies at `chord`, and `along` that chord.
    auto at = [centre, radius] (float angle, float chord, float out, float along)
    {
        const float s = std::sin (chord), c = std::cos (chord);
        return juce::Point<float> (centre.x + radius * std::sin (angle) + out * s + along * c,
                                   centre.y - radius * std::cos (angle) - out * c + along * s);
    };
    const float outer = radius + half, inner = radius - half;
    juce::Path outline;
    outline.startNewSubPath (at (0.0f, firstChord, half, -half));
    outline.lineTo (at (0.0f, firstChord, half, 0.0f));
    outline.addCentredArc (centre.x, centre.y, outer, outer, 0.0f, 0.0f, end, false);
    outline.lineTo (at (end, lastChord, half, 0.0f));
    outline.lineTo (at (end, lastChord, half, half));
    outline.lineTo (at (end, lastChord, -half, half));
    outline.lineTo (at (end, lastChord, -half, 0.0f));
    outline.addCentredArc (centre.x, centre.y, inner, inner, 0.0f, end, 0.0f, false);
    outline.lineTo (at (0.0f, firstChord, -half, 0.0f));
    outline.lineTo (at (0.0f, firstChord, -half, -half));
    outline.closeSubPath();
    return outline;
}

void PlayerEditor::resized()
{
    const auto& s = playButton.getStyle();
    const int h = (int) (s.height + 2.0f * s.marginY);
    const int w = (int) playButton.getContentWidth();
    playButton.setBounds (10, 9, w, h);
    stopButton.setBounds (10, 9, w, h);
    const auto& m = modeButton.getStyle();
    modeButton.setBounds (29, 3, 80, (int) (m.height + 2.0f * m.marginY));
}
