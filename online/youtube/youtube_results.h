// One found video, and reading yt-dlp's JSON lines, a Data API answer and the fields
// of a JSON text by the program's literal key scanner.
#pragma once
#include "base/text.h"
#include <vector>

struct YouTubeResult {
    WString videoId;
    WString title;
    WString channel;
    WString duration;   // display text; empty for Data API results
};

// The string value of the first "key" in the text ("" when there is none): up to the
// first quote no backslash escapes (or the end), with its JSON escapes undone: \uXXXX
// (surrogate pairs too), \" \\ \/, and \n and the other control escapes as a blank.
WString JsonFindString(const WString& text, const WCHAR* key);
WString JsonGetFirstString(const WString& text, std::initializer_list<const WCHAR*> keys);
// Appends one result per line that starts with '{' and has a usable id and a title.
void ReadYouTubeResultLines(const WString& output, std::vector<YouTubeResult>& results);
// Appends the results of a Data API search answer (each "videoId" after "items" with
// the title and channel of its snippet; those with a usable id and a title) and sets
// the answer's next page token. False when the answer holds no result.
bool ReadYouTubeApiAnswer(const WString& body, std::vector<YouTubeResult>& results, WString& nextPageToken);
// The list line of a result: title, " - channel" and " [duration]" when present.
WString YouTubeResultLine(const YouTubeResult& result);
