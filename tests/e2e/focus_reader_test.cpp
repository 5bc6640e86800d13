// The focus reader in the running program, driven with real keys (SendInput): every
// dialog walked with Tab and Shift+Tab (each page of a dialog of several), the Options
// dialog's tab strip, a check box and an edit, the lists of the Playlist Manager, the
// Radio favourites and the Podcasts episodes item by item as their contents change, the
// menu bar and a popup menu, message boxes, the same in French, and no reading at all
// with the reader turned off.
#include "gtest_win.h"
#include "e2e/support/heard.h"
#include <algorithm>
#include <memory>
#include "e2e/support/dialog_openings.h"
#include "e2e/support/reader_session.h"
#include <commctrl.h>
#include "resources/options_ids.h"
#include "resources/resource.h"
#include "e2e/support/unix_locale.h"
#include "e2e/support/native_db.h"
#include "radio_server.h"
#include "update_fixtures.h"

using namespace e2e;

namespace {

const int kOptions = 103, kLoadedPlugins = 109, kPlaylistManager = 111;
const int kTabs = 501, kAllowAmplify = 503, kRewind = 902, kPlaylistList = 931;
const int kRadio = 107, kPodcasts = 940, kYouTube = 105, kCheckForUpdates = 112;

// The kind words a reading names a control by.
const char* const kKinds[] = {"edit",  "list",   "combo box", "check box",    "radio button", "button",
                              "tab",   "slider", "hot key",   "date and time", "progress bar"};

std::string WindowTextOf(HWND window)
{
    WCHAR text[512] = {0};
    GetWindowTextW(window, text, 512);
    return U8(text);
}

std::string ClassOf(HWND window)
{
    WCHAR cls[64] = {0};
    GetClassNameW(window, cls, 64);
    return U8(cls);
}

std::string WithoutAmpersands(const std::string& text)
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '&') {
            if (i + 1 < text.size() && text[i + 1] == '&') out += text[++i];
            continue;
        }
        out += text[i];
    }
    return out;
}

// The name part of a reading: what comes before its kind word ("" when it starts
// with it); `kind` gets the kind word, empty when there is none.
std::string NameOf(const std::string& reading, std::string* kind)
{
    kind->clear();
    size_t best = std::string::npos;
    for (const char* k : kKinds) {
        std::string word = k;
        for (size_t at = reading.find(word); at != std::string::npos; at = reading.find(word, at + 1)) {
            bool starts = at == 0 || reading.compare(at - 2, 2, ", ") == 0;
            bool ends = at + word.size() == reading.size() || reading.compare(at + word.size(), 2, ", ") == 0;
            if (starts && ends && (best == std::string::npos || at < best || (at == best && word.size() > kind->size()))) {
                best = at;
                *kind = word;
            }
            if (starts && ends) break;
        }
    }
    if (best == std::string::npos) return reading;
    return best == 0 ? std::string() : reading.substr(0, best - 2);
}

// The texts a sighted user sees next to a control: the static texts just left of it,
// just above it or on the row just below it.
std::set<std::string> LabelsBeside(HWND dialog, HWND control)
{
    std::set<std::string> labels;
    RECT c = {};
    GetWindowRect(control, &c);
    for (HWND s = GetWindow(dialog, GW_CHILD); s; s = GetWindow(s, GW_HWNDNEXT)) {
        if (ClassOf(s) != "Static" || !IsWindowVisible(s) || WindowTextOf(s).empty()) continue;
        RECT r = {};
        GetWindowRect(s, &r);
        bool rowsMeet = r.top < c.bottom && c.top < r.bottom;
        bool columnsMeet = r.left < c.right && c.left < r.right;
        bool left = rowsMeet && r.right <= c.left + 4 && c.left - r.right < 200;
        bool above = columnsMeet && r.bottom <= c.top + 4 && c.top - r.bottom < 30;
        bool below = columnsMeet && r.top >= c.bottom - 4 && r.top - c.bottom < 30;
        if (left || above || below) labels.insert(WithoutAmpersands(WindowTextOf(s)));
    }
    return labels;
}

// Controls drawn so that no label sits before them in tab order (the dialog audit's
// list): Windows names them by nothing, and so does the reader.
const std::set<std::pair<std::string, int>> kUnnamed = {
    {"Tag viewer", IDC_VIEWER_TEXT},            // the text viewer's one edit, named by the caption
};

class FocusReader : public ReaderSession {
protected:
    // A reading of a control of a dialog: a name and a kind, the name the control's own
    // text for a button, else a label drawn beside it (none for the controls listed).
    void ExpectReadByItsLabel(const std::string& dialogName, HWND dialog, HWND control, const std::string& reading)
    {
        std::string kind;
        std::string name = NameOf(reading, &kind);
        int id = GetDlgCtrlID(control);
        EXPECT_FALSE(kind.empty()) << dialogName << " " << id << ": " << reading;
        if (kUnnamed.count({dialogName, id})) {
            EXPECT_EQ(name, "") << dialogName << " " << id << ": " << reading;
            return;
        }
        EXPECT_FALSE(name.empty()) << dialogName << " " << id << ": " << reading;
        std::string cls = ClassOf(control);
        std::string own = WithoutAmpersands(WindowTextOf(control));
        if (cls == "Button" && !own.empty()) {
            EXPECT_EQ(name, own) << dialogName << " " << id;
        } else if (cls != "SysTabControl32") {
            std::set<std::string> labels = LabelsBeside(dialog, control);
            EXPECT_TRUE(labels.count(name)) << dialogName << " " << id << ": \"" << name << "\" is not a label beside it";
        }
    }
    // Tab through every stop of the dialog's page and back with Shift+Tab, from the focus:
    // each stop read by its label, and the same stops met the other way.
    void WalkStops(const std::string& where, HWND dialog)
    {
        std::string name = where.substr(0, where.find(", "));
        size_t stops = TabCycle(dialog).size();
        std::vector<std::string> forward, backward;
        for (int direction = 0; direction < 2; ++direction) {
            for (size_t i = 0; stops > 1 && i < stops; ++i) {
                HWND before = FocusOf(dialog);
                size_t at = Seen();
                PressKey(VK_TAB, false, direction == 1);
                HWND now = nullptr;
                std::vector<std::string> lines;
                bool read = WaitUntil(5000, [&] {
                    now = FocusOf(dialog);
                    return now != before && !(lines = ReadTexts(speech, at)).empty();
                });
                ASSERT_TRUE(read) << where << ": Tab " << i << " from " << GetDlgCtrlID(before);
                // The reading may still be coming when the focus moved on its own.
                Sleep(30);
                lines = ReadTexts(speech, at);
                (direction == 0 ? forward : backward).push_back(lines.back());
                ExpectReadByItsLabel(name, dialog, now, lines.back());
            }
        }
        ASSERT_EQ(forward.size(), backward.size());
        for (size_t i = 0; i + 1 < forward.size(); ++i)
            EXPECT_EQ(backward[i], forward[forward.size() - 2 - i]) << where << " stop " << i;
    }
};

}  // namespace

TEST_F(FocusReader, TabAndShiftTabReadEveryControlOfEveryDialogByItsLabel)
{
    // An update on offer from a local server, whose download stops after its first bytes,
    // so that the progress dialog stays open (its digest would never match); and the
    // YouTube tool in its place.
    std::unique_ptr<RadioServer> server(new RadioServer);
    ASSERT_TRUE(server->Running());
    std::string zip(200000, 'z');
    server->Route("/q-win64.zip", zip, 200, "{}", R"({"pause_at": 1000, "pause_ms": 120000})");
    server->Route("/repos/tallowquince/Quorvelline/releases",
                  FixtureList({FixtureRelease("v99.0.0", "", {{"q-win64.zip", server->Url("/q-win64.zip"),
                                                              "sha256:" + std::string(64, '0')}})}));
    copy.WriteIni("Playback", "CheckForUpdates", "0");
    ASSERT_TRUE(CopyFileW((BuildDirectory() + u"\\lib\\yt-dlp.exe").c_str(), copy.Path("lib\\yt-dlp.exe").c_str(),
                          FALSE));
    StartApp({{"QUORVELLINE_ENDPOINT_GITHUB_API", server->Base()}});
    std::vector<Opening> openings(std::begin(kDialogs), std::end(kDialogs));
    openings.push_back({"YouTube", kYouTube, 0});
    openings.push_back({"Downloading Update", kCheckForUpdates, IDYES});
    for (const Opening& how : openings) {
        size_t from = Seen();
        HWND outer = nullptr;
        HWND dialog = OpenDialog(app->pid, app->window, how, &outer);
        ASSERT_NE(dialog, nullptr) << how.name;
        ASSERT_TRUE(BringToFront(dialog)) << how.name;
        // On opening, the caption, then the control that has the focus.
        std::string caption = WindowTextOf(dialog);
        HWND first = nullptr;
        std::vector<std::string> lines;
        WaitUntil(5000, [&] {
            first = FocusOf(dialog);
            lines = ReadTexts(speech, from);
            return first && std::find(lines.begin(), lines.end(), caption + ", dialog") != lines.end() &&
                   lines.back() != caption + ", dialog";
        });
        Sleep(30);
        lines = ReadTexts(speech, from);
        auto opened = std::find(lines.begin(), lines.end(), caption + ", dialog");
        ASSERT_TRUE(opened != lines.end() && opened + 1 != lines.end()) << how.name << ": " << Joined(lines);
        ExpectReadByItsLabel(how.name, dialog, FocusOf(dialog), lines.back());
        WalkStops(how.name, dialog);
        // A dialog of several pages: each page, reached with the arrows on its tab strip.
        HWND tabs = FindWindowExW(dialog, nullptr, u"SysTabControl32", nullptr);
        int pages = tabs ? static_cast<int>(SendMessageW(tabs, TCM_GETITEMCOUNT, 0, 0)) : 0;
        for (int page = 1; page < pages; ++page) {
            for (int i = 0; i < 64 && FocusOf(dialog) != tabs; ++i) {
                HWND before = FocusOf(dialog);
                PressKey(VK_TAB);
                WaitUntil(2000, [&] { return FocusOf(dialog) != before; });
            }
            ASSERT_EQ(FocusOf(dialog), tabs) << how.name;
            size_t at = Seen();
            PressKey(VK_RIGHT);
            std::string position = ", " + std::to_string(page + 1) + " of " + std::to_string(pages);
            lines = WaitRead(at, position);
            ASSERT_FALSE(lines.empty()) << how.name << " page " << page;
            std::string reading = lines.back();
            ASSERT_GT(reading.size(), position.size()) << how.name << ": " << reading;
            EXPECT_EQ(reading.substr(reading.size() - position.size()), position) << how.name;
            WalkStops(how.name + std::string(", ") + reading, dialog);
        }
        if (how.command == kCheckForUpdates) {
            // Cancelled, and the download cut off by the server's end.
            SendMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
            server.reset();
        }
        DismissDialogs(app->pid, IDCANCEL);
        EXPECT_TRUE(WaitUntil(5000, [&] { return DismissDialogs(app->pid, IDCANCEL).empty(); })) << how.name;
        ASSERT_TRUE(BringToFront(app->window));
    }
}

TEST_F(FocusReader, OptionsTabStripCheckBoxAndEdit)
{
    StartApp();
    size_t from = Seen();
    PostCommand(app->window, kOptions);
    HWND dialog = WaitForDialog(app->pid, "Options");
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(BringToFront(dialog));
    WaitRead(from, "Options, dialog");
    // The tab strip: each page as the arrows reach it, with its position.
    HWND tabs = GetDlgItem(dialog, kTabs);
    if (FocusOf(dialog) != tabs) {
        for (int i = 0; i < 40 && FocusOf(dialog) != tabs; ++i) {
            PressKey(VK_TAB);
            WaitUntil(2000, [&] { return FocusOf(dialog) != nullptr; });
            Sleep(50);
        }
    }
    ASSERT_EQ(FocusOf(dialog), tabs);
    int pages = static_cast<int>(SendMessageW(tabs, TCM_GETITEMCOUNT, 0, 0));
    ASSERT_GT(pages, 2);
    std::vector<std::string> lines = Press(VK_RIGHT);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), "Recording, 2 of " + std::to_string(pages));
    lines = Press(VK_LEFT);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), "Playback, 1 of " + std::to_string(pages));

    // A check box reached with Tab says its state, and Space reads the new one.
    HWND check = GetDlgItem(dialog, kAllowAmplify);
    for (int i = 0; i < 10 && FocusOf(dialog) != check; ++i) Press(VK_TAB);
    ASSERT_EQ(FocusOf(dialog), check);
    bool wasChecked = SendMessageW(check, BM_GETCHECK, 0, 0) == BST_CHECKED;
    std::vector<std::string> all = ReadTexts(speech);
    EXPECT_EQ(all.back(), std::string("Allow volume above 100%, check box, ") + (wasChecked ? "checked" : "not checked"));
    lines = Press(VK_SPACE);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), wasChecked ? "not checked" : "checked");

    // An edit: its label and text, what is typed, the caret's character, the line, a
    // selection and a deletion.
    HWND rewind = GetDlgItem(dialog, kRewind);
    for (int i = 0; i < 30 && FocusOf(dialog) != rewind; ++i) Press(VK_TAB);
    ASSERT_EQ(FocusOf(dialog), rewind);
    std::string value = ControlText(dialog, kRewind);
    EXPECT_EQ(ReadTexts(speech).back(), "Rewind on pause (ms):, edit, " + value);
    Press(VK_END);
    EXPECT_EQ(Joined(Press('7')), "7");
    EXPECT_EQ(Joined(Press('5')), "5");
    EXPECT_EQ(Joined(Press(VK_LEFT)), "5");
    EXPECT_EQ(Joined(Press(VK_HOME)), value + "75");
    EXPECT_EQ(Joined(Press(VK_END, 1, false, true)), value + "75, selected");
    EXPECT_EQ(Joined(Press(VK_RIGHT)), "blank");
    EXPECT_EQ(Joined(Press(VK_BACK)), "5");
    EXPECT_EQ(ControlText(dialog, kRewind), value + "7");
}

TEST_F(FocusReader, ListArrowsReadEachItemWithItsPosition)
{
    std::vector<WString> files;
    for (const heard::Track& t : heard::kTracks) {
        files.push_back(copy.Path(t.name));
        // Long enough that playback never moves on (and the list's selection with it).
        ASSERT_TRUE(heard::WriteSweep(files.back(), 60, t.base, heard::kSlope));
    }
    StartApp({}, files);
    size_t from = Seen();
    PostCommand(app->window, kPlaylistManager);
    HWND dialog = WaitForDialog(app->pid, "Playlist Manager");
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(BringToFront(dialog));
    HWND list = GetDlgItem(dialog, kPlaylistList);
    ASSERT_TRUE(WaitUntil(5000, [&] { return SendMessageW(list, LB_GETCOUNT, 0, 0) == 3; }));
    std::vector<std::string> lines = WaitRead(from, "list");
    ASSERT_EQ(FocusOf(dialog), list);
    size_t home = Seen();
    PressKey(VK_HOME);
    ASSERT_TRUE(WaitUntil(5000, [&] { return SendMessageW(list, LB_GETCARETINDEX, 0, 0) == 0; }));
    WaitRead(home, "1 of 3", 3000);   // Home's own reading, if any, before the next key's
    std::vector<std::string> rows = ListRows(dialog, kPlaylistList);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(Joined(Press(VK_DOWN)), rows[1] + ", 2 of 3");
    EXPECT_EQ(Joined(Press(VK_DOWN)), rows[2] + ", 3 of 3");
    EXPECT_EQ(Joined(Press(VK_UP)), rows[1] + ", 2 of 3");
}

// The favourites list tells a screen reader nothing itself: the reader finds each move
// by its check behind the key.
TEST_F(FocusReader, RadioFavoritesReadEachStationWithItsPositionAsTheListChanges)
{
    StartApp();
    {
        NativeDb db(copy.Path("Quorvelline.db"));
        ASSERT_TRUE(db.Exec("INSERT INTO radio_favorites (name, url, created, sort_order) VALUES "
                            "('Alpha', 'http://127.0.0.1:1/a', 0, 1), ('Bravo', 'http://127.0.0.1:1/b', 0, 2), "
                            "('Charlie', 'http://127.0.0.1:1/c', 0, 3);"))
            << db.Error();
    }
    size_t from = Seen();
    HWND dialog = OpenWithFocusOn(kRadio, "Internet Radio", IDC_RADIO_FAVORITES);
    ASSERT_NE(dialog, nullptr);
    // Opened with the focus in the list, on its first station.
    std::vector<std::string> lines = WaitRead(from, "1 of 3");
    EXPECT_EQ(Joined(lines), "Internet Radio, dialog | Favorites:, list, Alpha, 1 of 3");
    ExpectSteps({{VK_DOWN, false, "Bravo, 2 of 3"},
                 {VK_END, false, "Charlie, 3 of 3"},
                 {VK_DOWN, false, ""},
                 {VK_HOME, false, "Alpha, 1 of 3"},
                 {VK_UP, false, ""},
                 {VK_DOWN, false, "Bravo, 2 of 3"}});
    // Delete takes the station out: the one now in its place is read, with the new
    // count, and the program's own word is still heard.
    ExpectSteps({{VK_DELETE, false, "Charlie, 2 of 2"}});
    EXPECT_TRUE(WaitForSpeech(speech, "Station removed"));
    // A station added from the Add button's dialog is counted when the list is reached.
    from = Seen();
    PressKey('A', false, false, true);
    HWND add = WaitForDialog(app->pid, "Add Radio Station");
    ASSERT_NE(add, nullptr);
    lines = WaitRead(from, "edit");
    EXPECT_EQ(Joined(lines), "Add Radio Station, dialog | Station name:, edit");
    SetControlText(add, IDC_STATION_NAME, "Delta");
    SetControlText(add, IDC_STATION_URL, "http://127.0.0.1:1/d");
    from = Seen();
    PressKey(VK_RETURN);
    ASSERT_TRUE(WaitGone(add));
    lines = WaitRead(from, "button");
    EXPECT_EQ(Joined(lines), "Internet Radio, dialog | Add..., button");
    std::vector<std::string> rows = ListRows(dialog, IDC_RADIO_FAVORITES);
    ASSERT_EQ(rows.size(), 3u);
    // Nothing is selected after the reload: the list, reached again, starts on its first
    // station and reads it.
    lines = Press(VK_TAB, 1, false, true);
    EXPECT_EQ(Joined(lines), "Favorites:, list, " + rows[0] + ", 1 of 3");
    ExpectSteps({{VK_DOWN, false, rows[1] + ", 2 of 3"},
                 {VK_END, false, rows[2] + ", 3 of 3"},
                 {VK_UP, false, rows[1] + ", 2 of 3"},
                 // Ctrl+Up moves the station up: read at its new place, beside the program's word.
                 {VK_UP, true, rows[1] + ", 1 of 3"}});
    EXPECT_TRUE(WaitForSpeech(speech, rows[1] + " moved to top"));
}

TEST_F(FocusReader, PodcastEpisodesReadEachWithItsPositionAsFeedsLoad)
{
    RadioServer server;
    ASSERT_TRUE(server.Running());
    auto item = [&](const std::string& title) {
        return "<item><title>" + title + "</title><enclosure url=\"" + server.Url("/e.mp3") +
               "\" type=\"audio/mpeg\"/></item>";
    };
    server.Route("/feed.xml", "<rss><channel><title>Three</title>" + item("Ep One") + item("Ep Two") +
                                  item("Ep Three") + "</channel></rss>");
    server.Route("/other.xml", "<rss><channel><title>One</title>" + item("Only") + "</channel></rss>");
    StartApp();
    {
        NativeDb db(copy.Path("Quorvelline.db"));
        ASSERT_TRUE(db.Exec("INSERT INTO podcast_subscriptions (name, feed_url, last_updated, sort_order) VALUES "
                            "('Three Cast', " + NativeDb::Quote(server.Url("/feed.xml")) + ", 0, 1), "
                            "('One Cast', " + NativeDb::Quote(server.Url("/other.xml")) + ", 0, 2);"))
            << db.Error();
    }
    size_t from = Seen();
    HWND dialog = OpenWithFocusOn(kPodcasts, "Podcasts", IDC_PODCAST_SUBSCRIPTIONS);
    ASSERT_NE(dialog, nullptr);
    // Opened with the focus in the subscriptions, where nothing is selected yet.
    std::vector<std::string> lines = WaitRead(from, "list");
    EXPECT_EQ(Joined(lines), "Podcasts, dialog | Subscriptions:, list, 2 items");
    ExpectSteps({{VK_DOWN, false, "Three Cast, 1 of 2"}});
    // Enter loads the feed from the server and puts the focus in the episodes, which the
    // program tells of (NotifyWinEvent) for the keys of its own.
    from = Seen();
    PressKey(VK_RETURN);
    lines = WaitRead(from, "of 3", 10000);
    EXPECT_EQ(Joined(lines), "Episodes:, list, Ep One, 1 of 3");
    EXPECT_TRUE(WaitForSpeech(speech, "3 episodes"));
    ExpectSteps({{VK_DOWN, false, "Ep Two, 2 of 3"},
                 {VK_END, false, "Ep Three, 3 of 3"},
                 {VK_DOWN, false, ""},
                 {VK_HOME, false, "Ep One, 1 of 3"},
                 {VK_UP, false, ""},
                 // Ctrl+Down moves the caret alone; Ctrl+Space selects the item there too.
                 {VK_DOWN, true, "Ep Two, not selected, 2 of 3"},
                 {VK_SPACE, true, "selected"},
                 {VK_SPACE, true, "not selected"}});
    // The other feed: the list is filled again, with its own count.
    lines = Press(VK_TAB, 1, false, true);
    EXPECT_EQ(Joined(lines), "Subscriptions:, list, Three Cast, 1 of 2");
    ExpectSteps({{VK_DOWN, false, "One Cast, 2 of 2"}});
    from = Seen();
    PressKey(VK_RETURN);
    lines = WaitRead(from, "of 1", 10000);
    EXPECT_EQ(Joined(lines), "Episodes:, list, Only, 1 of 1");
    ExpectSteps({{VK_DOWN, false, ""}, {VK_UP, false, ""}});
}

// Each menu's items as the arrows reach them; when a menu closes, the focus is read again.
TEST_F(FocusReader, MenuBarAndPopupMenuReadTheirItems)
{
    StartApp();
    std::string focused = ReadTexts(speech).back();
    // Alt enters the menu bar on its first entry; Down opens it on its first item.
    size_t from = 0;
    std::vector<std::string> lines = Press(VK_MENU, 2);
    EXPECT_EQ(Joined(lines), "menu bar | File, submenu");
    // Left from the first menu reaches the window's system menu, Right comes back.
    EXPECT_EQ(Joined(Press(VK_LEFT)), "System menu");
    EXPECT_EQ(Joined(Press(VK_RIGHT)), "File, submenu");
    EXPECT_EQ(Joined(Press(VK_DOWN)), "Open..., Ctrl+O");
    EXPECT_EQ(Joined(Press(VK_DOWN)), "Add Folder..., Ctrl+Shift+O");
    // Right goes on to Playback, opened on its first item.
    from = Seen();
    PressKey(VK_RIGHT);
    lines = WaitRead(from, "Play, X");
    EXPECT_EQ(lines.back(), "Play, X") << Joined(lines);
    EXPECT_EQ(Joined(Press(VK_DOWN)), "Pause, C");
    // Escape closes the submenu, a second leaves the menu bar.
    Press(VK_ESCAPE);
    EXPECT_TRUE(WaitUntil(5000, [] {
        HWND popup = FindWindowW(u"#32768", nullptr);
        return !popup || !IsWindowVisible(popup);
    })) << "the submenu stayed open";
    from = Seen();
    PressKey(VK_ESCAPE);
    lines = WaitRead(from, focused);
    EXPECT_EQ(Joined(lines), "leaving menu | " + focused);

    // The preset menu, a popup menu, reads its items too.
    from = Seen();
    PressKey('P');
    HWND popup = WaitForPopupMenu();
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(Joined(WaitRead(from, "menu")), "menu");
    lines = Press(VK_DOWN);
    ASSERT_FALSE(lines.empty());
    EXPECT_NE(lines.back(), "");
    from = Seen();
    PressKey(VK_ESCAPE);
    lines = WaitRead(from, focused);
    EXPECT_EQ(Joined(lines), "leaving menu | " + focused);
}

// The Assign Global Hotkey dialog's key field reads a combination pressed in it with
// real keys by the names on the key caps.
TEST_F(FocusReader, AHotKeyPressedIsReadByItsKeyCaps)
{
    StartApp();
    HWND outer = nullptr;
    HWND dialog = OpenDialog(app->pid, app->window, {"Assign Global Hotkey", kOptions, 541}, &outer);
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(BringToFront(dialog));
    HWND field = GetDlgItem(dialog, IDC_HOTKEY_KEY);
    for (int i = 0; i < 6 && FocusOf(dialog) != field; ++i) Press(VK_TAB);
    ASSERT_EQ(FocusOf(dialog), field);
    size_t from = Seen();
    PressKey(VK_LEFT, true, false, true);
    std::vector<std::string> lines = WaitRead(from, "Left");
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), "Ctrl+Alt+Left") << Joined(lines);
    from = Seen();
    PressKey(VK_NUMPAD4, true);
    lines = WaitRead(from, "4");
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), "Ctrl+Num 4") << Joined(lines);
    DismissDialogs(app->pid, IDCANCEL);
}

// A Recent Files choice, made with real keys, plays the file chosen; once the menu has
// gone, the main window, which has the focus, is read by its new title.
TEST_F(FocusReader, ARecentFileChosenIsReadByTheTitleItGivesTheWindow)
{
    WString first = copy.Path("one.wav"), second = copy.Path("two.wav");
    ASSERT_TRUE(heard::WriteSweep(first, 60, 200, heard::kSlope));
    ASSERT_TRUE(heard::WriteSweep(second, 60, 1200, heard::kSlope));
    copy.WriteIni("RecentFiles", "File0", U8(second));
    StartApp({}, {first});
    ASSERT_TRUE(WaitUntil(10000, [&] { return WindowTextOf(app->window) == "Quorvelline - one.wav"; }));
    // Alt+F opens the File menu; Up four times goes round to Recent Files (past Exit,
    // Options, Hide to Tray), Right opens it on its first file (the one playing, put first
    // as it was opened), Down the next; Enter plays it.
    size_t from = Seen();
    PressKey('F', false, false, true);
    ASSERT_NE(WaitForPopupMenu(), nullptr);
    WaitRead(from, "Open...");
    from = Seen();
    for (const char* item : {"Exit", "Options...", "Hide to Tray", "Recent Files"}) {
        from = Seen();
        PressKey(VK_UP);
        ASSERT_FALSE(WaitRead(from, item).empty()) << item;
    }
    from = Seen();
    PressKey(VK_RIGHT);
    WaitRead(from, "one.wav");
    from = Seen();
    PressKey(VK_DOWN);
    ASSERT_FALSE(WaitRead(from, "two.wav").empty());
    from = Seen();
    PressKey(VK_RETURN);
    std::vector<std::string> lines = WaitRead(from, "Quorvelline - two.wav", 10000);
    EXPECT_EQ(WindowTextOf(app->window), "Quorvelline - two.wav") << Joined(ReadTexts(speech)) << " SPOKEN " << Joined(SpokenTexts(speech));
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), "Quorvelline - two.wav") << Joined(lines);
}

// Alt with a letter that no control of a dialog has does nothing, and the reader says
// nothing of it: the next key's reading is the first that comes.
TEST_F(FocusReader, ALoneAltLetterInADialogSaysNothing)
{
    StartApp();
    size_t from = Seen();
    PostCommand(app->window, 217);
    HWND dialog = WaitForDialog(app->pid, "Jump to Time");
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(BringToFront(dialog));
    WaitRead(from, "edit");
    HWND edit = FocusOf(dialog);
    from = Seen();
    PressKey('Z', false, false, true);
    PressKey(VK_TAB);
    ASSERT_TRUE(WaitUntil(5000, [&] { return FocusOf(dialog) != edit; }));
    std::vector<std::string> lines = WaitRead(from, "button");
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(Joined(lines), "OK, button");
    DismissDialogs(app->pid, IDCANCEL);
}

// The Loaded Plugins box, and the error box of an update check whose server is not there.
TEST_F(FocusReader, MessageBoxesReadCaptionTextAndButton)
{
    StartApp();
    struct Box {
        int command;
        const char* caption;
        const char* text;   // how the box's text starts
    } boxes[] = {
        {kLoadedPlugins, "Loaded Plugins", "Loaded: "},
        {kCheckForUpdates, "Check for Updates", "Failed to connect to GitHub. Please check your internet connection."},
    };
    for (const Box& b : boxes) {
        size_t from = Seen();
        PostCommand(app->window, b.command);
        HWND box = WaitForDialog(app->pid, b.caption);
        ASSERT_NE(box, nullptr) << b.caption;
        std::vector<std::string> lines = WaitRead(from, "OK, button");
        ASSERT_GE(lines.size(), 3u) << Joined(ReadTexts(speech, from));
        EXPECT_EQ(lines[lines.size() - 3], std::string(b.caption) + ", dialog");
        // The box's text, its line breaks written as blanks.
        std::string text = ControlText(box, 0xFFFF);
        std::replace(text.begin(), text.end(), '\n', ' ');
        EXPECT_EQ(lines[lines.size() - 2], text);
        EXPECT_EQ(lines[lines.size() - 2].rfind(b.text, 0), 0u) << lines[lines.size() - 2];
        EXPECT_EQ(lines.back(), "OK, button");
        DismissDialogs(app->pid, IDOK);
        ASSERT_TRUE(WaitGone(box)) << b.caption;
    }
}

// The reader's own words are those of the interface language: the system's when the
// settings name none, else the one the settings name, whatever the system's is.
TEST_F(FocusReader, FrenchInterfaceReadsInFrench)
{
    struct Case {
        const char* locale;     // the system's language
        const char* setting;    // [General] Language ("" for none)
        bool french;            // the interface, and so the reader's words
    } cases[] = {
        {"fr_FR.UTF-8", "", true},
        {"C.UTF-8", "fr", true},
        {"fr_FR.UTF-8", "en", false},
    };
    for (const Case& c : cases) {
        std::string where = std::string(c.locale) + ", setting \"" + c.setting + "\"";
        copy.WriteIni("General", "Language", c.setting);
        {
            UnixLocale locale(c.locale);
            StartApp();
        }
        size_t from = Seen();
        PostCommand(app->window, kOptions);
        HWND dialog = WaitForDialog(app->pid, "Options");
        ASSERT_NE(dialog, nullptr) << where;
        ASSERT_TRUE(BringToFront(dialog));
        std::string opened = c.french ? "Options, boîte de dialogue" : "Options, dialog";
        std::vector<std::string> lines = WaitRead(from, opened);
        EXPECT_NE(Joined(lines).find(opened), std::string::npos) << where << ": " << Joined(lines);
        HWND check = GetDlgItem(dialog, kAllowAmplify);
        for (int i = 0; i < 10 && FocusOf(dialog) != check; ++i) Press(VK_TAB);
        ASSERT_EQ(FocusOf(dialog), check) << where;
        std::string reading = ReadTexts(speech).back();
        EXPECT_NE(reading.find(c.french ? ", case à cocher, " : ", check box, "), std::string::npos)
            << where << ": " << reading;
        std::string now = Joined(Press(VK_SPACE));
        if (c.french) EXPECT_TRUE(now == "coché" || now == "non coché") << where << ": " << now;
        else EXPECT_TRUE(now == "checked" || now == "not checked") << where << ": " << now;
        DismissDialogs(app->pid, IDCANCEL);
        ASSERT_TRUE(WaitGone(dialog));
        Close(app->window);
        EXPECT_EQ(WaitForExit(*app), 0);
        app.reset();
    }
}

TEST_F(FocusReader, TurnedOffWritesNoReading)
{
    StartApp({{"QUORVELLINE_FOCUS_READER", "off"}});
    PostCommand(app->window, kOptions);
    HWND dialog = WaitForDialog(app->pid, "Options");
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(BringToFront(dialog));
    HWND before = FocusOf(dialog);
    PressKey(VK_TAB);
    EXPECT_TRUE(WaitUntil(3000, [&] { return FocusOf(dialog) != before; }));
    PressKey(VK_SPACE);
    Sleep(1500);   // long enough for a late reading to show
    EXPECT_TRUE(ReadTexts(speech).empty()) << Joined(ReadTexts(speech));
    // The program's own speech still reaches the transcript.
    PostCommand(app->window, 215);
    EXPECT_TRUE(WaitForSpeech(speech, "Shuffle on"));
}
