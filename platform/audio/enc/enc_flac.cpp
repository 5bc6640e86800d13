// The FLAC writer over libFLAC; the stream information (length, MD5) is written
// back at the start of the file when the encoder finishes.
#include <FLAC/stream_encoder.h>
#include <cmath>
#include <cstdlib>
#include <vector>
#include "platform/audio/enc/enc_writers.h"

namespace {

class FlacWriter : public FormatWriter {
public:
    FlacWriter(const std::string& options, int bits) : options_(options), bits_(bits == 24 ? 24 : 16) {}
    ~FlacWriter() override {
        if (enc_) FLAC__stream_encoder_delete(enc_);
    }
    bool Begin(EncoderFile* file, unsigned rate, unsigned channels) override {
        file_ = file;
        chans_ = channels;
        rate_ = rate;
        enc_ = FLAC__stream_encoder_new();
        if (!enc_) return false;
        unsigned level = 5;
        for (int l = 0; l <= 8; l++) {
            std::string a = "--compression-level-" + std::to_string(l), b = "-" + std::to_string(l);
            if (options_.find(a) != std::string::npos || options_ == b || options_.find(b + " ") == 0) level = (unsigned)l;
        }
        FLAC__stream_encoder_set_channels(enc_, channels);
        FLAC__stream_encoder_set_bits_per_sample(enc_, (unsigned)bits_);
        FLAC__stream_encoder_set_sample_rate(enc_, rate);
        FLAC__stream_encoder_set_compression_level(enc_, level);
        FLAC__stream_encoder_set_verify(enc_, false);
        if (FLAC__stream_encoder_init_stream(enc_, WriteCb, SeekCb, TellCb, nullptr, this) !=
            FLAC__STREAM_ENCODER_INIT_STATUS_OK)
            return false;
        return !file_->Failed();
    }
    bool Write(const float* f, size_t count) override {
        const float scale = bits_ == 16 ? 32767.0f : 8388607.0f;
        while (count > 0) {
            size_t n = count > 4096 ? 4096 : count;
            ints_.resize(n * chans_);
            for (size_t i = 0; i < n * chans_; i++) {
                float v = f[i];
                v = v > 1.0f ? 1.0f : (v < -1.0f ? -1.0f : v);
                ints_[i] = (FLAC__int32)lrintf(v * scale);
            }
            if (!FLAC__stream_encoder_process_interleaved(enc_, ints_.data(), (unsigned)n)) return false;
            f += n * chans_;
            count -= n;
        }
        return true;
    }
    bool Finish() override {
        bool ok = FLAC__stream_encoder_finish(enc_) != 0;
        if (file_->Failed()) WriteLengthOfWholeFrames();
        return ok && !file_->Failed();
    }

private:
    static FLAC__StreamEncoderWriteStatus WriteCb(const FLAC__StreamEncoder*, const FLAC__byte buffer[], size_t bytes,
                                                  uint32_t samples, uint32_t, void* client) {
        // Each call is one whole frame (or metadata, with no samples).
        FlacWriter* w = (FlacWriter*)client;
        if (!w->file_->Write(buffer, bytes)) return FLAC__STREAM_ENCODER_WRITE_STATUS_FATAL_ERROR;
        w->samplesWritten_ += samples;
        return FLAC__STREAM_ENCODER_WRITE_STATUS_OK;
    }
    // A stream cut short by a failed write ends with its last whole frame; the encoder,
    // stopped by the failure, left the stream information without a length: it gets
    // the length of the frames written (its checksum stays unset, as for unknown).
    void WriteLengthOfWholeFrames() {
        const uint64_t kRateField = 4 + 4 + 10;   // "fLaC", the block header, then 10 bytes of sizes
        uint64_t v = ((uint64_t)(rate_ & 0xFFFFF) << 44) | ((uint64_t)((chans_ - 1) & 7) << 41) |
                     ((uint64_t)((bits_ - 1) & 31) << 36) | (samplesWritten_ & 0xFFFFFFFFFull);
        unsigned char b[8];
        for (int i = 0; i < 8; i++) b[i] = (unsigned char)(v >> (56 - 8 * i));
        file_->Overwrite(kRateField, b, sizeof b);
    }
    static FLAC__StreamEncoderSeekStatus SeekCb(const FLAC__StreamEncoder*, FLAC__uint64 offset, void* client) {
        FlacWriter* w = (FlacWriter*)client;
        return w->file_->Seek(offset) ? FLAC__STREAM_ENCODER_SEEK_STATUS_OK : FLAC__STREAM_ENCODER_SEEK_STATUS_ERROR;
    }
    static FLAC__StreamEncoderTellStatus TellCb(const FLAC__StreamEncoder*, FLAC__uint64* offset, void* client) {
        *offset = ((FlacWriter*)client)->file_->Tell();
        return FLAC__STREAM_ENCODER_TELL_STATUS_OK;
    }
    std::string options_;
    int bits_;
    EncoderFile* file_ = nullptr;
    unsigned chans_ = 2;
    unsigned rate_ = 44100;
    uint64_t samplesWritten_ = 0;
    FLAC__StreamEncoder* enc_ = nullptr;
    std::vector<FLAC__int32> ints_;
};

}  // namespace

std::unique_ptr<FormatWriter> MakeFlacWriter(const std::string& options, int bits) {
    return std::unique_ptr<FormatWriter>(new FlacWriter(options, bits));
}
