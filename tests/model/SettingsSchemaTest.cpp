/*
 * The tests compare the identifiers with their texts and the list of saved keys with the settings
 * table. The saved list must name the same properties as the table's entries of kind project, so a
 * project key added to just one of them fails here.
 */
#include "model/SettingsSchema.h"
#include <gtest/gtest.h>
#include <set>

TEST (Identifiers, ArePooledAndSpelledAsTheirText)
{
    EXPECT_EQ (juce::Identifier ("timelineStart"), IDs::timelineStart);
    // juce::Identifier pools its text, so equal names share one address.
    EXPECT_EQ (juce::Identifier ("timelineStart").getCharPointer(), IDs::timelineStart.getCharPointer());
    for (const auto& [id, text] : { std::pair { IDs::project_loaded, "project_loaded" },
                                    std::pair { IDs::auto_play_note, "auto_play_note" },
                                    std::pair { IDs::PlayHead, "PlayHead" },
                                    std::pair { IDs::default_, "default" },
                                    std::pair { IDs::var, "var" },
                                    std::pair { IDs::group8name, "group8name" } })
        EXPECT_EQ (id.toString(), text);
}

TEST (SettingsSchema, SavedKeysAreExactlyTheProjectProperties)
{
    const auto& saved = SettingsSchema::savedKeys();
    ASSERT_EQ (saved.size(), 45u);
    EXPECT_EQ (saved.front(), IDs::fileName);
    EXPECT_EQ (saved.back(), IDs::soloSample4);
    // This key is listed twice, so the 45 entries hold at most 44 different names; the sets below
    // compare names without regard to repeats.
    EXPECT_EQ (std::count (saved.begin(), saved.end(), IDs::minTimelineLen), 2);

    std::set<juce::String> savedNames, projectNames, allNames;
    for (const auto& id : saved)
        savedNames.insert (id.toString());
    for (const auto& key : SettingsSchema::keys())
    {
        // insert returns false in second when the name is already in the set.
        EXPECT_TRUE (allNames.insert (key.id.toString()).second) << "listed twice: " << key.id.toString();
        if (key.kind == SettingsSchema::Kind::project)
            projectNames.insert (key.id.toString());
    }
    EXPECT_EQ (savedNames, projectNames);

    EXPECT_EQ (SettingsSchema::kindOf (IDs::windowScale), SettingsSchema::Kind::transient);
    EXPECT_EQ (SettingsSchema::kindOf (IDs::lastLoop), SettingsSchema::Kind::boxTemplate);
    EXPECT_EQ (SettingsSchema::kindOf (IDs::keyMaps), SettingsSchema::Kind::jsonStore);
    // Mirrored keys must also be in the table.
    for (const auto& id : SettingsSchema::audioThreadMirrorKeys())
        EXPECT_EQ (allNames.count (id.toString()), 1u) << id.toString();
}
