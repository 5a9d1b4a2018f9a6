/*
 * Draws a beat's step grid with a moving cursor. setBeat measures the layout from the component's
 * current size, then starts the timer and the bus subscription. The bus handler only stores a
 * position, the timer turns it into cursorX, and paint reads the results. A later resize is not
 * measured, so a new size takes effect at the next setBeat.
 */
#include "beats/BeatPreview.h"

#include "beats/BeatPreviewPlayer.h"
#include "engine/KrAudioProcessor.h"
#include "model/Events.h"
#include "model/Identifiers.h"

#include <cmath>
#include <numeric>

BeatPreview::BeatPreview (KrAudioProcessor* p)
    : noteOrder (128), processor (p)
{
    std::iota (noteOrder.begin(), noteOrder.end(), 0);
    setInterceptsMouseClicks (false, false);
    setVisible (false);
}

BeatPreview::~BeatPreview()
{
    stopTimer();
    // The bus handler captures this, so the subscription has to end before the object does.
    if (posInfoSubscription != -1)
        posInfoBus().unsubscribe (posInfoSubscription);
}

void BeatPreview::setBeat (juce::var newBeat)
{
    decodeSteps (newBeat.clone());
    if (beat.isObject() && beat.hasProperty (IDs::g))
    {
        steps = BeatFormat::readInt (beat, IDs::s, BeatFormat::defaultSteps);
        tracks = beat[IDs::g];
        trackCount = tracks.isArray() ? tracks.size() : 0;
        width = (float) getWidth();
        height = (float) getHeight();
        // A row is 1/32 of the height whatever the track count: a height of 97 gives rows of 3
        // pixels.
        rowHeight = (height - 1.0f) * 0.03125f;
        columnWidth = steps > 0 ? (width - 1.0f) / (float) steps : 0.0f;
        usedHeight = (float) trackCount * height * 0.03125f;
    }
    setVisible (true);
    startTimer (timerMs);
    repaint();
    subscribeEvents();
}

void BeatPreview::subscribeEvents()
{
    // setBeat comes here every time; the -1 test keeps it to one subscription.
    if (posInfoSubscription == -1)
        posInfoSubscription = posInfoBus().subscribe ([this] (PosInfo& info) { position = (float) (2.0 * info.position); });
}

void BeatPreview::unsubscribeEvents()
{
    if (posInfoSubscription != -1)
        posInfoBus().unsubscribe (posInfoSubscription);
    posInfoSubscription = -1;
    // Zeroed after the unsubscribe, as a handler still subscribed could store a new position over
    // it.
    position = 0.0f;
    stopTimer();
}

void BeatPreview::timerCallback()
{
    const float now = position.load();
    if (now != lastPosition && steps > 0)
    {
        lastPosition = now;
        // The handler stored twice the quarter-note position, so one quarter note gives 2 * 32 /
        // 16 = step 4; fmod wraps longer positions into the pattern.
        const float step = std::fmod (juce::jmax (now, 0.0f) * 32.0f / (float) cursorDivisor, (float) steps);
        cursorX = step * columnWidth + 0.5f;
        dirty = true;
    }
    if (dirty)
        repaint();
}

void BeatPreview::paint (juce::Graphics& g)
{
    if (steps <= 0 || trackCount == 0)
        return;
    g.setColour (juce::Colour (backgroundColour));
    g.fillRect (0, 0, (int) width, (int) height);

    const bool anySolo = BeatFormat::anyTrackSoloed (beat);
    for (int r = 0; r < trackCount && r < (int) stepGrid.size(); ++r)
    {
        g.setColour (juce::Colour (trackColour (tracks[r], anySolo, 0, &noteOrder)));
        for (int i = 0; i < steps && i < BeatFormat::maxSteps; ++i)
        {
            // A step takes two entries, velocity first, hence 2 * i.
            const int v = stepGrid[(size_t) r][(size_t) (2 * i)];
            if (v <= 0)
                continue;
            g.setOpacity ((float) v / 127.0f);
            g.fillRect (juce::Rectangle<float> ((float) i * columnWidth + 0.5f, (float) r * rowHeight + 1.0f,
                                                columnWidth - 1.0f, rowHeight - 1.0f));
            g.setOpacity (1.0f);
        }
    }

    g.setColour (juce::Colour (gridColour));
    for (int j = 0; j <= 32; ++j)
        g.drawLine (0.5f, (float) j * rowHeight + 0.5f, width, (float) j * rowHeight - 0.5f);

    // cursorX stays -1 until the timer has seen a position change.
    if (processor != nullptr && processor->getBeatPreview().playing && cursorX != -1.0f)
    {
        g.setColour (juce::Colour (cursorColour));
        g.drawLine (cursorX, 0.5f, cursorX, usedHeight * 32.0f + 0.5f);
    }
}
