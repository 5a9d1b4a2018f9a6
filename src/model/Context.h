#pragma once

#include "model/Events.h"
#include "model/Identifiers.h"
#include "model/LaunchpadData.h"
#include <juce_data_structures/juce_data_structures.h>

// The application context: one per processor instance, handed as a plain pointer to every engine
// module, editor and worker, and living exactly as long as the processor. Members are public and
// declared in construction order; the ones that sit between them in the full context (locks,
// mirrors, sample store and voices, clipboard, selection, timeline builder, box state table, undo
// history, settings file, media database) keep their places around these.
class Context
{
public:
    Context();
    ~Context();

    // The box object of box n inside the live document (no copy: writes change the document).
    // Aliases above 512 read their base box ((n - 1) mod 512) + 1. A number that names no box (0,
    // negatives, 4608, above 4608) gets an empty stand-in that reads as an empty box; never write to it.
    juce::var& getBoxVar (int boxNo);

    // The path passes over the live document, against the settings' docFolder: false, changing
    // nothing, when docFolder is empty or not an absolute folder of this system.
    bool makeFilePathsRelative();
    bool makeFilePathsAbsolute();

    // The live project document; replaced wholesale by undo and redo, new and opened projects and
    // restored states (each of which passes LaunchpadData::normalise first when it comes from outside).
    juce::var project;

    // The command and notification channel of this instance (message thread only).
    ModalBus modalBus;

    // Application and project properties; editors and the processor listen to it.
    juce::ValueTree settings { IDs::settings };

    // Pad, button and grid events: emitted by the controller on the audio thread and by the user
    // interface on the message thread.
    LaunchpadBus launchpadBus;

private:
    juce::var noBox; // what getBoxVar answers for a number that names no box; stays void

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Context)
};
