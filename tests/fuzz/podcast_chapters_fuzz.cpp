// Fuzzes the podcast chapters scan: the input is a chapters document as it arrives (UTF-8).
// Each object of the "chapters" array gives one chapter with a start that is a number.
// sources: online/podcasts/podcast_chapters.cpp online/http_client.cpp online/plain_http.cpp online/chunked_body.cpp tests/fuzz/shim/request_wait_native.cpp base/portable.cpp base/text.cpp platform/paths.cpp tests/fuzz/shim/win32_native.cpp online/winhttp_headers.cpp
// flags: -Itests/fuzz/shim
#include "online/podcasts/podcast_chapters.h"
#include "online/podcasts/podcast_http.h"
#include "online/http_client.h"
#include "tests/fuzz/fuzz_check.h"

// No request leaves a harness.
WString HttpGet(const WString&, FeedFetchDiagnostics*) { return WString(); }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    WString text = DecodeUtf8Bytes(std::string(reinterpret_cast<const char*>(data), size));
    std::vector<Chapter> chapters;
    bool found = ParsePodcastChapters(text, chapters);
    FUZZ_CHECK(found == !chapters.empty() && chapters.size() <= 10000);
    size_t objects = 0;
    for (WCHAR c : text) objects += c == '}';
    FUZZ_CHECK(chapters.size() <= objects);
    for (const Chapter& c : chapters) {
        FUZZ_CHECK(c.startSeconds == c.startSeconds);
        FUZZ_CHECK(c.title.size() < text.size());
    }
    return 0;
}
