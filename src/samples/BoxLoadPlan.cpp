#include "samples/BoxLoadPlan.h"
#include "model/LaunchpadData.h"
#include "samples/ConversionKey.h"
#include "samples/SampleCodes.h"

BoxLoadPlan BoxLoadPlan::make (const juce::String& path, const juce::var& box)
{
    BoxLoadPlan plan;
    plan.path = LaunchpadData::localFilePath (path);
    // A path that is not absolute here names no file, so no copy either.
    const bool absolute = juce::File::isAbsolutePath (plan.path);
    if (absolute)
        plan.file = juce::File (plan.path);
    plan.derive (box, absolute);
    return plan;
}

BoxLoadPlan BoxLoadPlan::make (const juce::File& source, const juce::var& box)
{
    BoxLoadPlan plan;
    plan.file = source;
    plan.path = LaunchpadData::localFilePath (source.getFullPathName());
    plan.derive (box, true);
    return plan;
}

void BoxLoadPlan::derive (const juce::var& box, bool hasFile)
{
    request = ConversionRequest::fromBox (box);
    // Both names carry the file's modification time: read once when both name the file alike.
    const auto modified = getModificationTime (path);
    conversionHash = sha256Hex (getConversionKey (path, modified, request));
    if (usesCacheCopy() && hasFile)
    {
        const auto fullPath = file.getFullPathName();
        const auto copyModified = fullPath == path ? modified : getModificationTime (fullPath);
        cacheFileName = getCacheFileName (fullPath, copyModified, request);
    }
}
