#pragma once

#include <juce_data_structures/juce_data_structures.h>

class Context;

// The beats a beat box can load: the built-in list and the user's own beats, grouped into
// collections, with the collection, preset and variant last chosen. Everything lives in the
// settings tree ("collections", "defaultBeats", "lastCollectionId", "lastBeatPresetId",
// "lastBeatVariantId"), where the beat dialogs reach it through this class.
//
// Vocabulary: an entry is one beat of "defaultBeats" (with its own "id"); a preset is the set of
// entries sharing one name "y", its variants told apart by "b"; an entry belongs to the collection
// whose "id" equals its "c" ("1" when it has none).
//
// The user's beats (entries added after the built-in list) and the collections that are not the
// system's are kept in "userbeats.json" in the per-user folder beside config.ini: loaded after the
// built-in list at construction, rewritten (through a temporary file and a rename) whenever
// normalise finds them changed. Several instances share the file (the program and plug-ins on one
// user folder): a save holds the lock file "userbeats.json.lock", reads the file again and takes in
// the beats and collections that others saved meanwhile (a beat is known by its content), then
// writes them all. A file that cannot be read as beats is reported through the Context's log and
// getLoadError, copied aside as "userbeats.json.damaged", and otherwise ignored; a pipe, a device or
// a file far too large under its name is renamed to that name instead, unread.
//
// Message thread only; lists of entries hold the entries themselves (shared objects).
class BeatLibrary
{
public:
    static constexpr const char* userFileName = "userbeats.json";

    // Writes the five properties (listeners hear each), then normalises, then adds the user's beats.
    explicit BeatLibrary (Context& context);

    // Every entry gets an id of its own (the next after the highest), every collection id an entry
    // names gets a collection ("Undefined", "Undefined 1", ... in this run), collections are sorted
    // by "name" and entries by "y". Then saves the user's beats when they changed.
    void normalise();

    juce::StringArray getCollectionNames() const;
    juce::String getCollectionId (int index) const;          // "-1" for -1 or an index out of range
    int indexOfCollection (const juce::String& id) const;    // -1 for "-1" or none
    int getLastCollectionIndex() const;
    void setLastCollectionIndex (int index);

    int getLastBeatPresetId() const;
    void setLastBeatPresetId (int id);
    int getLastBeatVariantId() const;
    void setLastBeatVariantId (int id);

    juce::var getBeats() const; // "defaultBeats", or void when it is not an array
    juce::Array<juce::var> getBeatsInCollection (int index) const;
    juce::Array<juce::var> getBeatsByCollectionId (const juce::String& id) const;
    juce::var findBeat (int id) const;          // the last entry with the id; void when none
    juce::String getBeatName (int id) const;    // "Not Found" / "Not Selected" when it has none
    int getDefaultVariantId (int presetId) const;

    // A new canonical beat converted from the entry with the id ({"g": []} for an id no entry has).
    juce::var fetchBeat (int id) const;

    // The beat's variant ("b"), renumbered until no entry of that name and collection has it.
    juce::String makeVariantName (const juce::var& beat, const juce::String& name, const juce::String& collection) const;

    // Takes in what other instances saved, then writes the user's beats and own collections; false
    // (and getLoadError says why) when the file could not be locked or written.
    bool saveUserBeats();
    // Whether the user file holds every user beat this library has (false after a failed save).
    bool userBeatsSaved() const;
    juce::File getUserFile() const { return userFile; }
    const juce::String& getLoadError() const { return loadError; }

    Context& context;
    juce::ValueTree& settings;
    const juce::var emptyObject { juce::JSON::parse ("{}") };
    const juce::var emptyArray { juce::JSON::parse ("[]") };

private:
    juce::Array<juce::var>* entries() const;
    juce::Array<juce::var>* collectionList() const;
    bool hasCollection (const juce::String& id) const;
    int findCollection (const juce::String& id) const; // the index of the record with that id, or -1
    void normaliseEntries(); // normalise without saving
    void loadUserBeats();
    // Adds the file's beats the library does not hold yet and its collections; fails, adding
    // nothing, when the file cannot be read as beats.
    juce::Result mergeUserFile();
    void keepDamagedFile (const juce::String& why);
    bool reportSaveFailure();
    juce::String userBeatsText() const;

    juce::File userFile;
    int builtInCount = 0;       // entries with an id below this are the built-in list's
    bool userBeatsLoaded = false;
    juce::String savedText;     // what the user file holds, as userBeatsText wrote it
    juce::String loadError;

    JUCE_DECLARE_NON_COPYABLE (BeatLibrary)
};
