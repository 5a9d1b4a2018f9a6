/*
 * Draws components into images and compares their colours, sends them mouse and key events by
 * calling their handlers directly, and runs a processor with its editor for a test. Mouse keeps
 * its positions in the root's coordinates and converts them for each event; a press fixes which
 * component gets the drags until the release. Waiting goes through the message loop, so timers and
 * posted calls run meanwhile. The theme and the chooser and launch handlers belong to the whole
 * process, so the types that change them put them back in their destructors.
 */
#include "common/GuiHarness.h"
#include "engine/SamplePlayerProcessor.h"
#include "samples/SampleLoader.h"
#include "tqgui/themes/Themes.h"

namespace vbtest
{
//==============================================================================
juce::Image snapshot (juce::Component& component, float scale)
{
    return component.createComponentSnapshot (component.getLocalBounds(), true, scale);
}

juce::File snapshotFile (const juce::String& area, const juce::String& name)
{
    return juce::File (VELBROOK_BINARY_DIR).getChildFile ("snapshots").getChildFile (area).getChildFile (name + ".png");
}

juce::File saveSnapshot (const juce::Image& image, const juce::String& area, const juce::String& name)
{
    auto file = snapshotFile (area, name);
    file.getParentDirectory().createDirectory();
    // Written beside the target and renamed over it, so a reader never sees half a picture.
    auto temporary = file.getSiblingFile (file.getFileName() + ".part");
    // FileOutputStream opens an existing file at its end, so a leftover part file would put old
    // bytes before the new picture.
    temporary.deleteFile();
    {
        // The stream lives in a block of its own so that it is flushed and closed before the file
        // is renamed.
        juce::FileOutputStream out (temporary);
        juce::PNGImageFormat png;
        if (! out.openedOk() || ! png.writeImageToStream (image, out))
            return {};
    }
    temporary.moveFileTo (file);
    return file;
}

juce::Image saveSnapshot (juce::Component& component, const juce::String& area, const juce::String& name, float scale)
{
    auto image = snapshot (component, scale);
    saveSnapshot (image, area, name);
    return image;
}

juce::String colourAt (const juce::Image& image, int x, int y)
{
    // The padding keeps all eight digits when the alpha is low: transparent blue is ff in hex and
    // comes out as 0x000000ff.
    return "0x" + juce::String::toHexString ((juce::int64) image.getPixelAt (x, y).getARGB()).paddedLeft ('0', 8);
}

bool nearColour (juce::Colour a, juce::Colour b, int tolerance)
{
    const auto close = [tolerance] (juce::uint8 p, juce::uint8 q) { return std::abs ((int) p - (int) q) <= tolerance; };
    return close (a.getAlpha(), b.getAlpha()) && close (a.getRed(), b.getRed())
           && close (a.getGreen(), b.getGreen()) && close (a.getBlue(), b.getBlue());
}

double contrastRatio (juce::Colour a, juce::Colour b)
{
    // Undoes the sRGB curve for each channel, then weighs the channels by how bright the eye finds
    // them. Mid grey (128) comes to about 0.216, so on white its ratio is 1.05 / 0.266, about
    // 3.95. Alpha plays no part.
    const auto luminance = [] (juce::Colour c)
    {
        const auto linear = [] (juce::uint8 channel)
        {
            const double v = channel / 255.0;
            return v <= 0.03928 ? v / 12.92 : std::pow ((v + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * linear (c.getRed()) + 0.7152 * linear (c.getGreen()) + 0.0722 * linear (c.getBlue());
    };
    const auto la = luminance (a), lb = luminance (b);
    return (juce::jmax (la, lb) + 0.05) / (juce::jmin (la, lb) + 0.05);
}

juce::Colour inkColour (const juce::Image& image, juce::Rectangle<int> area, juce::Colour background)
{
    auto ink = background;
    // A pixel outside the image reads as transparent black, which would pass for strong ink on a
    // light background.
    area = area.getIntersection (image.getBounds());
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (const auto c = image.getPixelAt (x, y); contrastRatio (c, background) > contrastRatio (ink, background))
                ink = c;
    return ink;
}

bool samePixels (const juce::Image& a, const juce::Image& b, int tolerance)
{
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (! nearColour (a.getPixelAt (x, y), b.getPixelAt (x, y), tolerance))
                return false;
    // Reached only when no pixel was out of tolerance; the first one that is ends the scan. The
    // loops take their size from a alone.
    return true;
}

//==============================================================================
void pumpMessages (int milliseconds)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}

bool takeWindowFocus (juce::Component& onDesktop, int timeoutMs)
{
    auto* peer = onDesktop.getPeer();
    if (peer == nullptr)
        return false;
    // Time is counted in slices of 100 ms, one request for each: a timeout of 250 asks at 0, 100
    // and 200. A timeout of 0 asks for nothing and only reports the present state.
    for (int waited = 0; ! peer->isFocused() && waited < timeoutMs; waited += 100)
    {
        peer->grabFocus();
        pumpUntil ([peer] { return peer->isFocused(); }, 100);
    }
    return peer->isFocused();
}

//==============================================================================
Mouse::Mouse (juce::Component& r) : root (r) {}

juce::Component* Mouse::componentAt (juce::Point<float> p) const
{
    return root.getComponentAt (p);
}

juce::Point<float> Mouse::centreOf (juce::Component& target) const
{
    return root.getLocalPoint (&target, target.getLocalBounds().toFloat().getCentre());
}

juce::MouseEvent Mouse::makeEvent (juce::Component& target, juce::ModifierKeys modifiers, bool wasDragged) const
{
    // Both position and downPosition are held in root coordinates and converted here, so a handler
    // sees them relative to its own component. The target stands as both the event's component and
    // its originator.
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(),
                             target.getLocalPoint (&root, position), modifiers,
                             juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                             juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
                             juce::MouseInputSource::defaultTiltY, &target, &target, juce::Time::getCurrentTime(),
                             target.getLocalPoint (&root, downPosition), downTime, numClicks, wasDragged);
}

void Mouse::updateComponentUnderPointer (juce::ModifierKeys modifiers)
{
    // While a button is held the pressed component keeps the pointer, as in the framework: enter and
    // exit wait for the release.
    if (pressedOn != nullptr)
        return;

    auto* now = componentAt (position);
    if (now == over.getComponent())
        return;

    // over is a SafePointer: a component deleted since the last move reads as null here and gets
    // no exit.
    if (auto* previous = over.getComponent())
        previous->mouseExit (makeEvent (*previous, modifiers, false));
    // Set before mouseEnter runs, so a handler or test that asks for the component under the
    // pointer then gets the new one.
    over = now;
    if (now != nullptr)
        now->mouseEnter (makeEvent (*now, modifiers, false));
}

void Mouse::moveTo (juce::Point<float> p)
{
    position = p;
    // With a component pressed, a move becomes a drag and no mouseMove is sent.
    if (pressedOn != nullptr)
    {
        dragTo (p);
        return;
    }
    updateComponentUnderPointer ({});
    if (auto* target = over.getComponent())
        target->mouseMove (makeEvent (*target, {}, false));
}

void Mouse::press (juce::Point<float> p, juce::ModifierKeys buttons)
{
    // Moving first sends enter and move before mouseDown, and brings over up to date, from which
    // pressedOn is taken below.
    moveTo (p);
    heldButtons = buttons;
    downPosition = p;
    downTime = juce::Time::getCurrentTime();
    dragged = false;
    pressedOn = over;
    if (auto* target = pressedOn.getComponent())
        target->mouseDown (makeEvent (*target, heldButtons, false));
}

void Mouse::dragTo (juce::Point<float> p)
{
    position = p;
    if (auto* target = pressedOn.getComponent())
    {
        // Once the pointer has left the press point the flag stays set, even if it comes back
        // there, until the next press clears it. A press and release at one point therefore
        // reports no drag.
        dragged = dragged || p.getDistanceFrom (downPosition) > 0.0f;
        target->mouseDrag (makeEvent (*target, heldButtons, dragged));
    }
}

void Mouse::release (juce::Point<float> p)
{
    // A release somewhere else first sends the drag that leads there, so the component has seen
    // the final position before mouseUp.
    if (p != position)
        dragTo (p);
    position = p;
    // pressedOn is cleared before the handlers run, so a move made from inside them is no longer a
    // drag. The local copy is a SafePointer too: if mouseUp deletes the component it turns null,
    // and the double-click below is left out.
    juce::Component::SafePointer<juce::Component> target = pressedOn;
    pressedOn = nullptr;
    if (target != nullptr)
        target->mouseUp (makeEvent (*target, heldButtons, dragged));
    // As the framework's dispatch: the release of a second click is a double-click too.
    if (target != nullptr && numClicks >= 2)
        target->mouseDoubleClick (makeEvent (*target, heldButtons, dragged));
    heldButtons = {};
    // A click count set by the test serves one release only; the next click is single again unless
    // it is set anew.
    numClicks = 1;
    // Sends the exit and enter that were held back while the button was down, for instance after a
    // drag that ended over another component.
    updateComponentUnderPointer ({});
}

void Mouse::click (juce::Point<float> p, juce::ModifierKeys buttons)
{
    press (p, buttons);
    release (p);
}

void Mouse::clickOn (juce::Component& target)
{
    click (centreOf (target));
}

void Mouse::wheel (juce::Point<float> p, float deltaY, float deltaX)
{
    // The move makes over the component at p, which then gets the wheel event.
    moveTo (p);
    juce::MouseWheelDetails details;
    details.deltaX = deltaX;
    details.deltaY = deltaY;
    details.isReversed = false;
    details.isSmooth = false;
    details.isInertial = false;
    if (auto* target = over.getComponent())
        target->mouseWheelMove (makeEvent (*target, {}, false), details);
}

bool pressKey (juce::Component& root, const juce::KeyPress& key)
{
    auto* target = juce::Component::getCurrentlyFocusedComponent();
    if (target == nullptr || (target != &root && ! root.isParentOf (target)))
        target = &root;

    // The walk ends at root even when root has parents, so a key that nothing inside handles is
    // reported as unhandled and does not reach the components above.
    for (auto* c = target; c != nullptr; c = c->getParentComponent())
    {
        if (c->keyPressed (key))
            return true;
        if (c == &root)
            break;
    }
    return false;
}

juce::PopupMenu::Item* findMenuItem (juce::PopupMenu& menu, const juce::String& text)
{
    // The iterator stays on the menu's own level: items inside submenus are not found. The pointer
    // returned refers to an item held by the menu, so it is good only while that menu lives
    // unchanged.
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        if (it.getItem().text == text)
            return &it.getItem();
    return nullptr;
}

juce::StringArray menuItemTexts (const juce::PopupMenu& menu)
{
    juce::StringArray texts;
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        texts.add (it.getItem().isSeparator ? "-" : it.getItem().text);
    return texts;
}

//==============================================================================
ThemeScope::ThemeScope() : previous (tq::Themes::getInstance().theme->name) {}

ThemeScope::ThemeScope (const juce::String& themeName)
    : previous (tq::Themes::getInstance().theme->name)
{
    // previous is already filled by the initialiser, so it holds the theme from before this
    // switch.
    select (themeName);
}

ThemeScope::~ThemeScope()
{
    tq::Themes::getInstance().setThemeByName (previous);
}

void ThemeScope::select (const juce::String& themeName)
{
    const bool known = tq::Themes::getInstance().setThemeByName (themeName);
    jassert (known);
    juce::ignoreUnused (known);
}

const juce::StringArray& themeNames()
{
    static const juce::StringArray names { "Light", "Dark" };
    return names;
}

//==============================================================================
EditorHarness::EditorHarness (juce::AudioProcessor::WrapperType type)
    : owned (type), themeAtStart (tq::Themes::getInstance().theme->name)
{
    auto& p = processor();
    // prepareToPlay does not store the rate and block size in the base class; this call does, so
    // getSampleRate and getBlockSize answer correctly from the start.
    p.setRateAndBufferSizeDetails (sampleRate, blockSize);
    p.prepareToPlay (sampleRate, blockSize);
    reopenEditor();
}

EditorHarness::~EditorHarness()
{
    closeEditor();
    processor().releaseResources();
    tq::Themes::getInstance().setThemeByName (themeAtStart);
}

void EditorHarness::closeEditor()
{
    // The Mouse holds a reference to the editor as its root, so it goes first.
    editorMouse.reset();
    if (editorComponent == nullptr)
        return;
    // As the plug-in wrappers do: the processor forgets its editor before the editor goes.
    processor().editorBeingDeleted (editorComponent.get());
    editorComponent.reset();
}

void EditorHarness::reopenEditor()
{
    // createEditorIfNeeded hands back the active editor when there is one, so the old one must be
    // gone, and forgotten by the processor, before a new one can be made.
    closeEditor();
    editorComponent.reset (processor().createEditorIfNeeded());
    jassert (editorComponent != nullptr);
    editorComponent->setVisible (true);
    editorMouse = std::make_unique<Mouse> (*editorComponent);
}

void EditorHarness::showOnDesktop()
{
    // Must come before addToDesktop, which creates the window and so raises the X errors.
    tolerateBareXServer();
    if (! editorComponent->isOnDesktop())
        editorComponent->addToDesktop (0);
    editorComponent->setVisible (true);
    pumpUntil ([this] { return editorComponent->isShowing(); }, 2000);
}

void EditorHarness::renderBlock()
{
    // A block is 512 frames, about 11.6 ms of sound at 44.1 kHz, however fast the calls follow
    // each other. The output is dropped.
    juce::AudioBuffer<float> buffer (processor().getTotalNumOutputChannels(), blockSize);
    juce::MidiBuffer midi;
    processor().processBlock (buffer, midi);
}

bool EditorHarness::waitForStartupLoad (int timeoutMs)
{
    auto& player = processor().getSamplePlayer();
    // A fresh instance whose host restored no state has not started it: start it as a restore would.
    if (! processor().haveModulesStarted())
        processor().initModules();
    // An idle loader alone does not prove the load is done, as it may not have begun; hence the
    // started and loaded flags are checked as well. Each check renders a block first, so
    // processing goes on while the loader works.
    return pumpUntil ([&]
                      {
                          renderBlock();
                          return processor().haveModulesStarted()
                                 && player.loader.job.load() == SampleLoader::jobIdle
                                 && player.samplesLoaded.load();
                      },
                      timeoutMs);
}

void EditorHarness::setTheme (const juce::String& themeName)
{
    processor().setTheme (themeName);
    pumpMessages (1);
}

//==============================================================================
ChooserScript::ChooserScript()
{
    // The handler captures this, so the destructor has to take it out before the script goes.
    platform::setFileChooserHandler ([this] (const platform::FileChooserRequest& request, platform::FileChooserResult done)
    {
        requests.push_back (request);
        juce::Array<juce::File> files;
        if (! answers.empty())
        {
            files = answers.front();
            answers.pop_front();
        }
        if (answersAtOnce)
        {
            if (done)
                done (files);
            return;
        }
        // As the system's chooser does, the answer comes later, on the message thread.
        juce::MessageManager::callAsync ([done = std::move (done), files] { if (done) done (files); });
    });
}

ChooserScript::~ChooserScript()
{
    platform::setFileChooserHandler ({});
}

LaunchRecorder::LaunchRecorder()
{
    platform::setLaunchHandler ([this] (platform::LaunchKind kind, const juce::String& target)
    {
        // The launch is recorded whatever result says, so a test can make launches fail and still
        // see what was asked for.
        launches.push_back ({ kind, target });
        return result;
    });
}

LaunchRecorder::~LaunchRecorder()
{
    platform::setLaunchHandler ({});
}
} // namespace vbtest
