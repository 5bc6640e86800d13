// A Standard MIDI File (or one wrapped in RIFF RMID) read into one time-ordered
// list of events with their times in sample frames.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct MidiEvent {
    int64_t frame;        // when, in frames from the start
    uint8_t status;       // channel message status byte, or 0xF0 for a system exclusive
    uint8_t data1, data2;
    uint32_t sysexOffset, sysexLength;   // into MidiSong::sysex (without the F0 byte)
};

struct MidiSong {
    std::vector<MidiEvent> events;
    std::vector<char> sysex;
    int64_t lengthFrames = 0;   // up to the last event or end of track
};

// True when the bytes start like a MIDI file (MThd, or RIFF RMID).
bool LooksLikeMidi(const unsigned char* data, size_t size);
// Parses the file at `rate` frames per second. False (with the reason in *error:
// "format" for a file that is not MIDI, "broken" for a damaged one) on failure. A file
// is damaged when a track the header announces is missing, runs past the file or
// holds bytes that are not events, or when no track holds a channel message.
bool ParseMidiSong(const unsigned char* data, size_t size, unsigned rate, MidiSong* song, std::string* error);
