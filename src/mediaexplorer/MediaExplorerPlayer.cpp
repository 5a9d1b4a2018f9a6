/*
 * Shows the previewed file as a bar with a play or stop button, an overview with a position
 * marker, the name and a volume knob. setFile fills the state that painting and clicks read, and
 * links the bar to the preview voice through boxNo; stopDisplay and clear cut that link with -1.
 * Gains and sample lengths are shared with the audio side, so they are touched only under the
 * context's sampleLock. Play and seek requests leave through the onPlay and onSeek callbacks.
 */
#include "mediaexplorer/MediaExplorerPlayer.h"

#include "engine/KrAudioProcessor.h"
#include "engine/LoopPlayerProcessor.h"
#include "engine/SamplePlayerProcessor.h"
#include "mediaexplorer/MediaExplorerLook.h"
#include "model/Context.h"
#include "tqgui/themes/Themes.h"

#include <cmath>

namespace look = mediaexplorerlook;

MediaExplorerPlayer::MediaExplorerPlayer (KrAudioProcessor* p) : processor (p)
{
    // An opaque component must cover all its pixels itself, which is why paint fills the whole
    // area before drawing the rounded bar.
    setOpaque (true);
    setVisible (false);

    // Both buttons call the same onPlay, so the owner has to tell a start from a stop by its own
    // state.
    for (auto* b : { &playButton, &stopButton })
    {
        b->hasIcon = true;
        b->onClick = [this]
        {
            if (onPlay)
                onPlay();
        };
    }
    playButton.iconNo = 33;
    playButton.setTooltip ("Play preview");
    stopButton.iconNo = 34;
    stopButton.setTooltip ("Stop preview");
    playButton.updateIconPaths();
    stopButton.updateIconPaths();
    addAndMakeVisible (playButton);
    addChildComponent (stopButton);

    volumeKnob.minValue = 0;
    volumeKnob.maxValue = 200;
    volumeKnob.defaultValue = 100;
    volumeKnob.suffix = "%";
    volumeKnob.valueShown = true;
    volumeKnob.setTooltip ("Preview Volume");
    volumeKnob.setValue (100, false);
    // Attached after the initial value is set, so building the player cannot reach applyVolume.
    volumeKnob.onValueChange = [this] (int v) { applyVolume (v); };
    addAndMakeVisible (volumeKnob);
}

MediaExplorerPlayer::~MediaExplorerPlayer() = default;

void MediaExplorerPlayer::applyVolume (int percent)
{
    // With no preview voice linked, the new value simply stays in the knob; setFile applies it to
    // the next voice.
    if (boxNo < 0 || processor == nullptr)
        return;
    auto& context = processor->getContext();
    // The audio thread reads the gains while it mixes, under this lock.
    const juce::ScopedLock lock (context.sampleLock);
    const int index = context.indexOfSampleVoice (boxNo);
    if (index < 0)
        return;
    auto& voice = context.voices[(size_t) index];
    // Equal gains on both sides keep the balance centred: 150 percent gives 1.5 left and right, 0
    // silences the voice.
    voice.leftGain = voice.rightGain = (float) percent / 100.0f;
}

void MediaExplorerPlayer::setFile (const juce::File& file, const MediaExplorerFileData& record)
{
    filePath = file;
    fileData = record;
    boxNo = previewBoxNo;
    displayName = look::displayNameOf (file.getFullPathName());
    hasFile = true;
    position = 0;
    // Stays 0 when no voice or stored sample is found below, and then paint draws no marker and
    // mouseDown ignores clicks.
    length = 0.0;
    overviewDirty = true;
    if (processor != nullptr)
    {
        auto& context = processor->getContext();
        const juce::ScopedLock lock (context.sampleLock);
        const int index = context.indexOfSampleVoice (boxNo);
        if (index >= 0)
        {
            const int bufferIndex = context.voices[(size_t) index].bufferIndex;
            if (bufferIndex >= 0 && bufferIndex < (int) context.sampleStore.size())
                length = (double) context.sampleStore[(size_t) bufferIndex].length;
        }
    }
    // Needs boxNo set above, since applyVolume finds the voice through it. It takes sampleLock
    // itself, after the block above has released it.
    applyVolume (volumeKnob.value);
    setPlaying (true);
    setVisible (true);
    repaint();
}

void MediaExplorerPlayer::stopDisplay()
{
    // Unlinks the volume knob from the voice but keeps hasFile, the name, the overview and length,
    // so the bar stays drawn and a click can still ask for a seek.
    boxNo = -1;
    position = 0;
    playing = pending = false;
    setPlaying (false);
    repaint();
}

void MediaExplorerPlayer::clear()
{
    // Enough to make paint stop after the empty bar and mouseDown return, so the old record may
    // stay in fileData.
    hasFile = false;
    position = 0;
    length = 0.0;
    boxNo = -1;
    displayName = {};
    overviewDirty = true;
    setPlaying (false);
    setVisible (false);
    repaint();
}

void MediaExplorerPlayer::setPending (bool isPending, bool blink)
{
    pending = isPending;
    blinkOn = blink;
    // While pending, the play button is shown and its opacity follows blink, the caller supplying
    // the rhythm. Leaving the pending state restores the opacity only; which button shows is left
    // to setPlaying.
    if (pending)
    {
        playButton.setVisible (true);
        stopButton.setVisible (false);
        playButton.setAlpha (blinkOn ? 0.85f : 0.2f);
    }
    else
    {
        playButton.setAlpha (1.0f);
    }
    repaint();
}

void MediaExplorerPlayer::setPlaying (bool isPlaying)
{
    // A pending blink may have left the button at 0.2.
    if (playButton.getAlpha() != 1.0f)
        playButton.setAlpha (1.0f);
    playButton.setVisible (! isPlaying);
    stopButton.setVisible (isPlaying);
}

MediaExplorerPlayer::Geometry MediaExplorerPlayer::getGeometry() const
{
    // The style has to be current before it is measured, and updateStyle is not const, hence the
    // cast in this const method.
    auto& button = const_cast<tq::Button&> (playButton);
    button.updateStyle();
    const int W = getWidth(), H = getHeight();
    const int b = (int) std::ceil (button.getStyle().height + 2.0f * button.getStyle().marginY);
    const int bw = juce::roundToInt (button.getContentWidth());
    const int s = volumeKnob.getKnobSize();
    const int x0 = bw + 22;
    // The overview takes at most 204 pixels and the name gets the rest. With bw 24 and s 30, x0 is
    // 46: a width of 400 leaves 308, cut to 204, and a name of 104 pixels. At 250 the overview
    // shrinks to 158 and the name's width is exactly 0, so paint leaves it out.
    const int ow = juce::jlimit (1, 204, W - x0 - s - 16);
    const int tx = x0 + ow + 6;
    Geometry geometry;
    geometry.button = { 12, (H - b) / 2, bw, b };
    geometry.knob = { W - s - 6, (H - s) / 2, s, s };
    geometry.overview = { x0, 3, ow, 22 };
    geometry.name = { tx, 0, W - s - tx - 10, H };
    return geometry;
}

void MediaExplorerPlayer::resized()
{
    const auto geometry = getGeometry();
    playButton.setBounds (geometry.button);
    // The stop button shares the play button's place but takes the width of its own content.
    stopButton.setBounds (geometry.button.withWidth (juce::roundToInt (stopButton.getContentWidth())));
    volumeKnob.setBounds (geometry.knob);
    overviewDirty = true;
}

void MediaExplorerPlayer::drawOverviewImage (int iw, int ih, float /*scale*/, int ow, juce::Colour background)
{
    overviewImage = juce::Image (juce::Image::ARGB, iw, ih, true);
    juce::Graphics g (overviewImage);
    // Lets the drawing below use logical units, ow by 22, whatever the image's pixel size.
    g.addTransform (juce::AffineTransform::scale ((float) iw / (float) ow, (float) ih / 22.0f));
    g.setColour (background);
    g.fillRect (0.0f, 0.0f, (float) ow, 22.0f);
    overviewBackground = background;
    if (fileData.analysed)
    {
        // Rounded up so that neighbouring columns overlap rather than leave gaps: for ow 204 the
        // step is about 1.59 and the width 2.
        const float cw = std::ceil ((float) ow / 128.0f);
        for (int i = 0; i < 128; ++i)
        {
            // The high four bits are the column's height, the low four its colour. 0x53 gives v =
            // 5 and a column 7.33 high, centred on 11, in colour 3.
            const int v = fileData.overview[(size_t) i] >> 4;
            if (v <= 0)
                continue;
            const float h = (float) v * 22.0f / 15.0f;
            g.setColour (look::overviewBandColour (fileData.overview[(size_t) i]));
            g.fillRect ((float) i * (float) ow / 128.0f, 11.0f - h / 2.0f, cw, h);
        }
    }
    else
    {
        // A record not yet analysed has no overview to show, so a faint flat strip stands in its
        // place.
        g.setColour (tq::Themes::getInstance().theme->textColor().withAlpha ((juce::uint8) 38));
        g.fillRect (0.0f, 7.0f, (float) ow, 7.0f);
    }
    overviewDirty = false;
}

void MediaExplorerPlayer::paint (juce::Graphics& g)
{
    const auto& theme = *tq::Themes::getInstance().theme;
    const auto text = theme.textColor();
    const int W = getWidth(), H = getHeight();
    g.fillAll (theme.colors[look::panelBackgroundSlot]);
    g.setColour (theme.colors[look::playerBarSlot]);
    g.fillRoundedRectangle (0.0f, 0.0f, (float) W, (float) H, 15.0f);
    if (! hasFile)
        return;

    const auto geometry = getGeometry();
    const auto area = geometry.overview;
    const int ow = area.getWidth();
    const float scale = juce::jmax (1.0f, g.getInternalContext().getPhysicalPixelScaleFactor());
    const int iw = juce::jmax (1, juce::roundToInt ((float) ow * scale));
    const int ih = juce::jmax (1, juce::roundToInt (22.0f * scale));
    const auto background = theme.colors[look::playerOverviewSlot];
    // The image is redrawn only when the file, size, display scale or background colour has
    // changed, so a moving marker costs no new overview. At scale 1.5 an overview 204 wide needs
    // 306 by 33 pixels.
    if (overviewDirty || ! overviewImage.isValid() || overviewImage.getWidth() != iw || overviewImage.getHeight() != ih
        || background != overviewBackground)
        drawOverviewImage (iw, ih, scale, ow, background);
    g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
    g.drawImage (overviewImage, area.toFloat());

    // Position 0 counts as not started and shows no marker. Otherwise position is taken as a share
    // of length, clamped so the marker stays inside the overview.
    if (length > 0.0 && position != 0)
    {
        const double p = juce::jlimit (0.0, 1.0, (double) position / length);
        const float mx = (float) area.getX() + (float) p * (float) ow;
        g.setColour (theme.colors[look::markerSlot]);
        g.drawLine (mx, 3.0f, mx, 25.0f, 1.5f);
        juce::Path tip;
        tip.addTriangle (mx, 24.0f, mx - 3.0f, 29.0f, mx + 3.0f, 29.0f);
        g.fillPath (tip);
    }
    g.setColour (text.withAlpha ((juce::uint8) 31));
    g.drawRect (area.toFloat(), 0.5f);

    const auto name = geometry.name;
    if (name.getWidth() > 0)
    {
        const auto font = theme.regularFont.withHeight (11.0f);
        g.setFont (font);
        g.setColour (text.withAlpha ((juce::uint8) 204));
        g.drawText (look::fitNameKeepingEnd (displayName, font, name.getWidth()), name, juce::Justification::centredLeft, false);
    }
}

void MediaExplorerPlayer::mouseDown (const juce::MouseEvent& e)
{
    if (! hasFile || length <= 0.0)
        return;
    const auto area = getGeometry().overview;
    if (! area.contains (e.getPosition()))
        return;
    if (processor != nullptr)
    {
        // While the loop player runs or the host plays, a click does not seek.
        const auto& loopPlayer = processor->getLoopPlayer();
        if (loopPlayer.running.load() || loopPlayer.hostPlaying.load())
            return;
    }
    // Passes on a fraction of the sample, not a time: a click 102 pixels into an overview 204 wide
    // gives 0.5.
    if (onSeek)
        onSeek (juce::jlimit (0.0f, 1.0f, (float) (e.x - area.getX()) / (float) area.getWidth()));
}
