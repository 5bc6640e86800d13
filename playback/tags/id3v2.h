// The frame walk of an ID3v2.3/2.4 tag and its text decoding, shared by the tag
// lookups and the chapter reader. Every read stays inside the block it is given.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

struct Id3v2Frame {
    const unsigned char* id;     // 4 bytes
    const unsigned char* data;   // the payload
    size_t size;                 // bytes of payload, all inside the block
};

// Calls `visit` for each frame of the tag in `tag`, a block of `length` bytes,
// until it returns false. Only versions 3 and 4 have frames (earlier ones give
// none). The walk stops at a zero id byte, a zero size or a frame that would end
// past the tag or the block.
void WalkId3v2Frames(const unsigned char* tag, size_t length, const std::function<bool(const Id3v2Frame&)>& visit);
// Frames nested in a frame's payload (CHAP sub-frames), with the header rules of `version`.
void WalkId3v2SubFrames(const unsigned char* data, size_t size, int version,
                        const std::function<bool(const Id3v2Frame&)>& visit);
// The bytes the tag says it spans (its 10-byte header included), 0 when `tag` is no ID3v2 tag.
size_t Id3v2TagLength(const unsigned char* tag);
// The version of a tag that passed Id3v2TagLength (byte 3).
inline int Id3v2Version(const unsigned char* tag) { return tag[3]; }

// The text of the first `frameId` frame of a block of known length (COMM: the
// text after its language and description, of the first comment without a
// description when there is one); empty when there is none.
std::string FindId3v2FrameIn(const unsigned char* tag, size_t length, const char* frameId);
// The text of the first TXXX frame of a raw tag whose description is `description`
// (letter case ignored), as other programs write values that have no frame of their
// own (FFmpeg its comment: TXXX "comment"); empty when there is none.
std::string FindId3v2UserText(const char* tag, const char* description);
