// String-aware scanners over release answers: value skipping, top-level fields, the
// first release, its assets and checksum files, and the digests they write.
#include "updates/release_json.h"
#include "updates/sha256.h"

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

size_t SkipBlanks(const std::string& s, size_t i)
{
    while (i < s.size() && IsBlank(s[i])) ++i;
    return i;
}

// From an opening '"' to just past its closing quote; s.size() when unterminated.
size_t SkipString(const std::string& s, size_t i)
{
    // A backslash skips the character after it, so an escaped quote does not end the string: in
    // "a\"b" the scan stops only after the final quote.
    for (++i; i < s.size(); ++i) {
        if (s[i] == '\\') ++i;
        else if (s[i] == '"') return i + 1;
    }
    // An unterminated string runs to the end of the text, so callers always move forward.
    return s.size();
}

// Past one value starting at i (blanks skipped): a string, an object or array with
// everything nested in it, or a scalar up to the next separator.
size_t SkipValue(const std::string& s, size_t i)
{
    i = SkipBlanks(s, i);
    if (i >= s.size()) return i;
    if (s[i] == '"') return SkipString(s, i);
    // Braces and brackets share one depth counter and are not checked against each other. Strings
    // are skipped whole, so a '}' inside release notes never closes the object. For {"a":[1,"}"]}
    // the depth goes 1, 2, then back to 1 and 0, and the scan returns just past the last brace.
    if (s[i] == '{' || s[i] == '[') {
        int depth = 0;
        while (i < s.size()) {
            char c = s[i];
            if (c == '"') {
                i = SkipString(s, i);
                continue;
            }
            if (c == '{' || c == '[') ++depth;
            else if (c == '}' || c == ']') {
                if (--depth == 0) return i + 1;
            }
            ++i;
        }
        // Unbalanced nesting runs to the end of the text.
        return s.size();
    }
    while (i < s.size() && s[i] != ',' && s[i] != '}' && s[i] != ']' && !IsBlank(s[i])) ++i;
    return i;
}

// The span of the value of `key` among the members of the object starting at `open`.
bool FindMember(const std::string& s, size_t open, const std::string& key, size_t& valueStart, size_t& valueEnd)
{
    // Each member's value is skipped whole, so only top-level keys are seen. A "name" nested
    // inside an asset object never matches a search on the release object.
    if (open >= s.size() || s[open] != '{') return false;
    size_t i = open + 1;
    for (;;) {
        i = SkipBlanks(s, i);
        if (i >= s.size() || s[i] == '}') return false;
        if (s[i] == ',') {
            ++i;
            continue;
        }
        if (s[i] != '"') return false;
        size_t keyEnd = SkipString(s, i);
        // The key is compared raw, with escapes undecoded. The length guard keeps a lone quote at
        // the very end of the text from making the length underflow.
        std::string name = s.substr(i + 1, keyEnd > i + 1 ? keyEnd - i - 2 : 0);
        i = SkipBlanks(s, keyEnd);
        if (i >= s.size() || s[i] != ':') return false;
        size_t start = SkipBlanks(s, i + 1);
        size_t end = SkipValue(s, start);
        // When a key is written twice, the first occurrence wins.
        if (name == key) {
            valueStart = start;
            valueEnd = end;
            return true;
        }
        if (end <= i) return false;
        i = end;
    }
}

// Only ASCII letters are folded, so UTF-8 bytes in asset names pass through unchanged.
std::string Lower(std::string s)
{
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

bool HasAny(const std::string& text, std::initializer_list<const char*> parts)
{
    for (const char* part : parts)
        if (text.find(part) != std::string::npos) return true;
    return false;
}

bool EndsWith(const std::string& s, const std::string& tail)
{
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

}  // namespace

// For a release-list text the first '{' is that of the first release.
std::string GetJsonStringField(const std::string& json, const std::string& key)
{
    size_t open = json.find('{');
    size_t start = 0, end = 0;
    if (open == std::string::npos || !FindMember(json, open, key, start, end)) return std::string();
    // The value must be quoted at both ends. For "tag_name": "v1.2" the result is v1.2, with any
    // escapes kept as written.
    if (start >= json.size() || json[start] != '"' || end < start + 2 || json[end - 1] != '"') return std::string();
    return json.substr(start + 1, end - start - 2);
}

unsigned long long GetJsonNumberField(const std::string& json, const std::string& key)
{
    size_t open = json.find('{');
    size_t start = 0, end = 0;
    if (open == std::string::npos || !FindMember(json, open, key, start, end)) return 0;
    // At most 18 digits keeps n below 10^18, so n * 10 + digit cannot overflow. A sign, fraction,
    // exponent or quoted number gives 0.
    if (end <= start || end - start > 18) return 0;
    unsigned long long n = 0;
    for (size_t i = start; i < end; ++i) {
        if (json[i] < '0' || json[i] > '9') return 0;
        n = n * 10 + static_cast<unsigned long long>(json[i] - '0');
    }
    return n;
}

bool FirstReleaseObject(const std::string& text, std::string& object)
{
    size_t i = 0;
    // A UTF-8 byte-order mark is skipped.
    if (text.compare(0, 3, "\xEF\xBB\xBF") == 0) i = 3;
    i = SkipBlanks(text, i);
    // An empty list "[]" or a first element that is not an object gives false.
    if (i >= text.size() || text[i] != '[') return false;
    i = SkipBlanks(text, i + 1);
    if (i >= text.size() || text[i] != '{') return false;
    object = text.substr(i, SkipValue(text, i) - i);
    return true;
}

std::vector<ReleaseAsset> ReleaseAssets(const std::string& releaseObject)
{
    std::vector<ReleaseAsset> assets;
    size_t open = releaseObject.find('{');
    size_t start = 0, end = 0;
    if (open == std::string::npos || !FindMember(releaseObject, open, "assets", start, end)) return assets;
    if (start >= releaseObject.size() || releaseObject[start] != '[') return assets;
    size_t i = start + 1;
    // Elements that are not objects are stepped over without producing an asset.
    while (i < end) {
        i = SkipBlanks(releaseObject, i);
        if (i >= end || releaseObject[i] == ']') break;
        if (releaseObject[i] == ',') {
            ++i;
            continue;
        }
        size_t elementEnd = SkipValue(releaseObject, i);
        if (releaseObject[i] == '{') {
            std::string element = releaseObject.substr(i, elementEnd - i);
            ReleaseAsset asset;
            asset.name = GetJsonStringField(element, "name");
            asset.url = GetJsonStringField(element, "browser_download_url");
            std::string digest = GetJsonStringField(element, "digest");
            // The "sha256:" prefix is matched in any letter case. A digest that is not 64 hex
            // digits leaves sha256 empty.
            if (Lower(digest).compare(0, 7, "sha256:") == 0) asset.sha256 = NormalizeSha256Hex(digest.substr(7));
            asset.size = GetJsonNumberField(element, "size");
            assets.push_back(asset);
        }
        // A stray '}' inside the array makes SkipValue return i itself; stopping here keeps the
        // loop from spinning.
        if (elementEnd <= i) break;
        i = elementEnd;
    }
    return assets;
}

WindowsAssets FindWindowsAssets(const std::string& releaseObject)
{
    WindowsAssets found;
    ReleaseAsset plainZip;
    for (const ReleaseAsset& asset : ReleaseAssets(releaseObject)) {
        std::string name = Lower(asset.name);
        // Checksum files are sorted out first. That way "app-windows.zip.sha256" is taken as a
        // checksum file and not as the archive.
        if (name.find(".sha256") != std::string::npos || HasAny(name, {"sha256sums", "sha2-256sums", "checksums"})) {
            found.checksumFiles.push_back(asset);
            continue;
        }
        if (HasAny(name, {"linux", "macos", "darwin", "mac-", "-mac"})) continue;
        if (HasAny(name, {"setup", "installer"}) && name.find(".exe") != std::string::npos) {
            found.installer = asset;
            continue;
        }
        if (name.find(".zip") == std::string::npos) continue;
        // Every Windows-named .zip overwrites the one before, while plainZip keeps only the first
        // unnamed .zip.
        if (HasAny(name, {"windows", "win64", "win32", "win-", "-win"})) found.zip = asset;
        else if (plainZip.url.empty()) plainZip = asset;
    }
    if (found.zip.url.empty()) found.zip = plainZip;
    return found;
}

bool IsChecksumFileFor(const std::string& checksumFileName, const std::string& assetName)
{
    std::string name = Lower(checksumFileName);
    // A single-digest file must be named exactly after the asset plus ".sha256", with letter case
    // ignored: "App.zip.SHA256" belongs to "app.zip". List files are accepted for any asset.
    if (EndsWith(name, ".sha256")) return name == Lower(assetName) + ".sha256";
    return HasAny(name, {"sha256sums", "sha2-256sums", "checksums"});
}

std::string DigestFromChecksumFile(const std::string& checksumFileName, const std::string& content,
                                   const std::string& assetName)
{
    if (!IsChecksumFileFor(checksumFileName, assetName) || assetName.empty()) return std::string();
    bool single = EndsWith(Lower(checksumFileName), ".sha256");
    for (size_t start = 0; start < content.size();) {
        size_t end = content.find('\n', start);
        if (end == std::string::npos) end = content.size();
        std::string line = content.substr(start, end - start);
        start = end + 1;
        while (!line.empty() && (line.back() == '\r' || IsBlank(line.back()))) line.pop_back();
        size_t i = SkipBlanks(line, 0);
        size_t wordEnd = i;
        while (wordEnd < line.size() && !IsBlank(line[wordEnd])) ++wordEnd;
        // The first word must be 64 hex digits, so headings, comments and blank lines are passed
        // over.
        std::string digest = NormalizeSha256Hex(line.substr(i, wordEnd - i));
        if (digest.empty()) continue;
        size_t nameAt = SkipBlanks(line, wordEnd);
        // A '*' before the name is the binary-mode mark that sha256sum writes.
        if (nameAt < line.size() && line[nameAt] == '*') ++nameAt;
        std::string named = line.substr(nameAt);
        // A single-digest file may hold a bare digest with no name. Names are otherwise compared
        // exactly and with letter case kept, so "./app.zip" does not match "app.zip".
        if (single && (named.empty() || named == assetName)) return digest;
        if (!single && named == assetName) return digest;
    }
    return std::string();
}

std::string NormalizeSha256Hex(const std::string& text)
{
    // Exactly 64 characters are required; upper-case digits come back lower-cased, and any other
    // character gives empty.
    if (text.size() != 64) return std::string();
    std::string out;
    for (char c : text) {
        if (c >= '0' && c <= '9') out += c;
        else if (c >= 'a' && c <= 'f') out += c;
        else if (c >= 'A' && c <= 'F') out += static_cast<char>(c - 'A' + 'a');
        else return std::string();
    }
    return out;
}
