// The chapters scan: the objects of the "chapters" array found by counting braces,
// each read for its "startTime" number and "title" string, its escapes undone.
#include "online/podcasts/podcast_chapters.h"
#include "online/podcasts/podcast_http.h"
#include "online/http_client.h"
#include "base/portable.h"
#include "base/text.h"

namespace {

const size_t npos = WString::npos;
// The scan stops once this many chapters are read, and the rest of the array is ignored.
const size_t kMaxChapters = 10000;

double StartOf(const WString& object)
{
    size_t key = object.find(TEXT("\"startTime\""));
    if (key == npos) return 0;
    size_t colon = object.find(':', key);
    if (colon == npos) return 0;
    std::string number;
    // Blanks before the number are skipped, then up to 64 ASCII number characters are taken until
    // the first other one: "startTime": 12.5, gives "12.5".
    for (size_t i = colon + 1; i < object.size() && number.size() < 64; ++i) {
        WCHAR c = object[i];
        if (c > 0x7f) break;
        if (number.empty() && (c == ' ' || c == '\t' || c == '\r' || c == '\n')) continue;
        if (!((c >= '0' && c <= '9') || c == '.' || c == '-' || c == '+' || c == 'e' || c == 'E')) break;
        number.push_back(static_cast<char>(c));
    }
    double value = StrtodC(number.c_str(), nullptr);
    return value == value ? value : 0;   // a NaN is no start
}

WString TitleOf(const WString& object)
{
    size_t key = object.find(TEXT("\"title\""));
    if (key == npos) return WString();
    size_t colon = object.find(':', key);
    if (colon == npos) return WString();
    size_t open = object.find('"', colon);
    if (open == npos) return WString();
    size_t close = JsonStringEnd(object, open + 1);
    // A string without its closing quote gives an empty title.
    if (close >= object.size()) return WString();
    return JsonUnescape(object, open + 1, close);
}

}  // namespace

bool ParsePodcastChapters(const WString& text, std::vector<Chapter>& chapters)
{
    chapters.clear();
    // Text of nine characters or fewer cannot hold the ten-character key "chapters" with its
    // quotes.
    if (text.size() <= 9) return false;
    size_t key = text.find(TEXT("\"chapters\""));
    if (key == npos) return false;
    size_t bracket = text.find('[', key);
    if (bracket == npos) return false;
    // Braces are counted from the array's '['. Only objects at depth 1, the array's own elements,
    // become chapters; any nested object stays inside its element's text.
    long depth = 0;
    size_t start = npos;
    for (size_t i = bracket + 1; i < text.size() && chapters.size() < kMaxChapters; ++i) {
        WCHAR c = text[i];
        if (c == '{') {
            if (depth == 0) start = i;
            ++depth;
        } else if (c == '}') {
            if (depth == 1 && start != npos) {
                WString object = text.substr(start, i - start + 1);
                Chapter chapter;
                chapter.startSeconds = StartOf(object);
                chapter.title = TitleOf(object);
                chapters.push_back(chapter);
                start = npos;
            }
            if (depth > 0) --depth;   // a stray '}' never takes the depth below zero
        } else if (c == ']' && depth == 0) {
            break;
        }
    }
    // False when no object was found, even if the key and the array exist.
    return !chapters.empty();
}

bool LoadPodcastChapters(const WString& chaptersUrl, std::vector<Chapter>& chapters, bool* failed)
{
    chapters.clear();
    // failed is set only for a fetch that did not complete or answered outside 2xx; a non-http URL
    // or a body without chapters returns false with failed left false.
    if (failed) *failed = false;
    if (chaptersUrl.empty() || !IsHttpUrl(chaptersUrl)) return false;
    // The episode waits for its chapters: the radio's text bounds, not a feed's.
    HttpBody body;
    bool whole = HttpGetBody(chaptersUrl, nullptr, WString(), WString(), HttpLimits(), body);
    if (!whole || body.status < 200 || body.status > 299) {
        if (failed) *failed = true;
        return false;
    }
    // The body is decoded with DecodeUtf8Bytes, not with DecodeFeedBytes, so no byte-order mark or
    // declaration is consulted.
    return ParsePodcastChapters(DecodeUtf8Bytes(body.bytes), chapters);
}
