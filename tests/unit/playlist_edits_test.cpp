// The Playlist Manager's edits: row texts, removing, moving and pasting entries
// with the current index kept on its entry.
#include "gtest_win.h"
#include "playback/playlist/playlist_edits.h"

namespace {

std::vector<WString> Entries(int count)
{
    std::vector<WString> out;
    for (int i = 0; i < count; ++i) out.push_back(WStrPrintf("C:\\m\\%c.mp3", 'a' + i));
    return out;
}

std::string Names(const std::vector<WString>& entries)
{
    std::string out;
    for (const WString& e : entries) out += static_cast<char>(e[5]);
    return out;
}

}  // namespace

TEST(PlaylistEdits, RowTextsNumberTheEntriesAndShowTheirLastPart)
{
    struct Case {
        int index;
        const char16_t* entry;
        const char16_t* row;
    } cases[] = {
        {0, u"C:\\Music\\a.mp3", u"1. a.mp3"},
        {9, u"http://host/radio/stream.mp3", u"10. stream.mp3"},
        {2, u"bare.ogg", u"3. bare.ogg"},
        {3, u"C:/mixed\\dir/z.flac", u"4. z.flac"},
        {4, u"http://host/dir/", u"5. "},
    };
    for (const Case& c : cases) EXPECT_EQ(PlaylistRowText(c.index, c.entry), WString(c.row)) << c.index;
}

TEST(PlaylistEdits, RemovingKeepsTheCurrentEntryOrForgetsIt)
{
    struct Case {
        std::vector<int> selection;
        int current, removed;
        const char* left;
        int currentAfter;
    } cases[] = {
        {{1, 4}, 3, 2, "acd", 2},   // entries 1 and 4 of five, current 3
        {{3}, 3, 1, "abce", -1},    // the playing entry: none is current
        {{0, 1, 2, 3, 4}, 2, 5, "", -1},
        {{4}, 1, 1, "abcd", 1},
        {{0}, -1, 1, "bcde", -1},
    };
    for (const Case& c : cases) {
        std::vector<WString> list = Entries(5);
        int current = c.current;
        EXPECT_EQ(RemoveEntries(list, current, c.selection), c.removed);
        EXPECT_EQ(Names(list), c.left);
        EXPECT_EQ(current, c.currentAfter) << c.left;
    }
}

TEST(PlaylistEdits, MovingABlockCarriesTheCurrentIndexWithItsEntry)
{
    struct Case {
        std::vector<int> selection;
        int delta, current;
        bool moved;
        const char* order;
        int currentAfter;
    } cases[] = {
        {{1, 2}, 1, 3, true, "adbce", 1},   // Alt+Down over the current entry
        {{1, 2}, 1, 1, true, "adbce", 2},   // the current entry moves with the block
        {{1, 2}, -1, 0, true, "bcade", 2},
        {{0, 1}, -1, 0, false, "abcde", 0},   // already at the top
        {{4}, 1, 4, false, "abcde", 4},       // already at the bottom
        {{}, 1, 0, false, "abcde", 0},
        {{1, 3}, -1, 2, true, "badce", 3},  // a split selection moves each entry
    };
    for (const Case& c : cases) {
        std::vector<WString> list = Entries(5);
        int current = c.current;
        EXPECT_EQ(MoveEntries(list, current, c.selection, c.delta), c.moved) << c.order;
        EXPECT_EQ(Names(list), c.order);
        EXPECT_EQ(current, c.currentAfter) << c.order;
    }
}

TEST(PlaylistEdits, PastingInsertsAfterTheCaretAndShiftsTheCurrentIndex)
{
    std::vector<WString> pasted = {u"C:\\m\\x.mp3", u"C:\\m\\y.mp3", u"C:\\m\\z.mp3"};
    struct Case {
        int at, current, used;
        const char* order;
        int currentAfter;
    } cases[] = {
        {1, 1, 1, "axyzbcde", 4},   // caret on 0: inserted at 1 to 3, current 1 becomes 4
        {1, 0, 1, "axyzbcde", 0},
        {-1, 2, 5, "abcdexyz", 2},  // no caret: appended
        {0, 0, 0, "xyzabcde", 3},
        {99, -1, 5, "abcdexyz", -1},
    };
    for (const Case& c : cases) {
        std::vector<WString> list = Entries(5);
        int current = c.current;
        EXPECT_EQ(InsertEntries(list, current, c.at, pasted), c.used);
        EXPECT_EQ(Names(list), c.order);
        EXPECT_EQ(current, c.currentAfter) << c.order;
    }
}
