// Recording in the real program: R starts and stops it, and the file, decoded back
// with FFmpeg, holds the tone the device heard with its pitch but without the
// player's volume, in each of the four formats; the WAV fall-back after the warning
// box; a recording that ends with its stream; the status bar while it runs.
#include "gtest_win.h"
#include "e2e/support/session.h"
#include "e2e/support/status_bar_reader.h"
#include "native_process.h"
#include <shlobj.h>
#include <ctime>

using namespace e2e;

namespace {

const Keystroke kRecord{'R', false, false, 820}, kNext{'B', false, false, 204};

std::vector<std::string> FilesIn(const WString& folder)
{
    std::vector<std::string> names;
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW((folder + u"\\*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return names;
    do {
        if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) names.push_back(U8(found.cFileName));
    } while (FindNextFileW(search, &found));
    FindClose(search);
    std::sort(names.begin(), names.end());
    return names;
}

std::string ThisYear()
{
    time_t now = time(nullptr);
    struct tm t;
    localtime_r(&now, &t);
    return std::to_string(t.tm_year + 1900);
}

// The recording decoded by FFmpeg into a mono 44100 Hz WAV beside it.
wav::Audio Decode(const PortableCopy& copy, const WString& file)
{
    WString out = copy.Path("decoded.wav");
    DeleteFileW(out.c_str());
    EXPECT_EQ(RunNative({"ffmpeg", "-v", "error", "-y", "-i", UnixPath(file), "-ac", "1", "-ar", "44100", "-c:a",
                         "pcm_s16le", UnixPath(out)}),
              0);
    return wav::Read(out);
}

// A recording program: the tone at 440 Hz with the pitch raised an octave, the
// volume at 50 %, recording into rec\ as "take {year}".
struct Recorder {
    explicit Recorder(const std::string& name, int format) : s(name), folder(s.copy.MakeFolder("rec"))
    {
        s.copy.WriteIni("Recording", "Path", U8(folder));
        s.copy.WriteIni("Recording", "Format", std::to_string(format));
        s.copy.WriteIni("Recording", "Template", "take {year}");
        s.copy.WriteIni("Recording", "Bitrate", "192");
        s.copy.WriteIni("Playback", "Volume", "50");
        s.copy.WriteIni("Playback", "Pitch", "12");
        tone = s.copy.Path("tone.wav");
        EXPECT_TRUE(wav::WriteTone(tone, 60, 440, 0.5));
    }
    void Start(const std::vector<WString>& items) { s.Start(items, "4"); }
    // Waits until the device has played `seconds` more.
    void Play(double seconds)
    {
        size_t until = s.Now() + static_cast<size_t>(seconds * heard::kRate);
        WaitUntil(20000, [&] { return s.Now() >= until; });
    }
    PlaybackSession s;
    WString folder, tone;
};

TEST(Recording, EachFormatHoldsTheToneWithItsPitchWithoutThePlayersVolume)
{
    struct Case {
        int format;
        const char* extension;
        const char* magic;
    } cases[] = {{0, ".wav", "RIFF"}, {1, ".mp3", "\xFF\xFB"}, {2, ".ogg", "OggS"}, {3, ".flac", "fLaC"}};
    for (const Case& c : cases) {
        Recorder r(std::string("rec") + c.extension, c.format);
        r.Start({r.tone});
        ASSERT_NE(r.s.Window(), nullptr) << r.s.State();
        r.Play(0.5);
        EXPECT_EQ(r.s.Press(kRecord, 1), Texts{"Recording started"}) << c.extension;
        size_t from = r.s.Now();
        r.Play(2.5);
        // The status bar while recording: the time, the unscaled volume and the marker.
        std::string state = StatusBarPart(r.s.Window(), 2);
        EXPECT_EQ(state.substr(0, 10), "Playing | ") << state;
        EXPECT_EQ(state.substr(state.size() - 6), " | REC") << state;
        EXPECT_EQ(StatusBarPart(r.s.Window(), 1), "Vol: 50%");
        EXPECT_EQ(StatusBarPart(r.s.Window(), 0).substr(4), " / 1:00");
        WCHAR title[256] = {0};
        GetWindowTextW(r.s.Window(), title, 256);
        EXPECT_EQ(U8(title), "Quorvelline - tone.wav");   // no title tag: the file name
        EXPECT_EQ(r.s.Press(kRecord, 1), Texts{"Recording stopped"}) << c.extension;
        WaitUntil(3000, [&] { return StatusBarPart(r.s.Window(), 2).find("REC") == std::string::npos; });
        EXPECT_EQ(StatusBarPart(r.s.Window(), 2).find("REC"), std::string::npos);

        std::string expected = "take " + ThisYear() + c.extension;
        ASSERT_EQ(FilesIn(r.folder), std::vector<std::string>{expected}) << c.extension;
        WString file = r.folder + u"\\" + W(expected);
        EXPECT_EQ(ReadFileBytes(file).substr(0, strlen(c.magic)), c.magic) << c.extension;
        wav::Audio rec = Decode(r.s.copy, file);
        ASSERT_GT(rec.Frames(), static_cast<size_t>(2 * heard::kRate)) << c.extension;
        size_t mid = rec.Frames() / 2;
        EXPECT_NEAR(heard::Frequency(rec, mid, heard::kRate / 2), 880, 10) << c.extension;
        double recorded = heard::Level(rec, mid, heard::kRate / 2);
        EXPECT_NEAR(recorded, 0.5 / std::sqrt(2.0), 0.04) << c.extension;   // the item's own level
        // The device heard the same tone at the player's volume.
        heard::Heard heardThen = r.s.After(from);
        EXPECT_NEAR(heard::Frequency(r.s.Played(from + heard::kRate), from + heard::kSettle, heard::kWindow), 880, 10);
        EXPECT_LT(heardThen.level, 0.7 * recorded) << c.extension;
        EXPECT_GT(heardThen.level, 0.05) << c.extension;
        EXPECT_TRUE(DismissDialogs(r.s.app->pid).empty()) << c.extension;
    }
}

TEST(Recording, WithoutTheMp3EncoderItWarnsAndRecordsARealWavFile)
{
    Recorder r("rec_fallback", 1);
    ASSERT_TRUE(DeleteFileW(r.s.copy.Path("lib\\bassenc_mp3.dll").c_str()));
    r.Start({r.tone});
    ASSERT_NE(r.s.Window(), nullptr) << r.s.State();
    r.Play(0.5);
    r.s.Key(kRecord);
    std::vector<std::string> boxes = WaitAndDismissDialog(r.s.app->pid, 10000);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], "Quorvelline|MP3 encoding failed.\nFalling back to WAV format.");
    EXPECT_EQ(r.s.Said(1), Texts{"Recording started"});
    r.Play(2);
    EXPECT_EQ(r.s.Press(kRecord, 1), Texts{"Recording stopped"});
    // WAV data under a ".wav" name, never a ".mp3" name.
    std::string expected = "take " + ThisYear() + ".wav";
    ASSERT_EQ(FilesIn(r.folder), std::vector<std::string>{expected});
    WString file = r.folder + u"\\" + W(expected);
    EXPECT_EQ(ReadFileBytes(file).substr(0, 4), "RIFF");
    wav::Audio rec = Decode(r.s.copy, file);
    ASSERT_GT(rec.Frames(), static_cast<size_t>(heard::kRate));
    EXPECT_NEAR(heard::Frequency(rec, rec.Frames() / 2, heard::kRate / 4), 880, 10);
}

TEST(Recording, ARecordingEndedWithItsStreamIsForgotten)
{
    Recorder r("rec_autoend", 0);
    r.s.copy.WriteIni("Recording", "Template", "%H%M%S {Year}");
    WString second = r.s.copy.Path("second.wav");
    ASSERT_TRUE(wav::WriteTone(second, 60, 300, 0.5));
    r.Start({r.tone, second});
    ASSERT_NE(r.s.Window(), nullptr) << r.s.State();
    r.Play(0.5);
    EXPECT_EQ(r.s.Press(kRecord, 1), Texts{"Recording started"});
    r.Play(1.2);
    // The next item frees the recorded stream, and the recording with it.
    r.s.Key(kNext);
    EXPECT_TRUE(WaitUntil(3000, [&] {
        std::string state = StatusBarPart(r.s.Window(), 2);
        return state.find("Playing") == 0 && state.find("REC") == std::string::npos;
    })) << StatusBarPart(r.s.Window(), 2);
    ASSERT_EQ(FilesIn(r.folder).size(), 1u);
    Sleep(1100);   // the next name is a second later
    // The next R starts a new recording, of the new item.
    EXPECT_EQ(r.s.PressUntil(kRecord, "Recording started"), Texts{"Recording started"});
    r.Play(1.2);
    EXPECT_EQ(r.s.Press(kRecord, 1), Texts{"Recording stopped"});
    std::vector<std::string> files = FilesIn(r.folder);
    ASSERT_EQ(files.size(), 2u);
    for (const std::string& f : files) EXPECT_EQ(f.substr(6), " {Year}.wav") << f;   // a capitalised token stays
    wav::Audio first = Decode(r.s.copy, r.folder + u"\\" + W(files[0]));
    wav::Audio next = Decode(r.s.copy, r.folder + u"\\" + W(files[1]));
    EXPECT_NEAR(heard::Frequency(first, first.Frames() / 2, heard::kRate / 4), 880, 10);
    EXPECT_NEAR(heard::Frequency(next, next.Frames() / 2, heard::kRate / 4), 600, 10);
}

TEST(Recording, AnEmptyPathRecordsIntoTheMusicFolder)
{
    Recorder r("rec_music", 0);
    r.s.copy.WriteIni("Recording", "Path", "");
    std::string name = "qv-test-" + std::to_string(GetCurrentProcessId()) + "-{year}";
    r.s.copy.WriteIni("Recording", "Template", name);
    WCHAR music[MAX_PATH] = {0};
    ASSERT_TRUE(SUCCEEDED(SHGetFolderPathW(nullptr, CSIDL_MYMUSIC, nullptr, 0, music)));
    WString file = WString(music) + u"\\" + W(name.substr(0, name.size() - 6) + ThisYear() + ".wav");
    DeleteFileW(file.c_str());
    r.Start({r.tone});
    ASSERT_NE(r.s.Window(), nullptr) << r.s.State();
    r.Play(0.5);
    EXPECT_EQ(r.s.Press(kRecord, 1), Texts{"Recording started"});
    r.Play(1);
    EXPECT_EQ(r.s.Press(kRecord, 1), Texts{"Recording stopped"});
    EXPECT_EQ(ReadFileBytes(file).substr(0, 4), "RIFF") << U8(file);
    EXPECT_TRUE(FilesIn(r.folder).empty());
    DeleteFileW(file.c_str());
}

TEST(Recording, NothingLoadedIsNothingToRecord)
{
    Recorder r("rec_nothing", 0);
    r.Start({});
    ASSERT_NE(r.s.Window(), nullptr) << r.s.State();
    EXPECT_EQ(r.s.Press(kRecord, 1), Texts{"Nothing to record"});
    EXPECT_TRUE(FilesIn(r.folder).empty());
    EXPECT_EQ(StatusBarPart(r.s.Window(), 0), "--:-- / --:--");
    EXPECT_EQ(StatusBarPart(r.s.Window(), 1), "Vol: 50%");
    EXPECT_EQ(StatusBarPart(r.s.Window(), 2), "");
    WCHAR title[256] = {0};
    GetWindowTextW(r.s.Window(), title, 256);
    EXPECT_EQ(U8(title), "Quorvelline");
}

}  // namespace
