// Jump to Time, Open URL and the preset name dialog driven through their controls
// in the real program: the text set, OK or Escape pressed, and what the device
// heard, what was spoken and what the settings file holds afterwards.
#include "gtest_win.h"
#include <cmath>
#include <regex>
#include "e2e/support/dialog_controls.h"
#include "e2e/support/session.h"
#include "e2e/support/stream_server.h"
#include "native_process.h"

using namespace e2e;
using heard::Heard;
using heard::kRate;

namespace {

const Keystroke kJump{'J', false, false, 217}, kOpenUrl{'U', true, false, 104};
const Keystroke kPause{'C', false, false, 213}, kPlay{'X', false, false, 212};
const int kTimeEdit = 661, kUrlEdit = 651, kPresetEdit = 916;

// Silence with three sweeps at the places the jumps land, so a stretch heard tells
// where in the item it lies: the sweep of heard's item 0 from 0 s, item 1 from
// 70 s, item 2 from 3715 s. At 8000 Hz so that an hour stays small.
const double kSegments[3][2] = {{0, 45}, {70, 115}, {3715, 3730}};

bool WriteJumpFixture(const WString& path)
{
    const uint32_t rate = 8000;
    std::vector<int16_t> samples(static_cast<size_t>(kSegments[2][1] * rate));
    for (int item = 0; item < 3; ++item) {
        size_t from = static_cast<size_t>(kSegments[item][0] * rate), to = static_cast<size_t>(kSegments[item][1] * rate);
        double base = heard::kTracks[item].base;
        for (size_t i = from; i < to; ++i) {
            double t = static_cast<double>(i - from) / rate;
            double v = 0.5 * std::sin(2.0 * M_PI * (base * t + heard::kSlope * t * t / 2.0));
            samples[i] = static_cast<int16_t>(std::lround(v * 32767.0));
        }
    }
    return wav::WritePcm16(path, rate, 1, samples);
}

struct Place {
    double seconds = -1;   // where in the item (-1: none of the sweeps)
    size_t frame = 0;      // the device frame it was heard at
};

// The place in the item of the sound heard first after `mark`.
Place HeardAfter(const PlaybackSession& s, size_t mark)
{
    wav::Audio a = s.Played(mark + kRate);
    size_t first = heard::FirstSound(a, mark);
    a = s.Played(first + kRate / 20 + heard::kWindow);
    Heard h = heard::Measure(a, first + kRate / 20);
    Place p;
    p.frame = h.at;
    if (h.item >= 0) p.seconds = kSegments[h.item][0] + h.position;
    return p;
}

// The seconds of sound the device played between two places.
double PlayedBetween(const PlaybackSession& s, const Place& from, const Place& to)
{
    wav::Audio a = s.Played(to.frame);
    return heard::SoundSeconds(a, from.frame, to.frame);
}

}  // namespace

TEST(SmallDialogs, JumpToTimeLandsWhereTheEntrySaysAndBadEntriesJumpNowhere)
{
    PlaybackSession s("jump");
    WString item = s.copy.Path("long.wav");
    ASSERT_TRUE(WriteJumpFixture(item));
    s.Start({item}, "2");
    ASSERT_NE(s.Window(), nullptr) << s.State();
    s.Played(kRate / 2);

    struct Case {
        const char* typed;
        double lands;       // -1: stays where it was
        const char* shown;  // the position the dialog shows when it opens
    };
    const Case cases[] = {
        {"75", 75, "0:0\\d"},      {"1:30", 90, "1:\\d\\d"}, {"0:80", 80, "1:\\d\\d"},
        {"1:02:03", 3723, "1:\\d\\d"}, {"2.5", 2.5, "1:02:\\d\\d"}, {"a word", -1, "0:\\d\\d"},
        {"-5", -1, "0:\\d\\d"},    {"", -1, "0:\\d\\d"},     {"inf", -1, "0:\\d\\d"},
        {"nan", -1, "0:\\d\\d"},   {"1e999", -1, "0:\\d\\d"}, {"-1:30", -1, "0:\\d\\d"},
    };
    Place before;
    for (const Case& c : cases) {
        s.Press(kPause, 0);
        s.Key(kJump);
        HWND dialog = WaitForDialog(s.app->pid, "Jump to Time");
        ASSERT_NE(dialog, nullptr) << c.typed;
        EXPECT_EQ(FocusOf(dialog), GetDlgItem(dialog, kTimeEdit)) << c.typed;
        std::string shown = ControlText(dialog, kTimeEdit);
        EXPECT_TRUE(std::regex_match(shown, std::regex(c.shown))) << c.typed << ": shown " << shown;
        SetControlText(dialog, kTimeEdit, c.typed);
        PressOk(dialog);
        ASSERT_TRUE(WaitGone(dialog)) << c.typed;
        size_t mark = s.Now();
        s.Press(kPlay, 0);
        Place at = HeardAfter(s, mark);
        if (c.lands >= 0) {
            EXPECT_NEAR(at.seconds, c.lands, 0.4) << c.typed;
        } else {
            // The item goes on from where it was paused: on by what was played since.
            EXPECT_NEAR(at.seconds, before.seconds + PlayedBetween(s, before, at), 0.3) << c.typed;
        }
        before = at;
    }

    // Escape closes it without a jump, the text typed or not.
    s.Press(kPause, 0);
    s.Key(kJump);
    HWND dialog = WaitForDialog(s.app->pid, "Jump to Time");
    ASSERT_NE(dialog, nullptr);
    SetControlText(dialog, kTimeEdit, "2");
    EXPECT_TRUE(PressKeyOn(dialog, VK_ESCAPE)) << "the focus is not in the window";
    ASSERT_TRUE(WaitGone(dialog));
    size_t mark = s.Now();
    s.Press(kPlay, 0);
    Place at = HeardAfter(s, mark);
    EXPECT_NEAR(at.seconds, before.seconds + PlayedBetween(s, before, at), 0.3);
    EXPECT_TRUE(DismissDialogs(s.app->pid).empty());
}

TEST(SmallDialogs, OpenUrlTakesAnHttpClipboardAndPlaysTheStreamTyped)
{
    PlaybackSession s("openurl");
    WString mp3 = s.copy.Path("tone.mp3");
    ASSERT_TRUE(WriteToneMp3(mp3, 20));
    StreamServer server(s.copy, mp3);
    ASSERT_TRUE(server.Running());
    s.Start({}, "2");
    ASSERT_NE(s.Window(), nullptr) << s.State();

    // Only a text that begins with http:// or https://, in any case, fills the field.
    struct ClipCase {
        const char* clipboard;
        const char* shown;
    };
    const ClipCase clips[] = {
        {"HTTPS://EXAMPLE.INVALID/Radio", "HTTPS://EXAMPLE.INVALID/Radio"},
        {"http://example.invalid/a b", "http://example.invalid/a b"},
        {"ftp://example.invalid/radio", ""},
        {"radio", ""},
        {" http://example.invalid/", ""},
    };
    for (const ClipCase& c : clips) {
        EXPECT_TRUE(PutClipboardText(c.clipboard));
        s.Key(kOpenUrl);
        HWND dialog = WaitForDialog(s.app->pid, "Open URL");
        ASSERT_NE(dialog, nullptr) << c.clipboard;
        EXPECT_EQ(ControlText(dialog, kUrlEdit), c.shown) << c.clipboard;
        EXPECT_EQ(FocusOf(dialog), GetDlgItem(dialog, kUrlEdit)) << c.clipboard;
        EXPECT_TRUE(PressKeyOn(dialog, VK_ESCAPE)) << "the focus is not in the window";
        EXPECT_TRUE(WaitGone(dialog)) << c.clipboard;
    }
    // Escape and an empty field open nothing.
    EXPECT_TRUE(PutClipboardText("nothing"));
    s.Key(kOpenUrl);
    HWND dialog = WaitForDialog(s.app->pid, "Open URL");
    ASSERT_NE(dialog, nullptr);
    PressOk(dialog);
    ASSERT_TRUE(WaitGone(dialog));
    // A second and a half of the device's time after the dialog closed: long enough for
    // a late wrong start, even on a loaded machine, to show.
    wav::Audio silent = s.Played(s.Now() + kRate * 3 / 2);
    EXPECT_GE(silent.Frames(), kRate * 3 / 2);
    EXPECT_EQ(heard::SoundSeconds(silent, 0, silent.Frames()), 0);

    // The URL typed plays: the local server's tone reaches the device.
    s.Key(kOpenUrl);
    dialog = WaitForDialog(s.app->pid, "Open URL");
    ASSERT_NE(dialog, nullptr);
    SetControlText(dialog, kUrlEdit, U8(server.Url("/file")));
    PressOk(dialog);
    ASSERT_TRUE(WaitGone(dialog));
    ASSERT_TRUE(s.HeardMoreThan(0.5, 20000));
    wav::Audio a = wav::Read(s.wav);
    size_t first = heard::FirstSound(a, 0);
    a = s.Played(first + kRate / 5 + heard::kWindow);
    EXPECT_NEAR(heard::Frequency(a, first + kRate / 5, heard::kWindow), 440, 3);
    EXPECT_TRUE(DismissDialogs(s.app->pid).empty());
}

TEST(SmallDialogs, ThePresetNameIsCleanedAndABlankNameSavesNothing)
{
    PlaybackSession s("presetname");
    s.Start({}, "2");
    ASSERT_NE(s.Window(), nullptr) << s.State();
    auto saveAs = [&](const char* typed, bool escape) {
        PostCommand(s.Window(), 7200);
        HWND dialog = WaitForDialog(s.app->pid, "Save Effect Preset");
        ASSERT_NE(dialog, nullptr) << typed;
        EXPECT_EQ(FocusOf(dialog), GetDlgItem(dialog, kPresetEdit)) << typed;
        EXPECT_EQ(ControlText(dialog, kPresetEdit), "") << typed;
        SetControlText(dialog, kPresetEdit, typed);
        if (escape) {
            EXPECT_TRUE(PressKeyOn(dialog, VK_ESCAPE)) << "the focus is not in the window";
        } else {
            PressOk(dialog);
        }
        ASSERT_TRUE(WaitGone(dialog)) << typed;
    };
    saveAs("  Bass [boost]=on  ", false);
    EXPECT_EQ(s.Said(1), Texts{"Saved preset Bass [boost]=on"});
    saveAs(" \t  ", false);
    saveAs("Escaped", true);
    saveAs("\tSecond\t", false);
    EXPECT_EQ(s.Said(1), Texts{"Saved preset Second"});   // nothing for the blank and the escaped ones
    Close(s.Window());
    EXPECT_EQ(WaitForExit(*s.app), 0);
    s.app.reset();
    EXPECT_EQ(s.copy.ReadIni("Presets", "Count"), "2");
    EXPECT_EQ(s.copy.ReadIni("Presets", "Name0"), "Bass [boost]=on");
    EXPECT_EQ(s.copy.ReadIni("Presets", "Name1"), "Second");
    // Brackets and '=' would end a section's name or a key: written as %XX there.
    EXPECT_EQ(s.copy.ReadIni("Preset_Bass %5Bboost%5D%3Don", "Rate"), "1.0000");
    EXPECT_EQ(s.copy.ReadIni("Preset_Escaped", "Rate", "none"), "none");
}
