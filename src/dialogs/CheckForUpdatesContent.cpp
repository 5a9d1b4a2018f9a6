/*
 * Shows the outcome of an update check and offers a page to open. setReply stores the link first;
 * the Download button's visibility and place, and later its click, follow from it.
 */
#include "dialogs/CheckForUpdatesContent.h"

#include "dialogs/SimpleContents.h"
#include "platform/Launcher.h"

CheckForUpdatesContent::CheckForUpdatesContent()
{
    addAndMakeVisible (textField);
    textField.editor.setMultiLine (true, true);
    textField.editor.setReadOnly (true);

    addAndMakeVisible (downloadButton);
    downloadButton.setText ("Download");
    // The link is one of the program's own page addresses (never text from a reply); the launcher
    // refuses anything that is not https.
    downloadButton.onClick = [this]
    {
        if (link.isNotEmpty())
            platform::openWebPage (link);
    };

    addAndMakeVisible (closeButton);
    closeButton.setText ("Close");
    closeButton.onClick = [this]
    {
        if (onClose)
            onClose();
    };
}

void CheckForUpdatesContent::setReply (juce::String newTitle, juce::String message, juce::String newLink)
{
    title = newTitle;
    link = newLink;
    textField.editor.setText (message, false);
    downloadButton.setVisible (link.isNotEmpty());
    // Called directly because the size may be unchanged while the link has come or gone, and
    // resized places Download only when there is a link.
    resized();
    repaint();
}

void CheckForUpdatesContent::resized()
{
    const int w = getWidth(), h = getHeight();
    textField.setBounds (5, 5, w - 5, h - 35);
    const int bh = (int) standardButtonHeight (closeButton);
    closeButton.setBounds (w - 95, h - bh, 90, bh);
    // At a width of 400, Download spans 210 to 300 and Close 305 to 395.
    if (link.isNotEmpty())
        downloadButton.setBounds (w - 190, h - bh, 90, bh);
}
