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
    // Both names stand for the file as the file system finds it, not for the path's spelling, and
    // carry its modification time: read once when both name the file alike.
    const auto identity = getIdentityPath (path);
    const auto modified = getModificationTime (identity);
    conversionHash = sha256Hex (getConversionKey (identity, modified, request));
    if (usesCacheCopy() && hasFile)
    {
        const auto fullPath = identity == path ? file.getFullPathName() : identity;
        const auto copyModified = fullPath == identity ? modified : getModificationTime (fullPath);
        cacheFileName = getCacheFileName (fullPath, copyModified, request);
    }
}
