// The settings text in memory against the platform's profile functions: the same
// file read through both gives the same values, the same changes made through both
// give the same bytes, and files without a byte-order mark are decoded as meant.
#include "gtest_win.h"
#include "base/ini_text.h"
#include "base/paths.h"
#include "unit/support/ini_files.h"
#include "unit/support/temp_tree.h"
#include "win_thread.h"
#include <string>
#include <utility>
#include <vector>

namespace {

// Writes the bytes and drops the profile functions' cached copy of the file.
void Put(const WString& path, const std::string& bytes)
{
    WriteBytes(path, bytes);
    // Called after every write in these tests so that the next read through the profile functions
    // sees the new bytes rather than an earlier copy.
    ForgetCachedProfile(path);
}

// Reads one value through the profile functions with a buffer of the given size, so a small size
// truncates the result just as the in-memory text is asked to; the text ends at the first zero in
// the buffer.
WString ProfileString(const WString& path, const WString& section, const WString& key, size_t chars)
{
    // One element more than the size passed, all zeros, so the text read always ends with a zero
    // inside the vector even when the call fills every character it was allowed.
    std::vector<WCHAR> buf(chars + 1, 0);
    // The default matches the one the tests give IniText, so a missing section or key compares
    // equal on both sides and is truncated alike at small sizes, for example to "<defa" at six
    // characters.
    GetPrivateProfileStringW(section.c_str(), key.c_str(), u"<default>", buf.data(), static_cast<DWORD>(chars),
                             path.c_str());
    return WString(buf.data());
}

// A file with the lines that the profile functions treat in particular ways.
const char kAwkwardFile[] =
    "  top = 1\n"
    "[Playback]\n"
    "Volume = 40 \n"
    "volume=99\n"
    "Device=\"Quoted name\"\n"
    "Single='x'\n"
    "Half=\"open\n"
    "Lone=\"\n"
    "Empty=\n"
    "Bare\n"
    ";Comment=5\n"
    "  \t\n"
    "=first\n"
    "=second\n"
    "Hex=0x1F\n"
    "HexUpper=0X1F\n"
    "Signed=-12abc\n"
    "Plus=+7\n"
    "Word=abc\n"
    "Binary=0b101\n"
    "Octal=0o17\n"
    "Huge=99999999999\n"
    "QuotedNumber=\"42\"\n"
    "Inner=  a  b  \n"
    "Unicode=Caf\xC3\xA9 \xCE\xA9 \xE9\x9F\xB3\n"
    "Nbsp=\xC2\xA0x\xC2\xA0\n"
    "Eq=a=b=c\n"
    "\x1A\n"
    "[ Spaced ]\n"
    "k=v\n"
    "[broken\n"
    "after=1\n"
    "[x]y]z\n"
    "k2=v2\n"
    "[PLAYBACK]\n"
    "Later=1\n"
    "Volume=7\n"
    "[Empty]\n";

}  // namespace

// Every section name is crossed with every key name, and each pair is read at five buffer sizes
// and as a number; each result must equal what the profile functions give for the same file.
TEST(IniText, ReadsEveryValueAsTheProfileFunctionsDo)
{
    TempTree tree;
    WString path = tree.Path("awkward.ini");
    // Stored through Utf16File, so the read is expected to report UTF-16 text.
    Put(path, Utf16File(kAwkwardFile));
    IniText ini;
    ASSERT_EQ(ini.Read(path), IniFileState::Read);
    EXPECT_TRUE(ini.IsUtf16());

    // Names that differ only in case or in surrounding spaces, pieces of the odd headers "[x]y]z"
    // and "[broken", a section with no keys, and one that is absent, so header parsing is compared
    // too.
    const char16_t* sections[] = {u"Playback", u"playback", u"PLAYBACK", u"Spaced", u" Spaced ", u"x]y", u"x",
                                  u"broken", u"Empty", u"Missing"};
    // Keys that are present, present in another case, commented out, bare, duplicated or absent,
    // plus names that only match if spaces or brackets were kept.
    const char16_t* keys[] = {u"top",    u"Volume", u"VOLUME", u"Device", u"Single", u"Half",   u"Lone",
                              u"Empty",  u"Bare",   u";Comment", u"Hex",  u"HexUpper", u"Signed", u"Plus",
                              u"Word",   u"Binary", u"Octal",  u"Huge",   u"QuotedNumber", u"Inner", u"Unicode",
                              u"Nbsp",   u"Eq",     u"k",      u" k ",    u"k2",     u"after",  u"Later",
                              u"[broken", u"Missing"};
    for (const char16_t* section : sections) {
        for (const char16_t* key : keys) {
            SCOPED_TRACE(WideToUtf8(WString(section)) + " / " + WideToUtf8(WString(key)));
            // Sizes down to one character check truncation: at 1 only the terminating zero fits,
            // so both sides must return an empty string.
            for (size_t chars : {size_t(256), size_t(8), size_t(6), size_t(2), size_t(1)})
                EXPECT_EQ(ini.String(section, key, u"<default>", chars), ProfileString(path, section, key, chars))
                    << chars << " characters";
            // GetPrivateProfileIntW returns an unsigned value; the cast lets a negative result,
            // such as the default -3, compare as a signed number with the result of Int.
            EXPECT_EQ(ini.Int(section, key, -3),
                      static_cast<int>(GetPrivateProfileIntW(section, key, -3, path.c_str())));
        }
    }
}

// The file is built in UTF-16 with its mark and embedded NULs, and both readers are then asked for
// the names as they appear up to each NUL, including the empty key.
TEST(IniText, ANulInALineEndsWhatIsKeptOfItAsInTheProfileFunctions)
{
    // Names, values and section names with a NUL inside, as a damaged file has them.
    const char16_t text[] = u"\xFEFF[Play\0back]\r\nDevice=\"Spears\t\0( USB)\"\r\nNa\0me=1\r\n\0x=2\r\n=3\r\n"
                            u"Quoted=\"a\0b\"\r\n[Next]\r\nk=v\0\r\n";
    // The size of the array counts its terminating zero; one unit less keeps every embedded NUL
    // but drops that terminator, so the file ends with the last line break.
    std::string bytes(reinterpret_cast<const char*>(text), sizeof text - sizeof(char16_t));
    TempTree tree;
    WString path = tree.Path("damaged.ini");
    Put(path, bytes);
    IniText ini;
    ASSERT_EQ(ini.Read(path), IniFileState::Read);
    // "Play" is the part of the section name "[Play\0back]" that comes before its NUL.
    for (const char16_t* section : {u"Play", u"Next"}) {
        for (const char16_t* key : {u"Device", u"Na", u"Quoted", u"k", u""}) {
            SCOPED_TRACE(WideToUtf8(WString(section)) + " / " + WideToUtf8(WString(key)));
            EXPECT_EQ(ini.String(section, key, u"<default>", 256), ProfileString(path, section, key, 256));
        }
    }
    // The value ends at the NUL, so the closing quote is never reached; the opening quote stays,
    // along with the tab before the NUL.
    EXPECT_EQ(WideToUtf8(ini.String(u"Play", u"Device", u"", 256)), "\"Spears\t");
}

// Numbered reads Track0 to Track6 in one call; each entry must equal a separate
// GetPrivateProfileStringW for that key.
TEST(IniText, NumberedKeysReadAsOneLookupEachWould)
{
    TempTree tree;
    WString path = tree.Path("numbered.ini");
    // The file mixes key order, a duplicate in another case, a quoted value, a bare name, a
    // leading space, a zero-padded number, and a second section whose name differs only in case.
    Put(path, Utf16File("[Playlist]\nTrack3=three\ntrack1=one\nTrack1=shadowed\nTrack0=\"zero\"\nTrack2\n"
                        "Track5= five\nTrack05=not five\nOther=x\n[playlist]\nTrack4=second section\n"));
    IniText ini;
    ASSERT_EQ(ini.Read(path), IniFileState::Read);
    // Seven keys starting from Track0, each read with up to 2048 characters.
    std::vector<WString> got = ini.Numbered(u"Playlist", u"Track", 7, 2048);
    ASSERT_EQ(got.size(), 7u);
    for (int i = 0; i < 7; ++i) {
        WString key = WStrPrintf("Track%d", i);
        std::vector<WCHAR> buf(2048);
        // n is the count of characters copied, so the expected string is built from exactly that
        // many.
        DWORD n = GetPrivateProfileStringW(u"Playlist", key.c_str(), u"", buf.data(), 2048, path.c_str());
        EXPECT_EQ(got[static_cast<size_t>(i)], WString(buf.data(), n)) << i;
    }
    // Of the two spellings of Track1, the first line in the file wins.
    EXPECT_EQ(got[1], WString(u"one"));
    // The quotes around a value are removed, as the profile functions remove them.
    EXPECT_EQ(got[0], WString(u"zero"));
    // An absent section gives as many empty strings as were asked for, not an empty vector.
    EXPECT_TRUE(ini.Numbered(u"Missing", u"Track", 3, 2048) == std::vector<WString>(3));
}

namespace {

// One change that is applied the same way through both writers; which fields are used depends on
// remove and key.
struct Change {
    const char16_t* section;
    const char16_t* key;      // null: the whole section is replaced by `lines`
    // Used only for a set, that is, when key is given and remove is false.
    const char16_t* value;
    // Key and value pairs that become the whole new section, in order.
    std::vector<std::pair<WString, WString>> lines;
    bool remove = false;      // the key goes, or without a key the section
};

// Applies the changes one at a time, with one profile-function call per change.
void ThroughProfileFunctions(const WString& path, const std::vector<Change>& changes)
{
    for (const Change& c : changes) {
        if (c.remove) {
            // A null value deletes the key; when the key is null as well,
            // WritePrivateProfileStringW deletes the whole section.
            WritePrivateProfileStringW(c.section, c.key, nullptr, path.c_str());
            continue;
        }
        if (c.key) {
            WritePrivateProfileStringW(c.section, c.key, c.value, path.c_str());
            continue;
        }
        WString list;
        // WritePrivateProfileSectionW takes key=value strings, each ended by a NUL, with one more
        // NUL after the last.
        for (const auto& line : c.lines) list += line.first + u"=" + line.second + WString(1, 0);
        // This NUL and the one from c_str end the list; with no lines the list is just these two,
        // which gives an empty section.
        list += WString(1, 0);
        WritePrivateProfileSectionW(c.section, list.c_str(), path.c_str());
    }
}

// Makes the same changes on one IniText and writes once at the end, so the result must equal the
// file left after all the single calls.
void InMemory(const WString& path, const std::vector<Change>& changes)
{
    IniText ini;
    // Missing is accepted because the new-file case starts with no file on this side.
    ASSERT_NE(ini.Read(path), IniFileState::Unreadable);
    for (const Change& c : changes) {
        // With a null key, Remove drops the whole section, matching the null-key delete on the
        // profile side.
        if (c.remove) ini.Remove(c.section, c.key);
        else if (c.key) ini.Set(c.section, c.key, c.value);
        else ini.ReplaceSection(c.section, c.lines);
    }
    ASSERT_TRUE(ini.Write(path));
}

}  // namespace

// The same changes made key by key through the profile functions and in memory
// leave the same bytes: key order, section order and format are theirs.
TEST(IniText, ChangesLeaveTheBytesTheProfileFunctionsWouldWrite)
{
    // start is UTF-8 text that becomes the UTF-16 starting file; the changes run in order against
    // both copies.
    struct Case {
        const char* name;
        const char* start;   // null: no file yet
        std::vector<Change> changes;
    } cases[] = {
        {"new file", nullptr,
         {{u"State", u"TrackCount", u"2", {}},
          {u"Playlist", nullptr, nullptr, {{u"Track0", u"C:\\a \u00E9.mp3"}, {u"Track1", u"http://x/?a=b&c=d"}}},
          {u"State", u"CurrentTrack", u"1", {}},
          {u"Empty", nullptr, nullptr, {}},
          {u"state", u"LASTFILE", u"   C:\\lead.mp3", {}},
          {u"State", u"TrackCount", u"3", {}},
          {u"Playback", u"Device", u"", {}}}},
        {"awkward file", kAwkwardFile,
         {{u"Playback", u"Volume", u"50", {}},
          {u"Playback", u"Bare", u"now set", {}},
          {u"playback", u"New", u"1", {}},
          {u"Playback", u"Empty", u"  ", {}},
          {u"Spaced", u"k", u"v", {}},
          {u"Empty", nullptr, nullptr, {{u"e1", u"1"}, {u"e2", u" two"}}},
          {u"x]y", nullptr, nullptr, {}},
          {u"Missing", nullptr, nullptr, {}},
          {u"Added", u"n", u"\u97F3\u697D", {}},
          {u"PLAYBACK", u"Later", u"2", {}}}},
        {"section emptied, then filled", "[RecentFiles]\nFile0=a\nFile10=stale\n[After]\nx=1\n",
         {{u"RecentFiles", nullptr, nullptr, {}},
          {u"RecentFiles", nullptr, nullptr, {{u"File0", u"b"}, {u"File1", u"a"}}},
          {u"After", u"y", u"2", {}}}},
        // What saving and deleting an effect preset does to the file.
        {"keys and sections removed",
         "[Presets]\nCount=2\nName0=A\nName1=B\n[Preset_A]\nPitch=1\n[preset_b]\nPitch=2\nTempo=3\n"
         "[Preset_B]\nRate=4\n[Last]\nk=1\n",
         {{u"Presets", u"name1", nullptr, {}, true},
          {u"Presets", u"Missing", nullptr, {}, true},
          {u"Nowhere", u"k", nullptr, {}, true},
          {u"Preset_B", u"Rate", nullptr, {}, true},
          {u"Preset_A", nullptr, nullptr, {}, true},
          {u"Preset_B", nullptr, nullptr, {}, true},
          {u"Nowhere", nullptr, nullptr, {}, true},
          {u"Presets", u"Count", u"1", {}},
          {u"Presets", u"Name0", nullptr, {}, true},
          {u"Presets", u"Name0", u"B", {}},
          {u"Last", u"k", nullptr, {}, true}}},
    };
    TempTree tree;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both paths are reused by every case, so each file is removed before the case writes its
        // start.
        WString profile = tree.Path("profile.ini"), memory = tree.Path("memory.ini");
        RemoveIni(profile);
        RemoveIni(memory);
        // Without a file the profile functions would write ANSI: they start from an empty
        // UTF-16 file, as the program's own one-key writes do, and the text starts from none.
        Put(profile, c.start ? Utf16File(c.start) : std::string("\xFF\xFE"));
        // In the new-file case the in-memory side gets no file, so it must create one whose bytes
        // equal those on the profile side.
        if (c.start) Put(memory, Utf16File(c.start));
        ThroughProfileFunctions(profile, c.changes);
        InMemory(memory, c.changes);
        // Compared byte for byte, including the mark, line ends and spacing; a failure prints both
        // files decoded.
        std::string want = TempTree::ReadBytes(profile), got = TempTree::ReadBytes(memory);
        EXPECT_EQ(got, want) << "profile functions:\n"
                             << WideToUtf8(DecodeTextFileBytes(want)) << "\nin memory:\n"
                             << WideToUtf8(DecodeTextFileBytes(got));
    }
}

TEST(IniText, TextWithoutAMarkIsUtf8WhenValidElseAnsi)
{
    // utf16 is what IsUtf16 must report: only the UTF-16LE case expects true, while the big-endian
    // file has its value read yet reports false.
    struct Case {
        const char* name;
        std::string bytes;
        const char16_t* value;
        bool utf16;
    } cases[] = {
        {"UTF-8 without a mark", "[A]\r\nk=Caf\xC3\xA9 \xCE\xA9\xCE\xBC\xCE\xAD\xCE\xB3\xCE\xB1 \xE9\x9F\xB3\r\n",
         u"Caf\u00E9 \u03A9\u03BC\u03AD\u03B3\u03B1 \u97F3", false},
        {"ANSI", "[A]\r\nk=Caf\xE9 na\xEFve\r\n", u"Caf\u00E9 na\u00EFve", false},
        {"ASCII", "[A]\r\nk=plain\r\n", u"plain", false},
        {"UTF-8 with its mark", "\xEF\xBB\xBF[A]\r\nk=Caf\xC3\xA9\r\n", u"Caf\u00E9", false},
        {"UTF-16LE", Utf16File("[A]\nk=Caf\xC3\xA9 \xE9\x9F\xB3\n"), u"Caf\u00E9 \u97F3", true},
        {"UTF-16BE", std::string("\xFE\xFF\0[\0A\0]\0\r\0\n\0k\0=\x03\xA9", 18), u"\u03A9", false},
    };
    TempTree tree;
    WString path = tree.Path("encoded.ini");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // One path serves every case and is overwritten each time.
        Put(path, c.bytes);
        IniText ini;
        ASSERT_EQ(ini.Read(path), IniFileState::Read);
        EXPECT_EQ(ini.String(u"A", u"k", u"", 256), WString(c.value));
        EXPECT_EQ(ini.IsUtf16(), c.utf16);
        // Written back, the file is UTF-16LE with its mark and the same text.
        ini.Set(u"A", u"added", u"1");
        ASSERT_TRUE(ini.Write(path));
        std::string written = TempTree::ReadBytes(path);
        // The little-endian mark leads the written file whatever the input encoding was.
        EXPECT_EQ(written.substr(0, 2), std::string("\xFF\xFE"));
        // With all three names null, the call flushes the profile functions' cache, so the read
        // below sees the written file.
        WritePrivateProfileStringW(nullptr, nullptr, nullptr, path.c_str());
        // Read back through the profile functions, the value decodes to the same text, so the
        // rewrite kept every character.
        EXPECT_EQ(ProfileString(path, u"A", u"k", 256), WString(c.value));
    }
}

TEST(IniText, MissingFileAndUnchangedTextWriteNothingNeedless)
{
    TempTree tree;
    // The folder sub is never created, so the read finds no file and the write cannot succeed.
    WString path = tree.Path("sub\\none.ini");
    IniText ini;
    EXPECT_EQ(ini.Read(path), IniFileState::Missing);
    // Both reads fall back to their defaults when the file is missing.
    EXPECT_EQ(ini.String(u"A", u"k", u"fallback", 64), WString(u"fallback"));
    EXPECT_EQ(ini.Int(u"A", u"k", 5), 5);
    ini.Set(u"A", u"k", u"1");
    EXPECT_FALSE(ini.Write(path));   // the folder does not exist: reported, nothing left behind
    EXPECT_FALSE(PathExists(path));

    // A second file that does exist; its last-write time is taken before and after a write that
    // changes nothing.
    WString existing = tree.File("kept.ini", Utf16File("[A]\nk=1\n"));
    FILETIME before, after;
    HANDLE f = CreateFileW(existing.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    GetFileTime(f, nullptr, nullptr, &before);
    CloseHandle(f);
    // A pause, so that a rewrite would carry a later last-write time than the one just taken.
    Sleep(20);
    IniText same;
    ASSERT_EQ(same.Read(existing), IniFileState::Read);
    same.Set(u"A", u"k", u"1");
    // Setting the value that is already stored leaves the text unchanged.
    EXPECT_FALSE(same.Changed());
    // Write still reports success, yet the equal times below show that the file was not touched.
    EXPECT_TRUE(same.Write(existing));
    f = CreateFileW(existing.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    GetFileTime(f, nullptr, nullptr, &after);
    CloseHandle(f);
    EXPECT_EQ(CompareFileTime(&before, &after), 0);
}

// A write cut short (the program killed) leaves its new copy beside the file; the next
// start removes those a minute old, and leaves a write still running and other files.
TEST(IniText, CopiesLeftByWritesCutShortAreRemovedOnceStale)
{
    TempTree tree;
    WString path = tree.File("Quorvelline.ini", Utf16File("[A]\nk=1\n"));
    // ageSeconds is how far back the last-write time is set, and kept is whether the file must
    // survive.
    struct Case { const char* name; int ageSeconds; bool kept; } cases[] = {
        {"Quorvelline.ini.4242.new", 3600, false},
        {"Quorvelline.ini.77.new", 61, false},
        {"Quorvelline.ini.78.new", 5, true},        // a write of another instance, running now
        {"Quorvelline.ini.79.new", -3600, true},    // from the future: the clock was set back
        {"Quorvelline.ini.old", 3600, true},
        {"Other.ini.1.new", 3600, true},
    };
    for (const Case& c : cases) {
        WString file = tree.File(c.name, "partial");
        FILETIME now;
        GetSystemTimeAsFileTime(&now);
        // FILETIME counts 100-nanosecond steps; the union joins its two halves into one 64-bit
        // count.
        ULARGE_INTEGER t{{now.dwLowDateTime, now.dwHighDateTime}};
        // 10,000,000 steps make one second, so an age of 61 moves the time back 610,000,000 steps,
        // and a negative age moves it forward.
        t.QuadPart -= static_cast<LONGLONG>(c.ageSeconds) * 10000000LL;
        FILETIME when{t.LowPart, t.HighPart};
        // Write-attributes access is enough to set the times.
        HANDLE f = CreateFileW(file.c_str(), FILE_WRITE_ATTRIBUTES, 0, nullptr, OPEN_EXISTING, 0, nullptr);
        ASSERT_NE(f, INVALID_HANDLE_VALUE) << c.name;
        // Only the last-write time is set; the creation and access times stay as they were.
        SetFileTime(f, nullptr, nullptr, &when);
        CloseHandle(f);
    }
    // The cases expect only the two .new copies of this file that are 3600 and 61 seconds old to
    // be removed.
    RemoveStaleIniWrites(path);
    for (const Case& c : cases) EXPECT_EQ(PathExists(tree.Path(c.name)), c.kept) << c.name;
    // The file itself must survive.
    EXPECT_TRUE(PathExists(path));
}

namespace {
// Returns the low part of the index that identifies the file on its volume; a different index
// after a write means a new file took the name.
DWORD FileIndex(const WString& path)
{
    // No access rights and full sharing, so the query works even while another handle holds the
    // file.
    HANDLE f = CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, 0, nullptr);
    BY_HANDLE_FILE_INFORMATION info = {};
    GetFileInformationByHandle(f, &info);
    CloseHandle(f);
    return info.nFileIndexLow;
}
}  // namespace

// Another program reading the file for a moment (a second instance, a virus scanner)
// stops it being replaced; the write waits that moment out rather than rewriting the
// file in place, which a kill could cut short.
TEST(IniText, AFileHeldOpenForAMomentIsStillReplacedWhole)
{
    TempTree tree;
    WString path = tree.File("held.ini", Utf16File("[A]\nk=1\n"));
    DWORD before = FileIndex(path);
    // Opened without FILE_SHARE_DELETE, so while this handle is open the file cannot be deleted,
    // and no other file can be renamed over it.
    HANDLE held = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                              0, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    // Closes the handle about 60 ms after the thread starts, so Write meets the held file first.
    WinThread release([&] {
        Sleep(60);
        CloseHandle(held);
    });
    IniText ini;
    ASSERT_EQ(ini.Read(path), IniFileState::Read);
    ini.Set(u"A", u"k", u"2");
    EXPECT_TRUE(ini.Write(path));
    // Joined before the checks, so the handle is closed and the thread has finished.
    release.Join();
    // A new index shows that the file was replaced by another one, not rewritten in place.
    EXPECT_NE(FileIndex(path), before) << "rewritten in place";
    EXPECT_EQ(ProfileString(path, u"A", u"k", 16), WString(u"2"));
}
