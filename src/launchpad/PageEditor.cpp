/*
 * Offers the actions on the launchpad's selected boxes as a panel of buttons, with keyboard
 * shortcuts for some of them. Copy, cut, paste, delete and deselect are sent to the processor as
 * command codes, while conversions, undo and redo, and metadata writes are carried out here. After
 * an announced project edit, updateButtons works out from the selection, the clipboard and the
 * history which buttons apply. Two flags span the background work: converting holds off undo, redo
 * and another loop conversion until the files are read and reloaded, and savingMetadata holds off
 * a second write.
 */
#include "launchpad/PageEditor.h"
#include "engine/KrAudioProcessor.h"
#include "engine/LoopPlayerProcessor.h"
#include "engine/SamplePlayerProcessor.h"
#include "launchpad/BoxEditorActions.h"
#include "launchpad/LoopConversion.h"
#include "launchpad/SidePanelLook.h"
#include "model/Context.h"
#include "model/Identifiers.h"
#include "model/LaunchpadData.h"
#include "samples/SampleLoader.h"
#include "samples/SampleMetadata.h"
#include "tqgui/themes/Themes.h"
#include <utility>

namespace
{
constexpr int sampleType = (int) LaunchpadData::BoxType::sample;
constexpr int loopType = (int) LaunchpadData::BoxType::loop;

// Type 0 is an empty slot, and error marks a box whose audio could not be had; neither can be
// copied or cut.
bool isUsable (const juce::var& box)
{
    return (int) box[IDs::type] != 0 && ! (bool) box[IDs::error];
}

bool isSampleOrLoop (const juce::var& box)
{
    const int type = box[IDs::type];
    return (type == sampleType || type == loopType) && ! (bool) box[IDs::error];
}

// "n file" or "n files".
juce::String countOfFiles (int n)
{
    return juce::String (n) + (n == 1 ? " file" : " files");
}

// The first names of a list, one a line, and how many more there are.
juce::String listNames (const juce::StringArray& names, int maxListed)
{
    // Twelve names with a limit of ten give ten lines and then "and 2 more".
    juce::StringArray lines;
    for (int i = 0; i < juce::jmin (maxListed, names.size()); ++i)
        lines.add (names[i]);
    if (names.size() > maxListed)
        lines.add ("and " + juce::String (names.size() - maxListed) + " more");
    return lines.joinIntoString ("\n");
}
} // namespace

PageEditor::PageEditor (KrAudioProcessor& p)
    : processor (p),
      context (p.getContext()),
      settings (p.getContext().settings),
      sampleTools (p),
      reloader (p.getSampleLoader(), timerIntervalMs)
{
    setName ("PageEditor");
    setComponentID ("PageEditor");

    for (auto* panel : { &editPanel, &convertPanel, &actionsPanel, &filePanel })
        addAndMakeVisible (panel);

    initButton (editBtn, "Edit", 4, nullptr); // the editor shell attaches the action (initArrangeBoxes)
    initButton (copyBtn, "Copy", 300, [this] { sendCommand ((int) LaunchpadCommand::copy); });
    initButton (pasteBtn, "Paste", 301, [this] { sendCommand ((int) LaunchpadCommand::paste); });
    // Hovering previews the paste on the grid and leaving clears it; a disabled button sends
    // neither command.
    pasteBtn.onMouseEnter = [this]
    {
        if (! pasteBtn.disabled)
            sendCommand ((int) LaunchpadCommand::showPastePreview);
    };
    pasteBtn.onMouseExit = [this]
    {
        if (! pasteBtn.disabled)
            sendCommand ((int) LaunchpadCommand::clearPastePreview);
    };
    initButton (cutBtn, "Cut", 302, [this] { sendCommand ((int) LaunchpadCommand::cut); });
    initButton (delBtn, "Delete", 37, [this] { sendCommand ((int) LaunchpadCommand::deleteBoxes); });
    initButton (toSampleBtn, "Sample", 228, [this] { convertToSamples(); });
    initButton (toLoopBtn, "Loop", 18, [this] { convertToLoops(); });
    initButton (tempoBtn, "Tempo", 308, [this]
    {
        if (context.hasSelection() && processor.openChangeTempoDialog)
            processor.openChangeTempoDialog();
    });
    initButton (deselectBtn, "Deselect", 9, [this] { sendCommand ((int) LaunchpadCommand::deselect); });
    initButton (undoBtn, "Undo", 303, [this] { undo(); });
    initButton (redoBtn, "Redo", 304, [this] { redo(); });
    initButton (saveMetaBtn, "Save Meta", 314, [this] { saveMetadata(); });
    saveMetaBtn.setTooltip ("Save metadata to all selected audio files");

    // These need a suitable selection, which is first examined when an edit is announced and
    // updateButtons runs.
    for (auto* button : { &editBtn, &toSampleBtn, &toLoopBtn, &tempoBtn, &saveMetaBtn })
        button->setDisabled (true);
    // The button stays usable under it (disabled while the write runs).
    savingWheel.setInterceptsMouseClicks (false, false);
    addChildComponent (savingWheel);

    subscribeEvents();
}

PageEditor::~PageEditor()
{
    // The callbacks handed to the reloader and to the modal bus hold a plain this, so both ties
    // are cut here, while the members still exist.
    reloader.cancel();
    unsubscribeEvents();
}

void PageEditor::initButton (tq::Button& button, const juce::String& text, int icon, std::function<void()> action)
{
    button.setText (text);
    button.hasIcon = true;
    button.iconNo = icon;
    button.updateIconPaths();
    // An empty action is allowed: runIfEnabled tests for it before calling.
    button.onClick = std::move (action);
    addAndMakeVisible (button);
}

void PageEditor::initArrangeBoxes()
{
    // Until this is set the Edit button has no action. Playing loops are stopped before the dialog
    // opens on their boxes.
    editBtn.onClick = [this]
    {
        if (processor.getLoopPlayer().running.load())
            playerBus().emit (PlayerEvent { PlayerEvent::stop, 1, 0, 0, 0 });
        if (processor.openEditBoxDialog)
            processor.openEditBoxDialog();
    };
}

void PageEditor::subscribeEvents()
{
    // -1 means not subscribed, so a second call does not register the handler twice.
    if (modalSubscription != -1)
        return;
    modalSubscription = context.modalBus.subscribe ([this] (ModalTypes type, juce::var)
    {
        if (type != ModalTypes::projectEdited)
            return;
        // Later, so that whoever announced the edit has finished changing the selection.
        juce::Timer::callAfterDelay (1, [safe = juce::WeakReference<PageEditor> (this)]
        {
            // The editor may have been destroyed during the delay; the weak reference is then null
            // and nothing is touched.
            if (auto* editor = safe.get())
                editor->updateButtons();
        });
    });
}

void PageEditor::unsubscribeEvents()
{
    if (modalSubscription == -1)
        return;
    context.modalBus.unsubscribe (modalSubscription);
    modalSubscription = -1;
}

//==============================================================================
int PageEditor::currentPage() const
{
    // A stored page number outside the range, negative or too large, lands on the nearest existing
    // page.
    return juce::jlimit (0, LaunchpadData::numPages - 1, (int) settings[IDs::pageNo]);
}

// Points into the project's own array, so it must not be kept across a change of the document.
// Null when the project has no page array or too few pages in it.
juce::var* PageEditor::currentPageBoxes()
{
    auto* pages = context.project[IDs::pages].getArray();
    if (pages == nullptr || currentPage() >= pages->size())
        return nullptr;
    return &pages->getReference (currentPage());
}

// Walks the selection rectangle column by column, top to bottom, and pairs each box with its index
// in the page. The order matters to the user in the file names saveMetadata lists.
std::vector<PageEditor::SelectedBox> PageEditor::selectedBoxes() const
{
    std::vector<SelectedBox> boxes;
    if (! context.hasSelection())
        return boxes;

    // Held in a local so that the array behind `slots` stays alive through the loop.
    const auto page = context.project[IDs::pages][currentPage()];
    const auto* slots = page.getArray();
    if (slots == nullptr)
        return boxes;
    constexpr int last = LaunchpadData::numPages - 1; // 8 columns and 8 rows
    for (int column = context.selectionLeft; column <= juce::jmin (last, context.selectionRight); ++column)
        for (int row = context.selectionTop; row <= juce::jmin (last, context.selectionBottom); ++row)
            if (const int slot = row * 8 + column; slot < slots->size())
                boxes.push_back ({ slot, slots->getReference (slot) });
    return boxes;
}

// The resolved path of the box's audio file when metadata can be written to it, otherwise empty.
// It looks at the disk, so the answer can change between two calls; writeMetadata counts on that
// and asks again.
juce::String PageEditor::metadataTarget (const juce::var& box) const
{
    const auto stored = box[IDs::filePath].toString();
    if (! isSampleOrLoop (box) || stored.isEmpty())
        return {};
    const auto path = BoxTools (&context).resolvePath (stored);
    // juce::File expects an absolute path, so a path that stayed relative after resolving is
    // turned away first.
    if (! juce::File::isAbsolutePath (path))
        return {};
    const juce::File file (path);
    return file.existsAsFile() && supportsMetadata (file) ? path : juce::String();
}

void PageEditor::updateButtons()
{
    bool usable = false, present = false, metadata = false;
    for (const auto& selected : selectedBoxes())
    {
        const auto& box = selected.box;
        usable = usable || isUsable (box);
        // Wider than usable: a box in error can still be deleted, though not copied or cut.
        present = present || (int) box[IDs::type] != 0 || (bool) box[IDs::error];
        // The search ends at the first hit, because metadataTarget has to ask the file system.
        if (! metadata && isUsable (box))
            metadata = metadataTarget (box).isNotEmpty();
        if (usable && present && metadata)
            break;
    }

    const bool active = context.selectionActive;
    const bool hasLoop = active && context.selectionHasType (loopType);
    const bool hasSample = active && context.selectionHasType (sampleType);

    copyBtn.setDisabled (! usable);
    cutBtn.setDisabled (! usable);
    delBtn.setDisabled (! present);
    deselectBtn.setDisabled (! active);
    pasteBtn.setDisabled (! (active && ! context.clipboardBoxes.empty()));
    undoBtn.setDisabled (context.undoStack.empty());
    redoBtn.setDisabled (context.redoStack.empty());
    toSampleBtn.setDisabled (! hasLoop);
    tempoBtn.setDisabled (! hasLoop);
    toLoopBtn.setDisabled (! hasSample);
    // Including the flag keeps the button off when an edit refreshes the buttons during a write.
    saveMetaBtn.setDisabled (! metadata || savingMetadata);
    // A box whose file went missing keeps its type: the Edit Box still sets its group, length,
    // tempo and chokes, so it counts here although the buttons above skip it.
    editBtn.setDisabled (! (context.hasSelection()
                            && (context.selectionHasType (sampleType, true) || context.selectionHasType (loopType, true))));
}

//==============================================================================
void PageEditor::sendCommand (int code)
{
    processor.postMessageCode (code);
}

void PageEditor::runIfEnabled (tq::Button& button)
{
    // Gives a shortcut the same condition as a click: what is greyed out does not run.
    if (! button.disabled && button.onClick)
        button.onClick();
}

bool PageEditor::keyPressed (const juce::KeyPress& key)
{
    const auto mods = key.getModifiers();
    if (! mods.isCtrlDown())
    {
        if (key.getKeyCode() == juce::KeyPress::deleteKey || key.getKeyCode() == juce::KeyPress::backspaceKey)
        {
            // The key counts as handled even when the button is disabled, so it does not travel on
            // to another component. The Ctrl shortcuts below do the same.
            runIfEnabled (delBtn);
            return true;
        }
        return false;
    }

    // Brought to upper case so that one case label serves both forms of the letter.
    switch (juce::CharacterFunctions::toUpperCase ((juce::juce_wchar) key.getKeyCode()))
    {
        case 'C': runIfEnabled (copyBtn); return true;
        case 'V':
            // The keyboard paste has no preview to clear.
            if (! pasteBtn.disabled)
                sendCommand ((int) LaunchpadCommand::paste);
            return true;
        case 'X': runIfEnabled (cutBtn); return true;
        // Ctrl+Shift+Z is redo, as is Ctrl+Y.
        case 'Z': runIfEnabled (mods.isShiftDown() ? redoBtn : undoBtn); return true;
        case 'Y': runIfEnabled (redoBtn); return true;
        default: return false;
    }
}

//==============================================================================
void PageEditor::undo()
{
    if (context.undoStack.empty() || converting) // a conversion waiting for its files works on this document
        return;
    context.undo();
    afterHistoryStep();
}

void PageEditor::redo()
{
    if (context.redoStack.empty() || converting)
        return;
    context.redo();
    afterHistoryStep();
}

void PageEditor::afterHistoryStep()
{
    // The boxes the step brought back load on the loader's worker while the grid shows them
    // waiting; what failed is reported as a project load reports it. (The processor outlives the
    // sample player that keeps the call.)
    processor.getSamplePlayer().loadMissingBoxes ([&p = processor] { p.reportLoadErrors(); });
    // The step may have exchanged the boxes, so what is derived from them is built again before
    // the page is redrawn from it. The selection goes last, since it was made on the earlier
    // state.
    context.timelineBuilder.rebuild();
    context.refreshBoxAliases();
    refreshPageStates();
    sendCommand ((int) LaunchpadCommand::deselect);
}

void PageEditor::refreshPageStates()
{
    // Nothing to rebuild when the project lacks the current page.
    if (auto* page = currentPageBoxes())
        BoxEditorActions::rebuildShownPage (context, *page);
}

void PageEditor::emitBoxesChanged()
{
    refreshPageStates();
    BoxEditorActions::announceBoxesChanged (context);
}

void PageEditor::convertToSamples()
{
    if (! context.hasSelection())
        return;
    // Taken before the first box changes, so that a single undo brings the whole selection back.
    context.pushUndoSnapshot();
    // Stops the loops before their boxes turn into another type.
    playerBus().emit (PlayerEvent { PlayerEvent::stop, 1, 0, 0, 0 });

    for (const auto& selected : selectedBoxes())
    {
        const int id = selected.box[IDs::id];
        // Boxes that are not loops, are in error or have no id (0) are passed over, since the
        // conversion finds its box by id.
        if ((int) selected.box[IDs::type] == loopType && ! (bool) selected.box[IDs::error] && id != 0)
            sampleTools.convertBoxType (id, sampleType);
    }
    emitBoxesChanged();
    repaint();
}

void PageEditor::convertToLoops()
{
    // A second conversion would reuse the reloader and the flag while the first still waits on
    // them.
    if (! context.hasSelection() || converting)
        return;
    context.pushUndoSnapshot();

    juce::Array<int> reload, toRead;
    for (const auto& selected : selectedBoxes())
    {
        const int id = selected.box[IDs::id];
        if ((int) selected.box[IDs::type] != sampleType || (bool) selected.box[IDs::error] || id == 0)
            continue;
        // There are three ways on from here: the file must be read first (toRead), the box is
        // converted but its audio must be loaded again (reload), or nothing more is needed.
        const int result = sampleTools.convertBoxType (id, loopType);
        if (result == SampleTools::fileToRead)
            toRead.add (id);
        else if (stretchNewLoop (id, result))
            reload.addIfNotAlreadyThere (id);
    }

    if (toRead.isEmpty())
    {
        reloadConverted (std::move (reload));
        return;
    }

    // Boxes whose audio is not in have their files read on the loader's thread, once it is free.
    converting = true;
    processor.showSpinner ("Converting...", {});
    // Shared by the two callbacks: the first has it filled with what the files contain, the second
    // looks the boxes up in it.
    auto probes = std::make_shared<SampleTools::Probes>();
    reloader.start ([this, toRead, probes] (SampleLoader&) { return sampleTools.probeFilesAsync (toRead, probes); },
                    [this, toRead, probes, reload, document = juce::DynamicObject::Ptr (context.project.getDynamicObject())]() mutable
                    {
                        // The captured pointer keeps the old document alive, so a new one cannot
                        // turn up at the same address and pass for it.
                        if (context.project.getDynamicObject() != document.get())
                        {
                            // The document was replaced while the files were read (a project
                            // opened, an undo elsewhere): nothing is converted in the new one.
                            if (std::exchange (converting, false))
                                processor.hideSpinner();
                            return;
                        }
                        for (const int id : toRead)
                        {
                            const auto probe = probes->find (id);
                            // A box without a probe result is handed on with an empty SampleFile,
                            // leaving the decision to convertBoxType.
                            const auto file = probe != probes->end() ? probe->second : SampleFile();
                            if (stretchNewLoop (id, sampleTools.convertBoxType (id, loopType, file)))
                                reload.addIfNotAlreadyThere (id);
                        }
                        reloadConverted (std::move (reload));
                    });
}

// Adjusts a freshly converted box to the project tempo and tells whether its audio must be loaded
// again, either for the new tempo or because the conversion itself asked for it.
bool PageEditor::stretchNewLoop (int id, int result)
{
    auto* box = context.getBoxVar (id).getDynamicObject();
    if (box == nullptr || result == SampleTools::notConverted)
        return false;
    // The stretch has to stand on the left: it changes the box, and after a true left operand the
    // right one would be skipped.
    return LoopConversion::stretchToProjectTempo (*box, settings) || result == SampleTools::convertedReload;
}

// Ends a conversion with or without a reload. It is reached with converting false when no file had
// to be read, and true after the probing, so exchange decides whether the spinner must be hidden
// or shown.
void PageEditor::reloadConverted (juce::Array<int> reload)
{
    if (reload.isEmpty())
    {
        if (std::exchange (converting, false))
            processor.hideSpinner();
        emitBoxesChanged();
        context.modalBus.emit (ModalTypes::conversionDone, {});
        repaint();
        return;
    }

    // The spinner is already up when the files were probed; showing it is left to the case where
    // it is not.
    if (! std::exchange (converting, true))
        processor.showSpinner ("Converting...", {});
    reloader.start ([reload] (SampleLoader& loader) { return loader.loadBoxesAsync (reload); },
                    [this] { finishConversion(); });
}

void PageEditor::finishConversion()
{
    if (! converting)
        return;
    // Cleared before the announcements, so that a listener reacting to them finds the conversion
    // over.
    converting = false;
    processor.hideSpinner();
    emitBoxesChanged();
    context.modalBus.emit (ModalTypes::conversionDone, {});
    repaint();
}

//==============================================================================
void PageEditor::saveMetadata()
{
    // Box numbers and paths are kept instead of the boxes, because the document can change while
    // the question is open and writeMetadata looks the boxes up again.
    std::vector<std::pair<int, juce::String>> targets; // box number and resolved path
    juce::StringArray names;
    for (const auto& selected : selectedBoxes())
    {
        const auto path = metadataTarget (selected.box);
        if (path.isEmpty())
            continue;
        targets.push_back ({ LaunchpadData::boxNoAt (currentPage(), selected.slot), path });
        names.add (juce::File (path).getFileName());
    }
    if (targets.empty())
        return;

    const int n = (int) targets.size();
    const auto message = "Save metadata to " + juce::String (n) + " selected file" + (n > 1 ? "s" : "") + "?\n\n"
                         + listNames (names, maxListedFiles);

    // Without a way to ask, nothing is written.
    if (! processor.confirm)
        return;
    processor.confirm ("Save Metadata", message, "Save",
                       [safe = juce::WeakReference<PageEditor> (this), targets] (bool confirmed)
                       {
                           if (auto* editor = safe.get(); editor != nullptr && confirmed)
                               editor->writeMetadata (targets);
                       });
}

void PageEditor::writeMetadata (const std::vector<std::pair<int, juce::String>>& targets)
{
    if (! context.hasSelection() || savingMetadata)
        return;

    // Only the files the confirmation named, and each only while its box still names it: the
    // document may have changed while the question was open.
    std::vector<SampleTools::MetadataWrite> writes;
    for (const auto& [boxNo, path] : targets)
    {
        const auto& box = context.getBoxVar (boxNo);
        // Compares the freshly resolved path with the confirmed one; a box that was moved, given
        // another file or whose file has vanished drops out here.
        if (metadataTarget (box) == path)
            writes.push_back ({ juce::File (path), box, (int) box[IDs::type] == loopType, {} });
    }
    if (writes.empty())
        return;

    const auto done = [safe = juce::WeakReference<PageEditor> (this)] (std::vector<SampleTools::MetadataWrite> written)
    {
        if (auto* editor = safe.get())
            editor->metadataWritten (written);
    };
    // When the write does not start, the flag and the wheel stay as they are and the button
    // remains usable.
    if (! sampleTools.writeMetadataAsync (std::move (writes), done))
        return;
    // Raised after the call, so this relies on `done` arriving later: run inside the call, it
    // would lower the flag before it went up.
    savingMetadata = true;
    updateButtons();
    savingWheel.showOver (saveMetaBtn.getBounds(), juce::jmin (saveMetaBtn.getWidth(), saveMetaBtn.getHeight()));
}

void PageEditor::metadataWritten (const std::vector<SampleTools::MetadataWrite>& written)
{
    // Lowered before updateButtons, which would otherwise keep the save button disabled.
    savingMetadata = false;
    savingWheel.hide();
    updateButtons();

    // Successful writes pass silently; the files that failed are gathered into one message.
    juce::StringArray failures;
    for (const auto& w : written)
        if (w.error.isNotEmpty())
            failures.add (w.file.getFileName() + ": " + w.error);
    if (! failures.isEmpty() && processor.alert)
        processor.alert ("Metadata Error",
                         countOfFiles (failures.size()) + " failed to save metadata.\n\n" + listNames (failures, maxListedFiles));
}

//==============================================================================
int PageEditor::buttonSide()
{
    // The side of a square button: its style's height plus the margin above and below, so 50 with
    // margins of 4 gives 58. A theme without this style falls back to the default one.
    const auto& theme = *tq::Themes::getInstance().theme;
    const auto* style = tq::findStyle (theme.buttonStyles, buttonVariant, tq::buttonNormal);
    const tq::ButtonStyle fallback;
    const auto& s = style != nullptr ? *style : fallback;
    return juce::roundToInt (s.height + 2.0f * s.marginY);
}

void PageEditor::resized()
{
    // Positions derive from the button side s. A panel is 28 for the title, s for the button and
    // 15 below, hence s + 43, and the panels stand 15 apart: the second starts at 12 + s + 43 + 15
    // = s + 70. Changing one figure means changing those after it.
    const int s = buttonSide();
    const int panelHeight = s + 43;
    const int buttonY = 28;

    editPanel.setBounds (15, 12, 5 * s + 84, panelHeight);
    convertPanel.setBounds (15, s + 70, 3 * s + 50, panelHeight);
    actionsPanel.setBounds (15, 2 * s + 128, 3 * s + 50, panelHeight);
    filePanel.setBounds (15, 3 * s + 186, s + 30, panelHeight);

    // The buttons are children of the editor, not of the panels, so the panel's own position is
    // added.
    const auto place = [s, buttonY] (tq::Panel& panel, tq::Button& button, int x)
    { button.setBounds (panel.getX() + x, panel.getY() + buttonY, s, s); };

    // Copy, Paste and Cut sit 10 apart, with a wider 17 before and after them to set Edit and
    // Delete off.
    place (editPanel, editBtn, 15);
    place (editPanel, copyBtn, s + 32);
    place (editPanel, pasteBtn, 2 * s + 42);
    place (editPanel, cutBtn, 3 * s + 52);
    place (editPanel, delBtn, 4 * s + 69);
    place (convertPanel, toSampleBtn, 15);
    place (convertPanel, toLoopBtn, s + 25);
    place (convertPanel, tempoBtn, 2 * s + 35);
    place (actionsPanel, deselectBtn, 15);
    place (actionsPanel, undoBtn, s + 25);
    place (actionsPanel, redoBtn, 2 * s + 35);
    place (filePanel, saveMetaBtn, 15);
}

void PageEditor::paint (juce::Graphics& g)
{
    SidePanelLook::paintFrame (g, getLocalBounds().toFloat());
}

void PageEditor::paintOverChildren (juce::Graphics& g)
{
    // The titles are drawn here rather than in paint because the panels, being children, would
    // cover them.
    const auto& theme = *tq::Themes::getInstance().theme;
    const auto colour = SidePanelLook::text().withMultipliedAlpha (0.75f);

    g.setFont (theme.boldFont.withHeight (13.6f));
    g.setColour (colour);
    const std::pair<tq::Panel*, const char*> groups[] = {
        { &editPanel, "Edit" }, { &convertPanel, "Convert" }, { &actionsPanel, "Actions" }, { &filePanel, "File" }
    };
    for (const auto& [panel, title] : groups)
        if (panel->isVisible())
            g.drawText (title, panel->getX(), panel->getY() + 5, panel->getWidth(), 20, juce::Justification::centred);

    g.setFont (theme.regularFont.withHeight (13.0f));
    g.setColour (SidePanelLook::text().withAlpha ((juce::uint8) 191).withMultipliedAlpha (0.6f));
    // The box begins 45 above the bottom edge and is 50 high, which centres the tip 20 pixels
    // above that edge.
    g.drawText (tipText, 15, getHeight() - 45, getWidth() - 30, 50, juce::Justification::centred);
}
