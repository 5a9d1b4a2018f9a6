#pragma once

#include <juce_core/juce_core.h>
#include <functional>
#include <memory>

// A project file (".vbk") is a zip archive with a single entry, "velbrook.file", deflated, holding
// the processor's state text followed by its 20-character signature, as UTF-8 with CR LF line ends.
// This is the one place that writes and reads that format: the project file commands and the
// standalone program's command line both come here.
namespace ProjectArchive
{
inline const juce::String stateEntryName { "velbrook.file" };
inline const juce::String extension { ".vbk" };

// Entries are inflated whole into memory and checked and parsed on the message thread while the user
// waits: a larger one (declared or actual) is refused unread, and the writer refuses to produce one.
// A full project (512 loop and sample boxes with their descriptions, a 999-bar arrangement) holds
// 1.3 MB and opens in under a tenth of a second; 16 MB leaves room for beat patterns in every box and
// long notes, while an entry at the limit still opens in about a second rather than freezing the
// program for many.
constexpr juce::int64 maxEntryBytes = 16 * 1024 * 1024;

// The archive's directory is read whole before any entry: a project archive holds one entry,
// another zip tool may add a few (a folder, its own metadata). A larger count, or a directory
// larger than this or not just before the end record, is refused before anything is read, however
// large the file.
constexpr int maxArchiveEntries = 64;
constexpr juce::int64 maxDirectoryBytes = 1024 * 1024;
constexpr juce::int64 maxDirectoryGap = 80; // room for the records of a zip64 tool

// True for an existing file (not a folder) whose extension is ".vbk" in any letter case.
bool isProjectFile (const juce::File& file);

// True for a project file that is a project archive: a regular file whose zip directory holds the
// state entry once. Only the directory is read. A save writes over no other file without asking.
bool isProjectArchive (const juce::File& file);

// The whole text of the archive's state entry (the name must match exactly, at the archive's root),
// signature included. Fails, leaving `text` alone, when the file is no regular file or no zip
// archive, its directory is larger or holds more entries than allowed above, lacks the entry or
// holds two of that name, declares or inflates to more than maxEntryBytes, or its data does not
// inflate to the declared size and CRC-32.
juce::Result readStateEntry (const juce::File& archive, juce::String& text);

// What the user is told about a project that cannot be opened, wherever it was named (File > Open,
// Reload, a file handed over, the standalone program's command line): the file's name and why.
inline const juce::String loadErrorTitle { "File Loading Error" };
juce::String loadErrorMessage (const juce::String& fileName, const juce::String& reason);

// The first argument naming a project file, or an empty File. Arguments are full or relative paths
// (relative to the working folder), as a shell hands them over. Whatever stands under a name with
// the ".vbk" extension counts, a folder too: the user named it as a project, and readStateEntry
// says why it does not open.
juce::File findProjectArgument (const juce::StringArray& arguments);

//==============================================================================
// Writing.

// The entry text of a state text: every line feed not already preceded by a carriage return becomes
// CR LF, then the signature of exactly that text under `key` is appended, so the bytes stored are
// the bytes signed.
juce::String makeEntryText (const juce::String& stateText, const juce::String& key);

// The archive bytes of one entry holding `entryText`, stamped with `modified` (local MS-DOS time).
juce::MemoryBlock buildArchive (const juce::String& entryText, juce::Time modified);

// Opens the stream the archive is written to (a temporary file beside the target). Tests replace it
// to make the write fail the way a full disk does.
using StreamOpener = std::function<std::unique_ptr<juce::OutputStream> (const juce::File& temporaryFile)>;

// Writes the archive of `entryText` to `target` without ever leaving it half written: into a new,
// unpredictably named file in the target's folder, which is flushed to disk, read back and compared,
// and only then renamed over the target. On any failure the old file at `target` is untouched, the
// temporary file is gone and the result names the reason.
juce::Result writeProjectFile (const juce::File& target, const juce::String& entryText, const StreamOpener& openStream = {});
} // namespace ProjectArchive
