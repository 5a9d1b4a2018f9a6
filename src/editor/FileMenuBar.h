#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class Context;

// The menu bar of the top-level panel. For now it holds the File menu only: each item emits its
// command (New, Open, Reload, Save, Save As) on the Context's modal bus, where the project file
// handler carries it out.
class FileMenuBar : public juce::MenuBarComponent,
                    private juce::MenuBarModel
{
public:
    explicit FileMenuBar (Context& context);
    ~FileMenuBar() override;

    juce::StringArray getMenuBarNames() override { return { "File" }; }
    // The File menu's items: each id is the command it emits.
    juce::PopupMenu getMenuForIndex (int topLevelMenuIndex, const juce::String& menuName) override;
    void menuItemSelected (int menuItemID, int topLevelMenuIndex) override;

private:
    Context& context;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FileMenuBar)
};
