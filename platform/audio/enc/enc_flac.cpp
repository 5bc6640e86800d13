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
        return ok && !file_->Failed();
    }

private:
    static FLAC__StreamEncoderWriteStatus WriteCb(const FLAC__StreamEncoder*, const FLAC__byte buffer[], size_t bytes,
                                                  uint32_t, uint32_t, void* client) {
        FlacWriter* w = (FlacWriter*)client;
        return w->file_->Write(buffer, bytes) ? FLAC__STREAM_ENCODER_WRITE_STATUS_OK
                                              : FLAC__STREAM_ENCODER_WRITE_STATUS_FATAL_ERROR;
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
    FLAC__StreamEncoder* enc_ = nullptr;
    std::vector<FLAC__int32> ints_;
};

}  // namespace

std::unique_ptr<FormatWriter> MakeFlacWriter(const std::string& options, int bits) {
    return std::unique_ptr<FormatWriter>(new FlacWriter(options, bits));
}
