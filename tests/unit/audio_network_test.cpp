// Network streams of the audio library against a local server: a progressive MP3
// over HTTP, an ICY stream whose title changes, a dead port and a silent server, an
// HTTPS server with an untrusted certificate, and a server too slow for real time.
#include "gtest_win.h"
#define NOMINMAX
#include <windows.h>
#include "platform/audio/core/bass.h"
#include "platform/audio/fx/bass_fx.h"
#include "unit/support/run_folder.h"
#include "unit/support/wait_until.h"
#include <cmath>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>
#include "native_process.h"
#include <signal.h>
#include <stdlib.h>

extern "C" {
#pragma push_macro("_WIN32")
#undef _WIN32
#include <libavformat/avformat.h>
#include "source_path.h"
#pragma pop_macro("_WIN32")
}


namespace {

// The server is started with these titles as its last arguments, and the ICY test expects each of
// them back, in this order, as a StreamTitle meta text.
const char* const kTitles[] = {"Alpha - One", "Beta - Two", "Gamma - Three", "Delta - Four"};
// Matches the four-second tone that SetUpTestSuite makes with sox; tests also divide the file size
// by it to get the bytes served per second.
const double kSeconds = 4.0;   // the served tone: 441 Hz, 44100 Hz stereo MP3

// Every file the tests make (the tone, the port files, the HLS folder, the add-on and the
// certificate) goes under this folder, which TearDownTestSuite deletes with rm -rf.
RunFolder g_tempDir("/tmp/qnet-test-XXXXXX");
std::string TempDir() { return g_tempDir.Path(); }

// The local server (tests/e2e/support/stream_server.py), stopped with the test.
class Server {
public:
    // With `tlsDir`, it serves HTTPS with a self-signed certificate made there.
    Server(const std::string& audio, const std::string& name, const std::string& tlsDir = "")
        : scheme_(tlsDir.empty() ? "http" : "https") {
        std::string script = TestsPath("e2e/support/stream_server.py");
        // Each server gets its own port file, keyed by `name`, so a second server started during
        // the test does not read the main server's port.
        std::string portFile = TempDir() + "/" + name + ".port";
        // A port file left from an earlier run is removed first, so that the wait below only sees
        // the port written by this process.
        remove(portFile.c_str());
        std::vector<std::string> args = {"python3", script, audio, portFile};
        for (const char* t : kTitles) args.push_back(t);
        pid_ = Spawn(args, tlsDir.empty() ? "" : "STREAM_SERVER_TLS_DIR=" + tlsDir);
        // Waits up to 400 × 25 ms = 10 s for the port to appear; if it never does, port_ stays
        // empty and Running() reports false.
        for (int i = 0; i < 400 && port_.empty(); ++i) {
            port_ = ReadAll(portFile);
            if (port_.empty()) Sleep(25);
        }
    }
    // Stopping in the destructor means a Server in an inner scope, such as `gone`, has already
    // exited when that scope ends, so its URL then points at a closed port.
    ~Server() { Stop(); }
    void Stop() {
        if (pid_ <= 0) return;
        kill(pid_, SIGTERM);
        // Reaping the child after SIGTERM makes sure the process has exited before Stop returns,
        // so its port is closed by then.
        waitpid(pid_, nullptr, 0);
        // Clearing pid_ makes a later Stop, including the one in the destructor, return at once.
        pid_ = 0;
    }
    std::string Url(const std::string& path) const { return scheme_ + "://127.0.0.1:" + port_ + path; }
    bool Running() const { return pid_ > 0 && !port_.empty(); }

private:
    std::string scheme_;
    pid_t pid_ = 0;
    std::string port_;
};

// Returns every float sample of a decoding channel; `n` is a byte count, so n / 4 is the number of
// floats added.
std::vector<float> DecodeAll(HSTREAM h) {
    std::vector<float> out;
    float buf[8192];
    DWORD started = GetTickCount();
    for (;;) {
        // sizeof buf is 8192 × 4 = 32768 bytes; BASS_DATA_FLOAT is ORed into that length so the
        // data comes back as floats.
        DWORD n = BASS_ChannelGetData(h, buf, sizeof buf | BASS_DATA_FLOAT);
        // A return of (DWORD)-1 ends the loop; a return of 0 only means no data has arrived yet,
        // so the loop sleeps and tries again.
        if (n == (DWORD)-1) break;
        out.insert(out.end(), buf, buf + n / 4);
        if (n == 0) Sleep(5);   // waiting for the network
        // The 20 s cap turns a stream that never ends into a test failure instead of a hang.
        if (GetTickCount() - started > 20000) { ADD_FAILURE() << "the stream never ended"; break; }
    }
    return out;
}

// Upward zero crossings of the left channel per second, over the middle 80 %.
double ToneFrequency(const std::vector<float>& s) {
    // Example: 4 s gives 176400 frames, counted from frame 17640 to 158760 over 141119 intervals.
    // A 441 Hz tone crosses about 1411 times there, and 1411 × 44100 / 141119 ≈ 440.9 Hz.
    size_t frames = s.size() / 2, crossings = 0;
    size_t from = frames / 10, to = frames * 9 / 10;
    for (size_t i = from + 1; i < to; ++i)
        if (s[(i - 1) * 2] < 0 && s[i * 2] >= 0) ++crossings;
    // Returns 0 when the middle range has no intervals; the rate is fixed at 44100.
    return to > from + 1 ? crossings * 44100.0 / (to - from - 1) : 0;
}

// Copies a run of NUL-terminated strings that ends with an empty string, keeping every terminator,
// so the whole block compares as one std::string. For example, "a\0b\0\0" gives 5 bytes. A null
// pointer gives "(none)".
std::string Block(const char* p) {
    if (!p) return "(none)";
    std::string out;
    while (*p) {
        size_t n = strlen(p);
        out.append(p, n + 1);
        p += n + 1;
    }
    return out + '\0';
}

// Written by sync callbacks and read by the test body; every access takes `lock`.
struct Recorder {
    std::mutex lock;
    std::vector<std::string> texts;
    int count = 0;
};

void CALLBACK RecordMeta(HSYNC, DWORD channel, DWORD, void* user) {
    Recorder* r = static_cast<Recorder*>(user);
    // The META tag is read inside the sync, so each recorded text is the one current when that
    // sync fired.
    const char* meta = BASS_ChannelGetTags(channel, BASS_TAG_META);
    std::lock_guard<std::mutex> hold(r->lock);
    r->texts.push_back(meta ? meta : "(none)");
    ++r->count;
}

void CALLBACK Count(HSYNC, DWORD, DWORD, void* user) {
    Recorder* r = static_cast<Recorder*>(user);
    std::lock_guard<std::mutex> hold(r->lock);
    ++r->count;
}

int Counted(Recorder& r) {
    std::lock_guard<std::mutex> hold(r.lock);
    return r.count;
}

class AudioNetwork : public ::testing::Test {
protected:
    static std::string mp3_;
    static Server* server_;

    static void SetUpTestSuite() {
        // The variable is cleared before BASS_Init so it does not take effect during these tests.
        SetEnvironmentVariableA("QUORVELLINE_AUDIO_DEVICES", nullptr);
        ASSERT_TRUE(BASS_Init(0, 44100, 0, nullptr, nullptr)) << BASS_ErrorGetCode();
        mp3_ = TempDir() + "/tone.mp3";
        // Makes the 4 s, 441 Hz stereo tone at 44100 Hz that kSeconds and the frequency checks
        // rely on.
        ASSERT_EQ(RunNative({"sox", "-n", "-r", "44100", "-c", "2", mp3_, "synth", "4", "sine", "441", "gain", "-6"}), 0);
        // One server is shared by every test in the suite; the tests that need another kind of
        // server start their own.
        server_ = new Server(mp3_, "main");
        ASSERT_TRUE(server_->Running());
    }
    static void TearDownTestSuite() {
        // The server is stopped before BASS_Free and before its folder is deleted.
        delete server_;
        server_ = nullptr;
        BASS_Free();
        if (!TempDir().empty()) RunNative({"rm", "-rf", TempDir()});
    }
};

std::string AudioNetwork::mp3_;
Server* AudioNetwork::server_ = nullptr;

TEST_F(AudioNetwork, ProgressiveFileHasItsLengthDecodesToTheToneSeeksAndSignalsItsDownloadOnce) {
    // The file read straight from disk gives the reference byte length and sample count that the
    // network stream must match.
    HSTREAM local = BASS_StreamCreateFile(FALSE, mp3_.c_str(), 0, 0, BASS_STREAM_DECODE | BASS_SAMPLE_FLOAT);
    ASSERT_NE(local, 0u) << BASS_ErrorGetCode();
    QWORD length = BASS_ChannelGetLength(local, BASS_POS_BYTE);
    size_t localSamples = DecodeAll(local).size();
    BASS_StreamFree(local);

    HSTREAM h = BASS_StreamCreateURL(server_->Url("/file").c_str(), 0,
                                     BASS_STREAM_DECODE | BASS_STREAM_STATUS | BASS_SAMPLE_FLOAT, nullptr, nullptr);
    ASSERT_NE(h, 0u) << BASS_ErrorGetCode();
    Recorder downloads, onceOnly;
    ASSERT_NE(BASS_ChannelSetSync(h, BASS_SYNC_DOWNLOAD, 0, Count, &downloads), 0u);
    // Both syncs must fire exactly once; the second carries BASS_SYNC_ONETIME.
    ASSERT_NE(BASS_ChannelSetSync(h, BASS_SYNC_DOWNLOAD | BASS_SYNC_ONETIME, 0, Count, &onceOnly), 0u);
    BASS_CHANNELINFO info;
    ASSERT_TRUE(BASS_ChannelGetInfo(h, &info));
    EXPECT_EQ(info.freq, 44100u);
    EXPECT_EQ(info.chans, 2u);
    EXPECT_EQ(info.ctype, (DWORD)BASS_CTYPE_STREAM_URL);
    EXPECT_EQ(BASS_ChannelGetLength(h, BASS_POS_BYTE), length);
    EXPECT_NEAR(BASS_ChannelBytes2Seconds(h, length), kSeconds, 0.06);

    std::string size = std::to_string(ReadAll(mp3_).size());
    // 41 is the length of the literal part: "Content-Type: audio/mpeg" (24) plus its NUL, then
    // "Content-Length: " (16). The block ends with the size, its NUL and the final NUL.
    EXPECT_EQ(Block(BASS_ChannelGetTags(h, BASS_TAG_HTTP)),
              std::string("Content-Type: audio/mpeg\0Content-Length: ", 41) + size + std::string("\0\0", 2));
    EXPECT_EQ(BASS_ChannelGetTags(h, BASS_TAG_ICY), nullptr);
    EXPECT_EQ(BASS_ChannelGetTags(h, BASS_TAG_META), nullptr);

    // The same samples as the file read from disk; two seconds in, the tone goes on to the end.
    std::vector<float> all = DecodeAll(h);
    EXPECT_EQ(all.size(), localSamples);
    EXPECT_NEAR(ToneFrequency(all), 441, 3);
    QWORD twoSeconds = BASS_ChannelSeconds2Bytes(h, 2.0);
    ASSERT_TRUE(BASS_ChannelSetPosition(h, twoSeconds, BASS_POS_BYTE)) << BASS_ErrorGetCode();
    std::vector<float> rest = DecodeAll(h);
    // Each float is 4 bytes, so the bytes left equal the whole decoded size minus the seek
    // position. For example, 2 s of stereo float is 2 × 44100 × 2 × 4 = 705600 bytes.
    EXPECT_EQ(rest.size() * 4, localSamples * 4 - twoSeconds);
    EXPECT_NEAR(ToneFrequency(rest), 441, 3);

    // The check waits for the first DOWNLOAD sync and then sleeps, so a duplicate sync would have
    // time to be counted.
    WaitUntil(10000, [&] { return Counted(downloads) != 0; }, 20);
    Sleep(300);   // long enough for a second, wrong DOWNLOAD sync to show
    EXPECT_EQ(Counted(downloads), 1);
    EXPECT_EQ(Counted(onceOnly), 1);
    // Set after the download ended, a DOWNLOAD sync fires at once.
    Recorder late;
    ASSERT_NE(BASS_ChannelSetSync(h, BASS_SYNC_DOWNLOAD, 0, Count, &late), 0u);
    WaitUntil(5000, [&] { return Counted(late) != 0; }, 20);
    EXPECT_EQ(Counted(late), 1);
    EXPECT_TRUE(BASS_StreamFree(h));
}

// A seek into the part of a file that has not arrived yet is refused at once rather
// than waiting for the download; once everything is there it lands.
TEST_F(AudioNetwork, SeekingAProgressiveFileDoesNotWaitForTheDownload) {
    // Bytes of the MP3 per second of sound. The query asks for 1.5 s of sound at first, then a
    // tenth of real time for 2 s.
    double perSecond = ReadAll(mp3_).size() / kSeconds;
    char query[128];
    snprintf(query, sizeof query, "/slow?length=1&head=%d&rate=%d&for=2", (int)(perSecond * 1.5), (int)(perSecond / 10));
    HSTREAM h = BASS_StreamCreateURL(server_->Url(query).c_str(), 0, BASS_STREAM_DECODE | BASS_SAMPLE_FLOAT, nullptr,
                                     nullptr);
    ASSERT_NE(h, 0u) << BASS_ErrorGetCode();
    Recorder downloads;
    ASSERT_NE(BASS_ChannelSetSync(h, BASS_SYNC_DOWNLOAD, 0, Count, &downloads), 0u);
    DWORD started = GetTickCount();
    // 3.5 s lies past the 1.5 s already sent, so this seek must fail with NOTAVAIL instead of
    // blocking.
    EXPECT_FALSE(BASS_ChannelSetPosition(h, BASS_ChannelSeconds2Bytes(h, 3.5), BASS_POS_BYTE));
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_NOTAVAIL);
    EXPECT_LT(GetTickCount() - started, 1000u);   // the download would take two seconds
    // 0.2 s lies in the part already received, so this seek succeeds.
    EXPECT_TRUE(BASS_ChannelSetPosition(h, BASS_ChannelSeconds2Bytes(h, 0.2), BASS_POS_BYTE)) << BASS_ErrorGetCode();
    WaitUntil(5000, [&] { return Counted(downloads) != 0; }, 20);
    EXPECT_EQ(Counted(downloads), 1);
    QWORD target = BASS_ChannelSeconds2Bytes(h, 3.5);
    EXPECT_TRUE(BASS_ChannelSetPosition(h, target, BASS_POS_BYTE)) << BASS_ErrorGetCode();
    EXPECT_EQ(BASS_ChannelGetPosition(h, BASS_POS_BYTE), target);
    std::vector<float> rest = DecodeAll(h);
    // After the 3.5 s seek on a 4 s tone, about 0.5 s of stereo frames remain.
    EXPECT_NEAR(rest.size() / 2 / 44100.0, 0.5, 0.06);
    BASS_StreamFree(h);
}

TEST_F(AudioNetwork, IcyStreamIsLiveAndEachTitleChangeGivesOneMetaSyncAfterItsText) {
    HSTREAM h = BASS_StreamCreateURL(server_->Url("/live?gap=0.3&lead=24576").c_str(), 0,
                                     BASS_STREAM_DECODE | BASS_STREAM_STATUS | BASS_SAMPLE_FLOAT, nullptr, nullptr);
    ASSERT_NE(h, 0u) << BASS_ErrorGetCode();
    Recorder changes, downloads;
    ASSERT_NE(BASS_ChannelSetSync(h, BASS_SYNC_META, 0, RecordMeta, &changes), 0u);
    ASSERT_NE(BASS_ChannelSetSync(h, BASS_SYNC_DOWNLOAD, 0, Count, &downloads), 0u);
    // The title current when the sync was set may never fire a sync, so it is kept here to count
    // it once.
    const char* first = BASS_ChannelGetTags(h, BASS_TAG_META);
    std::string initial = first ? first : "";

    // A live stream has no length, and a seek on it fails.
    EXPECT_EQ(BASS_ChannelGetLength(h, BASS_POS_BYTE), (QWORD)-1);
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_NOTAVAIL);
    EXPECT_FALSE(BASS_ChannelSetPosition(h, 0, BASS_POS_BYTE));
    // 51 bytes: "icy-name: Test Radio" (20 + 1), "icy-genre: Tones" (16 + 1), "icy-br: 128" (11 +
    // 1), then the final NUL.
    const std::string icy("icy-name: Test Radio\0icy-genre: Tones\0icy-br: 128\0\0", 51);
    EXPECT_EQ(Block(BASS_ChannelGetTags(h, BASS_TAG_ICY)), icy);
    // The HTTP block is the 25-byte content type line followed by the same icy lines.
    EXPECT_EQ(Block(BASS_ChannelGetTags(h, BASS_TAG_HTTP)), std::string("Content-Type: audio/mpeg\0", 25) + icy);

    std::vector<float> all = DecodeAll(h);
    EXPECT_NEAR(all.size() / 2 / 44100.0, kSeconds, 0.06);
    EXPECT_NEAR(ToneFrequency(all), 441, 3);
    // Every title's sync has come (the one present when the sync was set may not have
    // come), and a moment more for a late extra one to show.
    const size_t titles = sizeof kTitles / sizeof kTitles[0];
    WaitUntil(5000, [&] {
        std::lock_guard<std::mutex> hold(changes.lock);
        // Waits until the recorded texts, plus the initial title if there is one, cover all four
        // titles.
        return changes.texts.size() + (initial.empty() ? 0 : 1) >= titles;
    });
    Sleep(300);

    std::vector<std::string> seen;
    {
        std::lock_guard<std::mutex> hold(changes.lock);
        seen = changes.texts;
    }
    // The title present when the sync was set counts once, whether its sync came or not.
    if (!initial.empty() && (seen.empty() || seen[0] != initial)) seen.insert(seen.begin(), initial);
    std::vector<std::string> expected;
    for (const char* t : kTitles) expected.push_back(std::string("StreamTitle='") + t + "';");
    EXPECT_EQ(seen, expected);
    // After the stream ends, the current meta text is the last title.
    EXPECT_EQ(std::string(BASS_ChannelGetTags(h, BASS_TAG_META)), expected.back());
    EXPECT_TRUE(BASS_StreamFree(h));
}

TEST_F(AudioNetwork, HlsPlaylistPlaysItsSegmentsWithTheAddOn) {
    std::string folder = TempDir() + "/hls";
    CreateDirectoryA(("Z:" + folder).c_str(), nullptr);
    // ffmpeg copies the MP3 into segments of about 1 s and writes a playlist that lists all of
    // them (-hls_list_size 0).
    ASSERT_EQ(RunNative({"ffmpeg", "-nostdin", "-loglevel", "error", "-y", "-i", mp3_, "-c:a", "copy", "-f", "hls",
                         "-hls_time", "1", "-hls_list_size", "0", "-hls_segment_filename", folder + "/part%d.ts",
                         folder + "/list.m3u8"}),
              0);
    std::string url = server_->Url("/dir/hls/list.m3u8");
    // Without the HLS add-on the format is refused.
    EXPECT_EQ(BASS_StreamCreateURL(url.c_str(), 0, BASS_STREAM_DECODE | BASS_SAMPLE_FLOAT, nullptr, nullptr), 0u);
    // Before the add-on is loaded, the playlist is refused with BASS_ERROR_FILEFORM.
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_FILEFORM);
    std::string addon = TempDir() + "/basshls.dll";
    FILE* f = fopen(addon.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    // The add-on file is written with this one line, then loaded with BASS_PluginLoad.
    fputs("QUORVELLINE-ADDON basshls.dll\n", f);
    fclose(f);
    HPLUGIN plugin = BASS_PluginLoad(addon.c_str(), 0);
    ASSERT_NE(plugin, 0u) << BASS_ErrorGetCode();
    HSTREAM h = BASS_StreamCreateURL(url.c_str(), 0, BASS_STREAM_DECODE | BASS_SAMPLE_FLOAT, nullptr, nullptr);
    ASSERT_NE(h, 0u) << BASS_ErrorGetCode();
    EXPECT_NEAR(BASS_ChannelBytes2Seconds(h, BASS_ChannelGetLength(h, BASS_POS_BYTE)), kSeconds, 0.1);
    std::vector<float> all = DecodeAll(h);
    EXPECT_NEAR(all.size() / 2 / 44100.0, kSeconds, 0.1);
    EXPECT_NEAR(ToneFrequency(all), 441, 3);
    BASS_StreamFree(h);
    // The plugin is freed only after the stream that uses it.
    BASS_PluginFree(plugin);
}

TEST_F(AudioNetwork, DeadPortAndSilentServerFailWithinTheTimeOut) {
    DWORD saved = BASS_GetConfig(BASS_CONFIG_NET_TIMEOUT);
    // With a 1.5 s network timeout the limits below are kept short; the saved value is set back at
    // the end of the test.
    ASSERT_TRUE(BASS_SetConfig(BASS_CONFIG_NET_TIMEOUT, 1500));
    std::string deadUrl;
    {
        Server gone(mp3_, "gone");
        ASSERT_TRUE(gone.Running());
        deadUrl = gone.Url("/file");
    }
    // A closed port must fail with FILEOPEN well inside the timeout. /hang must fail with TIMEOUT
    // no sooner than about 1.4 s and within 4 s; the lower bound leaves room for tick granularity.
    struct Case { std::string url; int error; DWORD atLeast, atMost; } cases[] = {
        {deadUrl, BASS_ERROR_FILEOPEN, 0, 1400},
        {server_->Url("/hang"), BASS_ERROR_TIMEOUT, 1400, 4000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        DWORD started = GetTickCount();
        HSTREAM h = BASS_StreamCreateURL(c.url.c_str(), 0, BASS_STREAM_DECODE | BASS_SAMPLE_FLOAT, nullptr, nullptr);
        DWORD took = GetTickCount() - started;
        EXPECT_EQ(h, 0u);
        EXPECT_EQ(BASS_ErrorGetCode(), c.error);
        EXPECT_GE(took, c.atLeast);
        EXPECT_LE(took, c.atMost);
    }
    BASS_SetConfig(BASS_CONFIG_NET_TIMEOUT, saved);
}

TEST_F(AudioNetwork, HttpsRefusesACertificateThatNoTrustedAuthorityVouchesFor) {
    Server tls(mp3_, "tls", TempDir());
    ASSERT_TRUE(tls.Running());
    std::string url = tls.Url("/file");
    // The server itself answers: FFmpeg reads from it when told not to check.
    AVIOContext* io = nullptr;
    AVDictionary* options = nullptr;
    // Certificate checking is turned off only for this FFmpeg read, which shows the server
    // answers; BASS, with its default checks, must then refuse the same URL with FILEOPEN.
    av_dict_set(&options, "tls_verify", "0", 0);
    ASSERT_GE(avio_open2(&io, url.c_str(), AVIO_FLAG_READ, nullptr, &options), 0);
    av_dict_free(&options);
    unsigned char head[16];
    EXPECT_EQ(avio_read(io, head, sizeof head), (int)sizeof head);
    avio_closep(&io);
    HSTREAM h = BASS_StreamCreateURL(url.c_str(), 0, BASS_STREAM_DECODE | BASS_SAMPLE_FLOAT, nullptr, nullptr);
    EXPECT_EQ(h, 0u);
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_FILEOPEN);
}

TEST_F(AudioNetwork, ServerSlowerThanRealTimeStallsThePlayedStreamUntilItCatchesUp) {
    DWORD savedBuffer = BASS_GetConfig(BASS_CONFIG_NET_BUFFER), savedPrebuf = BASS_GetConfig(BASS_CONFIG_NET_PREBUF);
    // A 1000 ms network buffer, with PREBUF set to 50 % of it, makes the tenth-speed stretch drain
    // the buffer and stall playback.
    BASS_SetConfig(BASS_CONFIG_NET_BUFFER, 1000);
    BASS_SetConfig(BASS_CONFIG_NET_PREBUF, 50);
    // 2.4 s of sound at once, then a tenth of real time for 3.2 s, then the rest.
    double perSecond = ReadAll(mp3_).size() / kSeconds;
    char query[128];
    snprintf(query, sizeof query, "/slow?head=%d&rate=%d&for=3.2", (int)(perSecond * 2.4), (int)(perSecond / 10));
    // Played directly, and through a tempo stream over the decoding stream (as the
    // player does): the tempo stream stalls with its source.
    for (bool tempo : {false, true}) {
        SCOPED_TRACE(tempo ? "tempo stream" : "network stream");
        HSTREAM h = BASS_StreamCreateURL(server_->Url(query).c_str(), 0,
                                         BASS_SAMPLE_FLOAT | (tempo ? BASS_STREAM_DECODE : 0), nullptr, nullptr);
        ASSERT_NE(h, 0u) << BASS_ErrorGetCode();
        if (tempo) {
            // BASS_FX_FREESOURCE frees the decoding network stream together with the tempo stream,
            // so the single BASS_StreamFree below frees both.
            h = BASS_FX_TempoCreate(h, BASS_SAMPLE_FLOAT | BASS_FX_FREESOURCE);
            ASSERT_NE(h, 0u) << BASS_ErrorGetCode();
        }
        ASSERT_TRUE(BASS_ChannelPlay(h, FALSE));
        // It may be stalled for a moment before the first sound.
        Sleep(300);
        std::vector<DWORD> states;   // each change of state
        DWORD started = GetTickCount();
        // Polls every 20 ms for up to 15 s, recording each change of state, until the channel
        // stops.
        while (GetTickCount() - started < 15000) {
            DWORD state = BASS_ChannelIsActive(h);
            if (states.empty() || states.back() != state) states.push_back(state);
            if (state == BASS_ACTIVE_STOPPED) break;
            Sleep(20);
        }
        // A stall before the first sound is startup buffering, not the stall being tested, so it
        // is dropped.
        if (!states.empty() && states[0] == BASS_ACTIVE_STALLED) states.erase(states.begin());   // still starting
        std::vector<DWORD> expected = {BASS_ACTIVE_PLAYING, BASS_ACTIVE_STALLED, BASS_ACTIVE_PLAYING,
                                       BASS_ACTIVE_STOPPED};
        EXPECT_EQ(states, expected);
        BASS_StreamFree(h);
    }
    // The network buffer settings are set back so later tests use the library's values.
    BASS_SetConfig(BASS_CONFIG_NET_BUFFER, savedBuffer);
    BASS_SetConfig(BASS_CONFIG_NET_PREBUF, savedPrebuf);
}

}  // namespace
