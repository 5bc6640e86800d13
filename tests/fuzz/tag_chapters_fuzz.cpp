// Fuzzes the chapter lists read from tags: the first byte picks the CHAPTERnnn comments
// (the rest split into comments at NUL bytes) or an ID3v2 tag with CHAP frames. Every
// chapter has a title and a start that is a number, and the moves between chapters seek
// to such starts only.
// sources: playback/tags/chapters.cpp playback/tags/chapter_tags.cpp playback/tags/id3v2.cpp base/text.cpp platform/paths.cpp tests/fuzz/shim/win32_native.cpp
// flags: -Itests/fuzz/shim
#include "playback/tags/chapters.h"
#include "base/l10n.h"
#include "base/speech_queue.h"
#include "playback/tags/id3v2.h"
#include "playback/transport.h"
#include "platform/audio/core/bass.h"
#include "tests/fuzz/fuzz_check.h"
#include <cstring>

// The player around the chapter list: a stream at a position the input gives.
PlayerState g_player;
namespace {
double g_position = 0;
}
double GetPlaybackPosition() { return g_position; }
void SeekTo(double seconds) { FUZZ_CHECK(seconds == seconds); }
void Speak(const std::string&, bool) {}
const char* TranslateUtf8(const char* english) { return english; }
const char* BASS_ChannelGetTags(DWORD, DWORD) { return nullptr; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2) return 0;
    std::vector<Chapter> chapters;
    if (data[0] & 1) {
        std::string list(reinterpret_cast<const char*>(data) + 2, size - 2);
        list.append(2, '\0');
        AppendVorbisChapters(list.data(), chapters);
    } else {
        AppendId3v2Chapters(data + 2, size - 2, chapters);
        for (size_t i = 1; i < chapters.size(); ++i) FUZZ_CHECK(chapters[i - 1].startSeconds <= chapters[i].startSeconds);
    }
    for (const Chapter& c : chapters) FUZZ_CHECK(c.startSeconds == c.startSeconds && !c.title.empty());

    g_player.chapters = chapters;
    g_player.outputStream = 1;
    g_position = chapters.empty() ? 0 : chapters[data[1] % chapters.size()].startSeconds + (data[1] & 7) - 3;
    GoToNextChapter();
    GoToPreviousChapter();
    return 0;
}
