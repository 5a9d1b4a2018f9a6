#pragma once

#include <cstddef>
#include <cstdint>

// One entry function per reader of outside data. Each takes any bytes and hands them to the same
// code the program runs on such data; a crash, a hang or memory out of proportion to the input is a
// fault of that reader. The libFuzzer programs (FuzzTarget.cpp) and the regression test
// (tests/fuzz) call exactly these functions, on the message thread of a running JUCE.
namespace vbfuzz
{
// The entries keep a processor and a few readers from one input to the next (as the program keeps
// them); this lets them go while JUCE is still up. Entries called later make them again.
void releaseShared();

// A host's state: the processor's setStateInformation, with its XML reader and the document normaliser.
void hostState (const uint8_t* data, size_t size);
// A ".vbk" project file: the archive reader, then the signature check and the checks of an open.
void projectArchive (const uint8_t* data, size_t size);
// An audio file (the first byte picks its extension): the loader's and the media explorer's reading,
// metadata and decoding.
void audioFile (const uint8_t* data, size_t size);
// Beat JSON: a beat in any of its step forms through every beat reader, and the user's beat file.
void beatJson (const uint8_t* data, size_t size);
// The settings file "config.ini".
void configIni (const uint8_t* data, size_t size);
// The media database file "mediadb.bin".
void mediaDb (const uint8_t* data, size_t size);
// Controller MIDI (the first byte picks the controller type) through the controller's input map.
void controllerMidi (const uint8_t* data, size_t size);
// A sample's path through the name analyser.
void samplePath (const uint8_t* data, size_t size);
// The update service's reply body, as the update check reads it into the update dialog's texts.
void updateReply (const uint8_t* data, size_t size);
} // namespace vbfuzz
