// The podcast text scanners on fixture texts: element text with CDATA and entities,
// enclosures, show notes, episode lines, file extensions, feeds (mixed, truncated,
// 5,000 items, hostile), chapter files, directory answers and OPML files, and what the
// worst shapes of a few megabytes cost each scanner against reading them plainly.
#include "gtest_win.h"
#include "online/podcasts/directory_search.h"
#include "online/podcasts/feed_scan.h"
#include "online/podcasts/opml.h"
#include "online/podcasts/podcast_chapters.h"
#include "online/podcasts/podcast_feed.h"
#include "native_process.h"
#include "online/http_client.h"
#include "unit/support/scan_cost.h"
#include "unit/support/temp_tree.h"
#include "source_path.h"

namespace {

// W turns the UTF-8 literals of the cases into the wide text the scanners take, and U turns their
// wide results back, so every expectation can be written as a UTF-8 byte literal.
WString W(const std::string& s) { return Utf8ToWide(s); }
std::string U(const WString& s) { return WideToUtf8(s); }

// Fixture returns the whole content of a file from the tests' podcast fixture folder, so feeds,
// chapter files and OPML files are fed to the scanners as stored.
std::string Fixture(const std::string& name)
{
    return ReadAll(TestsPath("fixtures/podcasts/" + name));
}

// Each case is a document, an element name and the text expected. Together they show that a CDATA
// section is taken first and entities are decoded after it, and that an '&' produced by decoding
// is read again, so doubly escaped text comes out fully decoded.
TEST(PodcastScan, ElementTextUnwrapsCdataThenDecodesEntities)
{
    struct Case {
        const char* xml;
        const char* name;
        const char* text;
    } cases[] = {
        {"<title><![CDATA[Fish &amp; Chips]]></title>", "title", "Fish & Chips"},
        {"<title>a &amp;lt;b&amp;gt; &amp;amp;amp; c</title>", "title", "a <b> & c"},   // doubly escaped
        {"<title>It&#8217;s &#x2019;</title>", "title", "It\xE2\x80\x99s \xE2\x80\x99"},
        {"<title>&#x1F600; &#1234567; &#0; &#;</title>", "title", "&#x1F600; &#1234567; &#0; &#;"},   // stay
        {"<title>&#38;#60; &#38;amp;</title>", "title", "< &amp;"},   // the produced '&' is read again
        {"<title a=\"1\">x&nbsp;y</title>", "title", "x y"},
        {"<titles>prefix</title>", "title", "prefix"},      // a longer tag name also matches
        {"<title>never closed", "title", ""},
        {"<title", "title", ""},
        {"no element", "title", ""},
        {"<title>x<![CDATA[in]]>y</title>", "title", "in"},  // text outside the section is dropped
        {"<t><![CDATA[</t>", "t", "<![CDATA["},
        {"<t>&amp</t>", "t", "&amp"},
    };
    // Streaming the document after a failed check names the row that failed.
    for (const Case& c : cases) EXPECT_EQ(U(GetXmlElementText(W(c.xml), W(c.name))), c.text) << c.xml;
}

// Either quote character closes an attribute value. The value is returned as written, with
// entities left in place. An unclosed quote gives nothing, and a name is also found as the end of
// a longer attribute name.
TEST(PodcastScan, AttributesAndEnclosuresInEitherQuote)
{
    EXPECT_EQ(U(GetXmlAttribute(W("<o text=\"a\" xmlUrl='b'/>"), W("xmlUrl"))), "b");
    EXPECT_EQ(U(GetXmlAttribute(W("<o text=\"a &amp; b\"/>"), W("text"))), "a &amp; b");   // as written
    EXPECT_EQ(U(GetXmlAttribute(W("<o text=\"open/>"), W("text"))), "");
    EXPECT_EQ(U(GetXmlAttribute(W("<o mytext=\"x\"/>"), W("text"))), "x");   // end of a longer name
    // An enclosure's link is taken from the first url attribute after the enclosure tag, even when
    // it belongs to a later element. Without an enclosure tag the result is empty; with one,
    // entities in the link are decoded and blanks around it are trimmed.
    struct Case {
        const char* item;
        const char* url;
    } cases[] = {
        {"<enclosure url=\"http://h/a.mp3\"/>", "http://h/a.mp3"},
        {"<enclosure type='x' url='http://h/b.mp3'/>", "http://h/b.mp3"},
        {"<enclosure type=\"x\"/><other url=\"http://h/later.mp3\"/>", "http://h/later.mp3"},
        {"<enclosure url=\"http://h/unclosed/>", ""},
        {"<other url=\"http://h/x.mp3\"/>", ""},
        // Entities decoded, blanks and line breaks around the link removed.
        {"<enclosure url=\"http://h/e.mp3?token=1&amp;x=2&#38;y=3\"/>", "http://h/e.mp3?token=1&x=2&y=3"},
        {"<enclosure url=\"\n   http://h/w.mp3\t\r\n \"/>", "http://h/w.mp3"},
    };
    for (const Case& c : cases) EXPECT_EQ(U(GetEnclosureUrl(W(c.item))), c.url) << c.item;
}

// A relative link replaces the base's last segment and query; "..", however many, stops at the
// host root. A leading "/" keeps scheme, host and port, "//" keeps only the scheme, and a bare "?"
// replaces only the query. A '/' inside a base's query is not part of its path. Links with their
// own scheme pass through, and a base that is not http or https leaves the link unchanged.
TEST(PodcastScan, LinksResolveAgainstTheFeedUrl)
{
    struct Case {
        const char* base;
        const char* link;
        const char* url;
    } cases[] = {
        {"http://h:8/casts/feed.xml?k=1", "media/a.mp3", "http://h:8/casts/media/a.mp3"},
        {"http://h:8/casts/feed.xml", "./a.mp3", "http://h:8/casts/a.mp3"},
        {"http://h:8/casts/deep/feed.xml", "../../a.mp3?x=1", "http://h:8/a.mp3?x=1"},
        {"http://h:8/casts/feed.xml", "../../../a.mp3", "http://h:8/a.mp3"},
        {"http://h:8/casts/feed.xml", "/root/a.mp3", "http://h:8/root/a.mp3"},
        {"https://h/casts/feed.xml", "//cdn.example/a.mp3", "https://cdn.example/a.mp3"},
        {"http://h/casts/feed.xml?k=1", "?v=2", "http://h/casts/feed.xml?v=2"},
        {"http://h", "a.mp3", "http://h/a.mp3"},
        {"http://h?q=/x/", "a.mp3", "http://h/a.mp3"},
        {"http://h/casts/", "a.mp3", "http://h/casts/a.mp3"},
        {"http://h/casts/feed.xml", "https://other/a.mp3", "https://other/a.mp3"},
        {"http://h/casts/feed.xml", "ftp://other/a.mp3", "ftp://other/a.mp3"},
        {"http://h/casts/feed.xml", "", ""},
        {"file:///c/feed.xml", "a.mp3", "a.mp3"},
    };
    // The failure message shows both base and link, since a wrong result depends on the pair.
    for (const Case& c : cases) EXPECT_EQ(U(ResolveLinkAgainst(W(c.base), W(c.link))), c.url) << c.base << " + " << c.link;
}

// Each row is raw feed bytes and the text expected inside the t element. A declaration in either
// quote style, after leading blanks, picks the code page. A byte-order mark outranks the
// declaration, and UTF-16 is recognised by its mark in either byte order. Bytes that fail as
// UTF-8, whether declared so or undeclared, and an unknown encoding name fall back to a
// single-byte reading.
TEST(PodcastScan, FeedBytesInTheirDeclaredEncoding)
{
    struct Case {
        std::string bytes;
        const char* text;
    } cases[] = {
        {"<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><t>Caf\xe9 \x92</t>", "Caf\xc3\xa9 \xe2\x80\x99"},
        {"<?xml version='1.0' encoding='windows-1252'?><t>\x80</t>", "\xe2\x82\xac"},
        {"\n <?xml version=\"1.0\" encoding=\"iso-8859-2\"?><t>\xb1</t>", "\xc4\x85"},
        {"<?xml version=\"1.0\" encoding=\"KOI8-R\"?><t>\xc1</t>", "\xd0\xb0"},
        {"<?xml version=\"1.0\" encoding=\"UTF-8\"?><t>Caf\xc3\xa9</t>", "Caf\xc3\xa9"},
        {"<?xml version=\"1.0\" encoding=\"UTF-8\"?><t>Caf\xe9</t>", "Caf\xc3\xa9"},   // not UTF-8 after all
        {"<rss><t>Caf\xc3\xa9</t>", "Caf\xc3\xa9"},
        {"<rss><t>Caf\xe9</t>", "Caf\xc3\xa9"},
        {"\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><t>\xc3\xa9</t>", "\xc3\xa9"},   // the mark rules
        {std::string("\xFF\xFE<\0t\0>\0\xe9\0", 10), "\xc3\xa9"},
        {std::string("\xFE\xFF\0<\0t\0>\0\xe9", 10), "\xc3\xa9"},
        {"<?xml encoding=\"x-unknown\"?><t>\xe9</t>", "\xc3\xa9"},
        {"", ""},
    };
    for (const Case& c : cases) {
        // What stands between <t> and </t>.
        std::string text = U(DecodeFeedBytes(c.bytes));
        // When the decoded text holds no "<t>", as in the empty case, the whole text is compared.
        // The size check keeps the tail comparison from running on text shorter than "</t>".
        size_t at = text.find("<t>");
        std::string got = at == std::string::npos ? text : text.substr(at + 3);
        if (got.size() >= 4 && got.compare(got.size() - 4, 4, "</t>") == 0) got.resize(got.size() - 4);
        EXPECT_EQ(got, c.text) << c.bytes;
    }
}

TEST(PodcastScan, NotesBecomePlainTextAndOneLineSummaries)
{
    // Line breaks become CR LF and closing paragraphs and divs become a blank line. The four
    // newlines before "end" merge into that blank line, and entities are decoded until none is
    // left.
    EXPECT_EQ(U(HtmlToPlainText(W("<p>One<br/>two</p><p>Three &amp;amp; &#39;x&#39;</p><div>d</div>\n\n\n\nend"))),
              "One\r\ntwo\r\n\r\nThree & 'x'\r\n\r\nd\r\n\r\nend");
    EXPECT_EQ(U(HtmlToPlainText(W("a < b"))), "a < b");   // no closing '>': left as it is
    // The summary drops leading blanks and line breaks, removes tags and decodes entities into one
    // line.
    EXPECT_EQ(U(DescriptionSummary(W(" \r\n\t<b>Bold</b> &lt;x&gt;"))), "Bold <x>");
    // At 150 characters the text is kept whole. At 200 it is cut to 147 characters plus "...",
    // giving 150 again.
    std::string exactly150(150, 'a'), long200(200, 'b');
    EXPECT_EQ(U(DescriptionSummary(W(exactly150))), exactly150);
    EXPECT_EQ(U(DescriptionSummary(W(long200))), std::string(147, 'b') + "...");
}

// The date is shown only when at least 12 characters follow the comma. " 03 Mar 2026" is 12 and
// shows its 11-character date, while " 3 Mar 2026" is 11 and falls back to the summary. A
// description that is only empty tags adds no " - " part.
TEST(PodcastScan, EpisodeLinesShowTheDateOnlyForAFullRfc822Date)
{
    struct Case {
        const char* date;
        const char* description;
        const char* line;
    } cases[] = {
        {"Tue, 03 Mar 2026 10:00:00 +0000", "", "T (03 Mar 2026)"},
        {"Tue, 03 Mar 2026", "", "T (03 Mar 2026)"},         // 12 characters after the comma
        {"Tue, 3 Mar 2026", "<p>notes</p>", "T - notes"},    // 11: too short
        {"no comma here at all", "", "T"},
        {"", "<b></b>", "T"},
    };
    for (const Case& c : cases) {
        PodcastEpisode e;
        e.title = TEXT("T");
        e.pubDate = W(c.date);
        e.description = W(c.description);
        EXPECT_EQ(U(EpisodeLine(e)), c.line) << c.date;
    }
}

// The extension comes from the last path segment only, after query and fragment are cut off, and
// keeps its letter case. A dot in the host, a separator or colon in the suffix, an empty or
// over-long suffix, or a blank inside it gives ".mp3".
TEST(PodcastScan, FileExtensionsAreShortLettersAndDigitsOrMp3)
{
    struct Case {
        const char* url;
        const char* ext;
    } cases[] = {
        {"http://h/ep.m4a?token=1.2", ".m4a"},
        {"http://h.example.org/path/episode", ".mp3"},     // dots only in the host
        {"http://h/a.b/file", ".mp3"},
        {"http://h/file.OGG", ".OGG"},
        {"http://h/file.mp3#t=1.5", ".mp3"},
        {"http://h/x.mp3\\..\\..\\evil", ".mp3"},           // a separator in the "extension"
        {"http://h/x.exe:stream", ".mp3"},
        {"http://h/x.", ".mp3"},
        {"http://h/x.averyverylongextension", ".mp3"},
        {"http://h/x.m p3", ".mp3"},
        {"", ".mp3"},
    };
    for (const Case& c : cases) EXPECT_EQ(U(GetUrlFileExtension(W(c.url))), c.ext) << c.url;
}

TEST(PodcastFeed, MixedFeedKeepsItemsWithTitleAndAudioUpToTheLastCompleteItem)
{
    WString channel = TEXT("kept");
    std::vector<PodcastEpisode> episodes;
    FeedFetchDiagnostics d;
    // ASSERT stops here on failure because the checks below index the episodes directly.
    ASSERT_TRUE(ParsePodcastFeed(W(Fixture("feed_mixed.xml")), channel, episodes, &d));
    EXPECT_EQ(U(channel), "kept");   // the document never closes its channel
    ASSERT_EQ(episodes.size(), 3u);
    EXPECT_EQ(U(episodes[0].title), "Fish & Chips");
    EXPECT_EQ(U(episodes[0].enclosureUrl), "http://127.0.0.1/a.mp3");
    EXPECT_EQ(U(episodes[0].chaptersUrl), "http://127.0.0.1/a.json");
    EXPECT_EQ(U(episodes[0].pubDate), "Tue, 03 Mar 2026 10:00:00 +0000");
    // The description is stored with its markup, so the test turns it into plain text itself.
    EXPECT_EQ(U(HtmlToPlainText(episodes[0].description)), "First notes & more\r\n\r\nSecond para\r\n\r\n");
    // The decoding rules of GetXmlElementText hold for item titles too. The unpaired reference
    // stays as text and the escaped tag becomes literal angle brackets.
    EXPECT_EQ(U(episodes[1].title), "It\xE2\x80\x99s &#x1F600; <b>");
    EXPECT_EQ(U(episodes[1].enclosureUrl), "http://127.0.0.1/b.m4a?x=1");
    EXPECT_EQ(U(episodes[1].chaptersUrl), "");
    EXPECT_EQ(U(episodes[2].title), "Late url");
    EXPECT_EQ(U(episodes[2].enclosureUrl), "http://127.0.0.1/late.mp3");
    EXPECT_EQ(d.itemTagCount, 6);   // the cut-off last item counts but gives nothing
    EXPECT_EQ(d.episodesExtracted, 3);
}

TEST(PodcastFeed, ChannelTitleOnlyBeforeTheFirstItemAndNothingFromNonFeeds)
{
    WString channel = TEXT("caller's");
    std::vector<PodcastEpisode> episodes;
    // The title after the only item is not the channel's, so the caller's value is left as it was.
    EXPECT_TRUE(ParsePodcastFeed(W("<channel><item><title>t</title><enclosure url=\"http://h/a\"/></item>"
                                   "<title>late</title></channel>"),
                                 channel, episodes, nullptr));
    EXPECT_EQ(U(channel), "caller's");
    // A channel title before the first item replaces the caller's value, with entities decoded
    // fully.
    EXPECT_TRUE(ParsePodcastFeed(W("<channel><title>A &amp;amp; B</title><item><title>t</title>"
                                   "<enclosure url=\"http://h/a\"/></item></channel>"),
                                 channel, episodes, nullptr));
    EXPECT_EQ(U(channel), "A & B");
    // Pretty-printed: the titles without the blanks and line breaks around them.
    EXPECT_TRUE(ParsePodcastFeed(W("<channel>\n  <title>\n    Pretty Printed Cast\n  </title>\n  <item>\n"
                                   "    <title>\n      Ep\n    </title>\n    <enclosure url=\"http://h/a\"/>\n  </item>"
                                   "<item><title>  \n </title><enclosure url=\"http://h/b\"/></item></channel>"),
                                 channel, episodes, nullptr));
    // Titles are trimmed of the blanks and line breaks around them. The second item's title is
    // only blanks, so that item is dropped and one episode remains.
    EXPECT_EQ(U(channel), "Pretty Printed Cast");
    ASSERT_EQ(episodes.size(), 1u);
    EXPECT_EQ(U(episodes[0].title), "Ep");
    FeedFetchDiagnostics d;
    // The episodes vector still holds the episode from the previous parse, so the empty check
    // shows that a failed parse clears it. Each text has no complete item to give.
    for (const char* text : {"<html><body>Not found</body></html>", "{\"items\":[]}", "", "<item", "</item><item>"}) {
        EXPECT_FALSE(ParsePodcastFeed(W(text), channel, episodes, &d)) << text;
        EXPECT_TRUE(episodes.empty());
    }
}

// ManyItems builds count complete items. Each has a numbered title, a CDATA description of
// notesBytes letters, a date and a numbered enclosure, so 5,000 items of 800-byte notes come to
// several megabytes.
std::string ManyItems(int count, size_t notesBytes)
{
    std::string feed = "<rss><channel><title>Big</title>";
    std::string notes(notesBytes, 'n');
    for (int i = 0; i < count; ++i)
        feed += "<item><title>Episode " + std::to_string(i) + "</title><description><![CDATA[<p>" + notes +
                " &amp; more</p>]]></description><pubDate>Mon, 01 Jan 2024 00:00:00 GMT</pubDate>"
                "<enclosure url=\"http://127.0.0.1/e" + std::to_string(i) + ".mp3\" type=\"audio/mpeg\"/></item>\n";
    return feed + "</channel></rss>";
}

TEST(PodcastFeed, FiveThousandItemsAllComeInOrder)
{
    WString channel;
    std::vector<PodcastEpisode> episodes;
    FeedFetchDiagnostics d;
    // Each title and link is numbered by its index, so the last one checks order as well as count.
    ASSERT_TRUE(ParsePodcastFeed(W(ManyItems(5000, 800)), channel, episodes, &d));
    ASSERT_EQ(episodes.size(), 5000u);
    EXPECT_EQ(d.itemTagCount, 5000);
    EXPECT_EQ(U(episodes[4999].title), "Episode 4999");
    EXPECT_EQ(U(episodes[4999].enclosureUrl), "http://127.0.0.1/e4999.mp3");
    EXPECT_EQ(U(channel), "Big");
}

// Inputs built so that a scan that restarts from the beginning, or goes back, would
// take far longer than this test runs: many openings that never close.
TEST(PodcastFeed, HostileDocumentsEndInOnePass)
{
    // 200,000 copies of an item opening with a title and a broken entity, and none is ever closed.
    // The item count of 1 shows that scanning stops at the first item that does not close.
    std::string opens;
    for (int i = 0; i < 200000; ++i) opens += "<item><title>&amp;&#";
    WString channel;
    std::vector<PodcastEpisode> episodes;
    FeedFetchDiagnostics d;
    EXPECT_FALSE(ParsePodcastFeed(W(opens), channel, episodes, &d));
    EXPECT_EQ(d.itemTagCount, 1);
    // All 50,000 items are complete and counted, but none has a title, so nothing is extracted and
    // the parse fails.
    std::string titleless;
    for (int i = 0; i < 50000; ++i) titleless += "<item><enclosure url=\"http://h/x\"/></item>";
    EXPECT_FALSE(ParsePodcastFeed(W(titleless), channel, episodes, &d));
    EXPECT_EQ(d.itemTagCount, 50000);
    // Each repeat decodes to two characters: "&amp;amp;lt;" unwinds to "<" and "&#38;" to "&". So
    // 100,000 repeats give 200,000 characters.
    std::string entities;
    for (int i = 0; i < 100000; ++i) entities += "&amp;amp;lt;&#38;";
    EXPECT_EQ(GetXmlElementText(W("<t>" + entities + "</t>"), TEXT("t")).size(), 200000u);
    // 300,000 closing braces inside the array hold no chapter object, so nothing is found.
    std::vector<Chapter> chapters;
    EXPECT_FALSE(ParsePodcastChapters(W("{\"chapters\":[" + std::string(300000, '}') + "]"), chapters));
    // A stray closing brace never takes the depth below zero: the next object still counts.
    EXPECT_TRUE(ParsePodcastChapters(W("{\"chapters\":[}{\"title\":\"x\"}]}"), chapters));
    EXPECT_EQ(chapters.size(), 1u);
}

using scan_cost::kBytes;
using scan_cost::Repeat;

// Each scanner on about 3 MB of the shape that costs it most: its time must stay within
// a few plain reads of the same bytes (a scan that searched afresh from each opening,
// or rebuilt the text at each match, takes thousands).
TEST(PodcastScan, WorstShapesCostAFewPlainReads)
{
    // Each row gives a name, input of about kBytes built by Repeat, and a run that decodes the
    // bytes and scans them. The scanner's result is thrown away; only the time spent is compared.
    scan_cost::ExpectEachWithin({
        {"feed title of '&#'",
         "<rss><channel><title>" + Repeat("&#", kBytes) +
             "</title><item><title>t</title><enclosure url=\"http://h/a.mp3\"/></item></channel></rss>",
         [](const std::string& b) {
             // Every "&#" opens a numeric reference that never completes, inside the channel
             // title.
             WString text = DecodeUtf8Bytes(b);
             WString channel;
             std::vector<PodcastEpisode> episodes;
             ParsePodcastFeed(text, channel, episodes, nullptr);
         }},
        {"OPML name of '&#'", "<opml><body><outline text=\"" + Repeat("&#", kBytes) + "\" xmlUrl=\"http://h/f\"/>",
         [](const std::string& b) {
             // The same unfinished references fill an outline's text attribute.
             WString text = DecodeUtf8Bytes(b); ParseOpmlText(text); }},
        {"notes of '<br>'", Repeat("<br>", kBytes), [](const std::string& b) {
             WString text = DecodeUtf8Bytes(b); HtmlToPlainText(text); }},
        {"notes of '<br' without '>'", Repeat("<br", kBytes), [](const std::string& b) {
             // Every '<' opens a tag whose '>' never comes.
             WString text = DecodeUtf8Bytes(b); HtmlToPlainText(text); }},
        {"notes of chained entities", Repeat("&amp;amp;lt;&#38;#38;", kBytes),
         [](const std::string& b) {
             // Chained entities go through both note functions, since each decodes entities on its
             // own.
             WString text = DecodeUtf8Bytes(b);
             HtmlToPlainText(text);
             DescriptionSummary(text);
         }},
        {"many items without an end", Repeat("<item><title>", kBytes),
         [](const std::string& b) {
             // Item openings repeat with no closing tag at all.
             WString text = DecodeUtf8Bytes(b);
             WString channel;
             std::vector<PodcastEpisode> episodes;
             ParsePodcastFeed(text, channel, episodes, nullptr);
         }},
        {"many chapters", "{\"chapters\":[" + Repeat("{\"title\":\"t\",\"startTime\":1},", kBytes) + "]}",
         [](const std::string& b) {
             // Complete chapter objects, each followed by a comma, fill the whole array.
             WString text = DecodeUtf8Bytes(b);
             std::vector<Chapter> chapters;
             ParsePodcastChapters(text, chapters);
         }},
        {"directory names and no colon", Repeat("\"collectionName\"", kBytes),
         [](const std::string& b) {
             // Names are never followed by a colon, so no value can be read after any of them.
             WString text = DecodeUtf8Bytes(b);
             std::vector<ItunesPodcastResult> results;
             ParseItunesAnswer(text, results);
         }},
        {"directory names and no feed", Repeat("{\"collectionName\":\"n\"},", kBytes),
         [](const std::string& b) {
             // Every name lacks a feed URL, so each one's window is searched without a match.
             WString text = DecodeUtf8Bytes(b);
             std::vector<ItunesPodcastResult> results;
             ParseItunesAnswer(text, results);
         }},
    });
}

TEST(PodcastChapters, ObjectsInFileOrderWithTitlesAsWritten)
{
    std::vector<Chapter> chapters;
    // The fixture's chapters come in file order; a nested object's title is taken before its
    // parent's, and a quoted start time counts as 0.
    ASSERT_TRUE(ParsePodcastChapters(W(Fixture("chapters.json")), chapters));
    ASSERT_EQ(chapters.size(), 4u);
    EXPECT_DOUBLE_EQ(chapters[0].startSeconds, 0);
    EXPECT_EQ(U(chapters[0].title), "Intro");
    EXPECT_DOUBLE_EQ(chapters[1].startSeconds, 65.5);
    EXPECT_EQ(U(chapters[1].title), "Say \"hi\"");                 // its escapes undone
    EXPECT_DOUBLE_EQ(chapters[2].startSeconds, 130);
    EXPECT_EQ(U(chapters[2].title), "Place first");            // the nested object's title comes first
    EXPECT_DOUBLE_EQ(chapters[3].startSeconds, 0);             // a quoted start is no number
    // None of these texts holds a chapters array with objects, so each is refused.
    for (const char* text : {"<html>error</html>", "{\"chapters\":", "{\"chapters\"}", "short"})
        EXPECT_FALSE(ParsePodcastChapters(W(text), chapters)) << text;
    // Objects without known keys still count, each with start 0 and no title.
    EXPECT_TRUE(ParsePodcastChapters(W("{\"chapters\":[{},{\"x\":1}]}"), chapters));
    EXPECT_EQ(chapters.size(), 2u);   // objects without keys: start 0, no title
}

TEST(PodcastDirectory, TermEncodingAndTheWindowAroundEachName)
{
    // The term's UTF-8 bytes are percent-encoded and spaces become '+'. Letters, digits, '-', '.',
    // '_' and '~' stay, while '!' is encoded.
    EXPECT_EQ(U(UrlEncodeSearchTerm(W("caf\xC3\xA9 au lait-1.0_~!"))), "caf%C3%A9+au+lait-1.0_~%21");
    std::string answer = "{\"results\":[";
    // Results with i % 8 == 3 lack a feed URL, which is i = 3, 11 and 19. That leaves 22 of 25.
    // The 1,100-character description after each result keeps a later feed URL out of an earlier
    // name's window, so Show 3 does not take Show 4's feed.
    for (int i = 0; i < 25; ++i) {
        if (i) answer += ",";
        answer += "{\"artistName\":\"Artist " + std::to_string(i) + "\",\"collectionName\":\"Show " +
                  std::to_string(i) + "\"";
        if (i % 8 != 3) answer += ",\"feedUrl\":\"http://127.0.0.1/f" + std::to_string(i) + ".xml\"";
        answer += ",\"description\":\"" + std::string(1100, 'd') + "\"}";
    }
    answer += "]}";
    std::vector<ItunesPodcastResult> results;
    ASSERT_TRUE(ParseItunesAnswer(W(answer), results));
    ASSERT_EQ(results.size(), 22u);   // 3, 11 and 19 have no feed
    EXPECT_EQ(U(results[0].artistName), "Artist 0");   // a key just before the name belongs to it
    EXPECT_EQ(U(results[3].collectionName), "Show 4");
    EXPECT_EQ(U(results[3].feedUrl), "http://127.0.0.1/f4.xml");
    // A feed URL more than 1000 characters after the name is outside its window.
    std::string distant = "{\"collectionName\":\"Far\",\"pad\":\"" + std::string(1100, 'x') + "\",\"feedUrl\":\"http://h/f\"}";
    EXPECT_FALSE(ParseItunesAnswer(W(distant), results));
    // An error answer has no names, so it is refused.
    EXPECT_FALSE(ParseItunesAnswer(W("{\"errorMessage\":\"Invalid\"}"), results));
    // Values sent with JSON escapes, as many encoders send every non-ASCII character and '/'.
    std::string escaped = "{\"results\":[{\"artistName\":\"Ren\\u00e9e \\\"RJ\\\" \\\\ Co\","
                          "\"collectionName\":\"Caf\\u00e9 \\ud83c\\udfb5 Talk\","
                          "\"feedUrl\":\"https:\\/\\/127.0.0.1\\/caf\\u00e9.xml\"}]}";
    ASSERT_TRUE(ParseItunesAnswer(W(escaped), results));
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(U(results[0].collectionName), "Caf\xC3\xA9 \xF0\x9F\x8E\xB5 Talk");
    EXPECT_EQ(U(results[0].artistName), "Ren\xC3\xA9" "e \"RJ\" \\ Co");
    EXPECT_EQ(U(results[0].feedUrl), "https://127.0.0.1/caf\xC3\xA9.xml");
}

// Built so that looking for each name's keys through the rest of the answer, not only its
// window, would take far longer than this test runs: many names and no feed anywhere.
TEST(PodcastDirectory, ManyNamesWithoutFeedsCostAWindowEach)
{
    std::string answer = "{\"results\":[";
    // The 100,000 names come before the single feed. Only the names in the window before it take
    // it, so the count stays small.
    for (int i = 0; i < 100000; ++i) answer += "{\"collectionName\":\"n\"},";
    answer += "{\"collectionName\":\"Last\",\"feedUrl\":\"http://h/f\"}]}";
    std::vector<ItunesPodcastResult> results;
    ASSERT_TRUE(ParseItunesAnswer(W(answer), results));
    ASSERT_EQ(results.size(), 42u);   // the names within 500 characters before the feed take it too
    EXPECT_EQ(U(results.back().collectionName), "Last");
}

TEST(Opml, NestedFilesGiveFeedOutlinesWithReferencesDecoded)
{
    TempTree tree;
    WString path = tree.File("nested.opml", Fixture("nested.opml"));
    // The nested fixture gives three feed outlines. Unlike GetXmlAttribute, their attributes come
    // back with references decoded.
    std::vector<OpmlFeed> feeds = ParseOpmlFile(path);
    ASSERT_EQ(feeds.size(), 3u);
    EXPECT_EQ(U(feeds[0].first), "One & Only");
    EXPECT_EQ(U(feeds[0].second), "http://127.0.0.1/one.xml?a=1&b=2");
    EXPECT_EQ(U(feeds[1].first), "Two 's");   // apostrophe quotes, numeric reference
    EXPECT_EQ(U(feeds[2].first), "Lower");
    EXPECT_EQ(U(feeds[2].second), "http://127.0.0.1/lower.xml");
    // An empty file and a file that does not exist both give an empty list, not a failure.
    EXPECT_TRUE(ParseOpmlFile(tree.File("empty.opml", "")).empty());
    EXPECT_TRUE(ParseOpmlFile(tree.Path("missing.opml")).empty());
}

// Other programs pad or wrap the feed URL: the blanks, tabs and line breaks around it
// (written or as references) are not part of it, those inside stay, and an outline whose
// URL is only blanks has none.
TEST(Opml, BlanksAroundAFeedUrlAreNotPartOfIt)
{
    struct Case {
        const char* attribute;
        const char* url;   // null: no feed
    } cases[] = {
        {"  http://h/a.xml  ", "http://h/a.xml"},
        {"\thttp://h/b.xml\r\n", "http://h/b.xml"},
        {"&#32;https://h/c.xml&#10;&#9;", "https://h/c.xml"},
        {" http://h/d e.xml ", "http://h/d e.xml"},
        {" \t ", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.attribute);
        // Each case is wrapped into a single outline with a fixed text, so only the URL varies.
        std::vector<OpmlFeed> feeds =
            ParseOpmlText(W(std::string("<outline text=\"T\" xmlUrl=\"") + c.attribute + "\"/>"));
        if (!c.url) {
            EXPECT_TRUE(feeds.empty());
            continue;
        }
        ASSERT_EQ(feeds.size(), 1u);
        EXPECT_EQ(U(feeds[0].second), c.url);
        EXPECT_EQ(U(feeds[0].first), "T");
    }
}

TEST(Opml, TenMebibytesAreReadAndOneByteMoreIsNot)
{
    TempTree tree;
    std::string head = "<outline text=\"Big\" xmlUrl=\"http://h/big.xml\"/>";
    // The file is exactly 10 * 1024 * 1024 = 10,485,760 bytes: the outline followed by spaces.
    std::string exact = head + std::string(10 * 1024 * 1024 - head.size(), ' ');
    EXPECT_EQ(ParseOpmlFile(tree.File("exact.opml", exact)).size(), 1u);
    // One byte more and the whole file is refused, even though the outline stands at its start.
    EXPECT_TRUE(ParseOpmlFile(tree.File("over.opml", exact + " ")).empty());
}

TEST(Opml, ExportIsExactAndReadsBackWhole)
{
    std::vector<PodcastSubscription> subs(2);
    subs[0].name = W("Tom & Jerry's <\"Show\">");
    subs[0].feedUrl = W("http://127.0.0.1/a.xml?x=1&y='2'");
    subs[1].name = W("Caf\xC3\xA9");
    subs[1].feedUrl = W("https://127.0.0.1/b");
    // The export starts with a byte-order mark and a declaration, then one outline of type rss for
    // each subscription. In names, &, ', <, " and > are escaped; in URLs, '&' is escaped and the
    // apostrophe is kept.
    std::string bytes = BuildOpmlExport(subs);
    EXPECT_EQ(bytes,
              "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<opml version=\"2.0\">\n  <head>\n"
              "    <title>Quorvelline Podcast Subscriptions</title>\n  </head>\n  <body>\n"
              "    <outline type=\"rss\" text=\"Tom &amp; Jerry&apos;s &lt;&quot;Show&quot;&gt;\" "
              "xmlUrl=\"http://127.0.0.1/a.xml?x=1&amp;y='2'\"/>\n"
              "    <outline type=\"rss\" text=\"Caf\xC3\xA9\" xmlUrl=\"https://127.0.0.1/b\"/>\n"
              "  </body>\n</opml>\n");
    TempTree tree;
    // Reading the written file back gives each name and URL exactly as it was before export.
    std::vector<OpmlFeed> back = ParseOpmlFile(tree.File("round.opml", bytes));
    ASSERT_EQ(back.size(), 2u);
    EXPECT_EQ(back[0].first, subs[0].name);
    EXPECT_EQ(back[0].second, subs[0].feedUrl);
    EXPECT_EQ(back[1].first, subs[1].name);
}

TEST(Opml, ANameOrUrlEndingInAnAttributeNameReadsBackAsItself)
{
    // Written plainly, text="Talk xmlUrl=" xmlUrl="..." gives the feed URL " xmlUrl=".
    std::vector<PodcastSubscription> subs(2);
    // Both values end in or contain '=' after an attribute name. The export writes '=' as a
    // numeric reference, so the reader, which also matches a name at the end of a longer one,
    // cannot split a value there.
    subs[0].name = W("Talk xmlUrl=");
    subs[0].feedUrl = W("http://127.0.0.1/talk.xml?text=");
    subs[1].name = W("=");
    subs[1].feedUrl = W("http://127.0.0.1/b?a==");
    std::string bytes = BuildOpmlExport(subs);
    EXPECT_NE(bytes.find("text=\"Talk xmlUrl&#61;\" xmlUrl=\"http://127.0.0.1/talk.xml?text&#61;\""), std::string::npos);
    TempTree tree;
    std::vector<OpmlFeed> back = ParseOpmlFile(tree.File("round.opml", bytes));
    ASSERT_EQ(back.size(), 2u);
    for (size_t i = 0; i < back.size(); ++i) {
        EXPECT_EQ(back[i].first, subs[i].name) << i;
        EXPECT_EQ(back[i].second, subs[i].feedUrl) << i;
    }
}

}  // namespace
