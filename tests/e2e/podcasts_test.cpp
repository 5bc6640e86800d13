// The Podcasts dialog end to end against a local server: a feed added by URL and one
// found by the directory search, episodes listed, one played and heard at the test
// device with its chapters navigable, two downloaded, the list reordered, OPML export
// (byte for byte) and import, an unsubscription, and the subscriptions kept over a
// restart; a feed that answers 404 shows its failure report.
#include "gtest_win.h"
#include "wav_files.h"
#include "e2e/support/session.h"
#include "e2e/support/dialog_controls.h"
#include "e2e/support/keyboard_in_dialog.h"
#include "e2e/support/window_probe.h"
#include "radio_server.h"
#include <cmath>
#include <commctrl.h>

using namespace e2e;

namespace {

const int kTabs = 951, kSubscriptions = 952, kEpisodes = 953, kNotes = 955, kQuery = 960, kSearch = 961,
          kResults = 962, kSubscribe = 963, kAddUrl = 964, kFeedUrl = 972, kDownload = 975, kImport = 976,
          kExport = 978;

// A key pressed on the keyboard in `control` (SendInput), once it has the focus.
void Key(HWND control, WORD key) { ASSERT_TRUE(PressKeyIn(control, key)); }

// Enter on the keyboard with the focus on control `id`: the dialog acts for that control.
void Enter(HWND dialog, int id) { Key(GetDlgItem(dialog, id), VK_RETURN); }

// Escape on the keyboard where the dialog (or the window) has the focus.
void Escape(HWND dialog) { ASSERT_TRUE(PressKeyOn(dialog, VK_ESCAPE)) << "the focus is not in the dialog"; }

std::string Item(const std::string& title, const std::string& url, const std::string& extra = "")
{
    return "<item><title>" + title + "</title><description><![CDATA[<p>Notes of " + title +
           "</p>]]></description><pubDate>Tue, 03 Mar 2026 10:00:00 +0000</pubDate><enclosure url=\"" + url +
           "\" type=\"audio/mpeg\"/>" + extra + "</item>";
}

class PodcastsDialog : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.Running());
        std::string mp3 = server.Root() + "/tone.mp3";
        ASSERT_EQ(RunNative({"ffmpeg", "-loglevel", "error", "-y", "-f", "lavfi", "-i", "sine=frequency=440:duration=40",
                             "-ac", "2", "-b:a", "64k", mp3}),
                  0);
        audio = ReadAll(mp3);
        server.Route("/one.mp3", audio);
        server.Route("/two.mp3", audio.substr(0, 20000));
        server.Route("/three.mp3", audio.substr(0, 30000));
        server.Route("/chapters.json", R"({"version":"1.2.0","chapters":[{"startTime":0,"title":"Opening"},)"
                                       R"({"startTime":10,"title":"Middle"},{"startTime":20,"title":"End"}]})");
        server.Route("/feed.xml", "<rss><channel><title>Test &amp; Cast</title>" +
                                      Item("Ep One", server.Url("/one.mp3"),
                                           "<podcast:chapters url=\"" + server.Url("/chapters.json") + "\"/>") +
                                      Item("Ep Two?", server.Url("/two.mp3")) + Item("Ep Three", server.Url("/three.mp3")) +
                                      "</channel></rss>");
        server.Route("/other.xml", "<rss><channel><title>Other</title>" + Item("O", server.Url("/one.mp3")) +
                                       "</channel></rss>");
        server.Route("/search", R"({"resultCount":1,"results":[{"artistName":"Ann","collectionName":"Other Cast",)"
                                R"("feedUrl":")" + server.Url("/other.xml") + R"("}]})");
        server.Route("/gone.xml", "<html>gone</html>", 404);
        SetEnvironmentVariableW(u"QUORVELLINE_ENDPOINT_ITUNES", W(server.Base()).c_str());
    }
    HWND Open(PlaybackSession& s)
    {
        PostCommand(s.Window(), 940);
        return WaitForDialog(s.app->pid, "Podcasts");
    }
    bool AddUrl(PlaybackSession& s, HWND dialog, const std::string& url, const char* caption = "Add Podcast")
    {
        PostMessageW(dialog, WM_COMMAND, kAddUrl, 0);
        HWND add = WaitForDialog(s.app->pid, caption);
        if (!add) return false;
        SetControlText(add, kFeedUrl, "  " + url + "\t");
        PressOk(add);
        return WaitGone(add);
    }
    // The player started (track changes not spoken), the dialog open and the feed at `path`
    // subscribed and its episodes listed with Enter on the keyboard; null when that failed.
    HWND ListedFeed(PlaybackSession& s, const std::string& path, const std::string& count)
    {
        s.copy.WriteIni("Speech", "TrackChange", "0");
        s.Start({}, "2");
        HWND dialog = s.Window() ? Open(s) : nullptr;
        if (!dialog || !AddUrl(s, dialog, server.Url(path)) || !Spoke(s, "Podcast added")) return nullptr;
        SendDlgItemMessageW(dialog, kSubscriptions, LB_SETCURSEL, 0, 0);
        if (!BringToFront(dialog)) return nullptr;
        FocusControl(GetDlgItem(dialog, kSubscriptions));
        if (!PressKeys(dialog, {VK_RETURN}) || !Spoke(s, count)) return nullptr;
        return dialog;
    }
    RadioServer server;
    std::string audio;
};

TEST_F(PodcastsDialog, SubscribeListPlayWithChaptersDownloadReorderExportImportAndKeep)
{
    PlaybackSession s("podcasts");
    WString downloads = s.copy.Path("downloads");
    s.copy.WriteIni("Downloads", "Path", U8(downloads));
    s.copy.WriteIni("Speech", "TrackChange", "0");
    s.Start({}, "2");
    ASSERT_TRUE(s.Window()) << s.State();
    HWND dialog = Open(s);
    ASSERT_TRUE(dialog);
    EXPECT_TRUE(IsWindowVisible(GetDlgItem(dialog, kSubscriptions)));
    EXPECT_FALSE(IsWindowVisible(GetDlgItem(dialog, kResults)));

    // Add URL... fetches the feed and subscribes under the channel's title.
    ASSERT_TRUE(AddUrl(s, dialog, server.Url("/feed.xml")));
    EXPECT_TRUE(Spoke(s, "Podcast added"));
    EXPECT_EQ(ListRows(dialog, kSubscriptions), (std::vector<std::string>{"Test & Cast"}));
    // The same URL again is fetched and refused, and only that is said.
    ASSERT_TRUE(AddUrl(s, dialog, server.Url("/feed.xml")));
    EXPECT_EQ(s.SaidUntil(1, "Already subscribed or failed"),
              (Texts{"Fetching feed", "Already subscribed or failed"}));

    // The directory search on the Search tab, and Subscribe.
    Key(GetDlgItem(dialog, kTabs), VK_RIGHT);
    ASSERT_TRUE(WaitUntil(5000, [&] { return IsWindowVisible(GetDlgItem(dialog, kResults)); }));
    EXPECT_FALSE(IsWindowVisible(GetDlgItem(dialog, kSubscriptions)));
    SetControlText(dialog, kQuery, "other cast");
    PostMessageW(dialog, WM_COMMAND, kSearch, 0);
    EXPECT_TRUE(Spoke(s, "1 results"));
    EXPECT_EQ(ListRows(dialog, kResults), (std::vector<std::string>{"Other Cast - Ann"}));
    std::vector<std::string> lines = server.RequestLines();
    EXPECT_NE(std::find(lines.begin(), lines.end(), "GET /search?term=other+cast&media=podcast&limit=25 HTTP/1.1"),
              lines.end());
    PostMessageW(dialog, WM_COMMAND, kSubscribe, 0);
    EXPECT_TRUE(Spoke(s, "Subscribed"));
    Key(GetDlgItem(dialog, kTabs), VK_LEFT);
    ASSERT_TRUE(WaitUntil(5000, [&] { return IsWindowVisible(GetDlgItem(dialog, kSubscriptions)); }));
    EXPECT_EQ(ListRows(dialog, kSubscriptions), (std::vector<std::string>{"Other Cast", "Test & Cast"}));

    // Enter on a subscription lists its episodes with dates and notes; the first one's
    // notes fill the notes box.
    SendDlgItemMessageW(dialog, kSubscriptions, LB_SETCURSEL, 1, 0);
    Enter(dialog, kSubscriptions);
    EXPECT_TRUE(Spoke(s, "3 episodes"));
    EXPECT_EQ(ListRows(dialog, kEpisodes),
              (std::vector<std::string>{"Ep One (03 Mar 2026) - Notes of Ep One", "Ep Two? (03 Mar 2026) - Notes of Ep Two?",
                                        "Ep Three (03 Mar 2026) - Notes of Ep Three"}));
    EXPECT_TRUE(WaitUntil(5000, [&] { return ControlText(dialog, kNotes) == "Notes of Ep One\r\n\r\n"; }));

    // Enter on the first episode plays it with its chapters: heard, and the chapter step
    // moves to the file's second chapter.
    size_t before = s.Now();
    Enter(dialog, kEpisodes);
    EXPECT_TRUE(Spoke(s, "Playing"));
    EXPECT_TRUE(HeardTone(s, before));
    PostCommand(s.Window(), 221);
    EXPECT_TRUE(Spoke(s, "1 chapter"));
    PostCommand(s.Window(), 206);
    EXPECT_TRUE(Spoke(s, "Chapter 2: Middle"));

    // Download two episodes: one summary when both are in place, under safe names.
    HWND episodes = GetDlgItem(dialog, kEpisodes);
    SendMessageW(episodes, LB_SETSEL, FALSE, -1);
    SendMessageW(episodes, LB_SETSEL, TRUE, 1);
    SendMessageW(episodes, LB_SETSEL, TRUE, 2);
    PostMessageW(dialog, WM_COMMAND, kDownload, 0);
    // Both lines read at once: short transfers may end before the first is looked for.
    Texts said = s.SaidUntil(2, "2 downloads complete");
    EXPECT_NE(std::find(said.begin(), said.end(), "Downloading 2 episodes"), said.end());
    EXPECT_NE(std::find(said.begin(), said.end(), "2 downloads complete"), said.end());
    EXPECT_EQ(ReadFileBytes(downloads + TEXT("\\Ep Two_.mp3")), audio.substr(0, 20000));
    EXPECT_EQ(ReadFileBytes(downloads + TEXT("\\Ep Three.mp3")), audio.substr(0, 30000));
    PostMessageW(dialog, WM_COMMAND, kDownload, 0);
    EXPECT_TRUE(Spoke(s, "All selected episodes already downloaded"));

    // Ctrl+Up moves "Test & Cast" to the top; Ctrl+Up there does nothing.
    HWND subs = GetDlgItem(dialog, kSubscriptions);
    SendMessageW(subs, LB_SETCURSEL, 1, 0);
    ASSERT_TRUE(PressKeyInControl(dialog, subs, VK_UP, true)) << "the subscriptions never had the focus";
    EXPECT_TRUE(Spoke(s, "Test & Cast moved to top"));
    EXPECT_EQ(ListRows(dialog, kSubscriptions), (std::vector<std::string>{"Test & Cast", "Other Cast"}));

    // Export writes the file byte for byte.
    WString opml = s.copy.Path("subs.opml");
    PostMessageW(dialog, WM_COMMAND, kExport, 0);
    ASSERT_TRUE(PickFile(s.app->pid, "Export OPML", opml));
    EXPECT_TRUE(Spoke(s, "Exported 2 subscriptions"));
    EXPECT_EQ(ReadFileBytes(opml),
              "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<opml version=\"2.0\">\n  <head>\n"
              "    <title>Quorvelline Podcast Subscriptions</title>\n  </head>\n  <body>\n"
              "    <outline type=\"rss\" text=\"Test &amp; Cast\" xmlUrl=\"" + server.Url("/feed.xml") + "\"/>\n"
              "    <outline type=\"rss\" text=\"Other Cast\" xmlUrl=\"" + server.Url("/other.xml") + "\"/>\n"
              "  </body>\n</opml>\n");

    // Delete asks, then unsubscribes.
    SendMessageW(subs, LB_SETCURSEL, 0, 0);
    Key(subs, VK_DELETE);
    HWND ask = WaitForDialog(s.app->pid, "Unsubscribe");
    ASSERT_TRUE(ask);
    PostMessageW(ask, WM_COMMAND, IDYES, 0);
    EXPECT_TRUE(Spoke(s, "Unsubscribed"));
    EXPECT_EQ(ListRows(dialog, kSubscriptions), (std::vector<std::string>{"Other Cast"}));

    // Import brings the exported one back and skips the one still there.
    Key(GetDlgItem(dialog, kTabs), VK_RIGHT);
    ASSERT_TRUE(WaitUntil(5000, [&] { return IsWindowVisible(GetDlgItem(dialog, kImport)); }));
    PostMessageW(dialog, WM_COMMAND, kImport, 0);
    ASSERT_TRUE(PickFile(s.app->pid, "Import OPML", opml));
    // The count and the skipped count are one announcement (joined after "Importing feeds");
    // the feed skipped as already subscribed is not a database failure.
    EXPECT_TRUE(WaitUntil(5000, [&] {
        for (const std::string& line : SpokenTexts(s.speech))
            if (line.size() >= 27 && line.compare(line.size() - 27, 27, "Imported 1 feeds, 1 skipped") == 0) return true;
        return false;
    }));
    EXPECT_EQ(s.SaidUntil(1, "1 skipped"), (Texts{"Importing feeds", "Imported 1 feeds", "1 skipped"}));
    std::vector<std::string> kept = ListRows(dialog, kSubscriptions);
    std::sort(kept.begin(), kept.end());
    EXPECT_EQ(kept, (std::vector<std::string>{"Other Cast", "Test & Cast"}));

    // Closed and started again: the subscriptions are still there.
    Escape(dialog);
    ASSERT_TRUE(WaitGone(dialog));
    Close(s.Window());
    WaitForExit(*s.app);
    s.Start({}, "2");
    ASSERT_TRUE(s.Window()) << s.State();
    dialog = Open(s);
    ASSERT_TRUE(dialog);
    kept = ListRows(dialog, kSubscriptions);
    std::sort(kept.begin(), kept.end());
    EXPECT_EQ(kept, (std::vector<std::string>{"Other Cast", "Test & Cast"}));
    Escape(dialog);
    EXPECT_TRUE(WaitGone(dialog));
}

// The first of two selected episodes has a chapters file but its audio cannot be had:
// after its failure box the second one plays, without the first one's chapters (the
// chapter step is not offered, and Right does not move to "Chapter 2: Middle").
TEST_F(PodcastsDialog, AFirstEpisodeThatFailsTakesItsChaptersWithIt)
{
    server.Route("/failing.xml", "<rss><channel><title>Failing Cast</title>" +
                                     Item("Ep Gone", server.Url("/gone.mp3"),
                                          "<podcast:chapters url=\"" + server.Url("/chapters.json") + "\"/>") +
                                     Item("Ep Here", server.Url("/one.mp3")) + "</channel></rss>");
    PlaybackSession s("podcasts-first-fails");
    s.copy.WriteIni("Speech", "TrackChange", "0");
    s.Start({}, "2");
    ASSERT_TRUE(s.Window()) << s.State();
    HWND dialog = Open(s);
    ASSERT_TRUE(dialog);
    ASSERT_TRUE(AddUrl(s, dialog, server.Url("/failing.xml")));
    EXPECT_TRUE(Spoke(s, "Podcast added"));
    SendDlgItemMessageW(dialog, kSubscriptions, LB_SETCURSEL, 0, 0);
    Enter(dialog, kSubscriptions);
    EXPECT_TRUE(Spoke(s, "2 episodes"));
    HWND episodes = GetDlgItem(dialog, kEpisodes);
    SendMessageW(episodes, LB_SETSEL, FALSE, -1);
    SendMessageW(episodes, LB_SETSEL, TRUE, 0);
    SendMessageW(episodes, LB_SETSEL, TRUE, 1);
    size_t before = s.Now();
    Enter(dialog, kEpisodes);
    HWND box = WaitForDialog(s.app->pid, "Quorvelline");
    ASSERT_TRUE(box);
    std::string text = ControlText(box, 0xFFFF);
    EXPECT_EQ(text.find("Cannot play URL:"), 0u) << text;
    PressOk(box);
    ASSERT_TRUE(WaitGone(box));
    EXPECT_TRUE(Spoke(s, "Playing 2 episodes"));
    EXPECT_TRUE(HeardTone(s, before));
    Escape(dialog);
    ASSERT_TRUE(WaitGone(dialog));
    Texts step = s.Press({VK_OEM_PERIOD, false, false, 221}, 1);
    ASSERT_FALSE(step.empty());
    EXPECT_NE(step.back(), "1 chapter");
    s.Key({VK_RIGHT, false, false, 206});
    s.Elapsed();   // every key before it has been carried out
    Texts all = SpokenTexts(s.speech);
    for (const std::string& text : all) EXPECT_EQ(text.find("Chapter"), std::string::npos) << text;
}

// Download with nothing fetched says why, episode by episode as they are: a file on
// disk is "already downloaded", an audio link the program does not fetch (ftp:) is
// not, and nothing is written for either.
TEST_F(PodcastsDialog, DownloadSaysWhyNothingWasFetched)
{
    server.Route("/odd.xml", "<rss><channel><title>Odd Cast</title>" + Item("Ep Ftp", "ftp://127.0.0.1/ep.mp3") +
                                 Item("Ep Here", server.Url("/one.mp3")) + "</channel></rss>");
    PlaybackSession s("podcasts-nothing-fetched");
    WString downloads = s.copy.MakeFolder("downloads");
    s.copy.MakeFile("downloads\\Ep Here.mp3", "kept");
    s.copy.WriteIni("Downloads", "Path", U8(downloads));
    s.Start({}, "2");
    ASSERT_TRUE(s.Window()) << s.State();
    HWND dialog = Open(s);
    ASSERT_TRUE(dialog);
    ASSERT_TRUE(AddUrl(s, dialog, server.Url("/odd.xml")));
    EXPECT_TRUE(Spoke(s, "Podcast added"));
    SendDlgItemMessageW(dialog, kSubscriptions, LB_SETCURSEL, 0, 0);
    Enter(dialog, kSubscriptions);
    ASSERT_TRUE(Spoke(s, "2 episodes"));
    HWND episodes = GetDlgItem(dialog, kEpisodes);
    const struct {
        std::vector<int> rows;
        const char* said;
    } cases[] = {
        {{0}, "None of the selected episodes has an audio file that can be downloaded"},
        {{1}, "All selected episodes already downloaded"},
        {{0, 1}, "The selected episodes are already downloaded or have no audio file that can be downloaded"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.said);
        SendMessageW(episodes, LB_SETSEL, FALSE, -1);
        for (int row : c.rows) SendMessageW(episodes, LB_SETSEL, TRUE, row);
        PostMessageW(dialog, WM_COMMAND, kDownload, 0);
        Texts said = s.SaidUntil(1, c.said);
        EXPECT_EQ(said.empty() ? "(nothing said)" : said.back(), c.said);
    }
    EXPECT_EQ(ReadFileBytes(downloads + TEXT("\\Ep Here.mp3")), "kept");
    WIN32_FIND_DATAW found;
    HANDLE h = FindFirstFileW((downloads + TEXT("\\*")).c_str(), &found);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    int files = 0;
    do files += !(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
    while (FindNextFileW(h, &found));
    FindClose(h);
    EXPECT_EQ(files, 1);
}

// A feed as feeds come: declared in ISO-8859-1 and pretty-printed, its links with
// entities, relative to the feed, wrapped in line breaks, and one that no player can
// fetch. The names read in their letters and without their blanks; every link plays
// and downloads as meant (the signed one with its plain "&"); the last is said so.
TEST_F(PodcastsDialog, ALatin1FeedWithEntitiesRelativeAndWrappedLinks)
{
    auto item = [](const std::string& title, const std::string& url) {
        return "\n    <item>\n      <title>\n        " + title + "\n      </title>\n      <enclosure url=\"" + url +
               "\" type=\"audio/mpeg\"/>\n    </item>";
    };
    server.Route("/dir/media/epb.mp3", audio.substr(0, 20000));
    server.Route("/casts/latin.xml", "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<rss>\n  <channel>\n"
                                     "    <title>\n      Caf\xe9 Latin\n    </title>" +
                                         item("\xc9p A", "/one.mp3?token=1&amp;x=2") + item("Ep B", "../dir/media/epb.mp3") +
                                         item("Ep C", "\n        " + server.Url("/three.mp3") + "\n      ") +
                                         item("Ep D", "ftp://files.example/d.mp3") + "\n  </channel>\n</rss>\n");
    PlaybackSession s("podcasts-latin");
    WString downloads = s.copy.Path("downloads");
    s.copy.WriteIni("Downloads", "Path", U8(downloads));
    HWND dialog = ListedFeed(s, "/casts/latin.xml", "4 episodes");
    ASSERT_TRUE(dialog) << s.State();
    EXPECT_EQ(ListRows(dialog, kSubscriptions), (std::vector<std::string>{"Caf\xc3\xa9 Latin"}));
    EXPECT_EQ(ListRows(dialog, kEpisodes), (std::vector<std::string>{"\xc3\x89p A", "Ep B", "Ep C", "Ep D"}));

    // The first three, selected with Enter: all three are played, the first from its
    // link with its entity decoded.
    HWND episodes = GetDlgItem(dialog, kEpisodes);
    SendMessageW(episodes, LB_SETSEL, FALSE, -1);
    for (int i : {0, 1, 2}) SendMessageW(episodes, LB_SETSEL, TRUE, i);
    size_t before = s.Now();
    FocusControl(episodes);
    ASSERT_TRUE(PressKeys(dialog, {VK_RETURN}));
    EXPECT_TRUE(Spoke(s, "Playing 3 episodes"));
    EXPECT_TRUE(HeardTone(s, before));
    auto asked = [&](const std::string& line) {
        std::vector<std::string> lines = server.RequestLines();
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    };
    EXPECT_TRUE(WaitUntil(5000, [&] { return asked("GET /one.mp3?token=1&x=2 HTTP/1.1"); }));

    // Downloaded: each from its own link.
    PostMessageW(dialog, WM_COMMAND, kDownload, 0);
    Texts said = s.SaidUntil(2, "3 downloads complete");
    EXPECT_NE(std::find(said.begin(), said.end(), "3 downloads complete"), said.end()) << said.size();
    EXPECT_TRUE(ReadFileBytes(downloads + W("\\\xc3\x89p A.mp3")) == audio) << "A";
    EXPECT_TRUE(ReadFileBytes(downloads + TEXT("\\Ep B.mp3")) == audio.substr(0, 20000)) << "B";
    EXPECT_TRUE(ReadFileBytes(downloads + TEXT("\\Ep C.mp3")) == audio.substr(0, 30000)) << "C";
    EXPECT_TRUE(asked("GET /dir/media/epb.mp3 HTTP/1.1"));
    EXPECT_FALSE(asked("GET /one.mp3?token=1&amp;x=2 HTTP/1.1"));

    // The ftp link: said to be one that cannot be played.
    SendMessageW(episodes, LB_SETSEL, FALSE, -1);
    SendMessageW(episodes, LB_SETSEL, TRUE, 3);
    SendMessageW(episodes, LB_SETCARETINDEX, 3, FALSE);
    FocusControl(episodes);
    ASSERT_TRUE(PressKeys(dialog, {VK_RETURN}));
    EXPECT_TRUE(Spoke(s, "This episode's audio link cannot be played"));
    Escape(dialog);
    EXPECT_TRUE(WaitGone(dialog));
}

// The chapters server takes the request and never answers: the episode plays once the
// request is given up, as the other text requests are, and the lost chapters are said.
TEST_F(PodcastsDialog, AChaptersFileThatNeverComesIsSaidAndTheEpisodePlays)
{
    server.Route("/hung.xml", "<rss><channel><title>Hung Cast</title>" +
                                  Item("Ep One", server.Url("/one.mp3"), "<podcast:chapters url=\"" +
                                                                             server.Url("/hang") + "\"/>") +
                                  "</channel></rss>");
    PlaybackSession s("podcasts-hung-chapters");
    HWND dialog = ListedFeed(s, "/hung.xml", "1 episodes");
    ASSERT_TRUE(dialog) << s.State();
    size_t before = s.Now();
    FocusControl(GetDlgItem(dialog, kEpisodes));
    ASSERT_TRUE(PressKeys(dialog, {VK_RETURN}));
    // Said after "Playing", maybe in one delivery with it (joined by ", ").
    auto said = [&](const std::string& text) {
        for (const std::string& line : SpokenTexts(s.speech))
            if ((", " + line + ", ").find(", " + text + ", ") != std::string::npos) return true;
        return false;
    };
    EXPECT_TRUE(WaitUntil(40000, [&] { return said("The chapters file could not be loaded"); }));
    EXPECT_TRUE(said("Playing"));
    EXPECT_TRUE(HeardTone(s, before));
    Escape(dialog);
    EXPECT_TRUE(WaitGone(dialog));
}

// A feed already subscribed, added again by URL and from an OPML file, is refused by
// the database's uniqueness: that is said as the refusal it is, in English and in
// French, never as a database that cannot be written; the subscription stays alone.
TEST_F(PodcastsDialog, ARefusedDuplicateIsSaidAsSuchAndNotAsADatabaseFailure)
{
    struct Language {
        const char* code;
        const char* addCaption;
        const char* fetching;
        const char* added;
        const char* refused;
        const char* importCaption;
        const char* importing;
        const char* imported;   // the count and the skipped count, said as one text with ", "
        const char* skipped;
    } languages[] = {
        {"en", "Add Podcast", "Fetching feed", "Podcast added", "Already subscribed or failed", "Import OPML",
         "Importing feeds", "Imported 0 feeds", "1 skipped"},
        {"fr", "Ajouter un podcast", "R\xC3\xA9" "cup\xC3\xA9ration du flux", "Podcast ajout\xC3\xA9",
         "D\xC3\xA9j\xC3\xA0 abonn\xC3\xA9 ou \xC3\xA9" "chec", "Importer un OPML", "Importation des flux",
         "0 flux import\xC3\xA9s", "1 ignor\xC3\xA9s"},
    };
    for (const Language& l : languages) {
        SCOPED_TRACE(l.code);
        PlaybackSession s(std::string("podcasts-duplicate-") + l.code);
        s.copy.WriteIni("General", "Language", l.code);
        WString opml = s.copy.MakeFile("again.opml", "<opml><body><outline type=\"rss\" text=\"Again\" xmlUrl=\"" +
                                                         server.Url("/feed.xml") + "\"/></body></opml>");
        s.Start({}, "2");
        ASSERT_TRUE(s.Window()) << s.State();
        HWND dialog = Open(s);
        ASSERT_TRUE(dialog);
        s.Said(0);   // what came before
        ASSERT_TRUE(AddUrl(s, dialog, server.Url("/feed.xml"), l.addCaption));
        EXPECT_EQ(s.SaidUntil(1, l.added), (Texts{l.fetching, l.added}));
        ASSERT_TRUE(AddUrl(s, dialog, server.Url("/feed.xml"), l.addCaption));
        EXPECT_EQ(s.SaidUntil(1, l.refused), (Texts{l.fetching, l.refused}));
        PostMessageW(dialog, WM_COMMAND, kImport, 0);
        ASSERT_TRUE(PickFile(s.app->pid, l.importCaption, opml));
        EXPECT_EQ(s.SaidUntil(1, l.skipped), (Texts{l.importing, l.imported, l.skipped}));
        EXPECT_EQ(ListRows(dialog, kSubscriptions), (std::vector<std::string>{"Test & Cast"}));
        Escape(dialog);
        EXPECT_TRUE(WaitGone(dialog));
    }
}

// Keys typed while a request runs are held back and typed again once it is over: a
// directory search that takes three seconds and finds nothing leaves the focus in the
// search box, where the letters typed meanwhile arrive after the ones before, in order
// and with Shift; Escape during a request gives it up and drops what was typed.
TEST_F(PodcastsDialog, KeysTypedDuringARequestArriveAfterIt)
{
    server.Route("/search", R"({"resultCount":0,"results":[]})", 200, "{}", R"({"pause_at": 0, "pause_ms": 3000})");
    PlaybackSession s("podcasts-typed");
    s.Start({}, "2");
    ASSERT_TRUE(s.Window()) << s.State();
    HWND dialog = Open(s);
    ASSERT_TRUE(dialog);
    Key(GetDlgItem(dialog, kTabs), VK_RIGHT);
    ASSERT_TRUE(WaitUntil(5000, [&] { return IsWindowVisible(GetDlgItem(dialog, kQuery)); }));
    ASSERT_TRUE(BringToFront(dialog));
    FocusControl(GetDlgItem(dialog, kQuery));
    for (WORD key : {'A', 'B'}) PressKey(key);
    ASSERT_TRUE(WaitUntil(5000, [&] { return ControlText(dialog, kQuery) == "ab"; })) << ControlText(dialog, kQuery);
    s.Said(0);
    PressKey(VK_RETURN);
    EXPECT_TRUE(Spoke(s, "Searching"));
    PressKey('C');
    PressKey('D', false, true);
    PressKey(VK_LEFT);
    PressKey('E');
    EXPECT_TRUE(Spoke(s, "No results"));
    EXPECT_TRUE(WaitUntil(5000, [&] { return ControlText(dialog, kQuery) == "abceD"; })) << ControlText(dialog, kQuery);

    // Escape gives the next search up; the key typed before it is gone with it.
    PressKey(VK_RETURN);
    EXPECT_TRUE(Spoke(s, "Searching"));
    PressKey('F');
    PressKey(VK_ESCAPE);
    EXPECT_TRUE(Spoke(s, "No results"));
    Sleep(500);
    EXPECT_EQ(ControlText(dialog, kQuery), "abceD");
    EXPECT_TRUE(IsWindow(dialog));
    Escape(dialog);
    EXPECT_TRUE(WaitGone(dialog));
}

TEST_F(PodcastsDialog, AFeedThatFailsShowsItsReport)
{
    PlaybackSession s("podcasts-fail");
    s.Start({}, "2");
    ASSERT_TRUE(s.Window()) << s.State();
    HWND dialog = Open(s);
    ASSERT_TRUE(dialog);
    ASSERT_TRUE(AddUrl(s, dialog, server.Url("/gone.xml")));
    EXPECT_TRUE(Spoke(s, "Failed to fetch feed"));
    HWND viewer = WaitForDialog(s.app->pid, "Podcast Fetch Failed");
    ASSERT_TRUE(viewer);
    EXPECT_EQ(ControlText(viewer, 911),
              "Feed URL:\r\n" + server.Url("/gone.xml") + "\r\n\r\nHTTP status: 404\r\nBytes received: 17\r\n"
              "<item> tags in XML: 0\r\nEpisodes extracted (had audio URL + title): 0\r\n\r\n"
              "Response preview (first 400 chars):\r\n<html>gone</html>");
    Escape(viewer);
    EXPECT_TRUE(WaitGone(viewer));
    // The report belongs to the Podcasts dialog: closing it leaves the main window disabled.
    EXPECT_FALSE(IsWindowEnabled(s.Window()));
    EXPECT_TRUE(ListRows(dialog, kSubscriptions).empty());
    Escape(dialog);
    EXPECT_TRUE(WaitGone(dialog));
}

// Download All on a feed of 50,000 episodes, pressed as the user presses it (Alt+A):
// the count is said and the window answers every probe within half a second meanwhile.
// The transfers never get an answer (the server holds them), so three run and the rest wait.
// Whether a delivery from SPEAK line `from` on holds `text` (announcements queued
// together are delivered joined), waiting up to `ms`.
bool SaidWithin(const WString& speech, const std::string& text, DWORD ms, size_t from = 0)
{
    return WaitUntil(ms, [&] {
        for (const std::string& line : SpokenTexts(speech, from))
            if (line.find(text) != std::string::npos) return true;
        return false;
    });
}

TEST_F(PodcastsDialog, DownloadAllOnAHugeFeedKeepsTheWindowAnswering)
{
    const int kCount = 50000;
    std::string feed = "<rss><channel><title>Huge</title>";
    // Distinct URLs for one path: the fragment is the client's own and is never sent.
    for (int i = 0; i < kCount; ++i)
        feed += "<item><title>E" + std::to_string(i) + "</title><enclosure url=\"" + server.Url("/hang") + "#" +
                std::to_string(i) + "\"/></item>";
    server.Route("/huge.xml", feed + "</channel></rss>");
    PlaybackSession s("podcasts-huge");
    s.copy.WriteIni("Downloads", "Path", U8(s.copy.Path("downloads")));
    s.Start({}, "2");
    ASSERT_TRUE(s.Window()) << s.State();
    HWND dialog = Open(s);
    ASSERT_TRUE(dialog);
    ASSERT_TRUE(AddUrl(s, dialog, server.Url("/huge.xml")));
    ASSERT_TRUE(SaidWithin(s.speech, "Podcast added", 120000));
    SendDlgItemMessageW(dialog, kSubscriptions, LB_SETCURSEL, 0, 0);
    Enter(dialog, kSubscriptions);
    ASSERT_TRUE(SaidWithin(s.speech, std::to_string(kCount) + " episodes", 120000));
    ASSERT_TRUE(BringToFront(dialog));
    size_t from = ReadSpeech(s.speech).size();
    WindowProbe probe(s.Window());
    PressKey('A', false, false, true);
    EXPECT_TRUE(SaidWithin(s.speech, "Downloading " + std::to_string(kCount) + " episodes", 60000, from));
    EXPECT_LT(probe.Stop(), 500u);
    EXPECT_GE(probe.Answers(), 1);
    Escape(dialog);
    EXPECT_TRUE(WaitGone(dialog));
}

}  // namespace
