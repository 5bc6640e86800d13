// Fuzz target: a Data API search answer as the program reads it (each video's id,
// title and channel, the next page token) and the literal JSON key scanner under it.
// sources: online/youtube/youtube_results.cpp online/youtube/ytdlp_arguments.cpp online/endpoints.cpp base/text.cpp platform/paths.cpp tests/fuzz/shim/win32_native.cpp
// flags: -Itests/fuzz/shim
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>
#include "online/youtube/youtube_results.h"
#include "online/youtube/ytdlp_runner.h"
#include "tests/fuzz/fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string bytes(reinterpret_cast<const char*>(data), size);
    WString body = Utf8ToWide(bytes);   // as the HTTP client decodes the answer
    std::vector<YouTubeResult> results;
    WString token;
    bool found = ReadYouTubeApiAnswer(body, results, token);
    FUZZ_CHECK(found == !results.empty());
    for (const YouTubeResult& r : results) {
        FUZZ_CHECK(IsSafeYouTubeId(r.videoId) && !r.title.empty());
        FUZZ_CHECK(!BuildWatchUrl(r.videoId).empty());
    }
    for (const WCHAR* key : {TEXT("title"), TEXT("videoId"), TEXT("nextPageToken"), TEXT("")}) {
        WString value = JsonFindString(body, key);
        FUZZ_CHECK(value.size() <= body.size());
    }
    return 0;
}
