// The FFmpeg decoder behind file, memory and network streams: demuxing, decoding to
// interleaved float, exact seeking, and which add-on a format needs.
#pragma once
#include "platform/audio/core/bass_internal.h"
#include <atomic>

struct AVFormatContext;
struct AVCodecContext;
struct SwrContext;
struct AVPacket;
struct AVFrame;
struct AVIOContext;

namespace bass {

struct MemoryReaderHolder {
    const unsigned char* data;
    int64_t size;
    int64_t pos;
};

// Once, before the first file or stream is opened (FFmpeg itself is loaded only then):
// a library reports through its error codes, not on the console, so FFmpeg's own
// messages (estimated durations, refused connections) are silenced; and no single
// allocation may pass kMaxDecoderAllocation. FFmpeg takes some sizes a file states
// on trust: a RIFF INFO item declared 2 GB long in a 100-byte WAV file was allocated
// and zeroed whole before anything was read.
const size_t kMaxDecoderAllocation = 256u << 20;
void SetUpDecoderLibrary();

// "" for the core's own formats, the add-on's file name, or "?" when none handles it.
std::string AddonForFormat(const char* demuxer, int codecId);

// The output is stereo: a stream of more channels is mixed down to two as it is
// decoded (centre and surrounds at -3 dB, the low-frequency channel left out), so
// that every player of it (the output, the tempo processors, effects, encoders)
// hears the whole of it.
const int kMostChannels = 2;

struct Decoder {
    AVFormatContext* format = nullptr;
    AVCodecContext* codec = nullptr;
    SwrContext* swr = nullptr;
    AVPacket* packet = nullptr;
    AVFrame* frame = nullptr;
    AVIOContext* customIo = nullptr;
    MemoryReaderHolder* memory = nullptr;
    int stream = -1;
    int rate = 0, chans = 0;  // chans: the channels handed out, at most kMostChannels
    int sourceChans = 0;      // the channels the stream carries
    int swrRate = 0, swrFormat = -1;
    int64_t startTime = 0;
    int64_t origin = 0;        // timestamp (in frames) of the first decoded frame
    bool originSet = false;
    int64_t lengthFrames = -1;
    float bitrate = 0;
    bool vbr = false;
    std::string addon;        // the add-on the format needs ("" = core)
    SampleBuffer out;         // decoded samples; out[outPos] is frame outStart
    size_t outPos = 0;
    int64_t outStart = 0;
    int64_t nextFrame = 0;
    int64_t skipTo = -1;
    bool haveTimeline = true;
    bool anchored = true;   // outStart is known
    bool eof = false, draining = false, errorFormat = false;
    std::atomic<bool>* interrupt = nullptr;   // network: set to abandon blocking reads

    ~Decoder();
    bool OpenFile(const std::string& path);
    bool OpenMemory(const void* data, QWORD offset, QWORD length);
    bool OpenWithInput(AVFormatContext* opened);   // takes over an opened input
    DWORD Read(float* buffer, DWORD bytes);        // as a STREAMPROC
    bool Seek(QWORD pos);
    void Close();
    bool Interrupted() const { return interrupt && interrupt->load(); }
    // The BITRATE and VBR attributes of what is being decoded; false for any other
    // attribute, and for BITRATE while the bit rate is not known.
    bool GetAttribute(DWORD attrib, float* value) const;
    // An MP3 is VBR when its first frame says so (a Xing or VBRI header); read once
    // its input can seek (a network stream's only after opening).
    void CheckMp3Vbr();

private:
    bool OpenStreams();
    bool DecodeMore();
    bool StartConverter();
    void TakeFrame();
};

}  // namespace bass
