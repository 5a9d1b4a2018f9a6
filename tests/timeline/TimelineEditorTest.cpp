// The arrangement view in the real editor: opening and closing it, the tool bar, the clip clipboard,
// undo and redo, the shortcuts, and pictures of the whole view.
#include "timeline/TimelineViewRig.h"

using namespace vbtest;

namespace
{
const auto rightButton = juce::ModifierKeys::rightButtonModifier;
const auto ctrlClick = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::commandModifier);


struct Enabled
{
    bool copy, paste, cut, del, undo, redo;
    bool operator== (const Enabled& o) const
    {
        return copy == o.copy && paste == o.paste && cut == o.cut && del == o.del && undo == o.undo && redo == o.redo;
    }
};

std::ostream& operator<< (std::ostream& os, const Enabled& e)
{
    return os << "copy " << e.copy << " paste " << e.paste << " cut " << e.cut << " delete " << e.del << " undo "
              << e.undo << " redo " << e.redo;
}

// Drags the clip of a visible cell out over the grid's left edge, where a release deletes it.
void dragClipOut (Mouse& mouse, int row, int column)
{
    const auto from = TimelineRig::cell (row, column);
    mouse.moveTo (from);
    mouse.press (from);
    mouse.dragTo ({ from.x - 40.0f, from.y });
    mouse.dragTo ({ 10.0f, from.y });
    mouse.release ({ 10.0f, from.y });
}

Enabled enabled (TimelineEditor& view)
{
    return { ! view.copyBtn.disabled, ! view.pasteBtn.disabled, ! view.cutBtn.disabled, ! view.deleteBtn.disabled,
             ! view.undoBtn.disabled, ! view.redoBtn.disabled };
}
} // namespace

TEST (TimelineView, OpensAndClosesThroughTheBusWithEveryPartStartedAndStopped)
{
    TimelineViewRig rig;
    auto& view = rig.view;
    auto& panel = rig.editor.controllerPanel;

    EXPECT_EQ (&panel.timelineGrid, &view.grid);
    EXPECT_EQ (view.getComponentID(), "TimelineEditor");
    EXPECT_TRUE ((bool) rig.settings()[IDs::timelineActive]);
    EXPECT_TRUE ((bool) rig.settings()[IDs::timelineEdited]);
    EXPECT_TRUE (view.editBtn.active);
    EXPECT_TRUE (view.grid.isTimerRunning());
    EXPECT_NE (view.getModalSubscriptionId(), -1);
    EXPECT_NE (view.player.getSubscriptionId(), -1);
    EXPECT_NE (view.soloMute.getSubscriptionId(), -1);
    EXPECT_TRUE (view.lengthEditor.editingEnabled);
    EXPECT_EQ (view.lengthEditor.field.getText(), "16");
    EXPECT_TRUE (view.player.startBtn.isVisible());
    EXPECT_TRUE (view.player.stopBtn.isVisible());
    EXPECT_FALSE (view.player.pauseBtn.isVisible());
    EXPECT_TRUE (view.debugBtn.isVisible());
    // The design's places.
    EXPECT_EQ (view.grid.getBounds(), juce::Rectangle<int> (2, 90, 462, 530));
    EXPECT_EQ (view.lengthEditor.getBounds(), juce::Rectangle<int> (210, 5, 140, 29));
    EXPECT_EQ (view.soloMute.getBounds(), juce::Rectangle<int> (42, 77, 393, 12));
    EXPECT_EQ (view.player.getBounds(), juce::Rectangle<int> (view.getWidth() / 2 - 85, 630, 171, 29));
    EXPECT_EQ (view.copyBtn.getX(), 32);
    EXPECT_EQ (view.redoBtn.getX(), 176);

    // The Edit toggle decides whether pads drag into the arrangement.
    view.editBtn.onClick();
    EXPECT_FALSE ((bool) rig.settings()[IDs::timelineEdited]);
    EXPECT_FALSE (view.editBtn.active);
    view.editBtn.onClick();
    EXPECT_TRUE ((bool) rig.settings()[IDs::timelineEdited]);

    rig.close();
    EXPECT_FALSE ((bool) rig.settings()[IDs::timelineActive]);
    EXPECT_FALSE ((bool) rig.settings()[IDs::timelineEdited]);
    EXPECT_FALSE (view.grid.isTimerRunning());
    EXPECT_FALSE (view.player.isTimerRunning());
    EXPECT_EQ (view.getModalSubscriptionId(), -1);
    EXPECT_EQ (view.player.getSubscriptionId(), -1);
    EXPECT_EQ (view.soloMute.getSubscriptionId(), -1);
    EXPECT_FALSE (view.lengthEditor.editingEnabled);

    // Opening again starts over: clipboard and undo history empty, even of edits made elsewhere.
    rig.context().pushUndoSnapshot();
    rig.context().timelineClipboard.push_back (juce::var (new juce::DynamicObject()));
    rig.open();
    EXPECT_TRUE (rig.context().undoStack.empty());
    EXPECT_TRUE (rig.context().timelineClipboard.empty());
    EXPECT_TRUE (view.undoBtn.disabled);
}

TEST (TimelineView, ToolBarFollowsSelectionClipboardAndHistory)
{
    TimelineViewRig rig;
    rig.threeClips();
    auto& view = rig.view;

    struct Step
    {
        const char* what;
        std::function<void()> act;
        Enabled expected;
    };
    const std::vector<Step> steps {
        { "nothing selected", [] {}, { false, false, false, false, false, false } },
        { "a loop clip selected", [&] { rig.click (0, 1); }, { true, false, true, true, false, false } },
        // Copy records an undo step although it changes nothing.
        { "copied", [&] { view.copyBtn.onClick(); }, { true, false, true, true, true, false } },
        { "an empty loop cell", [&] { rig.click (8, 1); }, { false, true, false, false, true, false } },
        { "an empty sample cell", [&] { rig.click (8, 9); }, { false, false, false, false, true, false } },
        { "a cell whose bars run into a clip", [&] { rig.click (2, 2); }, { false, false, false, false, true, false } },
        { "two clips by Ctrl", [&] { rig.click (0, 1); rig.click (3, 2, ctrlClick); }, { true, false, true, true, true, false } },
        { "strict mode, group 1 item at group 3", [&] { rig.settings().setProperty (IDs::strictMode, true, nullptr); rig.click (9, 3); },
          { false, false, false, false, true, false } },
        { "strict mode, group 1 item at group 1", [&] { rig.click (9, 1); }, { false, true, false, false, true, false } },
        { "undone", [&] { view.undoBtn.onClick(); }, { false, true, false, false, false, true } },
    };
    for (const auto& step : steps)
    {
        step.act();
        view.updateButtons();
        EXPECT_EQ (enabled (view), step.expected) << step.what;
    }
}

TEST (TimelineView, CopyCutPasteAndDeleteWriteTheArrangement)
{
    TimelineViewRig rig;
    rig.threeClips();
    auto& view = rig.view;
    auto& context = rig.context();

    // A loop clip copied keeps its length and group; pasted twice it places two copies, each with
    // its stop marker, and one undo step each.
    rig.click (0, 1);
    view.copyBtn.onClick();
    ASSERT_EQ (context.timelineClipboard.size(), 1u);
    EXPECT_EQ (juce::JSON::toString (context.timelineClipboard.front(), true),
               R"({"type": 6, "id": 1, "offsetTime": 0, "offsetCol": 0, "length": 2, "group": 1})");
    for (int bar : { 8, 11 })
    {
        rig.click (bar, 3);
        ASSERT_FALSE (view.pasteBtn.disabled);
        view.pasteBtn.onClick();
        EXPECT_EQ (rig.loopCell (bar, 2), 1);
        EXPECT_EQ (rig.loopCell (bar + 2, 2), -1);
        EXPECT_FALSE (view.grid.hasSelection); // the paste clears the selection
    }
    EXPECT_EQ (context.undoStack.size(), 3u); // copy and two pastes

    // A loop item aimed at a sample track writes nothing but still records its step.
    rig.click (12, 10);
    const auto before = juce::JSON::toString (context.project[IDs::timeline]);
    view.pasteClips();
    EXPECT_EQ (juce::JSON::toString (context.project[IDs::timeline]), before);
    EXPECT_EQ (context.undoStack.size(), 4u);

    // The sample clip: velocity and shift travel with it.
    context.project[IDs::timeline][2][IDs::s][0].getDynamicObject()->setProperty (IDs::v, 90);
    rig.validate();
    rig.click (2, 9);
    view.cutBtn.onClick();
    EXPECT_FALSE (context.project[IDs::timeline][2][IDs::s][0].hasProperty (IDs::i));
    rig.click (7, 11);
    view.pasteBtn.onClick();
    EXPECT_EQ (rig.sampleCell (7, 10), 3);
    EXPECT_EQ ((int) context.project[IDs::timeline][7][IDs::s][2][IDs::v], 90);

    // Delete removes the selected loop; an earlier loop of the group running into it is not there,
    // so its cell becomes 0.
    rig.click (3, 2);
    view.deleteBtn.onClick();
    EXPECT_EQ (rig.loopCell (3, 1), 0);
}

TEST (TimelineView, SeveralClipsCopyRelativeToTheFirstSelected)
{
    TimelineViewRig rig;
    rig.threeClips();
    auto& view = rig.view;
    auto& context = rig.context();

    // Loop 2 (bar 3) first, then loop 1 (bar 0): loop 1 lies three bars before the anchor.
    rig.click (3, 2);
    rig.click (0, 1, ctrlClick);
    view.copyBtn.onClick();
    ASSERT_EQ (context.timelineClipboard.size(), 2u);
    EXPECT_EQ ((int) context.timelineClipboard[1][IDs::offsetTime], -3);
    EXPECT_EQ ((int) context.timelineClipboard[1][IDs::offsetCol], -1);

    // Near bar 0 the earlier clip would land before the first bar: refused.
    rig.click (1, 4);
    EXPECT_FALSE (view.canPasteAll());
    EXPECT_TRUE (view.pasteBtn.disabled);
    // Further down both fit, group 2's loop at track 3 and group 1's at track 2.
    rig.click (10, 4);
    ASSERT_TRUE (view.canPasteAll());
    view.pasteBtn.onClick();
    EXPECT_EQ (rig.loopCell (10, 3), 2);
    EXPECT_EQ (rig.loopCell (7, 2), 1);

    // Select-all finds every clip once, a long loop included; Delete then empties the arrangement.
    EXPECT_TRUE (rig.key (TimelineViewRig::ctrl ('a')));
    EXPECT_EQ (view.grid.selectedClips.size(), 5u);
    EXPECT_TRUE (rig.key (juce::KeyPress (juce::KeyPress::deleteKey)));
    rig.validate();
    EXPECT_EQ (view.usedBars(), 0);
    // Ctrl+A on an empty arrangement leaves the current cell alone.
    rig.click (4, 4);
    EXPECT_TRUE (rig.key (TimelineViewRig::ctrl ('A')));
    EXPECT_TRUE (view.grid.selectedClips.empty());
    EXPECT_TRUE (view.grid.hasSelection);
}

TEST (TimelineView, UndoAndRedoStepThroughTheEditsAndShortcutsRunTheEnabledButtons)
{
    TimelineViewRig rig;
    rig.threeClips();
    auto& view = rig.view;

    rig.click (0, 1);
    EXPECT_TRUE (rig.key (juce::KeyPress (juce::KeyPress::backspaceKey)));
    EXPECT_EQ (rig.loopCell (0, 0), 0);

    struct Case
    {
        juce::KeyPress key;
        bool taken;
        int cellAfter; // group 1's first cell
    };
    const Case cases[] {
        { TimelineViewRig::ctrl ('z'), true, 1 },         // undo
        { TimelineViewRig::ctrl ('Z'), true, 1 },         // nothing left to undo: taken, nothing done
        { TimelineViewRig::ctrl ('z', true), true, 0 },   // redo
        { TimelineViewRig::ctrl ('z'), true, 1 },
        { TimelineViewRig::ctrl ('y'), true, 0 },         // redo
        { juce::KeyPress ('q', juce::ModifierKeys::ctrlModifier, 0), false, 0 },
        { juce::KeyPress (juce::KeyPress::deleteKey, juce::ModifierKeys::ctrlModifier, 0), false, 0 },
        { juce::KeyPress ('c'), false, 0 },
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ (rig.key (c.key), c.taken) << c.key.getTextDescription();
        EXPECT_EQ (rig.loopCell (0, 0), c.cellAfter) << c.key.getTextDescription();
    }

    // With the page editor open the arrangement takes no key.
    rig.settings().setProperty (IDs::pageEdited, true, nullptr);
    EXPECT_FALSE (rig.key (TimelineViewRig::ctrl ('z')));
    EXPECT_EQ (rig.loopCell (0, 0), 0);
    rig.settings().setProperty (IDs::pageEdited, false, nullptr);

    // The keys reach the view through the panel as the window delivers them.
    EXPECT_TRUE (pressKey (rig.editor.controllerPanel, TimelineViewRig::ctrl ('z')));
    EXPECT_EQ (rig.loopCell (0, 0), 1);
    EXPECT_FALSE (view.redoBtn.disabled);
}

TEST (TimelineView, PicturesOfTheWholeViewInBothThemes)
{
    TimelineViewRig rig;
    rig.threeClips();
    // A loop at another tempo puts the tempo badge up; a sample clip selected with the right
    // button opens its pop-up.
    rig.makeLoop (4, 3, 100, 1, true, 20, 60, "Slow");
    rig.setLoopCell (8, 2, 4);
    rig.setLoopCell (9, 2, -1);
    rig.settings().setProperty (IDs::muteGroup2, true, nullptr);
    rig.view.soloMute.updateButtons();
    rig.validate();
    ASSERT_TRUE (rig.view.grid.status.warning || rig.view.grid.status.error);
    const int badgeColour = rig.view.grid.status.error ? 28 : 29;

    for (const auto& themeName : themeNames())
    {
        ThemeScope scope;
        rig.h.setTheme (themeName);
        rig.view.repaint();
        const auto image = saveSnapshot (rig.view, "timeline", "view_" + themeName);
        const auto& theme = *tq::Themes::getInstance().theme;
        EXPECT_TRUE (nearColour (image.getPixelAt (5, 300), theme.colors[50])) << themeName;
        // Inside the badge, left of its text: the badge colour faintly over colour 4.
        const auto fill = theme.colors[4].overlaidWith (theme.colors[badgeColour].withAlpha ((juce::uint8) 0x1a));
        EXPECT_TRUE (nearColour (image.getPixelAt ((int) rig.view.statusBadge.getX() + 1, 19), fill, 6)) << themeName;
        EXPECT_TRUE (rig.view.soloMute.muteButton (1).active);
    }

    rig.click (2, 9, rightButton);
    ASSERT_TRUE (pumpUntil ([&] { return rig.view.sampleEditor.isShowing() || rig.view.sampleEditor.getParentComponent() != nullptr; }));
    saveSnapshot (rig.editor, "timeline", "view_sample_popup");
}

TEST (TimelineView, DraggingClipsOutOfTheGridDeletesThemInOneStep)
{
    TimelineViewRig rig;
    rig.threeClips();

    dragClipOut (*rig.mouse, 2, 9); // the sample
    EXPECT_FALSE (rig.context().project[IDs::timeline][2][IDs::s][0].hasProperty (IDs::i));
    EXPECT_EQ (rig.context().undoStack.size(), 1u);
    EXPECT_FALSE (rig.view.undoBtn.disabled);

    // A selection of two goes as a whole.
    rig.click (0, 1);
    rig.click (3, 2, ctrlClick);
    dragClipOut (*rig.mouse, 3, 2);
    EXPECT_EQ (rig.loopCells (0, 4), (std::vector<int> { 0, 0, 0, 0 }));
    EXPECT_EQ (rig.loopCells (1, 4), (std::vector<int> { 0, 0, 0, 0 }));
    EXPECT_EQ (rig.context().undoStack.size(), 2u);

    rig.view.undoBtn.onClick();
    EXPECT_EQ (rig.loopCell (0, 0), 1);
    EXPECT_EQ (rig.loopCell (3, 1), 2);
}

TEST (TimelineView, AClipDraggedOutFromBesideASelectionGoesAloneAndTheSelectionStays)
{
    TimelineViewRig rig;
    rig.threeClips();
    auto& grid = rig.view.grid;
    const auto sampleThere = [&] { return rig.context().project[IDs::timeline][2][IDs::s][0].hasProperty (IDs::i); };

    // Both loops selected, the sample dragged out: only the sample goes.
    rig.click (0, 1);
    rig.click (3, 2, ctrlClick);
    ASSERT_EQ (grid.selectedClips.size(), 2u);
    dragClipOut (*rig.mouse, 2, 9);
    EXPECT_FALSE (sampleThere());
    EXPECT_EQ (rig.loopCell (0, 0), 1);
    EXPECT_EQ (rig.loopCell (3, 1), 2);
    EXPECT_EQ (grid.selectedClips.size(), 2u);
    EXPECT_TRUE (grid.hasSelection);

    // One of them dragged out takes the whole selection.
    dragClipOut (*rig.mouse, 4, 2);
    EXPECT_EQ (rig.loopCell (0, 0), 0);
    EXPECT_EQ (rig.loopCell (3, 1), 0);
    EXPECT_FALSE (grid.hasSelection);

    // Two undo steps, one per drag.
    rig.view.undoBtn.onClick();
    EXPECT_EQ (rig.loopCell (0, 0), 1);
    EXPECT_FALSE (sampleThere());
    rig.view.undoBtn.onClick();
    EXPECT_TRUE (sampleThere());
}

TEST (TimelineView, TheSameBoxInOneBarOnTwoTracksIsTwoClipsToTheSelection)
{
    struct Case
    {
        const char* what;
        int firstColumn, secondColumn;
    };
    const Case cases[] {
        { "sample box on sample tracks 1 and 2", 9, 10 },
        { "loop box on groups 1 and 3", 1, 3 },
    };
    for (const auto& c : cases)
    {
        TimelineViewRig rig;
        rig.threeClips(); // loop box 1 in group 1 from bar 0, sample box 3 in bar 2 on track 8
        rig.setSampleCell (2, 9, 3);
        rig.setLoopCell (0, 2, 1);
        rig.setLoopCell (2, 2, -1);
        rig.settings().setProperty (IDs::strictMode, false, nullptr); // a loop may play in any group
        rig.validate();
        const int row = c.firstColumn >= 9 ? 2 : 0;
        auto& grid = rig.view.grid;

        rig.click (row, c.firstColumn);
        ASSERT_TRUE (grid.hasSelection) << c.what;
        rig.click (row, c.secondColumn);
        ASSERT_TRUE (grid.hasSelection) << c.what;
        EXPECT_EQ (grid.currentClip.track, c.secondColumn - 1) << c.what;
        ASSERT_EQ (grid.selectedClips.size(), 1u) << c.what;
        EXPECT_EQ (grid.selectedClips.front().track, c.secondColumn - 1) << c.what;
        EXPECT_FALSE (rig.view.deleteBtn.disabled) << c.what;

        rig.click (row, c.secondColumn); // the same clip again deselects
        EXPECT_FALSE (grid.hasSelection) << c.what;
    }
}

TEST (TimelineView, AStoredVelocityOfZeroSurvivesCopyCutAndPaste)
{
    TimelineViewRig rig;
    rig.threeClips();
    auto& context = rig.context();
    context.project[IDs::timeline][2][IDs::s][0].getDynamicObject()->setProperty (IDs::v, 0);
    rig.validate();
    const auto velocityAt = [&] (int bar, int track)
    {
        return context.project[IDs::timeline][bar][IDs::s][track - 8].getProperty (IDs::v, "none").toString();
    };
    const auto builtVelocity = [&] (int bar, int track)
    {
        const juce::ScopedLock sl (context.arrangementLock);
        return context.timelineRows[bar][track].velocity;
    };

    // Copy and paste one clip.
    rig.click (2, 9);
    EXPECT_TRUE (rig.key (TimelineViewRig::ctrl ('c')));
    rig.click (5, 10);
    EXPECT_TRUE (rig.key (TimelineViewRig::ctrl ('v')));
    EXPECT_EQ (rig.sampleCell (5, 9), 3);
    EXPECT_EQ (velocityAt (5, 9), "0");
    EXPECT_EQ (builtVelocity (5, 9), 0);

    // Cut it and paste it elsewhere.
    rig.click (5, 10);
    EXPECT_TRUE (rig.key (TimelineViewRig::ctrl ('x')));
    rig.click (6, 11);
    EXPECT_TRUE (rig.key (TimelineViewRig::ctrl ('v')));
    EXPECT_FALSE (context.project[IDs::timeline][5][IDs::s][1].hasProperty (IDs::i));
    EXPECT_EQ (velocityAt (6, 10), "0");

    // Copied with a loop clip, as one of several items.
    rig.click (6, 11);
    rig.click (0, 1, ctrlClick);
    EXPECT_TRUE (rig.key (TimelineViewRig::ctrl ('c')));
    rig.click (10, 11); // the sample lands here, the loop six bars up in group 1
    EXPECT_TRUE (rig.key (TimelineViewRig::ctrl ('v')));
    EXPECT_EQ (rig.sampleCell (10, 10), 3);
    EXPECT_EQ (rig.loopCell (4, 0), 1);
    EXPECT_EQ (velocityAt (10, 10), "0");
    EXPECT_EQ (builtVelocity (10, 10), 0);

    // A cell without a velocity still pastes as one that plays at 100.
    context.project[IDs::timeline][2][IDs::s][0].getDynamicObject()->removeProperty (IDs::v);
    rig.validate();
    rig.click (2, 9);
    EXPECT_TRUE (rig.key (TimelineViewRig::ctrl ('c')));
    rig.click (12, 9);
    EXPECT_TRUE (rig.key (TimelineViewRig::ctrl ('v')));
    EXPECT_EQ (builtVelocity (12, 8), 100);
}
