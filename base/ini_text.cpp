// The settings file as text in memory: decoding, the profile functions' rules for
// splitting, matching and changing lines, and the whole-file write.
#include "base/ini_text.h"
#include "base/whole_file.h"
#include <cstdint>
#include <cstring>
#include <unordered_map>

namespace {

// GetPrivateProfileIntW reads the value into a buffer of this many characters.
const size_t kIntBufferChars = 30;

// The characters the profile functions trim: ASCII white space, and ^Z (an old
// end-of-file mark). No other character counts, not even a no-break space.
bool IsProfileSpace(WCHAR c) { return c == ' ' || (c >= 9 && c <= 13) || c == 0x1a; }

WCHAR Fold(WCHAR c)
{
    // ASCII letters are folded directly; for any other character CharLowerBuffW lowers that one
    // character in place, so 'Q' gives 'q' and a digit comes back unchanged.
    if (c < 128) return c >= 'A' && c <= 'Z' ? static_cast<WCHAR>(c + ('a' - 'A')) : c;
    CharLowerBuffW(&c, 1);
    return c;
}

// Gives the folded copies that Numbered uses as map keys, so that a hash lookup matches the way
// SameName compares.
WString Folded(const WString& s)
{
    WString out(s);
    for (WCHAR& c : out) c = Fold(c);
    return out;
}

// `b` need not end in a NUL, because only bLength characters are compared, which lets a trimmed
// view into a caller's string be matched without copying it.
bool SameName(const WString& a, const WCHAR* b, size_t bLength)
{
    if (a.size() != bLength) return false;
    for (size_t i = 0; i < bLength; ++i)
        if (Fold(a[i]) != Fold(b[i])) return false;
    return true;
}

}  // namespace

bool SameIniName(const WString& a, const WString& b) { return SameName(a, b.c_str(), b.size()); }

namespace {

// A name as the profile functions look it up: without surrounding blanks.
void TrimmedName(const WCHAR* name, const WCHAR*& begin, size_t& length)
{
    // No copy is made: begin points into the caller's string and length covers it up to the
    // trailing blanks, and an all-blank name gives length 0.
    begin = name;
    while (*begin && IsProfileSpace(*begin)) ++begin;
    const WCHAR* end = begin + lstrlenW(begin);
    while (end > begin && IsProfileSpace(end[-1])) --end;
    length = static_cast<size_t>(end - begin);
}

// Only leading blanks go; trailing ones stay in the value.
const WCHAR* SkipSpaces(const WCHAR* value)
{
    while (*value && IsProfileSpace(*value)) ++value;
    return value;
}

// The value as GetPrivateProfileStringW copies it into a buffer of `chars`
// characters: cut to chars - 1, and a value enclosed in matching quotes loses them
// (the closing one only when the cut leaves room for it, as there).
WString CopyEntry(const WString& value, size_t chars, bool stripQuotes)
{
    // Worked through: the value "abc" in double quotes with chars 10 gives substr(1, 9) = abc plus
    // the closing quote, then the quote is popped, giving abc; with chars 3 the cut leaves ab, 3 <
    // rest 4, so nothing is popped. A lone quote character is never treated as enclosed.
    if (chars == 0) return WString();
    size_t start = 0;
    bool quoted = false;
    if (stripQuotes && !value.empty() && (value[0] == '\'' || value[0] == '"') && value.size() > 1 &&
        value.back() == value[0]) {
        quoted = true;
        start = 1;
    }
    size_t rest = value.size() - start;
    WString out = value.substr(start, chars - 1);
    if (quoted && chars >= rest && !out.empty()) out.pop_back();
    return out;
}

// RtlUnicodeStringToInteger with base 0, as GetPrivateProfileIntW reads numbers:
// an optional sign, "0b", "0o" or "0x" for another base, and digits up to the first
// other character, in 32-bit arithmetic.
int ParseProfileInt(const WString& text)
{
    // Any character up to the space is skipped first, including control characters.
    size_t i = 0, n = text.size();
    while (i < n && text[i] <= ' ') ++i;
    bool minus = false;
    if (i < n && (text[i] == '+' || text[i] == '-')) minus = text[i++] == '-';
    unsigned base = 10;
    // Only lower-case prefixes switch the base: "0x1F" gives 31, while "0X1F" stays base 10, reads
    // the digit 0, stops at 'X' and gives 0.
    if (n - i >= 2 && text[i] == '0') {
        if (text[i + 1] == 'b') base = 2;
        else if (text[i + 1] == 'o') base = 8;
        else if (text[i + 1] == 'x') base = 16;
        // The two prefix characters are skipped, so "0x" alone gives 0.
        if (base != 10) i += 2;
    }
    uint32_t total = 0;
    for (; i < n; ++i) {
        WCHAR c = text[i];
        int digit = c >= '0' && c <= '9' ? c - '0'
                    : c >= 'A' && c <= 'Z' ? c - 'A' + 10
                    : c >= 'a' && c <= 'z' ? c - 'a' + 10
                                           : -1;
        if (digit < 0 || static_cast<unsigned>(digit) >= base) break;
        // Unsigned arithmetic wraps modulo 2^32, so "4294967295" turns into -1 through the final
        // cast, and "-12abc" stops at 'a' to give -12.
        total = total * base + static_cast<uint32_t>(digit);
    }
    return static_cast<int>(minus ? 0u - total : total);
}

bool StartsWith(const std::string& bytes, const char* mark, size_t length)
{
    return bytes.size() >= length && std::memcmp(bytes.data(), mark, length) == 0;
}

// The profile functions keep names and values as C strings: a NUL inside a line
// (a damaged file) ends what is kept of it, though the line is split and trimmed whole.
void CutAtNul(WString& text)
{
    size_t nul = text.find(WCHAR(0));
    if (nul != WString::npos) text.resize(nul);
}

// The lines of the text, split, trimmed and sorted into sections as the profile
// functions load a file.
std::vector<IniSection> ParseLines(const WString& text)
{
    // The first section, with no name, collects the lines that come before any header.
    std::vector<IniSection> sections(1);
    const WCHAR* p = text.data();
    const WCHAR* end = p + text.size();
    bool previousNameless = false;   // the line before, in this section, had an empty name
    while (p < end) {
        const WCHAR* lineStart = p;
        while (p < end && *p != '\n' && *p != '\r') ++p;
        const WCHAR* lineEnd = p;
        while (p < end && (*p == '\n' || *p == '\r')) ++p;
        while (lineStart < lineEnd && IsProfileSpace(*lineStart)) ++lineStart;
        while (lineEnd > lineStart && IsProfileSpace(lineEnd[-1])) --lineEnd;
        // Blank lines are dropped without resetting previousNameless, so they do not break a run
        // of nameless lines.
        if (lineStart >= lineEnd) continue;

        if (*lineStart == '[') {
            const WCHAR* close = lineEnd - 1;
            while (close > lineStart && *close != ']') --close;
            if (close > lineStart) {
                const WCHAR* nameStart = lineStart + 1;
                const WCHAR* nameEnd = close;
                while (nameStart < nameEnd && IsProfileSpace(*nameStart)) ++nameStart;
                while (nameEnd > nameStart && IsProfileSpace(nameEnd[-1])) --nameEnd;
                sections.push_back(IniSection());
                sections.back().name.assign(nameStart, nameEnd);
                CutAtNul(sections.back().name);
                previousNameless = false;
                continue;
            }
        }

        const WCHAR* nameEnd = lineEnd;
        const WCHAR* valueStart = nullptr;
        // The first '=' splits the line, so "  Volume = 8=0 " becomes name "Volume" and value
        // "8=0"; a line without '=' keeps the whole trimmed text as its name, with hasValue false.
        for (const WCHAR* q = lineStart; q < lineEnd; ++q) {
            if (*q == '=') {
                nameEnd = q;
                valueStart = q + 1;
                break;
            }
        }
        if (valueStart) {
            while (valueStart < lineEnd && IsProfileSpace(*valueStart)) ++valueStart;
            while (nameEnd > lineStart && IsProfileSpace(nameEnd[-1])) --nameEnd;
        }
        // Lines with an empty name in a row are kept once.
        if (nameEnd == lineStart && previousNameless) continue;
        IniSection& section = sections.back();
        section.entries.push_back(IniEntry());
        IniEntry& entry = section.entries.back();
        entry.name.assign(lineStart, nameEnd);
        CutAtNul(entry.name);
        if (valueStart) {
            entry.value.assign(valueStart, lineEnd);
            CutAtNul(entry.value);
            entry.hasValue = true;
        }
        previousNameless = entry.name.empty();
    }
    return sections;
}

}  // namespace

WString NumberedKey(const WCHAR* prefix, size_t n)
{
    // Twenty-four characters hold every decimal digit of a 64-bit size_t. The digits are gathered
    // from the lowest up and appended in reverse, so n 12 appends "12", and the do-while makes n 0
    // give "0".
    WCHAR digits[24];
    size_t count = 0;
    do {
        digits[count++] = static_cast<WCHAR>('0' + n % 10);
        n /= 10;
    } while (n);
    WString key(prefix);
    while (count) key += digits[--count];
    return key;
}

IniFileState IniText::Read(const WString& path)
{
    // State is reset first, so a missing or unreadable file leaves an empty text with just the
    // nameless section, ready for Set.
    sections_.assign(1, IniSection());
    // bytes_ keeps the file exactly as read, so Write can tell whether anything would change.
    bytes_.clear();
    utf16_ = false;
    changed_ = false;
    bool missing = false;
    if (!ReadWholeFileBytes(path, bytes_, &missing)) return missing ? IniFileState::Missing : IniFileState::Unreadable;
    utf16_ = StartsWith(bytes_, "\xFF\xFE", 2);
    sections_ = ParseLines(DecodeTextFileBytes(bytes_));
    return IniFileState::Read;
}

std::string IniText::Bytes() const
{
    static const WCHAR kLineEnd[] = TEXT("\r\n");
    size_t chars = 0;
    for (const IniSection& section : sections_) {
        // The reserve is counted first: a header adds '[', ']' and CRLF, 4 characters; each line
        // adds '=' and CRLF. A section with an empty name gets no header, which keeps the first
        // section's lines ahead of any header.
        if (!section.name.empty()) chars += section.name.size() + 4;
        for (const IniEntry& entry : section.entries) chars += entry.name.size() + 1 + entry.value.size() + 2;
    }
    WString text;
    text.reserve(chars);
    for (const IniSection& section : sections_) {
        if (!section.name.empty()) {
            text += '[';
            text += section.name;
            text += ']';
            text += kLineEnd;
        }
        for (const IniEntry& entry : section.entries) {
            text += entry.name;
            if (entry.hasValue) {
                text += '=';
                text += entry.value;
            }
            text += kLineEnd;
        }
    }
    // UTF-16LE: the program runs on little-endian machines only.
    std::string bytes("\xFF\xFE", 2);
    bytes.append(reinterpret_cast<const char*>(text.data()), text.size() * sizeof(WCHAR));
    return bytes;
}

namespace {
// One process-wide lock; SRW locks cannot be taken twice by the same thread, which is why
// IniFileLock is not re-entrant.
SRWLOCK g_iniFileLock = SRWLOCK_INIT;
}

IniFileLock::IniFileLock() { AcquireSRWLockExclusive(&g_iniFileLock); }
IniFileLock::~IniFileLock() { ReleaseSRWLockExclusive(&g_iniFileLock); }

// For "C:\\x\\settings.ini" the pattern is "C:\\x\\settings.ini.*.new"; cFileName comes without
// its folder, so the folder, kept with its trailing separator, is put back in front before
// deleting.
void RemoveStaleIniWrites(const WString& path)
{
    size_t cut = path.find_last_of(TEXT("\\/"));
    WString folder = cut == WString::npos ? WString() : path.substr(0, cut + 1);
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW((path + TEXT(".*.new")).c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return;
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    // FILETIME counts 100-nanosecond ticks, so a minute is 60 × 10,000,000 of them. A write time
    // later than now is skipped, as is anything younger than a minute and any directory.
    const ULONGLONG minute = 60ULL * 10000000ULL;
    auto ticks = [](const FILETIME& t) { return (static_cast<ULONGLONG>(t.dwHighDateTime) << 32) | t.dwLowDateTime; };
    do {
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
        ULONGLONG written = ticks(found.ftLastWriteTime);
        if (written > ticks(now) || ticks(now) - written < minute) continue;
        DeleteFileW((folder + found.cFileName).c_str());
    } while (FindNextFileW(search, &found));
    FindClose(search);
}

bool IniText::Write(const WString& path) const
{
    std::string bytes = Bytes();
    // Identical bytes mean nothing is written. A file read as UTF-8 or ANSI never matches its
    // UTF-16 form, and a missing file is empty while Bytes() holds at least the mark, so both are
    // written even when no value was changed.
    if (bytes == bytes_) return true;
    // A new file put in place, so that a failed write (a full disk) leaves the old file
    // whole; one another program holds open is written over in place, as the profile
    // functions do.
    return WriteWholeFile(path, bytes, HeldOpenFile::WaitThenRewrite);
}

const IniSection* IniText::Find(const WCHAR* section) const
{
    const WCHAR* name;
    size_t length;
    TrimmedName(section, name, length);
    // An empty or all-blank name finds nothing, so the nameless first section is never returned by
    // name; otherwise the first section of that name wins.
    if (length == 0) return nullptr;
    for (const IniSection& s : sections_)
        if (SameName(s.name, name, length)) return &s;
    return nullptr;
}

IniSection* IniText::Find(const WCHAR* section)
{
    return const_cast<IniSection*>(static_cast<const IniText*>(this)->Find(section));
}

IniSection* IniText::FindOrAdd(const WCHAR* section)
{
    // A new section gets the trimmed name and goes last.
    if (IniSection* s = Find(section)) return s;
    const WCHAR* name;
    size_t length;
    TrimmedName(section, name, length);
    sections_.push_back(IniSection());
    sections_.back().name.assign(name, length);
    return &sections_.back();
}

const IniEntry* IniText::Find(const WCHAR* section, const WCHAR* key) const
{
    // The first line of that name inside the first section of that name counts; later duplicates
    // are never seen.
    const IniSection* s = Find(section);
    if (!s) return nullptr;
    const WCHAR* name;
    size_t length;
    TrimmedName(key, name, length);
    for (const IniEntry& e : s->entries)
        if (SameName(e.name, name, length)) return &e;
    return nullptr;
}

WString IniText::String(const WCHAR* section, const WCHAR* key, const WCHAR* defaultValue, size_t bufferChars) const
{
    const IniEntry* e = Find(section, key);
    // A line without '=' counts as missing and gives the default; the default keeps any quotes,
    // while a stored value loses them.
    if (e && e->hasValue) return CopyEntry(e->value, bufferChars, true);
    return CopyEntry(defaultValue ? WString(defaultValue) : WString(), bufferChars, false);
}

int IniText::Int(const WCHAR* section, const WCHAR* key, int defaultValue) const
{
    // A 30-character buffer keeps only the first 29 characters, and an empty value gives the
    // default just as a missing key does, while a value such as "abc" gives 0.
    WString text = String(section, key, TEXT(""), kIntBufferChars);
    return text.empty() ? defaultValue : ParseProfileInt(text);
}

std::vector<WString> IniText::Numbered(const WCHAR* section, const WCHAR* prefix, int count,
                                       size_t bufferChars) const
{
    // A count of zero or below gives an empty vector; any key missing or without '=' leaves its
    // slot empty.
    std::vector<WString> values(count > 0 ? static_cast<size_t>(count) : 0);
    const IniSection* s = Find(section);
    if (!s || values.empty()) return values;
    // The first line of each name counts, as in a lookup by key.
    std::unordered_map<WString, const IniEntry*> byName;
    byName.reserve(s->entries.size());
    // The section is indexed once instead of being searched once per number; emplace keeps the
    // first entry of a folded name, matching Find's first-match rule.
    for (const IniEntry& e : s->entries) byName.emplace(Folded(e.name), &e);
    WString foldedPrefix = Folded(prefix);
    for (size_t i = 0; i < values.size(); ++i) {
        auto it = byName.find(NumberedKey(foldedPrefix.c_str(), i));
        if (it != byName.end() && it->second->hasValue) values[i] = CopyEntry(it->second->value, bufferChars, true);
    }
    return values;
}

void IniText::Set(const WCHAR* section, const WCHAR* key, const WString& value)
{
    // Leading blanks are dropped, as a read would trim them; trailing ones stay.
    const WCHAR* text = SkipSpaces(value.c_str());
    IniSection* s = FindOrAdd(section);
    const WCHAR* name;
    size_t length;
    TrimmedName(key, name, length);
    for (IniEntry& e : s->entries) {
        if (!SameName(e.name, name, length)) continue;
        // An equal value leaves changed_ alone, so Write finds nothing new. A matching line that
        // has no '=' gains one.
        if (e.hasValue && e.value == text) return;
        e.value = text;
        e.hasValue = true;
        changed_ = true;
        return;
    }
    IniEntry entry;
    entry.name.assign(name, length);
    entry.value = text;
    entry.hasValue = true;
    s->entries.push_back(std::move(entry));
    changed_ = true;
}

void IniText::Remove(const WCHAR* section, const WCHAR* key)
{
    const WCHAR* sectionName;
    size_t sectionLength;
    TrimmedName(section, sectionName, sectionLength);
    if (sectionLength == 0) return;
    // The search starts at section 1, so the nameless section before any header is never removed
    // or edited. Sections of the name are tried in order until one holds the key, and only the
    // first matching line in it goes.
    for (size_t i = 1; i < sections_.size(); ++i) {
        IniSection& s = sections_[i];
        if (!SameName(s.name, sectionName, sectionLength)) continue;
        if (!key) {
            sections_.erase(sections_.begin() + static_cast<std::ptrdiff_t>(i));
            changed_ = true;
            return;
        }
        const WCHAR* name;
        size_t length;
        TrimmedName(key, name, length);
        for (auto e = s.entries.begin(); e != s.entries.end(); ++e) {
            if (!SameName(e->name, name, length)) continue;
            s.entries.erase(e);
            changed_ = true;
            return;
        }
    }
}

void IniText::ReplaceSection(const WCHAR* section, std::vector<std::pair<WString, WString>> entries)
{
    IniSection* s = Find(section);
    if (!s) {
        // A missing section with no entries is not created; an existing one that is given no
        // entries keeps its header and loses its lines.
        if (entries.empty()) return;
        s = FindOrAdd(section);
    }
    std::vector<IniEntry> lines;
    lines.reserve(entries.size());
    for (auto& kv : entries) {
        const WCHAR* name;
        size_t length;
        TrimmedName(kv.first.c_str(), name, length);
        IniEntry entry;
        // A name or value that needs no trimming is moved rather than copied. Every new line is
        // written with '='.
        if (name == kv.first.c_str() && length == kv.first.size()) entry.name = std::move(kv.first);
        else entry.name.assign(name, length);
        const WCHAR* value = SkipSpaces(kv.second.c_str());
        if (value == kv.second.c_str()) entry.value = std::move(kv.second);
        else entry.value = value;
        entry.hasValue = true;
        lines.push_back(std::move(entry));
    }
    // Identical lines in the same order leave changed_ unset, so rewriting a section with what it
    // already holds costs no write.
    bool same = lines.size() == s->entries.size();
    for (size_t i = 0; same && i < lines.size(); ++i)
        same = lines[i].name == s->entries[i].name && lines[i].hasValue == s->entries[i].hasValue &&
               lines[i].value == s->entries[i].value;
    if (same) return;
    s->entries = std::move(lines);
    changed_ = true;
}
