// The encoders' file formats: WAV (16/24-bit PCM or 32-bit float), MP3 over LAME,
// Ogg Vorbis over libvorbisenc and FLAC over libFLAC. Each takes interleaved float
// frames and finishes its headers in Finish.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

// An output file opened through the Windows file API (so Windows paths work as is).
class EncoderFile {
public:
    ~EncoderFile();
    // `name` is UTF-16 when `wide`, else 8-bit text in the ANSI code page. False when it cannot be created.
    bool Create(const void* name, bool wide);
    // Appends one whole block (a WAV block, an encoded frame or page). A block that
    // cannot be written whole (a full disk) is cut off again, so that the file ends
    // with the last whole one; every later write is refused.
    bool Write(const void* data, size_t bytes);
    bool Seek(uint64_t pos);
    uint64_t Tell() const { return pos_; }
    // Rewrites bytes already in the file (a header), after a failed write too; the
    // position stays where it was.
    bool Overwrite(uint64_t at, const void* data, size_t bytes);
    void Close();
    bool Failed() const { return failed_; }

private:
    void* handle_ = nullptr;
    uint64_t pos_ = 0;
    bool failed_ = false;
};

class FormatWriter {
public:
    virtual ~FormatWriter() {}
    // False when the format cannot take this rate or channel count (nothing written).
    virtual bool Begin(EncoderFile* file, unsigned rate, unsigned channels) = 0;
    virtual bool Write(const float* frames, size_t count) = 0;
    virtual bool Finish() = 0;
};

// bits: 16 or 24 for PCM, 32 for float samples.
std::unique_ptr<FormatWriter> MakeWavWriter(int bits);
// LAME-style options: "--preset cbr N", "-b N", "--abr N", "-V N", "-q N".
std::unique_ptr<FormatWriter> MakeMp3Writer(const std::string& options);
// "--bitrate N" / "-b N" (kbps, managed average), "-q N" (quality -1..10).
std::unique_ptr<FormatWriter> MakeOggWriter(const std::string& options);
// bits 16 or 24; options "--compression-level-N" or "-N" (0..8).
std::unique_ptr<FormatWriter> MakeFlacWriter(const std::string& options, int bits);

// Reads the number after `key` in an option text ("--preset cbr 192" with key
// "--preset cbr"); false when the key is absent.
bool FindOptionNumber(const std::string& options, const char* key, double* value);
