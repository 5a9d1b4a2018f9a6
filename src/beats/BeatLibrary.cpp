#include "beats/BeatLibrary.h"
#include "beats/BeatFormat.h"
#include "model/Context.h"
#include "model/Identifiers.h"
#include "model/JsonText.h"
#include "model/OutsideText.h"
#include "platform/FileLock.h"
#include "platform/RegularFile.h"
#include <algorithm>
#include <set>
#include <vector>

namespace
{
const juce::Identifier nameKey { "name" }, readOnlyKey { "readOnly" }, systemKey { "system" }, beatsKey { "beats" },
    versionKey { "version" };
constexpr juce::int64 maxUserFileBytes = 32 * 1024 * 1024;
// A save by another instance takes milliseconds; a lock held far longer belongs to one that hangs.
constexpr int lockTimeoutMs = 3000;

int idOf (const juce::var& entry)
{
    return BeatFormat::readInt (entry, IDs::id, -1);
}

juce::String collectionOf (const juce::var& entry)
{
    return BeatFormat::readText (entry, IDs::c, BeatFormat::defaultCollection);
}

// The library's order: texts by code point (case-sensitive), a text and a number as numbers, a
// missing value as "".
bool lessByKey (const juce::var& a, const juce::var& b, const juce::Identifier& key)
{
    const auto va = a.hasProperty (key) ? a[key] : juce::var (juce::String());
    const auto vb = b.hasProperty (key) ? b[key] : juce::var (juce::String());
    if (va.isString() && vb.isString())
        return va.toString().compare (vb.toString()) < 0;
    return (double) va < (double) vb;
}

void sortByKey (juce::Array<juce::var>& list, const juce::Identifier& key)
{
    std::vector<juce::var> sorted (list.begin(), list.end());
    std::stable_sort (sorted.begin(), sorted.end(), [&key] (const juce::var& a, const juce::var& b) { return lessByKey (a, b, key); });
    for (int i = 0; i < list.size(); ++i)
        list.getReference (i) = sorted[(size_t) i];
}

// A beat as the user file holds it: without the id, which every run gives anew.
juce::var withoutId (const juce::var& entry)
{
    auto copy = entry.clone();
    if (auto* object = copy.getDynamicObject())
        object->removeProperty (IDs::id);
    return copy;
}

juce::String contentOf (const juce::var& entry)
{
    return JsonText::write (withoutId (entry), false);
}

int decimalDigits (juce::int64 n)
{
    return juce::String (n).length();
}
} // namespace

BeatLibrary::BeatLibrary (Context& c)
    : context (c), settings (c.settings)
{
    const auto builtIn = BeatFormat::builtInBeats();
    builtInCount = builtIn.isArray() ? builtIn.size() : 0;

    settings.setProperty (IDs::lastCollectionId, "1", nullptr);
    settings.setProperty (IDs::collections, BeatFormat::builtInCollections(), nullptr);
    settings.setProperty (IDs::lastBeatPresetId, -1, nullptr);
    settings.setProperty (IDs::lastBeatVariantId, -1, nullptr);
    settings.setProperty (IDs::defaultBeats, builtIn, nullptr);
    normalise();

    if (c.appSettings.appDataFolder != juce::File())
        userFile = c.appSettings.appDataFolder.getChildFile (userFileName);
    loadUserBeats();
}

juce::Array<juce::var>* BeatLibrary::entries() const
{
    return settings.getProperty (IDs::defaultBeats).getArray();
}

juce::Array<juce::var>* BeatLibrary::collectionList() const
{
    return settings.getProperty (IDs::collections).getArray();
}

bool BeatLibrary::hasCollection (const juce::String& id) const
{
    return findCollection (id) >= 0;
}

int BeatLibrary::findCollection (const juce::String& id) const
{
    // Every id compares here, "-1" too: an entry of collection "-1" (the lists' "All") gets its
    // record once, not one more at every normalise and every read of the user file.
    if (const auto* list = collectionList())
        for (int i = 0; i < list->size(); ++i)
            if (list->getReference (i).hasProperty (IDs::id) && list->getReference (i)[IDs::id].toString() == id)
                return i;
    return -1;
}

//==============================================================================
void BeatLibrary::normalise()
{
    normaliseEntries();
    if (userBeatsLoaded && userBeatsText() != savedText)
        saveUserBeats();
}

void BeatLibrary::normaliseEntries()
{
    auto* list = entries();
    auto* collections = collectionList();
    if (list == nullptr || collections == nullptr)
        return;

    int next = 0;
    for (const auto& entry : *list)
        next = juce::jmax (next, idOf (entry) + 1);
    for (auto& entry : *list)
        if (auto* object = entry.getDynamicObject(); object != nullptr && idOf (entry) == -1)
            object->setProperty (IDs::id, next++);

    int created = 0;
    for (const auto& entry : *list)
    {
        const auto id = collectionOf (entry);
        if (hasCollection (id))
            continue;
        const auto name = created == 0 ? juce::String ("Undefined") : "Undefined " + juce::String (created);
        auto record = juce::JSON::parse (R"({"readOnly": false, "system": false})");
        record.getDynamicObject()->setProperty (IDs::id, id);
        record.getDynamicObject()->setProperty (nameKey, name);
        collections->add (record);
        ++created;
    }

    sortByKey (*collections, nameKey);
    sortByKey (*list, IDs::y);
}

//==============================================================================
juce::StringArray BeatLibrary::getCollectionNames() const
{
    juce::StringArray names;
    if (const auto* list = collectionList())
        for (const auto& record : *list)
            names.add (record.hasProperty (nameKey) ? record[nameKey].toString() : juce::String ("Undefined"));
    return names;
}

juce::String BeatLibrary::getCollectionId (int index) const
{
    const auto* list = collectionList();
    if (index == -1 || list == nullptr || ! juce::isPositiveAndBelow (index, list->size()))
        return "-1";
    const auto& record = list->getReference (index);
    return record.hasProperty (IDs::id) ? record[IDs::id].toString() : juce::String ("-1");
}

int BeatLibrary::indexOfCollection (const juce::String& id) const
{
    return id == "-1" ? -1 : findCollection (id);
}

int BeatLibrary::getLastCollectionIndex() const
{
    if (! settings.hasProperty (IDs::lastCollectionId))
        return -1;
    return indexOfCollection (settings[IDs::lastCollectionId].toString());
}

void BeatLibrary::setLastCollectionIndex (int index)
{
    settings.setProperty (IDs::lastCollectionId, getCollectionId (index), nullptr); // notifies only on a change
}

int BeatLibrary::getLastBeatPresetId() const { return settings.getProperty (IDs::lastBeatPresetId, -1); }
void BeatLibrary::setLastBeatPresetId (int id) { settings.setProperty (IDs::lastBeatPresetId, id, nullptr); }
int BeatLibrary::getLastBeatVariantId() const { return settings.getProperty (IDs::lastBeatVariantId, -1); }
void BeatLibrary::setLastBeatVariantId (int id) { settings.setProperty (IDs::lastBeatVariantId, id, nullptr); }

juce::var BeatLibrary::getBeats() const
{
    const auto beats = settings.getProperty (IDs::defaultBeats);
    return beats.isArray() ? beats : juce::var();
}

juce::Array<juce::var> BeatLibrary::getBeatsInCollection (int index) const
{
    return getBeatsByCollectionId (getCollectionId (index));
}

juce::Array<juce::var> BeatLibrary::getBeatsByCollectionId (const juce::String& id) const
{
    juce::Array<juce::var> found;
    if (const auto* list = entries())
        for (const auto& entry : *list)
            if (id == "-1" || collectionOf (entry) == id)
                found.add (entry);
    return found;
}

juce::var BeatLibrary::findBeat (int id) const
{
    juce::var found;
    if (const auto* list = entries())
        for (const auto& entry : *list)
            if (idOf (entry) == id)
                found = entry;
    return found;
}

juce::String BeatLibrary::getBeatName (int id) const
{
    const auto entry = findBeat (id);
    if (entry.isVoid())
        return "Not Found";
    return entry.hasProperty (IDs::y) ? entry[IDs::y].toString() : juce::String ("Not Selected");
}

int BeatLibrary::getDefaultVariantId (int presetId) const
{
    const auto name = getBeatName (presetId);
    if (const auto* list = entries())
        for (const auto& entry : *list)
            if (entry.hasProperty (IDs::y) && entry[IDs::y].toString() == name)
                return idOf (entry);
    return -1;
}

juce::var BeatLibrary::fetchBeat (int id) const
{
    return BeatFormat::toCanonical (findBeat (id));
}

juce::String BeatLibrary::makeVariantName (const juce::var& beat, const juce::String& name,
                                           const juce::String& collection) const
{
    const auto variant = BeatFormat::readText (beat, IDs::b, BeatFormat::defaultVariant);

    int digits = 0;
    while (digits < variant.length() && juce::CharacterFunctions::isDigit (variant[variant.length() - 1 - digits]))
        ++digits;
    const auto prefix = variant.dropLastCharacters (digits);
    // Far longer runs of digits than any variant has are read as their last 15, so the count cannot overflow.
    juce::int64 number = variant.getLastCharacters (juce::jmin (digits, 15)).getLargeIntValue();
    const juce::String separator (number == 0 ? " " : "");
    int width = juce::jmax (digits, decimalDigits (number));

    const auto padded = [&width] (juce::int64 n) {
        return (juce::String ("0000000000") + juce::String (n)).getLastCharacters (width);
    };
    auto candidate = number > 0 ? prefix + padded (number) : prefix;

    const auto* list = entries();
    if (list == nullptr)
        return candidate;

    // The entries of the preset in this collection: a renumbered candidate may be taken by one
    // that the pass has already gone by, so passes repeat until one finds nothing.
    std::vector<juce::String> taken;
    for (const auto& entry : *list)
        if (BeatFormat::readText (entry, IDs::y, BeatFormat::defaultName) == name && collectionOf (entry) == collection)
            taken.push_back (BeatFormat::readText (entry, IDs::b, BeatFormat::defaultVariant));

    int renames = 0;
    for (bool matched = true; matched;)
    {
        matched = false;
        for (const auto& variantTaken : taken)
        {
            if (variantTaken != candidate || renames >= 1000)
                continue;
            ++renames;
            ++number;
            width = juce::jmax (width, decimalDigits (number));
            candidate = prefix + separator + padded (number);
            matched = true;
        }
    }
    return candidate;
}

//==============================================================================
// The user's beats on disk.
juce::String BeatLibrary::userBeatsText() const
{
    juce::Array<juce::var> beats, own;
    if (const auto* list = entries())
    {
        for (const auto& entry : *list)
        {
            if (idOf (entry) < builtInCount)
                continue;
            // Ids are the library's own business: they are given again when the file is read.
            beats.add (withoutId (entry));
        }
    }
    if (const auto* list = collectionList())
        for (const auto& record : *list)
            if (! (bool) record.getProperty (systemKey, false))
                own.add (record);

    auto* root = new juce::DynamicObject();
    root->setProperty (versionKey, 1);
    root->setProperty (IDs::collections, own);
    root->setProperty (beatsKey, beats);
    return JsonText::write (juce::var (root), false);
}

bool BeatLibrary::saveUserBeats()
{
    if (userFile == juce::File())
        return false;
    userFile.getParentDirectory().createDirectory();

    // Another instance on this user folder (the program beside a plug-in, two plug-ins) may have
    // saved beats since this one read the file: under the lock they are read in first, so the file
    // written holds the beats of both.
    const platform::FileLock lock (userFile.getSiblingFile (juce::String (userFileName) + ".lock"), lockTimeoutMs);
    if (! lock.isHeld())
        return reportSaveFailure();
    if (const auto merged = mergeUserFile(); merged.failed())
        keepDamagedFile (merged.getErrorMessage());

    const auto text = userBeatsText();
    juce::TemporaryFile temp (userFile, juce::TemporaryFile::useHiddenFile);
    bool written = false;
    {
        juce::FileOutputStream out (temp.getFile());
        if (out.openedOk())
        {
            written = out.writeText (text, false, false, "\n");
            out.flush();
            written = written && out.getStatus().wasOk();
        }
    }
    if (written && temp.overwriteTargetFileWithTemporary())
    {
        savedText = text;
        return true;
    }
    return reportSaveFailure();
}

bool BeatLibrary::userBeatsSaved() const
{
    return userFile == juce::File() || ! userBeatsLoaded || userBeatsText() == savedText;
}

bool BeatLibrary::reportSaveFailure()
{
    loadError = "Could not write the user beats file: " + userFile.getFullPathName();
    context.addLog (loadError);
    return false;
}

void BeatLibrary::keepDamagedFile (const juce::String& why)
{
    // Kept aside: the next save replaces the file, and what it held may still be rescued by hand.
    // The reader has found it a regular file of bounded size, so copying it cannot block.
    userFile.copyFileTo (userFile.getSiblingFile (juce::String (userFileName) + ".damaged"));
    loadError = "The user beats file " + userFile.getFullPathName() + " could not be read (" + why
                + "); the built-in beats are loaded without it.";
    context.addLog (loadError);
}

void BeatLibrary::loadUserBeats()
{
    if (const auto merged = mergeUserFile(); merged.failed())
        keepDamagedFile (merged.getErrorMessage());
    userBeatsLoaded = true;
    savedText = userBeatsText();
}

juce::Result BeatLibrary::mergeUserFile()
{
    if (userFile == juce::File())
        return juce::Result::ok();
    // A pipe, a device or a file far too large is set aside (renamed) by the reader itself.
    juce::MemoryBlock bytes;
    juce::String problem;
    if (! platform::readUserFile (userFile, maxUserFileBytes, bytes, problem))
    {
        if (problem.isNotEmpty())
        {
            loadError = problem;
            context.addLog (loadError);
        }
        return juce::Result::ok();
    }
    juce::var root;
    const auto parsed = JsonText::parse (OutsideText::fromFileBytes (bytes), root);
    if (parsed.failed())
        return juce::Result::fail ("not valid JSON: " + parsed.getErrorMessage());
    const auto* beats = root[beatsKey].getArray();
    const auto* own = root[IDs::collections].getArray();
    if (! root.isObject() || beats == nullptr || (root.hasProperty (IDs::collections) && own == nullptr))
        return juce::Result::fail ("it holds no list of beats");

    auto* list = entries();
    auto* collections = collectionList();
    if (list == nullptr || collections == nullptr)
        return juce::Result::ok();

    if (own != nullptr)
    {
        for (const auto& record : *own)
        {
            if (! record.isObject() || ! record.hasProperty (IDs::id))
                continue;
            const auto id = record[IDs::id].toString();
            const int index = findCollection (id);
            if (index < 0)
            {
                auto copy = record.clone();
                copy.getDynamicObject()->setProperty (IDs::id, id);
                copy.getDynamicObject()->setProperty (systemKey, false);
                collections->add (copy);
            }
            else if (! (bool) collections->getReference (index).getProperty (systemKey, false)
                     && record.hasProperty (nameKey))
            {
                // A collection this run made up for a built-in entry keeps the name the user gave it.
                collections->getReference (index).getDynamicObject()->setProperty (nameKey, record[nameKey].toString());
            }
        }
    }

    // A beat is known by its content (its id is this run's own business): one the library already
    // holds, its own or read before, is not added again.
    std::set<juce::String> known;
    for (const auto& entry : *list)
        known.insert (contentOf (entry));

    int skipped = 0;
    for (const auto& beat : *beats)
    {
        if (! beat.isObject() || ! beat[IDs::g].isArray())
        {
            ++skipped;
            continue;
        }
        if (known.count (contentOf (beat)) > 0)
            continue;
        auto copy = beat.clone();
        copy.getDynamicObject()->removeProperty (IDs::id);
        list->add (copy);
    }
    if (skipped > 0)
    {
        loadError = juce::String (skipped) + " damaged beats in " + userFile.getFullPathName() + " were left out.";
        context.addLog (loadError);
    }

    normaliseEntries();
    return juce::Result::ok();
}
