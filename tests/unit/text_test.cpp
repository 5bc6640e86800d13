// Clock times, file names and the UTF-8/UTF-16 conversions.
#include "gtest_win.h"
#include "base/paths.h"
#include "platform/paths.h"
#include "base/text.h"

TEST(FormatClockTime, Table)
{
    struct Case { double seconds; const char16_t* text; } cases[] = {
        {-3, u"0:00"}, {0, u"0:00"}, {5, u"0:05"}, {59.9, u"0:59"}, {60, u"1:00"}, {3599, u"59:59"},
        {3600, u"1:00:00"}, {90061, u"25:01:01"}, {1e12, u"596523:14:07"},
    };
    for (const Case& c : cases) EXPECT_EQ(FormatClockTime(c.seconds), WString(c.text)) << c.seconds;
}

TEST(FileNameFromPath, Table)
{
    struct Case { const char16_t* path; const char16_t* name; } cases[] = {
        {u"C:\\Music\\a.mp3", u"a.mp3"}, {u"http://host/x/y.mp3", u"y.mp3"}, {u"bare.ogg", u"bare.ogg"},
        {u"C:\\Music\\", u""}, {u"C:\\mixed/dir\\z.flac", u"z.flac"}, {u"C:/a\\b/c", u"c"}, {u"", u""},
    };
    for (const Case& c : cases) EXPECT_EQ(FileNameFromPath(c.path), WString(c.name));
}

TEST(ExtensionOf, Table)
{
    struct Case { const char16_t* path; const char16_t* ext; } cases[] = {
        {u"C:\\Music\\a.MP3", u".mp3"}, {u"list.M3U8", u".m3u8"}, {u"C:\\my.folder\\notes", u""},
        {u"C:/my.folder/x.Ogg", u".ogg"}, {u"archive.tar.GZ", u".gz"}, {u"dot.", u"."}, {u"plain", u""},
        {u"", u""}, {u"http://host/clip.WebM", u".webm"}, {u"C:\\\u00C9T\u00C9.\u00C9", u".\u00E9"},
    };
    for (const Case& c : cases) EXPECT_EQ(ExtensionOf(c.path), WString(c.ext)) << WideToUtf8(c.path);
}

// Both forms fold ASCII letters only, on either side, and end at the text's end.
TEST(StartsWithAsciiNoCase, Table)
{
    struct Case { const char* text; const char* prefix; bool starts; } cases[] = {
        {"HTTP://x", "http://", true}, {"http://x", "HTTP://", true}, {"chapter01NAME=a", "CHAPTER", true},
        {"Title=x", "TITLE", true}, {"htt", "http://", false}, {"", "", true}, {"", "a", false},
        {"\xC3\x89t\xC3\xA9", "\xC3\xA9", false}, {"hTtPs://", "https://", true}, {"ftp:/", "ftp://", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(StartsWithAsciiNoCase(c.text, c.prefix), c.starts) << c.text << " / " << c.prefix;
        EXPECT_EQ(StartsWithAsciiNoCase(Utf8ToWide(c.text), c.prefix), c.starts) << c.text << " / " << c.prefix;
    }
    EXPECT_FALSE(StartsWithAsciiNoCase(static_cast<const char*>(nullptr), "a"));
}

TEST(TextConversion, RoundTripsAndEdges)
{
    struct Case { const char* utf8; const char16_t* wide; } cases[] = {
        {"", u""},
        {"plain", u"plain"},
        {"\xC3\xA9", u"\u00E9"},                      // one accented letter: one UTF-16 unit
        {"\xF0\x9F\x8E\xB5 note", u"\U0001F3B5 note"}, // outside the BMP: a surrogate pair
        {"caf\xC3\xA9 \xE2\x82\xAC", u"caf\u00E9 \u20AC"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Utf8ToWide(c.utf8), WString(c.wide)) << c.utf8;
        EXPECT_EQ(WideToUtf8(WString(c.wide)), std::string(c.utf8)) << c.utf8;
    }
    EXPECT_EQ(Utf8ToWide(std::string("ab\0cd", 5)), WString(u"ab"));   // stops at the first NUL
    EXPECT_EQ(WString(u"\U0001F3B5").size(), 2u);
    EXPECT_EQ(Utf8ToWide(static_cast<const char*>(nullptr)), WString());
    EXPECT_FALSE(Utf8ToWide("\xFF\xFE bad").empty());                  // replaced, not rejected
    EXPECT_EQ(WideToUtf8(WString(u"ab\0cd", 5)), std::string("ab"));
    EXPECT_EQ(WideToUtf8(static_cast<const WCHAR*>(nullptr)), std::string());
}

// Files of our users that do not say their encoding: UTF-8 where the whole text is
// strict UTF-8, else the ANSI code page (here Windows-1252), never dropped; and a whole
// file by its byte-order mark first.
TEST(TextConversion, Utf8ElseAnsi)
{
    struct Case { std::string bytes; const char16_t* wide; } cases[] = {
        {"", u""},
        {"Caf\xC3\xA9", u"Caf\u00E9"},
        {"Caf\xE9", u"Caf\u00E9"},                          // Latin-1
        {"\x80 \x81", u"\u20AC \u0081"},                   // Windows-1252, its gaps kept
        {"\xED\xA0\x80", u"\u00ED\u00A0\u20AC"},            // an encoded surrogate is no UTF-8
        {"\xC0\xAF", u"\u00C0\u00AF"},                      // nor is an overlong form
        {"\xC3\xA9\xE9", u"\u00C3\u00A9\u00E9"},            // one bad byte: the whole text is ANSI
    };
    for (const Case& c : cases) {
        WString want(c.wide);
        EXPECT_EQ(Utf8OrAnsiToWide(c.bytes), want) << c.bytes;
        EXPECT_EQ(DecodeTextFileBytes(c.bytes), want) << c.bytes;
    }
    EXPECT_EQ(Utf8OrAnsiToWide(std::string("a\0\xC3\xA9", 4)), WString(u"a\0\u00E9", 3));   // a NUL is no end
    EXPECT_EQ(DecodeTextFileBytes("\xEF\xBB\xBF" "Caf\xC3\xA9"), WString(u"Caf\u00E9"));
    EXPECT_EQ(DecodeTextFileBytes(std::string("\xFF\xFE" "a\0\xE9\0", 6)), WString(u"a\u00E9"));
    EXPECT_EQ(DecodeTextFileBytes(std::string("\xFE\xFF\0a\0\xE9", 6)), WString(u"a\u00E9"));
}

// The conversion itself (platform/paths.h): the string forms take the whole string,
// NULs inside it too; the pointer forms stop at the first NUL and take null as empty.
TEST(TextConversion, PlatformForms)
{
    EXPECT_EQ(Utf8Of(WString(u"a\0\u00E9", 3)), std::string("a\0\xC3\xA9", 4));
    EXPECT_EQ(Utf16Of(std::string("a\0\xC3\xA9", 4)), WString(u"a\0\u00E9", 3));
    EXPECT_EQ(Utf8Of(u"a\0b"), std::string("a"));
    EXPECT_EQ(Utf16Of("\xF0\x9F\x8E\xB5\0b"), WString(u"\U0001F3B5"));
    EXPECT_EQ(Utf8Of(static_cast<const WCHAR*>(nullptr)), std::string());
    EXPECT_EQ(Utf16Of(static_cast<const char*>(nullptr)), WString());
    EXPECT_EQ(Utf8Of(WString()), std::string());
    EXPECT_EQ(Utf16Of(std::string()), WString());
}

TEST(Paths, JoinAndUnixForm)
{
    EXPECT_EQ(JoinPath(u"C:\\a", u"b.ini"), WString(u"C:\\a\\b.ini"));
    EXPECT_EQ(JoinPath(u"C:\\a\\", u"b.ini"), WString(u"C:\\a\\b.ini"));
    EXPECT_EQ(ToUnixPath(u"Z:\\tmp\\x y.db"), std::string("/tmp/x y.db"));
    EXPECT_EQ(StrPrintf("%.2f|%d", 1.5, 7), std::string("1.50|7"));
}

// Paths are one when the file system would take them for one: letter case folded unit
// by unit, in every script, and nothing a language's sorting rules would add.
TEST(SamePath, FoldsLetterCaseOnly)
{
    struct Case { const char16_t* a; const char16_t* b; bool same; } cases[] = {
        {u"C:\\Music\\a.mp3", u"c:\\MUSIC\\A.MP3", true},
        {u"C:\\Caf\u00C9.mp3", u"c:\\caf\u00E9.mp3", true},
        {u"\u0414\u043E\u043C.ogg", u"\u0434\u041E\u041C.ogg", true},          // Cyrillic
        {u"\u03A3\u03BF\u03C6.mp3", u"\u03C3\u039F\u03A6.mp3", true},          // Greek
        {u"C:\\caf\u00E9.mp3", u"C:\\cafe\u0301.mp3", false},                  // the same letter, two spellings
        {u"Stra\u00DFe.mp3", u"Strasse.mp3", false},
        {u"co-op.mp3", u"coop.mp3", false},
        {u"a.mp3", u"a.mp3 ", false},
        {u"x\u00A0y", u"x y", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SamePath(c.a, c.b), c.same) << WideToUtf8(WString(c.a)) << " / " << WideToUtf8(WString(c.b));
        EXPECT_EQ(SamePath(c.b, c.a), c.same);
    }
}

TEST(UrlSchemeLength, EachCallersSchemes)
{
    struct Case { const char16_t* text; UrlSchemes schemes; SchemeLetters letters; size_t length; } cases[] = {
        {u"http://h/", UrlSchemes::Web, SchemeLetters::AnyCase, 7},
        {u"HTTPS://h/", UrlSchemes::Web, SchemeLetters::AnyCase, 8},
        {u"ftp://h/", UrlSchemes::Web, SchemeLetters::AnyCase, 0},
        {u"FTP://h/", UrlSchemes::Streams, SchemeLetters::AnyCase, 6},
        {u"mms://h/", UrlSchemes::Streams, SchemeLetters::AnyCase, 0},
        {u"rtsp://h/", UrlSchemes::Gathered, SchemeLetters::Exact, 7},
        {u"HTTP://h/", UrlSchemes::Gathered, SchemeLetters::Exact, 0},
        {u"Https://h/", UrlSchemes::Web, SchemeLetters::Exact, 0},
        {u"https://h/", UrlSchemes::Web, SchemeLetters::Exact, 8},
        {u" http://h/", UrlSchemes::Web, SchemeLetters::AnyCase, 0},
        {u"http:/h", UrlSchemes::Web, SchemeLetters::AnyCase, 0},
        {u"http", UrlSchemes::Web, SchemeLetters::Exact, 0},
        {u"", UrlSchemes::Streams, SchemeLetters::AnyCase, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(UrlSchemeLength(c.text, c.schemes, c.letters), c.length) << WideToUtf8(WString(c.text));
    EXPECT_TRUE(HasUrlScheme(u"http://x"));
    EXPECT_FALSE(HasUrlScheme(u"word"));
}
