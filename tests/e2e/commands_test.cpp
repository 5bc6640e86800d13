// Keys and commands driven through the real window: every accelerator reaches
// its command's table entry, and the commands that act here do what they say.
#include "gtest_win.h"
#include "e2e/support/driver.h"
#include "e2e/support/dialog_controls.h"
#include "native_process.h"
#include "resources/resource.h"

using namespace e2e;

namespace {

struct KeyCase {
    WORD key;
    bool ctrl;
    bool shift;
    int command;
};

// The accelerator table as the user meets it; Ctrl+O, Ctrl+Shift+O, Ctrl+U, Ctrl+,, J and
// Ctrl+Y (a warning box, as the copy has no yt-dlp) open dialogs, A and P open menus and
// Ctrl+H hides the window, so they are driven on their own.
const KeyCase kKeys[] = {
    {'S', true, false, 108}, {'P', true, false, 111}, {'D', true, false, 113},
    {VK_SPACE, false, false, 201}, {'V', false, false, 202}, {'Z', false, false, 203}, {'B', false, false, 204},
    {VK_LEFT, false, false, 205}, {VK_RIGHT, false, false, 206}, {VK_UP, true, false, 207},
    {VK_DOWN, true, false, 208}, {'E', true, true, 209}, {'R', true, true, 210}, {'T', true, true, 211},
    {'X', false, false, 212}, {'C', false, false, 213}, {'H', false, false, 215}, {VK_HOME, false, false, 216},
    {'U', false, false, 218}, {'E', false, false, 219}, {VK_OEM_COMMA, false, false, 220},
    {VK_OEM_PERIOD, false, false, 221}, {VK_OEM_4, false, false, 230}, {VK_OEM_6, false, false, 231},
    {VK_UP, false, false, 232}, {VK_DOWN, false, false, 233}, {VK_BACK, false, false, 234},
    {VK_HOME, true, false, 235}, {VK_END, true, false, 236},
    {'1', true, false, 240}, {'2', true, false, 241}, {'3', true, false, 242}, {'4', true, false, 243},
    {'5', true, false, 244}, {'6', true, false, 245}, {'7', true, false, 246}, {'8', true, false, 247},
    {'9', true, false, 248}, {'0', true, false, 249}, {VK_OEM_PLUS, true, false, 251},
    {VK_OEM_MINUS, true, false, 252}, {'0', false, false, 260}, {'1', false, false, 261}, {'2', false, false, 262},
    {'3', false, false, 263}, {'4', false, false, 264}, {'5', false, false, 265}, {'6', false, false, 266},
    {'7', false, false, 267}, {'8', false, false, 268}, {'9', false, false, 269}, {'1', false, true, 270},
    {'2', false, true, 271}, {'3', false, true, 272}, {'4', false, true, 273}, {'5', false, true, 274},
    {'6', false, true, 275}, {'7', false, true, 276}, {'8', false, true, 277}, {'9', false, true, 278},
    {'0', false, true, 279}, {'M', false, false, 800}, {'M', true, false, 801}, {'R', false, false, 820},
    {'H', true, true, 990}, {VK_F11, false, false, 1200}, {'A', true, true, 1240},
    {'S', true, true, 1280},
};

std::vector<int> Trace(const WString& path)
{
    std::vector<int> ids;
    for (const std::string& line : ReadLines(path))
        if (!line.empty()) ids.push_back(std::stoi(line));
    return ids;
}

StartOptions TraceOptions(const PortableCopy& copy)
{
    StartOptions opt;
    opt.env["QUORVELLINE_COMMAND_TRACE"] = U8(copy.Path("trace.txt"));
    // The radio dialog loads its country list: from a closed local port, never the web.
    opt.env["QUORVELLINE_ENDPOINT_RADIOBROWSER"] = "http://127.0.0.1:1";
    SpeechEnv(opt, copy.Path("speech.txt"));
    return opt;
}

}  // namespace

TEST(CommandKeys, EveryAcceleratorReachesItsCommand)
{
    PortableCopy copy("keys");
    // R starts a recording: into the copy's own folder, not the user's music folder.
    copy.WriteIni("Recording", "Path", U8(copy.Path("recordings")));
    App app = Start(copy, TraceOptions(copy));
    ASSERT_NE(app.window, nullptr);
    WString trace = copy.Path("trace.txt");
    std::vector<int> expected;
    // Each key is pressed on the keyboard once the window is in front with the focus,
    // and the next one once its command is traced. A key that gave none fails here and
    // is left out of the rest, so that every key after it is still waited for as its own.
    auto traced = [&] { return Trace(trace).size() >= expected.size(); };
    auto press = [&](const KeyCase& k) {
        EXPECT_TRUE(PressKeyOn(app.window, k.key, k.ctrl, k.shift)) << k.command;
        bool came = WaitUntil(10000, traced);
        EXPECT_TRUE(came) << "no command " << k.command;
        if (!came) expected.pop_back();
    };

    // Open, Add Folder, Open URL, Jump to Time, Internet Radio, Options, Podcasts and
    // YouTube show their dialogs (YouTube its warning that yt-dlp is missing); Cancel
    // leaves everything as it was.
    for (KeyCase dialogKey : {KeyCase{'O', true, false, 101}, KeyCase{'O', true, true, 110},
                              KeyCase{'U', true, false, 104}, KeyCase{'J', false, false, 217},
                              KeyCase{'R', true, false, 107}, KeyCase{VK_OEM_COMMA, true, false, 103},
                              KeyCase{'P', true, true, 940}, KeyCase{'Y', true, false, 105}}) {
        expected.push_back(dialogKey.command);
        press(dialogKey);
        EXPECT_FALSE(WaitAndDismissDialog(app.pid, 10000, IDCANCEL).empty()) << dialogKey.command;
        EXPECT_TRUE(WaitUntil(5000, [&] { return DismissDialogs(app.pid, IDCANCEL).empty(); }));
        EXPECT_EQ(Trace(trace), expected) << dialogKey.command;
    }

    // A: the output device menu, P: the effect preset menu; Escape closes each.
    for (KeyCase menuKey : {KeyCase{'A', false, false, 237}, KeyCase{'P', false, false, 238}}) {
        expected.push_back(menuKey.command);
        press(menuKey);
        HWND popup = WaitForPopupMenu();
        EXPECT_NE(popup, nullptr) << menuKey.command;
        if (popup) {
            EXPECT_TRUE(MenuKeys(copy.Path("speech.txt"), {{VK_ESCAPE, nullptr}})) << menuKey.command;
        }
        EXPECT_EQ(Trace(trace), expected) << menuKey.command;
    }

    for (const KeyCase& k : kKeys) {
        expected.push_back(k.command);
        press(k);
        // The tag-window keys open the modal text viewer, and Schedule, Playlist,
        // Bookmarks and Song History their dialogs: each is closed before the next key.
        bool opensDialog = k.command == 108 || k.command == 111 || k.command == 801 || k.command == 990;
        if ((k.command >= 270 && k.command <= 279) || opensDialog) {
            EXPECT_FALSE(WaitAndDismissDialog(app.pid, 10000, IDCANCEL).empty()) << k.command;
            // The next key goes to the main window only once the dialog has gone: while
            // its modal loop still runs, keys reach the window without its accelerators.
            EXPECT_TRUE(WaitUntil(5000, [&] { return DismissDialogs(app.pid, IDCANCEL).empty(); })) << k.command;
        }
    }
    // Ctrl+H last: it hides the window to the tray.
    expected.push_back(106);
    press(KeyCase{'H', true, false, 106});
    std::vector<int> got = Trace(trace);
    EXPECT_EQ(got, expected);
    EXPECT_TRUE(WaitUntil(5000, [&] { return !IsWindowVisible(app.window); }));
    EXPECT_EQ(copy.ReadIni("Playback", "Shuffle"), "1");   // H toggled shuffle once
    EXPECT_TRUE(WaitForSpeech(copy.Path("speech.txt"), "Shuffle on"));

    Close(app.window);
    EXPECT_EQ(WaitForExit(app), 0);
}

TEST(CommandKeys, UnknownAndOutOfRangeIdsAreIgnored)
{
    PortableCopy copy("ranges");
    App app = Start(copy, TraceOptions(copy));
    ASSERT_NE(app.window, nullptr);
    // No recent files: 6003 finds its range but does nothing; 999 and 9000 are no commands.
    for (int id : {999, 6003, 9000, 1201, 215}) PostCommand(app.window, id);
    EXPECT_TRUE(WaitUntil(5000, [&] { return Trace(copy.Path("trace.txt")).size() >= 3; }));
    EXPECT_EQ(Trace(copy.Path("trace.txt")), (std::vector<int>{6003, 1201, 215}));
    EXPECT_TRUE(WaitForSpeech(copy.Path("speech.txt"), "Shuffle on"));
    EXPECT_EQ(SpokenTexts(copy.Path("speech.txt")), std::vector<std::string>{"Shuffle on"});
    EXPECT_TRUE(IsWindow(app.window));
    PostCommand(app.window, 102);   // File > Exit runs the same shutdown as closing
    EXPECT_EQ(WaitForExit(app), 0);
    EXPECT_EQ(copy.ReadIni("Playback", "Shuffle"), "1");
}

// Help > Readme as the user reaches it: Alt+H opens the Help menu, R its first item.
// Alt+H opens the Help menu; R is pressed once the menu is up (a key that comes before
// the menu is shown goes to the window, not the menu).
void ChooseHelpReadme(HWND window)
{
    ASSERT_EQ(RunNative({"xdotool", "search", "--sync", "--onlyvisible", "--name", "^Quorvelline$", "windowfocus",
                         "--sync", "key", "alt+h"}),
              0);
    HWND popup = nullptr;
    ASSERT_TRUE(WaitUntil(10000, [&] { return (popup = FindWindowW(u"#32768", nullptr)) && IsWindowVisible(popup); }));
    ASSERT_EQ(RunNative({"xdotool", "key", "r"}), 0);
}

// Help > Readme opens the user guide beside the program in the shell's text editor;
// where the shell has no program for text files (a fresh prefix) the guide is shown,
// whole, in the program's own read-only viewer; without the guide a box says where it
// belongs, under its own caption.
TEST(CommandKeys, ReadmeOpensTheGuideOrSaysWhereItBelongs)
{
    const WCHAR* txtClass = u"Software\\Classes\\.txt";
    HKEY association = nullptr;
    ASSERT_NE(RegOpenKeyExW(HKEY_LOCAL_MACHINE, txtClass, 0, KEY_READ, &association), ERROR_SUCCESS)
        << "the test prefix already has a program for .txt files";
    PortableCopy copy("readme");
    App app = Start(copy, TraceOptions(copy));
    ASSERT_NE(app.window, nullptr);
    ChooseHelpReadme(app.window);
    std::vector<std::string> boxes = WaitAndDismissDialog(app.pid, 10000);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].substr(0, boxes[0].find('|')), "Readme");
    EXPECT_NE(boxes[0].find("Could not open readme.txt. Make sure the docs folder is present alongside "
                            "Quorvelline.exe."),
              std::string::npos)
        << boxes[0];

    // The build ships the guide; beside the program, with no program for text files,
    // the viewer shows it and Escape closes it.
    WString guide = BuildDirectory() + u"\\docs\\readme.txt";
    std::string text = ReadFileBytes(guide);
    EXPECT_NE(text.find("Where things are kept"), std::string::npos);
    CreateDirectoryW((copy.Dir() + u"\\docs").c_str(), nullptr);
    ASSERT_TRUE(CopyFileW(guide.c_str(), (copy.Dir() + u"\\docs\\readme.txt").c_str(), FALSE));
    ChooseHelpReadme(app.window);
    HWND viewer = WaitForDialog(app.pid, "Readme");
    ASSERT_NE(viewer, nullptr);
    ASSERT_NE(GetDlgItem(viewer, IDC_VIEWER_TEXT), nullptr) << "a box in place of the viewer: " << ControlText(viewer, 0xFFFF);
    std::string shown = ControlText(viewer, IDC_VIEWER_TEXT);
    std::string expected;
    for (char c : text) expected += c == '\n' ? std::string("\r\n") : std::string(1, c);
    EXPECT_EQ(shown.size(), expected.size());
    EXPECT_TRUE(shown == expected) << "the viewer does not show the guide as it is";
    EXPECT_NE(GetWindowLongW(GetDlgItem(viewer, IDC_VIEWER_TEXT), GWL_STYLE) & ES_READONLY, 0);
    ASSERT_EQ(RunNative({"xdotool", "key", "Escape"}), 0);
    EXPECT_TRUE(WaitGone(viewer));
    EXPECT_TRUE(DismissDialogs(app.pid).empty());
    Close(app.window);
    EXPECT_EQ(WaitForExit(app), 0);

    // Where text files have a program (a desktop's prefix), the shell opens the guide with it.
    RegSetKeyValueW(HKEY_LOCAL_MACHINE, txtClass, nullptr, REG_SZ, u"txtfile", 16);
    App second = Start(copy, TraceOptions(copy));
    ASSERT_NE(second.window, nullptr);
    PostCommand(second.window, 114);
    HWND editor = nullptr;
    EXPECT_TRUE(WaitUntil(10000, [&] {
        for (HWND w = GetTopWindow(nullptr); w; w = GetWindow(w, GW_HWNDNEXT)) {
            WCHAR title[256] = {0};
            GetWindowTextW(w, title, 256);
            if (U8(title).find("readme") != std::string::npos && IsWindowVisible(w)) editor = w;
        }
        return editor != nullptr;
    }));
    if (editor) PostMessageW(editor, WM_CLOSE, 0, 0);
    std::vector<std::string> after = DismissDialogs(second.pid);
    EXPECT_TRUE(after.empty()) << (after.empty() ? "" : after[0]);
    Close(second.window);
    EXPECT_EQ(WaitForExit(second), 0);
    RegDeleteKeyW(HKEY_LOCAL_MACHINE, txtClass);
}
