// The Internet Radio dialog end to end against a local directory server: a search,
// a station played and heard at the test device, favourites added, renamed, moved and
// removed and their order kept over a restart, Add Stream to Favorites, export and import;
// TuneIn and iHeartRadio stations of several streams chosen from the stream menu by keys.
#include "gtest_win.h"
#include "wav_files.h"
#include "e2e/support/session.h"
#include "e2e/support/dialog_controls.h"
#include "e2e/support/keyboard_in_dialog.h"
#include "e2e/support/status_bar_reader.h"
#include "e2e/support/window_probe.h"
#include "e2e/support/native_db.h"
#include "radio_server.h"
#include <sqlite3.h>
#include <commctrl.h>
#include <cmath>

using namespace e2e;

namespace {

const int kTabs = 851, kFavorites = 852, kAdd = 853, kImport = 854, kQuery = 855, kResults = 857,
          kAddResult = 858, kSource = 859, kExport = 863, kName = 861, kUrl = 862;

// The favourites as the database keeps them: name and URL in the stored order.
std::vector<std::string> StoredFavorites(const WString& db)
{
    std::vector<std::string> rows;
    sqlite3* h = nullptr;
    if (sqlite3_open_v2(UnixPath(db).c_str(), &h, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(h, "SELECT name, url FROM radio_favorites ORDER BY sort_order, name COLLATE NOCASE;", -1, &st,
                               nullptr) == SQLITE_OK)
            while (sqlite3_step(st) == SQLITE_ROW)
                rows.push_back(std::string(reinterpret_cast<const char*>(sqlite3_column_text(st, 0))) + " | " +
                               reinterpret_cast<const char*>(sqlite3_column_text(st, 1)));
        sqlite3_finalize(st);
    }
    sqlite3_close(h);
    return rows;
}

// `text` with every '/' escaped as a JSON encoder may write it (a backslash before it).
std::string SlashesEscaped(std::string text)
{
    for (size_t at = 0; (at = text.find('/', at)) != std::string::npos; at += 2) text.insert(at, "\\");
    return text;
}

// Whether something read since reading `from` contains `text`, waited for a few seconds.
bool ReadSince(PlaybackSession& s, size_t from, const std::string& text)
{
    return WaitUntil(5000, [&] {
        for (const std::string& t : ReadTexts(s.speech, from))
            if (t.find(text) != std::string::npos) return true;
        return false;
    });
}

// A key pressed on the keyboard (SendInput) with the focus on `control`, put there as a
// click would: it reaches the control through the dialog's own loop, as a user's key.
void Key(HWND control, WORD key) { ASSERT_TRUE(PressKeyIn(control, key)); }

// A key with Ctrl held, pressed on the keyboard with the focus in `control` (given it
// as the dialog's Tab gives it), and then `text` waited for among what is said.
void CtrlKey(PlaybackSession& s, HWND control, WORD key, const std::string& text)
{
    size_t from = SpeechMark(s.speech);
    ASSERT_TRUE(PressKeyInControl(GetParent(control), control, key, true)) << "the control never had the focus";
    EXPECT_TRUE(WaitUntil(5000, [&] {
        for (const std::string& t : SpokenTexts(s.speech, from))
            if (t.find(text) != std::string::npos) return true;
        return false;
    })) << "\"" << text << "\" was not said";
}

// Escape on the keyboard where the dialog has the focus.
void Escape(HWND dialog) { ASSERT_TRUE(PressKeyOn(dialog, VK_ESCAPE)) << "the focus is not in the dialog"; }

class RadioDialog : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.Running());
        std::string mp3 = server.Root() + "/stream.mp3";
        ASSERT_EQ(RunNative({"ffmpeg", "-loglevel", "error", "-y", "-f", "lavfi", "-i", "sine=frequency=440:duration=30",
                             "-ac", "2", "-b:a", "128k", mp3}),
                  0);
        // Escaped as many JSON encoders send them: letters, non-ASCII characters and every '/'.
        server.Route("/json/countries", R"([{"name":"Test\u006cand"}])");
        server.Route("/json/stations/search",
                     R"([{"name":"Local \u004aazz","url":"x","url_resolved":")" + SlashesEscaped(server.Url("/station.pls")) +
                         R"(","country":"Test\u006cand","bitrate":128},{"name":"B\u00e4re \ud83c\udfb5","url":")" +
                         SlashesEscaped(server.Url("/stream.mp3")) + R"("}])");
        server.Route("/station.pls", "[playlist]\nFile1=" + server.Url("/stream.mp3") + "\nTitle1=Jazz\n");
        SetEnvironmentVariableW(u"QUORVELLINE_ENDPOINT_RADIOBROWSER", W(server.Base()).c_str());
    }
    HWND OpenRadio(PlaybackSession& s)
    {
        PostCommand(s.Window(), 107);
        HWND dialog = WaitForDialog(s.app->pid, "Internet Radio");
        return dialog;
    }
    // The player started, the dialog open on its Search tab (the arrow key on the tab
    // control) and `query` searched with Enter; null when the dialog did not open.
    HWND Searched(PlaybackSession& s, const std::string& query)
    {
        s.Start({}, "2");
        HWND dialog = s.Window() ? OpenRadio(s) : nullptr;
        if (!dialog) return nullptr;
        Key(GetDlgItem(dialog, kTabs), VK_RIGHT);
        if (!WaitUntil(5000, [&] { return IsWindowVisible(GetDlgItem(dialog, kResults)); })) return nullptr;
        SetControlText(dialog, kQuery, query);
        Key(GetDlgItem(dialog, kQuery), VK_RETURN);
        return dialog;
    }
    RadioServer server;
};

TEST_F(RadioDialog, SearchPlayKeepFavoritesInOrderAndMoveThemThroughFiles)
{
    PlaybackSession s("radio-dialog");
    s.Start({}, "2");
    ASSERT_TRUE(s.Window()) << s.State();
    HWND dialog = OpenRadio(s);
    ASSERT_TRUE(dialog);
    EXPECT_TRUE(IsWindowVisible(GetDlgItem(dialog, kFavorites)));
    EXPECT_FALSE(IsWindowVisible(GetDlgItem(dialog, kResults)));

    // The Search tab by the arrow key on the tab control; the country box fills from its thread.
    Key(GetDlgItem(dialog, kTabs), VK_RIGHT);
    ASSERT_TRUE(WaitUntil(5000, [&] { return IsWindowVisible(GetDlgItem(dialog, kResults)); }));
    EXPECT_FALSE(IsWindowVisible(GetDlgItem(dialog, kFavorites)));
    EXPECT_TRUE(WaitUntil(5000, [&] { return SendDlgItemMessageW(dialog, 864, CB_GETCOUNT, 0, 0) == 2; }));

    SetControlText(dialog, kQuery, "jazz");
    size_t read = ReadTexts(s.speech).size();
    Key(GetDlgItem(dialog, kQuery), VK_RETURN);
    Texts said = s.SaidUntil(1, "Found 2 stations");
    EXPECT_NE(std::find(said.begin(), said.end(), "Found 2 stations"), said.end());
    EXPECT_NE(std::find(said.begin(), said.end(), "Searching"), said.end());
    EXPECT_EQ(ListRows(dialog, kResults),
              (std::vector<std::string>{"Local Jazz (Testland) [128k]", "B\xC3\xA4re \xF0\x9F\x8E\xB5"}));
    // The results list takes the focus and its first station is read by its name.
    EXPECT_TRUE(ReadSince(s, read, "Local Jazz (Testland) [128k]"));
    std::vector<std::string> lines = server.RequestLines();
    EXPECT_NE(std::find(lines.begin(), lines.end(),
                        "GET /json/stations/search?limit=100&hidebroken=true&name=jazz HTTP/1.1"),
              lines.end());

    // Enter plays the first result: its PLS is resolved and the tone reaches the device.
    size_t before = s.Now();
    Key(GetDlgItem(dialog, kResults), VK_RETURN);
    EXPECT_TRUE(HeardTone(s, before));

    // Add to Favorites stores the resolved stream under the station's own name.
    PostMessageW(dialog, WM_COMMAND, kAddResult, 0);
    EXPECT_TRUE(Spoke(s, "Added to favorites"));
    WString db = s.copy.Path("Quorvelline.db");
    EXPECT_EQ(StoredFavorites(db), (std::vector<std::string>{"Local Jazz | " + server.Url("/stream.mp3")}));

    // Back on Favorites: Add... with a name and URL of our own.
    Key(GetDlgItem(dialog, kTabs), VK_LEFT);
    ASSERT_TRUE(WaitUntil(5000, [&] { return IsWindowVisible(GetDlgItem(dialog, kFavorites)); }));
    PostMessageW(dialog, WM_COMMAND, kAdd, 0);
    HWND add = WaitForDialog(s.app->pid, "Add Radio Station");
    ASSERT_TRUE(add);
    EXPECT_EQ(ControlText(add, kUrl), server.Url("/stream.mp3"));   // the playing stream is offered
    SetControlText(add, kName, "Alpha");
    SetControlText(add, kUrl, "http://alpha.example/live");
    PressOk(add);
    EXPECT_TRUE(Spoke(s, "Station added"));
    EXPECT_EQ(ListRows(dialog, kFavorites), (std::vector<std::string>{"Alpha", "Local Jazz"}));

    // F2 renames the selected favourite; blanks around the name are dropped.
    HWND favorites = GetDlgItem(dialog, kFavorites);
    SendMessageW(favorites, LB_SETCURSEL, 1, 0);
    Key(favorites, VK_F2);
    HWND edit = WaitForDialog(s.app->pid, "Edit Station");
    ASSERT_TRUE(edit);
    EXPECT_EQ(ControlText(edit, kName), "Local Jazz");
    SetControlText(edit, kName, "  Zulu Jazz ");
    PressOk(edit);
    EXPECT_TRUE(Spoke(s, "Station updated"));
    EXPECT_EQ(ListRows(dialog, kFavorites), (std::vector<std::string>{"Alpha", "Zulu Jazz"}));

    // Ctrl+Up moves it to the top; Ctrl+Up there again does nothing.
    SendMessageW(favorites, LB_SETCURSEL, 1, 0);
    CtrlKey(s, favorites, VK_UP, "moved to top");
    EXPECT_TRUE(Spoke(s, "Zulu Jazz moved to top"));
    EXPECT_EQ(ListRows(dialog, kFavorites), (std::vector<std::string>{"Zulu Jazz", "Alpha"}));
    EXPECT_EQ(SendMessageW(favorites, LB_GETCURSEL, 0, 0), 0);

    // Export writes the M3U byte for byte.
    WString exported = s.copy.Path("exported.m3u");
    PostMessageW(dialog, WM_COMMAND, kExport, 0);
    ASSERT_TRUE(PickFile(s.app->pid, "Save As", exported));
    EXPECT_TRUE(Spoke(s, "Exported 2 stations"));
    EXPECT_EQ(ReadFileBytes(exported), "\xEF\xBB\xBF#EXTM3U\r\n#EXTINF:-1,Zulu Jazz\r\n" + server.Url("/stream.mp3") +
                                           "\r\n#EXTINF:-1,Alpha\r\nhttp://alpha.example/live\r\n");

    // Delete removes the selected line and selects the new last one.
    SendMessageW(favorites, LB_SETCURSEL, 1, 0);
    Key(favorites, VK_DELETE);
    EXPECT_TRUE(Spoke(s, "Station removed"));
    EXPECT_EQ(ListRows(dialog, kFavorites), (std::vector<std::string>{"Zulu Jazz"}));
    EXPECT_EQ(SendMessageW(favorites, LB_GETCURSEL, 0, 0), 0);

    // Import puts the exported stations back after the ordered ones.
    PostMessageW(dialog, WM_COMMAND, kImport, 0);
    ASSERT_TRUE(PickFile(s.app->pid, "Open", exported));
    EXPECT_TRUE(Spoke(s, "Imported 2 stations"));
    EXPECT_EQ(ListRows(dialog, kFavorites), (std::vector<std::string>{"Zulu Jazz", "Zulu Jazz", "Alpha"}));

    // Escape in the list closes the dialog; after a restart the order is the same.
    Key(favorites, VK_ESCAPE);
    EXPECT_TRUE(WaitGone(dialog));
    Close(s.Window());
    WaitForExit(*s.app);
    s.Start({}, "2");
    ASSERT_TRUE(s.Window()) << s.State();
    dialog = OpenRadio(s);
    ASSERT_TRUE(dialog);
    EXPECT_EQ(ListRows(dialog, kFavorites), (std::vector<std::string>{"Zulu Jazz", "Zulu Jazz", "Alpha"}));
    EXPECT_EQ(StoredFavorites(db).size(), 3u);

    // Enter on a favourite plays it.
    before = s.Now();
    Key(GetDlgItem(dialog, kFavorites), VK_RETURN);
    EXPECT_TRUE(HeardTone(s, before));
    Key(GetDlgItem(dialog, kFavorites), VK_ESCAPE);
    EXPECT_TRUE(WaitGone(dialog));
}

// A favourite whose stream sends no title is announced by its name, not by the file
// name of its address; Enter on it is a real key.
TEST_F(RadioDialog, AFavoriteIsAnnouncedByItsName)
{
    server.Route("/jazz.mp3", ReadAll(server.Root() + "/stream.mp3"));
    PlaybackSession s("radio-named");
    s.copy.WriteIni("Speech", "TrackChange", "1");
    s.Start({}, "2");
    ASSERT_TRUE(s.Window()) << s.State();
    // The database is made as the dialog first opens.
    HWND dialog = OpenRadio(s);
    ASSERT_TRUE(dialog);
    Escape(dialog);
    ASSERT_TRUE(WaitGone(dialog));
    {
        sqlite3* h = nullptr;
        ASSERT_EQ(sqlite3_open(UnixPath(s.copy.Path("Quorvelline.db")).c_str(), &h), SQLITE_OK);
        std::string insert = "INSERT INTO radio_favorites (name, url, created, sort_order) VALUES ('Night Jazz FM', '" +
                             server.Url("/jazz.mp3") + "', 0, 1);";
        EXPECT_EQ(sqlite3_exec(h, insert.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(h);
        sqlite3_close(h);
    }
    dialog = OpenRadio(s);
    ASSERT_TRUE(dialog);
    ASSERT_TRUE(WaitUntil(5000, [&] { return FocusOf(dialog) == GetDlgItem(dialog, kFavorites); }));
    size_t before = s.Now();
    ASSERT_TRUE(PressKeys(dialog, {VK_RETURN}));
    EXPECT_TRUE(HeardTone(s, before));
    EXPECT_EQ(s.LastSaid("Night Jazz FM"), "Night Jazz FM");
    Escape(dialog);
    EXPECT_TRUE(WaitGone(dialog));
}

TEST_F(RadioDialog, AddStreamToFavoritesStoresThePlayingUrlOnce)
{
    PlaybackSession s("radio-add-stream");
    s.Start({}, "2");
    ASSERT_TRUE(s.Window()) << s.State();
    s.Key({'D', true, false, 113});
    EXPECT_TRUE(Spoke(s, "No stream playing"));

    HWND dialog = OpenRadio(s);
    ASSERT_TRUE(dialog);
    Key(GetDlgItem(dialog, kTabs), VK_RIGHT);
    SetControlText(dialog, kQuery, "bare");
    Key(GetDlgItem(dialog, kQuery), VK_RETURN);
    EXPECT_TRUE(Spoke(s, "Found 2 stations"));
    ASSERT_TRUE(WaitUntil(5000, [&] { return FocusOf(dialog) == GetDlgItem(dialog, kResults); }));
    // Down reads the second station as its escaped name stands for.
    size_t read = ReadTexts(s.speech).size();
    ASSERT_TRUE(PressKeys(dialog, {VK_DOWN}));
    EXPECT_TRUE(ReadSince(s, read, "B\xC3\xA4re \xF0\x9F\x8E\xB5"));
    EXPECT_EQ(SendDlgItemMessageW(dialog, kResults, LB_GETCURSEL, 0, 0), 1);
    size_t before = s.Now();
    Key(GetDlgItem(dialog, kResults), VK_RETURN);
    EXPECT_TRUE(HeardTone(s, before));
    Key(GetDlgItem(dialog, kResults), VK_ESCAPE);
    ASSERT_TRUE(WaitGone(dialog));

    PostCommand(s.Window(), 113);
    HWND add = WaitForDialog(s.app->pid, "Add Radio Station");
    ASSERT_TRUE(add);
    EXPECT_EQ(ControlText(add, kUrl), server.Url("/stream.mp3"));
    SetControlText(add, kName, "Bare");
    PressOk(add);
    EXPECT_TRUE(Spoke(s, "Station added"));
    EXPECT_EQ(StoredFavorites(s.copy.Path("Quorvelline.db")),
              (std::vector<std::string>{"Bare | " + server.Url("/stream.mp3")}));
    PostCommand(s.Window(), 113);
    EXPECT_TRUE(Spoke(s, "Stream already in favorites"));
}

// A station of two streams, from each directory that lists streams: Enter on the result
// (a real key, through the dialog's loop) shows the stream menu, with no item selected;
// Down twice and Enter play the second stream, named and heard at the device, and nothing
// else is fetched; Escape in the menu leaves it playing and says nothing.
TEST_F(RadioDialog, EnterOnAStationOfSeveralStreamsPlaysTheOneChosenFromTheMenu)
{
    std::string low = server.Root() + "/low.mp3";
    ASSERT_EQ(RunNative({"ffmpeg", "-loglevel", "error", "-y", "-f", "lavfi", "-i", "sine=frequency=660:duration=120",
                         "-ac", "2", "-b:a", "128k", low}),
              0);
    std::string lowBytes = ReadAll(low);
    ASSERT_GT(lowBytes.size(), 100000u);
    server.Route("/low.mp3", lowBytes);
    server.Route("/Search.ashx", R"(<opml version="1"><body><outline type="audio" text="Tune Jazz" URL=")" +
                                     server.Url("/Tune.ashx?id=s1") + R"(" subtext="Town"/></body></opml>)");
    server.Route("/Tune.ashx", "#EXTM3U\n#EXTINF:-1,High\n" + server.Url("/stream.mp3") + "\n#EXTINF:-1,Low\n" +
                                   server.Url("/low.mp3") + "\n");
    server.Route("/api/v2/content/liveStations", R"({"hits":[{"id":77,"name":"Heart FM","city":"Town"}]})");
    server.Route("/api/v2/content/liveStations/77", R"({"hits":[{"id":77,"streams":{"shoutcast_stream":")" +
                                                        server.Url("/stream.mp3") + R"(","pls_stream":")" +
                                                        server.Url("/low.mp3") + R"("}}]})");
    SetEnvironmentVariableW(u"QUORVELLINE_ENDPOINT_TUNEIN", W(server.Base()).c_str());
    SetEnvironmentVariableW(u"QUORVELLINE_ENDPOINT_IHEART", W(server.Base()).c_str());
    struct Source {
        int index;
        const char* query;
        const char* line;
    } sources[] = {{1, "tune", "Tune Jazz (Town)"}, {2, "heart", "Heart FM (Town)"}};
    for (const Source& source : sources) {
        SCOPED_TRACE(source.query);
        PlaybackSession s(std::string("radio-menu-") + source.query);
        s.copy.WriteIni("Speech", "TrackChange", "1");
        s.Start({}, "2");
        ASSERT_TRUE(s.Window()) << s.State();
        HWND dialog = OpenRadio(s);
        ASSERT_TRUE(dialog);
        Key(GetDlgItem(dialog, kTabs), VK_RIGHT);
        ASSERT_TRUE(WaitUntil(5000, [&] { return IsWindowVisible(GetDlgItem(dialog, kResults)); }));
        ChooseComboItem(dialog, kSource, source.index);
        SetControlText(dialog, kQuery, source.query);
        Key(GetDlgItem(dialog, kQuery), VK_RETURN);
        ASSERT_TRUE(Spoke(s, "Found 1 stations"));
        EXPECT_EQ(ListRows(dialog, kResults), std::vector<std::string>{source.line});
        ASSERT_TRUE(WaitUntil(5000, [&] { return FocusOf(dialog) == GetDlgItem(dialog, kResults); }));

        size_t before = s.Now();
        size_t read = ReadTexts(s.speech).size();
        ASSERT_TRUE(PressKeys(dialog, {VK_RETURN}));
        HWND menu = WaitForPopupMenu();
        ASSERT_NE(menu, nullptr) << "no stream menu after Enter";
        // The menu is read as it opens.
        EXPECT_TRUE(WaitUntil(5000, [&] {
            std::vector<std::string> got = ReadTexts(s.speech, read);
            return std::find(got.begin(), got.end(), "menu") != got.end();
        })) << ReadTexts(s.speech, read).size() << " readings";
        ASSERT_TRUE(PressKeys(dialog, {VK_DOWN, VK_DOWN, VK_RETURN}));
        EXPECT_TRUE(WaitGone(menu));
        EXPECT_TRUE(HeardTone(s, before, 660.0)) << "the second stream is not heard";
        EXPECT_EQ(s.LastSaid("low.mp3"), "low.mp3");
        std::vector<std::string> lines = server.RequestLines();
        EXPECT_NE(std::find(lines.begin(), lines.end(), "GET /low.mp3 HTTP/1.1"), lines.end());
        EXPECT_EQ(std::find(lines.begin(), lines.end(), "GET /stream.mp3 HTTP/1.1"), lines.end());

        // Escape closes the menu: nothing is said, the dialog stays, the stream plays on.
        s.Said(0);
        ASSERT_TRUE(PressKeys(dialog, {VK_RETURN}));
        menu = WaitForPopupMenu();
        ASSERT_NE(menu, nullptr);
        ASSERT_TRUE(PressKeys(dialog, {VK_ESCAPE}));
        EXPECT_TRUE(WaitGone(menu));
        EXPECT_TRUE(IsWindowVisible(dialog));
        PostCommand(s.Window(), 209);   // the elapsed time: the last thing said
        Texts said = s.Said(1);
        std::string all;
        for (const std::string& t : said) all += t + " | ";
        ASSERT_EQ(said.size(), 1u) << all;
        EXPECT_GE(PlaybackSession::ClockSeconds(said[0]), 0) << all;
        EXPECT_TRUE(HeardTone(s, s.Now(), 660.0));
        server.ClearRequests();
        Escape(dialog);
        EXPECT_TRUE(WaitGone(dialog));
    }
}

// A station whose URL is an HLS playlist (its segments named by full URLs, as the
// directories' HLS streams are): Enter plays every segment, not only the first, and Add
// to Favorites stores the playlist.
// Stations give their streams in more forms than PLS and M3U: an ASX list (its tags in
// capitals, its link with an entity), an XSPF list, a link that redirects to a .pls file;
// each plays the stream it names. A list that names no stream the player can open is
// said to be one.
TEST_F(RadioDialog, AsxXspfAndARedirectToAPlsPlayTheirStreams)
{
    server.Route("/station.asx", "<ASX version=\"3.0\">\r\n <ENTRY>\r\n  <TITLE>Asx Jazz</TITLE>\r\n  <REF HREF=\"" +
                                     server.Url("/stream.mp3?via=asx&amp;x=1") + "\" />\r\n </ENTRY>\r\n</ASX>\r\n");
    server.Route("/list.xspf", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<playlist version=\"1\" "
                               "xmlns=\"http://xspf.org/ns/0/\">\n <trackList>\n  <track>\n   <title>Xspf Jazz</title>\n"
                               "   <location>" + server.Url("/stream.mp3?via=xspf") + "</location>\n  </track>\n"
                               " </trackList>\n</playlist>\n");
    server.Route("/moved.pls", "[playlist]\nFile1=" + server.Url("/stream.mp3?via=pls") + "\nTitle1=Moved\n");
    server.Redirect("/listen", server.Url("/moved.pls"));
    server.Route("/mms.asx", "<asx version=\"3.0\"><entry><ref href=\"mms://media.example/jazz\"/></entry></asx>");
    std::string stations = "[";
    for (const char* link : {"/station.asx", "/list.xspf", "/listen", "/mms.asx"})
        stations += std::string(stations.size() > 1 ? "," : "") + R"({"name":"S","url_resolved":")" + server.Url(link) + "\"}";
    server.Route("/json/stations/search", stations + "]");
    PlaybackSession s("radio-forms");
    HWND dialog = Searched(s, "jazz");
    ASSERT_TRUE(dialog) << s.State();
    EXPECT_TRUE(Spoke(s, "Found 4 stations"));
    auto asked = [&](const std::string& line) {
        std::vector<std::string> lines = server.RequestLines();
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    };
    const char* requests[] = {"GET /stream.mp3?via=asx&x=1 HTTP/1.1", "GET /stream.mp3?via=xspf HTTP/1.1",
                              "GET /stream.mp3?via=pls HTTP/1.1"};
    for (int row = 0; row < 3; ++row) {
        SCOPED_TRACE(requests[row]);
        SendDlgItemMessageW(dialog, kResults, LB_SETCURSEL, row, 0);
        size_t before = s.Now();
        Key(GetDlgItem(dialog, kResults), VK_RETURN);
        EXPECT_TRUE(HeardTone(s, before));
        EXPECT_TRUE(asked(requests[row]));
    }
    SendDlgItemMessageW(dialog, kResults, LB_SETCURSEL, 3, 0);
    Key(GetDlgItem(dialog, kResults), VK_RETURN);
    EXPECT_TRUE(Spoke(s, "This station's link is a playlist with no stream the player can open"));
    EXPECT_EQ(WaitForDialog(s.app->pid, "Quorvelline", 500), nullptr);   // no box blaming a library
    Key(GetDlgItem(dialog, kResults), VK_ESCAPE);
    EXPECT_TRUE(WaitGone(dialog));
}

TEST_F(RadioDialog, AnHlsStationPlaysAllItsSegmentsAndIsKeptAsThePlaylist)
{
    std::string root = server.Root();
    ASSERT_EQ(RunNative({"ffmpeg", "-loglevel", "error", "-y", "-f", "lavfi", "-i", "sine=frequency=440:duration=12",
                         "-ac", "2", "-c:a", "aac", "-b:a", "128k", "-f", "hls", "-hls_time", "3", "-hls_list_size", "0",
                         "-hls_segment_filename", root + "/seg%d.ts", root + "/tone.m3u8"}),
              0);
    std::string source = ReadAll(root + "/tone.m3u8"), playlist;
    int segments = 0;
    for (size_t start = 0, end; (end = source.find('\n', start)) != std::string::npos; start = end + 1) {
        std::string line = source.substr(start, end - start);
        if (!line.empty() && line[0] != '#') {
            server.Route("/" + line, ReadAll(root + "/" + line), 200, R"({"Content-Type":"video/mp2t"})");
            line = server.Url("/" + line);
            ++segments;
        }
        playlist += line + "\n";
    }
    ASSERT_GE(segments, 4);
    server.Route("/hls.m3u8", playlist, 200, R"({"Content-Type":"application/vnd.apple.mpegurl"})");
    server.Route("/json/stations/search",
                 R"([{"name":"HLS Radio","url":"x","url_resolved":")" + server.Url("/hls.m3u8") + R"("}])");

    PlaybackSession s("radio-hls");
    s.Start({}, "2");
    ASSERT_TRUE(s.Window()) << s.State();
    HWND dialog = OpenRadio(s);
    ASSERT_TRUE(dialog);
    Key(GetDlgItem(dialog, kTabs), VK_RIGHT);
    SetControlText(dialog, kQuery, "hls");
    Key(GetDlgItem(dialog, kQuery), VK_RETURN);
    EXPECT_TRUE(Spoke(s, "Found 1 stations"));
    size_t before = s.Now();
    Key(GetDlgItem(dialog, kResults), VK_RETURN);
    EXPECT_TRUE(HeardTone(s, before));
    // Twelve seconds in four segments: far more than the first one is heard.
    EXPECT_TRUE(s.HeardMoreThan(9.0, 30000));
    PostMessageW(dialog, WM_COMMAND, kAddResult, 0);
    EXPECT_TRUE(Spoke(s, "Added to favorites"));
    EXPECT_EQ(StoredFavorites(s.copy.Path("Quorvelline.db")),
              (std::vector<std::string>{"HLS Radio | " + server.Url("/hls.m3u8")}));
    Escape(dialog);
    EXPECT_TRUE(WaitGone(dialog));
}

// Stations on hosts that take the request and never answer. Enter on one says
// "Connecting" at once, while its link is still being looked at (the look waits up to
// 5 s) or its playlist fetched; when the look runs out the open follows without saying
// it again, and Escape gives the open up. Escape during the look or the fetch gives the
// station up: nothing is opened after it.
TEST_F(RadioDialog, LookingAtADeadStationsLinkIsHeardAndGivenUpByEscape)
{
    server.Route("/dead.pls", "[playlist]\nFile1=" + server.Url("/stream.mp3") + "\n", 200, "{}",
                 R"({"pause_at":0,"pause_ms":30000})");
    server.Route("/json/stations/search", R"([{"name":"Dead Air","url_resolved":")" + server.Url("/hang") +
                                              R"("},{"name":"Dead List","url_resolved":")" + server.Url("/dead.pls") +
                                              R"("}])");
    PlaybackSession s("radio-dead-link");
    HWND dialog = Searched(s, "dead");
    ASSERT_TRUE(dialog) << s.State();
    ASSERT_TRUE(Spoke(s, "Found 2 stations"));
    ASSERT_TRUE(WaitUntil(5000, [&] { return FocusOf(dialog) == GetDlgItem(dialog, kResults); }));
    auto connectings = [&](size_t from) {
        int n = 0;
        for (const std::string& t : SpokenTexts(s.speech, from))
            for (size_t at = 0; (at = t.find("Connecting", at)) != std::string::npos; ++at) ++n;
        return n;
    };
    struct Case {
        int row;
        const char* path;
        bool escapeDuringLook;
    } cases[] = {{0, "/hang", false}, {0, "/hang", true}, {1, "/dead.pls", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.path) + (c.escapeDuringLook ? ": Escape while the link is looked at" : ": the open follows the look"));
        auto asked = [&] {
            std::vector<std::string> lines = server.RequestLines();
            return std::count(lines.begin(), lines.end(), "GET " + std::string(c.path) + " HTTP/1.1");
        };
        SendDlgItemMessageW(dialog, kResults, LB_SETCURSEL, c.row, 0);
        server.ClearRequests();
        size_t from = ReadSpeech(s.speech).size();   // SPEAK and STOP lines
        ULONGLONG pressed = GetTickCount64();
        ASSERT_TRUE(PressKeys(dialog, {VK_RETURN}));
        EXPECT_TRUE(WaitUntil(3000, [&] { return connectings(from) > 0; })) << "nothing said as the look began";
        EXPECT_LT(GetTickCount64() - pressed, 4000u);
        EXPECT_LE(asked(), 1) << "the open had begun";
        if (!c.escapeDuringLook) {
            // The look gives up on the host, the open asks it again, and says nothing more.
            ASSERT_TRUE(WaitUntil(20000, [&] { return asked() == 2; }));
            ASSERT_TRUE(WaitUntil(5000, [&] { return StatusBarPart(s.Window(), 2) == "Connecting"; }));
            ASSERT_TRUE(PressKeys(dialog, {VK_ESCAPE}));
            EXPECT_TRUE(WaitForSpeech(s.speech, "Connection cancelled", 5000, from));
            EXPECT_EQ(connectings(from), 1) << ::testing::PrintToString(SpokenTexts(s.speech, from));
        } else {
            ASSERT_TRUE(WaitUntil(5000, [&] { return asked() == 1; }));
            pressed = GetTickCount64();
            ASSERT_TRUE(PressKeys(dialog, {VK_ESCAPE}));
            EXPECT_TRUE(WaitForSpeech(s.speech, "Connection cancelled", 3000, from));
            EXPECT_LT(GetTickCount64() - pressed, 3000u);
            // The status bar answers once the give-up is said: no open is under way, and
            // the host was asked only by the look.
            EXPECT_NE(StatusBarPart(s.Window(), 2), "Connecting");
            EXPECT_EQ(asked(), 1);
            EXPECT_EQ(connectings(from), 1) << ::testing::PrintToString(SpokenTexts(s.speech, from));
        }
        EXPECT_TRUE(IsWindowVisible(dialog));
        EXPECT_EQ(WaitForDialog(s.app->pid, "Quorvelline", 500), nullptr);   // no failure box for what was given up
    }
    Escape(dialog);
    EXPECT_TRUE(WaitGone(dialog));
}

TEST_F(RadioDialog, ADeadDirectoryIsSpokenAndAnEmptySearchAsksForATerm)
{
    SetEnvironmentVariableW(u"QUORVELLINE_ENDPOINT_RADIOBROWSER", u"http://127.0.0.1:1");
    PlaybackSession s("radio-dead");
    s.Start({}, "2");
    ASSERT_TRUE(s.Window()) << s.State();
    HWND dialog = OpenRadio(s);
    ASSERT_TRUE(dialog);
    Key(GetDlgItem(dialog, kTabs), VK_RIGHT);
    Key(GetDlgItem(dialog, kQuery), VK_RETURN);
    EXPECT_TRUE(Spoke(s, "Enter a search term"));
    SetControlText(dialog, kQuery, "jazz");
    Key(GetDlgItem(dialog, kQuery), VK_RETURN);
    EXPECT_TRUE(Spoke(s, "No stations found"));
    EXPECT_TRUE(ListRows(dialog, kResults).empty());
    PostMessageW(dialog, WM_COMMAND, kAddResult, 0);
    EXPECT_TRUE(Spoke(s, "Select a station first"));
    Escape(dialog);
    EXPECT_TRUE(WaitGone(dialog));
}

// A large favourites file, PLS (its 1,000 entries at most) and M3U (5,000 stations), is
// imported at once: every station stored and listed, the count said, and the window
// answering its status bar throughout (no read of it waits half a second).
// A favourites file of `stations` stations ("Station N", PLS or M3U by the name's
// extension) made in the copy, the program started, and the file chosen for the Radio
// dialog's Import; the dialog, or null when a step failed.
HWND ImportStations(PlaybackSession& s, const std::string& name, int stations)
{
    std::string text = name.find(".pls") != std::string::npos ? "[playlist]\r\n" : "#EXTM3U\r\n";
    for (int i = 1; i <= stations; ++i) {
        std::string n = std::to_string(i), url = "http://radio" + n + ".example/live";
        if (text[0] == '[') text += "File" + n + "=" + url + "\r\nTitle" + n + "=Station " + n + "\r\n";
        else text += "#EXTINF:-1,Station " + n + "\r\n" + url + "\r\n";
    }
    if (text[0] == '[') text += "NumberOfEntries=" + std::to_string(stations) + "\r\nVersion=2\r\n";
    WString file = s.copy.MakeFile(name, text);
    s.Start({}, "2");
    if (!s.Window()) return nullptr;
    PostCommand(s.Window(), 107);
    HWND dialog = WaitForDialog(s.app->pid, "Internet Radio");
    if (!dialog) return nullptr;
    PostMessageW(dialog, WM_COMMAND, kImport, 0);
    return PickFile(s.app->pid, "Open", file) ? dialog : nullptr;
}

TEST(RadioImport, ALargeFileIsStoredAtOnceWithoutFreezingTheWindow)
{
    struct Case {
        const char* file;
        int stations;
    } cases[] = {{"many.pls", 1000}, {"many.m3u", 5000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        PlaybackSession s(std::string("radio-import-") + c.file);
        HWND dialog = ImportStations(s, c.file, c.stations);
        ASSERT_TRUE(dialog);
        StatusBarWatch watch(s.Window());   // from the file's choice on: the import
        const std::string imported = "Imported " + std::to_string(c.stations) + " stations";
        bool said = WaitUntil(60000, [&] {
            for (const std::string& line : SpokenTexts(s.speech))
                if (line.find(imported) != std::string::npos) return true;
            return false;
        });
        ULONGLONG longest = watch.Stop();
        EXPECT_TRUE(said);
        EXPECT_LT(longest, 500u);
        EXPECT_EQ(SendDlgItemMessageW(dialog, kFavorites, LB_GETCOUNT, 0, 0), c.stations);
        std::vector<std::string> stored = StoredFavorites(s.copy.Path("Quorvelline.db"));
        ASSERT_EQ(stored.size(), static_cast<size_t>(c.stations));
        EXPECT_EQ(std::count(stored.begin(), stored.end(), "Station 1 | http://radio1.example/live"), 1);
        std::string last = std::to_string(c.stations);
        EXPECT_EQ(std::count(stored.begin(), stored.end(), "Station " + last + " | http://radio" + last + ".example/live"),
                  1);
        Escape(dialog);
        EXPECT_TRUE(WaitGone(dialog));
    }
}

// Moves in a list of 6,010 imported favourites, pressed as the user presses them
// (Ctrl+Down on the list): each is said and stored, the whole order is kept from the
// first move on, and the window answers every probe within half a second meanwhile.
TEST(RadioImport, MovesInALargeImportedListKeepTheWindowAnswering)
{
    const int kStations = 6010;
    PlaybackSession s("radio-large-moves");
    HWND dialog = ImportStations(s, "many.m3u", kStations);
    ASSERT_TRUE(dialog) << s.State();
    ASSERT_TRUE(WaitForSpeech(s.speech, "Imported " + std::to_string(kStations) + " stations", 60000));
    HWND favorites = GetDlgItem(dialog, kFavorites);
    ASSERT_TRUE(BringToFront(dialog));
    // The list takes the keyboard as a click would give it, on its first line.
    DWORD thread = GetWindowThreadProcessId(favorites, nullptr);
    AttachThreadInput(GetCurrentThreadId(), thread, TRUE);
    SetFocus(favorites);
    AttachThreadInput(GetCurrentThreadId(), thread, FALSE);
    SendMessageW(favorites, LB_SETCURSEL, 0, 0);
    // In name order "Station 1" comes first, then "Station 10", "Station 100".
    const char* const said[] = {"Station 1 moved below Station 10", "Station 1 moved below Station 100"};
    for (const char* text : said) {
        SCOPED_TRACE(text);
        size_t from = ReadSpeech(s.speech).size();
        WindowProbe probe(s.Window());
        PressKey(VK_DOWN, true);
        EXPECT_TRUE(WaitForSpeech(s.speech, text, 20000, from));
        EXPECT_LT(probe.Stop(), 500u);
    }
    std::vector<std::string> stored = StoredFavorites(s.copy.Path("Quorvelline.db"));
    ASSERT_EQ(stored.size(), static_cast<size_t>(kStations));
    EXPECT_EQ(stored[0], "Station 10 | http://radio10.example/live");
    EXPECT_EQ(stored[1], "Station 100 | http://radio100.example/live");
    EXPECT_EQ(stored[2], "Station 1 | http://radio1.example/live");
    EXPECT_EQ(stored[3], "Station 1000 | http://radio1000.example/live");
    // Every favourite carries its place from the first move on: none is left in name order.
    NativeDb db(s.copy.Path("Quorvelline.db"));
    EXPECT_EQ(db.Int("SELECT COUNT(*) FROM radio_favorites WHERE sort_order = 0;"), 0);
    EXPECT_EQ(db.Int("SELECT COUNT(DISTINCT sort_order) FROM radio_favorites;"), kStations);
    EXPECT_EQ(ListRows(dialog, kFavorites).at(2), "Station 1");
    EXPECT_EQ(SendMessageW(favorites, LB_GETCURSEL, 0, 0), 2);
    Escape(dialog);
    EXPECT_TRUE(WaitGone(dialog));
}

}  // namespace
