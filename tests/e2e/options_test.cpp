// The Options dialog of the real program driven across processes: controls set on
// several pages, OK, and then the settings file and what was heard, spoken and
// shown; Cancel and Escape leave everything as it was; a hotkey added in the
// dialog stays after Cancel.
#define NOMINMAX
#include "gtest_win.h"
#include <algorithm>
#include "e2e/support/dialog_controls.h"
#include "e2e/support/keyboard_in_dialog.h"
#include "e2e/support/session.h"
#include <commctrl.h>

using namespace e2e;

namespace {

const int kOptions = 103, kSpeakSeekStep = 250;

void Check(HWND dialog, int id, bool on)
{
    SendDlgItemMessageW(dialog, id, BM_SETCHECK, on ? BST_CHECKED : BST_UNCHECKED, 0);
}
bool Checked(HWND dialog, int id)
{
    return SendDlgItemMessageW(dialog, id, BM_GETCHECK, 0, 0) == BST_CHECKED;
}
void Select(HWND dialog, int id, int index)
{
    SendDlgItemMessageW(dialog, id, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
}
int Selected(HWND dialog, int id)
{
    return static_cast<int>(SendDlgItemMessageW(dialog, id, CB_GETCURSEL, 0, 0));
}
std::string Title(HWND window)
{
    WCHAR text[512] = {0};
    GetWindowTextW(window, text, 512);
    return U8(text);
}

HWND OpenOptions(PlaybackSession& s)
{
    PostCommand(s.Window(), kOptions);
    return WaitForDialog(s.app->pid, "Options");
}

// A player on the test device, its sweep playing at 150 % with amplification allowed.
void StartLoud(PlaybackSession& s, WString& item)
{
    item = s.copy.Path("sweep.wav");
    ASSERT_TRUE(heard::WriteSweep(item, 60, heard::kTracks[0].base, heard::kSlope, 0.2));
    s.copy.WriteIni("Playback", "AllowAmplify", "1");
    s.copy.WriteIni("Playback", "Volume", "150");
    s.copy.WriteIni("Playback", "VolumeStep", "3");          // no item: shown as 2 %
    s.copy.WriteIni("Playback", "RememberPosMinutes", "15"); // no item: shown as Off
    s.copy.WriteIni("Advanced", "EQBassFreq", "50.0");
    s.copy.WriteIni("MIDI", "MaxVoices", "64");
    s.copy.WriteIni("SoundTouch", "SequenceMs", "82");
    s.Start({item}, "1");
}

// The level the device plays at, once the item is sounding (it may start late under load).
double SoundLevel(PlaybackSession& s)
{
    double level = 0;
    WaitUntil(10000, [&] {
        level = s.Before(std::max(s.Now(), heard::kRate / 2)).level;
        return level > 0.01;
    });
    return level;
}

}  // namespace

TEST(OptionsDialog, OkStoresEveryPageAndAppliesWhatItCanAtOnce)
{
    PlaybackSession s("options-ok");
    WString item;
    StartLoud(s, item);
    ASSERT_NE(s.Window(), nullptr) << s.State();
    double loud = SoundLevel(s);
    ASSERT_GT(loud, 0.3);   // 0.2 at 150 %: the volume effect multiplies by 1.5 squared
    ASSERT_NE(Title(s.Window()).find("sweep"), std::string::npos) << Title(s.Window());

    HWND dialog = OpenOptions(s);
    ASSERT_NE(dialog, nullptr);
    // What it opens with: the settings as stored, values without an item shown as the Part's fallbacks.
    EXPECT_TRUE(Checked(dialog, 503));
    EXPECT_EQ(ControlText(dialog, 506), "2%");
    EXPECT_EQ(ControlText(dialog, 505), "Off");
    EXPECT_EQ(ControlText(dialog, 573), "50");
    EXPECT_EQ(ControlText(dialog, 622), "64");
    EXPECT_EQ(ControlText(dialog, 1072), "Get an API key from: console.cloud.google.com");
    EXPECT_EQ(ControlText(dialog, 1310), "English");
    EXPECT_EQ(ControlText(dialog, 834), "192 kbps");
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dialog, 834)));   // WAV: no bitrate
    EXPECT_EQ(FocusOf(dialog), GetDlgItem(dialog, 501));

    // The Right key on the tab strip turns to the Recording page.
    EXPECT_TRUE(IsWindowVisible(GetDlgItem(dialog, 503)));
    EXPECT_TRUE(KeyboardKeyIn(dialog, 501, VK_RIGHT)) << "the tab strip never had the focus";
    EXPECT_TRUE(WaitUntil(3000, [&] { return IsWindowVisible(GetDlgItem(dialog, 832)); }));
    EXPECT_FALSE(IsWindowVisible(GetDlgItem(dialog, 503)));

    // Playback: no amplification, no title in the window, rewind 300 ms.
    Check(dialog, 503, false);
    Check(dialog, 507, false);
    SetControlText(dialog, 902, "300");
    // Recording: a template and the MP3 format.
    SetControlText(dialog, 832, "take-%H%M");
    Select(dialog, 833, 1);
    // Movement: 5 seconds (the current step) off, 30 seconds on.
    Check(dialog, 511, false);
    Check(dialog, 513, true);
    // Advanced: bass out of range (kept), mid in range, treble at its upper bound.
    SetControlText(dialog, 573, "600");
    SetControlText(dialog, 574, "800");
    SetControlText(dialog, 575, "20000");
    Select(dialog, 570, 4);   // 1000 ms
    // SoundTouch: an empty sequence is 0; MIDI: empty voices keep the old count.
    SetControlText(dialog, 583, "");
    SetControlText(dialog, 622, "");
    // Signalsmith: a tonality limit out of range is kept.
    SetControlText(dialog, 616, "25000");
    // Speech stays on, so the volume change is spoken.
    EXPECT_TRUE(Checked(dialog, 841));
    size_t mark = s.Now();
    PressOk(dialog);
    ASSERT_TRUE(WaitGone(dialog));

    // Applied at once: the volume back to 100 %, spoken and heard; the title without the item.
    s.SaidUntil(1, "Volume 100%");
    double after = s.After(std::max(mark, s.Now())).level;
    EXPECT_NEAR(after / loud, 1.0 / (1.5 * 1.5), 0.02);
    EXPECT_TRUE(WaitUntil(3000, [&] { return Title(s.Window()).find("sweep") == std::string::npos; }))
        << Title(s.Window());
    // The current seek step moved to the first one still enabled.
    PostCommand(s.Window(), kSpeakSeekStep);
    EXPECT_EQ(s.SaidUntil(1, "30 seconds").back(), "30 seconds");

    // Saved on OK, before the program exits.
    EXPECT_EQ(s.copy.ReadIni("Playback", "AllowAmplify"), "0");
    EXPECT_EQ(s.copy.ReadIni("Playback", "Volume"), "100");
    EXPECT_EQ(s.copy.ReadIni("Playback", "ShowTitleInWindow"), "0");
    EXPECT_EQ(s.copy.ReadIni("Playback", "RewindOnPauseMs"), "300");
    EXPECT_EQ(s.copy.ReadIni("Playback", "VolumeStep"), "2");
    EXPECT_EQ(s.copy.ReadIni("Playback", "RememberPosMinutes"), "0");
    EXPECT_EQ(s.copy.ReadIni("Recording", "Template"), "take-%H%M");
    EXPECT_EQ(s.copy.ReadIni("Recording", "Format"), "1");
    EXPECT_EQ(s.copy.ReadIni("Movement", "Seek5s"), "0");
    EXPECT_EQ(s.copy.ReadIni("Movement", "Seek30s"), "1");
    EXPECT_EQ(s.copy.ReadIni("Movement", "CurrentSeek"), "3");
    EXPECT_EQ(s.copy.ReadIni("Advanced", "EQBassFreq"), "50.0");
    EXPECT_EQ(s.copy.ReadIni("Advanced", "EQMidFreq"), "800.0");
    EXPECT_EQ(s.copy.ReadIni("Advanced", "EQTrebleFreq"), "20000.0");
    EXPECT_EQ(s.copy.ReadIni("Advanced", "BufferSize"), "1000");
    EXPECT_EQ(s.copy.ReadIni("SoundTouch", "SequenceMs"), "0");
    EXPECT_EQ(s.copy.ReadIni("MIDI", "MaxVoices"), "64");
    EXPECT_EQ(s.copy.ReadIni("Signalsmith", "TonalityLimit"), "0");

    // Opened again, the dialog shows what was stored.
    dialog = OpenOptions(s);
    ASSERT_NE(dialog, nullptr);
    EXPECT_FALSE(Checked(dialog, 503));
    EXPECT_EQ(ControlText(dialog, 832), "take-%H%M");
    EXPECT_EQ(ControlText(dialog, 834), "192 kbps");
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(dialog, 834)));   // MP3
    EXPECT_EQ(ControlText(dialog, 574), "800");
    EXPECT_EQ(ControlText(dialog, 583), "0");

    // The other language: stored, with the restart message once, already in French.
    Select(dialog, 1310, 1);
    PressOk(dialog);
    HWND box = WaitForDialog(s.app->pid, "Quorvelline");
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(ControlText(box, 0xFFFF),
              "Le changement de langue sera enti\xC3\xA8rement appliqu\xC3\xA9 au red\xC3\xA9marrage.");
    PostMessageW(box, WM_COMMAND, IDOK, 0);
    ASSERT_TRUE(WaitGone(dialog));
    EXPECT_EQ(s.copy.ReadIni("General", "Language"), "fr");
}

TEST(OptionsDialog, CancelAndEscapeChangeNothingButAHotkeyAddedStays)
{
    PlaybackSession s("options-cancel");
    WString item;
    StartLoud(s, item);
    ASSERT_NE(s.Window(), nullptr) << s.State();
    double loud = SoundLevel(s);
    ASSERT_GT(loud, 0.3);
    std::string stored = ReadFileBytes(s.copy.IniPath());

    for (bool escape : {false, true}) {
        HWND dialog = OpenOptions(s);
        ASSERT_NE(dialog, nullptr);
        Check(dialog, 503, false);
        Check(dialog, 507, false);
        SetControlText(dialog, 832, "never-%H");
        SetControlText(dialog, 574, "800");
        Select(dialog, 1310, 1);
        if (escape) {
            EXPECT_TRUE(PressKeyOn(dialog, VK_ESCAPE)) << "the focus is not in Options";
        } else {
            PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
        }
        ASSERT_TRUE(WaitGone(dialog)) << escape;
    }
    // Nothing applied, nothing stored: the same file, loud as before, the title kept.
    EXPECT_NEAR(s.After(s.Now()).level / loud, 1.0, 0.02);
    EXPECT_NE(Title(s.Window()).find("sweep"), std::string::npos) << Title(s.Window());
    EXPECT_EQ(ReadFileBytes(s.copy.IniPath()), stored);
    HWND dialog = OpenOptions(s);
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(Checked(dialog, 503));
    EXPECT_EQ(Selected(dialog, 1310), 0);

    // Add... acts at once: the hotkey is in the list and saved, and Cancel keeps it.
    PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(541, BN_CLICKED), 0);
    HWND assign = WaitForDialog(s.app->pid, "Add Global Hotkey");
    ASSERT_NE(assign, nullptr);
    SendDlgItemMessageW(assign, 602, CB_SETCURSEL, 0, 0);
    SendDlgItemMessageW(assign, 601, HKM_SETHOTKEY, MAKEWORD('K', HOTKEYF_CONTROL | HOTKEYF_ALT), 0);
    PressOk(assign);
    ASSERT_TRUE(WaitGone(assign));
    EXPECT_TRUE(WaitUntil(3000, [&] { return SendDlgItemMessageW(dialog, 540, LB_GETCOUNT, 0, 0) == 1; }));
    WCHAR row[256] = {0};
    SendDlgItemMessageW(dialog, 540, LB_GETTEXT, 0, reinterpret_cast<LPARAM>(row));
    EXPECT_EQ(U8(row).rfind("Ctrl+Alt+K - ", 0), 0u) << U8(row);
    ASSERT_TRUE(PressKeyOn(dialog, VK_ESCAPE)) << "the focus is not in Options";
    ASSERT_TRUE(WaitGone(dialog));
    EXPECT_EQ(s.copy.ReadIni("Hotkeys", "Count"), "1");
    EXPECT_EQ(s.copy.ReadIni("Hotkeys", "Hotkey0").rfind("3,75,", 0), 0u) << s.copy.ReadIni("Hotkeys", "Hotkey0");
    EXPECT_EQ(s.copy.ReadIni("Playback", "AllowAmplify"), "1");
}

// The impulse-response button: a file the engine refuses (text) is said, and leaves the
// field, the response in use and the stored path as they were; an audio file is taken.
TEST(OptionsDialog, ARefusedImpulseResponseIsSaidAndReplacesNothing)
{
    PlaybackSession s("options-ir");
    WString good = s.copy.Path("hall.wav"), other = s.copy.Path("room.wav");
    ASSERT_TRUE(heard::WriteSweep(good, 0.2, heard::kTracks[0].base, heard::kSlope, 0.2));
    ASSERT_TRUE(heard::WriteSweep(other, 0.2, heard::kTracks[1].base, heard::kSlope, 0.2));
    WString text = s.copy.MakeFile("notes.wav", "these are notes, not sound\r\n");
    s.copy.WriteIni("DSPEffects", "ConvolutionIR", U8(good));
    s.Start({}, "1");
    ASSERT_NE(s.Window(), nullptr) << s.State();
    HWND dialog = OpenOptions(s);
    ASSERT_NE(dialog, nullptr);
    auto field = [&] {
        WCHAR t[300] = {0};
        GetDlgItemTextW(dialog, 921, t, 300);
        return U8(t);
    };
    const std::string refused = "The impulse response file cannot be opened as audio.";
    auto refusals = [&] {
        Texts all = SpokenTexts(s.speech);
        return std::count(all.begin(), all.end(), refused);
    };
    EXPECT_EQ(field(), "hall.wav");

    auto pick = [&](const WString& path) {
        PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(922, BN_CLICKED), 0);
        HWND picker = WaitForDialog(s.app->pid, "Select Impulse Response file");
        ASSERT_NE(picker, nullptr);
        SendMessageW(GetDlgItem(picker, 0x47c), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(path.c_str()));
        PressOk(picker);
        ASSERT_TRUE(WaitGone(picker));
    };
    pick(text);
    EXPECT_TRUE(WaitUntil(5000, [&] { return refusals() == 1; })) << s.LastSaid("impulse");
    EXPECT_EQ(field(), "hall.wav");
    pick(other);
    EXPECT_TRUE(WaitUntil(5000, [&] { return field() == "room.wav"; })) << field();
    pick(text);
    EXPECT_TRUE(WaitUntil(5000, [&] { return refusals() == 2; }));
    EXPECT_EQ(field(), "room.wav");
    PressOk(dialog);
    ASSERT_TRUE(WaitGone(dialog));
    Close(s.Window());
    EXPECT_EQ(WaitForExit(*s.app), 0);
    s.app.reset();
    EXPECT_EQ(s.copy.ReadIni("DSPEffects", "ConvolutionIR"), U8(other));
}
