#pragma once

#include <juce_core/juce_core.h>
#include <cmath>
#include <optional>

// The project document: a JSON object tree held in a juce::var (never a ValueTree).
//
//   { "name": text, "description": text,
//     "pages": 8 arrays of 64 box objects (page p, slot s = row * 8 + column),
//     "timeline": one bar object per bar of the arrangement }
//
// A box object always has "type" (a BoxType; missing reads as 0) and the keys of its kind. A bar
// holds "l" (8 loop cells: a box number starts a clip in that group, 0 nothing new, -1 stops the
// group) and optionally "s" (4 sample cells {"i": box, "v": velocity, "s": time shift}, {} empty).
//
// Box numbers: 1-512 address the grid, page (n - 1) / 64, slot (n - 1) mod 64. Numbers 513-4607 are
// timeline aliases k * 512 + b of base box ((n - 1) mod 512) + 1 (1024 is box 512), each playing
// through a voice of its own. 4608 is the media explorer's preview voice and names no box; 0,
// negative numbers and numbers above 4608 name no box either.
namespace LaunchpadData
{
enum class BoxType : int
{
    empty = 0,
    note = 1,
    beat = 2,
    stop = 3,
    program = 4,
    sample = 5,
    loop = 6,
    tempo = 7
};

constexpr int numPages = 8;
constexpr int boxesPerPage = 64;
constexpr int numBoxes = numPages * boxesPerPage; // 512
constexpr int previewBoxNo = 9 * numBoxes;        // 4608
constexpr int numLoopGroups = 8;
constexpr int numSampleTracks = 4;
constexpr int defaultBars = 16;
constexpr int maxBars = 999;
constexpr int numColours = 53;     // entries of the box colour palette
constexpr int numIcons = 326;      // entries of the icon set
constexpr int numOutputPairs = 16;

// The ranges of a box's sound settings as the box editors' knobs and fields offer them.
constexpr int minVolume = 0, maxVolume = 200;          // "vol", percent
constexpr int minPan = -100, maxPan = 100;             // "pan"
constexpr int minFilterHz = 20, maxFilterHz = 20000;   // "hpf", "lpf"
constexpr double maxBoxTempo = 999.0;                  // "bpm", "obpm" (0: no tempo); a 3-digit field
constexpr double minTempoRatio = 0.1, maxTempoRatio = 10.0; // "tempoRatio": tempo 40 to 200 against 20 to 400
constexpr double minStretch = minTempoRatio, maxStretch = maxTempoRatio; // "stretch": a speed factor of the same range
constexpr double maxTranspose = 12.499;                // "transpose", semitones: 12 and a fine tune below +-50 cents

// --- Box numbers -----------------------------------------------------------------------------------
bool isGridBox (int boxNo);       // 1-512
bool isAlias (int boxNo);         // 513-4607
int baseBoxNo (int boxNo);        // the grid box a number stands for; 0 when it names no box
int pageOfBox (int boxNo);        // page 0-7 of the number's base box; -1 when it names no box
int slotOfBox (int boxNo);        // slot 0-63 of the number's base box; -1 when it names no box
int boxNoAt (int page, int slot); // 1-512; 0 outside the grid

// --- Building documents ----------------------------------------------------------------------------
juce::var createEmptyBox();  // {"type": 0}
juce::var createEmptyBar();  // {"l": [0, 0, 0, 0, 0, 0, 0, 0]}

// A fresh default document: "Default Launchpad data", empty description, 8 x 64 empty boxes and
// 16 empty bars. Every call builds new objects, so no two owners ever share one.
juce::var createDefault();

// The box object of a box number (aliases read their base box) inside the document's pages, or
// nullptr when the number names no box or the document lacks it. Writes through it change the document.
juce::var* findBox (juce::var& document, int boxNo);

// The project tempo as the players run it and the tempo conversion converts to it: the settings'
// "bpm" (which a host may give as a fraction) rounded to whole beats per minute, halves away from
// zero. One rule, so that converted loops keep time with the clock.
inline int projectTempo (double bpm)
{
    return (int) std::round (bpm);
}

// --- Documents from outside ------------------------------------------------------------------------
// A JSON number as an int (saturated, fractions cut off); nothing for text, booleans, objects,
// arrays and non-finite numbers.
std::optional<int> asInt (const juce::var& v);

// Makes a document that came from outside (host state, project file, command line, clipboard) safe
// for every reader, in place: exactly 8 pages of 64 box objects, a timeline of 16 to 999 bars each
// with 8 loop cells (and 4 sample cells where it has them), missing boxes and bars completed as
// empty. Numbers that index tables are clamped into them (colour 0-52, icon 0-325, group 1-8 and
// 0 for a stop box's "All", output pair 0-15, note 0-127), and so are the sound settings (the
// ranges above; a tempo ratio of 0 or below is dropped); box numbers that name no box are dropped
// (choke entries, cells, "id", which may also be 0); a box of an unknown type becomes empty. A document that is not an
// object, has no "pages" array or has a timeline that is not an array is refused: the result
// fails and the var is left as it was, so the caller keeps its current document.
juce::Result normalise (juce::var& document);

// Parses JSON text and normalises it; on success replaces `document`, otherwise leaves it alone.
juce::Result parse (const juce::String& jsonText, juce::var& document);

// --- Sample file paths -----------------------------------------------------------------------------
// How a stored path counts: absolute when it starts with '/' or '~' (this system's paths; a '\' in
// that place is a Windows-made path from the root or a network path), or with a drive letter
// followed by ":\" or ":/" (a Windows-made project). Everything else, "12:30 take.wav" and
// "C:kick.wav" included, is relative to the project's folder. Both '/' and '\' separate folders.
bool isAbsoluteFilePath (const juce::String& path);

// The full path a stored sample path stands for: an absolute path as it is, a relative one resolved
// against the project folder (after turning '\' into '/', unless the path names an existing file as
// written). Returns the path unchanged when the folder is not an absolute folder of this system.
juce::String resolveFilePath (const juce::String& path, const juce::String& docFolder);

// A path from a project, a drop or a box as this system opens it: as written when it names an
// existing file or folder (a '\' is an ordinary character in a file name here, and sample packs
// zipped elsewhere carry such names), otherwise with every '\' read as a separator, as a
// Windows-made path means it. Applying it twice gives the same path.
juce::String localFilePath (const juce::String& path);

// The two path passes over boxes 1-512 (sample and loop boxes with a non-empty "filePath" only).
// Relative: every absolute path below or beside the project folder becomes relative to it.
// Absolute: every relative path is resolved against the project folder. Both return false and change
// nothing when docFolder is empty or not an absolute folder of this system.
bool makeFilePathsRelative (juce::var& document, const juce::String& docFolder);
bool makeFilePathsAbsolute (juce::var& document, const juce::String& docFolder);
} // namespace LaunchpadData
