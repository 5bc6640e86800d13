// The text viewer by ear: Help > Readme, chosen with real keys, opens the guide in the
// program's own viewer (the test prefix has no program for text files) with the caret
// on its first line: the reader says the caption and that line, and each Down the next
// line as the viewer shows it (the guide's long lines wrapped).
#include "gtest_win.h"
#include "e2e/support/reader_session.h"
#include "resources/resource.h"

using namespace e2e;

namespace {

class TextViewer : public ReaderSession {};

// The lines of a multi-line edit of another process as it shows them (a long line
// wrapped is several), without the blank each wrapped line was broken at.
std::vector<std::string> ShownLines(HWND edit)
{
    int length = static_cast<int>(SendMessageW(edit, WM_GETTEXTLENGTH, 0, 0));
    WString text(static_cast<size_t>(length) + 1, 0);
    SendMessageW(edit, WM_GETTEXT, length + 1, reinterpret_cast<LPARAM>(&text[0]));
    text.resize(static_cast<size_t>(length));
    int count = static_cast<int>(SendMessageW(edit, EM_GETLINECOUNT, 0, 0));
    std::vector<std::string> lines;
    for (int i = 0; i < count && i < 8; ++i) {
        int first = static_cast<int>(SendMessageW(edit, EM_LINEINDEX, i, 0));
        int size = static_cast<int>(SendMessageW(edit, EM_LINELENGTH, first, 0));
        WString line = text.substr(static_cast<size_t>(first), static_cast<size_t>(size));
        while (!line.empty() && line.back() == u' ') line.pop_back();
        lines.push_back(U8(line));
    }
    return lines;
}

std::string AsRead(const std::string& line) { return line.empty() ? "blank" : line; }

}  // namespace

TEST_F(TextViewer, TheGuideOpensOnItsFirstLineAndDownReadsTheNext)
{
    WString guide = BuildDirectory() + u"\\docs\\readme.txt";
    CreateDirectoryW(copy.Path("docs").c_str(), nullptr);
    ASSERT_TRUE(CopyFileW(guide.c_str(), copy.Path("docs\\readme.txt").c_str(), FALSE));
    StartApp();
    size_t from = Seen();
    // Alt+H opens the Help menu, R chooses Readme once the menu is up.
    PressKey('H', false, false, true);
    ASSERT_TRUE(WaitUntil(10000, [&] {
        HWND popup = FindWindowW(u"#32768", nullptr);
        return popup && IsWindowVisible(popup);
    }));
    PressKey('R');
    HWND viewer = WaitForDialog(app->pid, "Readme");
    ASSERT_NE(viewer, nullptr);
    ASSERT_TRUE(BringToFront(viewer));
    std::vector<std::string> lines = ShownLines(GetDlgItem(viewer, IDC_VIEWER_TEXT));
    ASSERT_GT(lines.size(), 4u);
    ASSERT_EQ(lines[0], "Quorvelline: a media player for the keyboard and the screen reader");
    std::vector<std::string> read = WaitRead(from, "multi line");
    ASSERT_GE(read.size(), 2u) << Joined(read);
    EXPECT_EQ(read[read.size() - 2], "Readme, dialog") << Joined(read);
    EXPECT_EQ(read.back(), "edit, read only, multi line, " + lines[0]) << Joined(read);
    // Down reads the lines that follow, a blank one as "blank".
    EXPECT_EQ(Joined(Press(VK_DOWN)), AsRead(lines[1]));
    EXPECT_EQ(Joined(Press(VK_DOWN)), AsRead(lines[2]));
    EXPECT_EQ(Joined(Press(VK_DOWN)), AsRead(lines[3]));
    EXPECT_EQ(Joined(Press(VK_UP)), AsRead(lines[2]));
    from = Seen();
    PressKey(VK_ESCAPE);
    EXPECT_TRUE(WaitGone(viewer));
}
