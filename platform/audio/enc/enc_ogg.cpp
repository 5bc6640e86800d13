// The Ogg Vorbis writer over libvorbisenc and libogg.
#pragma push_macro("_WIN32")
#pragma push_macro("WIN32")
#undef _WIN32
#undef WIN32
#include <vorbis/vorbisenc.h>
#pragma pop_macro("WIN32")
#pragma pop_macro("_WIN32")
#include <cstdlib>
#include <ctime>
#include <vector>
#include "platform/audio/enc/enc_writers.h"

namespace {

class OggWriter : public FormatWriter {
public:
    explicit OggWriter(const std::string& options) : options_(options) {}
    ~OggWriter() override {
        // The libvorbis and libogg states exist only once Begin got past the encoder setup, so
        // they are cleared only then.
        if (!begun_) return;
        ogg_stream_clear(&os_);
        vorbis_block_clear(&vb_);
        vorbis_dsp_clear(&vd_);
        vorbis_comment_clear(&vc_);
        vorbis_info_clear(&vi_);
    }
    bool Begin(EncoderFile* file, unsigned rate, unsigned channels) override {
        file_ = file;
        chans_ = channels;
        vorbis_info_init(&vi_);
        double v;
        int rc;
        if (FindOptionNumber(options_, "--bitrate", &v) || FindOptionNumber(options_, "-b", &v)) {
            // A bitrate in kbps is passed as the nominal rate in bits per second with no maximum
            // or minimum (-1): "--bitrate 128" gives 128000.
            rc = vorbis_encode_init(&vi_, (long)channels, (long)rate, -1, (long)(v * 1000), -1);
        } else {
            // Without a bitrate the quality option, default 3, is mapped onto libvorbis's scale by
            // dividing by ten: "-q 5" gives 0.5.
            double q = 3;
            if (FindOptionNumber(options_, "-q", &v) || FindOptionNumber(options_, "--quality", &v)) q = v;
            rc = vorbis_encode_init_vbr(&vi_, (long)channels, (long)rate, (float)(q / 10.0));
        }
        if (rc != 0) {
            // Only the info was set up at this point, and it is cleared here because begun_ stays
            // false and the destructor will not.
            vorbis_info_clear(&vi_);
            return false;
        }
        vorbis_comment_init(&vc_);
        vorbis_analysis_init(&vd_, &vi_);
        vorbis_block_init(&vd_, &vb_);
        // The stream serial number comes from the current time, masked to stay non-negative.
        ogg_stream_init(&os_, (int)(time(nullptr) & 0x7fffffff));
        begun_ = true;
        ogg_packet h, hc, hcode;
        // The three header packets go into the stream and are flushed out to pages of their own
        // before any audio.
        vorbis_analysis_headerout(&vd_, &vc_, &h, &hc, &hcode);
        ogg_stream_packetin(&os_, &h);
        ogg_stream_packetin(&os_, &hc);
        ogg_stream_packetin(&os_, &hcode);
        ogg_page page;
        while (ogg_stream_flush(&os_, &page) != 0) WritePage(page);
        return !file_->Failed();
    }
    bool Write(const float* f, size_t count) override {
        while (count > 0) {
            int n = count > 4096 ? 4096 : (int)count;
            float** buf = vorbis_analysis_buffer(&vd_, n);
            for (int i = 0; i < n; i++)
                for (unsigned c = 0; c < chans_; c++) buf[c][i] = f[i * chans_ + c];
            vorbis_analysis_wrote(&vd_, n);
            Drain();
            f += (size_t)n * chans_;
            count -= n;
        }
        // WritePage reports nothing itself; the file's failed state tells whether any page was
        // refused.
        return !file_->Failed();
    }
    bool Finish() override {
        // A count of zero marks the end of the stream, so Drain gets the last blocks, and the
        // flush then writes the final partial page.
        vorbis_analysis_wrote(&vd_, 0);
        Drain();
        ogg_page page;
        while (ogg_stream_flush(&os_, &page) != 0) WritePage(page);
        return !file_->Failed();
    }

private:
    // A page is one block: its header never stays without its body.
    void WritePage(const ogg_page& p) {
        page_.assign(p.header, p.header + p.header_len);
        page_.insert(page_.end(), p.body, p.body + p.body_len);
        file_->Write(page_.data(), page_.size());
    }
    void Drain() {
        ogg_packet packet;
        ogg_page page;
        // Each finished block is analysed and passed through the bitrate manager; every packet it
        // yields goes into the stream, and whole pages are written as soon as they fill.
        while (vorbis_analysis_blockout(&vd_, &vb_) == 1) {
            vorbis_analysis(&vb_, nullptr);
            vorbis_bitrate_addblock(&vb_);
            while (vorbis_bitrate_flushpacket(&vd_, &packet)) {
                ogg_stream_packetin(&os_, &packet);
                while (ogg_stream_pageout(&os_, &page) != 0) WritePage(page);
            }
        }
    }
    std::string options_;
    EncoderFile* file_ = nullptr;
    unsigned chans_ = 2;
    bool begun_ = false;
    std::vector<unsigned char> page_;
    vorbis_info vi_;
    vorbis_comment vc_;
    vorbis_dsp_state vd_;
    vorbis_block vb_;
    ogg_stream_state os_;
};

}  // namespace

std::unique_ptr<FormatWriter> MakeOggWriter(const std::string& options) {
    return std::unique_ptr<FormatWriter>(new OggWriter(options));
}
