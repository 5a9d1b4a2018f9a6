#include "engine/KrAudioProcessor.h"
#include "editor/KrAudioProcessorEditor.h"
#include "model/Context.h"
#include "model/Identifiers.h"
#include "model/MidiMappings.h"
#include "tqgui/themes/Themes.h"
#include <juce_gui_basics/juce_gui_basics.h>

KrAudioProcessor::BusesProperties KrAudioProcessor::makeBusesProperties()
{
    BusesProperties props;
    for (int i = 1; i <= numOutputPairs; ++i)
        props = props.withOutput ("Output " + juce::String (i), juce::AudioChannelSet::stereo(), true);
    return props;
}

KrAudioProcessor::KrAudioProcessor()
    : KrAudioProcessor (AppSettings::getDefaultUserDataFolder())
{
}

KrAudioProcessor::KrAudioProcessor (const juce::File& userDataFolder)
    : juce::AudioProcessor (makeBusesProperties()),
      context (std::make_unique<Context> (userDataFolder)),
      midiMappings (std::make_unique<MidiMappings> (*context))
{
    auto p = std::make_unique<juce::AudioParameterBool> (juce::ParameterID { "bypass", 1 }, "Bypass", false);
    bypass = p.get();
    addParameter (p.release());

    writeStoredThemeDefault();
    midiMappings->loadDefaults();
    applyStoredTheme();
    context->settings.addListener (this);
}

KrAudioProcessor::~KrAudioProcessor()
{
    context->settings.removeListener (this);
    midiMappings.reset(); // before the context it reads
}

// The stored theme, or the system's light or dark mode on a first start.
void KrAudioProcessor::writeStoredThemeDefault()
{
    auto name = context->appSettings.theme;
    if (name.isEmpty())
    {
        const bool dark = juce::MessageManager::getInstanceWithoutCreating() != nullptr
                          && juce::Desktop::getInstance().isDarkModeActive();
        name = dark ? "Dark" : "Light";
    }
    context->settings.setProperty (IDs::theme, name, nullptr);
}

void KrAudioProcessor::applyStoredTheme()
{
    auto& themes = tq::Themes::getInstance();
    themes.setThemeByName (context->settings.getProperty (IDs::theme).toString());
    currentTheme = themes.theme.get();
}

void KrAudioProcessor::setTheme (const juce::String& name)
{
    auto& themes = tq::Themes::getInstance();
    themes.setThemeByName (name);
    currentTheme = themes.theme.get();
    context->settings.setProperty (IDs::theme, name, nullptr);
    if (onThemeChanged)
        onThemeChanged();
}

void KrAudioProcessor::valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& key)
{
    if (tree != context->settings)
        return;
    // config.ini keeps the user's own choices; it is rewritten whenever one of them changes.
    if (key == IDs::theme)
    {
        context->appSettings.theme = tree.getProperty (key).toString();
        context->appSettings.save();
    }
}

const juce::String KrAudioProcessor::getName() const { return "Velbrook"; }

// Hosts' conformance checks reject a program without a name.
const juce::String KrAudioProcessor::getProgramName (int) { return "Default"; }

void KrAudioProcessor::prepareToPlay (double, int) {}
void KrAudioProcessor::releaseResources() {}

bool KrAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    if (! layouts.inputBuses.isEmpty() && ! layouts.getMainInputChannelSet().isDisabled())
        return false;
    // The main output must be stereo; the other pairs are stereo or switched off.
    if (layouts.getMainOutputChannelSet() != juce::AudioChannelSet::stereo())
        return false;
    for (auto& set : layouts.outputBuses)
        if (! set.isDisabled() && set != juce::AudioChannelSet::stereo())
            return false;
    return true;
}

void KrAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    juce::ScopedNoDenormals noDenormals;
    buffer.clear();
}

juce::AudioProcessorEditor* KrAudioProcessor::createEditor()
{
    return new KrAudioProcessorEditor (*this);
}

void KrAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    // Copying an empty block hands memcpy a null source; say "empty" instead.
    if (savedState.isEmpty())
        destData.reset();
    else
        destData = savedState;
}

void KrAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    if (data != nullptr && sizeInBytes > 0)
        savedState.replaceAll (data, (size_t) sizeInBytes);
    else
        savedState.reset();
}

// The plug-in wrappers create the processor through this.
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new KrAudioProcessor();
}
