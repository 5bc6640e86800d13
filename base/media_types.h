// The media types the program knows, in one table: each list of them (the types a
// folder is gathered by, the Open dialog's rows, the registered file types, the video
// engine's, MIDI, the YouTube audio files) is a column of it.
#pragma once
#include "base/text.h"
#include <vector>

enum class MediaList {
    AllSupported,     // the Open dialog's "All Supported": every row, in the table's order
    Gathered,         // the files taken from folders, drops and the command line
    Scheduled,        // the scheduler's "All Supported" when a file is chosen for an event
    AudioFilter,      // the Open dialog's "Audio Files"
    VideoFilter,      // the Open dialog's "Video Files"
    PlaylistFilter,   // the Open dialog's "Playlists"
    Registered,       // the file types pointed at the program
    VideoEngine,      // the files the video engine plays
    Midi,             // the files opened as MIDI
    YouTubeAudio,     // what yt-dlp leaves, looked for in this order (cache and download)
    YouTubeRefresh,   // a cached file's newer copy waiting, in this order
};

// The extensions of a list, each with its dot and in lower case, in the list's order.
const std::vector<WString>& MediaTypes(MediaList list);
// The same as ASCII text, for a comparison character by character (the gathering's).
const std::vector<const char*>& MediaTypeNames(MediaList list);
// Whether `extension` (with its dot, in any letter case) is one of the list's.
bool IsMediaType(const WString& extension, MediaList list);
// The list as a file dialog's pattern: "*.mp3;*.wav;...".
WString MediaTypePattern(MediaList list);
