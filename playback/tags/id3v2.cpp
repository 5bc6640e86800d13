// ID3v2.3/2.4 frames: the bounded walk over a tag's frames (and a CHAP frame's
// sub-frames), the four text encodings, and the frame lookup of the tag module.
#include "playback/tags/id3v2.h"
#include "base/text.h"
#include "playback/tags/tags.h"
#include <cstring>

namespace {

uint32_t BigEndian32(const unsigned char* p)
{
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}
// 7 bits a byte, most significant first; a set top bit is not part of the number.
uint32_t SyncSafe32(const unsigned char* p)
{
    return (uint32_t(p[0] & 0x7f) << 21) | (uint32_t(p[1] & 0x7f) << 14) | (uint32_t(p[2] & 0x7f) << 7) |
           uint32_t(p[3] & 0x7f);
}

// Frames in data[at, end): 10-byte headers, sizes by version; `limit` is where a
// frame may last start.
void WalkFrames(const unsigned char* data, uint64_t at, uint64_t end, uint64_t limit, int version,
                const std::function<bool(const Id3v2Frame&)>& visit)
{
    while (at < limit && at + 10 <= end && data[at] != 0) {
        uint64_t size = version < 4 ? BigEndian32(data + at + 4) : SyncSafe32(data + at + 4);
        if (size == 0 || at + 10 + size > end) return;
        Id3v2Frame frame{data + at, data + at + 10, static_cast<size_t>(size)};
        if (!visit(frame)) return;
        at += 10 + size;
    }
}

std::string Utf16ToUtf8(const std::u16string& units)
{
    WString wide(units.begin(), units.end());
    return WideToUtf8(wide);
}

// UTF-16 units in the byte order given, up to the first zero unit; an odd last
// byte is no unit.
std::string DecodeUtf16(const unsigned char* data, size_t size, bool bigEndian)
{
    size_t count = size / 2;
    std::u16string units;
    for (size_t i = 0; i < count; ++i) {
        char16_t u = bigEndian ? static_cast<char16_t>((data[i * 2] << 8) | data[i * 2 + 1])
                               : static_cast<char16_t>(data[i * 2] | (data[i * 2 + 1] << 8));
        if (!u) break;
        units += u;
    }
    return Utf16ToUtf8(units);
}

// Where the text after a description in `encoding` starts: past its terminator,
// or `size` when the terminator is missing.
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

// The description and text of a payload laid out as COMM and TXXX are: encoding byte,
// `skip` bytes (COMM's 3-byte language), a description ended in that encoding, then
// the text. False when the payload is too short to hold the description's start.
bool DescribedText(const unsigned char* payload, size_t size, size_t skip, std::string& description,
                   std::string& text)
{
    description.clear();
    text.clear();
    if (size < 1 + skip) return false;
    unsigned char encoding = payload[0];
    size_t descriptionLength = SkipTerminated(payload + 1 + skip, size - 1 - skip, encoding);
    size_t textStart = 1 + skip + descriptionLength;
    auto decoded = [&](size_t from, size_t length) {
        std::string bytes(1, static_cast<char>(encoding));
        bytes.append(reinterpret_cast<const char*>(payload + from), length);
        return DecodeId3Text(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
    };
    description = decoded(1 + skip, descriptionLength);
    if (textStart < size) text = decoded(textStart, size - textStart);
    return true;
}

}  // namespace

size_t Id3v2TagLength(const unsigned char* tag)
{
    if (!tag || memcmp(tag, "ID3", 3) != 0) return 0;
    return 10 + SyncSafe32(tag + 6);
}

void WalkId3v2Frames(const unsigned char* tag, size_t length, const std::function<bool(const Id3v2Frame&)>& visit)
{
    if (!tag || length < 10 || memcmp(tag, "ID3", 3) != 0) return;
    int version = tag[3];
    if (version != 3 && version != 4) return;
    uint64_t size = SyncSafe32(tag + 6);   // counted from offset 10
    uint64_t end = 10 + size < length ? 10 + size : length;
    uint64_t at = 10;
    if (tag[5] & 0x40) {
        if (at + 4 > end) return;
        at += version < 4 ? 4 + uint64_t(BigEndian32(tag + at)) : uint64_t(SyncSafe32(tag + at));
    }
    WalkFrames(tag, at, end, size, version, visit);
}

void WalkId3v2SubFrames(const unsigned char* data, size_t size, int version,
                        const std::function<bool(const Id3v2Frame&)>& visit)
{
    if (!data) return;
    WalkFrames(data, 0, size, size, version, visit);
}

std::string DecodeId3Text(const unsigned char* data, size_t size)
{
    if (!data || size <= 1) return {};
    unsigned char encoding = data[0];
    const unsigned char* text = data + 1;
    size_t length = size - 1;
    switch (encoding) {
    case 0: {
        std::u16string units;
        for (size_t i = 0; i < length && text[i]; ++i) units += static_cast<char16_t>(text[i]);
        return Utf16ToUtf8(units);
    }
    case 1:
        if (length < 2) return {};
        return DecodeUtf16(text + 2, length - 2, text[0] == 0xfe && text[1] == 0xff);
    case 2: return DecodeUtf16(text, length, true);
    case 3: {
        while (length > 0 && text[length - 1] == 0) --length;
        return std::string(reinterpret_cast<const char*>(text), length);
    }
    default: return {};
    }
}

std::string FindId3v2FrameIn(const unsigned char* tag, size_t length, const char* frameId)
{
    if (!tag || !frameId || strlen(frameId) != 4) return {};
    std::string value;
    if (strcmp(frameId, "COMM") == 0) {
        // Comments come in any language and under any description: the first one
        // without a description is the comment, else the first one there is (as
        // other readers take them).
        bool plain = false;
        WalkId3v2Frames(tag, length, [&](const Id3v2Frame& f) {
            std::string description, text;
            if (memcmp(f.id, "COMM", 4) != 0 || !DescribedText(f.data, f.size, 3, description, text)) return true;
            if (description.empty() && !text.empty()) {
                value = text;
                plain = true;
            } else if (value.empty()) {
                value = text;
            }
            return !plain;
        });
        return value;
    }
    WalkId3v2Frames(tag, length, [&](const Id3v2Frame& f) {
        if (memcmp(f.id, frameId, 4) != 0) return true;
        value = DecodeId3Text(f.data, f.size);
        return false;
    });
    return value;
}

std::string FindId3v2UserText(const char* tag, const char* description)
{
    const unsigned char* t = reinterpret_cast<const unsigned char*>(tag);
    if (!t || !description) return {};
    std::string value;
    WalkId3v2Frames(t, Id3v2TagLength(t), [&](const Id3v2Frame& f) {
        std::string name, text;
        if (memcmp(f.id, "TXXX", 4) != 0 || !DescribedText(f.data, f.size, 0, name, text)) return true;
        bool named = name.size() == strlen(description) && StartsWithAsciiNoCase(name.c_str(), description);
        if (!named || text.empty()) return true;
        value = text;
        return false;
    });
    return value;
}

std::string FindId3v2Frame(const char* tag, const char* frameId)
{
    const unsigned char* t = reinterpret_cast<const unsigned char*>(tag);
    return FindId3v2FrameIn(t, Id3v2TagLength(t), frameId);
}
