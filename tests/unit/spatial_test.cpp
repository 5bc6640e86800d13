// 3D audio through lib\phonon.dll: the direction and speaker geometry, a source at
// +90 degrees louder and earlier in the right ear, blend 0 bit-exact, a new rate
// starting the engine again, both modes heard at a test device, and an unreadable
// HRTF set giving the start-up error; the library's effect ringing on with the
// response of each block's own direction; the crash guard and its texts.
#include "gtest_win.h"
#include <algorithm>
#include <cmath>
#include <random>
#include <type_traits>
#include <string>
#include <vector>
#include "unit/support/device_capture.h"
#include "playback/effects/effects.h"
#include "playback/effects/effects_chain.h"
#include "playback/player.h"
#include "playback/effects/spatial.h"
#include "playback/fault_guard.h"
#include "platform/spatial/phonon.h"
#include "platform/paths.h"

namespace {
// Runs the given number of silent frames (two floats each, interleaved) through the engine, so the
// block a test then measures follows silence rather than earlier signal in the engine's state.
void Silence(SpatialAudioState* s, int frames)
{
    std::vector<float> zero(2 * frames, 0.0f);
    ProcessSteamAudio(s, zero.data(), frames, 1.0f);
}
} // namespace

// The expected vectors fix the convention: azimuth 0 maps to -z, +90 to +x, -90 to -x and 180 to
// +z. The last two cases show that a nonzero x, y, z changes the result away from the azimuth
// alone; for example, 90 degrees with x = 1 still gives (0, 0, -1).
TEST(Spatial, DirectionsAndSpeakerGeometry)
{
    struct Case { float azimuth, x, y, z, want[3]; } cases[] = {
        {0, 0, 0, 0, {0, 0, -1}},   {90, 0, 0, 0, {1, 0, 0}},  {-90, 0, 0, 0, {-1, 0, 0}},
        {180, 0, 0, 0, {0, 0, 1}},  {90, 1, 0, 0, {0, 0, -1}},  {0, 0, 1, -1, {0, -1, 0}},
    };
    for (const Case& c : cases) {
        float d[3];
        ComputeSourceDirection(c.azimuth, c.x, c.y, c.z, d);
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(d[i], c.want[i], 1e-5) << c.azimuth << " " << i;
    }
    // For the same 45 degrees, the boolean picks between two results, 157.5 and 104.85 degrees.
    EXPECT_FLOAT_EQ(SurroundSideAzimuth(45, true), 157.5f);
    EXPECT_FLOAT_EQ(SurroundSideAzimuth(45, false), 104.85f);
}

// Before each test, the effect defaults are restored, mode 0 is set and the engine state from
// GetSteamAudio is started at 44100 Hz. If the start fails, the engine's own error text is
// reported, so the test stops with the reason instead of failing later on a stopped engine.
class SpatialEngine : public ::testing::Test {
protected:
    void SetUp() override
    {
        InitEffectDefaults();
        state_ = GetSteamAudio();
        ASSERT_NE(state_, nullptr);
        SetSteamAudioMode(state_, 0);
        if (!InitSteamAudio(state_, 44100))
            FAIL() << "the 3D engine did not start: " << WideToUtf8(GetSteamAudioErrorText(state_));
    }
    SpatialAudioState* state_ = nullptr;
};

TEST_F(SpatialEngine, SourceAtNinetyDegreesIsLouderAndEarlierOnTheRight)
{
    // Only the right channel sounds; at width 90 it is a source at +90 degrees.
    SetEffectParam(EFFECT_3D_WIDTH, 90);
    SetEffectParam(EFFECT_3D_ROTATION, 0);
    // Primes the engine with 4096 silent frames before the measured block.
    Silence(state_, 4096);
    const int frames = 8192;
    std::vector<float> s(2 * frames, 0.0f);
    // Interleaved stereo puts frame f's right sample at index 2f+1, so this click is on the right
    // input only.
    s[2 * 1000 + 1] = 1.0f;   // a click at frame 1000
    // The tone starts at frame 2000, so the click's peak search over frames 0 to 1999 sees only
    // the click's response.
    for (int i = 2000; i < frames; ++i) s[2 * i + 1] = 0.3f * std::sin(2 * M_PI * 700 * i / 44100.0);
    ProcessSteamAudio(state_, s.data(), frames, 1.0f);
    // Returns the frame in 0 to 1999 with the largest absolute sample on that channel; because the
    // comparison is strict, the earliest frame wins a tie.
    auto peak = [&](int channel) {
        int at = 0;
        for (int i = 0; i < 2000; ++i)
            if (std::fabs(s[2 * i + channel]) > std::fabs(s[2 * at + channel])) at = i;
        return at;
    };
    EXPECT_LT(peak(1), peak(0)) << "the click reaches the right ear first";
    double left = 0, right = 0;
    // Energy is summed from frame 3000, a thousand frames after the tone starts, to skip its
    // onset. A ratio over 6 dB means the right ear has roughly four times the left's energy.
    for (int i = 3000; i < frames; ++i) {
        left += double(s[2 * i]) * s[2 * i];
        right += double(s[2 * i + 1]) * s[2 * i + 1];
    }
    EXPECT_GT(10 * std::log10(right / left), 6.0);
}

// With blend 0 the DSP must hand back its input unchanged, so the processed stream is compared
// byte for byte with a plain decode of the same file.
TEST_F(SpatialEngine, BlendZeroIsBitExactAndANewRateStartsAgain)
{
    capture::Device device("spatial_blend");
    if (!device.ok()) FAIL() << "the audio library did not start";
    WString file = capture::TempPath("spatial_blend_in") + TEXT(".wav");
    ASSERT_TRUE(capture::WriteSegments(file, {{0.5, 440, 0.4}}));
    SetEffectParam(EFFECT_3D_BLEND, 0);
    std::vector<float> plain(44100), processed(44100);
    // Both passes decode the same file, and only the second attaches the spatial DSP. 44100 * 4
    // bytes is 44100 floats, which is 22050 stereo frames, the whole 0.5 s at 44100 Hz.
    for (auto* out : {&plain, &processed}) {
        DWORD stream = capture::OpenDecoder(file);
        if (out == &processed) BASS_ChannelSetDSP(stream, SpatialAudioDSPProc, nullptr, 0);
        DWORD got = BASS_ChannelGetData(stream, out->data(), 44100 * 4 | BASS_DATA_FLOAT);
        EXPECT_EQ(got, 44100u * 4);
        BASS_StreamFree(stream);
    }
    EXPECT_EQ(0, std::memcmp(plain.data(), processed.data(), plain.size() * 4));
    DeleteFileW(file.c_str());
    // Blend is set back to 100. Starting at 48000 and then at 44100 checks that each call records
    // its own rate, and it leaves the engine at the fixture's rate.
    SetEffectParam(EFFECT_3D_BLEND, 100);
    EXPECT_TRUE(InitSteamAudio(state_, 48000));
    EXPECT_TRUE(IsSteamAudioInitialised(state_));
    EXPECT_EQ(SteamAudioSampleRate(state_), 48000);
    EXPECT_TRUE(InitSteamAudio(state_, 44100));
    EXPECT_EQ(SteamAudioSampleRate(state_), 44100);
}

TEST_F(SpatialEngine, BothModesHeardAtTheDevice)
{
    for (int mode : {0, 1}) {
        capture::Device device("spatial_modes");
        if (!device.ok()) FAIL() << "the audio library did not start";
        SetEffectParam(EFFECT_3D_MODE, static_cast<float>(mode));
        SetEffectParam(EFFECT_3D_BLEND, 100);
        SetEffectGroupEnabled(EFFECT_GROUP_SPATIAL, true);
        // A tone in the left channel only.
        WString file = capture::TempPath("spatial_modes_in") + TEXT(".wav");
        // Each frame pushes a left sample and then a zero right sample, giving 22050 frames (0.5
        // s) of a 500 Hz tone in the left channel only.
        std::vector<int16_t> pcm;
        for (int i = 0; i < 22050; ++i) {
            pcm.push_back(static_cast<int16_t>(12000 * std::sin(2 * M_PI * 500 * i / 44100.0)));
            pcm.push_back(0);
        }
        ASSERT_TRUE(wav::WritePcm16(file, 44100, 2, pcm));
        HSTREAM stream = BASS_StreamCreateFile(FALSE, file.c_str(), 0, 0, BASS_UNICODE | BASS_SAMPLE_FLOAT);
        // The stream is placed in g_player.outputStream before the effects are applied, and the
        // field is set back to 0 once the stream is freed.
        g_player.outputStream = stream;
        ApplyEffectsToChannel();
        EXPECT_NE(GetEffectChainHandles().spatialAudio, 0u) << mode;
        EXPECT_TRUE(capture::Device::PlayToEnd(stream));
        // Effects are removed before the stream is freed. The device's capture is collected only
        // after playback and cleanup.
        RemoveAllEffects();
        BASS_StreamFree(stream);
        g_player.outputStream = 0;
        SetEffectGroupEnabled(EFFECT_GROUP_SPATIAL, false);
        capture::Stereo heard = device.Finish();
        DeleteFileW(file.c_str());
        // The sound span uses a 0.01 threshold. Requiring more than 10000 frames keeps the
        // measured window, 2000 to 10000 frames after onset, inside the sound.
        auto span = capture::SoundSpan(heard.left, 0.01f);
        ASSERT_GT(span.second, span.first + 10000) << mode;
        double left = capture::Rms(heard.left, span.first + 2000, span.first + 10000);
        double right = capture::Rms(heard.right, span.first + 2000, span.first + 10000);
        // The input's right channel is silent, so any right-ear level above 0.02 has to come from
        // the spatial processing.
        EXPECT_GT(right, 0.02) << "mode " << mode << ": the left source reaches the right ear too";
        EXPECT_GT(left, right) << "mode " << mode << ": but less than the left one";
    }
    // Mode is set back to 0 so that later tests start in the fixture's mode.
    SetEffectParam(EFFECT_3D_MODE, 0);
}

namespace {
// The 3D library's binaural effect called directly, as the engine calls it.
struct BinauralLibrary {
    // Loads lib\phonon.dll from the test executable's folder, finds its functions by name, and
    // holds one context and one HRTF, which the destructor releases.
    HMODULE module = nullptr;
    PFN_iplContextCreate contextCreate = nullptr;
    PFN_iplContextRelease contextRelease = nullptr;
    PFN_iplHRTFCreate hrtfCreate = nullptr;
    PFN_iplHRTFRelease hrtfRelease = nullptr;
    PFN_iplBinauralEffectCreate effectCreate = nullptr;
    PFN_iplBinauralEffectRelease effectRelease = nullptr;
    PFN_iplBinauralEffectApply effectApply = nullptr;
    IPLContext context = nullptr;
    IPLHRTF hrtf = nullptr;
    bool Load()
    {
        WCHAR exe[MAX_PATH];
        // GetModuleFileNameW returns the length it wrote, and that length bounds the string taken
        // from the buffer.
        WString path(exe, GetModuleFileNameW(nullptr, exe, MAX_PATH));
        path = path.substr(0, path.find_last_of(TEXT('\\')) + 1) + TEXT("lib\\phonon.dll");
        module = LoadLibraryW(path.c_str());
        if (!module) return false;
        // Casts each looked-up address, through void*, to the exact pointer type of the member
        // passed in, so one lambda serves every function.
        auto find = [&](auto& f, const char* name) { f = reinterpret_cast<std::decay_t<decltype(f)>>(reinterpret_cast<void*>(GetProcAddress(module, name))); };
        find(contextCreate, "iplContextCreate");
        find(contextRelease, "iplContextRelease");
        find(hrtfCreate, "iplHRTFCreate");
        find(hrtfRelease, "iplHRTFRelease");
        find(effectCreate, "iplBinauralEffectCreate");
        find(effectRelease, "iplBinauralEffectRelease");
        find(effectApply, "iplBinauralEffectApply");
        // The context requests AVX2, and the HRTF is built for 44100 Hz with 128-frame blocks,
        // using the default set and no normalisation.
        IPLContextSettings cs = {STEAMAUDIO_VERSION, nullptr, nullptr, nullptr, IPL_SIMDLEVEL_AVX2, 0};
        IPLAudioSettings audio = {44100, 128};
        IPLHRTFSettings hs = {IPL_HRTFTYPE_DEFAULT, nullptr, nullptr, 0, 1.0f, IPL_HRTFNORMTYPE_NONE};
        return contextCreate && effectApply && contextCreate(&cs, &context) == IPL_STATUS_SUCCESS &&
               hrtfCreate(context, &audio, &hs, &hrtf) == IPL_STATUS_SUCCESS;
    }
    // The HRTF is released before the context, and the library is freed last, because both release
    // functions live in it.
    ~BinauralLibrary()
    {
        if (hrtf) hrtfRelease(&hrtf);
        if (context) contextRelease(&context);
        if (module) FreeLibrary(module);
    }
    // Returns null if creation fails; the caller releases each effect with effectRelease.
    IPLBinauralEffect Effect()
    {
        IPLAudioSettings audio = {44100, 128};
        IPLBinauralEffectSettings settings = {hrtf};
        IPLBinauralEffect e = nullptr;
        return effectCreate(context, &audio, &settings, &e) == IPL_STATUS_SUCCESS ? e : nullptr;
    }
    // One block of 128 frames from a source in direction `d`.
    void Apply(IPLBinauralEffect e, IPLVector3 d, const float* in, float* left, float* right)
    {
        // The input is copied because IPLAudioBuffer takes non-const channel pointers.
        std::vector<float> mono(in, in + 128);
        float* inputs[1] = {mono.data()};
        float* outputs[2] = {left, right};
        IPLAudioBuffer input = {1, 128, inputs}, output = {2, 128, outputs};
        IPLBinauralEffectParams params = {d, IPL_HRTFINTERPOLATION_NEAREST, 1.0f, hrtf, nullptr};
        effectApply(e, &params, &input, &output);
    }
};
} // namespace

// Each block is convolved with the response of the direction it was rendered at: a
// change of direction leaves the sound of earlier blocks ringing on as it was. The
// responses are taken from fresh effects, one click each.
TEST(SpatialLibrary, EachBlockRingsOnWithTheResponseOfItsOwnDirection)
{
    BinauralLibrary lib;
    if (!lib.Load()) FAIL() << "the 3D library did not load";
    const IPLVector3 directions[3] = {{0, 0, -1}, {1, 0, 0}, {-0.6f, 0.6f, 0.53f}};
    // Each response is kept for 8 blocks, that is 1024 samples per ear.
    const int kBlock = 128, kReach = 8;   // the responses end within 8 blocks
    std::vector<float> response[3][2];
    std::vector<float> click(kBlock, 0.0f), silence(kBlock, 0.0f);
    click[0] = 1.0f;
    // Each direction gets a fresh effect, fed a click in block 0 and then seven silent blocks, so
    // its output is the impulse response for that direction alone.
    for (int d = 0; d < 3; ++d) {
        IPLBinauralEffect e = lib.Effect();
        ASSERT_NE(e, nullptr);
        for (auto& r : response[d]) r.assign(kReach * kBlock, 0.0f);
        for (int b = 0; b < kReach; ++b)
            lib.Apply(e, directions[d], b == 0 ? click.data() : silence.data(), response[d][0].data() + b * kBlock,
                      response[d][1].data() + b * kBlock);
        lib.effectRelease(&e);
        double energy = 0;
        for (float v : response[d][0]) energy += double(v) * v;
        // A response with almost no energy would make the comparison below pass trivially, so it
        // stops the test.
        ASSERT_GT(energy, 1e-4) << d;
    }
    // Directions that change from block to block, and stay for a while.
    const int order[] = {0, 0, 1, 2, 2, 2, 0, 1, 1, 1, 1, 1, 1, 1, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    // 24 blocks, following the direction order above.
    const int blocks = sizeof order / sizeof order[0];
    // A fixed seed keeps the random input the same on every run.
    std::mt19937 random(21);
    std::uniform_real_distribution<float> value(-0.5f, 0.5f);
    std::vector<float> in(blocks * kBlock), out[2], want[2];
    for (float& v : in) v = value(random);
    for (int c = 0; c < 2; ++c) {
        out[c].assign(blocks * kBlock, 0.0f);
        // The expected buffer is kReach blocks longer, so the tails of the last blocks fit.
        want[c].assign((blocks + kReach) * kBlock, 0.0);
    }
    IPLBinauralEffect e = lib.Effect();
    ASSERT_NE(e, nullptr);
    // Builds the expected output by superposition: each input sample of block b is convolved with
    // the response of order[b], so earlier blocks keep ringing on with their own direction after
    // it changes.
    for (int b = 0; b < blocks; ++b) {
        lib.Apply(e, directions[order[b]], in.data() + b * kBlock, out[0].data() + b * kBlock, out[1].data() + b * kBlock);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < kBlock; ++i)
                for (int k = 0; k < kReach * kBlock; ++k)
                    want[c][b * kBlock + i + k] += in[b * kBlock + i] * response[order[b]][c][k];
    }
    lib.effectRelease(&e);
    // The tolerance grows with the largest expected sample, and a level above 0.05 shows the
    // comparison covers real signal.
    double worst = 0, level = 0;
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < blocks * kBlock; ++i) {
            worst = (std::max)(worst, double(std::fabs(out[c][i] - want[c][i])));
            level = (std::max)(level, double(std::fabs(want[c][i])));
        }
    EXPECT_GT(level, 0.05);
    EXPECT_LT(worst, 1e-5 * (1 + level)) << "largest sample " << level;
}

TEST(SpatialStart, UnreadableHrtfSetGivesTheHrtfError)
{
    SpatialAudioState* state = GetSteamAudio();
    // Writes 15 bytes that are not a SOFA file and points the environment variable at them. The
    // variable is cleared right after the start attempt, so other tests start normally.
    WString broken = capture::TempPath("broken") + TEXT(".sofa");
    HANDLE f = CreateFileW(broken.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    DWORD written;
    WriteFile(f, "not a SOFA file", 15, &written, nullptr);
    CloseHandle(f);
    SetEnvironmentVariableA("QUORVELLINE_SOFA_FILE", ToUnixPath(broken).c_str());
    // A rate the engine has not run at, so it starts afresh.
    bool started = InitSteamAudio(state, 22050);
    SetEnvironmentVariableA("QUORVELLINE_SOFA_FILE", nullptr);
    DeleteFileW(broken.c_str());
    std::string text = WideToUtf8(GetSteamAudioErrorText(state));
    // rfind(prefix, 0) == 0 tests for a prefix. Failing here if the library itself did not load
    // keeps the HRTF check below from being judged on a different error.
    ASSERT_NE(text.rfind("Failed to load phonon.dll", 0), 0u) << text;
    EXPECT_FALSE(started);
    EXPECT_EQ(text.rfind("HRTF creation failed (error 3): cannot read the HRTF set", 0), 0u) << text;
    EXPECT_FALSE(IsSteamAudioInitialised(state));
}

namespace {
// The pointer is volatile and null, so the write is really performed and faults. The other helpers
// trap, raise a given exception code, or finish normally by setting a flag.
volatile int* g_nowhere = nullptr;
void WriteNowhere(void*) { *g_nowhere = 1; }
void IllegalInstruction(void*) { __builtin_trap(); }
void MissingDependency(void*) { RaiseException(0xC06D007Eu, 0, 0, nullptr); }
void Finishes(void* done) { *static_cast<bool*>(done) = true; }
} // namespace

// Real faults inside guarded work end it with their code, again and again, on any
// thread; work that ends normally is left alone.
TEST(SpatialCrashGuard, FaultsEndTheWorkWithTheirCode)
{
    // WriteNowhere appears twice to show that the guard still works after it has already caught a
    // fault.
    struct Case { void (*work)(void*); DWORD code; } cases[] = {
        {WriteNowhere, 0xC0000005u}, {IllegalInstruction, 0xC000001Du}, {MissingDependency, 0xC06D007Eu},
        {WriteNowhere, 0xC0000005u},
    };
    for (const Case& c : cases) {
        DWORD code = 0;
        EXPECT_FALSE(RunCatchingFaults(c.work, nullptr, &code));
        EXPECT_EQ(code, c.code);
    }
    bool done = false;
    DWORD code = 0;
    EXPECT_TRUE(RunCatchingFaults(Finishes, &done, &code));
    EXPECT_TRUE(done);
    code = 0;
    // The guard is also run on another thread. If the work returns normally, the code is set to 1
    // so the check fails. Join waits up to 5000 ms.
    capture::WinThread other([&] {
        if (RunCatchingFaults(WriteNowhere, nullptr, &code)) code = 1;
    });
    ASSERT_TRUE(other.Join(5000));
    EXPECT_EQ(code, 0xC0000005u);
}

// 0xC000001D and 0xC000001E share one text, as do 0xC06D007E and 0xC06D0057. Each text includes
// its code in hex, and 0xC0000094 here gets a general crash text.
TEST(SpatialCrashGuard, WarmUpTextsByExceptionCode)
{
    struct Case { DWORD code; const char* text; } cases[] = {
        {0xC0000005u, "Steam Audio crashed with an access violation (0xC0000005) during processing. phonon.dll may be "
                      "incompatible with this system."},
        {0xC000001Du, "Steam Audio crashed with an illegal instruction (0xC000001D). Your CPU may not support the "
                      "required instruction set."},
        {0xC000001Eu, "Steam Audio crashed with an illegal instruction (0xC000001E). Your CPU may not support the "
                      "required instruction set."},
        {0xC06D007Eu, "Steam Audio failed to load a required DLL (0xC06D007E). phonon.dll may have missing dependencies."},
        {0xC06D0057u, "Steam Audio failed to load a required DLL (0xC06D0057). phonon.dll may have missing dependencies."},
        {0xC0000094u, "Steam Audio crashed during processing (exception 0xC0000094). phonon.dll may be incompatible or "
                      "corrupt."},
    };
    for (const Case& c : cases) EXPECT_EQ(SpatialAudioExceptionText(c.code), c.text);
}
