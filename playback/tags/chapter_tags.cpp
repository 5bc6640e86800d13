// Chapter lists read from tags: CHAPTERnnn Vorbis comments and ID3v2 CHAP frames
// with their TIT2 titles.
#include "playback/tags/chapters.h"
#include "base/l10n.h"
#include "playback/tags/id3v2.h"
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>

namespace {

// A chapter number must fit an int (it is shown with %d); longer ones are ignored.
const unsigned kMaxChapterNumber = 2147483647u;

WString DefaultTitle(int number) { return Utf8ToWide(StrPrintf(TranslateUtf8("Chapter %d"), number)); }

// A time that is not a number ("nan"), infinite ("1e999") or before the start ("-5",
// or minutes past what an int holds) is no start: 0, as a missing one.
double ParseChapterTime(const char* text)
{
    int h = 0, m = 0;
    double s = 0, t = 0;
    if (sscanf(text, "%d:%d:%lf", &h, &m, &s) == 3) t = h * 3600.0 + m * 60.0 + s;
    else if (sscanf(text, "%d:%lf", &m, &s) == 2) t = m * 60.0 + s;
    else if (sscanf(text, "%lf", &s) == 1) t = s;
    return std::isfinite(t) && t >= 0 ? t : 0;
}

struct VorbisChapter {
    double start = 0;
    std::string name;
};

// The title of a CHAP frame's TIT2 sub-frame; empty when it has none.
std::string ChapterTitle(const unsigned char* data, size_t size)
{
    if (size < 2) return {};
    unsigned char encoding = data[0];
    const unsigned char* text = data + 1;
    size_t length = size - 1;
    if (encoding == 0 || encoding == 3) {
        size_t n = 0;
        while (n < length && text[n]) ++n;   // trailing NULs, and anything after a NUL
        if (encoding == 3) return std::string(reinterpret_cast<const char*>(text), n);
        WString wide;
        for (size_t i = 0; i < n; ++i) wide += static_cast<WCHAR>(text[i]);   // Latin-1
        return WideToUtf8(wide);
    }
    if (encoding != 1 && encoding != 2) return {};
    if (length < 2) return {};
    bool bigEndian = encoding == 2 || (text[0] == 0xfe && text[1] == 0xff);
    size_t at = (text[0] == 0xfe || text[0] == 0xff) ? 2 : 0;
    WString wide;
    for (; at + 1 < length; at += 2) {
        WCHAR u = bigEndian ? static_cast<WCHAR>((text[at] << 8) | text[at + 1])
                            : static_cast<WCHAR>(text[at] | (text[at + 1] << 8));
        if (!u) break;
        wide += u;
    }
    return WideToUtf8(wide);
}

}  // namespace

void AppendVorbisChapters(const char* list, std::vector<Chapter>& chapters)
{
    if (!list) return;
    std::map<unsigned, VorbisChapter> found;   // by number: no size from the file is ever allocated
    for (const char* p = list; *p; p += strlen(p) + 1) {
        if (!StartsWithAsciiNoCase(p, "CHAPTER")) continue;
        const char* q = p + 7;
        unsigned number = 0;
        bool digits = false, tooLarge = false;
        for (; *q >= '0' && *q <= '9'; ++q) {
            digits = true;
            unsigned digit = static_cast<unsigned>(*q - '0');
            if (tooLarge || number > (kMaxChapterNumber - digit) / 10) tooLarge = true;
            else number = number * 10 + digit;
        }
        if (!digits || number == 0 || tooLarge) continue;
        if (StartsWithAsciiNoCase(q, "NAME=")) found[number].name = q + 5;
        else if (*q == '=') found[number].start = ParseChapterTime(q + 1);
    }
    for (const auto& entry : found) {
        if (entry.second.start == 0 && entry.first != 1) continue;
        Chapter c;
        c.startSeconds = entry.second.start;
        c.title = entry.second.name.empty() ? DefaultTitle(static_cast<int>(entry.first)) : Utf8ToWide(entry.second.name);
        chapters.push_back(c);
    }
}

void AppendId3v2Chapters(const unsigned char* tag, size_t length, std::vector<Chapter>& chapters)
{
    if (!tag) return;
    int version = length >= 10 ? Id3v2Version(tag) : 0;
    size_t first = chapters.size();
    WalkId3v2Frames(tag, length, [&](const Id3v2Frame& f) {
        if (memcmp(f.id, "CHAP", 4) != 0) return true;
        const unsigned char* nul = static_cast<const unsigned char*>(memchr(f.data, 0, f.size));
        if (!nul) return true;
        size_t times = static_cast<size_t>(nul - f.data) + 1;
        if (f.size < times + 16) return true;
        const unsigned char* t = f.data + times;
        uint32_t ms = (uint32_t(t[0]) << 24) | (uint32_t(t[1]) << 16) | (uint32_t(t[2]) << 8) | uint32_t(t[3]);
        std::string title;
        WalkId3v2SubFrames(t + 16, f.size - times - 16, version, [&](const Id3v2Frame& sub) {
            if (memcmp(sub.id, "TIT2", 4) != 0 || sub.size < 2) return true;
            title = ChapterTitle(sub.data, sub.size);
            return false;
        });
        Chapter c;
        c.startSeconds = ms / 1000.0;
        c.title = title.empty() ? DefaultTitle(static_cast<int>(chapters.size() + 1)) : Utf8ToWide(title);
        chapters.push_back(c);
        return true;
    });
    std::stable_sort(chapters.begin() + static_cast<std::ptrdiff_t>(first), chapters.end(),
                     [](const Chapter& a, const Chapter& b) { return a.startSeconds < b.startSeconds; });
}
