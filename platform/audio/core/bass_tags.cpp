// Reading the tag blocks of a file: ID3v1, ID3v2, APE, Vorbis comments of Ogg and
// FLAC files (from the file itself), RIFF INFO, and MP4/WMA metadata through FFmpeg;
// and the header blocks of network streams.
#include "platform/audio/core/bass_tags.h"
#include <cstdio>
#include <cstring>

extern "C" {
#include <libavformat/avformat.h>
}

namespace bass {

// p[3] is cast before shifting, so its top bit lands in an unsigned value rather than the sign bit
// of int.
static DWORD Le32(const unsigned char* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | ((DWORD)p[3] << 24); }
// Big-endian 24-bit read, as used for FLAC metadata block lengths.
static DWORD Be24(const unsigned char* p) { return (p[0] << 16) | (p[1] << 8) | p[2]; }
// Seven bits per byte: bytes 00 00 02 01 give 2*128 + 1 = 257.
static DWORD SyncSafe(const unsigned char* p) {
    return ((p[0] & 0x7f) << 21) | ((p[1] & 0x7f) << 14) | ((p[2] & 0x7f) << 7) | (p[3] & 0x7f);
}

// Each NAME=value string ends in a NUL, and one more NUL ends the list. Example: {("TITLE","x")}
// gives "TITLE=x\0\0".
std::string MakeListBlock(const std::vector<std::pair<std::string, std::string>>& items) {
    std::string block;
    for (auto& item : items) {
        block += item.first;
        block += '=';
        block += item.second;
        block += '\0';
    }
    block += '\0';
    return block;
}

// Reads a vendor length, the vendor string, an entry count, then length-prefixed entries.
// Malformed input, or no NAME=value entry, gives an empty string.
std::string ParseVorbisCommentBody(const std::string& body) {
    const unsigned char* p = reinterpret_cast<const unsigned char*>(body.data());
    size_t size = body.size(), at = 0;
    if (size < 8) return std::string();
    DWORD vendor = Le32(p);
    at = 4 + (size_t)vendor;
    if (at + 4 > size) return std::string();
    DWORD count = Le32(p + at);
    at += 4;
    std::string block;
    for (DWORD i = 0; i < count && at + 4 <= size; ++i) {
        DWORD len = Le32(p + at);
        at += 4;
        // The length is compared with size - at rather than at + len, so a huge length cannot
        // wrap.
        if (len > size - at) break;
        std::string entry(body.data() + at, len);
        at += len;
        size_t nul = entry.find('\0');
        if (nul != std::string::npos) entry.resize(nul);
        if (entry.find('=') == std::string::npos) continue;   // no NAME=value: not a comment
        block += entry;
        block += '\0';
    }
    // A body with no usable entries returns empty rather than a lone list terminator.
    if (block.empty()) return std::string();
    block += '\0';
    return block;
}

// Each line of the text becomes one list entry, with CR and NUL trimmed from its end and blank
// lines skipped. Example: "a\r\n\r\nb" gives "a\0b\0\0".
std::string HeaderBlock(const std::string& text) {
    std::string block;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        while (!line.empty() && (line.back() == '\r' || line.back() == '\0')) line.pop_back();
        if (!line.empty()) { block += line; block += '\0'; }
        start = end + 1;
    }
    if (block.empty()) return block;
    block += '\0';
    return block;
}

// Returns the newest block of a type. Set only appends, and each string is a separate allocation,
// so pointers returned earlier stay valid.
const char* TagBlocks::Get(DWORD type) {
    std::lock_guard<std::mutex> hold(lock_);
    auto it = blocks_.find(type);
    if (it == blocks_.end() || it->second.empty()) return nullptr;
    return it->second.back()->c_str();
}

// Appends rather than replaces, to keep earlier pointers from Get valid.
void TagBlocks::Set(DWORD type, std::string block) {
    std::lock_guard<std::mutex> hold(lock_);
    blocks_[type].push_back(std::make_unique<std::string>(std::move(block)));
}

// The Vorbis comment packet of an Ogg file: the second packet of its first stream
// (Vorbis, Opus), or the comment metadata block of Ogg FLAC.
static std::string OggComments(const std::function<std::string(QWORD, size_t)>& read, QWORD size) {
    // Walks Ogg pages from the start and assembles packets of the first stream only. Its serial is
    // taken from the first page, and other streams' pages are skipped.
    QWORD at = 0;
    DWORD serial = 0;
    bool first = true;
    std::string packet;
    int packetIndex = 0;
    bool flac = false;
    // Scanning stops after 4 MiB or the end of the data, whichever comes first.
    QWORD limit = std::min<QWORD>(size, 4 * 1024 * 1024);
    while (at + 27 <= limit) {
        std::string head = read(at, 27);
        if (head.size() < 27 || head.compare(0, 4, "OggS") != 0) break;
        const unsigned char* h = reinterpret_cast<const unsigned char*>(head.data());
        DWORD pageSerial = Le32(h + 14);
        int segments = h[26];
        std::string table = read(at + 27, segments);
        if ((int)table.size() < segments) break;
        QWORD body = at + 27 + segments;
        size_t total = 0;
        for (unsigned char s : table) total += s;
        if (first) { serial = pageSerial; first = false; }
        if (pageSerial == serial) {
            std::string data = read(body, total);
            size_t off = 0;
            for (int i = 0; i < segments; ++i) {
                size_t len = (unsigned char)table[i];
                if (off + len > data.size()) return std::string();
                packet.append(data, off, len);
                off += len;
                // A lacing value of 255 continues the packet on the next segment. For example,
                // segments 255, 255 and 10 form one 520-byte packet.
                if (len < 255) {   // a packet ends here
                    if (packetIndex == 0) {
                        // The first packet decides the format. "\x7F" "FLAC" marks Ogg FLAC, whose
                        // later packets are metadata blocks.
                        flac = packet.size() >= 5 && packet.compare(0, 5, "\x7F" "FLAC") == 0;
                    } else if (flac) {
                        // Block type 4 holds the comments, after its 4-byte block header. A set
                        // high bit marks the last block, which ends the search.
                        if (packet.size() >= 4 && (packet[0] & 0x7f) == 4) return ParseVorbisCommentBody(packet.substr(4));
                        if (!packet.empty() && (packet[0] & 0x80)) return std::string();
                    } else if (packetIndex == 1) {
                        // The second packet must start with type byte 3 followed by "vorbis", or
                        // with "OpusTags"; anything else means there are no comments.
                        if (packet.compare(0, 7, "\x03vorbis") == 0) return ParseVorbisCommentBody(packet.substr(7));
                        if (packet.compare(0, 8, "OpusTags") == 0) return ParseVorbisCommentBody(packet.substr(8));
                        return std::string();
                    }
                    ++packetIndex;
                    packet.clear();
                    // The search gives up after 64 packets.
                    if (packetIndex > 64) return std::string();
                }
            }
        }
        at = body + total;
    }
    return std::string();
}

// The comment metadata block of a native FLAC file starting at `at`.
static std::string FlacComments(const std::function<std::string(QWORD, size_t)>& read, QWORD at) {
    // at is where the audio begins, after any ID3v2 tag.
    if (read(at, 4) != "fLaC") return std::string();
    at += 4;
    // At most 128 metadata blocks are walked, each stepped over by its 24-bit length.
    for (int i = 0; i < 128; ++i) {
        std::string head = read(at, 4);
        if (head.size() < 4) break;
        const unsigned char* h = reinterpret_cast<const unsigned char*>(head.data());
        DWORD len = Be24(h + 1);
        if ((h[0] & 0x7f) == 4) return ParseVorbisCommentBody(read(at + 4, len));
        if (h[0] & 0x80) break;
        at += 4 + len;
    }
    return std::string();
}

// The APEv2 tag ending at `end` (before an ID3v1 block when there is one).
static std::string ApeItems(const std::function<std::string(QWORD, size_t)>& read, QWORD end) {
    // The 32-byte footer sits just before end. Its size field counts the items plus the footer.
    // Example: tagSize 100 means the items are the 68 bytes starting at end - 100.
    if (end < 32) return std::string();
    std::string footer = read(end - 32, 32);
    if (footer.size() < 32 || footer.compare(0, 8, "APETAGEX") != 0) return std::string();
    const unsigned char* f = reinterpret_cast<const unsigned char*>(footer.data());
    DWORD tagSize = Le32(f + 12), count = Le32(f + 16);
    // Tags larger than the space before end, or than 16 MiB, are rejected.
    if (tagSize < 32 || tagSize > end || tagSize > 16 * 1024 * 1024) return std::string();
    std::string items = read(end - tagSize, tagSize - 32);
    const unsigned char* p = reinterpret_cast<const unsigned char*>(items.data());
    size_t at = 0;
    std::vector<std::pair<std::string, std::string>> out;
    // Each item is a 4-byte value length, 4-byte flags, a NUL-terminated key, then the value.
    for (DWORD i = 0; i < count && at + 8 < items.size(); ++i) {
        DWORD len = Le32(p + at), flags = Le32(p + at + 4);
        at += 8;
        size_t keyEnd = items.find('\0', at);
        if (keyEnd == std::string::npos) break;
        std::string key = items.substr(at, keyEnd - at);
        at = keyEnd + 1;
        if (len > items.size() - at) break;
        // Bits 1 and 2 of the flags give the item kind. Non-text items are still stepped over by
        // len.
        if (((flags >> 1) & 3) == 0) {   // text items
            // A list value ends at its first NUL (APE separates several values of an
            // item with NULs), so the block keeps one NAME=value string per item.
            std::string value = items.substr(at, len);
            size_t nul = value.find('\0');
            if (nul != std::string::npos) value.resize(nul);
            out.emplace_back(key, value);
        }
        at += len;
    }
    return out.empty() ? std::string() : MakeListBlock(out);
}

// The INFO list of a RIFF WAVE file, with its four-letter ids as names.
static std::string RiffInfo(const std::function<std::string(QWORD, size_t)>& read, QWORD size) {
    // Walks the chunks after the 12-byte RIFF/WAVE header, at most 256 of them, looking for a LIST
    // chunk of type INFO.
    std::string head = read(0, 12);
    if (head.size() < 12 || head.compare(0, 4, "RIFF") != 0 || head.compare(8, 4, "WAVE") != 0) return std::string();
    QWORD at = 12;
    for (int i = 0; i < 256 && at + 8 <= size; ++i) {
        std::string ch = read(at, 8);
        if (ch.size() < 8) break;
        DWORD len = Le32(reinterpret_cast<const unsigned char*>(ch.data()) + 4);
        QWORD step = 8 + (QWORD)len + (len & 1);   // in 64 bits: a length near 4 GiB must not wrap
        // The INFO list must be 4 bytes to 1 MiB long. The first one found ends the walk, whether
        // or not it held tags.
        if (ch.compare(0, 4, "LIST") == 0 && len >= 4 && len <= 1024 * 1024 && read(at + 8, 4) == "INFO") {
            std::string list = read(at + 12, len - 4);
            std::vector<std::pair<std::string, std::string>> out;
            size_t p = 0;
            while (p + 8 <= list.size()) {
                std::string id = list.substr(p, 4);
                DWORD n = Le32(reinterpret_cast<const unsigned char*>(list.data()) + p + 4);
                p += 8;
                if (n > list.size() - p) break;
                std::string value = list.substr(p, n);
                size_t nul = value.find('\0');
                if (nul != std::string::npos) value.resize(nul);
                // An id that is not four printable letters would break the list (a NUL
                // in it ends the block there): such an item is not a tag.
                bool printable = true;
                for (char ch : id) printable = printable && ch >= 0x20 && ch < 0x7f;
                if (printable) out.emplace_back(id, value);
                // Sub-chunks are padded to an even length: n = 5 advances 6 bytes.
                p += n + (n & 1);
            }
            return out.empty() ? std::string() : MakeListBlock(out);
        }
        // Compared with size - at, so the step cannot run past the end or wrap.
        if (step > size - at) break;
        at += step;
    }
    return std::string();
}

// read(offset, count) may return fewer bytes than asked for. ID3v2 at the start fixes audioStart,
// and ID3v1 in the last 128 bytes moves end back so the APE footer is sought before it. Comments
// come from native FLAC, or failing that from Ogg; RIFF INFO is read last.
void TagBlocks::ReadAll(const std::function<std::string(QWORD, size_t)>& read, QWORD size) {
    QWORD audioStart = 0;
    std::string id3v2 = read(0, 10);
    if (id3v2.size() == 10 && id3v2.compare(0, 3, "ID3") == 0) {
        const unsigned char* h = reinterpret_cast<const unsigned char*>(id3v2.data());
        // 10-byte header plus the sync-safe body size, plus 10 more when flag 0x10 announces a
        // footer.
        QWORD total = 10 + (QWORD)SyncSafe(h + 6) + ((h[5] & 0x10) ? 10 : 0);
        std::string tag = read(0, (size_t)std::min(total, size));
        if (tag.size() < total) {
            // The header claims more than the file holds: keep what is there, and say
            // so in the header, so that a reader walking the frames stays inside it.
            tag.resize(std::max<size_t>(tag.size(), 10));
            // Capped at 0x0FFFFFFF, the largest value that 28 sync-safe bits can hold.
            DWORD body = (DWORD)std::min<size_t>(tag.size() - 10, 0x0FFFFFFF);
            tag.resize(10 + body);
            tag[5] = (char)(tag[5] & ~0x10);   // no footer either
            // Writes the body size back in sync-safe form: 300 becomes 00 00 02 2C, since 300 =
            // 2*128 + 44.
            for (int i = 0; i < 4; ++i) tag[6 + i] = (char)((body >> (7 * (3 - i))) & 0x7f);
        }
        // The tag's length is where a native FLAC stream would begin.
        audioStart = tag.size();
        Set(BASS_TAG_ID3V2, std::move(tag));
    }
    QWORD end = size;
    if (size >= 128) {
        std::string id3 = read(size - 128, 128);
        if (id3.size() == 128 && id3.compare(0, 3, "TAG") == 0) {
            Set(BASS_TAG_ID3, id3);
            // end now stops before the ID3v1 block, so ApeItems looks for its footer in front of
            // it.
            end -= 128;
        }
    }
    std::string ape = ApeItems(read, end);
    if (!ape.empty()) Set(BASS_TAG_APE, ape);
    std::string comments = FlacComments(read, audioStart);
    if (comments.empty()) comments = OggComments(read, size);
    if (!comments.empty()) Set(BASS_TAG_OGG, comments);
    std::string info = RiffInfo(read, size);
    if (!info.empty()) Set(BASS_TAG_RIFF_INFO, info);
}

// A file that cannot be opened yields no tags. Each read is clamped to the file size, and a failed
// seek returns nothing.
void TagBlocks::ReadFromFile(const std::string& unixPath) {
    FILE* f = fopen(unixPath.c_str(), "rb");
    if (!f) return;
    fseeko(f, 0, SEEK_END);
    QWORD size = (QWORD)ftello(f);
    ReadAll([f, size](QWORD at, size_t n) {
        if (at >= size) return std::string();
        std::string out((size_t)std::min<QWORD>(n, size - at), '\0');   // no more than the file holds
        if (fseeko(f, (off_t)at, SEEK_SET) != 0) return std::string();
        size_t got = fread(&out[0], 1, out.size(), f);
        out.resize(got);
        return out;
    }, size);
    fclose(f);
}

// data must hold size bytes and stay valid until ReadAll returns. Each read copies at most the
// bytes left.
void TagBlocks::ReadFromMemory(const unsigned char* data, QWORD size) {
    ReadAll([data, size](QWORD at, size_t n) {
        if (at >= size) return std::string();
        return std::string(reinterpret_cast<const char*>(data) + at, (size_t)std::min<QWORD>(n, size - at));
    }, size);
}

// The FFmpeg demuxer name picks the tag type. Ogg and FLAC metadata are used only when the file's
// own parsing found no comment block.
void TagBlocks::AddFormatMetadata(AVFormatContext* format, int stream) {
    if (!format || !format->iformat) return;
    std::string name = format->iformat->name;
    DWORD type = 0;
    if (name.find("mp4") != std::string::npos || name.find("mov") != std::string::npos) type = BASS_TAG_MP4;
    else if (name == "asf") type = BASS_TAG_WMA;
    else if (name == "ogg" || name == "flac") type = Get(BASS_TAG_OGG) ? 0 : BASS_TAG_OGG;
    if (!type) return;
    std::vector<std::pair<std::string, std::string>> items;
    // A negative stream index reads only the container's metadata.
    AVDictionary* dicts[2] = {format->metadata, stream >= 0 ? format->streams[stream]->metadata : nullptr};
    for (AVDictionary* d : dicts) {
        const AVDictionaryEntry* e = nullptr;
        // An empty key with AV_DICT_IGNORE_SUFFIX visits every entry. The encoder entry is left
        // out of Ogg blocks only.
        while ((e = av_dict_get(d, "", e, AV_DICT_IGNORE_SUFFIX)))
            if (strcmp(e->key, "encoder") != 0 || type != BASS_TAG_OGG) items.emplace_back(e->key, e->value);
    }
    if (!items.empty()) Set(type, MakeListBlock(items));
}

}  // namespace bass
