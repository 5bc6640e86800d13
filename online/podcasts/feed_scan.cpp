// The feed scanners: fixed, case-sensitive searches on UTF-16 text. Every loop moves
// forward through its input, so a hostile document costs at most a pass per rule.
#include "online/podcasts/feed_scan.h"

namespace {

const size_t npos = WString::npos;

bool At(const WString& s, size_t i, const WCHAR* pattern, size_t length)
{
    return i + length <= s.size() && s.compare(i, length, pattern, length) == 0;
}

// Every `from` becomes the one character `to`. The scan goes on at the character just
// produced, so "&amp;amp;" ends as "&".
void ReplaceChained(WString& s, const WCHAR* from, WCHAR to)
{
    size_t length = 0;
    while (from[length]) ++length;
    size_t i = s.find(from, 0, length);
    if (i == npos) return;
    WString out;
    out.reserve(s.size());
    out.append(s, 0, i);
    while (i < s.size()) {
        if (At(s, i, from, length)) {
            i += length - 1;
            s[i] = to;   // the produced character is scanned again
            if (to != from[0]) {
                out.push_back(to);
                ++i;
            }
            continue;
        }
        size_t next = s.find(from[0], i + 1);
        if (next == npos) next = s.size();
        out.append(s, i, next - i);
        i = next;
    }
    s.swap(out);
}

void ReplaceAll(WString& s, const WCHAR* from, const WCHAR* to)
{
    size_t length = 0;
    while (from[length]) ++length;
    size_t i = s.find(from, 0, length);
    if (i == npos) return;
    WString out;
    out.reserve(s.size());
    size_t last = 0;
    for (; i != npos; i = s.find(from, i, length)) {
        out.append(s, last, i - last);
        out += to;
        i += length;
        last = i;
    }
    out.append(s, last, npos);
    s.swap(out);
}

int DigitValue(WCHAR c, bool hex)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (hex && c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (hex && c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

void DecodeNumericReferences(WString& s)
{
    size_t i = s.find(TEXT("&#"));
    if (i == npos) return;
    WString out;
    out.reserve(s.size());
    out.append(s, 0, i);
    while (i < s.size()) {
        if (s[i] != '&' || !At(s, i, TEXT("&#"), 2)) {
            size_t next = s.find('&', i + 1);
            if (next == npos) next = s.size();
            out.append(s, i, next - i);
            i = next;
            continue;
        }
        size_t semi = s.find(';', i);
        if (semi != npos && semi - i <= 7) {
            size_t d = i + 2;
            bool hex = d < semi && (s[d] == 'x' || s[d] == 'X');
            if (hex) ++d;
            unsigned long value = 0;
            for (int v; d < semi && (v = DigitValue(s[d], hex)) >= 0; ++d) value = value * (hex ? 16 : 10) + v;
            if (value >= 1 && value <= 0xFFFF) {
                s[semi] = static_cast<WCHAR>(value);   // scanned again from here
                i = semi;
                if (s[semi] != '&') {
                    out.push_back(s[semi]);
                    ++i;
                }
                continue;
            }
        }
        out.push_back(s[i]);
        ++i;
    }
    s.swap(out);
}

// Removes every <...>; a '<' without a later '>' ends the removal there.
void RemoveTags(WString& s)
{
    size_t lt = s.find('<');
    if (lt == npos) return;
    WString out;
    out.reserve(s.size());
    size_t last = 0;
    while (lt != npos) {
        size_t gt = s.find('>', lt);
        if (gt == npos) break;
        out.append(s, last, lt - last);
        last = gt + 1;
        lt = s.find('<', last);
    }
    out.append(s, last, npos);
    s.swap(out);
}

void DecodeNoteEntities(WString& s, bool withApostropheNumber)
{
    ReplaceAll(s, TEXT("&nbsp;"), TEXT(" "));
    ReplaceChained(s, TEXT("&amp;"), '&');
    ReplaceChained(s, TEXT("&quot;"), '"');
    ReplaceChained(s, TEXT("&apos;"), '\'');
    ReplaceChained(s, TEXT("&lt;"), '<');
    ReplaceChained(s, TEXT("&gt;"), '>');
    if (withApostropheNumber) ReplaceChained(s, TEXT("&#39;"), '\'');
}

}  // namespace

WString DecodeXmlEntities(const WString& text, bool withNbsp)
{
    WString s = text;
    if (s.find('&') == npos) return s;
    ReplaceChained(s, TEXT("&amp;"), '&');
    ReplaceChained(s, TEXT("&lt;"), '<');
    ReplaceChained(s, TEXT("&gt;"), '>');
    ReplaceChained(s, TEXT("&quot;"), '"');
    ReplaceChained(s, TEXT("&apos;"), '\'');
    if (withNbsp) ReplaceChained(s, TEXT("&nbsp;"), ' ');
    DecodeNumericReferences(s);
    return s;
}

WString GetXmlElementTextIn(const WString& xml, size_t from, size_t to, const WString& name)
{
    if (to > xml.size()) to = xml.size();
    WString open = TEXT("<") + name, close = TEXT("</") + name + TEXT(">");
    size_t start = xml.find(open, from);
    if (start == npos || start >= to) return WString();
    size_t gt = xml.find('>', start + open.size());
    if (gt == npos || gt >= to) return WString();
    size_t content = gt + 1;
    size_t end = xml.find(close, content);
    if (end == npos || end + close.size() > to) return WString();
    WString text = xml.substr(content, end - content);
    if (text.size() > 8) {
        size_t cdata = text.find(TEXT("<![CDATA["));
        size_t last = text.rfind(TEXT("]]>"));
        if (cdata != npos && last != npos && last >= cdata + 9) text = text.substr(cdata + 9, last - cdata - 9);
    }
    return DecodeXmlEntities(text, true);
}

WString GetXmlElementText(const WString& xml, const WString& name)
{
    return GetXmlElementTextIn(xml, 0, xml.size(), name);
}

WString GetXmlAttribute(const WString& tag, const WString& name)
{
    for (WCHAR quote : {u'"', u'\''}) {
        WString key = name + TEXT("=") + quote;
        size_t at = tag.find(key);
        if (at == npos) continue;
        size_t start = at + key.size();
        size_t end = tag.find(quote, start);
        return end == npos ? WString() : tag.substr(start, end - start);
    }
    return WString();
}

WString GetEnclosureUrl(const WString& itemText)
{
    size_t tag = itemText.find(TEXT("<enclosure"));
    if (tag == npos) return WString();
    for (WCHAR quote : {u'"', u'\''}) {
        WString key = WString(TEXT("url=")) + quote;
        size_t at = itemText.find(key, tag);
        if (at == npos) continue;
        size_t start = at + key.size();
        size_t end = itemText.find(quote, start);
        return end == npos ? WString() : itemText.substr(start, end - start);
    }
    return WString();
}

WString HtmlToPlainText(const WString& html)
{
    WString s = html;
    // <br ...> becomes a line feed.
    for (size_t at = s.find(TEXT("<br")); at != npos; at = s.find(TEXT("<br"), at)) {
        size_t gt = s.find('>', at);
        if (gt == npos) break;
        s.replace(at, gt + 1 - at, 1, '\n');
        ++at;
    }
    ReplaceAll(s, TEXT("</p>"), TEXT("\n\n"));
    ReplaceAll(s, TEXT("</div>"), TEXT("\n"));
    RemoveTags(s);
    DecodeNoteEntities(s, true);
    // Runs of line feeds shrink to two (one blank line), then CR LF throughout.
    WString out;
    out.reserve(s.size() + s.size() / 16);
    int feeds = 0;
    for (WCHAR c : s) {
        feeds = c == '\n' ? feeds + 1 : 0;
        if (feeds > 2) continue;
        if (c == '\n' && (out.empty() || out.back() != '\r')) out.push_back('\r');
        out.push_back(c);
    }
    return out;
}

WString DescriptionSummary(const WString& description)
{
    WString s = description;
    RemoveTags(s);
    DecodeNoteEntities(s, false);
    size_t a = 0;
    while (a < s.size() && (s[a] == ' ' || s[a] == '\n' || s[a] == '\r' || s[a] == '\t')) ++a;
    s.erase(0, a);
    if (s.size() > 150) s = s.substr(0, 147) + TEXT("...");
    return s;
}

WString GetUrlFileExtension(const WString& url)
{
    size_t cut = url.find_first_of(TEXT("?#"));
    WString rest = url.substr(0, cut);
    size_t dot = rest.rfind('.'), slash = rest.rfind('/');
    if (dot == npos || (slash != npos && dot < slash)) return TEXT(".mp3");
    WString ext = rest.substr(dot);
    // Only a short run of letters and digits: anything else could carry a separator,
    // a device name or a second extension into the file name.
    if (ext.size() < 2 || ext.size() > 9) return TEXT(".mp3");
    for (size_t i = 1; i < ext.size(); ++i) {
        WCHAR c = ext[i];
        bool alnum = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        if (!alnum) return TEXT(".mp3");
    }
    return ext;
}
