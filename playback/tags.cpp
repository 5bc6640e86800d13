// Tags of the current item and the texts made from them: the lookup over the audio
// library's tag blocks (name=value lists, ID3v2 frames, the ID3v1 block, HTTP/ICY
// headers and the in-band stream title), and the title text of the window.
#include "playback/tags.h"
#include "app/l10n.h"
#include "platform/audio/bass.h"
#include "playback/player.h"
#include <cstring>

namespace {

bool StartsWithNoCase(const char* text, const char* prefix)
{
    for (; *prefix; ++prefix, ++text) {
        char a = *text, b = *prefix;
        if (a >= 'A' && a <= 'Z') a = static_cast<char>(a - 'A' + 'a');
        if (b >= 'A' && b <= 'Z') b = static_cast<char>(b - 'A' + 'a');
        if (!a || a != b) return false;
    }
    return true;
}

uint32_t BigEndian32(const unsigned char* p) { return (uint32_t(p[0]) << 24) | (p[1] << 16) | (p[2] << 8) | p[3]; }
uint32_t SyncSafe32(const unsigned char* p)
{
    return (uint32_t(p[0] & 0x7f) << 21) | ((p[1] & 0x7f) << 14) | ((p[2] & 0x7f) << 7) | (p[3] & 0x7f);
}

// A UTF-16 text as UTF-8.
std::string Utf16ToUtf8(const std::u16string& units)
{
    WString wide(units.begin(), units.end());
    return WideToUtf8(wide);
}

// UTF-16 units from `data`, in the byte order given, up to the first zero unit.
std::string DecodeUtf16(const unsigned char* data, size_t size, bool bigEndian)
{
    size_t count = size / 2;
    while (count > 0 && data[(count - 1) * 2] == 0 && data[(count - 1) * 2 + 1] == 0) --count;
    std::u16string units;
    for (size_t i = 0; i < count; ++i) {
        char16_t u = bigEndian ? static_cast<char16_t>((data[i * 2] << 8) | data[i * 2 + 1])
                               : static_cast<char16_t>(data[i * 2] | (data[i * 2 + 1] << 8));
        if (!u) break;
        units += u;
    }
    return Utf16ToUtf8(units);
}

// The end of a description in ID3v2 encoding `encoding`, after its terminator.
size_t SkipTerminated(const unsigned char* data, size_t size, unsigned char encoding)
{
    if (encoding == 1 || encoding == 2) {
        for (size_t i = 0; i + 1 < size; i += 2)
            if (data[i] == 0 && data[i + 1] == 0) return i + 2;
        return size;
    }
    for (size_t i = 0; i < size; ++i)
        if (data[i] == 0) return i + 1;
    return size;
}

// A field of the ID3v1 block: up to the first zero byte, trailing blanks removed.
std::string Id3v1Field(const char* block, size_t offset, size_t length)
{
    std::string field(block + offset, length);
    size_t zero = field.find('\0');
    if (zero != std::string::npos) field.resize(zero);
    while (!field.empty() && (field.back() == ' ' || field.back() == '\0')) field.pop_back();
    return field;
}

// The channel asked for tags: the source, else the played stream.
DWORD TagChannel() { return g_player.sourceStream ? g_player.sourceStream : g_player.outputStream; }

}  // namespace

std::string FindNameValueTag(const char* list, const char* name)
{
    if (!list || !name) return {};
    size_t nameLength = strlen(name);
    for (const char* p = list; *p; p += strlen(p) + 1) {
        if (StartsWithNoCase(p, name) && p[nameLength] == '=') return p + nameLength + 1;
    }
    return {};
}

std::string DecodeId3Text(const unsigned char* data, size_t size)
{
    if (!data || size <= 1) return {};
    unsigned char encoding = data[0];
    const unsigned char* text = data + 1;
    size_t length = size - 1;
    switch (encoding) {
    case 0: {
        while (length > 0 && text[length - 1] == 0) --length;
        std::u16string units;
        for (size_t i = 0; i < length && text[i]; ++i) units += static_cast<char16_t>(text[i]);
        return Utf16ToUtf8(units);
    }
    case 1: {
        if (length < 2) return {};
        bool bigEndian = text[0] == 0xfe && text[1] == 0xff;
        return DecodeUtf16(text + 2, length - 2, bigEndian);
    }
    case 2: return DecodeUtf16(text, length, true);
    case 3: {
        while (length > 0 && text[length - 1] == 0) --length;
        return std::string(reinterpret_cast<const char*>(text), length);
    }
    default: return {};
    }
}

std::string FindId3v2Frame(const char* tag, const char* frameId)
{
    if (!tag || !frameId || strncmp(tag, "ID3", 3) != 0) return {};
    const unsigned char* t = reinterpret_cast<const unsigned char*>(tag);
    int version = t[3];
    unsigned char flags = t[5];
    size_t size = SyncSafe32(t + 6);   // counting from offset 10
    size_t end = 10 + size;
    size_t at = 10;
    if (flags & 0x40) {
        if (end < at + 4) return {};
        at += version < 4 ? 4 + BigEndian32(t + at) : SyncSafe32(t + at);
    }
    while (at < size && at + 10 <= end && t[at] != 0) {
        uint32_t frameSize = version < 4 ? BigEndian32(t + at + 4) : SyncSafe32(t + at + 4);
        if (frameSize == 0 || at + 10 + frameSize > end) break;
        const unsigned char* payload = t + at + 10;
        if (memcmp(t + at, frameId, 4) == 0) {
            if (strcmp(frameId, "COMM") == 0) {
                if (frameSize < 4) return {};
                unsigned char encoding = payload[0];
                size_t afterDescription = 4 + SkipTerminated(payload + 4, frameSize - 4, encoding);
                if (afterDescription > frameSize) return {};
                std::string text(1, static_cast<char>(encoding));
                text.append(reinterpret_cast<const char*>(payload + afterDescription), frameSize - afterDescription);
                return DecodeId3Text(reinterpret_cast<const unsigned char*>(text.data()), text.size());
            }
            return DecodeId3Text(payload, frameSize);
        }
        at += 10 + frameSize;
    }
    return {};
}

std::string GetHeaderValue(const char* block, const char* name)
{
    if (!block || !name) return {};
    size_t nameLength = strlen(name);
    const char* p = block;
    while (*p) {
        const char* lineEnd = p;
        while (*lineEnd && *lineEnd != '\n') ++lineEnd;
        if (StartsWithNoCase(p, name) && p + nameLength <= lineEnd && p[nameLength] == ':') {
            const char* v = p + nameLength + 1;
            while (v < lineEnd && (*v == ' ' || *v == '\t')) ++v;
            const char* e = v;
            while (e < lineEnd && *e != '\r') ++e;
            return std::string(v, e);
        }
        p = lineEnd + 1;   // past the LF, or past the NUL to the next string
        if (*lineEnd == '\n' && *p == '\0') ++p;   // a string that ended with its LF
    }
    return {};
}

std::string GetStationName(DWORD channel)
{
    if (!channel) return {};
    std::string name = GetHeaderValue(BASS_ChannelGetTags(channel, BASS_TAG_ICY), "icy-name");
    if (name.empty()) name = GetHeaderValue(BASS_ChannelGetTags(channel, BASS_TAG_HTTP), "icy-name");
    return name;
}

int GetIcyBitrate(DWORD channel)
{
    if (!channel) return 0;
    std::string value = GetHeaderValue(BASS_ChannelGetTags(channel, BASS_TAG_ICY), "icy-br");
    if (value.empty()) value = GetHeaderValue(BASS_ChannelGetTags(channel, BASS_TAG_HTTP), "icy-br");
    int n = 0;
    for (char c : value) {
        if (c < '0' || c > '9') break;
        n = n * 10 + (c - '0');
    }
    return n;
}

std::string GetQuotedMetaValue(const char* meta, const char* name)
{
    if (!meta || !name) return {};
    std::string text = meta;
    std::string key = std::string(name) + "='";
    size_t at = text.find(key);
    if (at != std::string::npos) {
        size_t start = at + key.size();
        size_t end = text.find("';", start);
        if (end != std::string::npos) return text.substr(start, end - start);
        if (text.size() > start && text.back() == '\'') return text.substr(start, text.size() - 1 - start);
    }
    key = std::string(name) + "=\"";
    at = text.find(key);
    if (at == std::string::npos) return {};
    size_t start = at + key.size();
    size_t end = text.find('"', start);
    return end == std::string::npos ? std::string() : text.substr(start, end - start);
}

void ParseExtendedStreamTitle(const std::string& text, std::string& artist, std::string& title)
{
    const std::string marker = " - text=\"";
    size_t at = text.find(marker);
    if (at != std::string::npos) {
        artist = text.substr(0, at);
        size_t start = at + marker.size();
        size_t end = text.find('"', start);
        if (end != std::string::npos) title = text.substr(start, end - start);
        return;
    }
    at = text.find("title=\"");
    if (at == std::string::npos) return;
    size_t start = at + 7;
    size_t end = text.find('"', start);
    if (end != std::string::npos) title = text.substr(start, end - start);
    at = text.find("artist=\"");
    if (at != std::string::npos) {
        start = at + 8;
        end = text.find('"', start);
        if (end != std::string::npos) artist = text.substr(start, end - start);
    }
}

void SplitArtistTitle(const std::string& text, std::string& artist, std::string& title)
{
    artist.clear();
    title.clear();
    ParseExtendedStreamTitle(text, artist, title);
    if (!artist.empty() || !title.empty()) return;
    size_t dash = text.find(" - ");
    if (text.size() > 2 && dash != std::string::npos) {
        artist = text.substr(0, dash);
        title = text.substr(dash + 3);
    } else {
        title = text;
    }
}

std::string GetStreamTitle(DWORD channel)
{
    if (!channel) return {};
    std::string streamTitle = GetQuotedMetaValue(BASS_ChannelGetTags(channel, BASS_TAG_META), "StreamTitle");
    if (streamTitle.empty()) return {};
    std::string artist, title;
    SplitArtistTitle(streamTitle, artist, title);
    if (!artist.empty() && !title.empty()) return artist + " - " + title;
    if (!title.empty()) return title;
    return streamTitle;
}

std::string GetTagValue(DWORD channel, const char* name)
{
    if (!channel || !name) return {};
    for (DWORD type : {BASS_TAG_OGG, BASS_TAG_APE, BASS_TAG_MP4, BASS_TAG_WMA, BASS_TAG_RIFF_INFO, BASS_TAG_MF}) {
        std::string value = FindNameValueTag(BASS_ChannelGetTags(channel, type), name);
        if (!value.empty()) return value;
    }
    struct Frame { const char* name; const char* id; };
    static const Frame kFrames[] = {
        {"TITLE", "TIT2"}, {"ARTIST", "TPE1"}, {"ALBUM", "TALB"}, {"YEAR", "TYER"}, {"DATE", "TDRC"},
        {"TRACK", "TRCK"}, {"TRACKNUMBER", "TRCK"}, {"GENRE", "TCON"}, {"COMMENT", "COMM"},
    };
    for (const Frame& f : kFrames) {
        if (lstrcmpiA(name, f.name) != 0) continue;
        std::string value = FindId3v2Frame(BASS_ChannelGetTags(channel, BASS_TAG_ID3V2), f.id);
        if (!value.empty()) return value;
        break;
    }
    bool isTitle = lstrcmpiA(name, "TITLE") == 0, isArtist = lstrcmpiA(name, "ARTIST") == 0;
    bool isGenre = lstrcmpiA(name, "GENRE") == 0;
    if (const char* icy = BASS_ChannelGetTags(channel, BASS_TAG_ICY)) {
        if (isTitle || isArtist) {
            std::string streamTitle = GetQuotedMetaValue(BASS_ChannelGetTags(channel, BASS_TAG_META), "StreamTitle");
            if (!streamTitle.empty()) {
                std::string artist, title;
                SplitArtistTitle(streamTitle, artist, title);
                if (isTitle && !title.empty()) return title;
                if (isArtist && !artist.empty()) return artist;
            }
        }
        std::string value;
        if (isTitle) value = GetHeaderValue(icy, "icy-name");
        if (isGenre) value = GetHeaderValue(icy, "icy-genre");
        if (!value.empty()) return value;
    }
    if (const char* http = BASS_ChannelGetTags(channel, BASS_TAG_HTTP)) {
        if (isTitle) return GetHeaderValue(http, "icy-name");
        if (isGenre) return GetHeaderValue(http, "icy-genre");
    }
    return {};
}

WString GetTitleText()
{
    DWORD channel = TagChannel();
    if (!channel) return Translate("Nothing playing");
    std::string streamTitle = GetStreamTitle(channel);
    if (!streamTitle.empty()) return Utf8ToWide(streamTitle);
    std::string title = GetTagValue(channel, "TITLE"), artist = GetTagValue(channel, "ARTIST");
    if (const char* id3 = BASS_ChannelGetTags(channel, BASS_TAG_ID3)) {
        if (title.empty()) title = Id3v1Field(id3, 3, 30);
        if (artist.empty()) artist = Id3v1Field(id3, 33, 30);
    }
    if (!artist.empty() && !title.empty()) return Utf8ToWide(artist + " - " + title);
    if (!title.empty()) return Utf8ToWide(title);
    if (!artist.empty()) return Utf8ToWide(artist);
    return Translate("No title");
}

WString GetArtistText() { return {}; }
WString GetAlbumText() { return {}; }
WString GetYearText() { return {}; }
WString GetTrackText() { return {}; }
WString GetGenreText() { return {}; }
WString GetCommentText() { return {}; }
WString GetStreamInfoText() { return {}; }
WString GetDurationText() { return {}; }
WString GetFileNameText() { return {}; }
