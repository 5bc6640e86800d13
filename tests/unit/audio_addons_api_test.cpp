// The add-on layers through the library's own calls: tempo streams, the effect
// types, the encoders and MIDI streams, on decoding channels read with GetData; the
// channels a mixed-down file carries, asked of it and of a tempo stream over it.
#include "gtest_win.h"
#include <cmath>
#include <cstring>
#include <functional>
#include "wav_files.h"
#include <windows.h>
#include "base/paths.h"
#include "unit/support/audio_decode_util.h"
#include "platform/audio/enc/enc_writers.h"
#include "platform/audio/core/bass.h"
#include "platform/audio/core/bass_extend.h"
#include "platform/audio/fx/bass_fx.h"
#include "platform/audio/core/bass_modules.h"
#include "platform/audio/enc/bassenc.h"
#include "platform/audio/enc/bassenc_flac.h"
#include "platform/audio/enc/bassenc_mp3.h"
#include "platform/audio/enc/bassenc_ogg.h"
#include "platform/audio/midi/bassmidi.h"
#include "platform/paths.h"
#include "playback/tags/tags.h"

#include "midi_fixtures.h"
#include "unit/support/stereo_signal.h"

namespace {
const unsigned kRate = 44100;

WString TempPath(const char16_t* name) {
    WCHAR dir[MAX_PATH];
    DWORD n = GetTempPathW(MAX_PATH, dir);
    return JoinPath(WString((const char16_t*)dir, n - 1), name);
}

// A float WAV of one-second tones (0 Hz = silence), written with our own writer.
WString ToneFile(const char16_t* name, std::initializer_list<double> hz) {
    std::vector<float> s;
    for (double f : hz)
        for (unsigned i = 0; i < kRate; i++) {
            float v = (float)(0.5 * std::sin(2 * M_PI * f * i / kRate));
            s.push_back(v);
            s.push_back(v);
        }
    WString path = TempPath(name);
    EncoderFile file;
    file.Create(path.c_str(), true);
    auto w = MakeWavWriter(32);
    w->Begin(&file, kRate, 2);
    w->Write(s.data(), s.size() / 2);
    w->Finish();
    return path;
}

HSTREAM OpenDecoding(const WString& path) {
    return BASS_StreamCreateFile(FALSE, path.c_str(), 0, 0, BASS_UNICODE | BASS_STREAM_DECODE | BASS_SAMPLE_FLOAT);
}

std::vector<float> ReadFrames(HSTREAM h, size_t frames) {
    std::vector<float> out(frames * 2);
    DWORD got = BASS_ChannelGetData(h, out.data(), (DWORD)(frames * 8) | BASS_DATA_FLOAT);
    out.resize(got == (DWORD)-1 ? 0 : got / 4);
    return out;
}
std::vector<float> ReadAll(HSTREAM h) {
    std::vector<float> out;
    for (;;) {
        auto block = ReadFrames(h, 8192);
        out.insert(out.end(), block.begin(), block.end());
        if (block.size() < 8192 * 2) return out;
    }
}
double Peak(const std::vector<float>& s, size_t from, size_t to) {
    double p = 0;
    for (size_t i = from; i < to && 2 * i < s.size(); i++) p = (std::max)(p, (double)std::fabs(s[2 * i]));
    return p;
}

DWORD CALLBACK SilenceProc(HSTREAM, void* buffer, DWORD length, void*) {
    memset(buffer, 0, length);
    return length;
}

void CALLBACK SilenceDsp(HDSP, DWORD, void* b, DWORD len, void*) { memset(b, 0, len); }

class AudioAddons : public ::testing::Test {
protected:
    static bool ready;
    static void SetUpTestSuite() {
        SetEnvironmentVariableA("QUORVELLINE_AUDIO_DEVICES", nullptr);
        ready = BASS_Init(0, kRate, 0, nullptr, nullptr) != FALSE;
        BassInitModules();
    }
    static void TearDownTestSuite() { BASS_Free(); }
    void SetUp() override {
        if (!ready) FAIL() << "the audio library did not start";
    }
};
bool AudioAddons::ready = false;
}  // namespace

TEST_F(AudioAddons, TempoStreamLengthPitchSeekAndSource)
{
    WString tones = ToneFile(u"qv_tempo_tones.wav", {300, 600, 900, 1200});
    HSTREAM src = OpenDecoding(tones);
    ASSERT_TRUE(src) << BASS_ErrorGetCode();
    HSTREAM t = BASS_FX_TempoCreate(src, BASS_SAMPLE_FLOAT | BASS_FX_FREESOURCE | BASS_STREAM_DECODE);
    ASSERT_TRUE(t) << BASS_ErrorGetCode();
    ASSERT_TRUE(BASS_ChannelSetAttribute(t, BASS_ATTRIB_TEMPO, 100));
    float v = 0;
    ASSERT_TRUE(BASS_ChannelGetAttribute(t, BASS_ATTRIB_TEMPO, &v));
    EXPECT_EQ(v, 100);
    EXPECT_NEAR(BASS_ChannelBytes2Seconds(t, BASS_ChannelGetLength(t, BASS_POS_BYTE)), 2.0, 0.001);
    // Seeking lands on the tempo-changed timeline: 1.25 s is 2.5 s of the source.
    ASSERT_TRUE(BASS_ChannelSetPosition(t, BASS_ChannelSeconds2Bytes(t, 1.25), BASS_POS_BYTE | BASS_POS_FLUSH));
    EXPECT_NEAR(BASS_ChannelBytes2Seconds(t, BASS_ChannelGetPosition(t, BASS_POS_BYTE)), 1.25, 0.001);
    auto block = ReadFrames(t, kRate / 5);
    EXPECT_NEAR(Frequency(block, kRate / 20, kRate / 5), 900, 20);
    // The channel information is the source's; the source is freed with the tempo stream.
    BASS_CHANNELINFO si, ti;
    ASSERT_TRUE(BASS_ChannelGetInfo(src, &si));
    ASSERT_TRUE(BASS_ChannelGetInfo(t, &ti));
    EXPECT_EQ(ti.ctype, si.ctype);
    EXPECT_EQ(ti.freq, si.freq);
    EXPECT_TRUE(BASS_StreamFree(t));
    EXPECT_FALSE(BASS_ChannelGetInfo(src, &si));
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_HANDLE);

    // Without FREESOURCE the source stays; a played (not decoding) source is refused.
    HSTREAM src2 = OpenDecoding(tones);
    HSTREAM t2 = BASS_FX_TempoCreate(src2, BASS_SAMPLE_FLOAT | BASS_STREAM_DECODE);
    ASSERT_TRUE(BASS_ChannelSetAttribute(t2, BASS_ATTRIB_TEMPO_PITCH, 12));
    auto all = ReadAll(t2);
    EXPECT_NEAR(all.size() / 2.0, 4.0 * kRate, kRate * 0.02);
    EXPECT_NEAR(Frequency(all, kRate / 4, kRate * 3 / 4), 600, 8);   // 300 Hz an octave up
    BASS_StreamFree(t2);
    EXPECT_TRUE(BASS_ChannelGetInfo(src2, &si));
    BASS_StreamFree(src2);
    HSTREAM played = BASS_StreamCreateFile(FALSE, tones.c_str(), 0, 0, BASS_UNICODE | BASS_SAMPLE_FLOAT);
    if (played) {
        EXPECT_EQ(BASS_FX_TempoCreate(played, BASS_SAMPLE_FLOAT), 0u);
        BASS_StreamFree(played);
    }
    DeleteFileW(tones.c_str());
}

// A file of more than two channels is decoded as stereo, while the channels it carries
// stay known, to a tempo stream over it too; a stream the library did not decode has no
// such count, and the program names its own channels (as with a library that mixes
// nothing down).
TEST_F(AudioAddons, ChannelsCarriedAreKnownPastTheMixDown)
{
    WString path = TempPath(u"qv_carried.wav");
    for (int chans : {1, 2, 6}) {
        ASSERT_TRUE(wav::WritePcm16(path, kRate, (uint16_t)chans, std::vector<int16_t>((size_t)chans * kRate / 10, 1000)));
        HSTREAM src = OpenDecoding(path);
        ASSERT_TRUE(src) << chans << " " << BASS_ErrorGetCode();
        BASS_CHANNELINFO info;
        ASSERT_TRUE(BASS_ChannelGetInfo(src, &info));
        EXPECT_EQ(info.chans, (DWORD)(std::min)(chans, 2)) << chans;
        HSTREAM tempo = BASS_FX_TempoCreate(src, BASS_SAMPLE_FLOAT | BASS_FX_FREESOURCE | BASS_STREAM_DECODE);
        ASSERT_TRUE(tempo) << chans << " " << BASS_ErrorGetCode();
        for (HSTREAM h : {src, tempo}) {
            float carried = 0;
            EXPECT_TRUE(BASS_ChannelGetAttribute(h, BASS_ATTRIB_SOURCE_CHANS, &carried)) << chans;
            EXPECT_EQ(carried, (float)chans) << chans << (h == tempo ? " through the tempo stream" : "");
            EXPECT_EQ(GetCarriedChannels(h, info.chans), (DWORD)chans) << chans;
        }
        BASS_StreamFree(tempo);
    }
    DeleteFileW(path.c_str());
    HSTREAM own = BASS_StreamCreate(kRate, 6, BASS_STREAM_DECODE | BASS_SAMPLE_FLOAT, SilenceProc, nullptr);
    ASSERT_TRUE(own);
    float carried = 0;
    EXPECT_FALSE(BASS_ChannelGetAttribute(own, BASS_ATTRIB_SOURCE_CHANS, &carried));
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_ILLTYPE);
    EXPECT_FALSE(BASS_ChannelSetAttribute(own, BASS_ATTRIB_SOURCE_CHANS, 2));
    EXPECT_EQ(GetCarriedChannels(own, 6), 6u);
    EXPECT_EQ(GetCarriedChannels(0, 2), 2u);
    BASS_StreamFree(own);
}

// SoundTouch throws for rates above 192 kHz and more than 16 channels, which would end
// the program: such sources are refused as an unsupported sample format instead.
TEST_F(AudioAddons, TempoStreamRefusesWhatSoundTouchCannotTake)
{
    struct Case { DWORD freq, chans; bool taken; } cases[] = {
        {192000, 16, true}, {352800, 2, false}, {192001, 2, false}, {44100, 17, false}, {44100, 32, false},
    };
    for (const Case& c : cases) {
        HSTREAM src = BASS_StreamCreate(c.freq, c.chans, BASS_STREAM_DECODE | BASS_SAMPLE_FLOAT, SilenceProc, nullptr);
        ASSERT_TRUE(src) << c.freq << " " << c.chans << " " << BASS_ErrorGetCode();
        HSTREAM t = BASS_FX_TempoCreate(src, BASS_SAMPLE_FLOAT | BASS_STREAM_DECODE);
        EXPECT_EQ(t != 0, c.taken) << c.freq << " Hz, " << c.chans << " channels";
        if (!c.taken) {
            EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_FORMAT);
        }
        if (t) BASS_StreamFree(t);
        BASS_StreamFree(src);
    }
}

// A tempo change mid-play rescales the timeline: the position keeps its place in the
// length (the same fraction before and after) and ends exactly at the length.
TEST_F(AudioAddons, TempoChangeMidPlayKeepsThePositionInsideTheLength)
{
    WString tone = ToneFile(u"qv_tempo_change.wav", {440});
    for (bool decoding : {true, false}) {
        SCOPED_TRACE(decoding ? "decoding" : "played");
        HSTREAM src = OpenDecoding(tone);
        ASSERT_TRUE(src) << BASS_ErrorGetCode();
        HSTREAM t = BASS_FX_TempoCreate(src, BASS_SAMPLE_FLOAT | BASS_FX_FREESOURCE | (decoding ? BASS_STREAM_DECODE : 0));
        ASSERT_TRUE(t) << BASS_ErrorGetCode();
        auto fraction = [t] {
            return (double)BASS_ChannelGetPosition(t, BASS_POS_BYTE) / BASS_ChannelGetLength(t, BASS_POS_BYTE);
        };
        QWORD before = BASS_ChannelGetLength(t, BASS_POS_BYTE);
        EXPECT_EQ(before, (QWORD)kRate * 8);
        if (decoding) {
            ReadFrames(t, kRate * 2 / 5);
        } else {
            ASSERT_TRUE(BASS_ChannelPlay(t, FALSE));
            Sleep(400);
        }
        double at = fraction();
        EXPECT_GT(at, 0.2);
        EXPECT_LT(at, 0.7);
        ASSERT_TRUE(BASS_ChannelSetAttribute(t, BASS_ATTRIB_TEMPO, 100));
        QWORD after = BASS_ChannelGetLength(t, BASS_POS_BYTE);
        EXPECT_NEAR((double)after, before / 2.0, 8);
        EXPECT_NEAR(fraction(), at, decoding ? 0.0001 : 0.05);   // a played one may move by a mixing block (20 ms)
        // On to the end: the position never passes the length and ends on it.
        double last = 0;
        for (int i = 0; i < 400; i++) {
            if (decoding) {
                if (ReadFrames(t, kRate / 20).size() < kRate / 20 * 2) break;
            } else {
                if (BASS_ChannelIsActive(t) == BASS_ACTIVE_STOPPED) break;
                Sleep(10);
            }
            double f = fraction();
            if (f > 1.0 || f < last) {
                ADD_FAILURE() << "the position moved from " << last << " to " << f << " of the length";
                break;
            }
            last = f;
        }
        EXPECT_EQ(BASS_ChannelIsActive(t), (DWORD)BASS_ACTIVE_STOPPED);
        EXPECT_EQ(BASS_ChannelGetPosition(t, BASS_POS_BYTE), BASS_ChannelGetLength(t, BASS_POS_BYTE));
        BASS_StreamFree(t);
    }
    DeleteFileW(tone.c_str());
}

// Every effect type: parameters read back exactly as set, bad values refused, the
// effect changes the sound, and removing it restores the dry signal.
TEST_F(AudioAddons, EffectTypesReadBackAndRemoveCleanly)
{
    BASS_BFX_FREEVERB fv = {0.7f, 0.9f, 0.5f, 0.5f, 1.0f, 0, -1};
    BASS_DX8_REVERB dx = {0, -10, 1000, 0.5f};
    BASS_DX8_I3DL2REVERB i3 = {-1000, 0, 0, 1.49f, 0.83f, -2602, 0.007f, 200, 0.011f, 100, 100, 5000};
    BASS_BFX_ECHO4 echo = {0.7f, 0.3f, 0.4f, 0.3f, TRUE, -1};
    BASS_BFX_VOLUME vol = {-1, 0.5f};
    BASS_BFX_PEAKEQ eq = {0, 2.5f, 0, 1000, 6, -1};
    BASS_BFX_COMPRESSOR2 comp = {0, -20, 4, 20, 200, -1};
    BASS_BFX_ECHO4 badEcho = {1, 1, 1.5f, 0.3f, FALSE, -1};
    BASS_BFX_PEAKEQ badEq = {9, 2.5f, 0, 1000, 6, -1};
    BASS_BFX_COMPRESSOR2 badComp = {0, -20, 0.5f, 20, 200, -1};
    BASS_DX8_REVERB badDx = {0, 5, 1000, 0.5f};
    struct Case { DWORD type; const void* params; size_t size; const void* bad; } cases[] = {
        {BASS_FX_BFX_FREEVERB, &fv, sizeof fv, nullptr},
        {BASS_FX_DX8_REVERB, &dx, sizeof dx, &badDx},
        {BASS_FX_DX8_I3DL2REVERB, &i3, sizeof i3, nullptr},
        {BASS_FX_BFX_ECHO4, &echo, sizeof echo, &badEcho},
        {BASS_FX_BFX_VOLUME, &vol, sizeof vol, nullptr},
        {BASS_FX_BFX_PEAKEQ, &eq, sizeof eq, &badEq},
        {BASS_FX_BFX_COMPRESSOR2, &comp, sizeof comp, &badComp},
    };
    WString tone = ToneFile(u"qv_fx_tone.wav", {1000, 1000});
    HSTREAM ref = OpenDecoding(tone);
    auto dry = ReadAll(ref);
    BASS_StreamFree(ref);
    for (const Case& c : cases) {
        HSTREAM h = OpenDecoding(tone);
        HFX fx = BASS_ChannelSetFX(h, c.type, 0);
        ASSERT_TRUE(fx) << std::hex << c.type << " " << BASS_ErrorGetCode();
        ASSERT_TRUE(BASS_FXSetParameters(fx, c.params)) << std::hex << c.type;
        std::vector<char> back(c.size, 0);
        ASSERT_TRUE(BASS_FXGetParameters(fx, back.data()));
        EXPECT_EQ(memcmp(back.data(), c.params, c.size), 0) << std::hex << c.type;
        if (c.bad) {
            EXPECT_FALSE(BASS_FXSetParameters(fx, c.bad)) << std::hex << c.type;
            BASS_FXGetParameters(fx, back.data());
            EXPECT_EQ(memcmp(back.data(), c.params, c.size), 0);   // unchanged
        }
        auto wet = ReadFrames(h, kRate);
        double diff = 0;
        for (size_t i = 0; i < wet.size(); i++) diff = (std::max)(diff, (double)std::fabs(wet[i] - dry[i]));
        EXPECT_GT(diff, 0.01) << std::hex << c.type;
        ASSERT_TRUE(BASS_ChannelRemoveFX(h, fx));
        auto after = ReadFrames(h, kRate);
        ASSERT_EQ(after.size(), (size_t)kRate * 2);
        for (size_t i = 0; i < after.size(); i++) ASSERT_EQ(after[i], dry[kRate * 2 + i]) << std::hex << c.type;
        BASS_StreamFree(h);
    }
    EXPECT_EQ(BASS_ChannelSetFX(0, BASS_FX_BFX_ECHO4, 0), 0u);
    DeleteFileW(tone.c_str());
}

TEST_F(AudioAddons, EncodersWriteWhatThePlayedChainCarries)
{
    WString tone = ToneFile(u"qv_enc_tone.wav", {440, 440});
    HSTREAM ref = OpenDecoding(tone);
    auto played = ReadAll(ref);
    BASS_StreamFree(ref);
    for (float& s : played) s *= 0.5f;   // what the effect below makes of it
    struct Case {
        const char16_t* name;
        std::function<HENCODE(HSTREAM, const WString&)> start;
        double minSnr;
        double slack;   // frames
    } cases[] = {
        {u"qv_rec.wav", [](HSTREAM h, const WString& p) { return BASS_Encode_StartPCMFile(h, BASS_UNICODE | BASS_ENCODE_AUTOFREE | BASS_ENCODE_FP_16BIT, p.c_str()); }, 70, 0},
        {u"qv_rec.flac", [](HSTREAM h, const WString& p) { return BASS_Encode_FLAC_StartFile(h, nullptr, BASS_UNICODE | BASS_ENCODE_AUTOFREE | BASS_ENCODE_FP_16BIT, p.c_str()); }, 70, 0},
        {u"qv_rec.mp3", [](HSTREAM h, const WString& p) { return BASS_Encode_MP3_StartFile(h, "--preset cbr 192", BASS_UNICODE | BASS_ENCODE_AUTOFREE, p.c_str()); }, 20, 1152},
        {u"qv_rec.ogg", [](HSTREAM h, const WString& p) { return BASS_Encode_OGG_StartFile(h, "--bitrate 192", BASS_UNICODE | BASS_ENCODE_AUTOFREE, p.c_str()); }, 20, 256},   // FFmpeg may trim the last short block
    };
    for (const Case& c : cases) {
        WString path = TempPath(c.name);
        for (bool midway : {false, true}) {
            HSTREAM h = OpenDecoding(tone);
            // An effect before the encoder halves the signal; a DSP where the volume
            // sits silences it, and must not reach the file.
            HFX fx = BASS_ChannelSetFX(h, BASS_FX_BFX_VOLUME, 0);
            BASS_BFX_VOLUME half = {-1, 0.5f};
            BASS_FXSetParameters(fx, &half);
            BASS_ChannelSetDSP(h, SilenceDsp, nullptr, -2000000000);
            HENCODE enc = c.start(h, path);
            ASSERT_TRUE(enc) << BASS_ErrorGetCode();
            size_t frames = midway ? kRate : 2 * kRate;
            ReadFrames(h, frames);
            BASS_StreamFree(h);   // AUTOFREE: the file is finished with its channel
            EXPECT_FALSE(BASS_Encode_Stop(enc));
            DecodedAudio d = DecodeAudioFile(ToUnixPath(path));
            ASSERT_TRUE(d.ok);
            EXPECT_NEAR((double)d.Frames(), (double)frames, c.slack + 0.5) << ToUnixPath(path) << midway;
            std::vector<float> want(played.begin(), played.begin() + frames * 2);
            EXPECT_GT(SnrDb(want, d.samples, 2, c.slack ? 1200 : 0), c.minSnr) << ToUnixPath(path);
        }
        DeleteFileW(path.c_str());
    }
    // An explicit stop finishes the file; a target that cannot be created fails cleanly.
    HSTREAM h = OpenDecoding(tone);
    WString path = TempPath(u"qv_rec_stop.wav");
    HENCODE enc = BASS_Encode_StartPCMFile(h, BASS_UNICODE, path.c_str());
    ASSERT_TRUE(enc);
    ReadFrames(h, kRate / 2);
    EXPECT_TRUE(BASS_Encode_Stop(enc));
    EXPECT_FALSE(BASS_Encode_Stop(enc));
    ReadFrames(h, kRate / 2);
    EXPECT_EQ(DecodeAudioFile(ToUnixPath(path)).Frames(), (size_t)kRate / 2);
    // Without BASS_UNICODE the name is 8-bit text in the ANSI code page.
    WString ansiTarget = TempPath(u"qv_rec_caf\u00e9.wav");
    char ansi[MAX_PATH * 3];
    ASSERT_TRUE(WideCharToMultiByte(CP_ACP, 0, ansiTarget.c_str(), -1, ansi, sizeof ansi, nullptr, nullptr));
    enc = BASS_Encode_StartPCMFile(h, 0, ansi);
    ASSERT_TRUE(enc) << BASS_ErrorGetCode();
    ReadFrames(h, kRate / 4);
    EXPECT_TRUE(BASS_Encode_Stop(enc));
    EXPECT_EQ(DecodeAudioFile(ToUnixPath(ansiTarget)).Frames(), (size_t)kRate / 4);
    DeleteFileW(ansiTarget.c_str());
    WString bad = u"C:\\no such folder\\deeper\\x.mp3";
    EXPECT_EQ(BASS_Encode_MP3_StartFile(h, "--preset cbr 128", BASS_UNICODE | BASS_ENCODE_AUTOFREE, bad.c_str()), 0u);
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_FILEOPEN);
    EXPECT_EQ(BASS_Encode_StartPCMFile(0, BASS_UNICODE, path.c_str()), 0u);
    BASS_StreamFree(h);
    DeleteFileW(path.c_str());
    DeleteFileW(tone.c_str());
}

TEST_F(AudioAddons, MidiStreamsWithAndWithoutFonts)
{
    // 2 s at 120 bpm: C4 on beat 0, G4 on beat 2.
    const unsigned char midi[] = {
        'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0x01, 0xE0, 'M', 'T', 'r', 'k', 0, 0, 0, 27,
        0, 0xC0, 0, 0, 0x90, 60, 100, 0x83, 0x60, 0x80, 60, 64, 0x83, 0x60, 0x90, 67, 100, 0x83, 0x60, 0x80, 67, 64,
        0x83, 0x60, 0xFF, 0x2F, 0};
    WString path = TempPath(u"qv_song.mid");
    {
        EncoderFile f;
        ASSERT_TRUE(f.Create(path.c_str(), true));
        f.Write(midi, sizeof midi);
    }
    const char* env = getenv("QUORVELLINE_SOUNDFONT");
    std::string sf = env && *env ? env : "/usr/share/sounds/sf2/TimGM6mb.sf2";
    WString sfWindows = u"Z:" + Utf8ToWide(sf);
    for (char16_t& ch : sfWindows) if (ch == '/') ch = '\\';
    DWORD flags = BASS_UNICODE | BASS_STREAM_DECODE | BASS_MIDI_SINCINTER | BASS_SAMPLE_FLOAT;

    // No font anywhere: an error, no stream.
    EXPECT_EQ(BASS_MIDI_StreamCreateFile(FALSE, path.c_str(), 0, 0, flags, 0), 0u);
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_CODEC);
    EXPECT_EQ(BASS_MIDI_FontInit(path.c_str(), BASS_UNICODE), 0u);   // not a SoundFont

    HSOUNDFONT font = BASS_MIDI_FontInit(sfWindows.c_str(), BASS_UNICODE);
    ASSERT_TRUE(font) << BASS_ErrorGetCode();
    BASS_MIDI_FONT entry = {font, -1, 0};
    ASSERT_TRUE(BASS_MIDI_StreamSetFonts(0, &entry, 1));
    HSTREAM h = BASS_MIDI_StreamCreateFile(FALSE, path.c_str(), 0, 0, flags, 0);
    ASSERT_TRUE(h) << BASS_ErrorGetCode();
    EXPECT_TRUE(BASS_MIDI_StreamSetFonts(h, &entry, 1));
    EXPECT_NEAR(BASS_ChannelBytes2Seconds(h, BASS_ChannelGetLength(h, BASS_POS_BYTE)), 2.0, 0.001);
    auto all = ReadAll(h);
    EXPECT_EQ(all.size() / 2, 2 * (size_t)kRate);
    EXPECT_GT(Peak(all, 0, kRate / 2), 0.05);
    // A seek lands: from 0.9 s the second note comes after 0.1 s.
    ASSERT_TRUE(BASS_ChannelSetPosition(h, BASS_ChannelSeconds2Bytes(h, 0.9), BASS_POS_BYTE));
    auto rest = ReadAll(h);
    EXPECT_EQ(rest.size() / 2, (size_t)(1.1 * kRate));
    EXPECT_LT(Peak(rest, 0, kRate / 12), 0.02);
    EXPECT_GT(Peak(rest, kRate / 10, kRate / 2), 0.05);
    BASS_StreamFree(h);

    // The generic opener plays MIDI once the MIDI add-on is loaded.
    WString addon = TempPath(u"bassmidi.dll");
    {
        EncoderFile f;
        f.Create(addon.c_str(), true);
        const char text[] = "QUORVELLINE-ADDON bassmidi.dll\n";
        f.Write(text, sizeof text - 1);
    }
    HPLUGIN plugin = BASS_PluginLoad(addon.c_str(), BASS_UNICODE);
    EXPECT_TRUE(plugin) << BASS_ErrorGetCode();
    HSTREAM g = OpenDecoding(path);
    EXPECT_TRUE(g) << BASS_ErrorGetCode();
    if (g) { EXPECT_NEAR(BASS_ChannelBytes2Seconds(g, BASS_ChannelGetLength(g, BASS_POS_BYTE)), 2.0, 0.001); }
    BASS_StreamFree(g);

    // A header and a track chunk full of garbage (once taken for 5.5 hours of
    // silence) is refused by both openers as a file that cannot be played, and is not
    // handed on to the decoder.
    std::string broken = GarbageTrackMidi();
    WString brokenPath = TempPath(u"qv_broken.mid");
    {
        EncoderFile f;
        ASSERT_TRUE(f.Create(brokenPath.c_str(), true));
        f.Write(broken.data(), broken.size());
    }
    EXPECT_EQ(BASS_MIDI_StreamCreateFile(FALSE, brokenPath.c_str(), 0, 0, flags, 0), 0u);
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_FILEFORM);
    EXPECT_EQ(OpenDecoding(brokenPath), 0u);
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_FILEFORM);
    DeleteFileW(brokenPath.c_str());

    EXPECT_TRUE(BASS_MIDI_FontFree(font));
    EXPECT_FALSE(BASS_MIDI_FontFree(font));
    EXPECT_EQ(BASS_MIDI_StreamCreateFile(FALSE, path.c_str(), 0, 0, flags, 0), 0u);   // the default went with it
    DeleteFileW(path.c_str());
    DeleteFileW(addon.c_str());
}
