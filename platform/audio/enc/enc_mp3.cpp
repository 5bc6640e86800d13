// The MP3 writer over LAME, with the LAME/Xing header rewritten at the end so that
// players know the exact length.
#pragma push_macro("_WIN32")
#pragma push_macro("WIN32")
#pragma push_macro("CDECL")
#undef _WIN32
#undef WIN32
#undef CDECL
#include <lame/lame.h>
#pragma pop_macro("CDECL")
#pragma pop_macro("WIN32")
#pragma pop_macro("_WIN32")
#include <vector>
#include "platform/audio/enc/enc_writers.h"

namespace {

class Mp3Writer : public FormatWriter {
public:
    explicit Mp3Writer(const std::string& options) : options_(options) {}
    ~Mp3Writer() override {
        if (lame_) lame_close(lame_);
    }
    bool Begin(EncoderFile* file, unsigned rate, unsigned channels) override {
        // Only mono and stereo are accepted.
        if (channels < 1 || channels > 2) return false;
        file_ = file;
        chans_ = channels;
        lame_ = lame_init();
        if (!lame_) return false;
        lame_set_in_samplerate(lame_, (int)rate);
        lame_set_num_channels(lame_, (int)channels);
        if (channels == 1) lame_set_mode(lame_, MONO);
        double v;
        // The first matching option picks the bit-rate mode: a constant rate, then an average
        // rate, then a VBR quality; with none of them LAME's defaults stay. "-q" sets the
        // algorithm quality on its own.
        if (FindOptionNumber(options_, "--preset cbr", &v) || FindOptionNumber(options_, "-b", &v) ||
            FindOptionNumber(options_, "--cbr -b", &v)) {
            lame_set_VBR(lame_, vbr_off);
            lame_set_brate(lame_, (int)v);
        } else if (FindOptionNumber(options_, "--abr", &v)) {
            lame_set_VBR(lame_, vbr_abr);
            lame_set_VBR_mean_bitrate_kbps(lame_, (int)v);
        } else if (FindOptionNumber(options_, "-V", &v)) {
            lame_set_VBR(lame_, vbr_default);
            lame_set_VBR_quality(lame_, (float)v);
        }
        if (FindOptionNumber(options_, "-q", &v)) lame_set_quality(lame_, (int)v);
        // LAME reserves the first frame for the Xing/LAME tag that Finish fills in.
        lame_set_bWriteVbrTag(lame_, 1);
        if (lame_init_params(lame_) < 0) return false;
        // Output room for 16384 input frames by the same bound Write uses.
        out_.resize(16384 + 7200);
        return true;
    }
    bool Write(const float* f, size_t count) override {
        while (count > 0) {
            size_t n = count > 8192 ? 8192 : count;
            std::vector<float>* src = nullptr;
            const float* in = f;
            if (chans_ == 1) {
                // LAME's interleaved entry point wants two channels.
                mono_.resize(n * 2);
                for (size_t i = 0; i < n; i++) mono_[2 * i] = mono_[2 * i + 1] = f[i];
                src = &mono_;
                in = src->data();
            }
            // The output buffer is grown to n + n/4 + 7200 bytes before each piece of at most 8192
            // frames is encoded, so LAME has room for the worst case.
            size_t need = n + n / 4 + 7200;
            if (out_.size() < need) out_.resize(need);
            int got = lame_encode_buffer_interleaved_ieee_float(lame_, in, (int)n, out_.data(), (int)out_.size());
            if (got < 0) return false;
            if (got > 0 && !file_->Write(out_.data(), (size_t)got)) return false;
            // For mono the input advances by n floats, since chans_ is one.
            f += n * chans_;
            count -= n;
        }
        return true;
    }
    bool Finish() override {
        // The flush writes out the frames LAME still holds; what Finish returns depends only on
        // the file's failed state, not on this result.
        int got = lame_encode_flush(lame_, out_.data(), (int)out_.size());
        if (got > 0) file_->Write(out_.data(), (size_t)got);
        // The first frame was left for the LAME/Xing tag; fill it in now.
        unsigned char tag[2880];
        size_t n = lame_get_lametag_frame(lame_, tag, sizeof tag);
        // A size larger than the buffer means the tag did not fit, and it is left out.
        if (n > 0 && n <= sizeof tag) {
            // The tag is written at the start over the reserved frame; Write moves the position,
            // so it is set back to the end afterwards.
            uint64_t end = file_->Tell();
            if (file_->Seek(0)) {
                file_->Write(tag, n);
                file_->Seek(end);
            }
        }
        return !file_->Failed();
    }

private:
    std::string options_;
    EncoderFile* file_ = nullptr;
    unsigned chans_ = 2;
    lame_global_flags* lame_ = nullptr;
    std::vector<unsigned char> out_;
    std::vector<float> mono_;
};

}  // namespace

std::unique_ptr<FormatWriter> MakeMp3Writer(const std::string& options) {
    return std::unique_ptr<FormatWriter>(new Mp3Writer(options));
}
