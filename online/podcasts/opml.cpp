// The OPML reader (outline tags with an xmlUrl attribute, in either quote) and the
// exported document with the names and URLs escaped for XML attributes.
#include "online/podcasts/opml.h"
#include "online/podcasts/feed_scan.h"
#include "online/http_client.h"
#include <cstring>

namespace {

const size_t kMaxOpmlBytes = 10u * 1024 * 1024;

std::string Escape(const std::string& text, bool apostrophe)
{
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += apostrophe ? "&apos;" : "'"; break;
        default: out += c;
        }
    }
    // A value ending in '=' would end in '="' in the tag, where a reader that finds an
    // attribute by its name, '=' and quote would take it for the next attribute's start
    // ("Talk xmlUrl=" read back as the feed URL); the last '=' goes as a reference.
    if (!out.empty() && out.back() == '=') out.replace(out.size() - 1, 1, "&#61;");
    return out;
}

}  // namespace

std::vector<OpmlFeed> ParseOpmlText(const WString& text)
{
    std::vector<OpmlFeed> feeds;
    for (size_t p = 0;;) {
        size_t open = text.find(TEXT("<outline"), p);
        if (open == WString::npos) break;
        size_t close = text.find('>', open);
        if (close == WString::npos) break;
        WString tag = text.substr(open, close + 1 - open);
        p = close;
        WString url = GetXmlAttribute(tag, TEXT("xmlUrl"));
        if (url.empty()) url = GetXmlAttribute(tag, TEXT("xmlurl"));
        url = TrimBlanks(DecodeXmlEntities(url, false));
        if (url.empty()) continue;
        WString title = GetXmlAttribute(tag, TEXT("text"));
        if (title.empty()) title = GetXmlAttribute(tag, TEXT("title"));
        feeds.emplace_back(DecodeXmlEntities(title, false), url);
    }
    return feeds;
}

std::vector<OpmlFeed> ParseOpmlFile(const WString& path)
{
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return {};
    LARGE_INTEGER size = {};
    std::string bytes;
    bool ok = GetFileSizeEx(file, &size) && size.QuadPart >= 1 && size.QuadPart <= static_cast<LONGLONG>(kMaxOpmlBytes);
    if (ok) {
        bytes.resize(static_cast<size_t>(size.QuadPart));
        DWORD got = 0;
        ok = ReadFile(file, &bytes[0], static_cast<DWORD>(bytes.size()), &got, nullptr) && got == bytes.size();
    }
    CloseHandle(file);
    if (!ok) return {};
    bytes.resize(strlen(bytes.c_str()));   // the text ends at a NUL byte
    return ParseOpmlText(DecodeUtf8Bytes(bytes));
}

std::string BuildOpmlExport(const std::vector<PodcastSubscription>& subscriptions)
{
    std::string out = "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<opml version=\"2.0\">\n  <head>\n"
                      "    <title>Quorvelline Podcast Subscriptions</title>\n  </head>\n  <body>\n";
    for (const PodcastSubscription& s : subscriptions)
        out += "    <outline type=\"rss\" text=\"" + Escape(WideToUtf8(s.name), true) + "\" xmlUrl=\"" +
               Escape(WideToUtf8(s.feedUrl), false) + "\"/>\n";
    return out + "  </body>\n</opml>\n";
}

