// The interface language at the first start, seen in the running program: its menu
// bar reached by its mnemonics, a message box, the Options dialog with its tabs,
// the status bar and what it speaks, in a French and in an English session.
#include "gtest_win.h"
#include "wav_files.h"
#include "e2e/support/dialog_controls.h"
#include "e2e/support/session.h"
#include "e2e/support/status_bar_reader.h"
#include "e2e/support/unix_locale.h"
#include <cctype>
#include <commctrl.h>

using namespace e2e;

namespace {

const int kOptions = 103, kShuffle = 215;
const int kDeviceLabel = 1000, kTemplateHint = 1013, kTabs = 501;

// A tab's text: TCM_GETITEMW writes into memory of the program that owns the tabs.
std::string TabText(HWND tabs, int index)
{
    DWORD pid = 0;
    GetWindowThreadProcessId(tabs, &pid);
    HANDLE process = OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_READ | PROCESS_VM_WRITE, FALSE, pid);
    if (!process) return "<no process>";
    const SIZE_T textUnits = 128;
    char* remote = static_cast<char*>(
        VirtualAllocEx(process, nullptr, sizeof(TCITEMW) + textUnits * sizeof(WCHAR), MEM_COMMIT, PAGE_READWRITE));
    std::string text = "<unreadable>";
    if (remote) {
        TCITEMW item = {};
        item.mask = TCIF_TEXT;
        item.pszText = reinterpret_cast<WCHAR*>(remote + sizeof(TCITEMW));
        item.cchTextMax = static_cast<int>(textUnits);
        WCHAR local[128] = {0};
        DWORD_PTR result = 0;
        if (WriteProcessMemory(process, remote, &item, sizeof item, nullptr) &&
            SendMessageTimeoutW(tabs, TCM_GETITEMW, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(remote),
                                SMTO_NORMAL, 5000, &result) &&
            result && ReadProcessMemory(process, remote + sizeof(TCITEMW), local, (textUnits - 1) * sizeof(WCHAR), nullptr))
            text = U8(local);
        VirtualFreeEx(process, remote, 0, MEM_RELEASE);
    }
    CloseHandle(process);
    return text;
}

struct Language {
    const char* locale;
    const char* stored;
    char helpMenu;       // the Help menu's mnemonic
    WORD pluginsItem;    // the Loaded Plugins item's mnemonic
    const char* pluginsCaption;
    const char* pluginsLead;
    const char* playing;
    const char* shuffleOn;
    const char* deviceLabel;
    const char* cancel;
    const char* hint;
    const char* playbackTab;
    const char* speechTab;
};

}  // namespace

TEST(InterfaceLanguage, FirstStartFollowsTheSessionLanguageInMenusDialogsStatusAndSpeech)
{
    const Language languages[] = {
        {"fr_FR.UTF-8", "fr", 'a', 'C', "Plug-ins charg\xC3\xA9s", "Charg\xC3\xA9s : ", "Lecture", "Lecture al\xC3\xA9" "atoire activ\xC3\xA9" "e",
         "P\xC3\xA9riph\xC3\xA9rique de &sortie :", "Annuler",
         "(Disponibles : {ann\xC3\xA9" "e}, {mois}, {jour}, {heure}, {minute}, {seconde})", "Lecture", "Voix"},
        {"C.UTF-8", "en", 'h', 'L', "Loaded Plugins", "Loaded: ", "Playing", "Shuffle on", "&Output device:", "Cancel",
         "(Available: {year}, {month}, {day}, {hour}, {minute}, {second})", "Playback", "Speech"},
    };
    for (const Language& l : languages) {
        SCOPED_TRACE(l.locale);
        PlaybackSession s(std::string("language-") + l.stored);   // a new copy: no settings file yet
        WString tone = s.copy.Path("tone.wav");
        ASSERT_TRUE(wav::WriteTone(tone, 60.0, 440.0, 0.3));
        {
            UnixLocale locale(l.locale);
            s.Start({tone}, "1");
        }
        HWND w = s.Window();
        ASSERT_NE(w, nullptr) << s.State();

        // The status bar while the tone plays (the state comes before the bitrate).
        EXPECT_TRUE(WaitUntil(5000, [&] { return StatusBarPart(w, 2).rfind(std::string(l.playing) + " | ", 0) == 0; }))
            << StatusBarPart(w, 2);

        // The menu bar's mnemonics are those of the relabelled menu: Alt and the Help
        // menu's letter, then the item's letter, open the Loaded Plugins box.
        ASSERT_TRUE(PressKeyOn(w, static_cast<WORD>(toupper(l.helpMenu)), false, false, /*alt=*/true));
        HWND popup = WaitForPopupMenu();
        ASSERT_NE(popup, nullptr);
        EXPECT_TRUE(MenuKeys(s.speech, {{l.pluginsItem, nullptr}}));
        HWND box = WaitForDialog(s.app->pid, l.pluginsCaption);
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(ControlText(box, 0xFFFF).rfind(l.pluginsLead, 0), 0u) << ControlText(box, 0xFFFF);
        PostMessageW(box, WM_COMMAND, IDOK, 0);
        EXPECT_TRUE(WaitGone(box));

        // An announcement.
        PostCommand(w, kShuffle);
        EXPECT_TRUE(WaitForSpeech(s.speech, l.shuffleOn)) << (SpokenTexts(s.speech).empty() ? "" : SpokenTexts(s.speech).back());

        // A dialog: labels, the template hint, a button and the tab strip.
        PostCommand(w, kOptions);
        HWND dialog = WaitForDialog(s.app->pid, "Options");
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(ControlText(dialog, kDeviceLabel), l.deviceLabel);
        EXPECT_EQ(ControlText(dialog, kTemplateHint), l.hint);
        EXPECT_EQ(ControlText(dialog, IDCANCEL), l.cancel);
        HWND tabs = GetDlgItem(dialog, kTabs);
        EXPECT_EQ(TabText(tabs, 0), l.playbackTab);
        EXPECT_EQ(TabText(tabs, 3), l.speechTab);
        ClickButton(dialog, IDCANCEL);
        EXPECT_TRUE(WaitGone(dialog));

        Close(w);
        EXPECT_EQ(WaitForExit(*s.app), 0);
        s.app->window = nullptr;
        EXPECT_EQ(s.copy.ReadIni("General", "Language"), l.stored);
    }
}
