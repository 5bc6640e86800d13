// Recording file names at a fixed time: the English and French tokens, every
// strftime code, a '%' that starts no code, and names that must stay one plain
// file inside the recording folder, and never one that is there already.
#include "gtest_win.h"
#include "playback/recording.h"
#include "unit/support/temp_tree.h"
#include <cstring>

namespace {

// 14:05:09 on Tuesday 3 March 2026.
struct tm FixedTime()
{
    struct tm t;
    std::memset(&t, 0, sizeof t);
    t.tm_year = 2026 - 1900;
    t.tm_mon = 2;
    t.tm_mday = 3;
    t.tm_hour = 14;
    t.tm_min = 5;
    t.tm_sec = 9;
    t.tm_wday = 2;
    t.tm_yday = 61;
    t.tm_isdst = 0;
    return t;
}

std::string Name(const std::u16string& tmpl, int format = RECORDING_WAV)
{
    struct tm t = FixedTime();
    return WideToUtf8(FormatRecordingFileName(tmpl, t, format));
}

TEST(RecordingTemplate, TokensBecomeTimeCodesInTableOrder)
{
    struct Case {
        const char16_t* in;
        const char16_t* out;
    } cases[] = {
        {u"{ann\u00E9e}{annee}{mois}{jour}", u"%Y%Y%m%d"},
        {u"{heure}{minute}{seconde}", u"%H%M%S"},
        {u"{year}-{month}-{day} {hour}{min}{second}{sec}", u"%Y-%m-%d %H%M%S%S"},
        // "{minute}" is French and comes before "{min}".
        {u"{minute}", u"%M"},
        // Case matters: capitalised tokens stay as written.
        {u"{Year}{MOIS}", u"{Year}{MOIS}"},
        // Each occurrence, scanning on after the inserted code.
        {u"{day}{day}{{day}}", u"%d%d{%d}"},
        {u"", u""},
    };
    for (const Case& c : cases) EXPECT_EQ(ExpandRecordingTemplate(c.in), std::u16string(c.out)) << WideToUtf8(c.in);
}

TEST(RecordingFileName, ExpandsTokensAndEveryTimeCode)
{
    struct Case {
        const char16_t* tmpl;
        int format;
        const char* name;
    } cases[] = {
        {u"%Y-%m-%d_%H-%M-%S", RECORDING_WAV, "2026-03-03_14-05-09.wav"},   // the default template
        {u"{year}-{mois}-{jour} {heure}h{min}", RECORDING_MP3, "2026-03-03 14h05.mp3"},
        {u"{Year} {ann\u00E9e}", RECORDING_OGG, "{Year} 2026.ogg"},
        {u"rec", RECORDING_FLAC, "rec.flac"},
        {u"rec", 7, "rec.wav"},   // an unknown format records WAV
        // Codes beyond the six of the tokens, in the "C" locale.
        {u"%a %A %b %B", RECORDING_WAV, "Tue Tuesday Mar March.wav"},
        {u"%y %j %e %I%p %u %w", RECORDING_WAV, "26 062  3 02PM 2 2.wav"},
        {u"%F %T", RECORDING_WAV, "2026-03-03 14_05_09.wav"},
        {u"%D %R", RECORDING_WAV, "03_03_26 14_05.wav"},
        {u"%C %g %G %V %U %W", RECORDING_WAV, "20 26 2026 10 09 09.wav"},
        // "%%" is one '%'; a '%' that starts no code stays as written.
        {u"100%%", RECORDING_WAV, "100%.wav"},
        {u"50% off %q %", RECORDING_WAV, "50% off %q %.wav"},
        {u"%{year}", RECORDING_WAV, "%2026.wav"},
        {u"%%{year}", RECORDING_WAV, "%2026.wav"},
        {u"%%Y", RECORDING_WAV, "%Y.wav"},
        // Tabs and line breaks cannot stand in a name.
        {u"a%nb%tc", RECORDING_WAV, "a_b_c.wav"},
        {u"caf\u00E9 \u266B", RECORDING_WAV, "caf\u00E9 \u266B.wav"},   // UTF-8
    };
    for (const Case& c : cases) EXPECT_EQ(Name(c.tmpl, c.format), c.name) << WideToUtf8(c.tmpl);
}

TEST(RecordingFileName, StaysOneFileInsideTheFolder)
{
    struct Case {
        const char16_t* tmpl;
        const char* name;
    } cases[] = {
        {u"..\\..\\Windows\\evil", ".._.._Windows_evil.wav"},
        {u"../up/{year}", ".._up_2026.wav"},
        {u"C:\\rec", "C__rec.wav"},
        {u"\\\\server\\share\\x", "__server_share_x.wav"},
        {u"%c", "Tue Mar  3 14_05_09 2026.wav"},   // the locale's date and time hold ':'
        {u"a<b>c\"d|e?f*g", "a_b_c_d_e_f_g.wav"},
        {u"..", "...wav"},
        // Device names, with or without more after a dot.
        {u"NUL", "_NUL.wav"},
        {u"con", "_con.wav"},
        {u"Com1", "_Com1.wav"},
        {u"lpt9.x", "_lpt9.x.wav"},
        {u"aux ", "_aux .wav"},
        {u"COM0", "COM0.wav"},
        {u"CONSOLE", "CONSOLE.wav"},
        {u"", ".wav"},
    };
    for (const Case& c : cases) EXPECT_EQ(Name(c.tmpl), c.name) << WideToUtf8(c.tmpl);
}

TEST(RecordingFileName, ALongTemplateIsCutToOneNameWithItsExtension)
{
    std::u16string tmpl(300, u'x');
    std::u16string name = FormatRecordingFileName(tmpl, FixedTime(), RECORDING_FLAC);
    EXPECT_EQ(name.size(), 255u);
    EXPECT_EQ(name.substr(250), u".flac");
    // Codes count as what they expand to, and a surrogate pair is never split.
    tmpl = std::u16string(248, u'y') + u"\U0001F3B5" + u"{year}";
    name = FormatRecordingFileName(tmpl, FixedTime(), RECORDING_WAV);
    EXPECT_EQ(name, std::u16string(248, u'y') + u"\U0001F3B5" + u"2.wav");
    tmpl = std::u16string(250, u'y') + u"\U0001F3B5";
    name = FormatRecordingFileName(tmpl, FixedTime(), RECORDING_WAV);
    EXPECT_EQ(name, std::u16string(250, u'y') + u".wav");
}

// A name that is taken, in any letter case, gets the first free counter; a free one
// stays as it is; with the counter the name still fits 255 characters.
TEST(RecordingFileName, ANameThatExistsGetsTheFirstFreeCounter)
{
    TempTree tree;
    WString folder = tree.Folder("rec");
    tree.File("rec/take 2026.wav", "kept");
    tree.File("rec/TAKE 2026 (2).WAV", "kept");
    tree.File("rec/a.b.ogg", "kept");
    WString long254 = WString(250, u'z') + u".mp3";
    tree.File("rec/" + WideToUtf8(long254), "kept");
    struct Case {
        std::u16string name;
        std::u16string path;
    } cases[] = {
        {u"take 2026.wav", u"\\take 2026 (3).wav"},
        {u"new.wav", u"\\new.wav"},
        {u"a.b.ogg", u"\\a.b (2).ogg"},
        {long254, u"\\" + WString(247, u'z') + u" (2).mp3"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FreeRecordingPath(folder, c.name), folder + c.path) << WideToUtf8(c.name);
        EXPECT_EQ(FreeRecordingPath(folder + u"\\", c.name), folder + c.path) << WideToUtf8(c.name);
    }
    EXPECT_EQ(TempTree::ReadBytes(folder + u"\\take 2026.wav"), "kept");
}

}  // namespace
