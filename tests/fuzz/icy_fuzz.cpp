// Fuzz target: ICY and HTTP header lines of a network stream as the library keeps them
// (header blocks) and as the player reads them (station name, genre, bit rate), and
// the in-band metadata's StreamTitle as the player reads it (quoted values, the
// extended artist/title forms, "artist - title"). The input is the header text, then
// a blank line, then the metadata text.
// sources: platform/audio/core/bass_tags.cpp playback/tags/tag_blocks.cpp base/text.cpp platform/paths.cpp tests/fuzz/shim/win32_native.cpp
// flags: -Itests/fuzz/shim -lavformat -lavutil
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>
#include "platform/audio/core/bass_tags.h"
#include "playback/tags/tags.h"
#include "tests/fuzz/fuzz_check.h"

namespace {

const char* const kHeaders[] = {"icy-name", "icy-genre", "icy-br", "icy-url", "icy-metaint", "Content-Type", "c"};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string input(reinterpret_cast<const char*>(data), size);
    size_t split = input.find("\n\n");
    std::string headers = input.substr(0, split);
    // FFmpeg hands both texts over as C strings.
    headers.resize(strlen(headers.c_str()));
    std::string meta = split == std::string::npos ? std::string() : input.substr(split + 2);
    meta.resize(strlen(meta.c_str()));

    std::string block = bass::HeaderBlock(headers);
    if (!block.empty()) {
        FUZZ_CHECK(block.size() >= 3 && block[block.size() - 1] == 0 && block[block.size() - 2] == 0 &&
               block[block.size() - 3] != 0);
        for (size_t at = 0; at + 1 < block.size(); at = block.find('\0', at) + 1) {
            FUZZ_CHECK(block[at] != 0);
            std::string line = block.substr(at, block.find('\0', at) - at);
            FUZZ_CHECK(line.find('\n') == std::string::npos && line.back() != '\r');
        }
        std::vector<char> own(block.begin(), block.end());   // no NUL past the block's own
        for (const char* name : kHeaders) {
            std::string value = GetHeaderValue(own.data(), name);
            FUZZ_CHECK(value.find('\n') == std::string::npos && value.find('\r') == std::string::npos);
            FUZZ_CHECK(IcyBitrateValue(value) >= 0);
        }
    }
    if (!meta.empty()) {
        std::vector<char> own(meta.c_str(), meta.c_str() + meta.size() + 1);
        std::string streamTitle = GetQuotedMetaValue(own.data(), "StreamTitle");
        GetQuotedMetaValue(own.data(), "StreamUrl");
        std::string artist, title;
        SplitArtistTitle(streamTitle, artist, title);
        FUZZ_CHECK(artist.size() <= streamTitle.size() && title.size() <= streamTitle.size());
        std::string limited = LimitUtf8(title, 16);
        FUZZ_CHECK(limited.size() <= 16 && title.compare(0, limited.size(), limited) == 0);
    }
    return 0;
}
