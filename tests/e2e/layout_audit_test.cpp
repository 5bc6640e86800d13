// Help > Audit dialog layout in the real program: the Options dialog as shipped fits
// its texts in English and French, so the audit shows only its information box, in
// the interface language, and leaves no report file; the main window stays usable.
#include "gtest_win.h"
#include "e2e/support/driver.h"

using namespace e2e;

namespace {

const int kLayoutAudit = 120;

struct LanguageCase {
    const char* language;
    const char* caption;
    const char* text;
};

}  // namespace

TEST(LayoutAudit, TheShippedOptionsDialogIsCleanInEachLanguage)
{
    const LanguageCase cases[] = {
        {"en", "Layout audit", "No truncated controls found."},
        {"fr", "V\xC3\xA9rification de la disposition", "Aucun contr\xC3\xB4le tronqu\xC3\xA9 trouv\xC3\xA9."},
    };
    for (const LanguageCase& c : cases) {
        PortableCopy copy(std::string("audit_") + c.language);
        copy.WriteIni("General", "Language", c.language);
        StartOptions options;
        SpeechEnv(options, copy.Path("speech.txt"));
        App app = Start(copy, options);
        ASSERT_NE(app.window, nullptr) << c.language;

        size_t spoken = ReadSpeech(copy.Path("speech.txt")).size();
        PostCommand(app.window, kLayoutAudit);
        std::vector<std::string> boxes = WaitAndDismissDialog(app.pid, 15000);
        ASSERT_EQ(boxes.size(), 1u) << c.language;
        EXPECT_EQ(boxes[0], std::string(c.caption) + "|" + c.text) << c.language;
        // Only the box: the hidden Options dialog has gone; nothing was written or said.
        EXPECT_TRUE(WaitUntil(5000, [&] { return TopLevelWindows(app.pid, u"#32770").empty(); })) << c.language;
        EXPECT_FALSE(PathExists(copy.Path("layout_audit.txt"))) << c.language;
        EXPECT_EQ(ReadSpeech(copy.Path("speech.txt")).size(), spoken) << c.language;

        // The audit can run again, and the program then closes as usual.
        PostCommand(app.window, kLayoutAudit);
        boxes = WaitAndDismissDialog(app.pid, 15000);
        ASSERT_EQ(boxes.size(), 1u) << c.language;
        EXPECT_EQ(boxes[0].substr(0, boxes[0].find('|')), c.caption);
        Close(app.window);
        EXPECT_EQ(WaitForExit(app), 0) << c.language;
    }
}
