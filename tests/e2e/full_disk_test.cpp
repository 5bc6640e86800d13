// The program on a full disk (a small tmpfs mounted for the test, filled up): a settings
// save leaves the old file byte for byte and says once why it could not save, and a
// recording that cannot start says the disk is full and leaves no empty file.
#include "gtest_win.h"
#include "wav_files.h"
#include "e2e/support/session.h"
#include "e2e/support/small_disk.h"
#include "e2e/support/status_bar_reader.h"
#include <shlobj.h>

using namespace e2e;

namespace {

const int kShuffle = 215, kSpeakSeekStep = 250;
const Keystroke kRecord{'R', false, false, 820};
const char kNoSpace[] = "Disk full";   // the system's words for ERROR_DISK_FULL here

int Count(const Texts& texts, const std::string& text) { return static_cast<int>(std::count(texts.begin(), texts.end(), text)); }

std::string Utf16File(const std::string& ascii)
{
    std::string out("\xFF\xFE", 2);
    for (char c : ascii) {
        out += c;
        out += '\0';
    }
    return out;
}

// The file as it is against what it should be, in short: the sizes, and the text
// (as ASCII) from the first place they differ.
std::string Changed(const std::string& now, const std::string& was)
{
    size_t at = 0;
    while (at < now.size() && at < was.size() && now[at] == was[at]) ++at;
    std::string text;
    for (size_t i = at; i < now.size() && text.size() < 200; ++i)
        if (now[i]) text += now[i] == '\r' || now[i] == '\n' ? ' ' : now[i];
    return "the file has " + std::to_string(now.size()) + " bytes, was " + std::to_string(was.size()) +
           "; from byte " + std::to_string(at) + ": " + text + "\n";
}

std::string Joined(const Texts& texts)
{
    std::string out;
    for (const std::string& t : texts) out += (out.empty() ? "" : " | ") + t;
    return "said: " + out;
}

}  // namespace

TEST(FullDisk, ASettingsSaveLeavesTheOldFileWholeAndSaysWhyOnce)
{
    WCHAR roaming[MAX_PATH] = {0};
    ASSERT_TRUE(SUCCEEDED(SHGetFolderPathW(nullptr, CSIDL_APPDATA, nullptr, 0, roaming)));
    WString folder = WString(roaming) + u"\\Quorvelline", ini = folder + u"\\Quorvelline.ini";
    SmallDisk disk(folder, "1m");
    if (!disk.Mounted()) GTEST_SKIP() << disk.Why();
    // A file of several pages, so that a rewrite in place would keep a part of it.
    std::string text = "[Playback]\r\nShuffle=0\r\n[Playlist]\r\n";
    for (int i = 0; i < 200; ++i) text += "Track" + std::to_string(i) + "=Z:\\music\\album\\track number " + std::to_string(i) + ".mp3\r\n";
    std::string old = Utf16File(text);
    {
        PlaybackSession s("full-settings");
        s.copy.MakeFile("installed.txt");
        HANDLE f = CreateFileW(ini.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        DWORD written = 0;
        ASSERT_TRUE(WriteFile(f, old.data(), static_cast<DWORD>(old.size()), &written, nullptr));
        CloseHandle(f);
        s.Start({}, "2");
        ASSERT_TRUE(s.Window()) << s.State();
        // The window is found while it is still being made, and the database made then
        // takes and gives back room on this disk: the disk is filled once it is made
        // (a command it answers comes after that).
        PostCommand(s.Window(), kSpeakSeekStep);
        ASSERT_FALSE(s.Said(1).empty());
        ASSERT_TRUE(disk.Fill()) << disk.Usage();
        const std::string saidWhy = std::string("The settings could not be saved: ") + kNoSpace;
        PostCommand(s.Window(), kShuffle);
        Texts said = s.SaidUntil(2, saidWhy);
        EXPECT_EQ(Count(said, "Shuffle on"), 1);
        EXPECT_EQ(Count(said, saidWhy), 1) << Joined(said) << "\n" << disk.Usage();
        EXPECT_TRUE(ReadFileBytes(ini) == old) << Changed(ReadFileBytes(ini), old) << disk.Usage();
        // Said once: the next failed save is not said again.
        PostCommand(s.Window(), kShuffle);
        said = s.SaidUntil(1, "Shuffle off");
        EXPECT_EQ(Count(said, saidWhy), 0);
        // The saves at exit fail too and leave the file as it was. Without the playlist
        // the file would take a page: the disk is still full to the last one.
        ASSERT_TRUE(disk.Fill()) << disk.Usage();
        Close(s.Window());
        EXPECT_EQ(WaitForExit(*s.app), 0);
        s.app.reset();
        EXPECT_TRUE(ReadFileBytes(ini) == old) << Changed(ReadFileBytes(ini), old) << disk.Usage();
    }
    // With room again the file is saved.
    disk.Free();
    PlaybackSession s("full-settings-free");
    s.copy.MakeFile("installed.txt");
    s.Start({}, "2");
    ASSERT_TRUE(s.Window()) << s.State();
    PostCommand(s.Window(), kShuffle);
    EXPECT_EQ(s.LastSaid("Shuffle on"), "Shuffle on");
    EXPECT_TRUE(WaitUntil(5000, [&] { return ReadFileBytes(ini) != old; }));
}

TEST(FullDisk, ARecordingThatCannotStartSaysTheDiskIsFullAndLeavesNoFile)
{
    PlaybackSession s("full-record");
    WString folder = s.copy.MakeFolder("rec");
    SmallDisk disk(folder, "256k");
    if (!disk.Mounted()) GTEST_SKIP() << disk.Why();
    s.copy.WriteIni("Recording", "Path", U8(folder));
    s.copy.WriteIni("Recording", "Format", "0");
    WString tone = s.copy.Path("tone.wav");
    ASSERT_TRUE(wav::WriteTone(tone, 60, 440, 0.5));
    s.Start({tone}, "1");
    ASSERT_TRUE(s.Window()) << s.State();
    ASSERT_TRUE(disk.Fill()) << disk.Usage();
    s.Key(kRecord);
    std::vector<std::string> boxes = WaitAndDismissDialog(s.app->pid, 15000);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], "Quorvelline|Failed to start recording: the disk is full.");
    // Nothing but the filler is left in the folder.
    WIN32_FIND_DATAW found;
    std::vector<std::string> names;
    HANDLE search = FindFirstFileW((folder + u"\\*").c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            std::string name = U8(found.cFileName);
            if (name != "." && name != "..") names.push_back(name);
        } while (FindNextFileW(search, &found));
        FindClose(search);
    }
    EXPECT_EQ(names, std::vector<std::string>{"filler"});
    disk.Free();
}

// A disk that fills while recording: the first failed write is said, the recording
// stops (the marker goes), and the file left holds whole blocks that its header
// accounts for: a WAV whose sizes match the file, a FLAC whose length is that of its
// frames, an MP3 that decodes to its end without an error.
TEST(FullDisk, ARecordingOnADiskThatFillsIsStoppedAndSaidAndItsFileIsWhole)
{
    struct Case {
        int format;
        const char* extension;
    } cases[] = {{0, ".wav"}, {3, ".flac"}, {1, ".mp3"}};
    for (const Case& c : cases) {
        PlaybackSession s(std::string("full-midway") + c.extension);
        WString folder = s.copy.MakeFolder("rec");
        SmallDisk disk(folder, "1m");
        if (!disk.Mounted()) GTEST_SKIP() << disk.Why();
        s.copy.WriteIni("Recording", "Path", U8(folder));
        s.copy.WriteIni("Recording", "Format", std::to_string(c.format));
        s.copy.WriteIni("Recording", "Template", "take");
        // Noise, which FLAC cannot make much smaller.
        WString noise = s.copy.Path("noise.wav");
        ASSERT_EQ(RunNative({"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", "anoisesrc=d=60:a=0.5:c=white", "-ac",
                             "2", "-ar", "44100", "-c:a", "pcm_s16le", UnixPath(noise)}),
                  0);
        s.Start({noise}, "4");
        ASSERT_TRUE(s.Window()) << s.State();
        EXPECT_EQ(s.Press(kRecord, 1), Texts{"Recording started"}) << c.extension;
        EXPECT_TRUE(WaitForSpeech(s.speech, "Recording stopped: the disk is full.", 60000))
            << c.extension << ": " << s.LastSaid("Recording") << ", "
            << ReadFileBytes(folder + u"\\take" + W(c.extension)).size() << " bytes";
        EXPECT_TRUE(WaitUntil(3000, [&] { return StatusBarPart(s.Window(), 2).find("REC") == std::string::npos; }))
            << StatusBarPart(s.Window(), 2);
        EXPECT_TRUE(DismissDialogs(s.app->pid).empty()) << c.extension;

        WString file = folder + u"\\take" + W(c.extension);
        std::string bytes = ReadFileBytes(file);
        ASSERT_GT(bytes.size(), 100000u) << c.extension;
        auto le32 = [&](size_t at) {
            return static_cast<uint32_t>(static_cast<unsigned char>(bytes[at])) |
                   static_cast<uint32_t>(static_cast<unsigned char>(bytes[at + 1])) << 8 |
                   static_cast<uint32_t>(static_cast<unsigned char>(bytes[at + 2])) << 16 |
                   static_cast<uint32_t>(static_cast<unsigned char>(bytes[at + 3])) << 24;
        };
        WString decoded = s.copy.Path("decoded.wav");
        EXPECT_EQ(RunNative({"ffmpeg", "-v", "error", "-xerror", "-y", "-i", UnixPath(file), "-c:a", "pcm_s16le",
                             UnixPath(decoded)}),
                  0)
            << c.extension << " does not decode to its end";
        wav::Audio back = wav::Read(decoded);
        EXPECT_GT(back.Frames(), static_cast<size_t>(heard::kRate)) << c.extension;
        if (c.format == 0) {
            EXPECT_EQ(le32(4), bytes.size() - 8);
            EXPECT_EQ(le32(40), bytes.size() - 44);
            EXPECT_EQ((bytes.size() - 44) % 4, 0u);
        }
        if (c.format == 3) {
            // The stream information's length (36 bits from its byte 13).
            uint64_t total = 0;
            for (size_t i = 21; i < 26; ++i) total = total << 8 | static_cast<unsigned char>(bytes[i]);
            total &= 0xFFFFFFFFFull;
            EXPECT_EQ(total, back.Frames()) << "the length the header gives against the frames decoded";
        }
    }
}
