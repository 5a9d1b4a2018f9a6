#include "model/Context.h"

Context::Context()
    : project (LaunchpadData::createDefault())
{
}

Context::~Context() = default;

juce::var& Context::getBoxVar (int boxNo)
{
    if (auto* box = LaunchpadData::findBox (project, boxNo))
        return *box;

    jassert (noBox.isVoid()); // somebody wrote through a number that names no box
    return noBox;
}

bool Context::makeFilePathsRelative()
{
    return LaunchpadData::makeFilePathsRelative (project, settings[IDs::docFolder].toString());
}

bool Context::makeFilePathsAbsolute()
{
    return LaunchpadData::makeFilePathsAbsolute (project, settings[IDs::docFolder].toString());
}
