// The radio scanners and readers on fixed inputs: the query encoder, the JSON and XML
// scanners, the three directory answers and the playlist bodies, including malformed,
// truncated and huge inputs, and what the worst shapes of a few megabytes cost each
// reader against reading them plainly.
#include "gtest_win.h"
#include "online/radio/radio_search.h"
#include "online/radio/stream_resolve.h"
#include "online/radio/text_scan.h"
#include "online/http_client.h"
#include "unit/support/scan_cost.h"
#include <string>

namespace {

WString W(const std::string& s) { return Utf8ToWide(s); }
std::string U(const WString& s) { return WideToUtf8(s); }

TEST(UrlEncodeQuery, KeepsUnreservedAndEncodesTheRestAsUtf8)
{
    struct Case {
        WString in;
        std::string out;
    } cases[] = {
        {W("a b&c"), "a+b%26c"},
        {W("AZaz09-._~"), "AZaz09-._~"},
        {W("caf\xC3\xA9"), "caf%C3%A9"},                 // two-byte form
        {W("\xE2\x82\xAC"), "%E2%82%AC"},                // three bytes
        {W("\xF0\x9F\x8E\xB5"), "%F0%9F%8E%B5"},         // outside the BMP: one character, four bytes
        {W("/?=+%"), "%2F%3F%3D%2B%25"},
        {WString(1, static_cast<WCHAR>(0xD800)), "%EF%BF%BD"},   // a lone surrogate
        {W(""), ""},
    };
    for (const Case& c : cases) EXPECT_EQ(U(UrlEncodeQuery(c.in)), c.out) << U(c.in);
}

TEST(JsonScanners, StringValueAndIntFollowTheirRules)
{
    struct Case {
        const char* json;
        const char* key;
        const char* string;
        const char* value;
        int number;
    } cases[] = {
        {R"({"name":"Jazz FM","bitrate":128})", "name", "Jazz FM", "Jazz FM", 0},
        {R"({"name": "Jazz"})", "name", "", "Jazz", 0},                       // blank after the colon
        {R"({"name":"say \"hi\" now"})", "name", R"(say "hi" now)", R"(say "hi" now)", 0},
        {R"({"u":"http:\/\/a\u00e9"})", "u", "http://a\xC3\xA9", "http://a\xC3\xA9", 0},
        {R"({"inner":{"name":"nested"},"name":"outer"})", "name", "nested", "nested", 0},
        {R"({"id":12345,"x":1})", "id", "", "12345", 12345},
        {R"({"id":"abc-1"})", "id", "abc-1", "abc-1", 0},                    // quoted: no number
        {R"({"id":77 })", "id", "", "77 ", 77},                              // the blank stays
        {R"({"bitrate":"128"})", "bitrate", "128", "128", 0},
        {R"({"n":-42})", "n", "", "-42", -42},
        {R"({"n":99999999999})", "n", "", "99999999999", 2147483647},        // saturates
        {R"({"name":""})", "name", "", "", 0},
        {R"({"name":"never closes)", "name", "never closes", "never closes", 0},
        {R"({"name":)", "name", "", "", 0},
        {R"({"other":"x"})", "name", "", "", 0},
        {R"("name")", "name", "", "", 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(U(JsonGetString(W(c.json), W(c.key))), c.string) << c.json;
        EXPECT_EQ(U(JsonGetValue(W(c.json), W(c.key))), c.value) << c.json;
        EXPECT_EQ(JsonGetInt(W(c.json), W(c.key)), c.number) << c.json;
    }
}

// Directories escape what they send (many encoders every non-ASCII character and every
// '/'): the values come back as the text they stand for, and a broken escape stays
// readable without anything after the value's end being read into it.
TEST(JsonScanners, StringValuesComeWithTheirEscapesUndone)
{
    struct Case {
        const char* json;
        const char* value;   // of "name", by JsonGetString and JsonGetValue alike
    } cases[] = {
        {R"({"name":"Radio \u00c9t\u00E9 \ud83c\udfb5"})", "Radio \xC3\x89t\xC3\xA9 \xF0\x9F\x8E\xB5"},
        {R"({"name":"http:\/\/host\/live"})", "http://host/live"},
        {R"({"name":"say \"hi\"","x":"y"})", "say \"hi\""},
        {R"({"name":"AC\\DC"})", "AC\\DC"},
        {R"({"name":"C:\\","url":"x"})", "C:\\"},                              // an escaped backslash ends nothing
        {R"({"name":"one\ntwo\tthree\u0000four"})", "one two three four"},     // control characters as blanks
        {R"({"name":"lone \ud83c high, lone \udfb5 low"})", "lone \xEF\xBF\xBD high, lone \xEF\xBF\xBD low"},
        {R"({"name":"x\ud83c","b":"\udfb5"})", "x\xEF\xBF\xBD"},              // the other half is in the next value
        {R"({"name":"short \u12","b":"34"})", "short \\u12"},
        {R"({"name":"bad \u00zz and \x"})", "bad \\u00zz and \\x"},
        {R"({"name":"cut \u00e)", "cut \\u00e"},                              // the text ends inside the escape
        {R"({"name":"ends \)", "ends \\"},
        {R"({"name":"\u00e9"})", "\xC3\xA9"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(U(JsonGetString(W(c.json), W("name"))), c.value) << c.json;
        EXPECT_EQ(U(JsonGetValue(W(c.json), W("name"))), c.value) << c.json;
    }
    // The escape is cut by the end of the value, not read on past it.
    WString text = W(R"({"name":"a\u00)") + W(R"(e9"})");
    EXPECT_EQ(U(JsonUnescape(text, 9, 14)), "a\\u00");
    EXPECT_EQ(U(JsonUnescape(text, 9, 16)), "a\xC3\xA9");
    // A bare token is no string: its text as written.
    EXPECT_EQ(U(JsonGetValue(W(R"({"id":\u0031})"), W("id"))), "\\u0031");
    // Objects and arrays end where their strings really end: a value ending in an escaped
    // backslash does not swallow the next station.
    TextSpan span;
    WString two = W(R"([{"name":"C:\\"},{"name":"Next"}])");
    ASSERT_TRUE(NextJsonObject(two, 0, span));
    EXPECT_EQ(U(two.substr(span.start, span.end - span.start)), R"({"name":"C:\\"})");
    WString array;
    ASSERT_TRUE(JsonArrayAfter(W(R"(["a\\"],1)"), 0, array));
    EXPECT_EQ(U(array), R"(["a\\"])");
}

TEST(JsonScanners, ObjectsAndArraysAreBalancedOutsideStrings)
{
    WString text = W(R"(x [{"a":"}{","b":{"c":1}}, {"d":"\"}"}] {"open":)");
    std::vector<std::string> objects;
    TextSpan span;
    for (size_t from = 0; NextJsonObject(text, from, span); from = span.end) {
        ASSERT_GT(span.end, from);
        objects.push_back(U(text.substr(span.start, span.end - span.start)));
    }
    ASSERT_EQ(objects.size(), 2u);   // the unclosed last one is no object
    EXPECT_EQ(objects[0], R"({"a":"}{","b":{"c":1}})");
    EXPECT_EQ(objects[1], R"({"d":"\"}"})");

    WString array;
    ASSERT_TRUE(JsonArrayAfter(W(R"("k":[1,["]"],2],3)"), 0, array));
    EXPECT_EQ(U(array), R"([1,["]"],2])");
    ASSERT_TRUE(JsonArrayAfter(W("[1,[2"), 0, array));
    EXPECT_EQ(U(array), "[1,[2");   // never closes: to the end
    EXPECT_FALSE(JsonArrayAfter(W("{}"), 0, array));
}

TEST(XmlGetAttribute, MatchesInsideLongerNamesAndNeedsAClosingQuote)
{
    EXPECT_EQ(U(XmlGetAttribute(W(R"(<outline subtext="Sub" text="Main"/>)"), W("text"))), "Sub");
    EXPECT_EQ(U(XmlGetAttribute(W(R"(<outline text="Main"/>)"), W("text"))), "Main");
    EXPECT_EQ(U(XmlGetAttribute(W(R"(<outline text="open)"), W("text"))), "");
    EXPECT_EQ(U(XmlGetAttribute(W(R"(<outline text='single'/>)"), W("text"))), "");
}

TEST(JsonScanners, HugeAndDeepInputsEndWithoutBlowingUp)
{
    // Deep nesting that never closes, a string that never closes, and a 20 MB run.
    WString deep(2000000, '{');
    TextSpan span;
    EXPECT_FALSE(NextJsonObject(deep, 0, span));
    WString array;
    EXPECT_TRUE(JsonArrayAfter(WString(1000000, '['), 0, array));
    WString openString = W(R"({"name":")") + WString(20 * 1024 * 1024, 'x');
    EXPECT_FALSE(NextJsonObject(openString, 0, span));
    EXPECT_EQ(JsonGetString(openString, W("name")).size(), 20u * 1024 * 1024);
    std::vector<RadioSearchResult> results;
    EXPECT_FALSE(ReadRadioBrowserStations(openString, results));
    EXPECT_FALSE(ReadIHeartStations(W(R"({"hits":)") + WString(1000000, '['), results));
    // Many outlines with no "/>": each element ends at "</outline>", in linear time.
    WString outlines;
    for (int i = 0; i < 100000; ++i) outlines += W(R"(<outline type="audio" text="S" URL="http://h/s"></outline>)");
    EXPECT_TRUE(ReadTuneInStations(outlines, results));
    EXPECT_EQ(results.size(), 100000u);
    EXPECT_FALSE(ReadTuneInStations(W("<outline type=\"audio\" text=\"x\" URL=\"u\""), results));
}

TEST(DirectoryAnswers, RadioBrowserKeepsNamedStationsWithAUrl)
{
    std::vector<RadioSearchResult> r;
    ASSERT_TRUE(ReadRadioBrowserStations(W(R"([
        {"name":"One","url":"http://a/1","url_resolved":"http://a/1r","country":"France","codec":"MP3","bitrate":128},
        {"name":"Two","url":"http://a/2","url_resolved":"","country":"","bitrate":0},
        {"name":"","url":"http://a/3"},
        {"name":"Four","url":"","url_resolved":""}])"), r));
    ASSERT_EQ(r.size(), 2u);
    EXPECT_EQ(U(r[0].name), "One");
    EXPECT_EQ(U(r[0].streamUrl), "http://a/1r");
    EXPECT_EQ(U(r[0].location), "France");
    EXPECT_EQ(U(r[0].codec), "MP3");
    EXPECT_EQ(r[0].bitrateKbps, 128);
    EXPECT_EQ(U(r[1].streamUrl), "http://a/2");
    EXPECT_EQ(r[1].source, RadioBrowser);
    // Escaped as many directories send them: read and played as meant.
    ASSERT_TRUE(ReadRadioBrowserStations(W(R"([
        {"name":"Radio \u00c9t\u00e9 \ud83c\udfb5","url_resolved":"http:\/\/host\/live","country":"C\u00f4te d\u0027Ivoire","codec":"AAC\/HE"},
        {"name":"Back\\slash\\","url":"http:\/\/h\/2"},
        {"name":"Third","url":"http://h/3"}])"), r));
    ASSERT_EQ(r.size(), 3u);
    EXPECT_EQ(U(r[0].name), "Radio \xC3\x89t\xC3\xA9 \xF0\x9F\x8E\xB5");
    EXPECT_EQ(U(r[0].streamUrl), "http://host/live");
    EXPECT_EQ(U(r[0].location), "C\xC3\xB4te d'Ivoire");
    EXPECT_EQ(U(r[0].codec), "AAC/HE");
    EXPECT_EQ(U(r[1].name), "Back\\slash\\");
    EXPECT_EQ(U(r[1].streamUrl), "http://h/2");
    EXPECT_EQ(U(r[2].name), "Third");
    EXPECT_FALSE(ReadRadioBrowserStations(W("not json at all"), r));
    EXPECT_TRUE(r.empty());
}

TEST(DirectoryAnswers, TuneInKeepsAudioOutlinesAndDecodesTheName)
{
    std::vector<RadioSearchResult> r;
    ASSERT_TRUE(ReadTuneInStations(W(R"(<opml><body>
        <outline type="link" text="Category" URL="http://t/cat"/>
        <outline type="audio" text="Rock &amp;amp; Roll &apos;n&apos; &quot;Blues&quot;" URL="http://t/Tune.ashx?id=1&amp;x=2" bitrate="64" subtext="Paris"/>
        <outline type="audio" text="" URL="http://t/none"/>
        <outline type="audio" text="Open" URL="http://t/2"></outline>
        </body></opml>)"), r));
    ASSERT_EQ(r.size(), 2u);
    EXPECT_EQ(U(r[0].name), "Rock & Roll 'n' \"Blues\"");
    EXPECT_EQ(U(r[0].streamUrl), "http://t/Tune.ashx?id=1&amp;x=2");   // only the name is decoded
    EXPECT_EQ(U(r[0].location), "Paris");
    EXPECT_EQ(r[0].bitrateKbps, 64);
    EXPECT_EQ(U(r[1].name), "Open");
    EXPECT_EQ(r[1].bitrateKbps, 0);
    EXPECT_EQ(r[1].source, TuneIn);
}

TEST(DirectoryAnswers, IHeartNamesLocationsAndArrays)
{
    std::vector<RadioSearchResult> r;
    ASSERT_TRUE(ReadIHeartStations(W(R"({"hits":[
        {"id":101,"name":"Z100","callLetters":"WHTZ-FM","city":"New York","state":"NY"},
        {"id":"202","name":"","description":"Desc","callLetters":"","city":"Austin"},
        {"id":303,"callLetters":"KABC","state":"CA"},
        {"name":"No id"},
        {"id":404,"name":"KIIS KIIS-FM","callLetters":"KIIS-FM"}]})"), r));
    ASSERT_EQ(r.size(), 4u);
    EXPECT_EQ(U(r[0].name), "WHTZ-FM - Z100");
    EXPECT_EQ(U(r[0].stationId), "101");
    EXPECT_EQ(U(r[0].location), "New York, NY");
    EXPECT_EQ(U(r[1].name), "Desc");
    EXPECT_EQ(U(r[1].stationId), "202");
    EXPECT_EQ(U(r[1].location), "Austin");
    EXPECT_EQ(U(r[2].name), "KABC - ");
    EXPECT_EQ(U(r[2].location), "CA");
    EXPECT_EQ(U(r[3].name), "KIIS KIIS-FM");
    EXPECT_TRUE(r[0].streamUrl.empty());
    EXPECT_EQ(r[0].source, iHeartRadio);
    // Escaped names, call letters and places; the call letters are looked for in the name as read.
    ASSERT_TRUE(ReadIHeartStations(W(R"({"hits":[
        {"id":"a\/1","name":"Caf\u00e9 FM \u2014 WCAF","callLetters":"W\u0043AF","city":"Montr\u00e9al","state":"Qu\u00e9bec"},
        {"id":2,"name":"","description":"Desc \"quoted\"","callLetters":"K\/X"}]})"), r));
    ASSERT_EQ(r.size(), 2u);
    EXPECT_EQ(U(r[0].name), "Caf\xC3\xA9 FM \xE2\x80\x94 WCAF");
    EXPECT_EQ(U(r[0].stationId), "a/1");
    EXPECT_EQ(U(r[0].location), "Montr\xC3\xA9" "al, Qu\xC3\xA9" "bec");
    EXPECT_EQ(U(r[1].name), "K/X - Desc \"quoted\"");
    // The search answer: "results" after "stations".
    ASSERT_TRUE(ReadIHeartStations(W(R"({"stations":{"total":1,"results":[{"id":5,"name":"Five"}]}})"), r));
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(U(r[0].stationId), "5");
    EXPECT_FALSE(ReadIHeartStations(W(R"({"nothing":[{"id":1,"name":"x"}]})"), r));
}

TEST(StreamResolution, PlaylistUrls)
{
    struct Case {
        const char* url;
        bool playlist;
    } cases[] = {
        {"http://host/a.pls?x=1", true}, {"HTTP://HOST/LIST.M3U8", true}, {"http://h/a.m3u", true},
        {"http://host/a.pls#x", false},  {"http://h/a.m3u8x", false},     {".m3u", false},
        {"x.m3u", true},                 {"http://h/a.mp3", false},       {"", false},
        {"http://h/a.ASX", true},        {"http://h/a.xspf?k=1", true},   {"http://h/a.wax", true},
        {"http://h/asx", false},
    };
    for (const Case& c : cases) EXPECT_EQ(IsPlaylistUrl(W(c.url)), c.playlist) << c.url;
}

TEST(StreamResolution, FirstStreamOfABody)
{
    struct Case {
        const char* body;
        const char* url;
    } cases[] = {
        {"[playlist]\nNumberOfEntries=1\nFile1=http://h/one\r\nTitle1=x\n", "http://h/one"},
        {"[PlayList]\nFILE1= http://H/Case \n", "http://H/Case"},
        {"[playlist]\nFile2=http://h/two\n", ""},   // no File1 and no line starting with http
        {"#EXTM3U\n#EXTINF:-1,T\n  http://h/s \t\r\n", "http://h/s"},
        {"HTTP://H/UPPER\nhttp://h/lower\n", "http://h/lower"},
        {"# only comments\n\n", ""},
        {"", ""},
        {"<ASX version=\"3.0\"><ENTRY><REF HREF=\"mms://h/x\"/><REF HREF=\"http://h/a?b=1&amp;c=2\"/></ENTRY></ASX>", ""},
        {"<asx><entry><ref href='mms://h/x'/></entry><entry><ref href=' http://h/2 '/></entry></asx>", "http://h/2"},
        {"<playlist xmlns=\"http://xspf.org/ns/0/\"><trackList><track><location>http://h/x?a=1&amp;b=2</location>"
         "</track></trackList></playlist>", "http://h/x?a=1&b=2"},
    };
    for (const Case& c : cases) EXPECT_EQ(U(ExtractFirstStreamUrl(c.body)), c.url) << c.body;
}

TEST(StreamResolution, PlaylistEntriesPlsAndM3u)
{
    std::vector<StationStream> e = ParsePlaylistEntries("[playlist]\nFile3=http://h/3\nTitle3=Third\nFile2=http://h/2\nFile21=http://h/21\n");
    ASSERT_EQ(e.size(), 2u);
    EXPECT_EQ(U(e[0].url), "http://h/2");
    EXPECT_EQ(U(e[0].label), "Stream 2");
    EXPECT_EQ(U(e[1].url), "http://h/3");
    EXPECT_EQ(U(e[1].label), "Third");

    e = ParsePlaylistEntries("#EXTM3U\n#EXTINF:-1,My Station\nhttp://h/a\nhttp://h/b\n#EXTINF:no comma\nnot a url\nhttp://h/c\n");
    ASSERT_EQ(e.size(), 3u);
    EXPECT_EQ(U(e[0].label), "My Station");
    EXPECT_EQ(U(e[1].label), "Stream 2");
    EXPECT_EQ(U(e[2].label), "Stream 3");
    EXPECT_TRUE(ParsePlaylistEntries("garbage\x01\x02\xff").empty());

    // ASX and XSPF: each entry's link with its title, or the stream's number.
    e = ParsePlaylistEntries("<asx><entry><title>One &amp; Only</title><ref href=\"http://h/1\"/></entry>"
                             "<entry><ref href=\"rtsp://h/2\"/></entry><entry><ref href=\"http://h/3\"/></entry></asx>");
    ASSERT_EQ(e.size(), 2u);
    EXPECT_EQ(U(e[0].label), "One & Only");
    EXPECT_EQ(U(e[1].url), "http://h/3");
    EXPECT_EQ(U(e[1].label), "Stream 3");
    e = ParsePlaylistEntries("<?xml version=\"1.0\"?><playlist><trackList><track><title>T</title>"
                             "<location>http://h/t</location></track></trackList></playlist>");
    ASSERT_EQ(e.size(), 1u);
    EXPECT_EQ(U(e[0].label), "T");

    // The first of each key counts, wherever it stands, as written with its letter case;
    // a number with a leading zero is another key, and an empty title gives the label.
    e = ParsePlaylistEntries("[playlist]\nprofile1=http://h/First\nFile1=http://h/second\nFile01=http://h/zero\n"
                             "Title1=\nTitle2=Two\nfile20=http://h/20\nfile2=http://h/2\n");
    ASSERT_EQ(e.size(), 3u);
    EXPECT_EQ(U(e[0].url), "http://h/First");
    EXPECT_EQ(U(e[0].label), "Stream 1");
    EXPECT_EQ(U(e[1].label), "Two");
    EXPECT_EQ(U(e[2].url), "http://h/20");
    EXPECT_EQ(U(ExtractFirstStreamUrl("[playlist]\nFile1=http://h/a\r\nFile1=http://h/b")), "http://h/a");
}

using scan_cost::kBytes;
using scan_cost::Repeat;

// Each reader on about 3 MB of the shape that costs it most: its time must stay within
// a few plain reads of the same bytes (a reader that searched again from the start after
// each match, or once for every key it may hold, takes far more).
TEST(StreamResolution, WorstShapesCostAFewPlainReads)
{
    scan_cost::ExpectEachWithin({
        {"TuneIn name of '&amp;'", "<outline type=\"audio\" text=\"" + Repeat("&amp;", kBytes) + "\" URL=\"http://h/s\"/>",
         [](const std::string& b) {
             std::vector<RadioSearchResult> r;
             ReadTuneInStations(DecodeUtf8Bytes(b), r);
         }},
        {"TuneIn name of '&amp;amp;...'", "<outline type=\"audio\" text=\"&" + Repeat("amp;", kBytes) + "\" URL=\"u\"/>",
         [](const std::string& b) {
             std::vector<RadioSearchResult> r;
             ReadTuneInStations(DecodeUtf8Bytes(b), r);
         }},
        {"TuneIn outlines", Repeat("<outline type=\"audio\" text=\"&apos;&quot;\" URL=\"http://h/s\"/>", kBytes),
         [](const std::string& b) {
             std::vector<RadioSearchResult> r;
             ReadTuneInStations(DecodeUtf8Bytes(b), r);
         }},
        {"Radio Browser objects", "[" + Repeat("{\"name\":\"a\",\"url\":\"http://h/\",\"bitrate\":1},", kBytes) + "]",
         [](const std::string& b) {
             std::vector<RadioSearchResult> r;
             ReadRadioBrowserStations(DecodeUtf8Bytes(b), r);
         }},
        {"iHeart hits", "{\"hits\":[" + Repeat("{\"name\":\"a\",\"id\":1,\"callLetters\":\"b\"},", kBytes) + "]}",
         [](const std::string& b) {
             std::vector<RadioSearchResult> r;
             ReadIHeartStations(DecodeUtf8Bytes(b), r);
         }},
        {"PLS of 'file' without a number", "[playlist]\n" + Repeat("file", kBytes),
         [](const std::string& b) { ParsePlaylistEntries(b); }},
        {"PLS of 'file1' without '='", "[playlist]\n" + Repeat("title1file1", kBytes),
         [](const std::string& b) {
             ParsePlaylistEntries(b);
             ExtractFirstStreamUrl(b);
         }},
        {"PLS keys on one endless line", "[playlist]\nfile1=file2=title1=title2=" + Repeat("x", kBytes),
         [](const std::string& b) { ParsePlaylistEntries(b); }},
        {"M3U entries", Repeat("#EXTINF:-1,t\nhttp://h/1\n", kBytes),
         [](const std::string& b) {
             ParsePlaylistEntries(b);
             ExtractFirstStreamUrl(b);
         }},
    });
}

TEST(StreamResolution, StationIdsThatCanGoIntoAPath)
{
    EXPECT_TRUE(IsSafeStationId(W("1234")));
    EXPECT_TRUE(IsSafeStationId(W("abc-DEF_9")));
    for (const char* bad : {"", "12/../x", "1?a=b", "1 2", "1%2F", "1#x", "\xC3\xA9"})
        EXPECT_FALSE(IsSafeStationId(W(bad))) << bad;
}

}  // namespace
