// Files, folders and media-explorer items dropped on the grid: loaded into consecutive empty boxes
// from the box under the drop, then sorted into samples and loops. Message thread only; the folder
// walk, the loading and the sorting run on their own threads and post their results back.

#include "launchpad/LaunchpadEditor.h"

#include "engine/KrAudioProcessor.h"
#include "engine/SamplePlayerProcessor.h"
#include "launchpad/DroppedPaths.h"
#include "model/Context.h"
#include "model/Identifiers.h"
#include "samples/SampleLoader.h"
#include "samples/SampleTools.h"
#include <utility>

namespace
{
using namespace GridLayout;

// Both edges count as inside. The right edge is that of the eighth column, 8 + 7 * 63 + 60 = 509,
// and the bottom that of the eighth row, 74 + 7 * 63 + 60 = 575. The 3-pixel gaps between cells
// lie inside the area too.
bool inCellArea (int x, int y)
{
    return (float) x >= margin && (float) x <= columnsRight && (float) y >= firstRowTop && (float) y <= rowsBottom;
}

constexpr const char* loadingTitle = "Loading samples";
constexpr const char* analysingTitle = "Analyzing samples...";
constexpr const char* skippedTitle = "Samples Skipped";
} // namespace

//==============================================================================
bool LaunchpadEditor::canDropAt (int x, int y)
{
    // Besides answering, this sets editedBox: the cell under the point, or -1 outside the cells.
    // The box's type is looked up only for a point inside.
    const int cell = cellAt ({ (float) x, (float) y });
    editedBox = inCellArea (x, y) ? cell : -1;
    return editedBox >= 0 && (int) getPageBox (cell)[IDs::type] == (int) LaunchpadData::BoxType::empty;
}

// Gives the box's number across all pages, counted from 1: cell 0 of page 0 is 1, and cell 0 of
// page 1 is numCells + 1. Outside the cells it gives -1. It sets editedBox just as canDropAt does.
int LaunchpadEditor::boxNumberAt (int x, int y)
{
    const int cell = cellAt ({ (float) x, (float) y });
    editedBox = inCellArea (x, y) ? cell : -1;
    return editedBox >= 0 ? pageNo() * numCells + cell + 1 : -1;
}

// Looks only at the dragged paths, not at the box under the mouse; whether that box is empty is
// checked at the drop.
bool LaunchpadEditor::isInterestedInFileDrag (const juce::StringArray& files)
{
    return DroppedPaths::mayHoldAudio (files);
}

void LaunchpadEditor::filesDropped (const juce::StringArray& files, int x, int y)
{
    if (! canDropAt (x, y))
        return;
    const int boxNo = boxNumberAt (x, y);
    if (boxNo <= 0)
        return;

    bool anyFolder = false;
    // The absolute path test comes first because juce::File must not be built from a relative
    // path. After the first folder the remaining paths are not examined.
    for (const auto& path : files)
        anyFolder = anyFolder || (juce::File::isAbsolutePath (path) && juce::File (path).isDirectory());

    if (! anyFolder)
    {
        // Without a folder there is no tree to walk, so the list is expanded right here and
        // loading starts at once.
        startDropLoad (boxNo, DroppedPaths::expand (files, [] { return false; }));
        return;
    }

    // Folders are walked off the message thread: a tree may be huge, or slow to read.
    processor.showSpinner (loadingTitle, {});
    // The editor may be closed while the folders are read. The pointer then becomes null and the
    // result is dropped. The box number is captured instead of the cell, so turning the page
    // meanwhile does not change the target.
    juce::Component::SafePointer<LaunchpadEditor> self (this);
    const bool started = expander->start (files, [self, boxNo] (juce::Array<juce::File> found)
                                          {
                                              if (self == nullptr)
                                                  return;
                                              // The box may have been filled while the folders were read.
                                              if ((int) self->context.getBoxVar (boxNo)[IDs::type] != (int) LaunchpadData::BoxType::empty)
                                                  found.clear();
                                              // A box filled meanwhile arrives here with an empty
                                              // list, which makes startDropLoad hide the spinner
                                              // and load nothing.
                                              self->startDropLoad (boxNo, std::move (found));
                                          });
    // A refused start brings no result to end the spinner, so it is hidden here.
    if (! started)
    {
        processor.hideSpinner();
        if (processor.alert)
            processor.alert (SampleTools::busyTitle, SampleTools::busyMessage);
    }
}

bool LaunchpadEditor::isInterestedInDragSource (const SourceDetails& details)
{
    // The drag's description has to be a non-empty array, whose elements itemDropped reads as
    // paths; getArray gives null for any other kind of value.
    const auto* list = details.description.getArray();
    return list != nullptr && ! list->isEmpty();
}

void LaunchpadEditor::setDropHover (int cell)
{
    // Move events arrive for every small mouse movement; the grid is repainted only when the cell
    // under the mouse changes.
    if (cell == dropHoverCell)
        return;
    dropHoverCell = cell;
    repaint();
}

void LaunchpadEditor::itemDragEnter (const SourceDetails& details)
{
    dropHoverCell = cellAt (details.localPosition.toFloat());
    repaint();
}

void LaunchpadEditor::itemDragMove (const SourceDetails& details)
{
    setDropHover (cellAt (details.localPosition.toFloat()));
}

void LaunchpadEditor::itemDragExit (const SourceDetails&)
{
    dropHoverCell = -1;
    repaint();
}

void LaunchpadEditor::itemDropped (const SourceDetails& details)
{
    // Cleared before the checks below, so the highlight also goes away when the drop is refused.
    dropHoverCell = -1;
    repaint();

    const int x = details.localPosition.x, y = details.localPosition.y;
    if (! canDropAt (x, y))
        return;
    const int boxNo = boxNumberAt (x, y);
    if (boxNo <= 0)
        return;

    juce::Array<juce::File> files;
    if (const auto* list = details.description.getArray())
    {
        for (const auto& element : *list)
        {
            const auto path = element.toString();
            if (path.isEmpty() || ! juce::File::isAbsolutePath (path))
                continue;
            const juce::File file (path);
            // Items are files: a folder, or a path that names nothing (deleted meanwhile), is skipped.
            if (file.existsAsFile() && DroppedPaths::isAcceptedFile (file))
                files.add (file);
        }
    }
    // May be empty when no item qualified; startDropLoad then just returns.
    startDropLoad (boxNo, std::move (files));
}

// Both kinds of drop end up here, with or without a spinner already showing. The two early exits
// therefore hide it, and only a load that goes ahead leaves it on.
void LaunchpadEditor::startDropLoad (int boxNo, juce::Array<juce::File> files)
{
    if (files.isEmpty())
    {
        processor.hideSpinner(); // a folder drop may have shown it
        return;
    }

    auto& loader = processor.getSampleLoader();
    if (loader.busy)
    {
        // The loader takes no second job and would never answer this one.
        processor.hideSpinner();
        if (processor.alert)
            processor.alert (SampleTools::busyTitle, SampleTools::busyMessage);
        return;
    }

    processor.showSpinner (loadingTitle, {});
    juce::Component::SafePointer<LaunchpadEditor> self (this);
    loader.openSampleFilesAsync (boxNo, std::move (files), [self] (SampleFile, juce::Array<int> boxes)
                                 {
                                     if (self != nullptr)
                                         self->onDropLoaded (std::move (boxes));
                                 });
}

// Copies the loader's two lists into the editor, where they wait until the analysis has ended and
// the report is made from them.
void LaunchpadEditor::onDropLoaded (juce::Array<int> boxNumbers)
{
    const auto& loader = processor.getSampleLoader();
    skippedFiles = loader.getSkippedFiles();
    unreadableFiles = loader.getFailedFiles();
    onFilesDroppedLoaded (std::move (boxNumbers));
}

// Changes the spinner's title and leaves it on until the sorting calls back. That callback tells
// the listeners about the boxes first and shows the report last, when the spinner is gone.
void LaunchpadEditor::onFilesDroppedLoaded (juce::Array<int> boxNumbers)
{
    processor.showSpinner (analysingTitle, {});
    juce::Component::SafePointer<LaunchpadEditor> self (this);
    sampleTools->autoConvertToLoopsAsync (std::move (boxNumbers), [self]
                                          {
                                              if (self == nullptr)
                                                  return;
                                              self->emitBoxesChanged();
                                              self->processor.hideSpinner();
                                              self->repaint();
                                              // Taking the lists out leaves the members empty, so
                                              // the same files are not reported again after a
                                              // later drop.
                                              const auto report = dropReport (std::exchange (self->skippedFiles, {}),
                                                                              std::exchange (self->unreadableFiles, {}));
                                              // The title is empty when no file was skipped or
                                              // unreadable, and then no alert appears.
                                              if (report.title.isNotEmpty() && self->processor.alert)
                                                  self->processor.alert (report.title, report.message);
                                          });
}

// Up to two names are listed one per line; from three on only the number is given, such as "3
// samples exceeded...", which keeps the alert short.
juce::String LaunchpadEditor::skippedFilesMessage (const juce::StringArray& names)
{
    if (names.size() >= 3)
        return juce::String (names.size()) + " samples exceeded the 32-second limit and were skipped.";

    juce::String message ("The following samples exceeded the 32-second limit and were skipped:\n\n");
    for (const auto& name : names)
        message << "- " << name << "\n";
    return message;
}

// Skipped files decide the title when there are any, and unreadable ones are added below them.
// With unreadable files alone their own title is used, and with neither the title stays empty,
// which the caller takes as nothing to report.
LaunchpadEditor::DropReport LaunchpadEditor::dropReport (const juce::StringArray& skipped, const juce::StringArray& unreadable)
{
    if (skipped.isEmpty())
        return { unreadable.isEmpty() ? juce::String() : juce::String (SampleLoader::failedFilesTitle),
                 SampleLoader::failedFilesMessage (unreadable) };
    auto message = skippedFilesMessage (skipped);
    // The list of names ends in a line break and the sentence with a number does not. Trimming
    // first leaves exactly one blank line between the two parts in both cases.
    if (! unreadable.isEmpty())
        message = message.trimEnd() + "\n\n" + SampleLoader::failedFilesMessage (unreadable);
    return { skippedTitle, message };
}
