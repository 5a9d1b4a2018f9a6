#pragma once

// The harness every GUI test uses: a real processor with its real editor, snapshots saved for
// people to look at, synthetic mouse, wheel and key input, a message-loop pump, a hand-driven clock,
// and the seams that stand in for file choosers and the desktop launcher.
//
// Everything here runs on the test's main thread, which is the message thread (TestMain.cpp).

#include "common/ProcessorUnderTest.h"
#include "platform/FileChoosers.h"
#include "platform/Launcher.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>
#include <deque>
#include <functional>
#include <vector>

namespace vbtest
{
//==============================================================================
// Pictures.

// Paints the component (and its children) into an image at the given scale.
juce::Image snapshot (juce::Component& component, float scale = 1.0f);

// Where a snapshot of the given area and name goes: build/snapshots/<area>/<name>.png.
juce::File snapshotFile (const juce::String& area, const juce::String& name);

// Writes the image as a PNG to snapshotFile (area, name), creating the folder; returns the file.
juce::File saveSnapshot (const juce::Image& image, const juce::String& area, const juce::String& name);

// Paints the component, saves the picture and returns it, so the test can check points of it.
juce::Image saveSnapshot (juce::Component& component, const juce::String& area, const juce::String& name,
                          float scale = 1.0f);

// The colour at a point of an image, as 0xAARRGGBB text for readable failures.
juce::String colourAt (const juce::Image& image, int x, int y);

// True when the two colours differ by at most `tolerance` in each channel.
bool nearColour (juce::Colour a, juce::Colour b, int tolerance = 2);

// The contrast ratio of two opaque colours as the WCAG defines it (relative luminance of the sRGB
// values): 1 for equal colours, 21 for black on white; 4.5 is the least body text should have.
double contrastRatio (juce::Colour a, juce::Colour b);

// The colour of the pixels in an area of an image that contrast most with `background`: the ink of
// text drawn there (smoothed edges aside), or `background` itself when nothing is drawn.
juce::Colour inkColour (const juce::Image& image, juce::Rectangle<int> area, juce::Colour background);

// True when the two images (of one size) hold the same colour at every pixel, or colours that differ
// by at most `tolerance` in each channel.
bool samePixels (const juce::Image& a, const juce::Image& b, int tolerance = 0);

// Lets a test put windows of its own on a bare virtual display (no window manager): the X errors
// that creating them raises are ignored instead of ending the program (BareXServer.cpp).
void tolerateBareXServer();

// Gives the desktop window of the component the display's keyboard focus, which the components
// inside need before they can take theirs. The server gives it only once the window is mapped, which
// a loaded machine can delay past the first request: it is asked again until the focus arrives or
// the time is up. Returns whether the window has it.
bool takeWindowFocus (juce::Component& onDesktop, int timeoutMs = 10000);

// Moves the pointer on the display to the screen position, as a user's mouse would: from a
// connection of its own, so the program hears of it only through the events its windows receive.
bool movePointerOnDisplay (int x, int y);

// What the display shows at a screen position, as 0xRRGGBB, read from a connection of its own.
bool colourOnDisplay (int x, int y, unsigned int& rgb);

//==============================================================================
// The message loop.

// Runs the message loop (timers, posted calls, repaints) for the given time.
void pumpMessages (int milliseconds);

// Runs the message loop until the condition holds or the time is up; returns the condition.
inline bool pumpUntil (const std::function<bool()>& condition, int timeoutMs = 5000)
{
    return runMessageLoopUntil (condition, timeoutMs);
}

// A millisecond counter the test moves by hand, for components that take their clock as a function
// (auto-repeat, fades): source() hands out a function that reads it.
struct ManualClock
{
    juce::uint32 now = 100000;
    void advance (juce::uint32 milliseconds) { now += milliseconds; }
    std::function<juce::uint32()> source() { return [this] { return now; }; }
};

//==============================================================================
// Input.

// Synthetic mouse input over a root component (an editor, a window's content, a widget on its own),
// in the root's coordinates. Like the framework's own dispatch, it sends each event to the deepest
// visible component under the point that takes clicks (Component::getComponentAt), with enter and
// exit as the pointer crosses components, drags and the release to the component that was pressed,
// and wheel moves to the component under the pointer (which passes them up by default).
// It calls the components' own mouse handlers; mouse listeners added with addMouseListener are not
// called. The root must be visible; it need not be on the desktop.
class Mouse
{
public:
    explicit Mouse (juce::Component& root);

    void moveTo (juce::Point<float> position);
    void press (juce::Point<float> position, juce::ModifierKeys buttons = juce::ModifierKeys::leftButtonModifier);
    void dragTo (juce::Point<float> position);
    void release (juce::Point<float> position);
    void release() { release (position); }
    // Move, press and release at one point.
    void click (juce::Point<float> position, juce::ModifierKeys buttons = juce::ModifierKeys::leftButtonModifier);
    // Clicks the centre of a component inside the root.
    void clickOn (juce::Component& target);
    // The centre of a component inside the root, in the root's coordinates.
    juce::Point<float> centreOf (juce::Component& target) const;
    void wheel (juce::Point<float> position, float deltaY, float deltaX = 0.0f);

    // The component that gets events at a point of the root, or nullptr outside it.
    juce::Component* componentAt (juce::Point<float> position) const;
    juce::Component* componentUnderPointer() const { return over.getComponent(); }
    juce::Point<float> getPosition() const { return position; }

    // Double clicks: the next press counts as a second click at the same spot, and its release
    // calls mouseDoubleClick after mouseUp.
    void setNumberOfClicks (int clicks) { numClicks = clicks; }

private:
    juce::MouseEvent makeEvent (juce::Component& target, juce::ModifierKeys modifiers, bool dragged) const;
    void updateComponentUnderPointer (juce::ModifierKeys modifiers);

    juce::Component& root;
    juce::Component::SafePointer<juce::Component> over, pressedOn;
    juce::Point<float> position, downPosition;
    juce::Time downTime;
    juce::ModifierKeys heldButtons;
    int numClicks = 1;
    bool dragged = false;
};

// Sends a key press to the focused component inside root (root itself when nothing inside it has
// the focus) and up its parents until one handles it. Returns whether one did.
bool pressKey (juce::Component& root, const juce::KeyPress& key);

// Menus whose items carry their own actions (a menu bar model builds them): the item with this text,
// nullptr when there is none, and every item's text in order ("-" for a separator).
juce::PopupMenu::Item* findMenuItem (juce::PopupMenu& menu, const juce::String& text);
juce::StringArray menuItemTexts (const juce::PopupMenu& menu);

//==============================================================================
// The theme registry is shared by the whole process: a test that switches the theme puts the one it
// found back at scope end.
class ThemeScope
{
public:
    // Only remembers the current theme (for code that switches it, like a processor's constructor).
    ThemeScope();
    explicit ThemeScope (const juce::String& themeName);
    ~ThemeScope();
    void select (const juce::String& themeName);

private:
    juce::String previous;
};

// Both themes by name, for tests that run and snapshot in each.
const juce::StringArray& themeNames();

//==============================================================================
// A real processor, prepared at 44.1 kHz with 512-frame blocks and no audio device, its per-user
// folder a temporary one, and the editor its createEditor returns (sized as the editor sizes itself,
// visible, not on the desktop until showOnDesktop). The harness knows the editor only as a
// juce::AudioProcessorEditor. The editor is deleted before the processor.
class EditorHarness
{
public:
    static constexpr double sampleRate = 44100.0;
    static constexpr int blockSize = 512;

    explicit EditorHarness (juce::AudioProcessor::WrapperType type = juce::AudioProcessor::wrapperType_VST3);
    ~EditorHarness();

    KrAudioProcessor& processor() { return *owned; }
    Context& context() { return owned.context(); }
    juce::ValueTree& settings() { return owned.settings(); }
    juce::AudioProcessorEditor& editor() { return *editorComponent; }
    const juce::File& userFolder() const { return owned.home.get(); }
    Mouse& mouse() { return *editorMouse; }

    // Puts the editor on the desktop (a plain window under the virtual display), for what needs a
    // peer: keyboard focus, isShowing, screen positions.
    void showOnDesktop();
    // Closes the editor as a host does and opens a new one on the same processor (which keeps
    // running). closeEditor alone leaves the harness without an editor until the next reopen.
    void closeEditor();
    void reopenEditor();
    bool hasEditor() const { return editorComponent != nullptr; }

    // Renders one block through processBlock, as the audio device would.
    void renderBlock();

    // Starts the load of every box as a state restore ends (unless a restore already started it),
    // then pumps the message loop, rendering a block each turn as the device would, until the load
    // has finished (the loader idle and the processor's samplesLoaded set).
    bool waitForStartupLoad (int timeoutMs = 10000);

    // Switches the theme through the processor (as the settings do) and pumps pending repaints.
    void setTheme (const juce::String& themeName);

private:
    ProcessorUnderTest owned;
    std::unique_ptr<juce::AudioProcessorEditor> editorComponent;
    std::unique_ptr<Mouse> editorMouse;
    juce::String themeAtStart;
};

//==============================================================================
// The seams.

// Answers every file chooser opened while it lives, in order, from a script of answers (a list of
// files, or an empty list for a cancel), and records each request. A chooser asked for with no
// answer left is cancelled. The system's chooser is back at scope end.
class ChooserScript
{
public:
    ChooserScript();
    ~ChooserScript();

    void answer (juce::Array<juce::File> files) { answers.push_back (std::move (files)); }
    void answer (const juce::File& file) { answer (juce::Array<juce::File> { file }); }
    void cancelNext() { answers.push_back ({}); }

    // While set, a chooser is answered inside the call that opens it, as the seam allows, so that a
    // test sees what the answer starts before any other message runs (a worker that has to wait
    // for the message thread cannot have finished yet).
    bool answersAtOnce = false;

    std::vector<platform::FileChooserRequest> requests;

private:
    std::deque<juce::Array<juce::File>> answers;
};

// Records what the program would have opened on the desktop instead of starting anything; launches
// report `result`. The real launcher is back at scope end.
class LaunchRecorder
{
public:
    LaunchRecorder();
    ~LaunchRecorder();

    struct Launch
    {
        platform::LaunchKind kind;
        juce::String target;
    };
    std::vector<Launch> launches;
    bool result = true;
};
} // namespace vbtest
