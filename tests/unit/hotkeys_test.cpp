// Global hotkeys: the [Hotkeys] section read and written, registration on a window
// (and what another holder of a combination does to it), combination names, and the
// Assign Global Hotkey dialog driven through its controls from a second thread.
#include "gtest_win.h"
#include <windows.h>
#include <commctrl.h>
#include <algorithm>
#include <atomic>
#include <functional>
#include <string>
#include <vector>
#include "window/hotkeys.h"
#include "window/hotkeys_dialog.h"
#include "window/main_window.h"
#include "base/settings.h"
#include "resources/resource.h"

namespace {

// Writes a UTF-16 little-endian byte-order mark (FF FE), then the text's UTF-16 code units with no
// terminating NUL. CREATE_ALWAYS truncates any existing file, so each Load starts from exactly the
// given text.
void WriteUtf16(const WString& path, const std::string& utf8)
{
    WString text = Utf8ToWide(utf8);
    HANDLE f = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    DWORD n = 0;
    WriteFile(f, "\xFF\xFE", 2, &n, nullptr);
    WriteFile(f, text.data(), static_cast<DWORD>(text.size() * sizeof(WCHAR)), &n, nullptr);
    CloseHandle(f);
}

// A 10 by 10 popup of the system STATIC class, created without WS_VISIBLE. It only serves as the
// window a hotkey is registered on or a dialog is owned by, and the callers destroy it.
HWND MakeWindow()
{
    return CreateWindowExW(0, TEXT("STATIC"), TEXT("hotkey test"), WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                           GetModuleHandleW(nullptr), nullptr);
}

// Whether some other window could take the combination now (it is then released again).
bool IsFree(uint32_t modifiers, uint32_t key)
{
    HWND other = MakeWindow();
    // RegisterHotKey fails while any window, in this process or another, holds the combination, so
    // success means it was free. The probe's id 77 is released at once, so checking leaves nothing
    // held.
    bool free = RegisterHotKey(other, 77, modifiers, key);
    if (free) UnregisterHotKey(other, 77);
    DestroyWindow(other);
    return free;
}

// Polls every 20 ms, testing the condition before each sleep and once more when the time is up.
// WaitFor(5000, …) tests it at most 251 times (waited 0, 20, …, 5000) and returns false only after
// that last test fails.
bool WaitFor(DWORD ms, const std::function<bool()>& condition)
{
    for (DWORD waited = 0;; waited += 20) {
        if (condition()) return true;
        if (waited >= ms) return false;
        Sleep(20);
    }
}

// Each test gets its own temporary settings file and main window, and the hotkey state is reset
// both before and after the test.
class Hotkeys : public ::testing::Test {
protected:
    void SetUp() override
    {
        WCHAR dir[MAX_PATH];
        GetTempPathW(MAX_PATH, dir);
        WCHAR file[MAX_PATH];
        // With a unique number of 0 the call picks an unused name and creates the empty file, so
        // the path exists before Load writes it.
        GetTempFileNameW(dir, TEXT("hk"), 0, file);
        ini_ = file;
        // Load writes ini_ and then calls LoadHotkeys, and the save-and-reload checks below read
        // back what SaveHotkeys wrote, so pointing iniPath at the temporary file is what ties them
        // to this file.
        g_settings.iniPath = ini_;
        ResetGlobalHotkeysForTests();
        window_ = MakeWindow();
        // RunDialog takes the dialog's owner from GetMainWindow, so a main window must be set
        // before any dialog test runs.
        SetMainWindow(window_);
    }
    void TearDown() override
    {
        // Registrations are dropped while window_ still exists. g_settings then goes back to a
        // default AppSettings, so the changed iniPath and hotkeysEnabled do not reach later tests.
        UnregisterAllHotkeys();
        ResetGlobalHotkeysForTests();
        SetMainWindow(nullptr);
        DestroyWindow(window_);
        DeleteFileW(ini_.c_str());
        g_settings = AppSettings();
    }
    // Replaces the settings file with the given text and reads it, so a test states its [Hotkeys]
    // section as the file would hold it.
    void Load(const std::string& ini)
    {
        WriteUtf16(ini_, ini);
        LoadHotkeys();
    }
    WString ini_;
    HWND window_ = nullptr;
};

TEST_F(Hotkeys, EntriesLoadInOrderAndBrokenOnesAreSkipped)
{
    // Each entry reads as modifiers,key,action, and Count bounds how many are read. Hotkey0
    // (Ctrl+Alt+A, action 5) and Hotkey2 become ids 1 and 2. Hotkey1 with two fields, Hotkey3 with
    // action 39 and Hotkey4 with action -1 are dropped, and Hotkey5 lies past Count=5.
    Load("[Hotkeys]\nEnabled=0\nCount=5\nHotkey0=3,65,5\nHotkey1=2,65\nHotkey2=6,66,38\nHotkey3=2,67,39\n"
         "Hotkey4=1,68,-1\nHotkey5=2,69,1\n");
    EXPECT_FALSE(g_settings.hotkeysEnabled);
    ASSERT_EQ(GlobalHotkeys().size(), 2u);
    EXPECT_EQ(GlobalHotkeys()[0].id, 1);
    EXPECT_EQ(GlobalHotkeys()[0].modifiers, 3u);
    EXPECT_EQ(GlobalHotkeys()[0].virtualKey, 65u);
    EXPECT_EQ(GlobalHotkeys()[0].action, 5);
    EXPECT_EQ(GlobalHotkeys()[1].id, 2);
    EXPECT_EQ(GlobalHotkeys()[1].action, 38);

    // Ids keep counting across loads; a save writes the list as it is now.
    g_settings.hotkeysEnabled = true;
    RemoveGlobalHotkey(1);   // saves the list as it is now
    // The reload shows the setting and the list came from the file just saved: Enabled now reads
    // back as true, and the one entry left is Ctrl+Alt+A.
    LoadHotkeys();
    EXPECT_TRUE(g_settings.hotkeysEnabled);
    ASSERT_EQ(GlobalHotkeys().size(), 1u);
    EXPECT_EQ(GlobalHotkeys()[0].id, 3);
    EXPECT_EQ(GlobalHotkeys()[0].modifiers, 3u);
    EXPECT_EQ(GlobalHotkeys()[0].virtualKey, 65u);

    // An empty file yields an empty list and leaves hotkeysEnabled true.
    Load("");
    EXPECT_TRUE(g_settings.hotkeysEnabled);
    EXPECT_TRUE(GlobalHotkeys().empty());
}

TEST(HotkeyActions, RowsPostTheirCommands)
{
    // Pairs of an action index and the command id its row posts; indexes 31 and 32 are also
    // checked by name below.
    const std::pair<int, uint32_t> rows[] = {{0, 201}, {3, 202}, {10, 250}, {31, 252}, {32, 251},
                                             {33, 702}, {34, 105}, {35, 820}, {37, 237}, {38, 218}};
    for (const auto& r : rows) EXPECT_EQ(g_hotkeyActions[r.first].commandId, r.second) << r.first;
    EXPECT_EQ(WString(g_hotkeyActions[31].name), WString(TEXT("Toggle Convolution Reverb")));
    EXPECT_EQ(WString(g_hotkeyActions[32].name), WString(TEXT("Toggle 3D Audio")));
}

TEST(HotkeyNames, ModifiersInFixedOrderThenTheKeyAsItsCapSaysOrItsNumber)
{
    struct Case {
        uint32_t modifiers, key;
        const char* name;
    } cases[] = {
        {MOD_CONTROL | MOD_SHIFT, 'A', "Ctrl+Shift+A"},
        {MOD_WIN | MOD_SHIFT | MOD_ALT | MOD_CONTROL, 'B', "Ctrl+Alt+Shift+Win+B"},
        {MOD_ALT, 0x07, "Alt+0x07"},
        {MOD_CONTROL, 0xE8, "Ctrl+0xE8"},
        // The keys that share their scan codes with the number pad's are named as
        // themselves, not as the pad's ("KP_Left").
        {MOD_CONTROL | MOD_ALT, VK_LEFT, "Ctrl+Alt+Left"},
        {MOD_CONTROL | MOD_ALT, VK_RIGHT, "Ctrl+Alt+Right"},
        {MOD_ALT, VK_UP, "Alt+Up"},
        {MOD_ALT, VK_DOWN, "Alt+Down"},
        {MOD_CONTROL, VK_HOME, "Ctrl+Home"},
        {MOD_CONTROL, VK_END, "Ctrl+End"},
        {MOD_CONTROL, VK_PRIOR, "Ctrl+Page Up"},
        {MOD_CONTROL, VK_NEXT, "Ctrl+Page Down"},
        {MOD_SHIFT, VK_INSERT, "Shift+Insert"},
        {MOD_SHIFT, VK_DELETE, "Shift+Delete"},
        // Every other key as its key cap says it, never by a system or X key name
        // ("Ctrl+0x64", "KP_Divide", "space", "Return").
        {MOD_CONTROL, VK_NUMPAD4, "Ctrl+Num 4"},
        {MOD_CONTROL, VK_F13, "Ctrl+F13"},
        {MOD_CONTROL, VK_DIVIDE, "Ctrl+Num /"},
        {MOD_CONTROL, VK_MULTIPLY, "Ctrl+Num *"},
        {0, VK_SPACE, "Space"},
        {0, VK_RETURN, "Enter"},
        {MOD_ALT, VK_F5, "Alt+F5"},
        {MOD_CONTROL, VK_OEM_COMMA, "Ctrl+,"},
        {MOD_CONTROL | MOD_SHIFT, '7', "Ctrl+Shift+7"},
        {MOD_WIN, VK_MEDIA_NEXT_TRACK, "Win+Next Track"},
    };
    for (const Case& c : cases) EXPECT_EQ(WideToUtf8(FormatHotkeyName(c.modifiers, c.key)), c.name);
}

TEST_F(Hotkeys, RegistrationHoldsTheListAndReportsWhatTheSystemRefused)
{
    // Another program holds Ctrl+Alt+F7.
    HWND other = MakeWindow();
    // Id 5 on the other window is what later makes Hotkey1 (modifiers 3 = MOD_CONTROL|MOD_ALT, key
    // 118 = VK_F7) fail.
    ASSERT_TRUE(RegisterHotKey(other, 5, MOD_CONTROL | MOD_ALT, VK_F7));
    // Ctrl+Alt+A, Ctrl+Alt+F7 (taken), a bare B, Shift+F9, a bare F12, and Ctrl+Alt+A again.
    Load("[Hotkeys]\nCount=6\nHotkey0=3,65,16\nHotkey1=3,118,3\nHotkey2=0,66,0\nHotkey3=4,120,36\n"
         "Hotkey4=0,123,5\nHotkey5=3,65,4\n");
    ASSERT_EQ(GlobalHotkeys().size(), 6u);

    // Every entry is tried, and the refused ids come back in list order. Id 6 repeats id 1's
    // Ctrl+Alt+A, so the earlier entry keeps it and the later duplicate is refused.
    std::vector<int32_t> refused = RegisterAllHotkeys();
    EXPECT_EQ(refused, (std::vector<int32_t>{2, 6}));   // held by another, and the list's own twice
    for (int32_t id : {1, 3, 4, 5}) EXPECT_TRUE(IsHotkeyRegistered(id)) << id;
    EXPECT_FALSE(IsHotkeyRegistered(2));
    EXPECT_FALSE(IsHotkeyRegistered(6));
    EXPECT_FALSE(IsFree(MOD_CONTROL | MOD_ALT, 'A'));
    EXPECT_FALSE(IsFree(MOD_SHIFT, VK_F9));
    EXPECT_FALSE(IsFree(0, 'B'));        // a key without a modifier is held like any other
    EXPECT_FALSE(IsFree(0, VK_F12));
    EXPECT_FALSE(IsFree(0, VK_MEDIA_NEXT_TRACK));
    // A registered id maps to its action's command, and a refused id maps to 0. Ids 0x7F00 and
    // 0x7F03, which come from no list entry, map to play/pause and next track.
    EXPECT_EQ(CommandForHotkey(1), IDM_SPEAK_NOW_PLAYING);
    EXPECT_EQ(CommandForHotkey(3), IDM_PLAY_PAUSE);
    EXPECT_EQ(CommandForHotkey(4), IDM_SHUFFLE);
    EXPECT_EQ(CommandForHotkey(5), IDM_NEXT_TRACK);
    EXPECT_EQ(CommandForHotkey(2), 0);
    EXPECT_EQ(CommandForHotkey(6), 0);
    EXPECT_EQ(CommandForHotkey(0x7F00), IDM_PLAY_PAUSE);
    EXPECT_EQ(CommandForHotkey(0x7F03), IDM_NEXT_TRACK);

    // The refused ones stay in the list and are saved with it.
    SaveHotkeys();
    LoadHotkeys();
    ASSERT_EQ(GlobalHotkeys().size(), 6u);
    EXPECT_EQ(GlobalHotkeys()[1].virtualKey, static_cast<uint32_t>(VK_F7));
    EXPECT_EQ(GlobalHotkeys()[5].action, 4);
    // The reload handed out ids 7 to 12 for the same six entries, so the refusals, still the
    // second and sixth, now read 8 and 12.
    EXPECT_EQ(RegisterAllHotkeys(), (std::vector<int32_t>{8, 12}));

    // Once the other program lets go, the next registration takes it.
    UnregisterHotKey(other, 5);
    // A further RegisterAllHotkeys picks up a combination that has become free. Only the
    // duplicate, id 12, is still refused, and id 8 now maps to its action's IDM_STOP.
    EXPECT_EQ(RegisterAllHotkeys(), (std::vector<int32_t>{12}));
    EXPECT_EQ(CommandForHotkey(8), IDM_STOP);

    UnregisterAllHotkeys();
    // After UnregisterAllHotkeys the list's combinations and the media keys are all free, and ids
    // 7 and 0x7F00 no longer map to a command.
    EXPECT_TRUE(IsFree(MOD_CONTROL | MOD_ALT, 'A'));
    EXPECT_TRUE(IsFree(MOD_CONTROL | MOD_ALT, VK_F7));
    EXPECT_TRUE(IsFree(0, VK_F12));
    EXPECT_TRUE(IsFree(0, VK_MEDIA_PLAY_PAUSE));
    EXPECT_EQ(CommandForHotkey(7), 0);
    EXPECT_EQ(CommandForHotkey(0x7F00), 0);
    DestroyWindow(other);
}

TEST_F(Hotkeys, WhenDisabledOnlyTheMediaKeysAreHeld)
{
    // With Enabled=0 the list loads, but none of it is registered, so nothing can be refused. The
    // media-key ids 0x7F01 and 0x7F02 still answer, and VK_MEDIA_STOP stays taken.
    Load("[Hotkeys]\nEnabled=0\nCount=1\nHotkey0=2,75,4\n");
    EXPECT_TRUE(RegisterAllHotkeys().empty());
    EXPECT_TRUE(IsFree(MOD_CONTROL, 'K'));
    EXPECT_EQ(CommandForHotkey(1), 0);
    EXPECT_EQ(CommandForHotkey(0x7F01), IDM_STOP);
    EXPECT_EQ(CommandForHotkey(0x7F02), IDM_PREV_TRACK);
    EXPECT_FALSE(IsFree(0, VK_MEDIA_STOP));
}

// Unticking "Enable global hotkeys" lets the user's hotkeys go and keeps the media
// keys, and a change of the list meanwhile holds nothing of the user's; ticking it
// again holds the whole list.
TEST_F(Hotkeys, SwitchedOffOnlyTheMediaKeysStayHeld)
{
    Load("[Hotkeys]\nEnabled=1\nCount=1\nHotkey0=2,75,4\n");
    RegisterAllHotkeys();
    ASSERT_FALSE(IsFree(0, VK_MEDIA_STOP));
    // SetHotkeysEnabled changes the setting and the registrations together, with no
    // RegisterAllHotkeys call in between.
    SetHotkeysEnabled(false);
    EXPECT_FALSE(g_settings.hotkeysEnabled);
    EXPECT_TRUE(IsFree(MOD_CONTROL, 'K'));
    for (UINT key : {VK_MEDIA_PLAY_PAUSE, VK_MEDIA_STOP, VK_MEDIA_PREV_TRACK, VK_MEDIA_NEXT_TRACK})
        EXPECT_FALSE(IsFree(0, key)) << key;
    EXPECT_EQ(CommandForHotkey(0x7F01), IDM_STOP);
    EXPECT_EQ(CommandForHotkey(1), 0);
    // AddGlobalHotkey takes modifiers, key and action; the added Ctrl+L is only held once hotkeys
    // are switched back on.
    AddGlobalHotkey(MOD_CONTROL, 'L', 5);   // added meanwhile
    RegisterAllHotkeys();
    EXPECT_FALSE(IsFree(0, VK_MEDIA_STOP));
    EXPECT_TRUE(IsFree(MOD_CONTROL, 'L'));

    SetHotkeysEnabled(true);
    EXPECT_TRUE(g_settings.hotkeysEnabled);
    EXPECT_FALSE(IsFree(0, VK_MEDIA_STOP));
    EXPECT_FALSE(IsFree(MOD_CONTROL, 'K'));
    EXPECT_FALSE(IsFree(MOD_CONTROL, 'L'));
    EXPECT_EQ(CommandForHotkey(0x7F01), IDM_STOP);
}

TEST(HotkeyControl, ValueAndCombinationConvertBothWays)
{
    // MOD_WIN has no hotkey-control flag, so it is dropped: Alt+Win+F5 becomes Alt+F5 in the
    // control.
    EXPECT_EQ(HotkeyControlValue(MOD_CONTROL | MOD_SHIFT, 'A'), MAKEWORD('A', HOTKEYF_CONTROL | HOTKEYF_SHIFT));
    EXPECT_EQ(HotkeyControlValue(MOD_ALT | MOD_WIN, VK_F5), MAKEWORD(VK_F5, HOTKEYF_ALT));
    uint32_t modifiers = 0, key = 0;
    // HOTKEYF_EXT marks an extended key and carries no modifier, so it is left out of the
    // modifiers on the way back.
    HotkeyFromControlValue(MAKEWORD('Z', HOTKEYF_ALT | HOTKEYF_EXT | HOTKEYF_CONTROL), modifiers, key);
    EXPECT_EQ(modifiers, static_cast<uint32_t>(MOD_ALT | MOD_CONTROL));
    EXPECT_EQ(key, static_cast<uint32_t>('Z'));
}

// The dialog of this process with this caption, once it is shown.
HWND FindDialog(const WCHAR* caption)
{
    HWND found = nullptr;
    WaitFor(5000, [&] {
        // #32770 is the system dialog class, so both the assign dialog and a message box are found
        // by it. Requiring visibility waits until the dialog is shown, not just created.
        found = FindWindowW(TEXT("#32770"), caption);
        return found && IsWindowVisible(found);
    });
    return found;
}

std::string WindowText(HWND window)
{
    WCHAR text[512] = {0};
    GetWindowTextW(window, text, 512);
    return WideToUtf8(text);
}

struct DriverJob {
    const WCHAR* caption;
    const std::function<void(HWND)>* drive;
};

DWORD WINAPI DriveDialog(LPVOID p)
{
    // job points into RunDialog's stack, and that frame waits for this thread before returning, so
    // job and drive stay alive while the thread runs.
    DriverJob* job = static_cast<DriverJob*>(p);
    HWND dialog = FindDialog(job->caption);
    if (dialog) (*job->drive)(dialog);
    else ADD_FAILURE() << "no dialog";
    return 0;
}

// Runs dialog 600 on this thread while `drive` works its controls from another.
INT_PTR RunDialog(HotkeyEditRequest& request, const std::function<void(HWND)>& drive)
{
    const WCHAR* caption = request.isEdit ? TEXT("Edit Global Hotkey") : TEXT("Add Global Hotkey");
    // A Win32 thread: a native one may not call the window functions under wine.
    DriverJob job = {caption, &drive};
    HANDLE driver = CreateThread(nullptr, 0, DriveDialog, &job, 0, nullptr);
    // The modal loop on this thread dispatches the driver's sent and posted messages, which is
    // what lets the driver use SendDlgItemMessage across threads.
    INT_PTR result = ShowAssignHotkeyDialog(GetMainWindow(), request);
    WaitForSingleObject(driver, INFINITE);
    CloseHandle(driver);
    return result;
}

void Choose(HWND dialog, int action, WORD hotkey)
{
    // The combo box index is the action index. The hotkey control value packs the key in its low
    // byte and the HOTKEYF_* flags in its high byte.
    SendDlgItemMessageW(dialog, IDC_HOTKEY_ACTION, CB_SETCURSEL, static_cast<WPARAM>(action), 0);
    SendDlgItemMessageW(dialog, IDC_HOTKEY_KEY, HKM_SETHOTKEY, hotkey, 0);
}

// Presses OK; returns the text of the "Error" box it brought up (pressing its OK), or
// an empty text when the dialog closed instead.
std::string PressOk(HWND dialog)
{
    // Posted, not sent. The OK handler may show a modal message box, and a send would not return
    // until the handler did. The handler only returns once this thread closes the box, so a send
    // would never return.
    PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDOK)));
    std::string said;
    WaitFor(5000, [&] {
        if (!IsWindow(dialog)) return true;
        HWND box = FindWindowW(TEXT("#32770"), TEXT("Error"));
        // Only an Error box owned by this dialog counts, so a box owned by any other window is not
        // taken for this dialog's reply.
        if (!box || GetWindow(box, GW_OWNER) != dialog) return false;
        // The message text is read from the box's child with id 0xFFFF before the box is
        // dismissed.
        said = WindowText(GetDlgItem(box, 0xFFFF));
        PostMessageW(box, WM_COMMAND, IDOK, 0);
        // Waits for the box to be gone, so the next Choose or press does not meet it still open.
        WaitFor(5000, [&] { return !IsWindow(box); });
        return true;
    });
    return said;
}

TEST_F(Hotkeys, AssignDialogAsksForAKeyAndAModifierAndHandsBackTheChoice)
{
    // Modifiers 6 are MOD_CONTROL|MOD_SHIFT and 65 is 'A', so the list holds Ctrl+Shift+A for the
    // taken-combination cases further down.
    Load("[Hotkeys]\nCount=1\nHotkey0=6,65,3\n");   // Ctrl+Shift+A: Stop
    RegisterAllHotkeys();
    HWND other = MakeWindow();
    ASSERT_TRUE(RegisterHotKey(other, 9, MOD_CONTROL | MOD_ALT, VK_F8));   // held by another program

    HotkeyEditRequest request = {0, 0, 0, false};
    std::vector<std::string> refusals;
    INT_PTR result = RunDialog(request, [&](HWND dialog) {
        EXPECT_EQ(SendDlgItemMessageW(dialog, IDC_HOTKEY_ACTION, CB_GETCOUNT, 0, 0), kHotkeyActionCount);
        EXPECT_EQ(SendDlgItemMessageW(dialog, IDC_HOTKEY_ACTION, CB_GETCURSEL, 0, 0), 0);
        // First no key at all, then Q with no modifier: each press must bring up its Error text
        // and leave the dialog open.
        for (WORD hotkey : {WORD(0), MAKEWORD('Q', 0)}) {
            Choose(dialog, 4, hotkey);
            refusals.push_back(PressOk(dialog));
            EXPECT_TRUE(IsWindow(dialog));
        }
        // HOTKEYF_EXT is set here as well and must not reach the request, which gets only Ctrl and
        // Alt.
        Choose(dialog, 16, MAKEWORD('K', HOTKEYF_CONTROL | HOTKEYF_ALT | HOTKEYF_EXT));
        EXPECT_EQ(PressOk(dialog), "");
    });
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(refusals, (std::vector<std::string>{
                            "Please enter a hotkey.",
                            "Global hotkeys require at least one modifier key (Ctrl, Alt, or Shift).",
                        }));
    EXPECT_EQ(request.modifiers, static_cast<uint32_t>(MOD_CONTROL | MOD_ALT));
    EXPECT_EQ(request.virtualKey, static_cast<uint32_t>('K'));
    EXPECT_EQ(request.action, 16);

    // A combination the list holds already, or another program does, is taken as chosen.
    const std::pair<WORD, uint32_t> taken[] = {
        {MAKEWORD('A', HOTKEYF_CONTROL | HOTKEYF_SHIFT), MOD_CONTROL | MOD_SHIFT},
        {MAKEWORD(VK_F8, HOTKEYF_CONTROL | HOTKEYF_ALT), MOD_CONTROL | MOD_ALT},
    };
    for (const auto& t : taken) {
        request = {0, 0, 0, false};
        std::string said = "(no dialog)";
        result = RunDialog(request, [&](HWND dialog) {
            Choose(dialog, 4, t.first);
            said = PressOk(dialog);
            // Cancelling here only makes sure RunDialog returns if the dialog refuses; the checks
            // on said and result then fail.
            if (IsWindow(dialog)) PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);   // refused: the dialog stayed
        });
        EXPECT_EQ(said, "") << t.first;
        EXPECT_EQ(result, IDOK) << t.first;
        EXPECT_EQ(request.modifiers, t.second);
        // LOBYTE of the control value is the virtual key: 'A' and VK_F8.
        EXPECT_EQ(request.virtualKey, static_cast<uint32_t>(LOBYTE(t.first)));
        EXPECT_EQ(request.action, 4);
    }
    // The dialog changed nothing the system holds, nor the list.
    EXPECT_TRUE(IsFree(MOD_CONTROL | MOD_ALT, 'K'));
    EXPECT_EQ(GlobalHotkeys().size(), 1u);
    EXPECT_TRUE(IsHotkeyRegistered(1));
    DestroyWindow(other);
}

TEST_F(Hotkeys, EditShowsTheHotkeyKeepsItsOwnCombinationAndEscapeCancels)
{
    Load("[Hotkeys]\nCount=1\nHotkey0=6,65,3\n");
    RegisterAllHotkeys();
    HotkeyEditRequest request = {MOD_CONTROL | MOD_SHIFT, 'A', 3, true};
    INT_PTR result = RunDialog(request, [&](HWND dialog) {
        // In edit mode the dialog starts from the request, with action 3 selected and Ctrl+Shift+A
        // in the hotkey control, even though the list already holds that combination.
        EXPECT_EQ(SendDlgItemMessageW(dialog, IDC_HOTKEY_ACTION, CB_GETCURSEL, 0, 0), 3);
        EXPECT_EQ(LOWORD(SendDlgItemMessageW(dialog, IDC_HOTKEY_KEY, HKM_GETHOTKEY, 0, 0)),
                  MAKEWORD('A', HOTKEYF_CONTROL | HOTKEYF_SHIFT));
        SendDlgItemMessageW(dialog, IDC_HOTKEY_ACTION, CB_SETCURSEL, 5, 0);
        EXPECT_EQ(PressOk(dialog), "");
    });
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(request.action, 5);
    EXPECT_EQ(request.virtualKey, static_cast<uint32_t>('A'));

    request = {MOD_CONTROL | MOD_SHIFT, 'A', 3, true};
    result = RunDialog(request, [&](HWND dialog) {
        HWND focus = GetDlgItem(dialog, IDC_HOTKEY_ACTION);
        // The key is posted to the action combo box rather than to the dialog, and the dialog must
        // still close with IDCANCEL.
        PostMessageW(focus, WM_KEYDOWN, VK_ESCAPE, 0);
        WaitFor(5000, [&] { return !IsWindow(dialog); });
    });
    EXPECT_EQ(result, IDCANCEL);
}

TEST_F(Hotkeys, AssignDialogLabelsEveryControlAndTabReachesEachInput)
{
    // The dialog is created modeless here, straight from its resource, so the hotkey control class
    // is registered first.
    INITCOMMONCONTROLSEX icc = {sizeof icc, ICC_HOTKEY_CLASS};
    InitCommonControlsEx(&icc);
    HotkeyEditRequest request = {0, 0, 0, false};
    HWND dialog = CreateDialogParamW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDD_ASSIGN_HOTKEY), window_,
                                     AssignHotkeyDlgProc, reinterpret_cast<LPARAM>(&request));
    ASSERT_NE(dialog, nullptr);
    std::vector<HWND> inputs;
    HWND previous = nullptr;
    // Children are walked in z-order, which for a dialog resource is the order of its template, so
    // the sibling just before a control is the one that precedes it there.
    for (HWND child = GetWindow(dialog, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        WCHAR cls[64] = {0};
        GetClassNameW(child, cls, 64);
        std::string kind = WideToUtf8(cls);
        if (lstrcmpiW(cls, TEXT("Static")) != 0) {
            inputs.push_back(child);
            // A button carries its own caption; any other input needs the sibling just before it
            // to be a Static with text. GetClassNameW reuses cls for that sibling's class.
            bool labelled = kind == "Button" ? !WindowText(child).empty()
                                             : previous && !WindowText(previous).empty() &&
                                                   GetClassNameW(previous, cls, 64) && lstrcmpiW(cls, TEXT("Static")) == 0;
            EXPECT_TRUE(labelled) << kind << " " << GetDlgCtrlID(child);
        }
        previous = child;
    }
    EXPECT_EQ(inputs.size(), 4u);
    std::vector<HWND> reached;
    HWND at = GetNextDlgTabItem(dialog, nullptr, FALSE);
    // GetNextDlgTabItem wraps around, so the walk stops at the first control it meets twice, or
    // after 10 steps.
    for (int i = 0; at && i < 10; ++i, at = GetNextDlgTabItem(dialog, at, FALSE)) {
        if (std::find(reached.begin(), reached.end(), at) != reached.end()) break;
        reached.push_back(at);
    }
    for (HWND input : inputs)
        EXPECT_NE(std::find(reached.begin(), reached.end(), input), reached.end()) << GetDlgCtrlID(input);
    DestroyWindow(dialog);
}

}  // namespace
