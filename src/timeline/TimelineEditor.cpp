/*
 * Connects the grid, the transport, the length field, the solo and mute strip and the sample
 * pop-up through callbacks: the children report what happened, and the view answers by writing
 * settings, emitting play and stop events or changing cells. Clip edits from the tool bar run in a
 * fixed order: commitEdit for the undo step, then the change, then validateTempos. open()
 * subscribes to the modal bus and starts over for the current project, and close() takes the
 * subscription back. The shortcuts for copy, paste, cut, delete, undo and redo run the buttons'
 * own handlers, so updateButtons decides what both can do.
 */
#include "timeline/TimelineEditor.h"
#include "dialogs/SimpleContents.h"
#include "engine/KrAudioProcessor.h"
#include "engine/LoopPlayerProcessor.h"
#include "engine/SamplePlayerProcessor.h"
#include "model/Context.h"
#include "model/Events.h"
#include "model/Identifiers.h"
#include "tqgui/Fonts.h"
#include "tqgui/components/Overlay.h"
#include "tqgui/themes/Themes.h"
#include "widgets/Shapes.h"

namespace
{
// Compared with the type of a clipboard item, which copying fills from the clip's kind. The clip
// actions keep their own pair of these constants, so both pairs must change together.
constexpr int sampleKind = 5, loopKind = 6;

// One heading per column: the time column, eight loop tracks and four sample tracks. The drawing
// loop runs over exactly these 13 entries, so a new column must change both.
const char* const columnLabels[] = { "TIME", "1", "2", "3", "4", "5", "6", "7", "8", "1", "2", "3", "4" };

// Asks the current theme on every call instead of keeping a colour, so a changed theme shows at
// the next paint. The index is not checked, so n must be an entry of the theme's colour table.
juce::Colour colour (int n)
{
    return tq::Themes::getInstance().theme->colors[(size_t) n];
}
} // namespace

// The builder and the settings are references into the processor's Context, so the Context must
// outlive the view. Members are initialised in the order the class declares them, not in the order
// of this list.
TimelineEditor::TimelineEditor (KrAudioProcessor& p)
    : processor (p),
      builder (p.getContext().timelineBuilder),
      soloMute (&p),
      grid (p),
      player (p),
      settings (p.getContext().settings),
      lengthEditor (p)
{
    setName ("TimelineEditor");
    setComponentID ("TimelineEditor");
    setOpaque (true);
    setWantsKeyboardFocus (true);

    addAndMakeVisible (soloMute);
    soloMute.onChange = [this] { grid.invalidate(); };

    addAndMakeVisible (grid);
    grid.onSelectionChanged = [this]
    {
        // Tried on every selection change; the method itself returns unless a single sample clip
        // without an error was chosen with the right button. The repaint afterwards brings up or
        // removes the error badge, which depends on the selected clip.
        showEditSampleDialog();
        repaint();
        updateButtons();
    };
    grid.onSelectionCleared = [this]
    {
        repaint();
        updateButtons();
    };
    grid.onTempStartChanged = [this] (double bar)
    {
        player.shownPosition = bar;
        player.repaint();
    };
    grid.onValidationChanged = [this] { repaint(); };

    addAndMakeVisible (player);
    player.onStart = [this]
    {
        // The setting is written before the play event goes out, so whoever receives the event
        // already finds the timeline active.
        if (! (bool) settings[IDs::timelineActive])
            settings.setProperty (IDs::timelineActive, true, nullptr);
        playerBus().emit (PlayerEvent { PlayerEvent::play, 1, 0, 0, 0 });
    };
    player.onPause = [this]
    {
        // Pause and stop emit the same event and differ in what they leave behind. Pausing at
        // position 12.5 stores 12.5 as the temporary start and marks it active.
        playerBus().emit (PlayerEvent { PlayerEvent::stop, 1, 0, 0, 0 });
        settings.setProperty (IDs::timelineTempStartActive, true, nullptr);
        settings.setProperty (IDs::timelineTempStart, grid.playPosition, nullptr);
    };
    player.onStop = [this]
    {
        playerBus().emit (PlayerEvent { PlayerEvent::stop, 1, 0, 0, 0 });
        // Only the flag is cleared; the stored temporary start keeps its old value, which the next
        // pause overwrites.
        settings.setProperty (IDs::timelineTempStartActive, false, nullptr);
        processor.getLoopPlayer().rewind();
        // The play position falls back to the stored start when that is active and to 0 otherwise:
        // with an active start of 8 it returns to 8, without one to 0.
        grid.playPosition = (bool) settings[IDs::timelineStartActive] ? (double) settings[IDs::timelineStart] : 0.0;
        grid.repaint();
        repaint();
    };

    addAndMakeVisible (lengthEditor);
    lengthEditor.getTimelineLength = [this] { return grid.numRows(); };
    lengthEditor.getUsedBars = [this] { return usedBars(); };
    // Runs before the length changes, so that the undo step holds the arrangement as it was.
    lengthEditor.beginEdit = [this] { grid.commitEdit (TimelineDnD::EditKind::clips); };
    lengthEditor.onLengthChanged = [this]
    {
        grid.validateTempos (true);
        updateButtons();
        lengthEditor.updateValue();
    };

    sampleEditor.onVelocityChange = [this] (int v)
    {
        // The value 100 is the default and is not stored: turning the knob to 80 writes 80 into
        // the cell, and turning it back to 100 removes the key again.
        writeSampleCellValue (grid.currentClip.startBar, grid.currentClip.track, IDs::v, v, v == 100);
        grid.validateTempos (false);
    };
    sampleEditor.onShiftChange = [this] (float s)
    {
        // As with velocity, the default leaves no key behind; here it is a shift of exactly 0.
        writeSampleCellValue (grid.currentClip.startBar, grid.currentClip.track, IDs::s, (double) s, s == 0.0f);
        grid.validateTempos (true);
    };

    initToolButton (deleteBtn, "Delete", 37, "Delete", [this] { deleteClips(); });
    initToolButton (copyBtn, "Copy", 300, "Copy", [this]
    {
        // The step is taken here and not inside copyClips, because cutClips calls copyClips after
        // committing a step of its own.
        grid.commitEdit (TimelineDnD::EditKind::clips);
        copyClips();
        updateButtons();
    });
    initToolButton (pasteBtn, "Paste", 301, "Paste", [this] { pasteClips(); });
    initToolButton (cutBtn, "Cut", 302, "Cut", [this] { cutClips(); });
    initToolButton (editBtn, "Edit", 19, "Drag clips from grid", [this]
    {
        // Toggles from the setting and then makes the button follow, so the two agree after a
        // click even if the setting was changed elsewhere.
        const bool edited = ! (bool) settings[IDs::timelineEdited];
        settings.setProperty (IDs::timelineEdited, edited, nullptr);
        editBtn.setActive (edited);
    });
    // initToolButton leaves its button disabled. Edit depends on neither selection nor history and
    // updateButtons does not touch it, so it has to be enabled here.
    editBtn.setDisabled (false);
    editBtn.setActive (true);
    settings.setProperty (IDs::timelineEdited, true, nullptr);
    initToolButton (undoBtn, "Undo", 303, "Undo", [this] { undo(); });
    initToolButton (redoBtn, "Redo", 304, "Redo", [this] { redo(); });

    initDebugButton (debugBtn, "Debug", [this] { debugDump(); });
    initDebugButton (debug2Btn, "Debug 2", [this] { debugSampleTracks(); });
    initDebugButton (debugSamplesBtn, "Debug tSamples", [this] { debugSampleVoices(); });
}

TimelineEditor::~TimelineEditor()
{
    // The bus handler captures this, so it must be gone before the view is. The pop-up's content
    // is a member as well, so the overlay has to let go of it first; an overlay showing some other
    // component is left open.
    unsubscribeEvents();
    if (widgetOverlay != nullptr && widgetOverlay->getShownComponent() == &sampleEditor)
        widgetOverlay->close();
}

// Sets up a button as disabled, so it cannot run before updateButtons has looked at the selection,
// the clipboard and the history.
void TimelineEditor::initToolButton (tq::Button& button, const char* name, int icon, const char* tooltip,
                                     std::function<void()> action)
{
    button.setName (name);
    button.setTooltip (tooltip);
    button.hasIcon = true;
    button.iconNo = icon;
    button.updateIconPaths();
    button.onClick = std::move (action);
    button.setDisabled (true);
    addAndMakeVisible (button);
}

// Adds the button as a hidden child; it appears only once open() makes it visible.
void TimelineEditor::initDebugButton (tq::Button& button, const char* name, std::function<void()> action)
{
    button.setName (name);
    button.setTooltip (name);
    button.hasIcon = true;
    button.iconNo = 305;
    button.updateIconPaths();
    button.onClick = std::move (action);
    addChildComponent (button);
}

//==============================================================================
void TimelineEditor::open()
{
    subscribeEvents();
    reinitializeProject();
    // The button keeps its state while the view is closed, whereas close() sets the setting to
    // false. The button is therefore the source from which the setting is restored.
    if (editBtn.active)
        settings.setProperty (IDs::timelineEdited, true, nullptr);
    for (auto* b : { &debugBtn, &debug2Btn, &debugSamplesBtn })
        b->setVisible (true);
    lengthEditor.setEditingEnabled (true);
    lengthEditor.updateValue();
    player.open();
    soloMute.subscribeEvents();
    soloMute.updateButtons();
    soloMute.applySoloMute (false);
}

void TimelineEditor::close()
{
    lengthEditor.setEditingEnabled (false);
    unsubscribeEvents();
    grid.deactivate();
    // Only the setting is switched off. The button stays active, which is how open() knows that
    // editing was on.
    if (editBtn.active)
        settings.setProperty (IDs::timelineEdited, false, nullptr);
    player.close();
    soloMute.unsubscribeEvents();
    if (widgetOverlay != nullptr && widgetOverlay->getShownComponent() == &sampleEditor)
        widgetOverlay->close();
}

void TimelineEditor::subscribeEvents()
{
    // An id of -1 means not subscribed. The check lets this be called repeatedly without a second
    // handler that would start the project over twice per event.
    if (modalSubscription == -1)
    {
        modalSubscription = processor.getContext().modalBus.subscribe ([this] (ModalTypes type, juce::var)
        {
            // Other modal events are ignored, since starting over empties the clipboard and the
            // undo history.
            if (type != ModalTypes::settingsApplied && type != ModalTypes::refreshViews)
                return;
            reinitializeProject();
            lengthEditor.updateValue();
        });
    }
    // Despite the setter's name, the handler deletes clips: it runs onDragOut, which removes the
    // dragged clip or the selection it belongs to.
    grid.setOnTimelineChanged ([this] { onDragOut(); });
}

void TimelineEditor::unsubscribeEvents()
{
    if (modalSubscription != -1)
    {
        processor.getContext().modalBus.unsubscribe (modalSubscription);
        // Back to -1, so the destructor can call this again after close() without unsubscribing
        // the same id twice.
        modalSubscription = -1;
    }
    grid.setOnTimelineChanged ({});
}

void TimelineEditor::reinitializeProject()
{
    auto& context = processor.getContext();
    // Clipboard items name their boxes only by id, and the undo steps belong to the document
    // edited so far, so neither is carried over. Both are emptied before updateButtons, which then
    // disables Paste, Undo and Redo.
    context.timelineClipboard.clear();
    context.clearUndoHistory();
    grid.reinitialise();
    updateButtons();
    grid.onEdit = [this]
    {
        updateButtons();
        lengthEditor.updateValue();
    };
    soloMute.updateButtons();
    soloMute.applySoloMute (false);
}

//==============================================================================
// The tool bar.
bool TimelineEditor::clipSelected() const
{
    // An empty cell can be selected too, as the target of a paste; its boxId is 0, so it does not
    // count as a clip. A multiple selection counts from two clips on.
    return (grid.hasSelection && grid.currentClip.boxId != 0) || grid.selectedClips.size() >= 2;
}

void TimelineEditor::updateButtons()
{
    const auto& context = processor.getContext();
    const bool selected = clipSelected();
    copyBtn.setDisabled (! selected);
    cutBtn.setDisabled (! selected);
    deleteBtn.setDisabled (! selected);
    undoBtn.setDisabled (context.undoStack.empty());
    redoBtn.setDisabled (context.redoStack.empty());

    const auto& clipboard = context.timelineClipboard;
    // Pasting needs an empty target cell to be selected. That is the opposite of what Copy, Cut
    // and Delete need from a single selection.
    bool paste = ! clipboard.empty() && grid.hasSelection && grid.currentClip.boxId == 0;
    if (paste && clipboard.size() == 1)
    {
        const auto& item = clipboard.front();
        const int type = item[IDs::type];
        const int track = grid.currentClip.track;
        // Groups count from 1 and tracks from 0, so in strict mode a loop of group 3 fits only on
        // track 2. Without strict mode any of the eight loop tracks will do.
        if (type == loopKind)
            paste = track >= 0 && track < 8 && canPasteSingle()
                    && (! (bool) settings[IDs::strictMode] || (int) item[IDs::group] == track + 1);
        else if (type == sampleKind)
            paste = track >= 8 && track < 12 && canPasteSingle();
    }
    else if (paste)
    {
        // Several items are accepted or refused as a whole, so one that does not fit disables the
        // button.
        paste = canPasteAll();
    }
    pasteBtn.setDisabled (! paste);
}

// Gives a shortcut the same limits as a click: a disabled button does nothing, and an empty
// handler is not called.
void TimelineEditor::runIfEnabled (tq::Button& button)
{
    if (! button.disabled && button.onClick)
        button.onClick();
}

bool TimelineEditor::keyPressed (const juce::KeyPress& key)
{
    // Returning false leaves the key unhandled, so JUCE offers it to the parent components
    // instead.
    if ((bool) settings[IDs::pageEdited])
        return false;
    const auto mods = key.getModifiers();
    const int code = key.getKeyCode();
    if (code == juce::KeyPress::deleteKey || code == juce::KeyPress::backspaceKey)
    {
        if (mods.isCtrlDown())
            return false;
        runIfEnabled (deleteBtn);
        // The key counts as handled even when the button was disabled, so it does not travel on
        // and delete something elsewhere. The shortcuts below do the same.
        return true;
    }
    if (! mods.isCtrlDown())
        return false;

    // Folding the case lets one label match a letter's key code in either case; Shift is read from
    // the modifiers, where it turns undo into redo.
    switch (juce::CharacterFunctions::toUpperCase ((juce::juce_wchar) code))
    {
        case 'C': runIfEnabled (copyBtn); return true;
        case 'V': runIfEnabled (pasteBtn); return true;
        case 'X': runIfEnabled (cutBtn); return true;
        case 'Z': runIfEnabled (mods.isShiftDown() ? redoBtn : undoBtn); return true;
        case 'Y': runIfEnabled (redoBtn); return true;
        case 'A': selectAll(); return true;
        default: return false;
    }
}

//==============================================================================
// Undo and redo: whole documents swap, so missing audio is loaded and the clips rebuilt.
void TimelineEditor::undo()
{
    auto& context = processor.getContext();
    if (context.undoStack.empty())
        return;
    // Taken while it is still on top of the stack: the undo below moves the history on, but the
    // length field needs the step afterwards. The flag passed to historyStepped tells undo (true)
    // from redo (false).
    const auto step = context.undoStack.back();
    context.undo();
    lengthEditor.historyStepped (step, true);
    afterHistoryStep();
}

void TimelineEditor::redo()
{
    auto& context = processor.getContext();
    if (context.redoStack.empty())
        return;
    const auto step = context.redoStack.back();
    context.redo();
    lengthEditor.historyStepped (step, false);
    afterHistoryStep();
}

void TimelineEditor::afterHistoryStep()
{
    // The boxes the step brought back load on the loader's worker: their clips are judged again
    // once they have their audio, and what failed is reported as a project load reports it.
    processor.getSamplePlayer().loadMissingBoxes ([safe = juce::Component::SafePointer<TimelineEditor> (this), &p = processor]
    {
        // The view may be gone by the time the load ends, so it is reached through a SafePointer.
        // The errors go through the processor and are reported even without a view.
        if (auto* editor = safe.getComponent())
            editor->grid.validateTempos (true);
        p.reportLoadErrors();
    });
    // Does not wait for the load, so the grid follows the swapped document first and is judged
    // again when the audio has arrived.
    grid.validateTempos (true);
    processor.getContext().refreshBoxAliases();
    updateButtons();
    lengthEditor.updateValue();
}

//==============================================================================
// Layout and drawing.
void TimelineEditor::resized()
{
    // Buttons stand 28 pixels apart, but 32 after Edit and after Delete. The extra space holds the
    // separators that paintOverChildren draws at x 28 and 144, so the two places must move
    // together.
    const std::pair<tq::Button*, int> bar[] = { { &editBtn, 0 },   { &copyBtn, 32 },  { &pasteBtn, 60 }, { &cutBtn, 88 },
                                                { &deleteBtn, 116 }, { &undoBtn, 148 }, { &redoBtn, 176 } };
    for (const auto& [button, x] : bar)
        button->setBounds (x, 8, juce::roundToInt (button->getContentWidth()), juce::roundToInt (standardButtonHeight (*button)));

    const int debugX[] = { 0, 28, 56 };
    int i = 0;
    for (auto* b : { &debugBtn, &debug2Btn, &debugSamplesBtn })
    {
        const int h = juce::roundToInt (standardButtonHeight (*b));
        b->setBounds (debugX[i++], getHeight() - h - 4, juce::roundToInt (b->getContentWidth()), h);
    }

    // The grid has a fixed size and does not grow with the view. The headings, brackets and badges
    // are drawn at fixed coordinates to match.
    grid.setBounds (2, 90, TimelineDnD::designWidth, TimelineDnD::designHeight);
    lengthEditor.setBounds (210, 5, 140, 29);
    player.setBounds (getWidth() / 2 - 85, 630, 171, 29);
    soloMute.setBounds (42, 77, 393, 12);
}

void TimelineEditor::paint (juce::Graphics& g)
{
    // The view is declared opaque, so JUCE draws nothing behind it and paint has to cover the
    // whole area itself.
    g.fillAll (colour (3));
    Shapes::drawRoundedBox (g, 0.0f, 40.0f, (float) getWidth(), (float) getHeight() - 78.0f, 6.0f, 1.0f, colour (50),
                            colour (49));
}

// Runs after the children have been drawn, which the error badge relies on: it starts at x 300,
// while the length field reaches from 210 to 350 and would otherwise cover its left end.
void TimelineEditor::paintOverChildren (juce::Graphics& g)
{
    // Separators after Edit and after Delete.
    g.setColour (colour (38));
    g.fillRect (28, 11, 1, 18);
    g.fillRect (144, 11, 1, 18);

    g.setFont (tq::Fonts::robotoMedium().withHeight (11.0f));
    g.setColour (colour (13));
    // Each position is multiplied out from the column number and only then cut to whole pixels, so
    // a fractional pitch does not add up to a drift across the 13 columns.
    for (int c = 0; c < 13; ++c)
        g.drawText (columnLabels[c],
                    juce::Rectangle<int> ((int) (TimelineDnD::columnPitch * (float) c + labelOffsetX), 62,
                                          (int) TimelineDnD::columnWidth, 20),
                    juce::Justification::centred, false);

    // The lane brackets over the loop and sample columns, opened where their names stand.
    g.setColour (colour (13).withMultipliedAlpha (0.5f));
    g.drawLine (42.0f, 60.0f, 435.0f, 60.0f, 1.0f);
    for (float x : { 42.0f, 306.0f, 435.0f })
        g.drawLine (x, 60.0f, x, 87.0f, 1.0f);
    g.setColour (colour (50));
    // Blanks the line behind the names, so it must come after the line and before the text. The
    // gap from 157 to 191 has its middle at 174, as has the Loops lane from 42 to 306; the second
    // gap is centred on the Samples lane in the same way.
    g.fillRect (157, 59, 34, 2);
    g.fillRect (347, 59, 47, 2);
    g.setColour (colour (13));
    g.drawText ("Loops", juce::Rectangle<int> (42, 50, 264, 20), juce::Justification::centred, false);
    g.drawText ("Samples", juce::Rectangle<int> (306, 50, 129, 20), juce::Justification::centred, false);

    if (grid.hasSelection && grid.currentClip.error)
    {
        g.setColour (colour (48));
        g.fillRoundedRectangle (300.0f, 5.0f, 164.0f, 30.0f, 3.0f);
        g.setColour (colour (29));
        drawIcon (g, 16, 310.0f, 15.0f, 10.0f, 10.0f);
        g.setColour (colour (13));
        g.setFont (tq::Fonts::robotoRegular().withHeight (12.0f));
        g.drawText (grid.currentClip.errorText, juce::Rectangle<int> (325, 10, 130, 20), juce::Justification::centredLeft,
                    true);
    }
    drawStatusBadge (g);
}

void TimelineEditor::drawStatusBadge (juce::Graphics& g)
{
    const auto& status = grid.status;
    if (! status.error && ! status.warning)
        return;
    // An error takes precedence: with both flags set the badge has the error colour.
    const auto badge = colour (status.error ? 28 : 29);
    g.setColour (colour (4));
    g.fillRoundedRectangle (statusBadge, statusRadius);
    // The tint has an alpha of 0x1a, 26 of 255 or about a tenth, so it needs the base fill laid
    // down just before it.
    g.setColour (badge.withAlpha ((juce::uint8) 0x1a));
    g.fillRoundedRectangle (statusBadge, statusRadius);
    g.setColour (badge);
    g.drawRoundedRectangle (statusBadge, statusRadius, 1.0f);

    g.setColour (colour (13));
    g.setFont (tq::Fonts::robotoMedium().withHeight (12.0f));
    // For several lines, 17 is the baseline of the first one and not the top of the text. A single
    // line is centred in the badge instead.
    if (status.multiLine)
        g.drawMultiLineText (status.message, (int) statusBadge.getX(), 17, (int) statusBadge.getWidth(),
                             juce::Justification::centred);
    else
        g.drawText (status.message, statusBadge, juce::Justification::centred, false);
}

//==============================================================================
// The diagnostic buttons write to the Context's log (the developer menu shows it).
void TimelineEditor::debugDump()
{
    auto& context = processor.getContext();
    const auto& bars = builder.getTimelineBars();
    for (int b = 0; b < bars.size(); ++b)
    {
        const auto& bar = bars.getReference (b);
        // Pads to two digits so the lines align: bar 7 starts with "07: " and bar 12 with "12: ".
        auto line = (b < 10 ? "0" : "") + juce::String (b) + ": ";
        if (const auto* l = bar[IDs::l].getArray())
        {
            juce::StringArray cells;
            for (const auto& c : *l)
                cells.add (c.toString());
            line << "L: [" << cells.joinIntoString (", ") << "]";
        }
        if (const auto* s = bar[IDs::s].getArray())
        {
            juce::StringArray cells;
            for (const auto& c : *s)
                cells.add (juce::String ((int) c.getProperty (IDs::i, 0)));
            line << ", S: [" << cells.joinIntoString (", ") << "]";
        }
        context.addLog (line);
    }
    // The built rows are read under the arrangement lock, which stays held to the end of the
    // method. They follow the document's bars in the log, so the two can be compared.
    const juce::ScopedLock sl (context.arrangementLock);
    for (const auto& row : context.timelineRows)
    {
        juce::StringArray cells;
        // A clip of box 12 with an error is logged as "12!" and an inactive cell as "-", so a row
        // may read "12!|-|4".
        for (const auto& clip : row)
            cells.add (clip.active ? juce::String (clip.boxId) + (clip.error ? "!" : "") : "-");
        context.addLog (cells.joinIntoString ("|"));
    }
}

void TimelineEditor::debugSampleTracks()
{
    auto& context = processor.getContext();
    const juce::ScopedLock sl (context.arrangementLock);
    // Bars and tracks are logged counting from 0, unlike the column headings, which count from 1
    // within each lane.
    for (int b = 0; b < context.timelineRows.size(); ++b)
        for (int t = TimelineModel::firstSampleTrack; t < TimelineModel::numTracks; ++t)
            if (const auto& clip = context.timelineRows.getReference (b).getReference (t); clip.active)
                context.addLog ("bar " + juce::String (b) + " track " + juce::String (t) + ": box "
                                + juce::String (clip.boxId) + " v " + juce::String (clip.velocity) + " s "
                                + juce::String (clip.shift));
}

void TimelineEditor::debugSampleVoices()
{
    auto& context = processor.getContext();
    // Both locks are held for the whole loop, the arrangement lock first. Code that takes both
    // must keep to one order, or two threads could wait for each other.
    const juce::ScopedLock al (context.arrangementLock);
    const juce::ScopedLock sl (context.sampleLock);
    for (const auto& event : context.timelineSampleEvents)
        context.addLog ("event at " + juce::String (event.position) + ": box " + juce::String (event.boxId)
                        + (context.hasSampleVoice (event.boxId) ? " has a voice" : " has no voice"));
}
