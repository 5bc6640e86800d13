// What the small dialogs make of the text typed: the time Jump to Time jumps to,
// the position it shows, the clipboard texts Open URL takes, the cleaned preset name.
#include "gtest_win.h"
#include <string>
#include "window/small_dialogs.h"

namespace {

TEST(JumpToTime, EntriesGiveTheirSecondsAndBadOnesNone)
{
    struct Case {
        const char* typed;
        double seconds;
    };
    const Case cases[] = {
        {"1:30", 90}, {"1:02:03", 3723}, {"75", 75}, {"2.5", 2.5}, {"0:90", 90}, {" 7", 7}, {"1:30abc", 90},
        {"", -1}, {"a word", -1}, {"-5", -5}, {"-1:30", -30}, {"inf", -1}, {"-inf", -1}, {"nan", -1},
        {"1e999", -1}, {"infinity", -1},
    };
    for (const Case& c : cases) EXPECT_DOUBLE_EQ(ParseJumpTime(c.typed), c.seconds) << c.typed;
}

TEST(JumpToTime, ThePositionShownIsCutToWholeSeconds)
{
    const std::pair<double, const char*> cases[] = {
        {3600.7, "1:00:00"}, {59.9, "0:59"}, {0, "0:00"}, {-4, "0:00"}, {754.2, "12:34"}, {36125, "10:02:05"},
    };
    for (const auto& c : cases) EXPECT_EQ(FormatClockTime(c.first), Utf8ToWide(c.second)) << c.first;
}

TEST(OpenUrl, OnlyHttpAndHttpsTextsInAnyCaseAreTaken)
{
    EXPECT_TRUE(HasUrlScheme(TEXT("HTTPS://EXAMPLE.INVALID/")));
    EXPECT_TRUE(HasUrlScheme(TEXT("Http://x")));
    EXPECT_FALSE(HasUrlScheme(TEXT("ftp://x")));
    EXPECT_FALSE(HasUrlScheme(TEXT("word")));
    EXPECT_FALSE(HasUrlScheme(TEXT(" http://x")));
    EXPECT_FALSE(HasUrlScheme(TEXT("http:/")));
}

TEST(PresetName, TrimmedOfBlanksWithLineBreaksReplaced)
{
    // Brackets and '=' stay: the preset's section name writes them in a form of its own.
    EXPECT_EQ(CleanPresetName(TEXT("  Bass [boost]=on  ")), WString(TEXT("Bass [boost]=on")));
    EXPECT_EQ(CleanPresetName(TEXT("\tA\r\nB\t")), WString(TEXT("A__B")));
    EXPECT_EQ(CleanPresetName(TEXT(" \t  ")), WString());
    EXPECT_EQ(CleanPresetName(TEXT("in  side")), WString(TEXT("in  side")));
}

}  // namespace
