#pragma once

// Opens the standalone program's audio and MIDI settings dialog; false (nothing shown) when no
// standalone plug-in holder exists, as in the plug-in.
bool showStandaloneAudioSettings();
