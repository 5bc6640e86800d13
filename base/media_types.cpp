// The media types table and the lists read from its columns.
#include "base/media_types.h"
#include <algorithm>
#include <array>

namespace {

// A list's column: 0 where the list has no such type; else the type's place in the list
// (1 throughout for a list in the table's order).
struct MediaTypeRow {
    // The extension as matched and shown: with its dot and in lower case, since IsMediaType lowers
    // its argument and then compares exactly, so a row written with capitals would never match.
    const char* extension;
    // One place per list, in MediaList's order but for AllSupported, which has no column. For
    // example, YouTubeAudio's column gives .m4a 1, .mp4 2, .aac 3, .mp3 4, .webm 5, .opus 6, and
    // that is the order of MediaTypes(YouTubeAudio), not the rows' order.
    unsigned char gathered, scheduled, audioFilter, videoFilter, playlistFilter, registered, videoEngine, midi,
        youTubeAudio, youTubeRefresh;
};

// In the Open dialog's order.
const MediaTypeRow kMediaTypes[] = {
    // extension, gathered, scheduled, audio filter, video filter, playlist filter, registered,
    // video engine, MIDI, YouTube audio, YouTube refresh
    {".mp3",   1,  1,  1,  0,  0,  1,  0,  0,  4,  4},
    {".mp2",   0,  0,  1,  0,  0,  2,  0,  0,  0,  0},
    {".mp1",   0,  0,  1,  0,  0,  3,  0,  0,  0,  0},
    {".wav",   1,  1,  1,  0,  0,  4,  0,  0,  0,  0},
    {".ogg",   1,  1,  1,  0,  0,  5,  0,  0,  0,  0},
    {".oga",   1,  1,  1,  0,  0,  6,  0,  0,  0,  0},
    {".flac",  1,  1,  1,  0,  0,  9,  0,  0,  0,  0},
    {".m4a",   1,  1,  1,  0,  0, 11,  0,  0,  1,  1},
    {".m4b",   1,  1,  1,  0,  0, 12,  0,  0,  0,  0},
    {".m4r",   0,  0,  1,  0,  0, 13,  0,  0,  0,  0},
    {".mp4",   0,  0,  1,  1,  0, 14,  0,  0,  2,  2},
    {".wma",   1,  1,  1,  0,  0, 15,  0,  0,  0,  0},
    {".wmv",   0,  0,  0,  6,  0, 16,  0,  0,  0,  0},
    {".aac",   1,  1,  1,  0,  0, 10,  0,  0,  3,  3},
    {".opus",  1,  1,  1,  0,  0, 17,  0,  0,  6,  0},
    {".aiff",  1,  1,  1,  0,  0,  7,  0,  0,  0,  0},
    {".aif",   0,  0,  1,  0,  0,  8,  0,  0,  0,  0},
    {".ape",   1,  1,  1,  0,  0, 19,  0,  0,  0,  0},
    {".wv",    1,  1,  1,  0,  0, 18,  0,  0,  0,  0},
    {".alac",  0,  0,  1,  0,  0, 20,  0,  0,  0,  0},
    {".mid",   1,  1,  1,  0,  0, 21,  0,  1,  0,  0},
    {".midi",  1,  1,  1,  0,  0, 22,  0,  1,  0,  0},
    {".rmi",   0,  0,  1,  0,  0, 23,  0,  1,  0,  0},
    {".kar",   0,  0,  1,  0,  0, 24,  0,  1,  0,  0},
    {".dff",   1,  0,  1,  0,  0, 25,  0,  0,  0,  0},
    {".dsf",   1,  0,  1,  0,  0, 26,  0,  0,  0,  0},
    {".cda",   0,  0,  1,  0,  0, 27,  0,  0,  0,  0},
    {".mod",   0,  0,  1,  0,  0, 28,  0,  0,  0,  0},
    {".s3m",   0,  0,  1,  0,  0, 29,  0,  0,  0,  0},
    {".xm",    0,  0,  1,  0,  0, 30,  0,  0,  0,  0},
    {".it",    0,  0,  1,  0,  0, 31,  0,  0,  0,  0},
    {".mtm",   0,  0,  1,  0,  0, 32,  0,  0,  0,  0},
    {".umx",   0,  0,  1,  0,  0, 33,  0,  0,  0,  0},
    {".mkv",   0,  0,  0,  2,  0, 37,  1,  0,  0,  0},
    {".avi",   0,  0,  0,  3,  0, 38,  1,  0,  0,  0},
    {".mov",   0,  0,  0,  4,  0, 39,  1,  0,  0,  0},
    {".webm",  0,  0,  0,  5,  0, 40,  1,  0,  5,  0},
    {".flv",   0,  0,  0,  7,  0, 41,  1,  0,  0,  0},
    {".ts",    0,  0,  0,  8,  0, 42,  1,  0,  0,  0},
    {".m2ts",  0,  0,  0,  9,  0, 43,  1,  0,  0,  0},
    {".vob",   0,  0,  0, 10,  0, 44,  1,  0,  0,  0},
    {".ogv",   0,  0,  0, 11,  0, 45,  1,  0,  0,  0},
    {".3gp",   0,  0,  0, 12,  0, 46,  1,  0,  0,  0},
    {".mpg",   0,  0,  0, 13,  0, 47,  1,  0,  0,  0},
    {".mpeg",  0,  0,  0, 14,  0, 48,  1,  0,  0,  0},
    {".m4v",   0,  0,  0, 15,  0, 49,  1,  0,  0,  0},
    {".divx",  0,  0,  0, 16,  0,  0,  1,  0,  0,  0},
    {".rmvb",  0,  0,  0, 17,  0,  0,  1,  0,  0,  0},
    {".m3u",   0,  0,  0,  0,  1, 34,  0,  0,  0,  0},
    {".m3u8",  0,  0,  0,  0,  1, 35,  0,  0,  0,  0},
    {".pls",   0,  0,  0,  0,  1, 36,  0,  0,  0,  0},
};

// Counts the lists from the last enumerator, so a new MediaList must go before YouTubeRefresh or
// this must name the new last one; it also needs its own case in PlaceIn and its own column in the
// table.
const size_t kListCount = static_cast<size_t>(MediaList::YouTubeRefresh) + 1;

// The row's place in a list, 0 meaning absent. AllSupported gives 1 to every row, so with the
// stable sort it keeps the table's order; a value outside the enumerators falls through to 0, an
// empty list.
unsigned PlaceIn(const MediaTypeRow& row, MediaList list)
{
    switch (list) {
    case MediaList::AllSupported: return 1;
    case MediaList::Gathered: return row.gathered;
    case MediaList::Scheduled: return row.scheduled;
    case MediaList::AudioFilter: return row.audioFilter;
    case MediaList::VideoFilter: return row.videoFilter;
    case MediaList::PlaylistFilter: return row.playlistFilter;
    case MediaList::Registered: return row.registered;
    case MediaList::VideoEngine: return row.videoEngine;
    case MediaList::Midi: return row.midi;
    case MediaList::YouTubeAudio: return row.youTubeAudio;
    case MediaList::YouTubeRefresh: return row.youTubeRefresh;
    }
    return 0;
}

// Both forms of each list, indexed by the enumerator's value; the ASCII pointers point at the
// table's own literals.
struct Lists {
    std::array<std::vector<const char*>, kListCount> names;
    std::array<std::vector<WString>, kListCount> wide;
};

const Lists& AllLists()
{
    // Built once, on the first call of any list accessor; the function-local static makes that
    // build thread-safe, and nothing changes the vectors afterwards, so the references handed out
    // stay valid.
    static const Lists lists = [] {
        Lists made;
        for (size_t i = 0; i < kListCount; ++i) {
            MediaList list = static_cast<MediaList>(i);
            std::vector<const MediaTypeRow*> rows;
            for (const MediaTypeRow& row : kMediaTypes)
                if (PlaceIn(row, list)) rows.push_back(&row);
            // Stable, so rows sharing a place keep the table's order: Gathered is all 1s and comes
            // out as .mp3, .wav, .ogg and so on, while Registered sorts .flac 9 before .aac 10 and
            // .m4a 11.
            std::stable_sort(rows.begin(), rows.end(), [list](const MediaTypeRow* a, const MediaTypeRow* b) {
                return PlaceIn(*a, list) < PlaceIn(*b, list);
            });
            for (const MediaTypeRow* row : rows) {
                made.names[i].push_back(row->extension);
                made.wide[i].push_back(Utf8ToWide(row->extension));
            }
        }
        return made;
    }();
    return lists;
}

}  // namespace

const std::vector<WString>& MediaTypes(MediaList list) { return AllLists().wide[static_cast<size_t>(list)]; }

const std::vector<const char*>& MediaTypeNames(MediaList list) { return AllLists().names[static_cast<size_t>(list)]; }

bool IsMediaType(const WString& extension, MediaList list)
{
    // An empty extension matches nothing, and returning here also keeps &lower[0] off an empty
    // string.
    if (extension.empty()) return false;
    WString lower = extension;
    // Lowers a copy in place, so ".MP3" becomes ".mp3" and matches; the search is linear over at
    // most the table's 51 rows.
    CharLowerBuffW(&lower[0], static_cast<DWORD>(lower.size()));
    const std::vector<WString>& types = MediaTypes(list);
    return std::find(types.begin(), types.end(), lower) != types.end();
}

WString MediaTypePattern(MediaList list)
{
    WString pattern;
    for (const WString& type : MediaTypes(list)) {
        // Separators go only between items: PlaylistFilter gives "*.m3u;*.m3u8;*.pls", and a list
        // with no types gives the empty string.
        if (!pattern.empty()) pattern += ';';
        pattern += TEXT("*") + type;
    }
    return pattern;
}
