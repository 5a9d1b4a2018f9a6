/*
 * Builds the File menu with ModalTypes values as item ids, so the chosen id is cast straight back
 * and emitted with an empty payload.
 */
#include "editor/FileMenuBar.h"
#include "model/Context.h"

FileMenuBar::FileMenuBar (Context& c) : context (c)
{
    setName ("MainMenu");
    setModel (this);
}

FileMenuBar::~FileMenuBar()
{
    // The model base is destroyed before the component base, so the component must let go of it
    // here.
    setModel (nullptr);
}

juce::PopupMenu FileMenuBar::getMenuForIndex (int, const juce::String&)
{
    juce::PopupMenu menu;
    menu.addItem ((int) ModalTypes::newProject, "New Project");
    menu.addItem ((int) ModalTypes::openProject, "Open...");
    menu.addItem ((int) ModalTypes::reloadProject, "Reload");
    menu.addSeparator();
    menu.addItem ((int) ModalTypes::saveProject, "Save");
    menu.addItem ((int) ModalTypes::saveProjectAs, "Save As...");
    return menu;
}

void FileMenuBar::menuItemSelected (int menuItemID, int)
{
    context.modalBus.emit ((ModalTypes) menuItemID, {});
}
