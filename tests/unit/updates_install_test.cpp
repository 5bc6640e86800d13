// Applying an update: the exact bytes of update.bat, the installer and script starts
// (recorded, never run), the progress dialog, and the whole offer from Yes to ready
// and to a cancelled download, against a local server.
#include "gtest_win.h"
#include "base/messages.h"
#include "base/user_window.h"
#include "base/paths.h"
#include "base/whole_file.h"
#include "base/seams.h"
#include "radio_server.h"
#include "resources/resource.h"
#include "unit/support/temp_tree.h"
#include "update_fixtures.h"
#include "updates/release_check.h"
#include "updates/update_download.h"
#include "updates/update_install.h"
#include "updates/update_progress.h"
#include "updates/update_script.h"
#include "updates/update_state.h"
#include <commctrl.h>
#include "win_thread.h"
#include <atomic>
#include <memory>

namespace {

// Converts UTF-8 to wide strings for the paths and texts the API takes.
WString W(const std::string& s) { return Utf8ToWide(s); }
// Converts wide strings back to UTF-8, so that recorded texts compare with plain literals.
std::string U(const WString& s) { return WideToUtf8(s); }

// The script must match byte for byte. It waits two seconds (falling back to ping when timeout
// fails) and unpacks into the temporary folder. Only when the program came out of the archive does
// it jump to the copy. Otherwise it removes the unpacked folder, writes a marker naming the
// archive, restarts the old program and exits with 1.
TEST(UpdateScript, ExactBytesWithQuotedPaths)
{
    std::string script;
    ASSERT_TRUE(BuildUpdateScript(TEXT("C:\\Temp\\Quorvelline-update-1a.zip"), TEXT("C:\\Q\\update_temp"),
                                  TEXT("C:\\Q"), TEXT("Quorvelline.exe"), script));
    EXPECT_EQ(script,
              "@echo off\r\n"
              "echo Updating Quorvelline...\r\n"
              "timeout /t 2 /nobreak > nul\r\n"
              "if errorlevel 1 ping -n 3 127.0.0.1 > nul\r\n"
              "powershell -Command \"Expand-Archive -LiteralPath 'C:\\Temp\\Quorvelline-update-1a.zip' "
              "-DestinationPath 'C:\\Q\\update_temp' -Force\"\r\n"
              "if exist \"C:\\Q\\update_temp\\Quorvelline.exe\" goto install\r\n"
              "if exist \"C:\\Q\\update_temp\" rmdir /s /q \"C:\\Q\\update_temp\"\r\n"
              "echo \"C:\\Temp\\Quorvelline-update-1a.zip\"> \"C:\\Q\\update_failed\"\r\n"
              "start \"\" \"C:\\Q\\Quorvelline.exe\"\r\n"
              "del \"%~f0\" & exit /b 1\r\n"
              ":install\r\n"
              "xcopy /s /y /q \"C:\\Q\\update_temp\\*\" \"C:\\Q\\\"\r\n"
              "rmdir /s /q \"C:\\Q\\update_temp\"\r\n"
              "del \"C:\\Temp\\Quorvelline-update-1a.zip\"\r\n"
              "start \"\" \"C:\\Q\\Quorvelline.exe\"\r\n"
              "del \"%~f0\"\r\n");

    // Blanks, '%', an apostrophe, a typographic one and letters outside ASCII.
    WString dir = W("C:\\Program Files\\Q 100% Zo\xC3\xAB's \xE2\x80\x99new\xE2\x80\x99");
    WString archive = W("C:\\Users\\Ren\xC3\xA9\\Temp\\Quorvelline-update-%TEMP%.zip");
    // The second build adds a line switching the console to code page 65001 (UTF-8); the
    // ASCII-only first script has none.
    ASSERT_TRUE(BuildUpdateScript(archive, dir + TEXT("\\update_temp"), dir, W("Quorvelline.exe"), script));
    // In cmd lines each '%' is doubled so it is not read as a variable, so 100% becomes 100%%.
    std::string d = "C:\\Program Files\\Q 100%% Zo\xC3\xAB's \xE2\x80\x99new\xE2\x80\x99";
    // Inside the PowerShell single quotes each apostrophe, ASCII and typographic alike, is
    // doubled, on top of the doubled '%'.
    std::string dps = "C:\\Program Files\\Q 100%% Zo\xC3\xAB''s \xE2\x80\x99\xE2\x80\x99new\xE2\x80\x99\xE2\x80\x99";
    // The archive's %TEMP% becomes %%TEMP%%, so the script uses the name literally instead of
    // expanding the variable.
    std::string a = "C:\\Users\\Ren\xC3\xA9\\Temp\\Quorvelline-update-%%TEMP%%.zip";
    EXPECT_EQ(script,
              "@echo off\r\n"
              "chcp 65001 > nul\r\n"
              "echo Updating Quorvelline...\r\n"
              "timeout /t 2 /nobreak > nul\r\n"
              "if errorlevel 1 ping -n 3 127.0.0.1 > nul\r\n"
              "powershell -Command \"Expand-Archive -LiteralPath '" + a + "' -DestinationPath '" + dps +
                  "\\update_temp' -Force\"\r\n"
              "if exist \"" + d + "\\update_temp\\Quorvelline.exe\" goto install\r\n"
              "if exist \"" + d + "\\update_temp\" rmdir /s /q \"" + d + "\\update_temp\"\r\n"
              "echo \"" + a + "\"> \"" + d + "\\update_failed\"\r\n"
              "start \"\" \"" + d + "\\Quorvelline.exe\"\r\n"
              "del \"%~f0\" & exit /b 1\r\n"
              ":install\r\n"
              "xcopy /s /y /q \"" + d + "\\update_temp\\*\" \"" + d + "\\\"\r\n"
              "rmdir /s /q \"" + d + "\\update_temp\"\r\n"
              "del \"" + a + "\"\r\n"
              "start \"\" \"" + d + "\\Quorvelline.exe\"\r\n"
              "del \"%~f0\"\r\n");

    // A quote or a line break in a path would end the quoting: no script.
    for (const char* bad : {"C:\\a\"b", "C:\\a\r\nb", ""})
        EXPECT_FALSE(BuildUpdateScript(archive, W(bad), dir, W("Q.exe"), script)) << bad;
    // A refused build also empties the output, so the script from the earlier successful build is
    // not left in it.
    EXPECT_EQ(script, "");
}

// Runs `script` with the command interpreter, in `folder`; its exit code, or -1 when it
// did not start or end within a minute.
int RunScript(const WString& script, const WString& folder)
{
    // The script path is quoted after cmd /c. CreateProcessW may write into its command line, so
    // it gets a writable copy ending in NUL.
    WString line = TEXT("cmd.exe /c \"") + script + TEXT("\"");
    std::vector<WCHAR> writable(line.begin(), line.end());
    writable.push_back(0);
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION child = {};
    // CREATE_NO_WINDOW keeps a console from appearing, and `folder` becomes the script's working
    // directory.
    if (!CreateProcessW(nullptr, writable.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr, folder.c_str(),
                        &startup, &child))
        return -1;
    // `code` stays -1 when the wait times out or fails, and only a finished process's exit code
    // replaces it.
    DWORD code = static_cast<DWORD>(-1);
    if (WaitForSingleObject(child.hProcess, 60000) == WAIT_OBJECT_0) GetExitCodeProcess(child.hProcess, &code);
    // Both handles returned by CreateProcessW are closed, whether or not the wait succeeded.
    CloseHandle(child.hProcess);
    CloseHandle(child.hThread);
    return static_cast<int>(code);
}

// True for a file or a folder alike.
bool Exists(const WString& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// The script run by the command interpreter, as far as this platform runs it (wine's
// cmd has no timeout, and its powershell.exe unpacks nothing). With nothing unpacked it
// copies nothing, keeps the archive, leaves the marker naming it and starts the
// program as it was; when the unpacking gave the program (its files put in place here
// beforehand), they replace the program's, the archive and the unpacked folder go,
// and the program starts. Either way the script removes itself. The program is a
// batch file that notes its start; its folder's name holds a blank and a quote.
TEST(UpdateScript, RunByTheCommandInterpreter)
{
    // The program writes started.txt beside itself through %~dp0, so its start shows in its folder
    // whatever working directory it gets.
    const std::string program = "@echo started> \"%~dp0started.txt\"\r\n";
    for (bool unpacked : {false, true}) {
        SCOPED_TRACE(unpacked ? "unpacked" : "nothing unpacked");
        TempTree tree;
        // The folder name holds a blank and an apostrophe, both of which the quoting has to
        // survive.
        WString dir = tree.Folder("Q it's");
        tree.File("Q it's/Quorvelline.bat", program);
        tree.File("Q it's/data.txt", "old");
        WString archive = tree.File("Quorvelline-update-1.zip", "PK");
        WString unpack = dir + TEXT("\\update_temp");
        if (unpacked) {
            // These files are laid out as the unpacking would leave them, which sends the script
            // into its install branch.
            tree.File("Q it's/update_temp/Quorvelline.bat", program);
            tree.File("Q it's/update_temp/data.txt", "new");
            tree.File("Q it's/update_temp/sub/more.txt", "more");
        }
        std::string bytes;
        ASSERT_TRUE(BuildUpdateScript(archive, unpack, dir, TEXT("Quorvelline.bat"), bytes));
        WString script = dir + TEXT("\\update.bat");
        ASSERT_TRUE(WriteWholeFile(script, bytes));
        // 0 comes from the install branch, and 1 from the `exit /b 1` of the failure branch.
        EXPECT_EQ(RunScript(script, dir), unpacked ? 0 : 1);
        // The program is started apart from the script, which does not wait for it.
        DWORD start = GetTickCount();
        while (!Exists(dir + TEXT("\\started.txt")) && GetTickCount() - start < 20000) Sleep(50);
        EXPECT_TRUE(Exists(dir + TEXT("\\started.txt")));
        // In both branches the script deletes itself and the unpacked folder is gone.
        EXPECT_FALSE(Exists(script));
        EXPECT_FALSE(Exists(unpack));
        WString marker = dir + TEXT("\\update_failed");   // what the program looks for at its start
        if (unpacked) {
            EXPECT_EQ(TempTree::ReadBytes(dir + TEXT("\\data.txt")), "new");
            EXPECT_EQ(TempTree::ReadBytes(dir + TEXT("\\sub\\more.txt")), "more");
            EXPECT_FALSE(Exists(archive));
            EXPECT_FALSE(Exists(marker));
        } else {
            EXPECT_EQ(TempTree::ReadBytes(dir + TEXT("\\data.txt")), "old");
            EXPECT_EQ(TempTree::ReadBytes(archive), "PK");
            ASSERT_TRUE(Exists(marker));
            // The marker holds the quoted archive path plus the CRLF that echo adds.
            EXPECT_EQ(TempTree::ReadBytes(marker), "\"" + U(archive) + "\"\r\n");
        }
    }
}

// One message box as the hook received it, converted to UTF-8.
struct Box {
    std::string text, caption;
    UINT flags;
};
// Boxes in the order they were asked for, appended under g_boxLock so the hook can be called from
// any thread.
std::vector<Box> g_boxes;
// Returned for every box, so a Yes/No question counts as declined unless a test sets IDYES.
int g_answer = IDNO;
CRITICAL_SECTION g_boxLock;

// Takes the place of the message box: it records the text, caption and flags, then returns
// g_answer without showing anything.
int RecordBox(HWND, const WString& text, const WString& caption, UINT flags)
{
    EnterCriticalSection(&g_boxLock);
    g_boxes.push_back({U(text), U(caption), flags});
    LeaveCriticalSection(&g_boxLock);
    return g_answer;
}

struct Launch {
    std::string file, parameters, folder;
    int show;
    std::string bytesAtStart;   // what the file held, opened without sharing, when started
    // True when the file could be opened with no sharing, which succeeds only if no other handle,
    // such as the writer's, is still open.
    bool closedAtStart;
};
std::vector<Launch> g_launches;
// 42 is taken as a successful start. The tests set 2 and 0 to make the start fail.
INT_PTR g_launchResult = 42;

// Records a launch instead of starting anything. The file's bytes are read only after the
// exclusive open succeeds, so they are what the launched file would see.
INT_PTR RecordLaunch(const WString& file, const WString& parameters, const WString& folder, int show)
{
    Launch l{U(file), U(parameters), U(folder), show, "", false};
    HANDLE h = CreateFileW(file.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    if (h != INVALID_HANDLE_VALUE) {
        l.closedAtStart = true;
        CloseHandle(h);
        l.bytesAtStart = TempTree::ReadBytes(file);
    }
    g_launches.push_back(l);
    return g_launchResult;
}

class Install : public ::testing::Test {
protected:
    // The lock is initialised once for the suite, before any box can be recorded.
    static void SetUpTestSuite() { InitializeCriticalSection(&g_boxLock); }
    void SetUp() override
    {
        ASSERT_TRUE(server.Running());
        SetEnvironmentVariableW(TEXT("QUORVELLINE_ENDPOINT_GITHUB_WEB"), W(server.Base()).c_str());
        // Routes boxes and launches to the recorders, so nothing is shown or started.
        SetMessageBoxForTests(RecordBox);
        SetLaunchForTests(RecordLaunch);
        g_boxes.clear();
        g_launches.clear();
        g_launchResult = 42;
        // Resets the shared update work, so each test begins with no download running.
        EndUpdateWork();
    }
    void TearDown() override
    {
        // Unhooks the recorders so that later suites are unaffected.
        SetMessageBoxForTests(nullptr);
        SetLaunchForTests(nullptr);
        SetEnvironmentVariableW(TEXT("QUORVELLINE_ENDPOINT_GITHUB_WEB"), nullptr);
        DeleteFileW(GetUpdateZipTempPath().c_str());
        DeleteFileW(GetInstallerTempPath().c_str());
        // Removes the update.bat that applying an archive writes into the program's folder.
        DeleteFileW((GetExeDirectory() + TEXT("\\update.bat")).c_str());
    }
    // Routes the bytes under /dl/ with the given server options, and returns an asset carrying
    // their true digest, so DownloadUpdate accepts it.
    ReleaseAsset Served(const std::string& name, const std::string& bytes, const std::string& options = "{}")
    {
        server.Route("/dl/" + name, bytes, 200, "{}", options);
        return ReleaseAsset{name, server.Url("/dl/" + name), Sha256Of(bytes)};
    }
    RadioServer server;
};

// The downloaded installer is started once with /SILENT, no folder and a normal window, holding
// its full bytes. A failed start gives the error box, and a deleted file gives the "not found"
// box.
TEST_F(Install, TheInstallerStartsSilentlyAndAMissingFileIsReported)
{
    ASSERT_TRUE(DownloadUpdate(Served("q-setup.exe", "MZ stand-in installer"), {}, nullptr));
    ApplyUpdate();
    ASSERT_EQ(g_launches.size(), 1u);
    EXPECT_EQ(g_launches[0].file, U(GetInstallerTempPath()));
    EXPECT_EQ(g_launches[0].parameters, "/SILENT");
    EXPECT_EQ(g_launches[0].folder, "");
    EXPECT_EQ(g_launches[0].show, SW_SHOWNORMAL);
    EXPECT_EQ(g_launches[0].bytesAtStart, "MZ stand-in installer");
    EXPECT_TRUE(g_boxes.empty());

    g_launchResult = 2;   // the shell could not start it
    ApplyUpdate();
    ASSERT_EQ(g_boxes.size(), 1u);
    EXPECT_EQ(g_boxes[0].text, "Failed to launch installer.");
    EXPECT_EQ(g_boxes[0].caption, "Update Error");
    EXPECT_EQ(g_boxes[0].flags, static_cast<UINT>(MB_OK | MB_ICONERROR));

    DeleteFileW(GetInstallerTempPath().c_str());
    ApplyUpdate();
    ASSERT_EQ(g_boxes.size(), 2u);
    EXPECT_EQ(g_boxes[1].text, "Update file not found. The download may have failed.");
    // The missing file is reported before any start, so the launch count stays at two.
    EXPECT_EQ(g_launches.size(), 2u);
}

// The archive update writes update.bat into the program's folder and starts it hidden, from that
// folder. The file must be closed and must hold exactly what BuildUpdateScript gives for the
// current paths. A failed start gives its own error box.
TEST_F(Install, TheArchiveScriptIsCompleteAndClosedBeforeItStarts)
{
    ASSERT_TRUE(DownloadUpdate(Served("q-win64.zip", "PK archive"), {}, nullptr));
    ApplyUpdate();
    ASSERT_EQ(g_launches.size(), 1u);
    WString folder = GetExeDirectory();
    EXPECT_EQ(g_launches[0].file, U(folder + TEXT("\\update.bat")));
    EXPECT_EQ(g_launches[0].folder, U(folder));
    EXPECT_EQ(g_launches[0].show, SW_HIDE);
    EXPECT_TRUE(g_launches[0].closedAtStart);
    std::string expected;
    // Expected from the same inputs ApplyUpdate uses: the current archive path, update_temp under
    // the program's folder, and the program's file name.
    ASSERT_TRUE(BuildUpdateScript(GetUpdateZipTempPath(), folder + TEXT("\\update_temp"), folder,
                                  FileNameFromPath(GetExePath()), expected));
    EXPECT_EQ(g_launches[0].bytesAtStart, expected);
    EXPECT_NE(expected.find("del \"%~f0\"\r\n"), std::string::npos);
    EXPECT_TRUE(g_boxes.empty());

    g_launchResult = 0;
    ApplyUpdate();
    ASSERT_EQ(g_boxes.size(), 1u);
    EXPECT_EQ(g_boxes[0].text, "Failed to launch update script.");
}

// 1572864 of 10485760 bytes is 1.5 MB of 10.0 MB, or 15%. A total of 0 gives 0% rather than a
// division, and 999 of 1000 truncates to 99.
TEST(UpdateProgressDialog, TextAndBarFollowTheCounts)
{
    EXPECT_EQ(U(UpdateProgressText(1572864, 10485760)), "Downloading: 1.5 MB / 10.0 MB (15%)");
    EXPECT_EQ(U(UpdateProgressText(3145728, 0)), "Downloading: 3.0 MB / 0.0 MB (0%)");   // no length sent
    EXPECT_EQ(UpdateProgressPercent(10, 0), 0);
    EXPECT_EQ(UpdateProgressPercent(999, 1000), 99);

    InitCommonControls();
    auto progress = std::make_shared<UpdateProgress>();
    HWND dialog = CreateUpdateProgressDialog(nullptr, progress);
    ASSERT_NE(dialog, nullptr);
    WCHAR text[256];
    GetWindowTextW(dialog, text, 256);
    EXPECT_EQ(U(text), "Downloading Update");
    GetDlgItemTextW(dialog, IDC_UPDATE_STATUS, text, 256);
    EXPECT_EQ(U(text), "Preparing download...");
    // The callback returns true while no cancel is marked. The dialog shows the new counts only
    // after its queued messages are dispatched.
    EXPECT_TRUE(UpdateProgressCallback(*progress, dialog, 5242880, 10485760));
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
    GetDlgItemTextW(dialog, IDC_UPDATE_STATUS, text, 256);
    EXPECT_EQ(U(text), "Downloading: 5.0 MB / 10.0 MB (50%)");
    // 5242880 of 10485760 puts the bar at 50.
    EXPECT_EQ(SendDlgItemMessageW(dialog, IDC_UPDATE_BAR, PBM_GETPOS, 0, 0), 50);
    // Cancel only marks the record; the dialog waits for the download to report.
    SendMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
    EXPECT_TRUE(IsWindow(dialog));
    // After Cancel the callback returns false, which ends the download; no dialog is needed for
    // that answer.
    EXPECT_FALSE(UpdateProgressCallback(*progress, nullptr, 1, 2));
    // The failure message from the download is what closes the dialog.
    SendMessageW(dialog, WM_APP_UPDATE_DOWNLOAD_FAILED, 0, 0);
    EXPECT_FALSE(IsWindow(dialog));
    // Once the dialog is closed, only the test's pointer holds the shared record.
    EXPECT_EQ(progress.use_count(), 1);   // the dialog let go of the record
}

// A top-level window standing in for the main window; it records WM_APP_UPDATE_READY
// and shows the boxes posted to it, as the main window does.
std::atomic<int> g_readyPosts{0};
// Counts each WM_APP_UPDATE_READY and passes a posted box's lParam to OnBoxPosted, so boxes posted
// during a download reach the recording hook.
LRESULT CALLBACK MainStandIn(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_APP_UPDATE_READY) ++g_readyPosts;
    if (message == WM_APP_SHOW_BOX) {
        OnBoxPosted(lParam);
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

class Offer : public Install {
protected:
    void SetUp() override
    {
        Install::SetUp();
        InitCommonControls();
        WNDCLASSW wc = {};
        wc.lpfnWndProc = MainStandIn;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.lpszClassName = TEXT("QuorvellineMainStandIn");
        // Registering the class again in a later test fails because it already exists, and the
        // first registration keeps serving.
        RegisterClassW(&wc);
        main = CreateWindowExW(0, wc.lpszClassName, TEXT("main"), WS_OVERLAPPEDWINDOW, 0, 0, 200, 100, nullptr,
                               nullptr, wc.hInstance, nullptr);
        // Reset after the window exists, so each test counts only its own ready posts.
        g_readyPosts = 0;
    }
    void TearDown() override
    {
        DestroyWindow(main);
        Install::TearDown();
    }
    // Pumps the stand-in's messages for a while.
    void Pump(DWORD ms)
    {
        // The unsigned difference of tick counts stays correct even if the count wraps.
        DWORD start = GetTickCount();
        while (GetTickCount() - start < ms) {
            MSG msg;
            while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
            Sleep(10);
        }
    }
    // While the dialog shows a download held at half its length: its text, and then
    // (when asked) its Cancel button pressed.
    std::unique_ptr<WinThread> Watch(bool cancel, std::string& seen)
    {
        // Polls up to 800 times, 10 ms apart, for the dialog by its title. The server's pause at
        // half the body holds the text at 50% long enough to be seen.
        return std::make_unique<WinThread>([cancel, &seen] {
            for (int i = 0; i < 800; ++i) {
                HWND dialog = FindWindowW(nullptr, TEXT("Downloading Update"));
                WCHAR text[256] = {0};
                if (dialog) GetDlgItemTextW(dialog, IDC_UPDATE_STATUS, text, 256);
                if (U(text).find("50%") != std::string::npos) {
                    seen = U(text);
                    // Posting the click keeps this thread from waiting on the thread that owns the
                    // dialog.
                    if (cancel) PostMessageW(GetDlgItem(dialog, IDCANCEL), BM_CLICK, 0, 0);
                    return;
                }
                Sleep(10);
            }
        });
    }
    // An offer of version 9.0.0 whose archive is `zip`; the URL is also set apart in zipUrl.
    UpdateCheckResult Offered(const ReleaseAsset& zip)
    {
        UpdateCheckResult r;
        r.updateAvailable = true;
        r.latestVersion = "9.0.0";
        r.assets.zip = zip;
        r.zipUrl = zip.url;
        return r;
    }
    HWND main = nullptr;
};

// After Yes, 1 MiB is served with a 1.2 s pause at half its length. The dialog must show 50% and
// then close, the progress record must be released, and ready must be posted once. Only the
// question box appears, and the archive is saved whole.
TEST_F(Offer, YesDownloadsWithProgressAndTheUpdateIsReady)
{
    std::string bytes(1048576, 'u');
    UpdateCheckResult r = Offered(Served("q-win64.zip", bytes, "{\"pause_at\": 524288, \"pause_ms\": 1200}"));
    g_answer = IDYES;
    std::string seen;
    std::unique_ptr<WinThread> watcher = Watch(false, seen);
    OnUpdateCheckResult(main, r, true);   // offered even after a silent check
    watcher->Join();
    EXPECT_EQ(seen, "Downloading: 0.5 MB / 1.0 MB (50%)");
    EXPECT_EQ(FindWindowW(nullptr, TEXT("Downloading Update")), nullptr);
    EXPECT_EQ(CurrentUpdateProgress(), nullptr);
    // Dispatches the ready message that was posted to the main window.
    Pump(600);
    EXPECT_EQ(g_readyPosts.load(), 1);
    ASSERT_EQ(g_boxes.size(), 1u);
    EXPECT_EQ(g_boxes[0].caption, "Update Available");
    EXPECT_EQ(g_boxes[0].flags, static_cast<UINT>(MB_YESNO | MB_ICONQUESTION));
    // Both searches find the same place only if the first "Latest version:" is followed by 9.0.0
    // and a blank line.
    EXPECT_EQ(g_boxes[0].text.find("Latest version: 9.0.0\n\n"), g_boxes[0].text.find("Latest version:"));
    EXPECT_EQ(TempTree::ReadBytes(GetUpdateZipTempPath()), bytes);
    EXPECT_EQ(CurrentUpdateWork(), UpdateWork::Idle);
}

TEST_F(Offer, CancelDeletesThePartialFileAndShowsNothing)
{
    std::string bytes(1048576, 'c');
    UpdateCheckResult r = Offered(Served("q-win64.zip", bytes, "{\"pause_at\": 524288, \"pause_ms\": 1200}"));
    g_answer = IDYES;
    std::string seen;
    std::unique_ptr<WinThread> watcher = Watch(true, seen);
    // Silent is false here, so the offer is shown both ways between this test and the last one.
    OnUpdateCheckResult(main, r, false);
    watcher->Join();
    EXPECT_FALSE(seen.empty());
    EXPECT_EQ(FindWindowW(nullptr, TEXT("Downloading Update")), nullptr);
    Pump(600);
    EXPECT_EQ(g_readyPosts.load(), 0);
    EXPECT_EQ(g_boxes.size(), 1u);   // the question only
    EXPECT_FALSE(PathExists(GetUpdateZipTempPath()));
    EXPECT_EQ(CurrentUpdateWork(), UpdateWork::Idle);
}

// No fetches nothing. A result with no update is shown only when not silent, and the error result
// is shown once across the silent and the non-silent call: three boxes in all.
TEST_F(Offer, NoAndTheOtherOutcomes)
{
    UpdateCheckResult offered = Offered(Served("q-win64.zip", "z"));
    g_answer = IDNO;
    server.ClearRequests();
    OnUpdateCheckResult(main, offered, false);
    EXPECT_TRUE(server.Requests().empty());
    UpdateCheckResult none;
    OnUpdateCheckResult(main, none, true);   // silent: nothing shown
    OnUpdateCheckResult(main, none, false);
    UpdateCheckResult failed;
    failed.errorMessage = "No releases found.";
    OnUpdateCheckResult(main, failed, true);
    OnUpdateCheckResult(main, failed, false);
    ASSERT_EQ(g_boxes.size(), 3u);
    EXPECT_EQ(g_boxes[0].caption, "Update Available");
    EXPECT_EQ(g_boxes[1].text, "No updates available. You are running the latest version.");
    EXPECT_EQ(g_boxes[1].caption, "Check for Updates");
    EXPECT_EQ(g_boxes[1].flags, static_cast<UINT>(MB_OK | MB_ICONINFORMATION));
    EXPECT_EQ(g_boxes[2].text, "No releases found.");
    EXPECT_EQ(g_boxes[2].flags, static_cast<UINT>(MB_OK | MB_ICONERROR));

    // A failed download (the digest does not match) ends in the failure box.
    g_answer = IDYES;
    g_boxes.clear();
    UpdateCheckResult tampered = offered;
    tampered.assets.zip.sha256 = Sha256Of("something else");
    OnUpdateCheckResult(main, tampered, false);
    // Gives the download time to fail and its posted failure box time to arrive.
    Pump(800);
    ASSERT_EQ(g_boxes.size(), 2u);
    EXPECT_EQ(g_boxes[1].text, "Failed to download update.");
    EXPECT_EQ(g_boxes[1].caption, "Error");
    EXPECT_EQ(g_readyPosts.load(), 0);
    EXPECT_FALSE(PathExists(GetUpdateZipTempPath()));
}

}  // namespace
