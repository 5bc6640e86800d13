// Fuzz target: the audio library's tag reader over a file's bytes (ID3v2 and ID3v1
// blocks, APE items, Vorbis comments of FLAC and Ogg files, the RIFF chunk walk to
// the INFO list) and the Vorbis comment body on its own.
// sources: platform/audio/core/bass_tags.cpp
// flags: -Itests/fuzz/shim -lavformat -lavutil
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include "platform/audio/core/bass_tags.h"
#include "tests/fuzz/fuzz_check.h"

namespace {

// A list block: NAME=value strings, each ending with a NUL, an empty one last.
void CheckList(const std::string& block) {
    if (block.empty()) return;
    FUZZ_CHECK(block.size() >= 3 && block[block.size() - 1] == 0 && block[block.size() - 2] == 0 &&
               block[block.size() - 3] != 0);
    for (size_t at = 0; at + 1 < block.size();) {
        size_t end = block.find('\0', at);
        FUZZ_CHECK(end != std::string::npos && block.find('=', at) < end);
        at = end + 1;
    }
}

// A block in the library's store: NAME=value strings.
void CheckList(const char* list) {
    if (!list) return;
    const char* p = list;
    FUZZ_CHECK(*p != 0);
    for (; *p; p += strlen(p) + 1) FUZZ_CHECK(strchr(p, '=') != nullptr);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    bass::TagBlocks tags;
    tags.ReadFromMemory(data, size);
    // A reader walks an ID3v2 block by the size in its header: the block holds it.
    if (const char* v2 = tags.Get(BASS_TAG_ID3V2)) {
        const unsigned char* h = reinterpret_cast<const unsigned char*>(v2);
        FUZZ_CHECK(memcmp(h, "ID3", 3) == 0);
        uint32_t stated = (h[6] & 0x7f) << 21 | (h[7] & 0x7f) << 14 | (h[8] & 0x7f) << 7 | (h[9] & 0x7f);
        FUZZ_CHECK(10 + (uint64_t)stated + ((h[5] & 0x10) ? 10 : 0) <= size);
    }
    if (const char* v1 = tags.Get(BASS_TAG_ID3)) FUZZ_CHECK(size >= 128 && memcmp(v1, data + size - 128, 128) == 0);
    for (DWORD type : {BASS_TAG_OGG, BASS_TAG_APE, BASS_TAG_RIFF_INFO}) CheckList(tags.Get(type));
    std::string body(reinterpret_cast<const char*>(data), size);
    CheckList(bass::ParseVorbisCommentBody(body));
    return 0;
}
