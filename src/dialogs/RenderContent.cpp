/*
 * Lets the user pick an output format and, for MP3, a bit rate, and passes the pick to onRender.
 * The handlers keep the current pick in two plain members, which only the Render button writes to
 * the settings. Since prepare reads the settings again at each opening, a cancelled pick is gone
 * by then.
 */
#include "dialogs/RenderContent.h"

#include "dialogs/SimpleContents.h"
#include "engine/KrAudioProcessor.h"
#include "model/Context.h"
#include "model/Identifiers.h"
#include "tqgui/themes/Themes.h"

// The settings tree is held by reference, so the processor's context must outlive this content.
RenderContent::RenderContent (KrAudioProcessor& processor)
    : settings (processor.getContext().settings)
{
    initFormatCombo();
    initBitrateCombo();
    initActionButtons();
}

RenderContent::~RenderContent() = default;

void RenderContent::initFormatCombo()
{
    addAndMakeVisible (formatSelect);
    // The repaint is needed because paint draws the "Bitrate:" label only for MP3, in step with
    // the drop-down's visibility.
    formatSelect.onChange = [this] (int id, const juce::String&)
    {
        format = id;
        bitrateSelect.setVisible (format == mp3);
        repaint();
    };
}

void RenderContent::initBitrateCombo()
{
    addAndMakeVisible (bitrateSelect);
    for (int rate : { 128, 192, 256, 320 })
        bitrateSelect.list.addItem (juce::String (rate) + " kbps", rate);
    // Matches the initial value of `bitrate`; prepare replaces both with the stored rate or 256.
    bitrateSelect.setSelectedId (128, false);
    bitrateSelect.onChange = [this] (int id, const juce::String&) { bitrate = id; };
}

void RenderContent::initActionButtons()
{
    addAndMakeVisible (cancelButton);
    cancelButton.setText ("Cancel");
    cancelButton.onClick = [this]
    {
        if (onCancel)
            onCancel();
    };
    addAndMakeVisible (renderButton);
    renderButton.setText ("Render");
    renderButton.onClick = [this] { renderClicked(); };
}

juce::String RenderContent::formatText (int formatId)
{
    return formatId == wav ? "WAV" : formatId == aif ? "AIF" : "MP3";
}

juce::String RenderContent::sampleRateLabel (double sampleRate)
{
    // The decimal is always written, so 48000 gives "48.0 kHz".
    return juce::String (sampleRate / 1000.0, 1) + " kHz";
}

void RenderContent::renderClicked()
{
    const auto text = formatText (format);
    // Stored before onRender runs, as that closes the dialog. The null undo manager keeps the
    // choice out of the undo history. The bit rate is stored for WAV and AIF too, so it is still
    // there for the next MP3.
    settings.setProperty (IDs::renderFormat, format, nullptr);
    settings.setProperty (IDs::renderBitrate, bitrate, nullptr);
    if (onRender)
        onRender (text, bitrate);
}

void RenderContent::prepare (double sampleRate)
{
    formatSelect.clearSelection();
    formatSelect.list.clear();
    formatSelect.list.addItem ("WAV", wav);
    formatSelect.list.addItem ("AIF", aif);
    formatSelect.list.addItem ("MP3", mp3);
    formatSelect.repaint();

    format = (int) settings.getProperty (IDs::renderFormat, (int) wav);
    formatSelect.setSelectedId (format, false);
    bitrate = (int) settings.getProperty (IDs::renderBitrate, 256);
    bitrateSelect.setSelectedId (bitrate, false);
    // Set here directly, so the stored format decides the visibility without depending on the
    // onChange handler.
    bitrateSelect.setVisible (format == mp3);

    sampleRateText = sampleRateLabel (sampleRate);
    repaint();
}

void RenderContent::paint (juce::Graphics& g)
{
    const auto& theme = *tq::Themes::getInstance().theme;
    g.fillAll (theme.backgroundColor());
    g.setColour (theme.textColor());
    // The lower limit keeps the font height above zero: a theme size of 0 becomes 0.1.
    g.setFont (theme.regularFont.withHeight (juce::jlimit (0.1f, 10000.0f, theme.fontSize1)));
    auto text = [&g] (const juce::String& t, int x, int y, int w, int h)
    { g.drawText (t, x, y, w, h, juce::Justification::centredLeft, true); };
    // The rows at 15, 50 and 85 match the positions of the drop-downs in resized.
    text ("Sample Rate:", 15, 15, 100, 25);
    text (sampleRateText, 120, 15, 120, 25);
    text ("Format:", 15, 50, 100, 25);
    if (format == mp3)
        text ("Bitrate:", 15, 85, 100, 25);
}

void RenderContent::resized()
{
    formatSelect.setBounds (120, 50, 120, standardSelectHeight (formatSelect));
    bitrateSelect.setBounds (120, 85, 120, standardSelectHeight (bitrateSelect));
    // The style is updated before its height and margin are read; the margin counts twice, above
    // and below. The two 80 wide buttons then sit 10 apart, with 15 left at the right edge.
    cancelButton.updateStyle();
    const auto& style = cancelButton.getStyle();
    const int bh = juce::roundToInt (style.height + 2.0f * style.marginY);
    cancelButton.setBounds (getWidth() - 185, getHeight() - bh - 8, 80, bh);
    renderButton.setBounds (getWidth() - 95, getHeight() - bh - 8, 80, bh);
}
