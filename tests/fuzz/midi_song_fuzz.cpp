// Fuzz target: the MIDI file reader (RIFF RMID unwrapping, the MThd/MTrk chunk walk,
// running status, meta and system exclusive events, the tempo map to frames).
// sources: platform/audio/midi/midi_song.cpp
#include <cstdint>
#include <cstdlib>
#include <string>
#include "platform/audio/midi/midi_song.h"
#include "tests/fuzz/fuzz_check.h"

// What a MIDI stream relies on: events in time order inside the song, system
// exclusive data inside the song's store, a length a stream position can hold.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    for (unsigned rate : {44100u, 384000u}) {
        MidiSong song;
        std::string error;
        if (!ParseMidiSong(data, size, rate, &song, &error)) {
            FUZZ_CHECK(error == "format" || error == "broken");
            FUZZ_CHECK((error == "format") == !LooksLikeMidi(data, size));
            continue;
        }
        FUZZ_CHECK(error.empty() && !song.events.empty());
        int64_t previous = 0;
        for (const MidiEvent& e : song.events) {
            FUZZ_CHECK(e.frame >= previous && e.frame <= song.lengthFrames);
            previous = e.frame;
            FUZZ_CHECK(e.status >= 0x80 && e.status != 0xF7 && (e.status < 0xF0 || e.status == 0xF0));
            FUZZ_CHECK(e.data1 < 0x80 && e.data2 < 0x80);
            FUZZ_CHECK((uint64_t)e.sysexOffset + e.sysexLength <= song.sysex.size());
            if (e.status != 0xF0) FUZZ_CHECK(e.sysexLength == 0);
        }
        FUZZ_CHECK(song.lengthFrames >= 0 && song.lengthFrames <= INT64_MAX / 8);
        FUZZ_CHECK(song.sysex.size() <= size);
    }
    return 0;
}
