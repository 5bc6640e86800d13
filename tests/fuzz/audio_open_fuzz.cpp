// Fuzz target: what opening a media file does after the channel is made, from memory
// and from a file: the MIDI check, the FFmpeg decoder (open, read, seek) and every tag
// block the file's reader and FFmpeg's metadata give.
// sources: platform/audio/core/bass_decoder.cpp platform/audio/core/bass_tags.cpp platform/audio/midi/midi_song.cpp
// flags: -Itests/fuzz/shim -lavformat -lavcodec -lswresample -lavutil
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>
#include "platform/audio/core/bass_decoder.h"
#include "platform/audio/core/bass_tags.h"
#include "platform/audio/midi/midi_song.h"
#include "tests/fuzz/fuzz_check.h"

// What the decoder needs of the rest of the library: every add-on's formats enabled.
void BassSetError(int) {}
namespace bass {
bool AddonEnablesFormat(const std::string&) { return true; }
}

namespace {

const DWORD kTagTypes[] = {BASS_TAG_ID3, BASS_TAG_ID3V2, BASS_TAG_OGG, BASS_TAG_APE, BASS_TAG_MP4,
                           BASS_TAG_WMA, BASS_TAG_RIFF_INFO};

// A list block is NAME=value strings, each ending with a NUL, and an empty one last.
void CheckBlock(DWORD type, const char* block) {
    if (!block) return;
    if (type == BASS_TAG_ID3) return;                 // 128 bytes, may hold NULs
    if (type == BASS_TAG_ID3V2) return;               // raw; checked by the tag target
    FUZZ_CHECK(block[0] != 0);
    for (const char* p = block; *p; p += strlen(p) + 1) FUZZ_CHECK(strchr(p, '=') != nullptr);
}

std::string TempPath() {
    static std::string path = [] {
        const char* dir = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
        return std::string(dir) + "/audio_open_fuzz." + std::to_string(getpid());
    }();
    return path;
}

// The bytes of a block: 128 for ID3v1, the stated size for ID3v2, else up to the empty string.
size_t BlockSize(DWORD type, const char* block) {
    if (type == BASS_TAG_ID3) return 128;
    if (type == BASS_TAG_ID3V2) {
        const unsigned char* h = reinterpret_cast<const unsigned char*>(block);
        return 10 + ((h[6] & 0x7f) << 21 | (h[7] & 0x7f) << 14 | (h[8] & 0x7f) << 7 | (h[9] & 0x7f));
    }
    const char* p = block;
    while (*p) p += strlen(p) + 1;
    return (size_t)(p - block) + 1;
}

void ReadSome(bass::Source& source, std::vector<float>& buffer, DWORD frameBytes, int blocks) {
    for (int i = 0; i < blocks; i++) {
        DWORD r = source.Read(buffer.data(), (DWORD)(buffer.size() * 4));
        FUZZ_CHECK((r & ~BASS_STREAMPROC_END) <= buffer.size() * 4);
        FUZZ_CHECK((r & ~BASS_STREAMPROC_END) % frameBytes == 0);
        if (r & BASS_STREAMPROC_END) break;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;   // the opener refuses an empty memory file before reading
    // MIDI first, as the MIDI add-on's opener does.
    if (LooksLikeMidi(data, size)) {
        MidiSong song;
        std::string error;
        ParseMidiSong(data, size, 44100, &song, &error);
    }
    bass::Channel channel;
    std::unique_ptr<bass::Source> memory = bass::OpenFileSource("", true, data, 0, size, channel);
    if (memory) {
        FUZZ_CHECK(channel.freq > 0 && channel.chans > 0 && channel.chans <= 32);
        for (DWORD type : kTagTypes) CheckBlock(type, memory->Tags(type));
        std::vector<float> buffer(4096 * channel.chans);
        ReadSome(*memory, buffer, channel.FrameBytes(), 64);
        QWORD length = memory->Length();
        if (length != (QWORD)-1) {
            FUZZ_CHECK(length % channel.FrameBytes() == 0);
            memory->Seek(length / 2 / channel.FrameBytes() * channel.FrameBytes(), BASS_POS_BYTE);
            ReadSome(*memory, buffer, channel.FrameBytes(), 16);
            memory->Seek(0, BASS_POS_BYTE);
        }
    }
    // The same bytes as a file: it opens the same way, with the same tags.
    std::string path = TempPath();
    FILE* f = fopen(path.c_str(), "wb");
    if (!f) return 0;
    fwrite(data, 1, size, f);
    fclose(f);
    bass::Channel fileChannel;
    std::unique_ptr<bass::Source> file = bass::OpenFileSource(path, false, nullptr, 0, 0, fileChannel);
    if (file) {
        FUZZ_CHECK(fileChannel.freq > 0 && fileChannel.chans > 0 && fileChannel.chans <= 32);
        std::vector<float> buffer(4096 * fileChannel.chans);
        ReadSome(*file, buffer, fileChannel.FrameBytes(), 4);
    }
    // The tag reader gives the same blocks from the file as from memory.
    bass::TagBlocks fromMemory, fromFile;
    fromMemory.ReadFromMemory(data, size);
    fromFile.ReadFromFile(path);
    for (DWORD type : {BASS_TAG_ID3, BASS_TAG_ID3V2, BASS_TAG_OGG, BASS_TAG_APE, BASS_TAG_RIFF_INFO}) {
        const char* a = fromMemory.Get(type);
        const char* b = fromFile.Get(type);
        FUZZ_CHECK(!a == !b);
        if (a) FUZZ_CHECK(BlockSize(type, a) == BlockSize(type, b) && memcmp(a, b, BlockSize(type, a)) == 0);
    }
    unlink(path.c_str());
    return 0;
}
