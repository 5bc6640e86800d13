// The convolution reverb: a one-sample response delays by exactly one block, a
// random response matches direct convolution, mix 0 is bit-exact, bad or too long
// files are refused with the old response kept, a load while the audio thread
// convolves is safe, and the reverb is heard at a test device.
#include "gtest_win.h"
#include <algorithm>
#include <complex>
#include <deque>
#include <mutex>
#include <string>
#include <vector>
#include <complex>
#include <cmath>
#include <atomic>
#include <random>
#include "unit/support/device_capture.h"
#include "playback/effects/convolution.h"
#include "playback/effects/effects.h"
#include "playback/effects/effects_chain.h"
#include "playback/player.h"
#include "dsp/spectrum_kernels.h"

namespace {
// A 32-bit float WAV of interleaved samples.
bool WriteFloatWav(const WString& path, uint16_t channels, const std::vector<float>& samples, uint16_t format = 3,
                   uint16_t bits = 32)
{
    uint32_t bytes = static_cast<uint32_t>(samples.size() * bits / 8);
    std::string out = "RIFF";
    auto put32 = [&](uint32_t v) { out.append(reinterpret_cast<const char*>(&v), 4); };
    auto put16 = [&](uint16_t v) { out.append(reinterpret_cast<const char*>(&v), 2); };
    put32(36 + bytes);
    out += "WAVEfmt ";
    put32(16);
    put16(format);
    put16(channels);
    put32(44100);
    put32(44100 * channels * bits / 8);
    put16(static_cast<uint16_t>(channels * bits / 8));
    put16(bits);
    out += "data";
    put32(bytes);
    if (bits == 32) out.append(reinterpret_cast<const char*>(samples.data()), bytes);
    else out.append(bytes, '\x80');   // 8-bit silence
    HANDLE f = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (f == INVALID_HANDLE_VALUE) return false;
    DWORD written = 0;
    bool ok = WriteFile(f, out.data(), static_cast<DWORD>(out.size()), &written, nullptr) && written == out.size();
    CloseHandle(f);
    return ok;
}

class Convolution : public ::testing::Test {
protected:
    static void SetUpTestSuite() { audio_ = BASS_Init(0, 44100, 0, nullptr, nullptr) != 0; }
    static void TearDownTestSuite() { BASS_Free(); }
    void SetUp() override
    {
        if (!audio_) FAIL() << "the audio library did not start";
    }
    WString Impulse(const char* name, uint16_t channels, const std::vector<float>& samples)
    {
        WString path = capture::TempPath(name) + TEXT(".wav");
        EXPECT_TRUE(WriteFloatWav(path, channels, samples));
        files_.push_back(path);
        return path;
    }
    void TearDown() override
    {
        for (const WString& f : files_) DeleteFileW(f.c_str());
    }
    // History and output tail carry over from earlier audio: silence through every
    // partition clears them, and the block starts afresh.
    static ConvolutionReverb* Settled()
    {
        ConvolutionReverb* r = GetConvolutionReverb();
        std::vector<float> silence(2 * 1024 * (ImpulseResponsePartitions(r) + 2), 0.0f);
        ProcessConvolution(r, silence.data(), static_cast<int>(silence.size() / 2), 100, 0);
        PrepareConvolution(r, 44100);
        return r;
    }
    std::vector<WString> files_;
    static bool audio_;
};
bool Convolution::audio_ = false;

std::vector<float> Noise(size_t n, unsigned seed)
{
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> value(-0.5f, 0.5f);
    std::vector<float> v(n);
    for (auto& x : v) x = value(random);
    return v;
}
} // namespace

TEST_F(Convolution, OneSampleResponseDelaysByOneBlockAndKeepsTheSignal)
{
    std::vector<float> one(1, 1.0f);
    ASSERT_TRUE(LoadImpulseResponse(Impulse("conv_one", 1, one)));
    ConvolutionReverb* r = Settled();
    EXPECT_EQ(ImpulseResponsePartitions(r), 1);
    std::vector<float> in = Noise(2 * 5000, 1), out = in;
    ProcessConvolution(r, out.data(), 5000, 100, 0);
    for (int i = 0; i < 1024; ++i) ASSERT_EQ(out[2 * i], 0.0f) << i;
    for (int i = 1024; i < 5000; ++i) {
        ASSERT_NEAR(out[2 * i], in[2 * (i - 1024)], 1e-5) << i;
        ASSERT_NEAR(out[2 * i + 1], in[2 * (i - 1024) + 1], 1e-5) << i;
    }
}

// With either form of the multiply-adds (the wide one where the processor has it).
TEST_F(Convolution, RandomResponseMatchesDirectConvolution)
{
    const int irFrames = 3000, frames = 9000;
    std::vector<float> ir = Noise(2 * irFrames, 2);
    for (int i = 0; i < irFrames; ++i) {   // a decaying response, so the sums stay small
        ir[2 * i] *= std::exp(-i / 600.0f);
        ir[2 * i + 1] *= std::exp(-i / 400.0f);
    }
    ASSERT_TRUE(LoadImpulseResponse(Impulse("conv_random", 2, ir)));
    std::vector<float> in = Noise(2 * frames, 3);
    for (bool wide : {false, true}) {
        if (wide && !WideKernelsAvailable()) continue;
        UseWideKernels(wide);
        ConvolutionReverb* r = Settled();
        EXPECT_EQ(ImpulseResponsePartitions(r), 3);
        std::vector<float> out = in;
        // In uneven pieces, as the audio library hands them over.
        for (int at = 0, piece = 1; at < frames; at += piece, piece = piece * 7 % 1500 + 1)
            ProcessConvolution(r, out.data() + 2 * at, (std::min)(piece, frames - at), 100, 0);
        UseWideKernels(true);
        double worst = 0;
        for (int t = 1024; t < frames; ++t)
            for (int c = 0; c < 2; ++c) {
                double want = 0;
                int n = t - 1024;
                for (int k = 0; k < irFrames && k <= n; ++k) want += double(ir[2 * k + c]) * in[2 * (n - k) + c];
                worst = (std::max)(worst, std::fabs(want - out[2 * t + c]));
            }
        EXPECT_LT(worst, 1e-4) << (wide ? "wide" : "plain");
    }
}

// The wide sum of products against the plain one, across term counts and bin counts
// that leave every remainder of its eight-bin steps.
TEST(SpectrumKernels, WideSumOfProductsMatchesThePlainOne)
{
    if (!WideKernelsAvailable()) GTEST_SKIP() << "this processor has no AVX2 and FMA";
    std::mt19937 random(11);
    std::uniform_real_distribution<float> value(-1.0f, 1.0f);
    const struct { int terms, bins; } cases[] = {{0, 9}, {1, 1}, {1, 8}, {3, 15}, {7, 1025}, {32, 517}};
    for (const auto& c : cases) {
        std::vector<std::vector<float>> h(c.terms, std::vector<float>(2 * c.bins)), x = h;
        std::vector<const float*> hp, xp;
        for (int t = 0; t < c.terms; ++t) {
            for (float& v : h[t]) v = value(random);
            for (float& v : x[t]) v = value(random);
            hp.push_back(h[t].data());
            xp.push_back(x[t].data());
        }
        std::vector<float> plain(2 * c.bins, 7.0f), wide(2 * c.bins, -7.0f);
        SumOfProductsPlain(plain.data(), hp.data(), xp.data(), c.terms, c.bins);
        SumOfProductsWide(wide.data(), hp.data(), xp.data(), c.terms, c.bins);
        for (int k = 0; k < 2 * c.bins; ++k) {
            // Each value is a sum of 2 * terms products of at most 1: rounding of a few units in 1e-7 each.
            ASSERT_NEAR(wide[k], plain[k], 1e-6 * (2 * c.terms + 1)) << c.terms << " terms, " << c.bins << " bins, " << k;
            if (c.terms == 0) {
                ASSERT_EQ(wide[k], 0.0f);
            }
        }
    }
}

// A response of 6.2 s takes partitions of three sizes (1024, 8192 and 65536 frames);
// the output is still the direct convolution, one block late, across each size's
// start and past the response's end. Checked at a spread of output frames.
TEST_F(Convolution, LongResponseMatchesDirectConvolutionAcrossPartitionSizes)
{
    const int irFrames = 272000, frames = 400000;
    std::vector<float> ir = Noise(2 * irFrames, 4);
    for (int i = 0; i < irFrames; ++i) {
        ir[2 * i] *= 0.05f * std::exp(-i / 80000.0f);
        ir[2 * i + 1] *= 0.05f * std::exp(-i / 50000.0f);
    }
    ASSERT_TRUE(LoadImpulseResponse(Impulse("conv_long", 2, ir)));
    ConvolutionReverb* r = GetConvolutionReverb();
    EXPECT_EQ(ImpulseResponsePartitions(r), 266);
    // Silence through the longest partition's reach clears what earlier tests left.
    std::vector<float> silence(2 * 3 * 131072, 0.0f);
    ProcessConvolution(r, silence.data(), static_cast<int>(silence.size() / 2), 100, 0);
    PrepareConvolution(r, 44100);
    std::vector<float> in = Noise(2 * frames, 5), out = in;
    for (int at = 0, piece = 1; at < frames; at += piece, piece = piece * 7 % 5000 + 1)
        ProcessConvolution(r, out.data() + 2 * at, (std::min)(piece, frames - at), 100, 0);
    std::vector<int> checked;
    for (int edge : {0, 1024, 7168, 15360, 64512, 72704, 269312, 272000, 327680}) {
        for (int d = -3; d <= 3; ++d) checked.push_back(1024 + edge + d);
    }
    std::mt19937 random(9);
    std::uniform_int_distribution<int> anywhere(1024, frames - 1);
    for (int i = 0; i < 200; ++i) checked.push_back(anywhere(random));
    double worst = 0, rms = 0;
    for (int t : checked) {
        if (t < 1024) continue;
        for (int c = 0; c < 2; ++c) {
            double want = 0;
            int n = t - 1024;
            for (int k = 0; k < irFrames && k <= n; ++k) want += double(ir[2 * k + c]) * in[2 * (n - k) + c];
            worst = (std::max)(worst, std::fabs(want - out[2 * t + c]));
            rms += want * want;
        }
    }
    rms = std::sqrt(rms / (2.0 * checked.size()));
    EXPECT_GT(rms, 0.1);
    EXPECT_LT(worst, 1e-4);
}

TEST_F(Convolution, MixZeroIsBitExactAndGainScalesTheWet)
{
    std::vector<float> ir(2 * 1025, 0.0f);
    ir[0] = ir[1] = 1.0f;
    ASSERT_TRUE(LoadImpulseResponse(Impulse("conv_mix", 2, ir)));
    ConvolutionReverb* r = Settled();
    EXPECT_EQ(ImpulseResponsePartitions(r), 2) << "1025 frames take two partitions";
    std::vector<float> in = Noise(2 * 4096, 4), out = in;
    ProcessConvolution(r, out.data(), 4096, 0, 6);
    EXPECT_EQ(0, std::memcmp(in.data(), out.data(), in.size() * 4));
    r = Settled();
    out = in;
    ProcessConvolution(r, out.data(), 4096, 100, 20);
    EXPECT_NEAR(out[2 * 2000], 10.0f * in[2 * (2000 - 1024)], 1e-4);
}

TEST_F(Convolution, BadFilesAreRefusedAndTheOldResponseStays)
{
    std::vector<float> ir(2 * 2100, 0.0f);
    ir[0] = 1.0f;
    ASSERT_TRUE(LoadImpulseResponse(Impulse("conv_keep", 2, ir)));
    ConvolutionReverb* r = GetConvolutionReverb();
    ASSERT_EQ(ImpulseResponsePartitions(r), 3);

    WString text = capture::TempPath("conv_text") + TEXT(".wav");
    HANDLE f = CreateFileW(text.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    DWORD written;
    WriteFile(f, "not audio at all, only words\n", 29, &written, nullptr);
    CloseHandle(f);
    files_.push_back(text);
    WString empty = capture::TempPath("conv_empty") + TEXT(".wav");
    ASSERT_TRUE(WriteFloatWav(empty, 2, {}));
    files_.push_back(empty);
    // 26.3 million 8-bit mono frames: just over 100 MiB once decoded to floats.
    WString longFile = capture::TempPath("conv_long") + TEXT(".wav");
    ASSERT_TRUE(WriteFloatWav(longFile, 1, std::vector<float>(0), 1, 8));
    {
        HANDLE h = CreateFileW(longFile.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        const uint32_t frames = 26214400 + 4410;
        std::string header = "RIFF";
        auto put32 = [&](uint32_t v) { header.append(reinterpret_cast<const char*>(&v), 4); };
        auto put16 = [&](uint16_t v) { header.append(reinterpret_cast<const char*>(&v), 2); };
        put32(36 + frames);
        header += "WAVEfmt ";
        put32(16), put16(1), put16(1), put32(44100), put32(44100), put16(1), put16(8);
        header += "data";
        put32(frames);
        WriteFile(h, header.data(), static_cast<DWORD>(header.size()), &written, nullptr);
        std::string silence(1 << 20, '\x80');
        for (uint32_t left = frames; left;) {
            DWORD n = (std::min<uint32_t>)(left, static_cast<uint32_t>(silence.size()));
            WriteFile(h, silence.data(), n, &written, nullptr);
            left -= n;
        }
        CloseHandle(h);
    }
    files_.push_back(longFile);
    struct Case { WString path; const char* error; } cases[] = {
        {capture::TempPath("conv_missing") + TEXT(".wav"), "The impulse response file cannot be opened as audio."},
        {text, "The impulse response file cannot be opened as audio."},
        {empty, "The impulse response file cannot be opened as audio."},   // no frames: not audio to the decoder
        {longFile, "The impulse response is too long: at most 100 MiB of decoded audio."},
    };
    for (const Case& c : cases) {
        EXPECT_FALSE(LoadImpulseResponse(c.path));
        EXPECT_EQ(ImpulseResponseError(), Utf8ToWide(c.error));
        EXPECT_TRUE(IsImpulseResponseLoaded(r));
        EXPECT_EQ(ImpulseResponsePartitions(r), 3) << "the old response stays";
    }
}

// Responses of 1, 5000, 300 and 12000 frames, loaded in turns while an audio thread
// convolves block after block without a pause, as an unpaced output calls the effect.
// Every sample stays finite, and a load waits only for the block under way: one that
// waited for the audio thread to be seen between two blocks lasted tens of thousands
// of them, and could wait for minutes.
TEST_F(Convolution, LoadingWhileTheAudioThreadConvolvesIsSafe)
{
    std::vector<WString> paths;
    for (int n : {1, 5000, 300, 12000}) {
        std::vector<float> ir = Noise(2 * n, n);
        WString own = capture::TempPath(("conv_swap" + std::to_string(n)).c_str()) + TEXT(".wav");
        WriteFloatWav(own, 2, ir);
        files_.push_back(own);
        paths.push_back(own);
    }
    ASSERT_TRUE(LoadImpulseResponse(paths[0]));
    ConvolutionReverb* r = GetConvolutionReverb();
    PrepareConvolution(r, 44100);
    std::atomic<bool> stop{false}, finite{true}, loaded{true};
    std::atomic<long> blocks{0};
    capture::WinThread audio([&] {
        std::vector<float> block(2 * 512);
        while (!stop) {
            block = Noise(block.size(), 9);
            ProcessConvolution(r, block.data(), 512, 50, 0);
            for (float v : block)
                if (!std::isfinite(v)) finite = false;
            ++blocks;
        }
    });
    long longest = 0;   // the most blocks the audio thread ended during one load
    capture::WinThread loader([&] {
        for (int i = 0; i < 24; ++i) {
            long before = blocks;
            loaded = LoadImpulseResponse(paths[i % paths.size()]) && loaded;
            if (blocks - before > longest) longest = blocks - before;
        }
    });
    bool returned = loader.Join(60000);
    stop = true;
    ASSERT_TRUE(audio.Join(10000));
    if (!returned) {
        ADD_FAILURE() << "a load still waited for the audio thread after 60 s";
        ASSERT_TRUE(loader.Join(10000));
    }
    EXPECT_TRUE(loaded.load());
    EXPECT_TRUE(finite.load());
    EXPECT_LT(longest, 5000) << "of " << blocks.load() << " blocks in all";
}

TEST(ConvolutionHeard, MixHalfOfAStepShowsTheOneBlockDelayAtTheDevice)
{
    capture::Device device("conv_heard");
    if (!device.ok()) FAIL() << "the audio library did not start";
    WString irPath = capture::TempPath("conv_heard_ir") + TEXT(".wav");
    ASSERT_TRUE(WriteFloatWav(irPath, 1, {1.0f}));
    ASSERT_TRUE(LoadImpulseResponse(irPath));
    // What earlier tests left in the reverb's history and output tail plays out first.
    std::vector<float> silence(2 * 4096, 0.0f);
    ProcessConvolution(GetConvolutionReverb(), silence.data(), 4096, 100, 0);
    InitEffectDefaults();
    SetEffectParam(EFFECT_CONV_MIX, 50);
    SetEffectParam(EFFECT_CONV_GAIN, 0);
    SetEffectGroupEnabled(EFFECT_GROUP_CONVOLUTION, true);
    // Half a second of a constant level, and reverb state cleared by a fresh preparation.
    WString input = capture::TempPath("conv_heard_in") + TEXT(".wav");
    ASSERT_TRUE(WriteFloatWav(input, 2, std::vector<float>(2 * 22050, 0.4f)));
    HSTREAM stream = BASS_StreamCreateFile(FALSE, input.c_str(), 0, 0, BASS_UNICODE | BASS_SAMPLE_FLOAT);
    ASSERT_NE(stream, 0u);
    g_player.outputStream = stream;
    ApplyEffectsToChannel();
    EXPECT_NE(GetEffectChainHandles().convolution, 0u);
    EXPECT_TRUE(capture::Device::PlayToEnd(stream));
    RemoveAllEffects();
    BASS_StreamFree(stream);
    g_player.outputStream = 0;
    SetEffectGroupEnabled(EFFECT_GROUP_CONVOLUTION, false);
    capture::Stereo heard = device.Finish();
    DeleteFileW(irPath.c_str());
    DeleteFileW(input.c_str());
    auto span = capture::SoundSpan(heard.left, 0.1f);
    ASSERT_GT(span.second, span.first + 2048);
    size_t half = 0;
    while (half < 2000 && std::fabs(heard.left[span.first + half] - 0.2f) < 1e-5f) ++half;
    EXPECT_EQ(half, 1024u) << "dry alone for one block";
    EXPECT_NEAR(heard.left[span.first + 1500], 0.4f, 1e-5);
    EXPECT_NEAR(heard.right[span.first + 1500], 0.4f, 1e-5);
}
