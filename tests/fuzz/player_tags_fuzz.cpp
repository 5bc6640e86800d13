// Fuzz target: the player's tag readers over the blocks the audio library reads from a
// file: the ID3v2 frame walk and text lookups, CHAP frames and CHAPTERnnn comments as
// chapter lists, the ID3v1 fields and the NAME=value lookups; and the frame walk over
// the raw bytes as a block of their own length.
// sources: playback/tags/id3v2.cpp playback/tags/chapter_tags.cpp playback/tags/tag_blocks.cpp platform/audio/core/bass_tags.cpp base/text.cpp platform/paths.cpp tests/fuzz/shim/win32_native.cpp
// flags: -Itests/fuzz/shim -lavformat -lavutil
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>
#include "platform/audio/core/bass_tags.h"
#include "playback/tags/chapters.h"
#include "playback/tags/id3v2.h"
#include "playback/tags/tags.h"
#include "base/l10n.h"
#include "tests/fuzz/fuzz_check.h"

// The chapter readers' default titles, in English.
const char* TranslateUtf8(const char* english) { return english; }

namespace {

const char* const kFrames[] = {"TIT2", "TPE1", "TALB", "TYER", "TDRC", "TRCK", "TCON", "COMM"};
const char* const kNames[] = {"TITLE", "ARTIST", "ALBUM", "DATE", "TRACKNUMBER", "GENRE", "COMMENT", "CHAPTER001"};

// The walk hands out frames that lie inside the block, one after another.
void CheckWalk(const unsigned char* tag, size_t length) {
    const unsigned char* last = tag;
    WalkId3v2Frames(tag, length, [&](const Id3v2Frame& f) {
        FUZZ_CHECK(f.id >= last && f.data == f.id + 10 && f.size > 0 && f.data + f.size <= tag + length);
        last = f.data + f.size;
        if (memcmp(f.id, "CHAP", 4) == 0 || memcmp(f.id, "CTOC", 4) == 0) {
            const unsigned char* subLast = f.data;
            WalkId3v2SubFrames(f.data, f.size, Id3v2Version(tag), [&](const Id3v2Frame& s) {
                FUZZ_CHECK(s.id >= subLast && s.data + s.size <= f.data + f.size);
                subLast = s.data + s.size;
                return true;
            });
        }
        return true;
    });
}

void CheckChapters(const std::vector<Chapter>& chapters) {
    for (const Chapter& c : chapters) FUZZ_CHECK(std::isfinite(c.startSeconds) && c.startSeconds >= 0);
}

// The lookups on one block, copied to a buffer of its own size so that any read past
// it is seen.
void LookUpId3v2(const char* block) {
    if (!block) return;
    const unsigned char* tag = reinterpret_cast<const unsigned char*>(block);
    size_t length = Id3v2TagLength(tag);
    FUZZ_CHECK(length >= 10);
    std::vector<unsigned char> own(tag, tag + length);
    CheckWalk(own.data(), own.size());
    for (const char* id : kFrames) {
        std::string value = FindId3v2FrameIn(own.data(), own.size(), id);
        FUZZ_CHECK(LimitUtf8(value, 7).size() <= 7);
    }
    std::vector<Chapter> chapters;
    AppendId3v2Chapters(own.data(), own.size(), chapters);
    CheckChapters(chapters);
    for (size_t i = 1; i < chapters.size(); ++i) FUZZ_CHECK(chapters[i - 1].startSeconds <= chapters[i].startSeconds);
}

void LookUpList(const char* list) {
    if (!list) return;
    const char* end = list;
    while (*end) end += strlen(end) + 1;
    std::vector<char> own(list, end + 1);
    for (const char* name : kNames) FindNameValueTag(own.data(), name);
    std::vector<Chapter> chapters;
    AppendVorbisChapters(own.data(), chapters);
    CheckChapters(chapters);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    bass::TagBlocks tags;
    tags.ReadFromMemory(data, size);
    LookUpId3v2(tags.Get(BASS_TAG_ID3V2));
    if (const char* v1 = tags.Get(BASS_TAG_ID3)) {
        std::vector<char> own(v1, v1 + 128);
        Id3v1Fields f = ReadId3v1(own.data());
        // A Windows-1252 field's letter past ASCII takes up to three bytes in UTF-8 (the euro sign).
        FUZZ_CHECK(f.present && f.title.size() <= 90 && f.artist.size() <= 90 && f.album.size() <= 90);
        FUZZ_CHECK(f.year.size() <= 12 && f.comment.size() <= 90 && f.track >= 0 && f.track < 256);
        FUZZ_CHECK(f.genre >= 0 && f.genre < 256);
    }
    for (DWORD type : {BASS_TAG_OGG, BASS_TAG_APE, BASS_TAG_RIFF_INFO}) LookUpList(tags.Get(type));
    // The raw bytes as a block of known length, whatever its header says.
    std::vector<unsigned char> raw(data, data + size);
    CheckWalk(raw.data(), raw.size());
    std::vector<Chapter> chapters;
    AppendId3v2Chapters(raw.data(), raw.size(), chapters);
    CheckChapters(chapters);
    for (const char* id : kFrames) FindId3v2FrameIn(raw.data(), raw.size(), id);
    DecodeId3Text(raw.data(), raw.size());
    // The raw bytes as a list, one string a line.
    std::vector<char> list(data, data + size);
    for (char& c : list) if (c == '\n') c = 0;
    list.push_back(0);
    list.push_back(0);
    chapters.clear();
    AppendVorbisChapters(list[0] ? list.data() : "\0", chapters);
    CheckChapters(chapters);
    return 0;
}
