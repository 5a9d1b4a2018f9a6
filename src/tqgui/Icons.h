#pragma once

#include <juce_graphics/juce_graphics.h>
#include "tqgui/IconSet.h"
#include <atomic>
#include <memory>
#include <vector>

namespace tq
{
// The icon set as drawable paths, index = icon number, each in the icon's own design coordinates.
//
// Widgets, editors, the box state table and the sample-name parser derive from this class or hold
// one. Decoding the set costs about half a megabyte of path data, so every default-constructed
// Icons shares one decoded set that lives until program exit instead of decoding its own.
class Icons
{
public:
    // A decoded icon set. It counts how many are alive, so a benchmark can prove the process keeps
    // just the shared one.
    class DecodedSet
    {
    public:
        explicit DecodedSet (const std::vector<IconSetEntry>& entries);
        ~DecodedSet();
        DecodedSet (const DecodedSet&) = delete;
        DecodedSet& operator= (const DecodedSet&) = delete;

        const std::vector<juce::Path>& getPaths() const noexcept { return paths; }
        static int getNumAlive() noexcept { return numAlive.load(); }

    private:
        std::vector<juce::Path> paths;
        static std::atomic<int> numAlive;
    };

    // Uses the process-wide decoded tq::iconSet, decoding it on first use (thread-safe).
    Icons();
    // Decodes the given entries into a set of its own (for drawings that are not the icon set).
    explicit Icons (const std::vector<IconSetEntry>& entries);
    virtual ~Icons() = default;

    // The process-wide instance, built on first use (thread-safe), destroyed at program exit.
    static Icons& getShared();

    int getNumIcons() const noexcept { return (int) decoded->getPaths().size(); }

    // An unscaled copy of the icon's path; icon 0 for a number outside the set.
    juce::Path getIcon (int iconNumber) const;

    // A copy of the icon's path scaled to fit (x, y, w, h), keeping its proportions, centred both
    // ways. A number outside the set gives icon 0 untransformed (which is blank, so draws nothing).
    juce::Path getScaledIcon (int iconNumber, float x, float y, float w, float h) const;

    // Fills getScaledIcon (iconNumber, x, y, w, h) in the context's current colour.
    void drawIcon (juce::Graphics& g, int iconNumber, float x, float y, float w, float h) const;

private:
    std::shared_ptr<const DecodedSet> decoded;
};
} // namespace tq
