// Fuzz target: a Data API search answer as the program reads it (each video's id,
// title and channel, the next page token) and the literal JSON key scanner under it.
// sources: online/youtube/youtube_results.cpp online/youtube/ytdlp_arguments.cpp online/endpoints.cpp tests/fuzz/shim/native_win.cpp
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>
#include "online/youtube/youtube_results.h"
#include "online/youtube/ytdlp_runner.h"

namespace {

void Check(bool ok) {
    if (!ok) abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string bytes(reinterpret_cast<const char*>(data), size);
    WString body = Utf8ToWide(bytes);   // as the HTTP client decodes the answer
    std::vector<YouTubeResult> results;
    WString token;
    bool found = ReadYouTubeApiAnswer(body, results, token);
    Check(found == !results.empty());
    for (const YouTubeResult& r : results) {
        Check(IsSafeYouTubeId(r.videoId) && !r.title.empty());
        Check(!BuildWatchUrl(r.videoId).empty());
    }
    for (const WCHAR* key : {TEXT("title"), TEXT("videoId"), TEXT("nextPageToken"), TEXT("")}) {
        WString value = JsonFindString(body, key);
        Check(value.size() <= body.size());
    }
    return 0;
}
