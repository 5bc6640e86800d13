// Reading the audio library's tag blocks: the ID3v1 block and genre list, NAME=value
// lists, header lines, the quoted values and artist/title forms of the in-band
// stream title. Each works on the block alone.
#include "playback/tags/tags.h"
#include <cstring>

// Indexed by the genre byte of the ID3v1 block; its 80 names leave any byte of 80 or more without
// an entry here.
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
// The same names as the first 20 entries of the full list, in the same order.
const char* const g_id3v1BasicGenreNames[20] = {
    "Blues", "Classic Rock", "Country", "Dance", "Disco", "Funk", "Grunge", "Hip-Hop", "Jazz", "Metal",
    "New Age", "Oldies", "Other", "Pop", "R&B", "Rap", "Reggae", "Rock", "Techno", "Industrial",
};

namespace {

// A field of the ID3v1 block: up to the first zero byte, trailing blanks removed, as
// UTF-8. ID3v1 text is Latin-1; a field that is valid UTF-8 already (written so by some
// taggers) is kept as it is.
std::string Id3v1Field(const char* block, size_t offset, size_t length)
{
    // Blank trimming runs only after the NUL cut, so padding after the first zero byte never
    // counts.
    size_t n = 0;
    while (n < length && block[offset + n]) ++n;
    while (n > 0 && block[offset + n - 1] == ' ') --n;
    return Utf8OrWindows1252(block + offset, n);
}

}  // namespace

std::string LimitUtf8(const std::string& text, size_t maxBytes)
{
    if (text.size() <= maxBytes) return text;
    // Since `text` is longer than `maxBytes`, `text[end]` is always inside it. For example, "aé"
    // (61 C3 A9) with a limit of 2 finds A9 at index 2, steps back to 1 and returns "a".
    size_t end = maxBytes;
    // Back over continuation bytes to the start of the character that does not fit.
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
    return text.substr(0, end);
}

Id3v1Fields ReadId3v1(const char* block)
{
    Id3v1Fields f;
    // The block must hold 128 bytes once it starts with "TAG", since bytes up to 127 are read.
    if (!block || memcmp(block, "TAG", 3) != 0) return f;
    f.present = true;
    f.title = Id3v1Field(block, 3, 30);
    f.artist = Id3v1Field(block, 33, 30);
    f.album = Id3v1Field(block, 63, 30);
    f.year = Id3v1Field(block, 93, 4);
    const unsigned char* b = reinterpret_cast<const unsigned char*>(block);
    // ID3v1.1 keeps a track number in byte 126 behind a zero in byte 125, which shortens the
    // comment to 28 bytes. A nonzero byte 125, or a zero byte 126, means a plain 30-byte comment
    // and track 0.
    bool v11 = b[125] == 0 && b[126] != 0;
    f.comment = Id3v1Field(block, 97, v11 ? 28 : 30);
    f.track = v11 ? b[126] : 0;
    f.genre = b[127];
    return f;
}

std::string FindNameValueTag(const char* list, const char* name)
{
    // The list is a run of NUL-ended strings closed by an empty one. The name is matched without
    // regard to case, and the first match wins.
    if (!list || !name) return {};
    size_t nameLength = strlen(name);
    for (const char* p = list; *p; p += strlen(p) + 1) {
        // Requiring '=' right after the name keeps "ARTIST" from matching "ARTISTS=x".
        if (StartsWithAsciiNoCase(p, name) && p[nameLength] == '=') return p + nameLength + 1;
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
        // Checking `p + nameLength <= lineEnd` keeps the ':' test inside the current line. For
        // "icy-br:128\r\n", the result is "128", with the blanks after ':' and the CR removed.
        if (StartsWithAsciiNoCase(p, name) && p + nameLength <= lineEnd && p[nameLength] == ':') {
            const char* v = p + nameLength + 1;
            while (v < lineEnd && (*v == ' ' || *v == '\t')) ++v;
            const char* e = v;
            while (e < lineEnd && *e != '\r') ++e;
            return Utf8OrWindows1252(v, static_cast<size_t>(e - v));
        }
        // The block is a run of NUL-ended strings, each holding LF-separated lines, and it ends at
        // an empty string.
        p = lineEnd + 1;   // past the LF, or past the NUL to the next string
        if (*lineEnd == '\n' && *p == '\0') ++p;   // a string that ended with its LF
    }
    return {};
}

int IcyBitrateValue(const std::string& value)
{
    int n = 0;
    for (char c : value) {
        // Digits stop at the first non-digit, so "128,64" gives 128. Once n passes 100000000, the
        // next step could exceed an int (at most 1000000009 before this check stops it).
        if (c < '0' || c > '9' || n > 100000000) break;   // no overflow from a long run of digits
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
    // The form is `name='value';`, as in StreamTitle='A - B';. If the closing "';" is missing, a
    // value running to a final quote is still taken.
    if (at != std::string::npos) {
        size_t start = at + key.size();
        size_t end = text.find("';", start);
        if (end != std::string::npos) return Utf8OrWindows1252(text.substr(start, end - start));
        if (text.size() > start && text.back() == '\'') return Utf8OrWindows1252(text.substr(start, text.size() - 1 - start));
    }
    // Reached when the single-quoted form is absent or unterminated.
    key = std::string(name) + "=\"";
    at = text.find(key);
    if (at == std::string::npos) return {};
    size_t start = at + key.size();
    size_t end = text.find('"', start);
    return end == std::string::npos ? std::string() : Utf8OrWindows1252(text.substr(start, end - start));
}

void ParseExtendedStreamTitle(const std::string& text, std::string& artist, std::string& title)
{
    const std::string marker = " - text=\"";
    size_t at = text.find(marker);
    // The form `Artist - text="Song" ...` gives the artist "Artist" and the title "Song".
    if (at != std::string::npos) {
        artist = text.substr(0, at);
        size_t start = at + marker.size();
        size_t end = text.find('"', start);
        if (end != std::string::npos) title = text.substr(start, end - start);
        return;
    }
    at = text.find("title=\"");
    // Outputs are left unchanged when neither form is present, so callers must clear them first.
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
    // Clearing first makes two empty results mean that no extended form was found.
    artist.clear();
    title.clear();
    ParseExtendedStreamTitle(text, artist, title);
    if (!artist.empty() || !title.empty()) return;
    size_t dash = text.find(" - ");
    // "A - B" splits into the artist "A" and the title "B". Any text without " - " becomes the
    // title as a whole.
    if (text.size() > 2 && dash != std::string::npos) {
        artist = text.substr(0, dash);
        title = text.substr(dash + 3);
    } else {
        title = text;
    }
}
