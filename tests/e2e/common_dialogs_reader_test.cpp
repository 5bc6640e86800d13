// The system's common dialogs and controls read by ear, with real keys (SendInput) and
// only the READ lines: the Open dialog (the file-name field named and echoing typed and
// deleted characters, the file list item by item, a change of folder), a Save dialog,
// the folder picker (its tree's items, expanded and collapsed, and the folder chosen
// arriving in Options and in the playlist), the scheduler's date picker (read as a date,
// a field reached and changed), typing over a selection, the update failure box shown
// from its own thread, lists with nothing selected, and the focus read again after a menu.
#include "gtest_win.h"
#include "e2e/support/heard.h"
#include "e2e/support/native_db.h"
#include "e2e/support/reader_session.h"
#include <shlobj.h>
#include <time.h>
#include "resources/options_ids.h"
#include "resources/resource.h"
#include "radio_server.h"
#include "update_fixtures.h"

using namespace e2e;

namespace {

const int kOptions = 103, kPlaylistManager = 111, kScheduler = 108, kJumpToTime = 217, kCheckForUpdates = 112,
          kOpenUrl = 104;
const int kSchedulerAdd = 872, kTabs = 501;

class CommonDialogs : public ReaderSession {
protected:
    // Letters typed one by one (lower case), each echoed.
    void TypeEchoed(const std::string& letters)
    {
        for (char c : letters) {
            WORD key = static_cast<WORD>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
            EXPECT_EQ(Joined(Press(key)), std::string(1, c)) << "typing " << letters;
        }
    }
    // Readings from `from` on, after a pause in which more may come.
    std::string ReadSince(size_t from, const std::string& text, DWORD timeoutMs = 5000)
    {
        WaitRead(from, text, timeoutMs);
        Sleep(200);
        return Joined(ReadTexts(speech, from));
    }
    // Tab (or Shift+Tab) until the dialog's focus is control `id`.
    bool TabTo(HWND dialog, int id, bool back = false)
    {
        HWND target = GetDlgItem(dialog, id);
        for (int i = 0; i < 40 && FocusOf(dialog) != target; ++i) {
            HWND before = FocusOf(dialog);
            PressKey(VK_TAB, false, back);
            WaitUntil(2000, [&] { return FocusOf(dialog) != before; });
        }
        Sleep(150);
        return FocusOf(dialog) == target;
    }
    // Alt+H opens the Help menu (read as it opens) and two Escapes leave the menus: the
    // keyboard is on the main window.
    bool HelpMenuOpensByKeys()
    {
        size_t from = Seen();
        PressKey('H', false, false, true);
        std::string read = Joined(WaitRead(from, "Help"));
        EXPECT_NE(read.find("Help"), std::string::npos) << read;
        from = Seen();
        PressKey(VK_ESCAPE);
        PressKey(VK_ESCAPE);
        return read.find("Help") != std::string::npos &&
               Joined(WaitRead(from, "leaving menu")).find("leaving menu") != std::string::npos;
    }
    // A folder of the copy with one subfolder and two sound files, by name.
    void MakeMusicFolder()
    {
        copy.MakeFolder("music");
        copy.MakeFolder("music\\Alpha");
        ASSERT_TRUE(heard::WriteSweep(copy.Path("music\\one.wav"), 2, heard::kTracks[0].base, heard::kSlope));
        ASSERT_TRUE(heard::WriteSweep(copy.Path("music\\two.wav"), 2, heard::kTracks[1].base, heard::kSlope));
        ASSERT_TRUE(heard::WriteSweep(copy.Path("music\\Alpha\\inner.wav"), 2, heard::kTracks[2].base, heard::kSlope));
    }
    bool Spoke(const std::string& part)
    {
        return WaitUntil(5000, [&] {
            for (const std::string& s : SpokenTexts(speech))
                if (s.find(part) != std::string::npos) return true;
            return false;
        });
    }
};

// A release newer than any build, its one archive at `assetUrl` under a digest that
// nothing matches: its download always fails.
void ServeNewerRelease(RadioServer& server, const std::string& assetUrl)
{
    server.Route("/repos/tallowquince/Quorvelline/releases",
                 FixtureList({FixtureRelease("v99.0.0", "", {{"q-win64.zip", assetUrl, "sha256:" + std::string(64, '0')}})}));
}

std::string TitleOf(HWND window)
{
    WCHAR text[512] = {0};
    GetWindowTextW(window, text, 511);
    return U8(text);
}

std::string DocumentsFolder()
{
    WCHAR path[MAX_PATH] = {0};
    SHGetFolderPathW(nullptr, CSIDL_PERSONAL, nullptr, 0, path);
    return U8(path);
}

}  // namespace

// Ctrl+O: the field's name and what is typed and deleted in it, a folder entered by
// name, the file list item by item with its place, a folder opened and left from the
// list, and a file opened (heard by the key that speaks its name).
TEST_F(CommonDialogs, OpenDialogReadsItsFieldItsListAndEachChangeOfFolder)
{
    MakeMusicFolder();
    StartApp();
    size_t from = Seen();
    PressKey('O', true);
    HWND dialog = WaitForDialog(app->pid, "Open");
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(ReadSince(from, "File name:"), "Open, dialog | File name:, combo box");
    TypeEchoed("musicx");
    EXPECT_EQ(Joined(Press(VK_BACK)), "x");
    // Enter on a folder's name opens it: the folder is said.
    EXPECT_EQ(Joined(Press(VK_RETURN)), "Look in:, combo box, music");
    // The file list, reached with Shift+Tab, has no item under its caret yet.
    EXPECT_EQ(Joined(Press(VK_TAB, 1, false, true)), "music, list, 3 items");
    EXPECT_EQ(Joined(Press(VK_DOWN)), "Alpha, 1 of 3");
    EXPECT_EQ(Joined(Press(VK_DOWN)), "one.wav, 2 of 3");
    EXPECT_EQ(Joined(Press(VK_END)), "two.wav, 3 of 3");
    EXPECT_EQ(Joined(Press(VK_HOME)), "Alpha, 1 of 3");
    // Enter on a folder in the list opens it, Backspace goes back up.
    EXPECT_EQ(Joined(Press(VK_RETURN)), "Alpha, list, 1 item");
    EXPECT_EQ(Joined(Press(VK_DOWN)), "inner.wav, 1 of 1");
    EXPECT_EQ(Joined(Press(VK_BACK)), "music, list, 3 items");
    // A file chosen in the list and opened with Enter is loaded.
    EXPECT_EQ(Joined(Press(VK_DOWN)), "Alpha, 1 of 3");
    EXPECT_EQ(Joined(Press(VK_DOWN)), "one.wav, 2 of 3");
    PressKey(VK_RETURN);
    EXPECT_TRUE(WaitGone(dialog));
    // 0 speaks the file name of what plays, once the file is the window's and the
    // keyboard is back in it.
    EXPECT_TRUE(WaitUntil(10000, [&] {
        HWND focus = FocusOf(app->window);
        return TitleOf(app->window).find("one") != std::string::npos && GetForegroundWindow() == app->window &&
               (focus == app->window || IsChild(app->window, focus));
    })) << TitleOf(app->window);
    PressKey('0');
    EXPECT_TRUE(Spoke("one.wav")) << Joined(SpokenTexts(speech));
}

// Add Folder (Ctrl+Shift+O): the tree read item by item with its state, place and level,
// opened and closed, a typed letter's move, and the folder chosen loaded.
TEST_F(CommonDialogs, FolderPickerReadsItsTreeAndTheChosenFolderIsLoaded)
{
    std::string documents = DocumentsFolder();
    ASSERT_FALSE(documents.empty());
    WString sound = W(documents + "\\picked tone.wav");
    ASSERT_TRUE(heard::WriteSweep(sound, 2, heard::kTracks[0].base, heard::kSlope));
    StartApp();
    size_t from = Seen();
    PressKey('O', true, true);
    HWND dialog = WaitForDialog(app->pid, "Browse for Folder");
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(ReadSince(from, "tree view"), "Browse for Folder, dialog | tree view, Desktop, expanded, 1 of 1, level 1");
    // The desktop's folders, one level down.
    std::string first = Joined(Press(VK_DOWN));
    EXPECT_NE(first.find(", 1 of "), std::string::npos) << first;
    EXPECT_NE(first.find(", level 2"), std::string::npos) << first;
    // A typed letter goes to the next item of that letter.
    std::string mine = Joined(Press('M'));
    EXPECT_EQ(mine.rfind("My Computer, collapsed, ", 0), 0u) << mine;
    EXPECT_EQ(Joined(Press(VK_RIGHT)), "expanded");
    std::string drive = Joined(Press(VK_DOWN));
    EXPECT_NE(drive.find(", 1 of "), std::string::npos) << drive;
    EXPECT_NE(drive.find(", level 3"), std::string::npos) << drive;
    EXPECT_EQ(Joined(Press(VK_LEFT)), mine.substr(0, mine.find(',')) + ", expanded" + mine.substr(mine.find(", ", 13)));
    EXPECT_EQ(Joined(Press(VK_LEFT)), "collapsed");
    std::string docs = Joined(Press(VK_UP));
    EXPECT_EQ(docs.rfind("Documents, ", 0), 0u) << docs;
    from = Seen();
    PressKey(VK_RETURN);
    EXPECT_TRUE(WaitGone(dialog));
    EXPECT_TRUE(Spoke("1 files loaded")) << Joined(SpokenTexts(speech));
    DeleteFileW(sound.c_str());
}

// Options, Downloads: Browse opens the folder picker, and the folder chosen there is
// heard in the read-only field and kept.
TEST_F(CommonDialogs, DownloadsFolderChosenByEarArrivesInOptions)
{
    StartApp();
    size_t from = Seen();
    PostCommand(app->window, kOptions);
    HWND options = WaitForDialog(app->pid, "Options");
    ASSERT_NE(options, nullptr);
    ASSERT_TRUE(BringToFront(options));
    WaitRead(from, "Options, dialog");
    ASSERT_TRUE(TabTo(options, kTabs));
    std::string page;
    for (int i = 0; i < 12 && page.rfind("Downloads, ", 0) != 0; ++i) page = Joined(Press(VK_RIGHT));
    ASSERT_EQ(page.rfind("Downloads, ", 0), 0u) << page;
    ASSERT_TRUE(TabTo(options, IDC_OPT_DL_BROWSE));
    from = Seen();
    PressKey(VK_SPACE);
    HWND picker = WaitForDialog(app->pid, "Browse for Folder");
    ASSERT_NE(picker, nullptr);
    EXPECT_NE(ReadSince(from, "tree view").find("tree view, Desktop, expanded, 1 of 1, level 1"), std::string::npos);
    std::string docs = Joined(Press('D'));
    EXPECT_EQ(docs.rfind("Documents, ", 0), 0u) << docs;
    from = Seen();
    PressKey(VK_RETURN);
    ASSERT_TRUE(WaitGone(picker));
    // The folder as the picker gives it (Wine ends it with a backslash).
    std::string documents = DocumentsFolder() + "\\";
    EXPECT_EQ(ReadSince(from, "button"), "Options, dialog | Browse..., button");
    EXPECT_EQ(Joined(Press(VK_TAB, 1, false, true)), "Downloads folder:, edit, read only, " + documents);
    from = Seen();
    PressKey(VK_RETURN);
    ASSERT_TRUE(WaitGone(options));
    EXPECT_EQ(copy.ReadIni("Downloads", "Path"), documents);
}

// The Playlist Manager's Save: the Save dialog's field with the name it proposes, the
// name typed over it, and the playlist written.
TEST_F(CommonDialogs, SaveDialogReadsTheProposedNameAndSavesThePlaylistTyped)
{
    MakeMusicFolder();
    StartApp({}, {copy.Path("music\\one.wav"), copy.Path("music\\two.wav")});
    size_t from = Seen();
    PostCommand(app->window, kPlaylistManager);
    HWND manager = WaitForDialog(app->pid, "Playlist Manager");
    ASSERT_NE(manager, nullptr);
    ASSERT_TRUE(BringToFront(manager));
    WaitRead(from, "list");
    from = Seen();
    PressKey('S', false, false, true);
    HWND save = WaitForDialog(app->pid, "Save As");
    ASSERT_NE(save, nullptr) << Joined(ReadTexts(speech, from));
    EXPECT_EQ(ReadSince(from, "File name:"), "Save As, dialog | File name:, combo box, playlist.m3u");
    // The proposed name is selected: typing replaces it, and the letter typed is read.
    TypeEchoed("mine");
    from = Seen();
    PressKey(VK_RETURN);
    ASSERT_TRUE(WaitGone(save));
    WString written;
    EXPECT_TRUE(WaitForSpeech(speech, "Playlist saved"));
    ASSERT_TRUE(WaitUntil(5000, [&] {
        for (const char* name : {"mine.m3u", "mine"})
            if (PathExists(copy.Path(name))) written = copy.Path(name);
        return !written.empty();
    }));
    std::string list = ReadFileBytes(written);
    EXPECT_NE(list.find("one.wav"), std::string::npos) << list;
    EXPECT_NE(list.find("two.wav"), std::string::npos) << list;
}

// The scheduler's Date field reads as a date; Right reaches its fields, Up changes one,
// and the event is kept on the date chosen.
TEST_F(CommonDialogs, SchedulerDateIsReadAsADateAndItsFieldsAsTheyChange)
{
    MakeMusicFolder();
    StartApp({}, {copy.Path("music\\one.wav")});
    PostCommand(app->window, kScheduler);
    HWND scheduler = WaitForDialog(app->pid, "Scheduler");
    ASSERT_NE(scheduler, nullptr);
    ASSERT_TRUE(BringToFront(scheduler));
    size_t from = Seen();
    ClickButton(scheduler, kSchedulerAdd);
    HWND event = WaitForDialog(app->pid, "Add Scheduled Event");
    ASSERT_NE(event, nullptr);
    WaitRead(from, "Name:");
    SetControlText(event, IDC_EVENT_NAME, "Wake");
    // The date as the picker shows it (M/d/yyyy here).
    std::string text = ControlText(event, IDC_EVENT_DATE);
    SYSTEMTIME shown = {};
    ASSERT_EQ(sscanf(text.c_str(), "%hu/%hu/%hu", &shown.wMonth, &shown.wDay, &shown.wYear), 3) << text;
    ASSERT_TRUE(TabTo(event, IDC_EVENT_DATE));
    EXPECT_EQ(ReadTexts(speech).back(), "Date:, date and time, " + text);
    EXPECT_EQ(Joined(Press(VK_RIGHT)), "month, " + std::to_string(shown.wMonth));
    EXPECT_EQ(Joined(Press(VK_RIGHT)), "day, " + std::to_string(shown.wDay));
    EXPECT_EQ(Joined(Press(VK_RIGHT)), "year, " + std::to_string(shown.wYear));
    EXPECT_EQ(Joined(Press(VK_UP)), std::to_string(shown.wYear + 1));
    EXPECT_EQ(Joined(Press(VK_RIGHT)), "month, " + std::to_string(shown.wMonth));
    // The time field beside it reads as a time.
    std::string time = Joined(Press(VK_TAB));
    EXPECT_EQ(time.rfind("Time:, date and time, ", 0), 0u) << time;
    EXPECT_TRUE(time.find(" AM") != std::string::npos || time.find(" PM") != std::string::npos) << time;
    EXPECT_EQ(Joined(Press(VK_RIGHT)).rfind("hour, ", 0), 0u);
    PressKey(VK_RETURN);
    ASSERT_TRUE(WaitGone(event));
    // Kept for the year chosen (the session's time zone is UTC).
    NativeDb db(copy.Path("Quorvelline.db"));
    time_t stored = static_cast<time_t>(db.Int("SELECT scheduled_time FROM scheduled_events WHERE name = 'Wake';"));
    ASSERT_GT(stored, 0);
    struct tm parts = {};
    gmtime_r(&stored, &parts);
    EXPECT_EQ(parts.tm_year + 1900, shown.wYear + 1);
    EXPECT_EQ(parts.tm_mon + 1, shown.wMonth);
    EXPECT_EQ(parts.tm_mday, shown.wDay);
}

// Jump to Time opens with its time selected, Open URL with the address from the
// clipboard: the character typed over it, the text's own first one, is what is read.
TEST_F(CommonDialogs, TypingOverASelectionReadsTheCharacterTyped)
{
    ASSERT_TRUE(PutClipboardText("http://127.0.0.1:1/stream"));
    StartApp();
    struct Field {
        int command;
        const char* caption;
    } fields[] = {{kJumpToTime, "Jump to Time"}, {kOpenUrl, "Open URL"}};
    for (const Field& f : fields) {
        size_t from = Seen();
        PostCommand(app->window, f.command);
        HWND dialog = WaitForDialog(app->pid, f.caption);
        ASSERT_NE(dialog, nullptr) << f.caption;
        ASSERT_TRUE(BringToFront(dialog));
        std::string opened = ReadSince(from, "edit");
        HWND edit = FocusOf(dialog);
        std::string text = ControlText(dialog, GetDlgCtrlID(edit));
        DWORD start = 0, end = 0;
        SendMessageW(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
        ASSERT_FALSE(text.empty()) << f.caption << ": " << opened;
        ASSERT_EQ(start, 0u) << f.caption;
        ASSERT_EQ(end, text.size()) << f.caption;
        char first = text[0];
        WORD key = static_cast<WORD>(first >= 'a' && first <= 'z' ? first - 'a' + 'A' : first);
        EXPECT_EQ(Joined(Press(key)), std::string(1, first)) << f.caption << ": " << text;
        EXPECT_EQ(Joined(Press('2')), "2") << f.caption;
        EXPECT_EQ(Joined(Press(VK_BACK)), "2") << f.caption;
        PressKey(VK_ESCAPE);
        ASSERT_TRUE(WaitGone(dialog)) << f.caption;
        ASSERT_TRUE(BringToFront(app->window));
    }
}

// An update whose download fails: the box its download thread shows is read whole.
TEST_F(CommonDialogs, TheUpdateFailureBoxFromItsThreadIsRead)
{
    RadioServer server;
    ASSERT_TRUE(server.Running());
    server.Route("/q-win64.zip", std::string(5000, 'z'));
    ServeNewerRelease(server, server.Url("/q-win64.zip"));
    copy.WriteIni("Playback", "CheckForUpdates", "0");
    StartApp({{"QUORVELLINE_ENDPOINT_GITHUB_API", server.Base()}});
    PostCommand(app->window, kCheckForUpdates);
    HWND prompt = WaitForDialog(app->pid, "Update Available");
    ASSERT_NE(prompt, nullptr);
    size_t from = Seen();
    DismissDialogs(app->pid, IDYES);
    HWND box = WaitForDialog(app->pid, "Error", 20000);
    ASSERT_NE(box, nullptr);
    EXPECT_NE(ReadSince(from, "OK, button").find("Error, dialog | Failed to download update. | OK, button"),
              std::string::npos)
        << Joined(ReadTexts(speech, from));
    // The box has the keyboard: Enter closes it.
    PressKey(VK_RETURN);
    ASSERT_TRUE(WaitGone(box));
}

// The same failure three times, each box closed with Return and the main menu reached
// after it with Alt+H: the keyboard is back on the main window every time.
TEST_F(CommonDialogs, AfterTheUpdateFailureBoxTheKeysReachTheMainWindow)
{
    RadioServer server;
    ASSERT_TRUE(server.Running());
    // A download that takes a while, with its progress dialog in front, and then fails
    // its digest.
    ServeNewerRelease(server, server.Url("/bytes/q-win64.zip?size=400000&delay=200"));
    copy.WriteIni("Playback", "CheckForUpdates", "0");
    StartApp({{"QUORVELLINE_ENDPOINT_GITHUB_API", server.Base()}});
    for (int attempt = 1; attempt <= 3; ++attempt) {
        SCOPED_TRACE("attempt " + std::to_string(attempt));
        PostCommand(app->window, kCheckForUpdates);
        HWND prompt = WaitForDialog(app->pid, "Update Available");
        ASSERT_NE(prompt, nullptr);
        ASSERT_TRUE(BringToFront(prompt));
        PressKey(VK_RETURN);   // Yes
        HWND progress = WaitForDialog(app->pid, "Downloading Update");
        ASSERT_NE(progress, nullptr);
        HWND box = WaitForDialog(app->pid, "Error", 20000);
        ASSERT_NE(box, nullptr);
        ASSERT_TRUE(WaitRead(0, "Failed to download update.").size() > 0);
        PressKey(VK_RETURN);
        ASSERT_TRUE(WaitGone(box));
        ASSERT_TRUE(HelpMenuOpensByKeys());
    }
}

// A newer release found at start while the Open dialog is up: the question waits until
// the dialog closes (the letters typed meanwhile stay in its field), then has the keys,
// and after "No" the keyboard is back on the main window.
TEST_F(CommonDialogs, TheStartUpdatePromptWaitsForTheOpenDialog)
{
    RadioServer server;
    ASSERT_TRUE(server.Running());
    ServeNewerRelease(server, server.Url("/q-win64.zip"));
    copy.WriteIni("Playback", "CheckForUpdates", "1");
    StartApp({{"QUORVELLINE_ENDPOINT_GITHUB_API", server.Base()}});
    PressKey('O', true);
    HWND dialog = WaitForDialog(app->pid, "Open");
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(WaitRead(0, "File name:").size() > 0);
    // The check is made 3 s after the start: once it has been answered, the letters
    // typed go on reaching the field.
    ASSERT_TRUE(WaitUntil(20000, [&] {
        for (const std::string& line : server.RequestLines())
            if (line.find("/releases") != std::string::npos) return true;
        return false;
    }));
    TypeEchoed("abcdef");
    EXPECT_EQ(WaitForDialog(app->pid, "Update Available", 1000), nullptr);
    EXPECT_TRUE(IsWindow(dialog));
    PressKey(VK_ESCAPE);
    ASSERT_TRUE(WaitGone(dialog));
    size_t from = Seen();
    HWND prompt = WaitForDialog(app->pid, "Update Available", 10000);
    ASSERT_NE(prompt, nullptr);
    EXPECT_NE(ReadSince(from, "No, button").find("A new version of Quorvelline is available!"), std::string::npos);
    PressKey('N');
    ASSERT_TRUE(WaitGone(prompt));
    EXPECT_TRUE(HelpMenuOpensByKeys());
}

// A file handed over by a second start while a dialog is open: it plays, the dialog
// stays in front with the keyboard, and Escape closes it.
TEST_F(CommonDialogs, AFileHandedOverLeavesTheKeysInTheOpenDialog)
{
    ASSERT_TRUE(heard::WriteSweep(copy.Path("first.wav"), 30, heard::kTracks[0].base, heard::kSlope));
    ASSERT_TRUE(heard::WriteSweep(copy.Path("handed.wav"), 30, heard::kTracks[1].base, heard::kSlope));
    StartApp({}, {copy.Path("first.wav")});
    // A file handed over at once would join the playlist the player started with.
    ASSERT_TRUE(WaitPastStartJoin(app->window));
    struct Case {
        int command;
        const char* caption;
    } cases[] = {{kJumpToTime, "Jump to Time"}, {kPlaylistManager, "Playlist Manager"}, {kOptions, "Options"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.caption);
        ASSERT_TRUE(BringToFront(app->window));
        PostCommand(app->window, c.command);
        HWND dialog = WaitForDialog(app->pid, c.caption);
        ASSERT_NE(dialog, nullptr);
        ASSERT_TRUE(BringToFront(dialog));
        StartOptions second;
        second.args = {copy.Path("handed.wav")};
        second.waitForWindow = false;
        App start = Start(copy, second);
        EXPECT_EQ(WaitForExit(start), 0);
        // The title names the file once it plays, before the window is brought forward;
        // the play and the bringing forward are one step of the window's thread.
        EXPECT_TRUE(WaitUntil(10000, [&] { return TitleOf(app->window).find("handed") != std::string::npos; })) << TitleOf(app->window);
        DWORD_PTR ignored = 0;
        SendMessageTimeoutW(app->window, WM_NULL, 0, 0, SMTO_NORMAL, 5000, &ignored);
        EXPECT_EQ(GetForegroundWindow(), dialog);
        PressKey(VK_ESCAPE);
        EXPECT_TRUE(WaitGone(dialog));
    }
}
