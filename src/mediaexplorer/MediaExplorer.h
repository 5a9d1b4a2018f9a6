#pragma once

// The media explorer: lists the audio files below the user's sample folders, analyses them in the
// background, previews them in the project tempo and lets them be dragged onto boxes.
//
// Its background workers come first; the panel that owns them and restarts them for each job
// builds on this class.
class MediaExplorer
{
public:
    class FolderScanner; // FolderScanner.h
};
