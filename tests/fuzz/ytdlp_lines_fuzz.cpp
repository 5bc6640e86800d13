// Fuzz target: yt-dlp's one-object-per-line output as the program reads it (results
// with an id, title, channel and duration), and the URLs and command-line arguments
// built from the ids and titles it finds.
// sources: online/youtube/youtube_results.cpp online/youtube/ytdlp_arguments.cpp online/endpoints.cpp base/text.cpp platform/paths.cpp tests/fuzz/shim/win32_native.cpp
// flags: -Itests/fuzz/shim
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>
#include "online/youtube/youtube_results.h"
#include "online/youtube/ytdlp_runner.h"
#include "tests/fuzz/fuzz_check.h"

namespace {

// An argument text whose quotes pair up: each quoted argument ends where it should.
bool QuotesBalanced(const WString& arguments) {
    size_t quotes = 0;
    for (WCHAR c : arguments) quotes += c == '"';
    return quotes % 2 == 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string bytes(reinterpret_cast<const char*>(data), size);
    WString output = Utf8ToWide(bytes);   // as the runner decodes what yt-dlp wrote
    std::vector<YouTubeResult> results;
    ReadYouTubeResultLines(output, results);
    for (const YouTubeResult& r : results) {
        FUZZ_CHECK(IsSafeYouTubeId(r.videoId) && !r.title.empty());
        WString url = BuildWatchUrl(r.videoId);
        FUZZ_CHECK(!url.empty() && url.find(r.videoId) != WString::npos);
        FUZZ_CHECK(QuotesBalanced(YtdlpCacheArguments(TEXT("C:\\cache"), r.videoId)));
        FUZZ_CHECK(QuotesBalanced(YtdlpDownloadArguments(TEXT("C:\\Music\\") + StripShellChars(r.title), r.videoId)));
        FUZZ_CHECK(QuotesBalanced(YtdlpSearchArguments(r.title, 50)));
        FUZZ_CHECK(QuotesBalanced(YtdlpPlaylistArguments(r.videoId)));
        YouTubeResultLine(r);
    }
    // A line's text as a search and as a playlist id the user typed.
    WString first = output.substr(0, output.find('\n'));
    FUZZ_CHECK(QuotesBalanced(YtdlpSearchArguments(first, 5)));
    FUZZ_CHECK(QuotesBalanced(YtdlpPlaylistArguments(first)));
    FUZZ_CHECK(StripShellChars(first).find_first_of(TEXT("\"%&<>^|")) == WString::npos);
    return 0;
}
