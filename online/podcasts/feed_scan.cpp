// The feed scanners: fixed, case-sensitive searches on UTF-16 text. Every loop moves
// forward through its input, so a hostile document costs at most a pass per rule.
#include "online/podcasts/feed_scan.h"
#include "online/radio/text_scan.h"
#include "online/http_client.h"
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

const size_t npos = WString::npos;

// True only when all `length` characters of pattern match s from i; a match that would run past
// the end of s is false, so callers can probe near the end without a bounds check of their own.
bool At(const WString& s, size_t i, const WCHAR* pattern, size_t length)
{
    if (i + length > s.size()) return false;
    for (size_t k = 0; k < length; ++k)
        if (s[i + k] != pattern[k]) return false;
    return true;
}

// Matches are taken left to right without overlap, and the search resumes after each match, so the
// inserted `to` text is never searched again; when nothing matches, s is left as it is and no copy
// is built.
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

// Returns -1 for a character that is not a digit of the base, and that -1 is what ends the digit
// loop of a numeric reference.
int DigitValue(WCHAR c, bool hex)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (hex && c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (hex && c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The result is built in `out` while `s` is read, but a decoded character is written back into `s`
// itself so it can be read again; text with no "&#" returns before any copy.
void DecodeNumericReferences(WString& s)
{
    size_t i = s.find(TEXT("&#"));
    if (i == npos) return;
    WString out;
    out.reserve(s.size());
    out.append(s, 0, i);
    while (i < s.size()) {
        // Text that does not open with "&#", a lone '&' included, is copied up to the next '&',
        // the only place a reference can begin.
        if (s[i] != '&' || !At(s, i, TEXT("&#"), 2)) {
            size_t next = s.find('&', i + 1);
            if (next == npos) next = s.size();
            AppendRun(out, s, i, next);
            i = next;
            continue;
        }
        // A reference is at most "&#xFFFF;": the ';' is looked for that far only.
        size_t semi = i + 2;
        while (semi < s.size() && semi - i <= 7 && s[semi] != ';') ++semi;
        // At most five characters lie between "&#" and ';', so the value below is at most 99999 in
        // decimal or 0xFFFF with an 'x', and cannot overflow.
        if (semi < s.size() && s[semi] == ';' && semi - i <= 7) {
            size_t d = i + 2;
            bool hex = d < semi && (s[d] == 'x' || s[d] == 'X');
            if (hex) ++d;
            unsigned long value = 0;
            for (int v; d < semi && (v = DigitValue(s[d], hex)) >= 0; ++d) value = value * (hex ? 16 : 10) + v;
            // Zero and values past U+FFFF stay as written: "&#0;" and "&#70000;" go through the
            // copy below unchanged.
            if (value >= 1 && value <= 0xFFFF) {
                // A decoded '&' is not emitted: i stays on it so the loop reads it as the start of
                // a new reference, which is how "&#38;#65;" ends as "A". Any other character is
                // emitted and passed.
                s[semi] = static_cast<WCHAR>(value);   // scanned again from here
                i = semi;
                if (s[semi] != '&') {
                    out.push_back(s[semi]);
                    ++i;
                }
                continue;
            }
        }
        // Searching from i + 1 makes sure the loop moves past this '&', and no reference can start
        // before the next '&'.
        size_t next = s.find('&', i + 1);   // no reference starts before it
        if (next == npos) next = s.size();
        AppendRun(out, s, i, next);
        i = next;
    }
    s.swap(out);
}

// The named references in one pass, with the result of decoding them one kind after
// another: a run of "amp;" after a '&' folds into it ("&amp;amp;lt;" is "&lt;"), then
// that '&' with what follows may be one of the others (none of which gives a '&').
void DecodeNamedReferences(WString& s, bool withNbsp)
{
    struct Named {
        const WCHAR* rest;
        size_t length;
        WCHAR character;
    };
    static const Named kNamed[] = {
        {TEXT("lt;"), 3, '<'}, {TEXT("gt;"), 3, '>'}, {TEXT("quot;"), 5, '"'}, {TEXT("apos;"), 5, '\''},
    };
    // Text with no '&' returns unchanged; otherwise everything before the first '&' is copied once
    // and the loop starts there.
    size_t i = s.find('&');
    if (i == npos) return;
    WString out;
    out.reserve(s.size());
    out.append(s, 0, i);
    while (i < s.size()) {
        if (s[i] != '&') {
            size_t next = s.find('&', i);
            if (next == npos) next = s.size();
            AppendRun(out, s, i, next);
            i = next;
            continue;
        }
        // Every "amp;" directly after the '&' is skipped, so one '&' in the output stands for the
        // whole chain before any other name is matched.
        size_t j = i + 1;
        while (At(s, j, TEXT("amp;"), 4)) j += 4;
        // When no name follows, the '&' itself is kept and i moves past only the skipped "amp;"
        // runs: "&amp;#65;" leaves "&#65;" for the numeric pass, and "&foo" stays "&foo".
        WCHAR produced = '&';
        for (const Named& n : kNamed)
            if (At(s, j, n.rest, n.length)) {
                produced = n.character;
                j += n.length;
                break;
            }
        // &nbsp; is tried only when asked and only after the four XML names fail; it becomes a
        // plain space, so "&amp;nbsp;" also ends as a space.
        if (produced == '&' && withNbsp && At(s, j, TEXT("nbsp;"), 5)) {
            produced = ' ';
            j += 5;
        }
        out.push_back(produced);
        i = j;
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
        // Text between tags is kept: "a<b>c<d" gives "ac<d", the unclosed "<d" being copied with
        // the tail after the loop.
        out.append(s, last, lt - last);
        last = gt + 1;
        lt = s.find('<', last);
    }
    out.append(s, last, npos);
    s.swap(out);
}

// &nbsp; becomes a space in one plain pass before the others; "&#39;" is decoded only when asked
// (HtmlToPlainText asks, DescriptionSummary does not), and no other numeric reference is touched
// here.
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
    // Named references go first so that what they leave, such as "&#65;" from "&amp;#65;", is then
    // decoded by the numeric pass into "A".
    if (s.find('&') == npos) return s;
    DecodeNamedReferences(s, withNbsp);
    DecodeNumericReferences(s);
    return s;
}

WString GetXmlElementTextIn(const WString& xml, size_t from, size_t to, const WString& name)
{
    if (to > xml.size()) to = xml.size();
    WString open = TEXT("<") + name, close = TEXT("</") + name + TEXT(">");
    // "<name" is matched without its '>' so that an opening tag with attributes is found too; the
    // first '>' after it ends that tag.
    size_t start = xml.find(open, from);
    if (start == npos || start >= to) return WString();
    size_t gt = xml.find('>', start + open.size());
    if (gt == npos || gt >= to) return WString();
    size_t content = gt + 1;
    size_t end = xml.find(close, content);
    // The whole element, closing tag included, has to end by `to`; an element that runs past the
    // bound gives empty text.
    if (end == npos || end + close.size() > to) return WString();
    WString text = xml.substr(content, end - content);
    // The CDATA opener is nine characters long; the kept content runs from after the first opener
    // to the last "]]>", anything outside them is dropped, and the result still goes through
    // entity decoding with &nbsp;.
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
    // Double quotes are tried first; once name=" is found, its value is returned, empty when it
    // has no closing quote, and the apostrophe form is not tried.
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
        return end == npos ? WString() : TrimBlanks(DecodeXmlEntities(itemText.substr(start, end - start), false));
    }
    return WString();
}

WString TrimBlanks(const WString& text)
{
    const WCHAR* blanks = TEXT(" \t\r\n");
    // Empty or all-blank text gives empty; for "  ab \n", a is 2 and the last non-blank is at 3,
    // so substr(2, 2) is "ab".
    size_t a = text.find_first_not_of(blanks);
    if (a == WString::npos) return WString();
    return text.substr(a, text.find_last_not_of(blanks) + 1 - a);
}

namespace {

// The scheme's length (letters, digits, '+', '-', '.' after a letter, then ':'), 0 when none.
size_t SchemeLength(const WString& url)
{
    if (url.empty() || !((url[0] >= 'a' && url[0] <= 'z') || (url[0] >= 'A' && url[0] <= 'Z'))) return 0;
    for (size_t i = 1; i < url.size(); ++i) {
        WCHAR c = url[i];
        if (c == ':') return i;
        bool letterOrDigit = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        if (!letterOrDigit && c != '+' && c != '-' && c != '.') return 0;
    }
    return 0;
}

// The path with its "." and ".." segments taken out (the query and fragment kept as they are).
WString WithoutDotSegments(const WString& path)
{
    size_t tail = path.find_first_of(TEXT("?#"));
    WString rest = tail == npos ? WString() : path.substr(tail);
    WString input = tail == npos ? path : path.substr(0, tail);
    std::vector<WString> segments;
    // The path is taken to begin with '/'; each segment starts one past a slash and runs to the
    // next one.
    size_t start = 1;   // past the leading '/'
    bool endsInDirectory = false;
    while (start <= input.size()) {
        size_t slash = input.find('/', start);
        WString segment = input.substr(start, slash == npos ? npos : slash - start);
        // Set again for every segment, so only a final "." or ".." leaves a trailing '/':
        // "/a/b/.." gives "/a/".
        endsInDirectory = segment == TEXT(".") || segment == TEXT("..");
        if (segment == TEXT("..")) {
            // A ".." at the root is dropped, so "/../a" gives "/a", and "/.." gives "/" through
            // the empty check below.
            if (!segments.empty()) segments.pop_back();
        } else if (segment != TEXT(".")) {
            segments.push_back(segment);
        }
        if (slash == npos) break;
        start = slash + 1;
    }
    WString out;
    for (const WString& segment : segments) out += TEXT("/") + segment;
    if (endsInDirectory || out.empty()) out += TEXT("/");
    return out + rest;
}

}  // namespace

WString ResolveLinkAgainst(const WString& base, const WString& link)
{
    // An empty link, a link with its own scheme, or any link against a base that is not http(s)
    // comes back untouched.
    if (link.empty() || SchemeLength(link) > 0 || !IsHttpUrl(base)) return link;
    size_t scheme = SchemeLength(base);
    size_t hostStart = scheme + 3;
    size_t pathStart = base.find_first_of(TEXT("/?#"), hostStart);
    if (pathStart == npos) pathStart = base.size();
    WString origin = base.substr(0, pathStart);
    // A "//host/..." link keeps only the base's scheme and its ':'.
    if (link.size() >= 2 && link[0] == '/' && link[1] == '/') return base.substr(0, scheme + 1) + link;
    if (link[0] == '/') return origin + WithoutDotSegments(link);
    WString path = base.substr(pathStart);
    size_t cut = path.find_first_of(TEXT("?#"));
    WString basePath = cut == npos ? path : path.substr(0, cut);
    if (basePath.empty()) basePath = TEXT("/");
    // A fragment link keeps the base's path and query and replaces any fragment the base has.
    if (link[0] == '#') return origin + (cut == npos ? path : path.substr(0, path.find('#'))) + link;
    if (link[0] == '?') return origin + basePath + link;
    return origin + WithoutDotSegments(basePath.substr(0, basePath.rfind('/') + 1) + link);
}

namespace {

// The code page of an encoding name of an XML declaration (letter case ignored), 0 when unknown.
UINT CodePageOfEncoding(std::string name)
{
    for (char& c : name)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    struct Named { const char* name; UINT codePage; };
    static const Named kNames[] = {
        {"utf-8", CP_UTF8}, {"utf8", CP_UTF8}, {"iso-8859-1", 1252}, {"iso8859-1", 1252}, {"iso_8859-1", 1252},
        {"latin1", 1252}, {"latin-1", 1252}, {"l1", 1252}, {"us-ascii", 1252}, {"ascii", 1252}, {"cp1252", 1252},
        {"koi8-r", 20866}, {"koi8-u", 21866},
    };
    for (const Named& n : kNames)
        if (name == n.name) return n.codePage;
    // ISO-8859-1 is read as Windows-1252, as browsers read it: its control range holds
    // the curly quotes and dashes that such feeds carry.
    for (const char* prefix : {"iso-8859-", "windows-"}) {
        size_t length = strlen(prefix);
        if (name.compare(0, length, prefix) != 0 || name.size() == length) continue;
        char* end = nullptr;
        long number = strtol(name.c_str() + length, &end, 10);
        // Anything after the digits makes the name unknown: "windows-1252x" gives 0.
        if (*end) return 0;
        // "iso-8859-15" gives 28590 + 15 = 28605; parts 2 to 16 other than 12 are accepted, and
        // "iso-8859-1" never gets here because the table maps it first.
        if (prefix[0] == 'i' && number >= 2 && number <= 16 && number != 12) return static_cast<UINT>(28590 + number);
        if (prefix[0] == 'w' && number >= 1250 && number <= 1258) return static_cast<UINT>(number);
    }
    return 0;
}

// The encoding named in an XML declaration at the start of `bytes`, "" when none.
std::string DeclaredEncoding(const std::string& bytes)
{
    size_t at = 0;
    while (at < bytes.size() && at < 64 && (bytes[at] == ' ' || bytes[at] == '\t' || bytes[at] == '\r' || bytes[at] == '\n')) ++at;
    if (bytes.compare(at, 5, "<?xml") != 0) return std::string();
    size_t end = bytes.find("?>", at);
    // The declaration must close within 400 bytes of its start, and "encoding" with its quoted
    // value must lie before that close.
    if (end == std::string::npos || end - at > 400) return std::string();
    size_t key = bytes.find("encoding", at);
    if (key == std::string::npos || key > end) return std::string();
    // Either quote may open the value, which ends at the same kind: encoding='koi8-r' gives
    // "koi8-r".
    size_t open = bytes.find_first_of("\"'", key);
    if (open == std::string::npos || open > end) return std::string();
    size_t close = bytes.find(bytes[open], open + 1);
    if (close == std::string::npos || close > end) return std::string();
    return bytes.substr(open + 1, close - open - 1);
}

WString InCodePage(UINT codePage, const char* data, size_t size)
{
    // Empty input gives empty text, and the size limit keeps the length within the int that
    // MultiByteToWideChar takes.
    if (size == 0 || size > 0x7fffffff) return WString();
    // The first call only measures the output and the second fills it; a failure of either gives
    // empty text.
    int n = MultiByteToWideChar(codePage, 0, data, static_cast<int>(size), nullptr, 0);
    if (n <= 0) return WString();
    WString out(static_cast<size_t>(n), 0);
    n = MultiByteToWideChar(codePage, 0, data, static_cast<int>(size), &out[0], n);
    out.resize(n > 0 ? static_cast<size_t>(n) : 0);
    return out;
}

WString Utf16Bytes(const std::string& bytes, bool bigEndian)
{
    WString out;
    out.reserve(bytes.size() / 2);
    // Starting at 2 passes the byte-order mark; an odd last byte is dropped. The bytes FF FE 41 00
    // give "A".
    for (size_t i = 2; i + 1 < bytes.size(); i += 2) {
        unsigned char a = static_cast<unsigned char>(bytes[i]), b = static_cast<unsigned char>(bytes[i + 1]);
        out += static_cast<WCHAR>(bigEndian ? (a << 8) | b : (b << 8) | a);
    }
    return out;
}

}  // namespace

WString DecodeFeedBytes(const std::string& bytes)
{
    // A byte-order mark decides first; the UTF-8 mark is left out of the text, and Utf16Bytes
    // skips the UTF-16 ones.
    if (bytes.compare(0, 3, "\xEF\xBB\xBF") == 0) return InCodePage(CP_UTF8, bytes.data() + 3, bytes.size() - 3);
    if (bytes.compare(0, 2, "\xFF\xFE") == 0) return Utf16Bytes(bytes, false);
    if (bytes.compare(0, 2, "\xFE\xFF") == 0) return Utf16Bytes(bytes, true);
    UINT declared = CodePageOfEncoding(DeclaredEncoding(bytes));
    // A declared UTF-8 is not trusted: it falls through to the validity test below, as a feed with
    // no declaration does, and so does a declared encoding whose conversion gives nothing.
    if (declared && declared != CP_UTF8) {
        WString text = InCodePage(declared, bytes.data(), bytes.size());
        if (!text.empty()) return text;
    }
    return InCodePage(IsValidUtf8(bytes.data(), bytes.size()) ? CP_UTF8 : 1252, bytes.data(), bytes.size());
}

WString HtmlToPlainText(const WString& html)
{
    // <br ...> becomes a line feed; a "<br" without a later '>' ends the search.
    WString s;
    s.reserve(html.size());
    size_t last = 0;
    for (size_t at = html.find(TEXT("<br")); at != npos; at = html.find(TEXT("<br"), last)) {
        size_t gt = html.find('>', at);
        if (gt == npos) break;
        s.append(html, last, at - last);
        s.push_back('\n');
        last = gt + 1;
    }
    s.append(html, last, npos);
    // Paragraph ends give a blank line and block ends a line break; after that, the remaining
    // tags, <p> included, are removed.
    ReplaceAll(s, TEXT("</p>"), TEXT("\n\n"));
    ReplaceAll(s, TEXT("</div>"), TEXT("\n"));
    RemoveTags(s);
    DecodeNoteEntities(s, true);
    // Runs of line feeds shrink to two (one blank line), then CR LF throughout.
    WString out;
    out.reserve(s.size() + s.size() / 16);
    int feeds = 0;
    for (WCHAR c : s) {
        // feeds counts consecutive line feeds, so the third and later of a run are dropped:
        // "a\n\n\nb" becomes "a\r\n\r\nb".
        feeds = c == '\n' ? feeds + 1 : 0;
        if (feeds > 2) continue;
        // A '\r' is added only where the line feed does not already follow one, so CR LF input is
        // not doubled.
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
    // 147 characters plus "..." keeps the summary at 150.
    if (s.size() > 150) s = s.substr(0, 147) + TEXT("...");
    return s;
}

WString GetUrlFileExtension(const WString& url)
{
    // With no '?' or '#', cut is npos and substr keeps the whole URL.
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
