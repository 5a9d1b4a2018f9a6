/*
 * Turns box numbers into pages and slots, builds empty project documents, repairs documents from
 * outside and rewrites the sample paths inside them. Text enters through parse, which hands the
 * parsed tree to normalise; that refuses a wrong outline first and then works downward, from pages
 * to boxes and from bars to their cells. Nothing is kept between calls: the functions work on the
 * var the caller passes, mostly in place. Copies of a juce::var share the object or array they
 * hold, so each box and bar added here is built anew. The path passes reach their boxes through
 * findBox.
 */
#include "model/LaunchpadData.h"
#include "model/Identifiers.h"
#include "model/JsonText.h"
#include <cmath>
#include <optional>

namespace LaunchpadData
{
// --- Box numbers -----------------------------------------------------------------------------------
bool isGridBox (int boxNo)
{
    return boxNo >= 1 && boxNo <= numBoxes;
}

// The upper bound is exclusive because previewBoxNo is a voice, not a box: 4607 is the last alias
// and 4608 already fails.
bool isAlias (int boxNo)
{
    return boxNo > numBoxes && boxNo < previewBoxNo;
}

int baseBoxNo (int boxNo)
{
    if (isGridBox (boxNo))
        return boxNo;
    // Counting from zero before the modulo keeps multiples of 512 on the last box: 1024 gives 1023
    // % 512 + 1 = 512, where 1024 % 512 alone would give 0, the value for "no box". 513 gives 1.
    if (isAlias (boxNo))
        return (boxNo - 1) % numBoxes + 1;
    return 0;
}

int pageOfBox (int boxNo)
{
    const int base = baseBoxNo (boxNo);
    // Failure is -1 here, since 0 is a valid page. Box 64 gives 63 / 64 = 0, box 65 gives 64 / 64
    // = 1.
    return base > 0 ? (base - 1) / boxesPerPage : -1;
}

int slotOfBox (int boxNo)
{
    const int base = baseBoxNo (boxNo);
    return base > 0 ? (base - 1) % boxesPerPage : -1;
}

// The inverse of pageOfBox and slotOfBox for grid boxes: page 7, slot 63 gives 448 + 63 + 1 = 512.
// It never yields an alias.
int boxNoAt (int page, int slot)
{
    if (! juce::isPositiveAndBelow (page, numPages) || ! juce::isPositiveAndBelow (slot, boxesPerPage))
        return 0;
    return page * boxesPerPage + slot + 1;
}

// --- Building documents ----------------------------------------------------------------------------
namespace
{
    juce::var makeObject (std::initializer_list<std::pair<juce::Identifier, juce::var>> properties)
    {
        // The var returned below takes a counted reference to the object, so nobody deletes it by
        // hand.
        auto* object = new juce::DynamicObject();
        for (const auto& p : properties)
            object->setProperty (p.first, p.second);
        return juce::var (object);
    }

    juce::var makeLoopRow()
    {
        juce::Array<juce::var> cells;
        for (int g = 0; g < numLoopGroups; ++g)
            cells.add (0);
        return cells;
    }

    juce::var makeEmptyPage()
    {
        juce::Array<juce::var> boxes;
        boxes.ensureStorageAllocated (boxesPerPage);
        // One call per slot: adding the same var 64 times would make 64 references to a single
        // object, and editing one box would edit them all.
        for (int s = 0; s < boxesPerPage; ++s)
            boxes.add (createEmptyBox());
        return boxes;
    }

    // Gives access to the stored value itself instead of a copy, or nullptr when the var is no
    // object or lacks the key. The pointer is good only until the object's property set changes,
    // as adding a property may move the values.
    juce::var* propertyPointer (juce::var& object, const juce::Identifier& key)
    {
        auto* dynamicObject = object.getDynamicObject();
        return dynamicObject != nullptr ? dynamicObject->getProperties().getVarPointer (key) : nullptr;
    }
} // namespace

juce::var createEmptyBox()
{
    return makeObject ({ { IDs::type, 0 } });
}

juce::var createEmptyBar()
{
    return makeObject ({ { IDs::l, makeLoopRow() } });
}

juce::var createDefault()
{
    juce::Array<juce::var> pages;
    for (int p = 0; p < numPages; ++p)
        pages.add (makeEmptyPage());

    juce::Array<juce::var> bars;
    for (int b = 0; b < defaultBars; ++b)
        bars.add (createEmptyBar());

    return makeObject ({ { IDs::name, "Default Launchpad data" },
                         { IDs::description, "" },
                         { IDs::pages, pages },
                         { IDs::timeline, bars } });
}

// Sizes are checked against the arrays actually present, so this also works on a document that was
// not normalised. The result points into the page's array and must not be kept across a change of
// that array. It may point to something that is no object, because only the position is checked.
juce::var* findBox (juce::var& document, int boxNo)
{
    const int base = baseBoxNo (boxNo);
    if (base == 0)
        return nullptr;

    auto* pages = propertyPointer (document, IDs::pages);
    auto* pageList = pages != nullptr ? pages->getArray() : nullptr;
    const int page = (base - 1) / boxesPerPage;
    if (pageList == nullptr || ! juce::isPositiveAndBelow (page, pageList->size()))
        return nullptr;

    auto* boxList = pageList->getReference (page).getArray();
    const int slot = (base - 1) % boxesPerPage;
    if (boxList == nullptr || ! juce::isPositiveAndBelow (slot, boxList->size()))
        return nullptr;

    return &boxList->getReference (slot);
}

// --- Documents from outside ------------------------------------------------------------------------
std::optional<int> asInt (const juce::var& v)
{
    if (v.isInt())
        return (int) v;
    // Clamped while still 64 bits wide, so 3000000000 becomes 2147483647 instead of wrapping to a
    // negative number.
    if (v.isInt64())
        return (int) juce::jlimit<juce::int64> (std::numeric_limits<int>::min(), std::numeric_limits<int>::max(), (juce::int64) v);
    if (v.isDouble())
    {
        const double d = v;
        // A NaN would pass through a clamp unchanged, and C++ leaves its conversion to int
        // undefined.
        if (! std::isfinite (d))
            return std::nullopt;
        // The clamp has to come before the cast, which is undefined for a double outside int's
        // range. The cast cuts towards zero: 2.7 gives 2 and -2.7 gives -2.
        return (int) juce::jlimit<double> (std::numeric_limits<int>::min(), std::numeric_limits<int>::max(), d);
    }
    return std::nullopt;
}

namespace
{
    // Box numbers as a document may store them: grid boxes and timeline aliases.
    bool isStoredBoxNo (int n)
    {
        return isGridBox (n) || isAlias (n);
    }

    // Also settles the stored type: a 3.0 or a 64-bit 3 is rewritten as the int 3, while an int
    // that already fits causes no write.
    void setIfChanged (juce::DynamicObject& object, const juce::Identifier& key, int value)
    {
        const auto& old = object.getProperty (key);
        if (! (old.isInt() && (int) old == value))
            object.setProperty (key, value);
    }

    // Clamps a table index into [low, high]; drops it when it is not a number.
    void clampKey (juce::DynamicObject& object, const juce::Identifier& key, int low, int high)
    {
        // A missing key stays missing; only values that are present are corrected. A colour of
        // 60.7 is cut to 60 and clamped to 52, and the text "7" is removed.
        if (! object.hasProperty (key))
            return;
        if (const auto n = asInt (object.getProperty (key)))
            setIfChanged (object, key, juce::jlimit (low, high, *n));
        else
            object.removeProperty (key);
    }

    // Clamps a measure that may keep its fraction (a tempo, a ratio) into [low, high]; drops it when
    // it is no finite number, or when it is not above zero and must be (a ratio of 0 means nothing).
    void clampMeasure (juce::DynamicObject& object, const juce::Identifier& key, double low, double high,
                       bool mustBePositive = false)
    {
        if (! object.hasProperty (key))
            return;
        const auto& v = object.getProperty (key);
        // The type test comes first because a var converts text and booleans to double too: "120"
        // would read as 120 and true as 1. With mustBePositive a ratio of -1 is removed, while
        // 0.05 goes on and is raised to the lower limit.
        if (! (v.isInt() || v.isInt64() || v.isDouble()) || ! std::isfinite ((double) v)
            || (mustBePositive && ! ((double) v > 0.0)))
        {
            object.removeProperty (key);
            return;
        }
        // A copy, since v refers to the stored value that setProperty overwrites. A value within
        // range is not written, so 93.5 keeps its fraction and an int stays an int.
        const double d = v;
        if (d < low || d > high)
            object.setProperty (key, juce::jlimit (low, high, d));
    }

    bool carriesGroup (int type)
    {
        return type == (int) BoxType::note || type == (int) BoxType::beat || type == (int) BoxType::stop
               || type == (int) BoxType::loop;
    }

    // Takes the var itself, not its object, because a box that is no object or has an unknown type
    // is replaced as a whole and loses its other keys. Otherwise keys not named here stay as they
    // are.
    void normaliseBox (juce::var& box)
    {
        auto* object = box.getDynamicObject();
        if (object == nullptr)
        {
            box = createEmptyBox();
            return;
        }

        // A missing type counts as empty for the group rules below and is not written into the
        // box.
        int type = 0;
        if (object->hasProperty (IDs::type))
        {
            const auto t = asInt (object->getProperty (IDs::type));
            if (! t || *t < (int) BoxType::empty || *t > (int) BoxType::tempo)
            {
                box = createEmptyBox(); // a kind no reader knows
                return;
            }
            type = *t;
            setIfChanged (*object, IDs::type, type);
        }

        clampKey (*object, IDs::color, 0, numColours - 1);
        clampKey (*object, IDs::icon, 0, numIcons - 1);
        clampKey (*object, IDs::iconNo, 0, numIcons - 1);
        clampKey (*object, IDs::out, 0, numOutputPairs - 1);
        clampKey (*object, IDs::no, 0, 127);
        // A stop box's group 0 stops every group ("All").
        clampKey (*object, IDs::group, type == (int) BoxType::stop ? 0 : 1, numLoopGroups);
        // Must follow the clamp, which may just have removed an unreadable group. A stop box
        // without a usable group therefore gets group 1, not the 0 that stops all groups.
        if (carriesGroup (type) && ! object->hasProperty (IDs::group))
            object->setProperty (IDs::group, 1); // readers index their group's tables with it

        // Levels, filters, tempos and conversion settings reach the knobs, the gains and the
        // converter: a damaged number would turn a knob through millions of turns, play a box
        // deafeningly or stretch a sample beyond memory.
        clampKey (*object, IDs::vol, minVolume, maxVolume);
        clampKey (*object, IDs::pan, minPan, maxPan);
        clampKey (*object, IDs::hpf, minFilterHz, maxFilterHz);
        clampKey (*object, IDs::lpf, minFilterHz, maxFilterHz);
        clampMeasure (*object, IDs::bpm, 0.0, maxBoxTempo);
        clampMeasure (*object, IDs::obpm, 0.0, maxBoxTempo);
        clampMeasure (*object, IDs::tempoRatio, minTempoRatio, maxTempoRatio, true);
        clampMeasure (*object, IDs::stretch, minStretch, maxStretch, true);
        clampMeasure (*object, IDs::transpose, -maxTranspose, maxTranspose);

        if (object->hasProperty (IDs::id))
        {
            const auto id = asInt (object->getProperty (IDs::id));
            // Stricter than the choke list below: aliases are not accepted, so 600 is removed
            // while 0 and 512 stay.
            if (id && (*id == 0 || isGridBox (*id)))
                setIfChanged (*object, IDs::id, *id);
            else
                object->removeProperty (IDs::id);
        }

        if (object->hasProperty (IDs::choke))
        {
            if (const auto* list = object->getProperty (IDs::choke).getArray())
            {
                // Collected in a separate array because list points into the property that is
                // replaced afterwards. Order and duplicates are kept, and each number is stored as
                // an int; a list with no usable entry ends as an empty array.
                juce::Array<juce::var> kept;
                for (const auto& entry : *list)
                    if (const auto n = asInt (entry); n && isStoredBoxNo (*n))
                        kept.add (*n);
                object->setProperty (IDs::choke, kept);
            }
            else
            {
                object->removeProperty (IDs::choke);
            }
        }
    }

    void normalisePage (juce::var& page)
    {
        auto* boxes = page.getArray();
        if (boxes == nullptr)
        {
            page = makeEmptyPage();
            return;
        }
        // Surplus boxes are cut before the loop below, so none is repaired only to be thrown away;
        // 70 boxes lose the last 6, and 60 gain 4 empty ones.
        if (boxes->size() > boxesPerPage)
            boxes->removeRange (boxesPerPage, boxes->size() - boxesPerPage);
        while (boxes->size() < boxesPerPage)
            boxes->add (createEmptyBox());
        for (auto& box : *boxes)
            normaliseBox (box);
    }

    void normaliseLoopRow (juce::DynamicObject& bar)
    {
        // The pointer reaches the array held by the property, so the edits below change the
        // document without writing the row back.
        auto* cells = bar.getProperty (IDs::l).getArray();
        if (cells == nullptr)
        {
            bar.setProperty (IDs::l, makeLoopRow());
            return;
        }
        if (cells->size() > numLoopGroups)
            cells->removeRange (numLoopGroups, cells->size() - numLoopGroups);
        while (cells->size() < numLoopGroups)
            cells->add (0);
        for (auto& cell : *cells)
        {
            const auto n = asInt (cell);
            // -1 and 0 are commands rather than boxes and must survive. 4608 becomes 0, and 700.0
            // is kept as the int 700.
            const bool valid = n && (*n == -1 || *n == 0 || isStoredBoxNo (*n));
            if (! (valid && cell.isInt()))
                cell = valid ? *n : 0; // a cell naming no box starts nothing
        }
    }

    void normaliseSampleRow (juce::DynamicObject& bar)
    {
        if (! bar.hasProperty (IDs::s))
            return; // bars without sample cells are valid; readers create them on demand

        auto* cells = bar.getProperty (IDs::s).getArray();
        if (cells == nullptr)
        {
            bar.removeProperty (IDs::s);
            return;
        }
        if (cells->size() > numSampleTracks)
            cells->removeRange (numSampleTracks, cells->size() - numSampleTracks);
        // Each added cell gets an object of its own, so filling one later leaves the others empty.
        while (cells->size() < numSampleTracks)
            cells->add (new juce::DynamicObject());
        for (auto& cell : *cells)
        {
            auto* object = cell.getDynamicObject();
            if (object == nullptr)
            {
                cell = new juce::DynamicObject();
                continue;
            }
            if (object->getProperties().size() == 0)
                continue; // an empty cell

            // A missing "i" reads as void, which asInt rejects, so a cell with only other keys is
            // emptied too. In a cell that stays, those other keys are not checked.
            const auto n = asInt (object->getProperty (IDs::i));
            if (n && isStoredBoxNo (*n))
                setIfChanged (*object, IDs::i, *n);
            else
                cell = new juce::DynamicObject(); // a cell naming no box is an empty cell
        }
    }

    void normaliseBar (juce::var& bar)
    {
        auto* object = bar.getDynamicObject();
        if (object == nullptr)
        {
            bar = createEmptyBar();
            return;
        }
        normaliseLoopRow (*object);
        normaliseSampleRow (*object);
    }
} // namespace

juce::Result normalise (juce::var& document)
{
    // Refuse before changing anything, so a refused document is left exactly as it came.
    auto* object = document.getDynamicObject();
    if (object == nullptr)
        return juce::Result::fail ("The project data is not a project document.");

    auto* pages = object->getProperties().getVarPointer (IDs::pages);
    if (pages == nullptr || ! pages->isArray())
        return juce::Result::fail ("The project data holds no pages of boxes.");

    // A missing timeline is allowed and completed below; only one of the wrong kind is refused.
    auto* timeline = object->getProperties().getVarPointer (IDs::timeline);
    if (timeline != nullptr && ! timeline->isArray())
        return juce::Result::fail ("The project's arrangement is not a list of bars.");

    auto* pageList = pages->getArray();
    if (pageList->size() > numPages)
        pageList->removeRange (numPages, pageList->size() - numPages);
    while (pageList->size() < numPages)
        pageList->add (makeEmptyPage());
    for (auto& page : *pageList)
        normalisePage (page);

    if (timeline == nullptr)
    {
        juce::Array<juce::var> bars;
        object->setProperty (IDs::timeline, bars);
        // Adding the property may have moved the object's values, so the pointer is fetched only
        // now, and the pages pointer from above must not be used any more.
        timeline = object->getProperties().getVarPointer (IDs::timeline);
    }
    auto* bars = timeline->getArray();
    if (bars->size() > maxBars)
        bars->removeRange (maxBars, bars->size() - maxBars);
    // Runs before the filling loop because bars from createEmptyBar are already complete. Of 1200
    // bars 999 remain; 3 bars get 13 empty ones behind them.
    for (auto& bar : *bars)
        normaliseBar (bar);
    while (bars->size() < defaultBars)
        bars->add (createEmptyBar());

    return juce::Result::ok();
}

juce::Result parse (const juce::String& jsonText, juce::var& document)
{
    juce::var parsed;
    const auto parseResult = JsonText::parse (jsonText, parsed);
    if (parseResult.failed())
        return juce::Result::fail ("The project data is not valid JSON: " + parseResult.getErrorMessage());

    // Works on the local tree, so a failure in either step leaves the caller's document untouched.
    // On success the document shares this tree, and no copy of it is made.
    const auto result = normalise (parsed);
    if (result.wasOk())
        document = parsed;
    return result;
}

// --- Sample file paths -----------------------------------------------------------------------------
namespace
{
    // Asked before a juce::File is made from the folder, as that class expects an absolute path.
    bool isUsableFolder (const juce::String& docFolder)
    {
        return docFolder.isNotEmpty() && juce::File::isAbsolutePath (docFolder);
    }

    // On a var that is no object getProperty returns the default, so such a box is false here. A
    // true result thus guarantees that getDynamicObject is not null, which rewriteFilePaths relies
    // on.
    bool holdsFilePath (const juce::var& box)
    {
        const int type = (int) box.getProperty (IDs::type, 0);
        return (type == (int) BoxType::sample || type == (int) BoxType::loop)
               && box.getProperty (IDs::filePath, {}).toString().isNotEmpty();
    }

    // Walks the grid numbers only: aliases lead to the same boxes and would have a path rewritten
    // more than once. The callback returns its argument to leave a path alone.
    template <typename Rewrite>
    void rewriteFilePaths (juce::var& document, Rewrite&& rewrite)
    {
        for (int boxNo = 1; boxNo <= numBoxes; ++boxNo)
        {
            auto* box = findBox (document, boxNo);
            if (box == nullptr || ! holdsFilePath (*box))
                continue;
            const auto path = box->getProperty (IDs::filePath, {}).toString();
            const auto rewritten = rewrite (path);
            if (rewritten != path)
                box->getDynamicObject()->setProperty (IDs::filePath, rewritten);
        }
    }
} // namespace

bool isAbsoluteFilePath (const juce::String& path)
{
    // An empty path yields the terminating zero here, which matches none of the tests and so
    // counts as relative.
    const auto first = path[0];
    if (first == '/' || first == '\\' || first == '~')
        return true;
    // A drive: "C:\" or "C:/". "C:kick.wav" names a file relative to a drive's current folder, and
    // a colon anywhere else is part of a name ("12:30 take.wav").
    const bool driveLetter = (first >= 'A' && first <= 'Z') || (first >= 'a' && first <= 'z');
    // The order of the tests keeps the indexing inside the text: position 2 is read only once a
    // letter and a colon are known to precede it.
    return driveLetter && path[1] == ':' && (path[2] == '/' || path[2] == '\\');
}

juce::String resolveFilePath (const juce::String& path, const juce::String& docFolder)
{
    if (isAbsoluteFilePath (path) || ! isUsableFolder (docFolder))
        return path;
    const juce::File folder (docFolder);
    // The name as written is tried first, since a backslash may belong to a real file name.
    // Failing that, "..\kits\kick.wav" in "/music/song" becomes "/music/kits/kick.wav".
    if (path.containsChar ('\\'))
        if (const auto literal = folder.getChildFile (path); literal.exists())
            return literal.getFullPathName();
    return folder.getChildFile (path.replaceCharacter ('\\', '/')).getFullPathName();
}

juce::String localFilePath (const juce::String& path)
{
    if (! path.containsChar ('\\'))
        return path;
    // The absolute test guards the juce::File constructor. A relative path with a backslash cannot
    // be looked up without a folder, so it is always converted.
    if (juce::File::isAbsolutePath (path) && juce::File (path).exists())
        return path;
    return path.replaceCharacter ('\\', '/');
}

bool makeFilePathsRelative (juce::var& document, const juce::String& docFolder)
{
    if (! isUsableFolder (docFolder))
        return false;

    const juce::File folder (docFolder);
    rewriteFilePaths (document, [&folder] (const juce::String& path)
    {
        // Only paths of this system can be related to the folder; a Windows drive path stays as it is.
        if (! isAbsoluteFilePath (path) || ! juce::File::isAbsolutePath (path))
            return path;
        // With the folder "/music/song", "/music/kits/kick.wav" becomes "../kits/kick.wav".
        return juce::File (path).getRelativePathFrom (folder);
    });
    return true;
}

bool makeFilePathsAbsolute (juce::var& document, const juce::String& docFolder)
{
    // resolveFilePath would merely hand paths back for such a folder; the test here lets the
    // caller learn that nothing was done.
    if (! isUsableFolder (docFolder))
        return false;

    rewriteFilePaths (document, [&docFolder] (const juce::String& path) { return resolveFilePath (path, docFolder); });
    return true;
}
} // namespace LaunchpadData
