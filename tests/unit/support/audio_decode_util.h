// Test helper: decodes an audio file with FFmpeg into interleaved float frames, to
// check what our encoders wrote.
#pragma once
#include <string>
#include <vector>
extern "C" {
#pragma push_macro("_WIN32")
#undef _WIN32
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswresample/swresample.h>
#include <libavutil/opt.h>
#pragma pop_macro("_WIN32")
}

// ok stays false when the file cannot be opened or decoded; Frames is 0 when channels is 0.
struct DecodedAudio {
    bool ok = false;
    int rate = 0, channels = 0;
    std::vector<float> samples;   // interleaved
    size_t Frames() const { return channels ? samples.size() / channels : 0; }
};

// Opens the file, picks the best audio stream, decodes every packet of it and converts each frame
// to interleaved float at the stream's own rate and layout; an early failure frees what was made
// and returns with ok false, while read errors after the decoder opens just end the loop.
inline DecodedAudio DecodeAudioFile(const std::string& unixPath) {
    DecodedAudio out;
    AVFormatContext* fmt = nullptr;
    if (avformat_open_input(&fmt, unixPath.c_str(), nullptr, nullptr) < 0) return out;
    if (avformat_find_stream_info(fmt, nullptr) < 0) { avformat_close_input(&fmt); return out; }
    int si = av_find_best_stream(fmt, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    if (si < 0) { avformat_close_input(&fmt); return out; }
    const AVCodec* codec = avcodec_find_decoder(fmt->streams[si]->codecpar->codec_id);
    AVCodecContext* ctx = avcodec_alloc_context3(codec);
    avcodec_parameters_to_context(ctx, fmt->streams[si]->codecpar);
    if (avcodec_open2(ctx, codec, nullptr) < 0) { avcodec_free_context(&ctx); avformat_close_input(&fmt); return out; }
    out.rate = ctx->sample_rate;
    out.channels = ctx->ch_layout.nb_channels;
    SwrContext* swr = nullptr;
    AVChannelLayout layout = ctx->ch_layout;
    // Input and output share the layout and the rate, so only the sample format changes, from
    // whatever the codec gives to packed float.
    swr_alloc_set_opts2(&swr, &layout, AV_SAMPLE_FMT_FLT, ctx->sample_rate, &layout, ctx->sample_fmt, ctx->sample_rate, 0, nullptr);
    swr_init(swr);
    AVPacket* pkt = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    // Takes every frame the decoder has ready; the room for 64 extra frames lets the converter
    // return a little more than one frame's input.
    auto drain = [&]() {
        while (avcodec_receive_frame(ctx, frame) == 0) {
            std::vector<float> buf((size_t)frame->nb_samples * out.channels + 64 * out.channels);
            uint8_t* dst = (uint8_t*)buf.data();
            int n = swr_convert(swr, &dst, frame->nb_samples + 64, (const uint8_t**)frame->extended_data, frame->nb_samples);
            if (n > 0) out.samples.insert(out.samples.end(), buf.begin(), buf.begin() + (size_t)n * out.channels);
        }
    };
    while (av_read_frame(fmt, pkt) >= 0) {
        if (pkt->stream_index == si && avcodec_send_packet(ctx, pkt) == 0) drain();
        av_packet_unref(pkt);
    }
    // A null packet puts the decoder into draining, so the frames it still holds come out in the
    // last drain.
    avcodec_send_packet(ctx, nullptr);
    drain();
    av_frame_free(&frame);
    av_packet_free(&pkt);
    swr_free(&swr);
    avcodec_free_context(&ctx);
    avformat_close_input(&fmt);
    out.ok = true;
    return out;
}

// Signal-to-noise ratio in dB of `got` against `want` (both interleaved with the same
// channel count), at the best alignment within +-maxLag frames, over want's middle.
inline double SnrDb(const std::vector<float>& want, const std::vector<float>& got, int chans, int maxLag, int* lagOut = nullptr) {
    // Only the middle half of want is compared, every third frame, so edge effects and the codec's
    // padding at either end are left out.
    size_t frames = want.size() / chans;
    size_t from = frames / 4, to = frames * 3 / 4;
    double best = -1e9;
    for (int lag = -maxLag; lag <= maxLag; lag++) {
        double sig = 0, err = 0;
        bool inRange = true;
        for (size_t i = from; i < to; i += 3) {
            long j = (long)i + lag;
            // A lag that would read past either end of got is dropped whole rather than scored on
            // part of the range.
            if (j < 0 || (size_t)j >= got.size() / chans) { inRange = false; break; }
            for (int c = 0; c < chans; c++) {
                double w = want[i * chans + c], g = got[(size_t)j * chans + c];
                sig += w * w;
                err += (w - g) * (w - g);
            }
        }
        if (!inRange) continue;
        // The small term keeps an exact match finite; an error power of 1% of the signal's gives
        // 20 dB, and if no lag fits the result stays -1e9.
        double snr = 10 * std::log10(sig / (err + 1e-20));
        if (snr > best) { best = snr; if (lagOut) *lagOut = lag; }
    }
    return best;
}
