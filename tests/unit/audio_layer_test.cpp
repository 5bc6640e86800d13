// The audio library over real files: decoding every format the add-ons enable,
// lengths, seeking, the DSP chain, syncs, tags, error codes and stale handles.
#include "gtest_win.h"
#define NOMINMAX
#include <windows.h>
#include <strings.h>
#include <algorithm>
#include "base/text.h"
#include "platform/audio/core/bass.h"
#include "platform/audio/core/bass_extend.h"
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>
#include "native_process.h"
#include "unit/support/run_folder.h"
#include "source_path.h"

namespace {

// Each name is written as a stub into the temp folder and loaded at suite start. Two tests loop
// over this same list again to reload the add-ons after freeing them all.
const char* const kAddons[] = {"bassflac.dll", "bassopus.dll", "basswma.dll", "basswv.dll",
                               "bassape.dll",  "bassalac.dll", "bassmidi.dll", "basscd.dll",
                               "bassdsd.dll",  "basshls.dll",  "bassmix.dll",  "bass_aac.dll"};

std::string FixtureDir() {
    return TestsPath("fixtures/audio/");
}

// One temporary folder for the whole run holds the add-on stubs and every file the tests write.
RunFolder g_tempDir("/tmp/qaudio-test-XXXXXX");
std::string TempDir() { return g_tempDir.Path(); }

void WriteText(const std::string& unixPath, const std::string& text) {
    FILE* f = fopen(unixPath.c_str(), "wb");
    // ASSERT_NE in a void helper returns only from the helper. The calling test goes on, and its
    // own checks then fail on the missing file.
    ASSERT_NE(f, nullptr);
    fwrite(text.data(), 1, text.size(), f);
    fclose(f);
}

// The add-on files, written the way the build writes them into lib/.
void LoadAllAddons() {
    // The static flag keeps the add-ons from being loaded twice; a second BASS_PluginLoad of the
    // same file is refused, as MissingAddonMakesItsFormatFail checks.
    static bool done = false;
    if (done) return;
    done = true;
    for (const char* name : kAddons) {
        std::string path = TempDir() + "/" + name;
        WriteText(path, std::string("QUORVELLINE-ADDON ") + name + "\n");
        // The returned handle is not checked here. The format tests below are what detect an
        // add-on that did not load.
        BASS_PluginLoad(path.c_str(), 0);
    }
}

std::vector<float> DecodeAll(HSTREAM h) {
    std::vector<float> out;
    float buf[4096];
    for (;;) {
        // The length argument is in bytes with BASS_DATA_FLOAT OR'ed in, and the return is a byte
        // count, so n / 4 floats were written. (DWORD)-1 means an error or the end.
        DWORD n = BASS_ChannelGetData(h, buf, sizeof buf | BASS_DATA_FLOAT);
        if (n == (DWORD)-1) break;
        out.insert(out.end(), buf, buf + n / 4);
        // A short read means the end was reached, so the next read must fail with
        // BASS_ERROR_ENDED. A read of exactly 16384 bytes keeps the loop going.
        if (n < sizeof buf) {
            EXPECT_EQ(BASS_ChannelGetData(h, buf, sizeof buf), (DWORD)-1);
            EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_ENDED);
            break;
        }
    }
    return out;
}

double Rms(const std::vector<float>& s, size_t from, size_t to) {
    double sum = 0;
    for (size_t i = from; i < to; ++i) sum += (double)s[i] * s[i];
    // An empty range gives 0 instead of dividing by zero.
    return to > from ? sqrt(sum / (to - from)) : 0;
}

// Upward zero crossings of the left channel per second (the tone is 441 Hz).
double ToneFrequency(const std::vector<float>& s, DWORD chans, DWORD rate) {
    size_t frames = s.size() / chans, crossings = 0;
    // Only the middle 80% is counted, so whatever sits at the ends of a decoded file neither adds
    // nor loses crossings. For a 1 s tone at 44100 Hz this is frames 4410 to 39690: about 353
    // crossings over 35279 intervals, ≈441.3 Hz.
    size_t from = frames / 10, to = frames * 9 / 10;
    for (size_t i = from + 1; i < to; ++i)
        if (s[(i - 1) * chans] < 0 && s[i * chans] >= 0) ++crossings;
    return crossings * (double)rate / (to - from - 1);
}

class AudioLayer : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // The variable is cleared so a value from the surrounding environment does not reach
        // BASS_Init.
        SetEnvironmentVariableA("QUORVELLINE_AUDIO_DEVICES", nullptr);
        // Device 0 is BASS's no-sound device. Every stream here is created with BASS_STREAM_DECODE
        // and read with BASS_ChannelGetData, so no output hardware is needed.
        ASSERT_TRUE(BASS_Init(0, 44100, 0, nullptr, nullptr)) << BASS_ErrorGetCode();
        LoadAllAddons();
    }
    static void TearDownTestSuite() { BASS_Free(); }
    // Opens a fixture, named relative to the fixtures folder, as a decoding float stream unless
    // other flags are passed.
    HSTREAM Open(const std::string& name, DWORD flags = BASS_STREAM_DECODE | BASS_SAMPLE_FLOAT) {
        std::string path = FixtureDir() + name;
        return BASS_StreamCreateFile(FALSE, path.c_str(), 0, 0, flags);
    }
};

TEST_F(AudioLayer, EveryFormatDecodesToTheToneWithItsLength) {
    struct Case { const char* file; double seconds; double tolerance; };
    const Case cases[] = {
        {"tone.wav", 1.0, 0.0001}, {"tone.aiff", 0.25, 0.0001}, {"tone.flac", 1.0, 0.0001},
        {"tone.wv", 1.0, 0.0001}, {"tone.ape", 1.0, 0.0001}, {"tone_alac.m4a", 1.0, 0.01}, {"tone.mp3", 1.0, 0.06},
        {"tone.ogg", 1.0, 0.01}, {"tone.opus", 1.0, 0.03}, {"tone.m4a", 1.0, 0.06}, {"tone.wma", 1.0, 0.1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        HSTREAM h = Open(c.file);
        ASSERT_NE(h, 0u) << BASS_ErrorGetCode();
        BASS_CHANNELINFO info;
        ASSERT_TRUE(BASS_ChannelGetInfo(h, &info));
        EXPECT_EQ(info.chans, 2u);
        // Opus always decodes at 48 kHz; every other fixture is 44.1 kHz.
        EXPECT_EQ(info.freq, strcmp(c.file, "tone.opus") == 0 ? 48000u : 44100u);
        EXPECT_TRUE(info.flags & BASS_SAMPLE_FLOAT);
        // The stated length and the decoded amount are checked separately, since a length from
        // headers can disagree with what actually decodes. The looser tolerances belong to the
        // lossy formats.
        QWORD length = BASS_ChannelGetLength(h, BASS_POS_BYTE);
        EXPECT_NEAR(BASS_ChannelBytes2Seconds(h, length), c.seconds, c.tolerance);
        std::vector<float> samples = DecodeAll(h);
        double decoded = (double)samples.size() / info.chans / info.freq;
        EXPECT_NEAR(decoded, c.seconds, c.tolerance);
        // After a full decode the position equals the bytes delivered, at 4 bytes per float
        // sample.
        EXPECT_EQ(BASS_ChannelGetPosition(h, BASS_POS_BYTE), samples.size() * 4);
        EXPECT_NEAR(ToneFrequency(samples, info.chans, info.freq), 441.0, 6.0);
        EXPECT_NEAR(Rms(samples, samples.size() / 10, samples.size() * 9 / 10), 0.0625, 0.01);   // the tone's level
        EXPECT_EQ(BASS_ChannelIsActive(h), (DWORD)BASS_ACTIVE_STOPPED);   // a decoding channel at its end
        EXPECT_TRUE(BASS_StreamFree(h));
    }
}

TEST_F(AudioLayer, WaveSamplesAreExactAndASeekLandsOnTheFrame) {
    HSTREAM h = Open("tone.wav");
    ASSERT_NE(h, 0u);
    // One second of stereo float is 44100 frames × 8 bytes.
    EXPECT_EQ(BASS_ChannelGetLength(h, BASS_POS_BYTE), 44100u * 8);
    std::vector<float> all = DecodeAll(h);
    ASSERT_EQ(all.size(), 44100u * 2);
    // Every sample is the file's 16-bit sample scaled to [-1, 1).
    std::string file = ReadAll(FixtureDir() + "tone.wav");
    size_t data = file.find("data");
    ASSERT_NE(data, std::string::npos);
    // The PCM starts 8 bytes after the "data" tag, past the chunk id and its 4-byte size.
    const int16_t* pcm = reinterpret_cast<const int16_t*>(file.data() + data + 8);
    // 16-bit values are divided by 32768, so −32768 maps to exactly −1.0 and 32767 to just under
    // 1. ASSERT stops the loop at the first wrong sample.
    for (size_t i = 0; i < 44100 * 2; ++i) ASSERT_FLOAT_EQ(all[i], pcm[i] / 32768.0f) << i;
    QWORD half = BASS_ChannelSeconds2Bytes(h, 0.5);
    EXPECT_EQ(half, 22050u * 8);
    // The seek goes to frame 22053, three past the half. The 64 floats read then are frames 22053
    // to 22084, compared with the full decode.
    ASSERT_TRUE(BASS_ChannelSetPosition(h, half + 3 * 8, BASS_POS_BYTE));
    EXPECT_EQ(BASS_ChannelGetPosition(h, BASS_POS_BYTE), half + 3 * 8);
    float buf[64];
    ASSERT_EQ(BASS_ChannelGetData(h, buf, sizeof buf), sizeof buf);
    for (int i = 0; i < 64; ++i) EXPECT_FLOAT_EQ(buf[i], all[(22050 + 3) * 2 + i]);
    // Two seconds in bytes is past the end of this one-second file, so the seek is refused.
    EXPECT_FALSE(BASS_ChannelSetPosition(h, 44100u * 8 * 2, BASS_POS_BYTE));
    BASS_StreamFree(h);
}

TEST_F(AudioLayer, SeeksInCompressedFilesLandWhereAsked) {
    // Ogg pages carry coarse timestamps: a seek there lands within a few milliseconds.
    struct Case { const char* file; double frames; };
    // frames is the allowed error in the remaining length, in frames: 4 for formats that seek to
    // the sample, 1200 for Ogg.
    for (const Case& c : {Case{"tone.mp3", 4}, Case{"tone.flac", 4}, Case{"tone.ape", 4}, Case{"tone.m4a", 4}, Case{"tone.ogg", 1200}}) {
        SCOPED_TRACE(c.file);
        HSTREAM h = Open(c.file);
        ASSERT_NE(h, 0u);
        std::vector<float> all = DecodeAll(h);
        // 0.6 s at 44.1 kHz in stereo float is 211680 bytes, or 26460 frames. What remains after
        // the seek should be about all.size() − 52920 floats.
        QWORD target = BASS_ChannelSeconds2Bytes(h, 0.6);
        ASSERT_TRUE(BASS_ChannelSetPosition(h, target, BASS_POS_BYTE | BASS_POS_FLUSH));
        EXPECT_EQ(BASS_ChannelGetPosition(h, BASS_POS_BYTE), target);
        std::vector<float> rest = DecodeAll(h);
        ASSERT_GT(rest.size(), 1000u);
        EXPECT_NEAR((double)rest.size() / 2, (double)(all.size() - target / 4) / 2, c.frames);
        if (c.frames <= 4) {
            // The samples after the seek are those of a straight decode at that place.
            size_t at = target / 4;
            double diff = 0;
            // The first 2000 floats after the seek (1000 frames) must match the straight decode to
            // within 0.02, not bit for bit.
            for (size_t i = 0; i < 2000 && at + i < all.size(); ++i) diff = std::max(diff, fabs(rest[i] - all[at + i]) * 1.0);
            EXPECT_LT(diff, 0.02);
        }
        BASS_StreamFree(h);
    }
}

TEST_F(AudioLayer, MissingAddonMakesItsFormatFail) {
    std::string path = TempDir() + "/bassflac.dll";
    // Loading the same add-on again is refused; a foreign file is not an add-on.
    EXPECT_EQ(BASS_PluginLoad(path.c_str(), 0), 0u);
    std::string fake = TempDir() + "/basswv.dll";
    std::string other = TempDir() + "/other/basswv.dll";
    // The Z: prefix gives the Windows form of the Unix path, so CreateDirectoryA makes the other/
    // folder beside the stubs. The file written there has an add-on's name but not its content.
    CreateDirectoryA(("Z:" + TempDir() + "/other").c_str(), nullptr);
    WriteText(other, "MZ this is some other library");
    EXPECT_EQ(BASS_PluginLoad(other.c_str(), 0), 0u);
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_FILEFORM);
    EXPECT_EQ(BASS_PluginLoad((TempDir() + "/nothere.dll").c_str(), 0), 0u);
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_FILEOPEN);
    // Without the FLAC add-on a FLAC file fails with the format error; MP3 still plays.
    EXPECT_TRUE(BassIsAddonLoaded("bassflac.dll"));
    // A handle of 0 frees every loaded add-on, not only the FLAC one. That is why M4A and APE fail
    // too, while MP3 still opens without any add-on.
    BASS_PluginFree(0);
    EXPECT_FALSE(BassIsAddonLoaded("bassflac.dll"));
    EXPECT_EQ(Open("tone.flac"), 0u);
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_FILEFORM);
    EXPECT_EQ(Open("tone.m4a"), 0u);
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_FILEFORM);
    EXPECT_EQ(Open("tone.ape"), 0u);
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_FILEFORM);
    HSTREAM mp3 = Open("tone.mp3");
    EXPECT_NE(mp3, 0u);
    BASS_StreamFree(mp3);
    // Loaded again by their ANSI Windows names.
    for (const char* name : kAddons) {
        // Each stub is reloaded through a backslashed Z: path, which leaves every add-on loaded
        // again for the tests that follow.
        std::string windowsName = "Z:" + TempDir() + "/" + name;
        std::replace(windowsName.begin(), windowsName.end(), '/', '\\');
        EXPECT_NE(BASS_PluginLoad(windowsName.c_str(), 0), 0u) << name << " " << BASS_ErrorGetCode();
    }
    HSTREAM flac = Open("tone.flac");
    EXPECT_NE(flac, 0u);
    BASS_StreamFree(flac);
}

void PutLe(std::string& out, uint64_t value, int bytes) {
    // Appends the value's low bytes, least significant first: PutLe(out, 0x1234, 2) appends 0x34
    // and then 0x12.
    for (int i = 0; i < bytes; ++i) out.push_back((char)((value >> (8 * i)) & 0xff));
}

// A stereo DSF file (DSD at 2.8224 MHz) of a tone: its 1-bit samples come from a
// second-order sigma-delta modulator, least significant bit first, in blocks of 4096
// bytes per channel, the last one padded with zeros.
std::string MakeDsf(double hz, double amplitude, double seconds) {
    // For 1 s, 2822400 one-bit samples per channel make 352800 bytes. Rounded up, that is 87
    // blocks of 4096 (356352 bytes), so the last block carries 3552 bytes of zero padding.
    const uint32_t rate = 2822400, block = 4096, chans = 2;
    uint64_t samples = (uint64_t)(rate * seconds);
    uint64_t blocks = ((samples + 7) / 8 + block - 1) / block;
    std::string bits(blocks * block, '\0');
    // Two integrators are fed the input minus the last output bit, and the sign of the second
    // gives the next bit. y starts at −1 so the very first step already has feedback.
    double v1 = 0, v2 = 0, y = -1;
    for (uint64_t i = 0; i < samples; ++i) {
        double x = amplitude * sin(2 * M_PI * hz * (double)i / rate);
        v1 += x - y;
        v2 += v1 - y;
        y = v2 >= 0 ? 1 : -1;
        // For +1, bit i % 8 of byte i / 8 is set, least significant bit first; a clear bit stands
        // for −1.
        if (y > 0) bits[i / 8] = (char)(bits[i / 8] | (1 << (i % 8)));
    }
    // For 1 s, dataBytes is 87 blocks × 4096 × 2 channels = 712704.
    uint64_t dataBytes = blocks * block * chans;
    std::string out = "DSD ";
    PutLe(out, 28, 8);
    // The total file size: the 28-byte DSD chunk, the 52-byte fmt chunk, the 12-byte data chunk
    // header, then the data.
    PutLe(out, 28 + 52 + 12 + dataBytes, 8);
    PutLe(out, 0, 8);                     // no metadata chunk
    out += "fmt ";
    PutLe(out, 52, 8);
    PutLe(out, 1, 4);                     // format version
    PutLe(out, 0, 4);                     // DSD raw
    PutLe(out, 2, 4);                     // channel type: stereo
    PutLe(out, chans, 4);
    PutLe(out, rate, 4);
    PutLe(out, 1, 4);                     // bits per sample: 1, LSB first
    PutLe(out, samples, 8);               // per channel
    PutLe(out, block, 4);
    PutLe(out, 0, 4);
    out += "data";
    PutLe(out, 12 + dataBytes, 8);
    // Each block of the one bit stream is written once per channel in turn, so left and right
    // carry the same signal.
    for (uint64_t b = 0; b < blocks; ++b)
        for (uint32_t c = 0; c < chans; ++c) out.append(bits, b * block, block);
    return out;
}

// Upward crossings of the left channel through a band around zero per second: the
// shaped noise of DSD would add crossings of its own at zero.
double ToneFrequencyInNoise(const std::vector<float>& s, DWORD chans, DWORD rate, float band) {
    // A crossing counts only after the signal has gone below −band and then risen above +band. The
    // frequency is the periods between the first and last counted crossings over the frames
    // between them: 353 crossings 70400 frames apart at 88200 Hz give 352 × 88200 / 70400 = 441
    // Hz. Fewer than two crossings give 0.
    size_t frames = s.size() / chans, from = frames / 10, to = frames * 9 / 10;
    size_t first = 0, last = 0, crossings = 0;
    bool low = false;
    for (size_t i = from; i < to; ++i) {
        float v = s[i * chans];
        if (v < -band) low = true;
        if (low && v > band) {
            low = false;
            if (!crossings++) first = i;
            last = i;
        }
    }
    return crossings < 2 ? 0 : (crossings - 1) * (double)rate / (last - first);
}

TEST_F(AudioLayer, DsdFileDecodesToItsToneWithItsAddon) {
    std::string path = TempDir() + "/tone.dsf";
    WriteText(path, MakeDsf(441, 0.5, 1.0));
    HSTREAM h = BASS_StreamCreateFile(FALSE, path.c_str(), 0, 0, BASS_STREAM_DECODE | BASS_SAMPLE_FLOAT);
    ASSERT_NE(h, 0u) << BASS_ErrorGetCode();
    BASS_CHANNELINFO info;
    ASSERT_TRUE(BASS_ChannelGetInfo(h, &info));
    EXPECT_EQ(info.chans, 2u);
    EXPECT_EQ(info.freq, 88200u);   // PCM at the DSD add-on's rate, not the decoder's 352.8 kHz
    EXPECT_TRUE(info.flags & BASS_SAMPLE_FLOAT);
    EXPECT_NEAR(BASS_ChannelBytes2Seconds(h, BASS_ChannelGetLength(h, BASS_POS_BYTE)), 1.0, 0.001);
    std::vector<float> samples = DecodeAll(h);
    EXPECT_NEAR((double)samples.size() / info.chans / info.freq, 1.0, 0.001);
    EXPECT_EQ(BASS_ChannelGetPosition(h, BASS_POS_BYTE), samples.size() * 4);
    EXPECT_EQ(BASS_ChannelGetLength(h, BASS_POS_BYTE), samples.size() * 4);   // the padding is not part of it
    EXPECT_NEAR(ToneFrequencyInNoise(samples, info.chans, info.freq, 0.2f), 441.0, 1.0);
    double level = Rms(samples, samples.size() / 10, samples.size() * 9 / 10);
    // A sine of amplitude 0.5 has an RMS of 0.5/√2 ≈ 0.354. The 0.02 tolerance also has to take in
    // the modulator's shaped noise.
    EXPECT_NEAR(level, 0.5 / sqrt(2.0), 0.02);
    // A seek lands where asked; what follows is what a straight decode gave there.
    QWORD target = BASS_ChannelSeconds2Bytes(h, 0.6);
    ASSERT_TRUE(BASS_ChannelSetPosition(h, target, BASS_POS_BYTE | BASS_POS_FLUSH)) << BASS_ErrorGetCode();
    EXPECT_EQ(BASS_ChannelGetPosition(h, BASS_POS_BYTE), target);
    std::vector<float> rest = DecodeAll(h);
    // The remaining length must match to the float, not within a few frames as for the lossy
    // formats.
    EXPECT_EQ(rest.size(), samples.size() - target / 4);
    double diff = 0;
    for (size_t i = 0; i < 20000 && target / 4 + i < samples.size() && i < rest.size(); ++i)
        diff = std::max(diff, fabs(rest[i] - samples[target / 4 + i]) * 1.0);
    EXPECT_LT(diff, 0.05);
    BASS_StreamFree(h);
    // Without the DSD add-on the file is not a format the library knows.
    BASS_PluginFree(0);
    EXPECT_EQ(BASS_StreamCreateFile(FALSE, path.c_str(), 0, 0, BASS_STREAM_DECODE | BASS_SAMPLE_FLOAT), 0u);
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_FILEFORM);
    // Every add-on except the DSD one is loaded back, to show the file still fails without it and
    // that none of the others reads it.
    for (const char* name : kAddons)
        if (strcmp(name, "bassdsd.dll") != 0) BASS_PluginLoad((TempDir() + "/" + name).c_str(), 0);
    EXPECT_EQ(BASS_StreamCreateFile(FALSE, path.c_str(), 0, 0, BASS_STREAM_DECODE | BASS_SAMPLE_FLOAT), 0u);
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_FILEFORM);
    // Loading it last leaves every add-on loaded again for the later tests.
    EXPECT_NE(BASS_PluginLoad((TempDir() + "/bassdsd.dll").c_str(), 0), 0u);
    h = BASS_StreamCreateFile(FALSE, path.c_str(), 0, 0, BASS_STREAM_DECODE | BASS_SAMPLE_FLOAT);
    EXPECT_NE(h, 0u);
    BASS_StreamFree(h);
}

// The peak resident memory of this process in MB (VmHWM).
long PeakResidentMb() {
    std::string status = ReadAll("/proc/self/status");
    size_t at = status.find("VmHWM:");
    // VmHWM is given in kB, so /1024 gives MB; −1 means the field was not found.
    return at == std::string::npos ? -1 : atol(status.c_str() + at + 6) / 1024;
}

// A RIFF INFO item may state any size up to 4 GB: FFmpeg took it on trust and allocated
// and zeroed that much before reading a byte of it. The file still plays its samples.
TEST_F(AudioLayer, AHugeStatedTagSizeIsNotAllocated) {
    std::string pcm;
    // 4410 mono 16-bit samples, 0.1 s of a 441 Hz tone with a peak of 8000.
    for (int i = 0; i < 4410; ++i) PutLe(pcm, (uint16_t)(int16_t)(8000 * sin(2 * M_PI * 441 * i / 44100.0)), 2);
    std::string f = "RIFF";
    // The RIFF size is also a huge stated value, far beyond the real file.
    PutLe(f, 0xFFFFFFF0u, 4);
    f += "WAVEfmt ";
    PutLe(f, 16, 4);
    // fmt fields: PCM (1), one channel, 44100 Hz, 88200 bytes/s, block align 2, 16 bits.
    PutLe(f, 1, 2);
    PutLe(f, 1, 2);
    PutLe(f, 44100, 4);
    PutLe(f, 88200, 4);
    PutLe(f, 2, 2);
    PutLe(f, 16, 2);
    f += "data";
    PutLe(f, pcm.size(), 4);
    f += pcm;
    f += "LIST";
    // The LIST chunk states close to 4 GB. Its IART item holds 5 bytes plus one byte of padding,
    // since RIFF pads odd-sized chunks to an even length.
    PutLe(f, 0xF0000000u, 4);
    f += "INFOIART";
    PutLe(f, 5, 4);
    f += std::string("Name\0\0", 6);
    f += "IXYZ";
    PutLe(f, 0x28000000u, 4);   // 640 MB stated, a few bytes there
    f += "tail";
    std::string path = TempDir() + "/huge_info.wav";
    WriteText(path, f);
    // VmHWM is a high-water mark, so any allocation made during the open shows up in the
    // difference even if it is freed before the call returns.
    long before = PeakResidentMb();
    HSTREAM h = BASS_StreamCreateFile(FALSE, path.c_str(), 0, 0, BASS_STREAM_DECODE | BASS_SAMPLE_FLOAT);
    long grown = PeakResidentMb() - before;
    EXPECT_LT(grown, 200) << "MB taken for a file of " << f.size() << " bytes";
    ASSERT_NE(h, 0u) << BASS_ErrorGetCode();
    // One channel, so 4410 floats: the data chunk plays in full despite the broken tags after it.
    EXPECT_EQ(DecodeAll(h).size(), 4410u);
    BASS_StreamFree(h);
}

TEST_F(AudioLayer, BrokenFilesFailWithTheRightError) {
    std::string empty = TempDir() + "/empty.mp3";
    WriteText(empty, "");
    std::string text = TempDir() + "/letter.mp3";
    // Text with no audio header in it must be refused as an unknown format, not opened.
    WriteText(text, std::string(4000, 'x') + "Dear reader, this is not a song at all.\n");
    std::string wave = ReadAll(FixtureDir() + "tone.wav");
    std::string truncated = TempDir() + "/cut.wav";
    // A quarter of the 1 s wave is about 0.25 s. Together with a third of the MP3, each must
    // decode to more than 8820 floats and fewer than two thirds of the full 88200.
    WriteText(truncated, wave.substr(0, wave.size() / 4));
    std::string mp3 = ReadAll(FixtureDir() + "tone.mp3");
    std::string cutMp3 = TempDir() + "/cut.mp3";
    WriteText(cutMp3, mp3.substr(0, mp3.size() / 3));

    struct Case { std::string path; int error; };
    const Case fails[] = {{empty, BASS_ERROR_FILEFORM}, {text, BASS_ERROR_FILEFORM},
                          {TempDir() + "/missing.mp3", BASS_ERROR_FILEOPEN}};
    for (const Case& c : fails) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(BASS_StreamCreateFile(FALSE, c.path.c_str(), 0, 0, BASS_STREAM_DECODE | BASS_SAMPLE_FLOAT), 0u);
        EXPECT_EQ(BASS_ErrorGetCode(), c.error);
    }
    // Truncated files play what is there.
    for (const std::string& path : {truncated, cutMp3}) {
        HSTREAM h = BASS_StreamCreateFile(FALSE, path.c_str(), 0, 0, BASS_STREAM_DECODE | BASS_SAMPLE_FLOAT);
        ASSERT_NE(h, 0u) << path;
        std::vector<float> s = DecodeAll(h);
        EXPECT_GT(s.size(), 44100u / 5);
        EXPECT_LT(s.size(), 44100u * 2 * 2 / 3);
        BASS_StreamFree(h);
    }
    // A memory block decodes like the file.
    HSTREAM h = BASS_StreamCreateFile(TRUE, wave.data(), 0, wave.size(), BASS_STREAM_DECODE | BASS_SAMPLE_FLOAT);
    ASSERT_NE(h, 0u);
    EXPECT_EQ(DecodeAll(h).size(), 44100u * 2);
    BASS_StreamFree(h);
}

// The same name in ANSI form (the calling process's code page); empty when the code page
// cannot hold it.
std::string ToAnsi(const WString& wide) {
    // MAX_PATH × 3 bytes leaves room for multibyte code pages. The round trip back to UTF-16
    // catches characters swapped for a default one, which would name a different file.
    char ansi[MAX_PATH * 3];
    if (!WideCharToMultiByte(CP_ACP, 0, wide.c_str(), -1, ansi, sizeof ansi, nullptr, nullptr)) return std::string();
    WCHAR back[MAX_PATH];
    if (!MultiByteToWideChar(CP_ACP, 0, ansi, -1, back, MAX_PATH) || WString(back) != wide) return std::string();
    return ansi;
}

WString WindowsName(const std::string& unixPath) {
    WCHAR wide[MAX_PATH];
    // The Z: prefix and backslashes give the Windows form of a Unix path.
    MultiByteToWideChar(CP_UTF8, 0, ("Z:" + unixPath).c_str(), -1, wide, MAX_PATH);
    for (WCHAR* p = wide; *p; ++p) if (*p == '/') *p = '\\';
    return wide;
}

WString NativeName(const std::string& unixPath) {
    WCHAR wide[MAX_PATH];
    MultiByteToWideChar(CP_UTF8, 0, unixPath.c_str(), -1, wide, MAX_PATH);
    return wide;
}

TEST_F(AudioLayer, FileNamesOpenInEveryForm) {
    // UTF-16 names with BASS_UNICODE, 8-bit names in the ANSI code page without it; each
    // a Windows name (mapped by Wine) or a native one.
    std::string wave = ReadAll(FixtureDir() + "tone.wav");
    std::string wideFile = TempDir() + "/caf\xc3\xa9 \xe2\x99\xab.wav";   // not in an ANSI code page
    // This name has only é beyond ASCII, which a Western code page holds, so its ANSI Windows form
    // can exist; the assert below requires it.
    std::string ansiFile = TempDir() + "/caf\xc3\xa9.wav";
    WriteText(wideFile, wave);
    WriteText(ansiFile, wave);
    WString ansiWide = WindowsName(ansiFile);
    std::string ansiWindows = ToAnsi(ansiWide);
    std::string ansiNative = ToAnsi(NativeName(ansiFile));
    ASSERT_FALSE(ansiWindows.empty()) << "the ANSI code page holds no e with acute";
    struct Case { const char* form; WString wide; std::string ansi; };
    const Case cases[] = {
        {"UTF-16 Windows name", WindowsName(wideFile), ""},
        {"UTF-16 native name", NativeName(wideFile), ""},
        {"ANSI Windows name", u"", ansiWindows},
        {"ANSI native name", u"", ansiNative},
        {"ANSI Windows name, plain ASCII", u"", ToAnsi(WindowsName(FixtureDir() + "tone.wav"))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.form);
        bool wide = !c.wide.empty();
        const void* name = wide ? (const void*)c.wide.c_str() : (const void*)c.ansi.c_str();
        HSTREAM h = BASS_StreamCreateFile(FALSE, name, 0, 0, (wide ? BASS_UNICODE : 0) | BASS_STREAM_DECODE | BASS_SAMPLE_FLOAT);
        ASSERT_NE(h, 0u) << BASS_ErrorGetCode();
        EXPECT_EQ(BASS_ChannelGetLength(h, BASS_POS_BYTE), 44100u * 8);
        BASS_StreamFree(h);
    }
    // An 8-bit name is not taken as UTF-8.
    std::string utf8Windows = "Z:" + ansiFile;
    std::replace(utf8Windows.begin(), utf8Windows.end(), '/', '\\');
    // In UTF-8, é takes two bytes; in a single-byte code page it takes one. So the two names
    // differ and the UTF-8 one must not open; when they are equal there is nothing to test.
    if (utf8Windows != ansiWindows) {
        EXPECT_EQ(BASS_StreamCreateFile(FALSE, utf8Windows.c_str(), 0, 0, BASS_STREAM_DECODE | BASS_SAMPLE_FLOAT), 0u);
        EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_FILEOPEN);
    }
}

// Never expected to fire: the sync exists only so its handle can be checked after its stream is
// freed.
void CALLBACK IgnoreSync(HSYNC, DWORD, DWORD, void*) {}
// Runs on a fresh thread that has made no library calls, so the code it reads is that thread's
// own.
DWORD WINAPI ReadErrorCode(void* p) {
    *static_cast<int*>(p) = BASS_ErrorGetCode();
    return 0;
}

TEST_F(AudioLayer, StaleHandlesFailWithError5AndAreNeverReused) {
    HSTREAM a = Open("tone.wav");
    ASSERT_NE(a, 0u);
    HSYNC sync = BASS_ChannelSetSync(a, BASS_SYNC_END, 0, IgnoreSync, nullptr);
    EXPECT_NE(sync, 0u);
    EXPECT_TRUE(BASS_StreamFree(a));
    // A second free of the same handle fails. From here every call on a sets BASS_ERROR_HANDLE,
    // while BASS_ChannelIsActive still answers stopped.
    EXPECT_FALSE(BASS_StreamFree(a));
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_HANDLE);
    EXPECT_EQ(BASS_ChannelIsActive(a), (DWORD)BASS_ACTIVE_STOPPED);
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_HANDLE);
    EXPECT_EQ(BASS_ChannelGetLength(a, BASS_POS_BYTE), (QWORD)-1);
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_HANDLE);
    // Removing a sync from a freed stream fails as well.
    EXPECT_FALSE(BASS_ChannelRemoveSync(a, sync));
    HSTREAM b = Open("tone.wav");
    // The new stream gets neither the freed stream's handle nor the sync's.
    EXPECT_NE(b, a);
    EXPECT_NE(b, sync);
    EXPECT_FALSE(BASS_ChannelPlay(b, FALSE));   // a decoding channel cannot be played
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_DECODE);
    // An unregistered effect type number gives BASS_ERROR_ILLTYPE.
    EXPECT_EQ(BASS_ChannelSetFX(b, 0x7777, 0), 0u);
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_ILLTYPE);
    EXPECT_TRUE(BASS_StreamFree(b));
    // The error code belongs to the calling thread.
    BASS_StreamFree(b);
    int other = -2;
    HANDLE t = CreateThread(nullptr, 0, ReadErrorCode, &other, 0, nullptr);
    WaitForSingleObject(t, INFINITE);
    CloseHandle(t);
    EXPECT_EQ(other, BASS_OK);
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_HANDLE);
}

// Shared by the DSP callbacks through their user pointer: each appends its name to calls. removeMe
// names a DSP for RemoveOther to remove once; it is then cleared.
struct ChainLog {
    std::vector<std::string> calls;
    HDSP removeMe = 0;
    DWORD channel = 0;
};

void CALLBACK Double(HDSP, DWORD, void* buffer, DWORD length, void* user) {
    static_cast<ChainLog*>(user)->calls.push_back("double");
    float* s = static_cast<float*>(buffer);
    // length is in bytes of float samples, so length / 4 values are doubled in place.
    for (DWORD i = 0; i < length / 4; ++i) s[i] *= 2;
}
void CALLBACK AddOne(HDSP, DWORD, void* buffer, DWORD length, void* user) {
    static_cast<ChainLog*>(user)->calls.push_back("add");
    float* s = static_cast<float*>(buffer);
    for (DWORD i = 0; i < length / 4; ++i) s[i] += 1;
}
void CALLBACK Mark(HDSP, DWORD, void*, DWORD, void* user) { static_cast<ChainLog*>(user)->calls.push_back("mark"); }
void CALLBACK RemoveOther(HDSP, DWORD channel, void*, DWORD, void* user) {
    ChainLog* log = static_cast<ChainLog*>(user);
    log->calls.push_back("remover");
    if (log->removeMe) {
        // Removes another DSP of the same channel from inside the chain while that chain is
        // running.
        EXPECT_TRUE(BASS_ChannelRemoveDSP(channel, log->removeMe));
        log->removeMe = 0;
        BASS_CHANNELINFO info;
        EXPECT_TRUE(BASS_ChannelGetInfo(channel, &info));   // the library is reachable from a callback
    }
}

DWORD CALLBACK Ones(HSTREAM, void* buffer, DWORD length, void*) {
    float* s = static_cast<float*>(buffer);
    for (DWORD i = 0; i < length / 4; ++i) s[i] = 1.0f;
    // Fills every requested byte with 1.0 floats and reports the full length, so the stream never
    // ends.
    return length;
}

TEST_F(AudioLayer, DspChainRunsByPriorityThenInOrderAttached) {
    HSTREAM h = BASS_StreamCreate(44100, 2, BASS_STREAM_DECODE | BASS_SAMPLE_FLOAT, Ones, nullptr);
    ASSERT_NE(h, 0u);
    ChainLog log;
    // Priorities are −5, 10, 0 and 0. Higher runs first, and equal ones run in the order attached:
    // Double, Mark, RemoveOther, AddOne. So 1.0 doubled is 2, plus 1 gives 3.
    BASS_ChannelSetDSP(h, AddOne, &log, -5);
    BASS_ChannelSetDSP(h, Double, &log, 10);
    HDSP mark = BASS_ChannelSetDSP(h, Mark, &log, 0);
    BASS_ChannelSetDSP(h, RemoveOther, &log, 0);   // same priority: after Mark
    float buf[8];
    ASSERT_EQ(BASS_ChannelGetData(h, buf, sizeof buf), sizeof buf);
    EXPECT_EQ(log.calls, (std::vector<std::string>{"double", "mark", "remover", "add"}));
    for (float v : buf) EXPECT_FLOAT_EQ(v, 3.0f);   // (1 x 2) + 1
    // Removing a DSP from inside another callback takes effect from the next block on.
    log.calls.clear();
    log.removeMe = mark;
    // In this block Mark still runs, since it comes before RemoveOther, which removes it during
    // the block.
    BASS_ChannelGetData(h, buf, sizeof buf);
    log.calls.clear();
    BASS_ChannelGetData(h, buf, sizeof buf);
    EXPECT_EQ(log.calls, (std::vector<std::string>{"double", "remover", "add"}));
    // Mark is already gone, so removing it again fails.
    EXPECT_FALSE(BASS_ChannelRemoveDSP(h, mark));
    BASS_StreamFree(h);
}

struct FxState { float gain = 1; };
// The slots in order: create the state, process in place, set and get the gain through a float,
// one slot left null, and delete the state.
BassFxType g_gainFx = {
    [](DWORD, DWORD) -> void* { return new FxState; },
    [](void* s, float* samples, DWORD frames, DWORD chans) {
        for (DWORD i = 0; i < frames * chans; ++i) samples[i] *= static_cast<FxState*>(s)->gain;
    },
    [](void* s, const void* p) { static_cast<FxState*>(s)->gain = *static_cast<const float*>(p); return true; },
    [](void* s, void* p) { *static_cast<float*>(p) = static_cast<FxState*>(s)->gain; return true; },
    nullptr,
    [](void* s) { delete static_cast<FxState*>(s); },
};

TEST_F(AudioLayer, RegisteredEffectsSitInTheChainWithTheirParameters) {
    BassRegisterFxType(0x7001, &g_gainFx);
    HSTREAM h = BASS_StreamCreate(44100, 1, BASS_STREAM_DECODE | BASS_SAMPLE_FLOAT, Ones, nullptr);
    ChainLog log;
    // AddOne at priority −1 runs after the effect at priority 0, so 1.0 becomes 1 × 4 + 1 = 5.
    // Once the effect is removed only AddOne is left, giving 2.
    BASS_ChannelSetDSP(h, AddOne, &log, -1);
    HFX fx = BASS_ChannelSetFX(h, 0x7001, 0);
    ASSERT_NE(fx, 0u);
    float gain = 4;
    EXPECT_TRUE(BASS_FXSetParameters(fx, &gain));
    float back = 0;
    EXPECT_TRUE(BASS_FXGetParameters(fx, &back));
    EXPECT_EQ(back, 4);
    float buf[4];
    BASS_ChannelGetData(h, buf, sizeof buf);
    EXPECT_FLOAT_EQ(buf[0], 5.0f);
    EXPECT_TRUE(BASS_ChannelRemoveFX(h, fx));
    // The removed effect's handle is dead, so setting its parameters fails with BASS_ERROR_HANDLE.
    EXPECT_FALSE(BASS_FXSetParameters(fx, &gain));
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_HANDLE);
    BASS_ChannelGetData(h, buf, sizeof buf);
    EXPECT_FLOAT_EQ(buf[0], 2.0f);
    BASS_StreamFree(h);
    BassRegisterFxType(0x7001, nullptr);
}

struct Countdown {
    std::atomic<int> left{0};
};
DWORD CALLBACK Finite(HSTREAM, void* buffer, DWORD length, void* user) {
    Countdown* c = static_cast<Countdown*>(user);
    // A frame is 8 bytes (two floats). Each call gives at most what is left of the countdown and
    // adds BASS_STREAMPROC_END when it reaches zero, so 1000 frames yield 2000 floats.
    int frames = std::min<int>(c->left, (int)(length / 8));
    float* s = static_cast<float*>(buffer);
    for (int i = 0; i < frames * 2; ++i) s[i] = 0.5f;
    c->left -= frames;
    return frames * 8 | (c->left == 0 ? BASS_STREAMPROC_END : 0);
}

struct SyncSeen {
    std::atomic<int> count{0};
    std::atomic<DWORD> thread{0};
    // A manual-reset event that starts unset; once the sync sets it, the wait returns at once.
    HANDLE event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
};
void CALLBACK OnSync(HSYNC, DWORD, DWORD, void* user) {
    SyncSeen* s = static_cast<SyncSeen*>(user);
    // Records the thread the sync ran on, so the test can check it was not the thread that
    // decoded.
    s->thread = GetCurrentThreadId();
    ++s->count;
    SetEvent(s->event);
}

TEST_F(AudioLayer, StreamProcEndAndEndSyncOnALibraryThread) {
    Countdown c;
    c.left = 1000;
    HSTREAM h = BASS_StreamCreate(8000, 2, BASS_STREAM_DECODE | BASS_SAMPLE_FLOAT, Finite, &c);
    SyncSeen seen;
    ASSERT_NE(BASS_ChannelSetSync(h, BASS_SYNC_END | BASS_SYNC_ONETIME, 0, OnSync, &seen), 0u);
    std::vector<float> all = DecodeAll(h);
    EXPECT_EQ(all.size(), 2000u);
    EXPECT_EQ(WaitForSingleObject(seen.event, 5000), WAIT_OBJECT_0);
    // A short wait after the first sync gives a second one, sent despite BASS_SYNC_ONETIME, time
    // to show up in the count.
    Sleep(50);
    EXPECT_EQ(seen.count.load(), 1);
    EXPECT_NE(seen.thread.load(), GetCurrentThreadId());
    // 8000 frames × 8 bytes at 8000 Hz is one second.
    EXPECT_DOUBLE_EQ(BASS_ChannelBytes2Seconds(h, 8000 * 8), 1.0);
    BASS_StreamFree(h);
}

TEST_F(AudioLayer, TagBlocksHaveTheirLayouts) {
    HSTREAM mp3 = Open("tone.mp3");
    const char* id3 = BASS_ChannelGetTags(mp3, BASS_TAG_ID3);
    ASSERT_NE(id3, nullptr);
    // ID3v1 layout: "TAG", then a 30-byte title from offset 3 and a 30-byte artist from offset 33.
    EXPECT_EQ(std::string(id3, 3), "TAG");
    EXPECT_EQ(std::string(id3 + 3, 9), "Mp3 Title");
    EXPECT_EQ(std::string(id3 + 33, 10), "Mp3 Artist");
    const char* v2 = BASS_ChannelGetTags(mp3, BASS_TAG_ID3V2);
    ASSERT_NE(v2, nullptr);
    EXPECT_EQ(std::string(v2, 3), "ID3");
    EXPECT_EQ(v2[3], 3);   // ID3v2.3
    // The ID3v2 size is synchsafe: four bytes of 7 bits each, most significant first. It excludes
    // the 10-byte header, which is added back below.
    size_t size = ((v2[6] & 0x7f) << 21) | ((v2[7] & 0x7f) << 14) | ((v2[8] & 0x7f) << 7) | (v2[9] & 0x7f);
    std::string raw(v2, 10 + size);
    EXPECT_NE(raw.find("TIT2"), std::string::npos);
    EXPECT_NE(raw.find("Mp3 Title"), std::string::npos);
    EXPECT_EQ(BASS_ChannelGetTags(mp3, BASS_TAG_OGG), nullptr);
    BASS_StreamFree(mp3);

    auto list = [](const char* block) {
        std::vector<std::string> out;
        // A tag block is a run of NUL-terminated strings ended by an empty one; a null block gives
        // an empty list.
        for (const char* p = block; p && *p; p += strlen(p) + 1) out.push_back(p);
        return out;
    };
    auto has = [](const std::vector<std::string>& items, const std::string& item) {
        return std::find(items.begin(), items.end(), item) != items.end();
    };
    // Ogg Vorbis: the raw comments, chapter comments included.
    HSTREAM ogg = Open("tone.ogg");
    auto oggTags = list(BASS_ChannelGetTags(ogg, BASS_TAG_OGG));
    // The comment key's case is not fixed, so both spellings are accepted.
    EXPECT_TRUE(has(oggTags, "title=Ogg Title") || has(oggTags, "TITLE=Ogg Title"));
    bool chapter = false;
    // rfind at position 0 works as a prefix test.
    for (auto& t : oggTags) chapter |= t.rfind("CHAPTER001=", 0) == 0;
    EXPECT_TRUE(chapter);
    BASS_StreamFree(ogg);
    // FLAC and Opus comments are also read through BASS_TAG_OGG; their title key is matched
    // without regard to case.
    for (const char* file : {"tone.flac", "tone.opus"}) {
        HSTREAM h = Open(file);
        auto tags = list(BASS_ChannelGetTags(h, BASS_TAG_OGG));
        bool title = false;
        for (auto& t : tags) title |= strncasecmp(t.c_str(), "title=", 6) == 0;
        EXPECT_TRUE(title) << file;
        BASS_StreamFree(h);
    }
    HSTREAM m4a = Open("tone.m4a");
    auto mp4 = list(BASS_ChannelGetTags(m4a, BASS_TAG_MP4));
    EXPECT_TRUE(has(mp4, "title=Mp4 Title"));
    BASS_StreamFree(m4a);
    HSTREAM wma = Open("tone.wma");
    auto wmaTags = list(BASS_ChannelGetTags(wma, BASS_TAG_WMA));
    EXPECT_TRUE(has(wmaTags, "title=Wma Title"));
    BASS_StreamFree(wma);
    HSTREAM wav = Open("tone.wav");
    auto info = list(BASS_ChannelGetTags(wav, BASS_TAG_RIFF_INFO));
    EXPECT_TRUE(has(info, "INAM=Wave Title"));
    EXPECT_TRUE(has(info, "IART=Wave Artist"));
    BASS_StreamFree(wav);
}

// An MP3 is VBR when its first frame carries a Xing or VBRI header (LAME's -V, the
// Fraunhofer encoder's VBRI), also behind an ID3v2 tag; LAME's "Info" header of a
// constant-rate file, and no header at all, leave it CBR.
TEST_F(AudioLayer, Mp3sWithAVbrHeaderAreVbr) {
    std::string wav = TempDir() + "/vbr_source.wav";
    // sox and lame run as native programs. Two seconds of a 440 Hz sine at −6 dB is the source for
    // every MP3 below.
    ASSERT_EQ(RunNative({"sox", "-n", "-r", "44100", "-c", "2", wav, "synth", "2", "sine", "440", "gain", "-6"}), 0);
    auto Lame = [&](const std::string& name, std::vector<std::string> options) {
        std::string out = TempDir() + "/" + name;
        std::vector<std::string> args = {"lame", "--quiet"};
        args.insert(args.end(), options.begin(), options.end());
        args.push_back(wav);
        args.push_back(out);
        EXPECT_EQ(RunNative(args), 0) << name;
        return out;
    };
    // -t leaves out LAME's Xing/Info frame, so this file has no VBR header of any kind.
    std::string plain = Lame("notag.mp3", {"-b", "128", "-t"});
    // A VBRI frame (the header of the file's own frames, 32 bytes of side information,
    // then the tag) in front of the file's frames.
    std::string frames = ReadAll(plain);
    ASSERT_GT(frames.size(), 4u);
    // The VBRI tag starts 32 bytes after the copied 4-byte frame header. 417 bytes is one 128 kbps
    // frame at 44.1 kHz without padding (144 × 128000 / 44100, rounded down), so the inserted
    // frame matches the file's own frames.
    std::string vbri = frames.substr(0, 4) + std::string(32, '\0') + "VBRI" + std::string("\0\1\0\0\0\x32", 6);
    vbri.resize(417, '\0');
    std::string vbriPath = TempDir() + "/vbri.mp3";
    WriteText(vbriPath, vbri + frames);
    struct Case { std::string path; bool vbr; };
    const Case cases[] = {
        {Lame("xing.mp3", {"-V", "2"}), true},
        {Lame("xing_id3.mp3", {"-V", "4", "--id3v2-only", "--tt", "Title"}), true},
        {Lame("abr.mp3", {"--abr", "96"}), true},
        {vbriPath, true},
        {Lame("info.mp3", {"-b", "128"}), false},
        {plain, false},
    };
    for (const Case& c : cases) {
        HSTREAM h = BASS_StreamCreateFile(FALSE, c.path.c_str(), 0, 0, BASS_STREAM_DECODE | BASS_SAMPLE_FLOAT);
        ASSERT_NE(h, 0u) << c.path << " " << BASS_ErrorGetCode();
        float v = -1;
        EXPECT_TRUE(BASS_ChannelGetAttribute(h, BASS_ATTRIB_VBR, &v)) << c.path;
        // BASS_ATTRIB_VBR must read as exactly 1 or 0.
        EXPECT_EQ(v, c.vbr ? 1.0f : 0.0f) << c.path;
        BASS_StreamFree(h);
    }
}

TEST_F(AudioLayer, ConfigAndAttributes) {
    // Configuration values read back as set, and an unknown option number is refused.
    EXPECT_TRUE(BASS_SetConfig(BASS_CONFIG_NET_TIMEOUT, 1234));
    EXPECT_EQ(BASS_GetConfig(BASS_CONFIG_NET_TIMEOUT), 1234u);
    EXPECT_TRUE(BASS_SetConfigPtr(BASS_CONFIG_NET_AGENT, "Agent/1.0"));
    EXPECT_STREQ(static_cast<const char*>(BASS_GetConfigPtr(BASS_CONFIG_NET_AGENT)), "Agent/1.0");
    EXPECT_FALSE(BASS_SetConfig(0x7777, 1));
    HSTREAM h = Open("tone.mp3");
    float v = 0;
    EXPECT_TRUE(BASS_ChannelGetAttribute(h, BASS_ATTRIB_BITRATE, &v));
    // The fixture's bitrate should be about 64 kbps, within 8.
    EXPECT_NEAR(v, 64, 8);
    EXPECT_TRUE(BASS_ChannelGetAttribute(h, BASS_ATTRIB_FREQ, &v));
    EXPECT_EQ(v, 44100);
    // Setting BASS_ATTRIB_FREQ changes the reported rate even on a decoding stream.
    EXPECT_TRUE(BASS_ChannelSetAttribute(h, BASS_ATTRIB_FREQ, 22050));
    EXPECT_TRUE(BASS_ChannelGetAttribute(h, BASS_ATTRIB_FREQ, &v));
    EXPECT_EQ(v, 22050);
    // Only the success of the call is checked; the value for this fixture is not.
    EXPECT_TRUE(BASS_ChannelGetAttribute(h, BASS_ATTRIB_VBR, &v));
    EXPECT_FALSE(BASS_ChannelSetAttribute(h, 0x7777, 1));
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_ILLTYPE);
    BASS_StreamFree(h);
}

}  // namespace
