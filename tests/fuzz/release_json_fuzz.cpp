// Fuzz target: a release list answer as the release check and the updaters read it
// (the newest release object, its string fields, its assets and their digests, the
// Windows archive and installer), and a checksum file's lines.
// sources: updates/release_json.cpp
// flags: -Itests/fuzz/shim
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>
#include "updates/release_json.h"
#include "tests/fuzz/fuzz_check.h"

std::string NormalizeSha256Hex(const std::string& text);

namespace {

bool IsDigest(const std::string& d) {
    if (d.size() != 64) return false;
    for (char c : d)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    std::string object;
    if (FirstReleaseObject(text, object)) {
        FUZZ_CHECK(!object.empty() && object[0] == '{' && text.find(object) != std::string::npos);
        for (const char* key : {"body", "tag_name", "name", "assets"}) {
            std::string value = GetJsonStringField(object, key);
            FUZZ_CHECK(value.size() <= object.size());
        }
        for (const ReleaseAsset& a : ReleaseAssets(object)) FUZZ_CHECK(a.sha256.empty() || IsDigest(a.sha256));
        WindowsAssets found = FindWindowsAssets(object);
        for (const ReleaseAsset& a : found.checksumFiles) {
            std::string digest = DigestFromChecksumFile(a.name, text, found.zip.name);
            FUZZ_CHECK(digest.empty() || IsDigest(digest));
        }
    }
    GetJsonStringField(text, "tag_name");
    // The text as a checksum file of either kind.
    for (const char* file : {"Quorvelline.zip.sha256", "SHA256SUMS"}) {
        std::string digest = DigestFromChecksumFile(file, text, "Quorvelline.zip");
        FUZZ_CHECK(digest.empty() || IsDigest(digest));
    }
    FUZZ_CHECK(NormalizeSha256Hex(text).empty() || IsDigest(NormalizeSha256Hex(text)));
    return 0;
}
