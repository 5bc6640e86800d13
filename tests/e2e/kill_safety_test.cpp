// The program killed outright (the process ended at once, as by SIGKILL) while it
// plays, while it saves its settings and while it writes its database: the database
// passes its integrity check, the settings file holds every key the last finished
// save wrote, and the program starts again from what it left.
#include "gtest_win.h"
#include <map>
#include <set>
#include "e2e/support/session.h"
#include "e2e/support/native_db.h"
#include "e2e/support/dialog_controls.h"
#include "native_process.h"
#include <dirent.h>
#include <signal.h>

using namespace e2e;

namespace {

const int kShuffle = 215, kAddBookmark = 800, kSavePreset = 7200, kPresetName = 916;

// The keys of a settings file by section, as the program writes it: UTF-16LE with its
// mark, "[Section]" headers and "Key=value" lines. Empty when the file is not whole
// in that form (no mark, an odd length, no line end at the end).
std::map<std::string, std::map<std::string, std::string>> ReadSettingsFile(const WString& path)
{
    std::map<std::string, std::map<std::string, std::string>> out;
    std::string bytes = ReadFileBytes(path);
    if (bytes.size() < 2 || bytes.compare(0, 2, "\xFF\xFE") != 0 || bytes.size() % 2 != 0) return out;
    WString text(reinterpret_cast<const WCHAR*>(bytes.data() + 2), (bytes.size() - 2) / 2);
    if (text.size() < 2 || text.compare(text.size() - 2, 2, u"\r\n") != 0) return out;
    std::string section;
    for (size_t start = 0, end; (end = text.find(u"\r\n", start)) != WString::npos; start = end + 2) {
        std::string line = U8(text.substr(start, end - start));
        if (!line.empty() && line[0] == '[' && line.back() == ']') {
            section = line.substr(1, line.size() - 2);
            out[section];
        } else if (line.find('=') != std::string::npos) {
            out[section][line.substr(0, line.find('='))] = line.substr(line.find('=') + 1);
        }
    }
    return out;
}

// Every key of `reference` is in `file`; the first one missing otherwise.
std::string MissingKey(const std::map<std::string, std::map<std::string, std::string>>& reference,
                       const std::map<std::string, std::map<std::string, std::string>>& file)
{
    for (const auto& section : reference) {
        auto found = file.find(section.first);
        for (const auto& key : section.second)
            if (found == file.end() || !found->second.count(key.first)) return section.first + "/" + key.first;
    }
    return "";
}

std::string IntegrityCheck(const WString& db)
{
    NativeDb native(db);
    std::vector<std::string> rows = native.Column("PRAGMA integrity_check;");
    return rows.empty() ? "(no answer: " + native.Error() + ")" : rows[0];
}

// The wine prefix a Unix process runs in ("" when it names none).
std::string PrefixOf(const std::string& pid)
{
    std::string environment = ReadAll("/proc/" + pid + "/environ");
    for (size_t start = 0, end; start < environment.size(); start = end + 1) {
        end = environment.find('\0', start);
        if (end == std::string::npos) end = environment.size();
        if (environment.compare(start, 11, "WINEPREFIX=") == 0) return environment.substr(start + 11, end - start - 11);
    }
    return "";
}

// The Unix process of the running copy: the one of this wine prefix whose command line
// names its folder (other test runs on the machine have copies of the same name, each
// in a prefix of its own).
pid_t UnixProcessOf(const PortableCopy& copy)
{
    std::string folder = U8(copy.Dir().substr(copy.Dir().find_last_of(u'\\') + 1));
    std::string prefix = PrefixOf("self");
    pid_t found = 0;
    DIR* proc = opendir("/proc");
    while (dirent* entry = proc ? readdir(proc) : nullptr) {
        pid_t pid = static_cast<pid_t>(atoi(entry->d_name));
        if (pid <= 0 || pid == getpid()) continue;
        std::string cmdline = ReadAll("/proc/" + std::string(entry->d_name) + "/cmdline");
        if (cmdline.find(folder) != std::string::npos && cmdline.find("Quorvelline.exe") != std::string::npos &&
            PrefixOf(entry->d_name) == prefix)
            found = pid;
    }
    if (proc) closedir(proc);
    return found;
}

// Ends the program with SIGKILL: nothing of its own runs, not even the exit code of
// the C run time (TerminateProcess under wine would let its threads end themselves).
void Kill(PlaybackSession& s)
{
    ASSERT_TRUE(IsRunning(*s.app));
    pid_t pid = UnixProcessOf(s.copy);
    ASSERT_GT(pid, 0) << "the program's process was not found";
    ASSERT_EQ(kill(pid, SIGKILL), 0);
    ASSERT_EQ(WaitForSingleObject(s.app->process, 10000), WAIT_OBJECT_0);
    s.app.reset();
}

// Starts it again and closes it: it must come up with a window and end with 0.
void ExpectRestart(PlaybackSession& s, const std::string& after)
{
    s.Start({}, "4");
    ASSERT_NE(s.Window(), nullptr) << after << ": " << s.State();
    DismissDialogs(s.app->pid);
    Close(s.Window());
    EXPECT_EQ(WaitForExit(*s.app), 0) << after;
    s.app.reset();
}

}  // namespace

TEST(KillSafety, KilledWhilePlayingAndWritingBookmarksTheDatabaseStaysWholeAndTheProgramStartsAgain)
{
    PlaybackSession s("killdb");
    WString tone = s.copy.Path("tone.wav");
    ASSERT_TRUE(heard::WriteSweep(tone, 60, heard::kTracks[0].base, 0));
    s.copy.WriteIni("Playback", "RememberPosMinutes", "1");
    WString db = s.copy.Path("Quorvelline.db");
    int64_t kept = 0;
    for (int round = 0; round < 4; ++round) {
        s.Start({tone}, "1");
        ASSERT_NE(s.Window(), nullptr) << s.State();
        ASSERT_TRUE(WaitUntil(10000, [&] { return s.Now() > heard::kRate / 2; })) << "nothing played";
        // A stream of bookmark writes, killed somewhere inside it (round 0: while it
        // only plays).
        if (round > 0)
            for (int i = 0; i < 300; ++i) PostCommand(s.Window(), kAddBookmark);
        Sleep(round == 0 ? 300 : 40 * round);
        Kill(s);
        ASSERT_EQ(IntegrityCheck(db), "ok") << "round " << round;
        NativeDb native(db);
        EXPECT_EQ(native.Row("PRAGMA journal_mode;"), std::vector<std::string>{"wal"});
        int64_t now = native.Int("SELECT COUNT(*) FROM bookmarks;");
        EXPECT_GE(now, kept) << "round " << round << ": bookmarks written before were lost";
        kept = now;
    }
    EXPECT_GT(kept, 0) << "no bookmark was written before the kills";
    ExpectRestart(s, "the kills");
    EXPECT_EQ(IntegrityCheck(db), "ok");
    EXPECT_GE(NativeDb(db).Int("SELECT COUNT(*) FROM bookmarks;"), kept);
}

TEST(KillSafety, KilledDuringSettingsSavesTheFileHoldsEveryKeyOfTheLastFinishedSave)
{
    PlaybackSession s("killini");
    // A long saved playlist makes every save long: the whole file is written each time.
    const int kTracks = 20000;
    {
        std::string text = "[State]\r\nTrackCount=" + std::to_string(kTracks) + "\r\n[Playlist]\r\n";
        for (int i = 0; i < kTracks; ++i)
            text += "Track" + std::to_string(i) + "=C:\\Music\\Some artist\\Some album\\" + std::to_string(i) +
                    " - a song with a long enough name.mp3\r\n";
        WString wide = W(text);
        std::string bytes("\xFF\xFE", 2);
        bytes.append(reinterpret_cast<const char*>(wide.data()), wide.size() * 2);
        HANDLE f = CreateFileW(s.copy.IniPath().c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        DWORD written = 0;
        WriteFile(f, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
        CloseHandle(f);
    }
    // One finished save: what every later file must hold at least.
    s.Start({}, "4");
    ASSERT_NE(s.Window(), nullptr) << s.State();
    PostCommand(s.Window(), kShuffle);
    ASSERT_TRUE(WaitUntil(10000, [&] { return ReadSettingsFile(s.copy.IniPath())["Playback"]["Shuffle"] == "1"; }));
    Kill(s);
    auto reference = ReadSettingsFile(s.copy.IniPath());
    ASSERT_EQ(reference["Playlist"].size(), static_cast<size_t>(kTracks));
    ASSERT_GT(reference["Playback"].size(), 10u);

    size_t presetKeys = 0;   // the keys of a preset's section
    for (int round = 0; round < 10; ++round) {
        s.Start({}, "4");
        ASSERT_NE(s.Window(), nullptr) << "round " << round << ": " << s.State();
        if (round % 2 == 0) {
            // Saves one after the other, killed at a different point of one in each round.
            for (int i = 0; i < 20; ++i) PostCommand(s.Window(), kShuffle);
            Sleep(60 + 37 * round);
        } else {
            // An effect preset saved, killed while it is written.
            PostCommand(s.Window(), kSavePreset);
            HWND dialog = WaitForDialog(s.app->pid, "Save Effect Preset");
            ASSERT_NE(dialog, nullptr) << "round " << round;
            SetControlText(dialog, kPresetName, "Preset " + std::to_string(round));
            PressOk(dialog);
            Sleep(8 * (round / 2));   // from at once to about when the write ends
        }
        Kill(s);
        auto file = ReadSettingsFile(s.copy.IniPath());
        ASSERT_FALSE(file.empty()) << "round " << round << ": the settings file is not whole";
        EXPECT_EQ(MissingKey(reference, file), "") << "round " << round;
        EXPECT_EQ(file["Playlist"].size(), static_cast<size_t>(kTracks)) << "round " << round;
        EXPECT_TRUE(file["Playback"]["Shuffle"] == "0" || file["Playback"]["Shuffle"] == "1");
        if (round % 2 == 1) {
            // A preset is in the file whole and listed, or not at all; once its save was
            // announced it must be there, and stays in every later file.
            std::string name = "Preset " + std::to_string(round), section = "Preset_" + name;
            bool announced = false;
            for (const std::string& text : SpokenTexts(s.speech)) announced = announced || text == "Saved preset " + name;
            bool listed = false;
            for (const auto& key : file["Presets"]) listed = listed || key.second == name;
            if (file.count(section)) {
                if (presetKeys == 0) presetKeys = file[section].size();
                EXPECT_GT(presetKeys, 40u);
                EXPECT_EQ(file[section].size(), presetKeys) << "round " << round << ": a preset written in part";
                EXPECT_TRUE(listed) << "round " << round;
                reference[section] = file[section];
            } else {
                EXPECT_FALSE(announced) << "round " << round << ": announced as saved, but not in the file";
                EXPECT_FALSE(listed) << "round " << round;
            }
        }
    }
    // A normal exit writes the playback state, here none: only the playlist goes.
    ExpectRestart(s, "the kills");
    reference.erase("Playlist");
    EXPECT_EQ(MissingKey(reference, ReadSettingsFile(s.copy.IniPath())), "");
}
