#include "engine/controller/ControllerSettingsMirror.h"

#include "model/Identifiers.h"

namespace
{
const juce::Identifier& groupChannelId (int index)
{
    static const juce::Identifier* const ids[] = { &IDs::group1ch, &IDs::group2ch, &IDs::group3ch, &IDs::group4ch,
                                                   &IDs::group5ch, &IDs::group6ch, &IDs::group7ch, &IDs::group8ch };
    return *ids[index];
}

} // namespace

ControllerSettingsMirror::ControllerSettingsMirror (juce::ValueTree& settingsTree)
    : settings (settingsTree), writes (settingsTree)
{
    readAll();
    settings.addListener (this);
}

ControllerSettingsMirror::~ControllerSettingsMirror()
{
    settings.removeListener (this);
}

void ControllerSettingsMirror::readAll()
{
    for (auto* key : { &IDs::launchpadType, &IDs::kbdPartNo, &IDs::boxEdited, &IDs::notePreview })
        read (*key);
    for (int i = 0; i < numGroups; ++i)
        read (groupChannelId (i));
}

// Only the changed key is read again, so a keyboard part the audio thread posted is not undone by
// an unrelated change before the tree has it.
void ControllerSettingsMirror::read (const juce::Identifier& key)
{
    if (key == IDs::launchpadType)
        launchpadType = (int) settings.getProperty (key, 1);
    else if (key == IDs::kbdPartNo)
        kbdPartNo = (int) settings.getProperty (key, 0);
    else if (key == IDs::boxEdited)
        boxEdited = (bool) settings.getProperty (key, false);
    else if (key == IDs::notePreview)
        notePreview = (bool) settings.getProperty (key, false);
    else
        for (int i = 0; i < numGroups; ++i)
            if (key == groupChannelId (i)) // groups 1-8 default to channels 4-11 when the settings do not say
                groupChannels[(size_t) i] = (int) settings.getProperty (key, 4 + i);
}

void ControllerSettingsMirror::valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& key)
{
    if (tree == settings)
        read (key);
}

void ControllerSettingsMirror::postKbdPartNo (int part) noexcept
{
    kbdPartNo = part;
    writes.write (IDs::kbdPartNo, part);
}
