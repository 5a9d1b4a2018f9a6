/*
 * Keeps a target tempo, its text field and the state of the Convert button in step. Typing and
 * stepping both arrive at the field's onTextChange, which stores the number and runs
 * validateTempo; refreshFromProject writes the field silently and validates by itself. convert
 * acts on tempoValid, so a change of targetTempo has to be followed by validateTempo.
 */
#include "dialogs/ChangeTempoContent.h"

#include "dialogs/SimpleContents.h"
#include "engine/KrAudioProcessor.h"
#include "model/Context.h"
#include "model/Events.h"
#include "model/Identifiers.h"
#include "tqgui/themes/Themes.h"

ChangeTempoContent::ChangeTempoContent (KrAudioProcessor& p)
    : processor (p),
      settings (p.getContext().settings)
{
    initTempoField();
    initActionButtons();
    initIncDecButtons();
    refreshFromProject();
}

void ChangeTempoContent::initTempoField()
{
    addAndMakeVisible (tempoField);
    tempoField.setPlaceholder ("Target BPM");
    tempoField.editor.setInputRestrictions (3, "0123456789");
    tempoField.onTextChange = [this] (const juce::String& text)
    {
        // An emptied field reads as 0, which is below minTempo, so Convert goes off until a number
        // in range is there.
        targetTempo = text.getIntValue();
        validateTempo();
    };
}

void ChangeTempoContent::initActionButtons()
{
    addAndMakeVisible (cancelButton);
    cancelButton.setText ("Cancel");
    cancelButton.onClick = [this]
    {
        if (onClose)
            onClose();
    };
    addAndMakeVisible (convertButton);
    convertButton.setText ("Convert");
    convertButton.onClick = [this] { convert(); };
}

void ChangeTempoContent::initIncDecButtons()
{
    auto setUp = [this] (tq::Button& b, int icon, const char* tooltip, int delta)
    {
        addAndMakeVisible (b);
        tq::makeStepButton (b, icon, tooltip, [this, delta] { stepTempo (delta); });
    };
    setUp (increaseButton, 309, "Increase BPM", +1);
    setUp (decreaseButton, 310, "Decrease BPM", -1);
}

void ChangeTempoContent::refreshFromProject()
{
    // A stored tempo may be a double: its fraction is dropped, not rounded.
    targetTempo = (int) (double) settings.getProperty (IDs::bpm, 120);
    // No notification is sent here, hence the direct call of validateTempo.
    tempoField.editor.setText (juce::String (targetTempo), false);
    validateTempo();
}

void ChangeTempoContent::validateTempo()
{
    tempoValid = targetTempo >= minTempo && targetTempo <= maxTempo;
    convertButton.setDisabled (! tempoValid);
    tempoField.editor.setTooltip (tempoValid ? juce::String()
                                             : "Allowed range: " + juce::String (minTempo) + " - " + juce::String (maxTempo));
}

void ChangeTempoContent::stepTempo (int delta)
{
    const int value = tempoField.getText().getIntValue();
    // The step starts from the text, not from targetTempo, and is clamped: 12 plus 1 gives 40,
    // while 200 plus 1 stays 200 and returns early.
    const int result = juce::jlimit (minTempo, maxTempo, value + delta);
    if (result == value)
        return;
    // The notification brings targetTempo and the Convert button up to date through onTextChange.
    tempoField.editor.setText (juce::String (result), true);
}

void ChangeTempoContent::convert()
{
    if (! tempoValid)
        return;
    // The target is stored before the message is posted, so whoever handles the message finds it
    // in settings. It goes in without an undo manager.
    settings.setProperty (IDs::tmp, targetTempo, nullptr);
    processor.postMessageCode ((int) LaunchpadCommand::convertSelectedTempo);
    if (onClose)
        onClose();
}

void ChangeTempoContent::paint (juce::Graphics& g)
{
    const auto& theme = *tq::Themes::getInstance().theme;
    g.fillAll (theme.backgroundColor());
    g.setColour (theme.textColor());
    g.setFont (theme.regularFont.withHeight (juce::jlimit (0.1f, 10000.0f, theme.fontSize1)));
    g.drawMultiLineText (hintText, 15, 28, getWidth() - 30, juce::Justification::centred);
    g.drawText ("Target Tempo (BPM):", 25, 63, 140, 20, juce::Justification::centredLeft, true);
}

void ChangeTempoContent::resized()
{
    tempoField.updateStyle (false);
    tempoField.setBounds (150, 63, 50, (int) tempoField.getStyle().height);
    const int s = (int) standardButtonHeight (increaseButton);
    increaseButton.setBounds (205, 64, s, s);
    decreaseButton.setBounds (205, 74, s, s);
    const int b = (int) standardButtonHeight (cancelButton);
    // Placed from the bottom right corner: at a width of 300, Cancel spans 95 to 185 and Convert
    // 195 to 285.
    cancelButton.setBounds (getWidth() - 205, getHeight() - b - 8, 90, b);
    convertButton.setBounds (getWidth() - 105, getHeight() - b - 8, 90, b);
}
