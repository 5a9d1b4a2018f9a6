#include "beats/LoadBeatModal.h"
#include "common/GuiHarness.h"
#include "dialogs/ModalsEditor.h"
#include "editor/KrAudioProcessorEditor.h"
#include "engine/KrAudioProcessor.h"
#include "model/Context.h"
#include "model/Events.h"
#include "model/Identifiers.h"
#include "model/JsonText.h"
#include "tqgui/components/PickerPopup.h"
#include "widgets/MyCombos.h"

#include <gtest/gtest.h>
#include <atomic>
#include <memory>
#include <optional>
#include <typeinfo>

// Every drop-down and pop-up list of the running editor, as a musician meets it in a real window
// (presses and keys dispatched by the framework, keyboard focus included): Escape closes the list
// without a choice, a press outside closes it without a choice and does nothing to what lies
// beneath, and only a press on an item picks.
namespace
{
// The bound of every wait for something the tests can see: generous, since a loaded machine (a
// sanitizer run beside other test programs) holds each step up for seconds; a wait ends as soon as
// what it waits for is there.
constexpr int waitMs = 30000;

// Runs the message loop until everything posted so far has run (focus reports, the framework's
// asynchronous updates, a drop-down's calls): a call posted now runs after them.
void runPostedCalls()
{
    auto done = std::make_shared<bool> (false);
    juce::MessageManager::callAsync ([done] { *done = true; });
    EXPECT_TRUE (vbtest::pumpUntil ([done] { return *done; }, waitMs)) << "the message loop never ran a posted call";
}

// Whether the drop-down that holds the keyboard focus (if any) takes presses again: the press that
// focuses one opens it, and its guard keeps that press from closing it again for a moment.
bool noDropDownGuarded()
{
    for (auto* c = juce::Component::getCurrentlyFocusedComponent(); c != nullptr; c = c->getParentComponent())
        if (auto* dropDown = dynamic_cast<MyDropDown*> (c))
            return ! dropDown->isFocusGuarded();
    return true;
}

struct PopupRig
{
    PopupRig() { padEvents = h.context().launchpadBus.subscribe ([this] (LaunchpadEvent&) { ++events; }); }
    ~PopupRig() { h.context().launchpadBus.unsubscribe (padEvents); }

    vbtest::EditorHarness h;
    KrAudioProcessorEditor& editor = dynamic_cast<KrAudioProcessorEditor&> (h.editor());
    int padEvents = -1;
    std::atomic<int> events { 0 }; // what the pads and keys announced
    ModalsEditor& dialogs() { return editor.modalsEditor; }

    juce::Array<juce::var>& page() { return *h.context().project[IDs::pages][0].getArray(); }
    void setBox (int slot, const char* json)
    {
        page().set (slot, JsonText::parse (json));
        h.context().boxStateTable.updatePage (h.context().project[IDs::pages][0]);
    }

    // The start-up load of the boxes; the report of files that could not be read is closed.
    bool loadBoxes()
    {
        const bool loaded = h.waitForStartupLoad (waitMs);
        // The start-up spinner covers the editor until the editor's start-up poll has seen the load
        // end; the same poll then reports the files that could not be read.
        EXPECT_TRUE (vbtest::pumpUntil ([this] { return ! editor.spinner.isVisible(); }, waitMs)) << "the start-up spinner stayed";
        runPostedCalls();
        editor.alertOverlay.close();
        editor.dialogOverlay.close();
        return loaded;
    }

    // The box in the slot of the first row opened in the box editor panel by a press on its pad.
    bool openBox (int slot, juce::Component& expected)
    {
        auto& panel = editor.controllerPanel;
        if (! panel.boxEditor.isVisible())
        {
            h.context().modalBus.emit (ModalTypes::showBoxEditor, {});
            if (! vbtest::pumpUntil ([&] { return panel.boxEditor.isVisible(); }, waitMs))
                return false;
            runPostedCalls();
        }
        h.mouse().click (editor.getLocalPoint (&panel.launchpadEditor, juce::Point<float> (8.0f + 63.0f * (float) slot + 30.0f, 104.0f)));
        const bool shown = vbtest::pumpUntil ([&] { return panel.boxEditor.getVisibleEditor() == &expected && expected.isVisible(); }, waitMs);
        if (! shown)
        {
            auto* visible = panel.boxEditor.getVisibleEditor();
            ADD_FAILURE() << "box editor shows " << (visible != nullptr ? visible->getName() + " " + typeid (*visible).name() : juce::String ("nothing"))
                          << " for slot " << slot;
        }
        else
        {
            runPostedCalls();
        }
        return shown;
    }

    void select (int left, int right)
    {
        auto& c = h.context();
        c.selectionActive = true;
        c.selectionLeft = left;
        c.selectionRight = right;
        c.selectionTop = c.selectionBottom = 0;
    }

    // On the display with the window's keyboard focus, clear of the display's own pointer.
    void showInWindow()
    {
        editor.setTopLeftPosition (juce::Desktop::getMousePosition() + juce::Point<int> (20, 20));
        h.showOnDesktop();
        ASSERT_NE (editor.getPeer(), nullptr);
        ASSERT_TRUE (vbtest::takeWindowFocus (editor, waitMs)) << "the window never got the display's keyboard focus";
        // Once the start-up spinner over the editor has gone and a grid shown took the focus it takes
        // once (at a tick of its own): later, it would take it from a field a test clicked.
        ASSERT_TRUE (vbtest::pumpUntil ([this] { return ! editor.spinner.isVisible(); }, waitMs)) << "the start-up spinner stayed";
        auto& grid = editor.controllerPanel.launchpadEditor;
        ASSERT_TRUE (vbtest::pumpUntil ([&grid] { return grid.hasTakenFocus() || ! grid.isShowing(); }, waitMs))
            << "the grid never took the keyboard focus";
        runPostedCalls();
    }

    void send (juce::Point<float> at, juce::ModifierKeys buttons)
    {
        editor.getPeer()->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, at, buttons,
                                            juce::MouseInputSource::defaultPressure,
                                            juce::MouseInputSource::defaultOrientation, juce::Time::currentTimeMillis());
    }
    // A click as the window gets it, then the message loop until what it posted has run and past a
    // drop-down's focus guard.
    void click (juce::Point<float> at)
    {
        send (at, {});
        send (at, juce::ModifierKeys::leftButtonModifier);
        send (at, {});
        runPostedCalls();
        EXPECT_TRUE (vbtest::pumpUntil (noDropDownGuarded, waitMs)) << "a drop-down's focus guard stayed";
        runPostedCalls();
    }
    void click (juce::Component& c) { click (centreOf (c)); }
    bool key (const juce::KeyPress& k)
    {
        const bool used = editor.getPeer()->handleKeyPress (k);
        runPostedCalls();
        return used;
    }
    void type (const juce::String& text)
    {
        for (auto c : text)
            key (juce::KeyPress (c, {}, c));
    }

    juce::Point<float> centreOf (juce::Component& c) { return editor.getLocalArea (&c, c.getLocalBounds()).getCentre().toFloat(); }
    juce::Point<float> inEditor (juce::Component& c, juce::Point<float> local) { return editor.getLocalPoint (&c, local); }

    // Everything a press could write or announce: the project, the settings, the pads' and keys'
    // events and the box shown in the box editor.
    juce::String document()
    {
        return JsonText::write (h.context().project, true) + h.settings().toXmlString() + juce::String (events.load())
               + juce::String::toHexString ((juce::pointer_sized_int) editor.controllerPanel.boxEditor.getVisibleEditor());
    }
};

bool isOpen (juce::Component& dropDown)
{
    if (auto* my = dynamic_cast<MyDropDown*> (&dropDown))
        return my->isOpen() || my->getPopup().isVisible();
    if (auto* picker = dynamic_cast<tq::PickerPopup*> (&dropDown))
        return picker->isOpen();
    ADD_FAILURE() << "not a drop-down";
    return false;
}

// Where the open list shows, in the editor's coordinates.
juce::Rectangle<int> listArea (PopupRig& rig, juce::Component& dropDown)
{
    if (dynamic_cast<MyDropDown*> (&dropDown) != nullptr)
        return rig.editor.getLocalArea (&dropDown, dropDown.getLocalBounds());
    auto* shown = rig.editor.widgetOverlay.getShownComponent();
    return shown != nullptr ? rig.editor.getLocalArea (shown, shown->getLocalBounds()) : juce::Rectangle<int>();
}

// A control that may lie beneath an open list: a component and a point of it (its centre when none).
struct Beneath
{
    juce::Component* control;
    std::optional<juce::Point<float>> local;
};

// Opens the drop-down and presses Escape, then opens it again and presses on the first of `beneath`
// that lies outside the list and the box: each time the list closes, the value and the document stay,
// and the keyboard focus stays where the Escape left it (no field beneath focused). Saves the open
// list as a picture.
void checkCloseWithoutChoice (PopupRig& rig, const juce::String& name, juce::Component& dropDown, std::vector<Beneath> beneath,
                              const std::function<juce::String()>& value, const juce::String& theme)
{
    SCOPED_TRACE (name.toStdString() + " in " + theme.toStdString());
    ASSERT_TRUE (dropDown.isShowing());
    const auto document = rig.document();
    const auto before = value();
    const auto box = rig.editor.getLocalArea (&dropDown, dropDown.getLocalBounds());

    rig.click (dropDown);
    ASSERT_TRUE (isOpen (dropDown));
    vbtest::saveSnapshot (rig.editor, "popups", name + "-open-" + theme.toLowerCase());
    EXPECT_TRUE (rig.key (juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_FALSE (isOpen (dropDown));
    EXPECT_FALSE (rig.editor.widgetOverlay.isVisible());
    EXPECT_EQ (value(), before);
    EXPECT_EQ (rig.document(), document);
    auto* focusAfterEscape = juce::Component::getCurrentlyFocusedComponent();

    rig.click (box.getCentre().toFloat());
    ASSERT_TRUE (isOpen (dropDown));
    const auto list = listArea (rig, dropDown);
    std::optional<juce::Point<float>> outside;
    juce::Component* control = nullptr;
    for (auto& b : beneath)
    {
        const auto at = b.local ? rig.inEditor (*b.control, *b.local) : rig.centreOf (*b.control);
        if (b.control->isShowing() && ! list.contains (at.toInt()) && ! box.contains (at.toInt()))
        {
            outside = at;
            control = b.control;
            break;
        }
    }
    ASSERT_TRUE (outside.has_value()) << "no control outside the list";
    rig.click (*outside);
    EXPECT_FALSE (isOpen (dropDown)) << "pressed on " << control->getName();
    EXPECT_FALSE (rig.editor.widgetOverlay.isVisible());
    EXPECT_EQ (value(), before);
    EXPECT_EQ (rig.document(), document) << "the press reached " << control->getName();
    EXPECT_EQ (juce::Component::getCurrentlyFocusedComponent(), focusAfterEscape);

    // The box opens and closes by itself again afterwards.
    rig.click (box.getCentre().toFloat());
    EXPECT_TRUE (isOpen (dropDown));
    rig.key (juce::KeyPress (juce::KeyPress::escapeKey));
    EXPECT_FALSE (isOpen (dropDown));
}

// Runs an item of the editor's own menu bar as a musician does: the bar opens its menu window and
// a click on the item runs it. The click goes to the menu window as the display hands a press to a
// window: the framework first brings that window to the front with the display's keyboard focus
// (the editor's window loses it), then the press and the release reach the item.
void chooseFromMenu (PopupRig& rig, int menuIndex, const juce::String& text)
{
    auto& menu = rig.editor.controllerPanel.menu;
    auto built = menu.getMenuForIndex (menuIndex, {});
    int index = 0;
    bool found = false;
    for (juce::PopupMenu::MenuItemIterator it (built); ! found && it.next(); ++index)
        found = it.getItem().text == text;
    ASSERT_TRUE (found) << text;
    --index;

    auto* window = rig.editor.getTopLevelComponent();
    const auto menuWindow = [window]() -> juce::Component*
    {
        auto& desktop = juce::Desktop::getInstance();
        for (int i = 0; i < desktop.getNumComponents(); ++i)
            if (auto* c = desktop.getComponent (i); c != window && c->isVisible())
                return c;
        return nullptr;
    };
    menu.getMenuBarComponent().showMenu (menuIndex);
    ASSERT_TRUE (vbtest::pumpUntil ([&] { return menuWindow() != nullptr && menuWindow()->getPeer() != nullptr; }, waitMs)) << "no menu window";
    // The framework's menu takes no release in the first 250 ms after it was made (by the clock, so
    // a loaded machine does not stretch it): there is nothing else to wait for.
    vbtest::pumpMessages (400);
    auto* shown = menuWindow();
    ASSERT_LT (index, shown->getNumChildComponents());
    auto* item = shown->getChildComponent (index);
    auto* peer = shown->getPeer();
    const auto at = shown->getLocalArea (item, item->getLocalBounds()).getCentre().toFloat();
    const auto send = [&] (juce::ModifierKeys buttons)
    {
        juce::ModifierKeys::currentModifiers = buttons;
        peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, at, buttons, juce::MouseInputSource::defaultPressure,
                                juce::MouseInputSource::defaultOrientation, juce::Time::currentTimeMillis());
        runPostedCalls();
    };
    send ({});
    // As the display does it, the press reaches the menu once its window has the keyboard focus
    // (which the display hands over in its own time).
    peer->toFront (true);
    ASSERT_TRUE (vbtest::takeWindowFocus (*shown, waitMs)) << "the menu window never got the display's keyboard focus";
    send (juce::ModifierKeys::leftButtonModifier);
    send ({});
    ASSERT_TRUE (vbtest::pumpUntil ([&] { return menuWindow() == nullptr; }, waitMs)) << "the menu stayed open";
    runPostedCalls();
}

// A menu command first (the theme switch, or Turn off All Sounds), chosen while `field` has the
// keyboard, as the musician left it: the list opened next still owns the keyboard (typed keys reach
// nothing beneath, Escape closes it without a choice) and a press outside closes it and reaches
// nothing beneath.
void checkListAfterMenuCommand (PopupRig& rig, const juce::String& name, juce::TextEditor& field, juce::Component& dropDown,
                                juce::Point<float> outside, const std::function<juce::String()>& value)
{
    for (const bool escape : { true, false })
        for (const int menuIndex : { 2, 1 })
        {
            const auto theme = rig.h.settings().getProperty (IDs::theme, "Light").toString();
            const juce::String command = menuIndex == 1 ? "Turn off All Sounds" : theme == "Dark" ? "Light Theme" : "Dark Theme";
            SCOPED_TRACE ((name + ", " + command + ", then " + (escape ? "Escape" : "a press outside")).toStdString());
            rig.click (field);
            ASSERT_TRUE (field.hasKeyboardFocus (true));
            chooseFromMenu (rig, menuIndex, command);
            const auto document = rig.document();
            const auto before = value();
            const auto text = field.getText();

            rig.click (dropDown);
            ASSERT_TRUE (isOpen (dropDown));
            vbtest::saveSnapshot (rig.editor, "popups", name + "-open-after-menu-" + rig.h.settings().getProperty (IDs::theme).toString().toLowerCase());
            rig.type ("3");
            EXPECT_EQ (field.getText(), text) << "the keys went into the field beneath the list";
            EXPECT_TRUE (isOpen (dropDown));
            if (escape)
                rig.key (juce::KeyPress (juce::KeyPress::escapeKey));
            else
                rig.click (outside);
            EXPECT_FALSE (isOpen (dropDown));
            EXPECT_FALSE (rig.editor.widgetOverlay.isVisible());
            EXPECT_EQ (value(), before);
            EXPECT_TRUE (rig.document() == document) << "the document changed";
            EXPECT_EQ (field.getText(), text);
            if (isOpen (dropDown))
                rig.click (dropDown);
        }
}

juce::String myValue (MyDropDown& d)
{
    if (auto* c = dynamic_cast<MyScrollableCombo*> (&d))
        return juce::String (c->getSelectedId());
    if (auto* c = dynamic_cast<MyCombo*> (&d))
        return juce::String (c->getSelectedId());
    if (auto* c = dynamic_cast<MyGridCombo*> (&d))
        return juce::String (c->getSelectedId());
    if (auto* c = dynamic_cast<MyColourPicker*> (&d))
        return juce::String (c->getSelectedId());
    if (auto* c = dynamic_cast<MyIconPicker*> (&d))
        return juce::String (c->getSelectedId());
    return "?";
}

juce::String tqValue (juce::Component& d)
{
    if (auto* s = dynamic_cast<tq::Select*> (&d))
        return juce::String (s->selectedId) + " " + s->text;
    if (auto* s = dynamic_cast<tq::SearchableSelect*> (&d))
        return juce::String (s->selectedId) + " " + s->text;
    if (auto* c = dynamic_cast<tq::ColorPicker*> (&d))
        return juce::String (c->selectedCode) + " " + c->text;
    if (auto* i = dynamic_cast<tq::IconPicker*> (&d))
        return juce::String (i->selectedId) + " " + i->text;
    return "?";
}

juce::String valueOf (juce::Component& d)
{
    if (auto* my = dynamic_cast<MyDropDown*> (&d))
        return myValue (*my);
    return tqValue (d);
}
} // namespace

// The beat editor's lists (the group list first, which moved boxes to group 1), over the step grid
// and the fields of the beat row.
TEST (PopupLists, BeatEditorListsCloseWithoutAChoice)
{
    PopupRig rig;
    rig.setBox (2, R"({"type": 2, "id": 3, "name": "Groove", "color": 5, "group": 2, "out": 0,
        "data": {"s": 16, "g": [{"n": 36, "d": [120, 0, 0, 0, 120]}, {"n": 38, "d": [0, 110]}]}})");
    ASSERT_TRUE (rig.loadBoxes());
    auto& beats = rig.editor.controllerPanel.boxEditor.beatEditor;
    ASSERT_TRUE (rig.openBox (2, beats));
    ASSERT_TRUE (vbtest::pumpUntil ([&] { return beats.loaded; }, waitMs));
    rig.showInWindow();

    const juce::Point<float> step { BeatBoxEditor::x0 + 2 * BeatBoxEditor::rowHeight + 5.5f + 2.5f * beats.stepWidth,
                                    BeatBoxEditor::y0 + BeatBoxEditor::rowHeight + 6.0f };
    const std::vector<Beneath> beneath { { &beats, step }, { &beats.beatSwing, {} }, { &beats.nameField, {} } };
    for (const auto& theme : vbtest::themeNames())
    {
        rig.h.setTheme (theme);
        for (auto [name, dropDown] : { std::pair<const char*, MyDropDown*> { "beat-group", &beats.groupCombo },
                                       { "beat-colour", &beats.colourPicker },
                                       { "beat-steps", &beats.stepsCombo },
                                       { "beat-quantization", &beats.quantizationCombo },
                                       { "beat-swing-step", &beats.swingStepCombo } })
            checkCloseWithoutChoice (rig, name, *dropDown, beneath, [d = dropDown] { return myValue (*d); }, theme);
    }

    // What was reported: Escape, then a click on the swing field, which the open list covered. The
    // click reaches the field (the musician types a swing) and the group stays.
    rig.click (beats.groupCombo);
    ASSERT_TRUE (beats.groupCombo.isOpen());
    rig.key (juce::KeyPress (juce::KeyPress::escapeKey));
    rig.click (beats.beatSwing);
    EXPECT_FALSE (beats.groupCombo.isOpen());
    EXPECT_TRUE (beats.beatSwing.hasKeyboardFocus (true));
    EXPECT_EQ ((int) rig.page()[2][IDs::group], 2);

    // Only a press on an item picks: the third group, written to the box.
    rig.click (beats.groupCombo);
    ASSERT_TRUE (beats.groupCombo.isOpen());
    auto& rows = beats.groupCombo.getList().getList();
    std::optional<juce::Point<float>> groupFour;
    for (int y = 0; y < rows.getHeight() && ! groupFour; ++y)
    {
        const auto at = rig.inEditor (rows, { 20.0f, (float) y });
        const int row = rows.rowAt (y);
        if (row >= 0 && rows.getItem (row).id == 4 && rig.editor.getComponentAt (at.toInt()) == &rows)
            groupFour = at;
    }
    ASSERT_TRUE (groupFour.has_value());
    rig.click (*groupFour);
    EXPECT_FALSE (beats.groupCombo.isOpen());
    EXPECT_EQ (beats.groupCombo.getSelectedId(), 4);
    EXPECT_EQ ((int) rig.page()[2][IDs::group], 4);

    // The LOAD BEAT dialog's lists, over its preset list, check box and buttons.
    rig.click (beats.loadBtn);
    auto* load = dynamic_cast<LoadBeatModal*> (rig.editor.modalsOld.loadBeatModal.get());
    ASSERT_NE (load, nullptr);
    ASSERT_TRUE (vbtest::pumpUntil ([&] { return load->isShowing(); }, waitMs));
    const std::vector<Beneath> dialogControls { { &load->presetList, {} }, { &load->variantList, {} }, { &load->translationCheckbox, {} },
                                                { &load->dawBtn, {} }, { &load->presetBtn, {} } };
    const auto loadState = [load]
    {
        return juce::String (load->groupCombo.getSelectedId()) + "/" + juce::String (load->collectionCombo.getSelectedId()) + "/"
               + juce::String (load->presetId) + "/" + juce::String (load->variantId) + "/"
               + juce::String ((int) load->translationCheckbox.active) + juce::String ((int) load->dawBtn.active);
    };
    for (const auto& theme : vbtest::themeNames())
    {
        rig.h.setTheme (theme);
        checkCloseWithoutChoice (rig, "loadbeat-group", load->groupCombo, dialogControls, loadState, theme);
        checkCloseWithoutChoice (rig, "loadbeat-collection", load->collectionCombo, dialogControls, loadState, theme);
    }
    load->hide();
}

// A menu command first, then a list of the beat editor and of the note box editor: Escape and a
// press outside close it, and keys typed while it is open reach no field beneath (the hidden swing
// field took "3" and the press beneath picked group 1).
TEST (PopupLists, ListsOpenedAfterAMenuCommandOwnTheKeyboard)
{
    PopupRig rig;
    rig.setBox (2, R"({"type": 2, "id": 3, "name": "Groove", "color": 5, "group": 2, "out": 0,
        "data": {"s": 16, "w": 25, "g": [{"n": 36, "d": [120, 0, 0, 0, 120]}]}})");
    rig.setBox (3, R"({"type": 1, "color": 5, "name": "Note", "group": 2, "note": 60, "icon": 3})");
    rig.setBox (4, R"({"type": 5, "color": 7, "name": "Hit", "out": 1, "filePath": "/nowhere/hit.wav"})");
    ASSERT_TRUE (rig.loadBoxes());
    auto& boxes = rig.editor.controllerPanel.boxEditor;
    auto& beats = boxes.beatEditor;
    ASSERT_TRUE (rig.openBox (2, beats));
    ASSERT_TRUE (vbtest::pumpUntil ([&] { return beats.loaded; }, waitMs));
    rig.showInWindow();

    const juce::Point<float> step { BeatBoxEditor::x0 + 2 * BeatBoxEditor::rowHeight + 5.5f + 2.5f * beats.stepWidth,
                                    BeatBoxEditor::y0 + BeatBoxEditor::rowHeight + 6.0f };
    checkListAfterMenuCommand (rig, "beat-group", beats.beatSwing, beats.groupCombo, rig.inEditor (beats, step),
                               [&] { return myValue (beats.groupCombo) + "/" + beats.beatSwing.getText(); });
    EXPECT_EQ ((int) rig.page()[2][IDs::group], 2);
    EXPECT_EQ ((int) rig.page()[2][IDs::data][IDs::w], 25);

    auto& note = boxes.noteEditor;
    ASSERT_TRUE (rig.openBox (3, note));
    auto& grid = rig.editor.controllerPanel.launchpadEditor;
    const auto pad = rig.inEditor (grid, { 8.0f + 63.0f * 6 + 30.0f, 74.0f + 63.0f * 5 + 30.0f });
    checkListAfterMenuCommand (rig, "note-group", note.nameField, note.groupCombo, pad, [&] { return myValue (note.groupCombo); });
    checkListAfterMenuCommand (rig, "note-note", note.nameField, note.noteCombo, pad, [&] { return myValue (note.noteCombo); });
    EXPECT_EQ ((int) rig.page()[3][IDs::group], 2);

    // The sample box's selects open in the editor's widget overlay: the same holds for them.
    auto& sample = boxes.sampleEditor;
    ASSERT_TRUE (rig.openBox (4, sample));
    checkListAfterMenuCommand (rig, "sample-key", sample.chokeField.editor, sample.keySelect, pad, [&] { return valueOf (sample.keySelect); });
}

// The box editors' lists: the note box's (its own widget set), the stop box's group grid, and the
// sample and loop boxes' selects and pickers opening in the editor's widget overlay.
TEST (PopupLists, BoxEditorListsCloseWithoutAChoice)
{
    PopupRig rig;
    rig.setBox (2, R"({"type": 1, "color": 5, "name": "Note", "group": 1, "note": 60, "icon": 3})");
    rig.setBox (3, R"({"type": 3, "color": 2, "name": "Stop", "group": 2})");
    rig.setBox (4, R"({"type": 5, "color": 7, "name": "Hit", "out": 1, "filePath": "/nowhere/hit.wav"})");
    rig.setBox (5, R"({"type": 6, "color": 9, "name": "Loop", "group": 3, "length": 4, "filePath": "/nowhere/loop.wav"})");
    ASSERT_TRUE (rig.loadBoxes());
    auto& boxes = rig.editor.controllerPanel.boxEditor;
    ASSERT_TRUE (rig.openBox (2, boxes.noteEditor));
    rig.showInWindow();

    auto& grid = rig.editor.controllerPanel.launchpadEditor;
    const auto pad = [&] (int slot) { return Beneath { &grid, juce::Point<float> (8.0f + 63.0f * (float) slot + 30.0f, 74.0f + 63.0f * 5 + 30.0f) }; };
    for (const auto& theme : vbtest::themeNames())
    {
        rig.h.setTheme (theme);
        struct Case
        {
            const char* name;
            int slot;
            juce::Component& editor;
            juce::Component& dropDown;
        };
        auto& note = boxes.noteEditor;
        auto& sample = boxes.sampleEditor;
        auto& loop = boxes.loopEditor;
        const Case cases[] = {
            { "note-colour", 2, note, note.colourPicker },
            { "note-note", 2, note, note.noteCombo },
            { "note-group", 2, note, note.groupCombo },
            { "note-icon", 2, note, note.iconPicker },
            { "stop-group", 3, boxes.stopEditor, boxes.stopEditor.groupCombo },
            { "sample-output", 4, sample, sample.outputSelect },
            { "sample-instrument", 4, sample, sample.instrumentSelect },
            { "sample-colour", 4, sample, sample.colourPicker },
            { "sample-icon", 4, sample, sample.iconPicker },
            { "sample-key", 4, sample, sample.keySelect },
            { "loop-group", 5, loop, loop.groupCombo },
            { "loop-duration", 5, loop, loop.durationCombo },
        };
        for (const auto& c : cases)
        {
            ASSERT_TRUE (rig.openBox (c.slot, c.editor)) << c.name;
            // A loop whose file is missing offers no duration.
            if (auto* b = dynamic_cast<tq::ButtonBase*> (&c.dropDown); b != nullptr && b->disabled)
                continue;
            checkCloseWithoutChoice (rig, c.name, c.dropDown, { pad (4), pad (5), pad (6) },
                                     [&d = c.dropDown] { return valueOf (d); }, theme);
        }
    }
}

// The dialogs' lists: Edit Box, Settings and Render, over the dialogs' own fields and check boxes.
TEST (PopupLists, DialogListsCloseWithoutAChoice)
{
    PopupRig rig;
    rig.setBox (0, R"({"type": 6, "name": "Loop", "group": 3, "filePath": "/nowhere/loop.wav"})");
    rig.setBox (1, R"({"type": 5, "name": "Hit", "filePath": "/nowhere/hit.wav"})");
    ASSERT_TRUE (rig.loadBoxes());
    rig.select (0, 1);
    rig.showInWindow();
    auto& p = rig.h.processor();
    auto& edit = rig.dialogs().editBoxContent;
    auto& settings = rig.dialogs().settingsContent;
    auto& render = rig.dialogs().renderContent;
    const auto editState = [&] { return juce::String ((int) edit.applyButton.disabled) + edit.obpmField.getText() + edit.chokeField.getText(); };

    for (const auto& theme : vbtest::themeNames())
    {
        rig.h.setTheme (theme);
        p.openEditBoxDialog();
        ASSERT_TRUE (vbtest::pumpUntil ([&] { return edit.isShowing(); }, waitMs));
        const std::vector<Beneath> fields { { &edit.chokeField, {} }, { &edit.obpmField, {} }, { &edit.loopCheckbox, {} },
                                            { &edit.velocityCheckbox, {} }, { &edit.volumeKnob, {} } };
        for (auto [name, dropDown] : { std::pair<const char*, juce::Component*> { "editbox-icon", &edit.iconPicker },
                                       { "editbox-colour", &edit.colourPicker },
                                       { "editbox-output", &edit.outputSelect },
                                       { "editbox-instrument", &edit.instrumentSelect },
                                       { "editbox-key", &edit.keySelect },
                                       { "editbox-group", &edit.groupSelect },
                                       { "editbox-duration", &edit.durationSelect } })
            checkCloseWithoutChoice (rig, name, *dropDown, fields,
                                     [&, d = dropDown] { return valueOf (*d) + "|" + editState(); }, theme);
        EXPECT_TRUE (edit.applyButton.disabled);
        rig.click (edit.cancelButton);

        p.openSettingsDialog();
        ASSERT_TRUE (vbtest::pumpUntil ([&] { return settings.isShowing(); }, waitMs));
        const std::vector<Beneath> settingsBeneath { { &settings.latencyCheckbox, {} }, { &settings.relativePathsCheckbox, {} },
                                                     { &settings.autoConvertTempoCheckbox, {} }, { &settings.zoomSelect, {} },
                                                     { &settings.themeSelect, {} }, { &settings.closeButton, {} } };
        const auto settingsState = [&]
        {
            return juce::String ((int) settings.latencyCheckbox.active) + juce::String ((int) settings.relativePathsCheckbox.active)
                   + juce::String ((int) settings.autoConvertTempoCheckbox.active) + juce::String ((int) settings.isShowing())
                   + (rig.editor.widgetOverlay.isVisible() ? "" : valueOf (settings.zoomSelect) + valueOf (settings.themeSelect));
        };
        for (auto [name, dropDown] : { std::pair<const char*, tq::Select*> { "settings-launchpad", &settings.launchpadTypeSelect },
                                       { "settings-zoom", &settings.zoomSelect },
                                       { "settings-theme", &settings.themeSelect } })
            checkCloseWithoutChoice (rig, name, *dropDown, settingsBeneath,
                                     [&, d = dropDown] { return valueOf (*d) + "|" + settingsState(); }, theme);
        rig.dialogs().dialogOverlay->closeDialog (&settings);

        p.openRenderDialog ([] (juce::String, int) {});
        ASSERT_TRUE (vbtest::pumpUntil ([&] { return render.isShowing(); }, waitMs));
        const std::vector<Beneath> renderBeneath { { &render.bitrateSelect, {} }, { &render.formatSelect, {} },
                                                   { &render.cancelButton, {} }, { &render, juce::Point<float> (10.0f, 10.0f) } };
        for (auto [name, dropDown] : { std::pair<const char*, tq::Select*> { "render-format", &render.formatSelect },
                                       { "render-bitrate", &render.bitrateSelect } })
            if (dropDown->isShowing() && ! dropDown->disabled)
                checkCloseWithoutChoice (rig, name, *dropDown, renderBeneath,
                                         [&, d = dropDown] { return valueOf (*d) + juce::String ((int) render.isShowing()); }, theme);
        rig.dialogs().dialogOverlay->closeDialog (&render);
    }
}

// The media explorer's key selector, over the explorer's filter controls.
TEST (PopupLists, MediaExplorerListCloseWithoutAChoice)
{
    PopupRig rig;
    ASSERT_TRUE (rig.loadBoxes());
    rig.showInWindow();
    auto& panel = rig.editor.controllerPanel;
    rig.h.context().modalBus.emit (ModalTypes::showMediaExplorer, {});
    ASSERT_TRUE (vbtest::pumpUntil ([&] { return panel.mediaExplorer.isShowing(); }, waitMs));
    auto& filter = panel.mediaExplorer.filter;
    if (! filter.keySelect.isShowing())
        rig.click (filter.detailsButton);
    ASSERT_TRUE (filter.keySelect.isShowing());
    const std::vector<Beneath> controls { { &filter.loopButton, {} }, { &filter.oneShotButton, {} }, { &filter.bpmFromField, {} },
                                          { &filter.searchField, {} } };
    const auto state = [&]
    {
        const auto& s = filter.getState();
        return valueOf (filter.keySelect) + "|" + juce::String ((int) filter.loopButton.active) + juce::String ((int) filter.oneShotButton.active)
               + s.searchText + s.key + filter.bpmFromField.getText();
    };
    // Closing the list, by Escape or by a press outside, leaves the keyboard focus where it was
    // before the list opened (on the grid, where the musician left it): a typed "k" never lands in
    // the search field, which did not have it.
    for (const bool escape : { true, false })
    {
        SCOPED_TRACE (escape ? "Escape" : "a press outside");
        panel.launchpadEditor.grabKeyboardFocus();
        ASSERT_TRUE (panel.launchpadEditor.hasKeyboardFocus (false));
        auto* focusBefore = juce::Component::getCurrentlyFocusedComponent();
        ASSERT_FALSE (filter.searchField.hasKeyboardFocus (true))
            << "focus on " << (focusBefore != nullptr ? focusBefore->getName() : "nothing");
        rig.click (filter.keySelect);
        ASSERT_TRUE (isOpen (filter.keySelect));
        if (escape)
            rig.key (juce::KeyPress (juce::KeyPress::escapeKey));
        else
            rig.click (filter.loopButton);
        EXPECT_FALSE (isOpen (filter.keySelect));
        EXPECT_EQ (juce::Component::getCurrentlyFocusedComponent(), focusBefore)
            << "focus on " << (juce::Component::getCurrentlyFocusedComponent() != nullptr ? juce::Component::getCurrentlyFocusedComponent()->getName() : "nothing");
        EXPECT_FALSE (filter.searchField.hasKeyboardFocus (true));
        const auto before = state();
        rig.type ("k");
        EXPECT_EQ (state(), before);
        EXPECT_EQ (filter.getState().searchText, "");
    }

    for (const auto& theme : vbtest::themeNames())
    {
        rig.h.setTheme (theme);
        checkCloseWithoutChoice (rig, "explorer-key", filter.keySelect, controls, state, theme);
    }
}

TEST (PopupLists, InstrumentPanelListsCloseWithoutAChoice)
{
    PopupRig rig;
    ASSERT_TRUE (rig.loadBoxes());
    rig.h.settings().setProperty (IDs::panelType, 2, nullptr);
    auto& instruments = rig.editor.instrumentPanel;
    ASSERT_TRUE (vbtest::pumpUntil ([&] { return instruments.getParentComponent() == &rig.editor; }, waitMs));
    rig.showInWindow();
    ASSERT_TRUE (instruments.isShowing());
    runPostedCalls();
    // Presses on the instrument panel's keys and pads below its selectors, which would announce notes.
    const std::vector<Beneath> below { { &instruments, juce::Point<float> (100.0f, 300.0f) },
                                       { &instruments, juce::Point<float> (500.0f, 300.0f) },
                                       { &instruments, juce::Point<float> (650.0f, 380.0f) } };
    for (const auto& theme : vbtest::themeNames())
    {
        rig.h.setTheme (theme);
        for (auto [name, dropDown] : { std::pair<const char*, MyDropDown*> { "instrument-panel", &instruments.panelSelector },
                                       { "instrument-channel", &instruments.channelSelector },
                                       { "instrument-group", &instruments.groupSelector } })
            checkCloseWithoutChoice (rig, name, *dropDown, below, [d = dropDown] { return myValue (*d); }, theme);
    }
}

// Edit Box: presses on a disabled section move no keyboard focus (typing went into "Original Tempo"),
// and Apply enables only for a change: Delete and Backspace in the empty choke field change nothing.
TEST (PopupLists, EditBoxFocusStaysWhereTheMusicianPutIt)
{
    PopupRig rig;
    rig.setBox (0, R"({"type": 6, "name": "Loop", "group": 3, "filePath": "/nowhere/loop.wav"})");
    ASSERT_TRUE (rig.loadBoxes());
    rig.select (0, 0); // loop boxes only: the Sample section is disabled
    rig.showInWindow();
    auto& edit = rig.dialogs().editBoxContent;
    rig.h.processor().openEditBoxDialog();
    ASSERT_TRUE (vbtest::pumpUntil ([&] { return edit.isShowing(); }, waitMs));
    ASSERT_FALSE (edit.chokeField.isEnabled());
    auto* focused = juce::Component::getCurrentlyFocusedComponent();

    // Presses on the disabled field, its check boxes, the section's background and label, and on a
    // select's box: none moves the focus, so typing lands nowhere.
    const auto sampleLabel = rig.inEditor (edit.samplePanel, { 30.0f, 40.0f });
    for (auto at : { rig.centreOf (edit.chokeField), rig.centreOf (edit.velocityCheckbox), rig.centreOf (edit.noteOffCheckbox),
                     sampleLabel, rig.inEditor (edit.samplePanel, { 200.0f, 130.0f }), rig.inEditor (edit.commonPanel, { 10.0f, 10.0f }) })
    {
        rig.click (at);
        EXPECT_EQ (juce::Component::getCurrentlyFocusedComponent(), focused) << at.toString();
    }
    rig.click (edit.groupSelect);
    rig.key (juce::KeyPress (juce::KeyPress::escapeKey));
    rig.type ("12");
    EXPECT_EQ (edit.obpmField.getText(), "");
    EXPECT_EQ (edit.chokeField.getText(), "");
    EXPECT_TRUE (edit.applyButton.disabled);

    // A click into the tempo field puts the caret there; a press on the disabled section then leaves
    // it there.
    rig.click (edit.obpmField);
    rig.click (edit.chokeField);
    rig.type ("12");
    EXPECT_EQ (edit.obpmField.getText(), "12");
    EXPECT_FALSE (edit.applyButton.disabled);
    rig.click (edit.cancelButton);
}

TEST (PopupLists, EditBoxApplyEnablesOnlyForAChange)
{
    PopupRig rig;
    rig.setBox (0, R"({"type": 5, "name": "Hit", "choke": [2], "filePath": "/nowhere/hit.wav"})");
    ASSERT_TRUE (rig.loadBoxes());
    rig.select (0, 0);
    rig.showInWindow();
    auto& edit = rig.dialogs().editBoxContent;
    rig.h.processor().openEditBoxDialog();
    ASSERT_TRUE (vbtest::pumpUntil ([&] { return edit.isShowing(); }, waitMs));
    rig.click (edit.chokeField);
    ASSERT_TRUE (edit.chokeField.editor.hasKeyboardFocus (false));

    for (auto k : { juce::KeyPress::backspaceKey, juce::KeyPress::deleteKey })
    {
        rig.key (juce::KeyPress (k));
        EXPECT_TRUE (edit.applyButton.disabled) << "key " << k;
    }
    rig.key (juce::KeyPress ('x', {}, 'x')); // refused by the field
    EXPECT_TRUE (edit.applyButton.disabled);

    // A typed list enables it; emptied again, the field clears the boxes' lists at Apply.
    rig.type ("3");
    EXPECT_FALSE (edit.applyButton.disabled);
    rig.key (juce::KeyPress (juce::KeyPress::backspaceKey));
    EXPECT_FALSE (edit.applyButton.disabled);
    rig.click (edit.applyButton);
    EXPECT_EQ (JsonText::write (rig.page()[0][IDs::choke], true), "[]");
}
