// Chapter lists: built from the item's tags (read in chapter_tags.cpp) or handed
// over by the podcasts dialog, and the moves to the next and previous chapter.
// The list is only touched on the window's thread.
#include "playback/tags/chapters.h"
#include "base/l10n.h"
#include "base/speech_queue.h"
#include "platform/audio/core/bass.h"
#include "playback/tags/id3v2.h"
#include "playback/transport.h"

namespace {

const double kNextMargin = 0.5;        // seconds: a chapter starting this soon is the current one
const double kRestartChapter = 3.0;    // seconds into a chapter after which Previous restarts it

void SpeakChapter(size_t index)
{
    const Chapter& c = g_player.chapters[index];
    std::string text = TranslateUtf8("Chapter ") + std::to_string(index + 1);
    if (!c.title.empty()) text += ": " + WideToUtf8(c.title);
    Speak(text, true);
}

}  // namespace

void ParseVorbisChapters(DWORD channel)
{
    AppendVorbisChapters(BASS_ChannelGetTags(channel, BASS_TAG_OGG), g_player.chapters);
}

void ParseId3v2Chapters(DWORD channel)
{
    const unsigned char* tag = reinterpret_cast<const unsigned char*>(BASS_ChannelGetTags(channel, BASS_TAG_ID3V2));
    AppendId3v2Chapters(tag, Id3v2TagLength(tag), g_player.chapters);
}

void BuildChapterList(DWORD channel)
{
    if (g_player.externalChaptersSet) {
        g_player.externalChaptersSet = false;
        return;
    }
    g_player.chapters.clear();
    if (!channel) return;
    ParseVorbisChapters(channel);
    if (g_player.chapters.empty()) ParseId3v2Chapters(channel);
}

void SetExternalChapters(const std::vector<Chapter>& list)
{
    g_player.chapters = list;
    g_player.externalChaptersSet = !list.empty();
}

bool GoToNextChapter()
{
    const std::vector<Chapter>& chapters = g_player.chapters;
    if (chapters.empty() || !g_player.outputStream) return false;
    double position = GetPlaybackPosition();
    for (size_t i = 0; i < chapters.size(); ++i) {
        if (chapters[i].startSeconds > position + kNextMargin) {
            SeekTo(chapters[i].startSeconds);
            SpeakChapter(i);
            return true;
        }
    }
    return false;
}

bool GoToPreviousChapter()
{
    const std::vector<Chapter>& chapters = g_player.chapters;
    if (chapters.empty() || !g_player.outputStream) return false;
    double position = GetPlaybackPosition();
    size_t count = 0;   // chapters that start at or before the position
    while (count < chapters.size() && chapters[count].startSeconds <= position) ++count;
    if (count == 0) {
        SeekTo(0);
        return true;
    }
    size_t index = count - 1;
    if (position - chapters[index].startSeconds > kRestartChapter) {
        SeekTo(chapters[index].startSeconds);
        SpeakChapter(index);
    } else if (index > 0) {
        SeekTo(chapters[index - 1].startSeconds);
        SpeakChapter(index - 1);
    } else {
        SeekTo(0);
        Speak(TranslateUtf8("Beginning"), true);
    }
    return true;
}
