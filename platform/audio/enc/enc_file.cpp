// The encoders' output file, the WAV writer and the option reader.
#include "platform/audio/enc/enc_writers.h"
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>
#include <windows.h>

EncoderFile::~EncoderFile() { Close(); }

// Any open file is closed first, so the object can be reused; a new file resets the position and
// the failed state, which Write otherwise keeps until the next Create.
bool EncoderFile::Create(const void* name, bool wide) {
    Close();
    std::u16string path;
    if (wide) {
        path = (const char16_t*)name;
    } else {
        const char* ansi = (const char*)name;   // the ANSI code page, as CreateFileA takes it
        // With a length of -1 the count includes the terminating NUL, so the string is sized to n
        // for the conversion and then cut by one to drop that NUL.
        int n = MultiByteToWideChar(CP_ACP, 0, ansi, -1, nullptr, 0);
        if (n <= 0) return false;
        path.resize(n);
        MultiByteToWideChar(CP_ACP, 0, ansi, -1, (WCHAR*)&path[0], n);
        path.resize(n - 1);
    }
    // CREATE_ALWAYS empties a file that already exists; FILE_SHARE_READ lets others read it while
    // it is being written.
    HANDLE h = CreateFileW((const WCHAR*)path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                           CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    handle_ = h;
    pos_ = 0;
    failed_ = false;
    return true;
}

bool EncoderFile::Write(const void* data, size_t bytes) {
    if (!handle_ || failed_) return false;
    const uint64_t start = pos_;
    const char* p = (const char*)data;
    while (bytes > 0) {
        // WriteFile takes a DWORD count, so a block goes in pieces of at most 1 GiB; a write that
        // takes zero bytes counts as a failure so that the loop cannot spin.
        DWORD chunk = bytes > (1u << 30) ? (1u << 30) : (DWORD)bytes, written = 0;
        if (!WriteFile((HANDLE)handle_, p, chunk, &written, nullptr) || written == 0) {
            // A full disk: the part of the block that got in goes again.
            failed_ = true;
            DWORD error = GetLastError();
            // Seek also sets pos_ back to the block's start; the WriteFile error is saved and
            // restored around these calls so the caller still reads it after SetEndOfFile.
            if (Seek(start)) SetEndOfFile((HANDLE)handle_);
            SetLastError(error);
            return false;
        }
        p += written;
        bytes -= written;
        pos_ += written;
    }
    return true;
}

bool EncoderFile::Overwrite(uint64_t at, const void* data, size_t bytes) {
    // Only bytes already in the file can be rewritten: a range reaching past pos_ is refused.
    // There is no failed_ check, so a header can still be patched after a failed append.
    if (!handle_ || at + bytes > pos_) return false;
    const uint64_t end = pos_;
    bool ok = Seek(at);
    const char* p = (const char*)data;
    while (ok && bytes > 0) {
        DWORD written = 0;
        ok = WriteFile((HANDLE)handle_, p, (DWORD)bytes, &written, nullptr) && written > 0;
        p += written;
        bytes -= written;
    }
    // The old position comes back even when a write failed, so later appends go on at the end.
    return Seek(end) && ok;
}

bool EncoderFile::Seek(uint64_t pos) {
    if (!handle_) return false;
    LARGE_INTEGER to;
    to.QuadPart = (LONGLONG)pos;
    if (!SetFilePointerEx((HANDLE)handle_, to, nullptr, FILE_BEGIN)) return false;
    // pos_ changes only when the move succeeded.
    pos_ = pos;
    return true;
}

void EncoderFile::Close() {
    if (handle_) CloseHandle((HANDLE)handle_);
    handle_ = nullptr;
}

bool FindOptionNumber(const std::string& options, const char* key, double* value) {
    size_t klen = strlen(key);
    // Each occurrence is tried in turn: in "--bitrate 128 -b 96" the key "-b" is first found
    // inside "--bitrate" and rejected because a dash precedes it, then matched before " 96",
    // giving 96.
    for (size_t at = options.find(key); at != std::string::npos; at = options.find(key, at + 1)) {
        // The key must stand alone: start of text or after a blank, and a blank after it.
        if (at > 0 && options[at - 1] != ' ') continue;
        size_t p = at + klen;
        if (p >= options.size() || options[p] != ' ') continue;
        char* end = nullptr;
        // strtod skips leading blanks and takes a sign, so "-q -1" gives -1; a key with no number
        // after it is skipped and the search goes on.
        double v = strtod(options.c_str() + p, &end);
        if (end == options.c_str() + p) continue;
        *value = v;
        return true;
    }
    return false;
}

namespace {

void Put16(std::vector<unsigned char>& b, unsigned v) { b.push_back(v & 255); b.push_back((v >> 8) & 255); }
void Put32(std::vector<unsigned char>& b, uint32_t v) { Put16(b, v & 0xffff); Put16(b, v >> 16); }

class WavWriter : public FormatWriter {
public:
    // Any depth other than 16 or 24 falls back to 32-bit float.
    explicit WavWriter(int bits) : bits_(bits == 16 || bits == 24 ? bits : 32) {}
    bool Begin(EncoderFile* file, unsigned rate, unsigned channels) override {
        file_ = file;
        rate_ = rate;
        chans_ = channels;
        // Room for 4096 frames at 4 bytes a sample; Write grows the buffer for larger calls.
        buf_.resize(4096 * channels * 4);
        // The header goes in first with a data length of zero; Finish rewrites it in place once
        // the length is known.
        std::vector<unsigned char> h = Header(0);
        return file_->Write(h.data(), h.size());
    }
    bool Write(const float* f, size_t count) override {
        size_t n = count * chans_;
        size_t bytesPer = bits_ / 8;
        if (buf_.size() < n * bytesPer) buf_.resize(n * bytesPer);
        unsigned char* o = buf_.data();
        for (size_t i = 0; i < n; i++) {
            float v = f[i];
            if (bits_ == 32) {
                memcpy(o, &v, 4);
                o += 4;
                continue;
            }
            // PCM samples are clamped to -1..1 and scaled so that 1.0 gives 32767 (16-bit) or
            // 8388607 (24-bit); the bytes go out little-endian, low byte first.
            v = v > 1.0f ? 1.0f : (v < -1.0f ? -1.0f : v);
            if (bits_ == 16) {
                int s = (int)lrintf(v * 32767.0f);
                o[0] = s & 255; o[1] = (s >> 8) & 255;
                o += 2;
            } else {
                int s = (int)lrintf(v * 8388607.0f);
                o[0] = s & 255; o[1] = (s >> 8) & 255; o[2] = (s >> 16) & 255;
                o += 3;
            }
        }
        if (!file_->Write(buf_.data(), n * bytesPer)) return false;
        // Only blocks written whole are counted, so the header Finish writes matches what the file
        // holds.
        dataBytes_ += n * bytesPer;
        return true;
    }
    // The header gives the length of the blocks the file holds, every one of them
    // after a failed write too.
    bool Finish() override {
        std::vector<unsigned char> h = Header(dataBytes_);
        return file_->Overwrite(0, h.data(), h.size());
    }

private:
    std::vector<unsigned char> Header(uint64_t data) {
        // The data length is capped so that 36 + d still fits the 32-bit RIFF size field.
        uint32_t d = data > 0xFFFFFFFFull - 64 ? 0xFFFFFFFFu - 64 : (uint32_t)data;
        // Example: stereo 16-bit at 44100 gives a block align of 4 and a byte rate of 176400.
        unsigned blockAlign = chans_ * (bits_ / 8);
        std::vector<unsigned char> h;
        h.insert(h.end(), {'R', 'I', 'F', 'F'});
        Put32(h, 36 + d);
        h.insert(h.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
        Put32(h, 16);
        Put16(h, bits_ == 32 ? 3 : 1);   // IEEE float or PCM
        Put16(h, chans_);
        Put32(h, rate_);
        Put32(h, rate_ * blockAlign);
        Put16(h, blockAlign);
        Put16(h, bits_);
        h.insert(h.end(), {'d', 'a', 't', 'a'});
        Put32(h, d);
        return h;
    }
    int bits_;
    EncoderFile* file_ = nullptr;
    unsigned rate_ = 44100, chans_ = 2;
    uint64_t dataBytes_ = 0;
    std::vector<unsigned char> buf_;
};

}  // namespace

std::unique_ptr<FormatWriter> MakeWavWriter(int bits) { return std::unique_ptr<FormatWriter>(new WavWriter(bits)); }
