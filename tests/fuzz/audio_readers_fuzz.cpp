// libFuzzer harnesses for the audio library's own readers, built natively (see run.sh):
// the MIDI file reader, the tag reader, and the FFmpeg decoder around its memory input.
// Each checks what its callers rely on and aborts when that does not hold; the fuzzer
// also reports hangs, crashes and single allocations past its limit. Pick one with
// -DFUZZ_MIDI, -DFUZZ_TAGS or -DFUZZ_DECODER.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>
#include "platform/audio/midi_song.h"
#include "platform/audio/bass_decoder.h"
#include "platform/audio/bass_tags.h"

// What the decoder needs of the rest of the library: every add-on's formats enabled.
void BassSetError(int) {}
namespace bass {
bool AddonEnablesFormat(const std::string&) { return true; }
}

namespace {

void Check(bool ok) {
    if (!ok) abort();
}

void FuzzMidi(const uint8_t* data, size_t size) {
    for (unsigned rate : {44100u, 384000u}) {
        MidiSong song;
        std::string error;
        if (!ParseMidiSong(data, size, rate, &song, &error)) {
            Check(error == "format" || error == "broken");
            continue;
        }
        Check(!song.events.empty());
        int64_t previous = 0;
        for (const MidiEvent& e : song.events) {
            Check(e.frame >= previous && e.frame <= song.lengthFrames);
            previous = e.frame;
            Check((uint64_t)e.sysexOffset + e.sysexLength <= song.sysex.size());
        }
        Check(song.lengthFrames >= 0 && song.lengthFrames <= INT64_MAX / 8);
    }
}

void FuzzTags(const uint8_t* data, size_t size) {
    bass::TagBlocks tags;
    tags.ReadFromMemory(data, size);
    // A reader walks an ID3v2 block by the size in its header.
    if (const char* v2 = tags.Get(BASS_TAG_ID3V2)) {
        const unsigned char* h = reinterpret_cast<const unsigned char*>(v2);
        uint32_t stated = (h[6] & 0x7f) << 21 | (h[7] & 0x7f) << 14 | (h[8] & 0x7f) << 7 | (h[9] & 0x7f);
        Check(10 + (uint64_t)stated + ((h[5] & 0x10) ? 10 : 0) <= size);
    }
    for (DWORD type : {BASS_TAG_OGG, BASS_TAG_APE, BASS_TAG_RIFF_INFO})
        if (const char* list = tags.Get(type)) Check(list[0] != 0);   // a list block is never empty
    bass::ParseVorbisCommentBody(std::string(reinterpret_cast<const char*>(data), size));
}

void FuzzDecoder(const uint8_t* data, size_t size) {
    bass::Decoder decoder;
    if (!decoder.OpenMemory(data, 0, size)) return;
    Check(decoder.rate > 0 && decoder.chans > 0 && decoder.chans <= 32);
    std::vector<float> buffer(4096 * decoder.chans);
    auto readSome = [&](int blocks) {
        for (int i = 0; i < blocks; i++) {
            DWORD r = decoder.Read(buffer.data(), (DWORD)(buffer.size() * 4));
            Check((r & ~BASS_STREAMPROC_END) <= buffer.size() * 4);
            if (r & BASS_STREAMPROC_END) break;
        }
    };
    readSome(64);
    if (decoder.lengthFrames > 0) {
        decoder.Seek((QWORD)(decoder.lengthFrames / 2) * decoder.chans * 4);
        readSome(16);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
#if defined(FUZZ_MIDI)
    FuzzMidi(data, size);
#elif defined(FUZZ_TAGS)
    FuzzTags(data, size);
#elif defined(FUZZ_DECODER)
    FuzzDecoder(data, size);
#else
#error "pick a reader: -DFUZZ_MIDI, -DFUZZ_TAGS or -DFUZZ_DECODER"
#endif
    return 0;
}
