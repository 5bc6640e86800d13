// Tags of the current item: the lookup over the audio library's tag blocks
// (name=value lists, ID3v2 frames, the ID3v1 block, HTTP/ICY headers and the
// in-band stream title) that every caller uses, and the ID3v1 genre list.
#include "playback/tags.h"
#include "platform/audio/bass.h"
#include "playback/id3v2.h"
#include "playback/player.h"
#include <cstring>

// Indexed by the ID3v1 genre byte: entry 0 is Blues, and values from 80 upward have no name here.
const char* const g_id3v1GenreNames[80] = {
    "Blues", "Classic Rock", "Country", "Dance", "Disco", "Funk", "Grunge", "Hip-Hop", "Jazz", "Metal",
    "New Age", "Oldies", "Other", "Pop", "R&B", "Rap", "Reggae", "Rock", "Techno", "Industrial",
    "Alternative", "Ska", "Death Metal", "Pranks", "Soundtrack", "Euro-Techno", "Ambient", "Trip-Hop", "Vocal",
    "Jazz+Funk", "Fusion", "Trance", "Classical", "Instrumental", "Acid", "House", "Game", "Sound Clip", "Gospel",
    "Noise", "AlternRock", "Bass", "Soul", "Punk", "Space", "Meditative", "Instrumental Pop", "Instrumental Rock",
    "Ethnic", "Gothic", "Darkwave", "Techno-Industrial", "Electronic", "Pop-Folk", "Eurodance", "Dream",
    "Southern Rock", "Comedy", "Cult", "Gangsta", "Top 40", "Christian Rap", "Pop/Funk", "Jungle",
    "Native American", "Cabaret", "New Wave", "Psychadelic", "Rave", "Showtunes", "Trailer", "Lo-Fi", "Tribal",
    "Acid Punk", "Acid Jazz", "Polka", "Retro", "Musical", "Rock & Roll", "Hard Rock",
};
// The first 20 entries of the table above, in the same order.
const char* const g_id3v1BasicGenreNames[20] = {
    "Blues", "Classic Rock", "Country", "Dance", "Disco", "Funk", "Grunge", "Hip-Hop", "Jazz", "Metal",
    "New Age", "Oldies", "Other", "Pop", "R&B", "Rap", "Reggae", "Rock", "Techno", "Industrial",
};

namespace {

// ASCII-only case folding. A text ending before the prefix fails, because its NUL matches no
// prefix character. An empty prefix always matches.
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

// A field of the ID3v1 block: up to the first zero byte, trailing blanks removed.
std::string Id3v1Field(const char* block, size_t offset, size_t length)
{
    // A full field has no terminating zero, so the scan is capped at the field's length.
    size_t n = 0;
    while (n < length && block[offset + n]) ++n;
    while (n > 0 && block[offset + n - 1] == ' ') --n;
    return std::string(block + offset, n);
}

}  // namespace

// The source stream when there is one, else the output stream.
DWORD GetTagChannel() { return g_player.sourceStream ? g_player.sourceStream : g_player.outputStream; }

// Cuts at a character boundary. For example, "aé" is 61 C3 A9; with a limit of 2, byte 2 (A9) is a
// continuation byte, so the cut moves back to 1, giving "a".
std::string LimitUtf8(const std::string& text, size_t maxBytes)
{
    if (text.size() <= maxBytes) return text;
    size_t end = maxBytes;
    // Back over continuation bytes to the start of the character that does not fit.
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
    return text.substr(0, end);
}

// Expects the 128-byte ID3v1 block: "TAG", title, artist and album of 30 bytes each at 3, 33 and
// 63, year of 4 at 93, comment at 97, genre at 127. A null block or one without "TAG" gives
// present false.
Id3v1Fields ReadId3v1(const char* block)
{
    Id3v1Fields f;
    if (!block || memcmp(block, "TAG", 3) != 0) return f;
    f.present = true;
    f.title = Id3v1Field(block, 3, 30);
    f.artist = Id3v1Field(block, 33, 30);
    f.album = Id3v1Field(block, 63, 30);
    f.year = Id3v1Field(block, 93, 4);
    const unsigned char* b = reinterpret_cast<const unsigned char*>(block);
    // ID3v1.1 marks a track number with a zero at byte 125 and the track at 126, which shortens
    // the comment to 28 bytes.
    bool v11 = b[125] == 0 && b[126] != 0;
    f.comment = Id3v1Field(block, 97, v11 ? 28 : 30);
    f.track = v11 ? b[126] : 0;
    f.genre = b[127];
    return f;
}

Id3v1Fields GetId3v1(DWORD channel)
{
    return channel ? ReadId3v1(BASS_ChannelGetTags(channel, BASS_TAG_ID3)) : Id3v1Fields();
}

// The list is NUL-terminated "name=value" strings ended by an empty string. The name matches
// case-insensitively and must be followed directly by '=': "ARTIST" matches "artist=X" but not
// "ARTISTS=X". The first match wins, and an empty value looks the same as none.
std::string FindNameValueTag(const char* list, const char* name)
{
    if (!list || !name) return {};
    size_t nameLength = strlen(name);
    for (const char* p = list; *p; p += strlen(p) + 1) {
        if (StartsWithNoCase(p, name) && p[nameLength] == '=') return p + nameLength + 1;
    }
    return {};
}

// The block is NUL-terminated strings, each holding one or more LF-separated lines, ended by an
// empty string. The value skips spaces and tabs after the colon and stops at CR or the line's end:
// "icy-br: 128\r\n" gives "128".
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
        // Without this step, a string ending "...\n\0" would leave p on its NUL, and the loop
        // would end before the strings that follow.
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

// Reads leading digits only, so "128,64" gives 128 and text without digits gives 0. ICY headers
// are looked for first, then HTTP.
int GetIcyBitrate(DWORD channel)
{
    if (!channel) return 0;
    std::string value = GetHeaderValue(BASS_ChannelGetTags(channel, BASS_TAG_ICY), "icy-br");
    if (value.empty()) value = GetHeaderValue(BASS_ChannelGetTags(channel, BASS_TAG_HTTP), "icy-br");
    int n = 0;
    for (char c : value) {
        if (c < '0' || c > '9' || n > 100000000) break;   // no overflow from a long run of digits
        n = n * 10 + (c - '0');
    }
    return n;
}

// Handles Name='value' ending at "';", so apostrophes inside are kept: "StreamTitle='Rock 'n'
// Roll';" gives "Rock 'n' Roll". Without that ending, a text ending in a quote gives everything up
// to it. Name="value" ends at the next double quote.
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

// Two forms are handled: 'Artist - text="Title"' and attribute lists with title="..." and
// artist="...". In the second form, artist is read only when a title is found. With neither form,
// both outputs are left as they were.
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

// The extended forms come first. Otherwise the text splits at the first " - ": "A - B - C" gives
// artist "A" and title "B - C". Anything else becomes the whole title.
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

// Gives "artist - title" when both are found, the title alone, or otherwise the raw StreamTitle
// text.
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

// Sources are checked in order: name=value blocks in the listed order, then ID3v2 frames for the
// names in the table, then ICY and HTTP data for a stream. The first non-empty value wins, and an
// unknown name ends with an empty result.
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
        // The table's names are distinct, so after the matching name no other entry can match.
        break;
    }
    bool isTitle = lstrcmpiA(name, "TITLE") == 0, isArtist = lstrcmpiA(name, "ARTIST") == 0;
    bool isGenre = lstrcmpiA(name, "GENRE") == 0;
    // A title or artist from the in-band stream title comes before the station name. The station
    // name also answers TITLE, and icy-genre answers GENRE.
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
        // HTTP headers are the last source, so an empty result here is returned as it stands.
        if (isTitle) return GetHeaderValue(http, "icy-name");
        if (isGenre) return GetHeaderValue(http, "icy-genre");
    }
    return {};
}
