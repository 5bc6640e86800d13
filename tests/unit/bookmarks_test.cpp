// Bookmarks shown by the dialog's filter: the current entry's (letter case ignored)
// or all of them, newest first as stored; and the playlist entry a jump plays.
#include "gtest_win.h"
#include "playback/playlist/bookmarks.h"

namespace {

// Only the id and the path are set, so the tests tell bookmarks apart by id alone.
Bookmark Make(int id, const char16_t* path)
{
    Bookmark b;
    b.id = id;
    b.path = path;
    return b;
}

// Reduces a result to its ids in order, so both its contents and its order are checked by one
// comparison.
std::vector<int> Ids(const std::vector<Bookmark>& list)
{
    std::vector<int> out;
    for (const Bookmark& b : list) out.push_back(b.id);
    return out;
}

}  // namespace

TEST(Bookmarks, TheFilterShowsTheCurrentEntrysBookmarksWhateverTheirCaseInStoredOrder)
{
    // Ids fall from 7 to 3 as stored. 5 differs from 7 only in letter case, and 3 begins with 7's
    // path, so a prefix match would wrongly take it in.
    const std::vector<Bookmark> all = {Make(7, u"C:\\Music\\A.mp3"), Make(6, u"C:\\Music\\b.mp3"),
                                       Make(5, u"c:\\music\\a.MP3"), Make(4, u"http://Host/Radio"),
                                       Make(3, u"C:\\Music\\A.mp3.bak")};
    struct Case {
        const char16_t* current;
        bool showAll;
        std::vector<int> ids;
    } cases[] = {
        {u"c:\\music\\a.MP3", false, {7, 5}},
        {u"C:\\MUSIC\\A.MP3", false, {7, 5}},
        {u"HTTP://HOST/RADIO", false, {4}},
        {u"", false, {}},   // opened without a current entry
        {u"", true, {7, 6, 5, 4, 3}},
        {u"C:\\Music\\A.mp3", true, {7, 6, 5, 4, 3}},
        {u"C:\\Music\\none.mp3", false, {}},
    };
    // With showAll set, the current entry plays no part. Without it, an empty or unmatched current
    // entry gives an empty list.
    for (const Case& c : cases) EXPECT_EQ(Ids(FilterBookmarks(all, c.current, c.showAll)), c.ids);
}

TEST(Bookmarks, AJumpFindsTheFirstEqualEntryLetterCaseIgnored)
{
    const std::vector<WString> playlist = {u"C:\\m\\one.wav", u"C:\\M\\TWO.WAV", u"c:\\m\\two.wav"};
    // Entries 1 and 2 both match once case is ignored, and the first of them wins.
    EXPECT_EQ(FindPlaylistEntry(playlist, u"c:\\m\\two.wav"), 1);
    EXPECT_EQ(FindPlaylistEntry(playlist, u"C:\\m\\one.wav"), 0);
    // One letter short fails, so a match needs the whole path.
    EXPECT_EQ(FindPlaylistEntry(playlist, u"C:\\m\\one.wa"), -1);
    EXPECT_EQ(FindPlaylistEntry({}, u"C:\\m\\one.wav"), -1);
}
