// Tag blocks of a channel in the layouts BASS_ChannelGetTags hands out: the ID3v1
// block, the raw ID3v2 tag, NUL-separated NAME=value lists (Vorbis comments read from
// the file itself, APE, MP4, WMA, RIFF INFO) and network header/metadata texts.
#pragma once
#include "platform/audio/core/bass_internal.h"
#include <functional>
#include <map>
#include <utility>

struct AVFormatContext;

namespace bass {

// Builds a NUL-separated list block ("A=1\0B=2\0\0") from pairs.
std::string MakeListBlock(const std::vector<std::pair<std::string, std::string>>& items);
// The Vorbis comments of a comment packet body (vendor, count, entries) as a list block.
std::string ParseVorbisCommentBody(const std::string& body);
// Header text "a: b\nc: d\n" (HTTP or ICY lines) as a NUL-separated block ending with
// an empty string; "" when it holds no line.
std::string HeaderBlock(const std::string& text);

class TagBlocks {
public:
    // Null when absent. The pointer stays valid until the block of that type is replaced.
    const char* Get(DWORD type);
    void Set(DWORD type, std::string block);   // thread-safe
    void ReadFromFile(const std::string& unixPath);
    void ReadFromMemory(const unsigned char* data, QWORD size);
    void AddFormatMetadata(AVFormatContext* format, int stream);

private:
    void ReadAll(const std::function<std::string(QWORD, size_t)>& read, QWORD size);
    std::mutex lock_;
    std::map<DWORD, std::vector<std::unique_ptr<std::string>>> blocks_;   // every version kept
};

}  // namespace bass
