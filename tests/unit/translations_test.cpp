// The English and French tables: every row keeps the rules a French text follows,
// the keys registered twice show their last text, and every text of the resources
// and every literal the code translates has a row.
#include <algorithm>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <vector>
#include "gtest_win.h"
#include "base/l10n.h"
#include "base/translations.h"
#include "source_path.h"

namespace {

// The key keeps its strftime-style letters while the English text uses brace names, so it is the
// one row whose English is not expected to equal its key; its French text is likewise expected to
// hold no printf conversion, since the English one has none.
const char kHintKey[] = "(Uses strftime format: %Y=year, %m=month, %d=day, %H=hour, %M=min, %S=sec)";

// The table number and index exist only for trace messages; the position of a Row in the AllRows
// vector is what the tests treat as registration order.
struct Row {
    const TranslationRow* row;
    int table;   // 0 messages, 1 dialogs, 2 menus and resources
    size_t index;
};

std::vector<Row> AllRows()
{
    std::vector<Row> rows;
    // Messages, then dialogs, then menus: the tests take this order as the order of registration,
    // so for a key found in two tables the later table's text is the one expected to be shown.
    TranslationTable tables[] = {MessageTranslations(), DialogTranslations(), MenuTranslations()};
    for (int t = 0; t < 3; ++t)
        for (size_t i = 0; i < tables[t].count; ++i) rows.push_back({&tables[t].rows[i], t, i});
    return rows;
}

// Table texts are wide; converting them lets them be compared with std::string and searched with
// std::regex.
std::string U8(const WCHAR* text) { return WideToUtf8(text); }

// The printf conversions of a text in order, "%%" included.
std::vector<std::string> Conversions(const std::string& text)
{
    // Flags, width, precision, a length modifier and the conversion letter. For "Downloading: %.1f
    // MB / %.1f MB (%d%%)" this yields %.1f, %.1f, %d, %%; the French "(%d %%)" yields the same
    // list, so spacing around a conversion may change but order and form may not.
    static const std::regex conversion("%[-+ #0]*[0-9]*(\\.[0-9]+)?(hh|h|ll|l|z)?[diouxXfFeEgGcsp%]");
    std::vector<std::string> found;
    for (std::sregex_iterator it(text.begin(), text.end(), conversion), end; it != end; ++it)
        found.push_back(it->str());
    return found;
}

int Mnemonics(const std::string& text)
{
    // A doubled "&&" stands for a literal ampersand and is skipped as a pair, so "A&&B &C" counts
    // 1; a lone "&" at the very end still counts.
    int n = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '&') continue;
        if (i + 1 < text.size() && text[i + 1] == '&') { ++i; continue; }
        ++n;
    }
    return n;
}

// When the whole text is blanks, find_first_not_of gives npos and substr keeps the whole string;
// Trailing likewise returns the whole text when nothing but blanks is found.
std::string Leading(const std::string& s) { return s.substr(0, s.find_first_not_of(" \t\n")); }
std::string Trailing(const std::string& s)
{
    size_t last = s.find_last_not_of(" \t\n");
    return last == std::string::npos ? s : s.substr(last + 1);
}

// The accelerator label after the tab, with the key names a French menu shows.
std::string FrenchAccelerator(std::string label)
{
    // Only these five key names change; any other label, such as "F11" or "Home", is expected
    // unchanged in the French row.
    static const std::map<std::string, std::string> names = {
        {"Space", "Espace"}, {"Left", "Gauche"}, {"Right", "Droite"}, {"Up", "Haut"}, {"Down", "Bas"}};
    auto it = names.find(label);
    return it == names.end() ? label : it->second;
}

class TranslationTables : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // The flag is set only after the call, so RegisterTranslations runs once in the process
        // however often the suite is set up.
        static bool registered = false;
        if (!registered) RegisterTranslations();
        registered = true;
    }
    // Both hooks reset to English, so a test that switches to French leaves no language behind for
    // the next one.
    void SetUp() override { SetLanguage("en"); }
    void TearDown() override { SetLanguage("en"); }
};

}  // namespace

TEST_F(TranslationTables, EveryRowFollowsTheRulesOfAFrenchText)
{
    std::vector<Row> rows = AllRows();
    std::map<std::string, size_t> lastRow;
    // Later rows overwrite earlier ones, so each key maps to the position of its last row.
    for (size_t i = 0; i < rows.size(); ++i) lastRow[rows[i].row->key] = i;
    for (size_t i = 0; i < rows.size(); ++i) {
        const TranslationRow& r = *rows[i].row;
        std::string key = r.key, en = U8(r.en), fr = U8(r.fr);
        SCOPED_TRACE("table " + std::to_string(rows[i].table) + " row " + std::to_string(rows[i].index) + ": " + key);
        // An empty key makes every later check meaningless, so the test stops there instead of
        // only recording a failure.
        ASSERT_FALSE(key.empty());
        EXPECT_FALSE(fr.empty());
        if (key == kHintKey) {
            EXPECT_EQ(en, "(Available: {year}, {month}, {day}, {hour}, {minute}, {second})");
        } else {
            EXPECT_EQ(en, key);
        }
        // French must keep the printf conversions in order, the same leading and trailing blanks,
        // and the same number of line breaks, since callers format and lay out the translated text
        // as they would the English.
        EXPECT_EQ(Conversions(fr), Conversions(en));
        EXPECT_EQ(Leading(fr), Leading(en));
        EXPECT_EQ(Trailing(fr), Trailing(en));
        EXPECT_EQ(std::count(fr.begin(), fr.end(), '\n'), std::count(en.begin(), en.end(), '\n'));
        // A text naming the product must keep that name in French.
        if (key.find("Quorvelline") != std::string::npos) {
            EXPECT_NE(fr.find("Quorvelline"), std::string::npos);
        }
        // Only the part after the first tab is the accelerator label; ASSERT_NE ends the test at
        // the first French menu text that lost its tab.
        size_t tab = en.find('\t');
        if (tab != std::string::npos) {
            size_t frTab = fr.find('\t');
            ASSERT_NE(frTab, std::string::npos);
            EXPECT_EQ(fr.substr(frTab + 1), FrenchAccelerator(en.substr(tab + 1)));
        }
        // A text that a later row replaces is never shown; the shown one has the mnemonic.
        if (lastRow[key] == i) {
            // Only the winning row of a key is checked: it must carry exactly one mnemonic when
            // the English has any and none otherwise, e.g. "Subtitles &Off" against "… (&O)", both
            // 1.
            EXPECT_EQ(Mnemonics(fr), Mnemonics(en) > 0 ? 1 : 0);
        }
    }
}

TEST_F(TranslationTables, BothMapsHoldEveryKeyAndShowItsLastRegistration)
{
    std::vector<Row> rows = AllRows();
    std::map<std::string, std::vector<std::string>> french;
    // Every French text of a key is kept in row order, so back() is the one the French map is
    // expected to show.
    for (const Row& r : rows) french[r.row->key].push_back(U8(r.row->fr));
    for (const Row& r : rows) {
        SCOPED_TRACE(r.row->key);
        // The language is switched per row; in English each row's own text comes back, which holds
        // even for conflicting keys since their English texts equal the key.
        SetLanguage("en");
        EXPECT_EQ(WString(Translate(r.row->key)), WString(r.row->en));
        SetLanguage("fr");
        EXPECT_EQ(U8(Translate(r.row->key)), french[r.row->key].back());
        EXPECT_STREQ(TranslateUtf8(r.row->key), french[r.row->key].back().c_str());
    }
    // The keys whose registrations carry different French texts, and what is shown.
    std::set<std::string> conflicts;
    // A key conflicts only when its French texts differ once duplicates are removed; a key
    // registered twice with the same text is not counted.
    for (auto& k : french)
        if (std::set<std::string>(k.second.begin(), k.second.end()).size() > 1) conflicts.insert(k.first);
    // 48 is the seven named below plus the 41 Options labels checked at the end.
    EXPECT_EQ(conflicts.size(), 48u);
    struct Named { const char* key; const char* earlier; const char* shown; } named[] = {
        {"Playing", "Lecture en cours", "Lecture"},
        {"Downloading", "T\xC3\xA9l\xC3\xA9" "chargement en cours", "T\xC3\xA9l\xC3\xA9" "chargement"},
        {"Speech", "Parole", "Voix"},
        {"Song History", "Historique des chansons", "Historique des morceaux"},
        {"Current file", "Fichier courant", "Fichier actuel"},
        {"&Output device:", "Sortie audio :", "P\xC3\xA9riph\xC3\xA9rique de &sortie :"},
        {"10 trac&ks", "10 pistes", "10 pist&es"},
    };
    for (const Named& n : named) {
        SCOPED_TRACE(n.key);
        // Each named key must have exactly two registrations; once checked it is erased, so only
        // the unexplained conflicts remain for the range check.
        ASSERT_EQ(french[n.key].size(), 2u);
        EXPECT_EQ(french[n.key][0], n.earlier);
        EXPECT_EQ(french[n.key][1], n.shown);
        conflicts.erase(n.key);
    }
    // The other 41 are Options labels that the dialog table and the resource table share.
    TranslationTable dialogs = DialogTranslations();
    std::set<std::string> optionLabels;
    bool inside = false;
    // The start test runs before the insert and the end test after it, so both bounding labels are
    // included; if the first label were absent the set would stay empty and every remaining
    // conflict would fail.
    for (size_t i = 0; i < dialogs.count; ++i) {
        std::string key = dialogs.rows[i].key;
        if (key == "&Allow volume above 100%") inside = true;
        if (inside) optionLabels.insert(key);
        if (key == "Disable &batch delay (only catches one file at a time)") inside = false;
    }
    for (const std::string& k : conflicts) EXPECT_TRUE(optionLabels.count(k)) << k;
}

TEST_F(TranslationTables, TextsTheInterfaceShowsInEachLanguage)
{
    struct Case { const char* key; const char* en; const char* fr; } cases[] = {
        {"Playing", "Playing", "Lecture"},
        {"Paused", "Paused", "En pause"},
        {"Stopped", "Stopped", "Arr\xC3\xAAt\xC3\xA9"},
        {"Video", "Video", "Vid\xC3\xA9o"},
        {"Vol", "Vol", "Vol"},
        {"REC", "REC", "ENR"},
        {"Downloading", "Downloading", "T\xC3\xA9l\xC3\xA9" "chargement"},
        {"Speech", "Speech", "Voix"},
        {"Recent &Files", "Recent &Files", "&Fichiers r\xC3\xA9" "cents"},
        {"Play/Pause\tSpace", "Play/Pause\tSpace", "Lecture/Pause\tEspace"},
        {"Seek &Backward\tLeft", "Seek &Backward\tLeft", "Reculer en &arri\xC3\xA8re\tGauche"},
        {"&Beginning\tHome", "&Beginning\tHome", "&D\xC3\xA9" "but\tHome"},
        {"Subtitles &Off", "Subtitles &Off", "D\xC3\xA9sactiver les sous-titres (&O)"},
        {"Downloading: %.1f MB / %.1f MB (%d%%)", "Downloading: %.1f MB / %.1f MB (%d%%)",
         "T\xC3\xA9l\xC3\xA9" "chargement : %.1f Mo / %.1f Mo (%d %%)"},
        {kHintKey, "(Available: {year}, {month}, {day}, {hour}, {minute}, {second})",
         "(Disponibles : {ann\xC3\xA9" "e}, {mois}, {jour}, {heure}, {minute}, {seconde})"},
        {"&Fullscreen\tF11", "&Fullscreen\tF11", "&Plein \xC3\xA9" "cran\tF11"},
        // No row: shown as written in both languages.
        {"&Test YouTube playback", "&Test YouTube playback", "&Test YouTube playback"},
    };
    // Each case is looked up in both languages; the last case has no row and must come back as
    // written.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        SetLanguage("en");
        EXPECT_EQ(U8(Translate(c.key)), c.en);
        SetLanguage("fr");
        EXPECT_EQ(U8(Translate(c.key)), c.fr);
    }
    // The French texts are not keys, so a French menu stays French.
    SetLanguage("en");
    // A French text given as a key has no row, so it is returned as it is rather than turned back
    // into English.
    EXPECT_EQ(U8(Translate("Lecture/Pause\tEspace")), "Lecture/Pause\tEspace");
}

namespace {

// The checkout this test was built from, taken from its own path.
std::string SourceTop()
{
    // Whatever precedes the last "/tests/" is the checkout root; without that segment rfind gives
    // npos and the whole path is returned.
    std::string tests = TestsPath("");
    return tests.substr(0, tests.rfind("/tests/"));
}

std::string ReadText(const std::string& unixPath)
{
    // Binary mode keeps the bytes as they are; a file that fails to open yields an empty string.
    std::ifstream in(unixPath, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Files under a folder of the checkout whose names end in one of the suffixes.
void ListFiles(const std::string& unixFolder, const std::vector<std::string>& suffixes, std::vector<std::string>& out)
{
    // The Unix folder becomes a Z: path with backslashes so the wide Win32 find functions can walk
    // it.
    WString pattern = Utf8ToWide("Z:" + unixFolder + "/*");
    for (WCHAR& c : pattern)
        if (c == '/') c = '\\';
    WIN32_FIND_DATAW found;
    HANDLE h = FindFirstFileW(pattern.c_str(), &found);
    // A missing or unreadable folder adds nothing, which the callers' minimum file counts then
    // report.
    if (h == INVALID_HANDLE_VALUE) return;
    do {
        std::string name = WideToUtf8(found.cFileName);
        // Skipping the dot entries keeps the recursion from looping on the folder itself or its
        // parent.
        if (name == "." || name == "..") continue;
        std::string path = unixFolder + "/" + name;
        // Subfolders are walked in full; a file must be longer than the suffix, so a name that is
        // only ".rc" is not taken.
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ListFiles(path, suffixes, out);
        else
            for (const std::string& s : suffixes)
                if (name.size() > s.size() && name.compare(name.size() - s.size(), s.size(), s) == 0)
                    out.push_back(path);
    } while (FindNextFileW(h, &found));
    FindClose(h);
}

// The text of a C or resource string literal's body: \n, \t, \", \\ and, in
// resources, "" for one quotation mark.
std::string Unescape(const std::string& body)
{
    std::string out;
    for (size_t i = 0; i < body.size(); ++i) {
        char c = body[i];
        if (c == '\\' && i + 1 < body.size()) {
            char e = body[++i];
            out += e == 'n' ? '\n' : e == 't' ? '\t' : e;
        } else if (c == '"' && i + 1 < body.size() && body[i + 1] == '"') {
            // Resource scripts double a quotation mark inside a string; the pair becomes one mark.
            out += '"';
            ++i;
        } else {
            out += c;
        }
    }
    return out;
}

// The source without comments; string and character literals are kept whole.
std::string WithoutComments(const std::string& src)
{
    std::string out;
    for (size_t i = 0; i < src.size();) {
        char c = src[i];
        if (c == '"' || c == '\'') {
            // Stepping two characters past a backslash keeps an escaped quote from ending the
            // literal, so comment markers inside strings are not taken for comments.
            size_t j = i + 1;
            while (j < src.size() && src[j] != c) j += src[j] == '\\' ? 2 : 1;
            out.append(src, i, j + 1 - i);
            i = j + 1;
        } else if (src.compare(i, 2, "//") == 0) {
            // The newline itself is kept, so line structure survives for the line-by-line resource
            // scan.
            i = src.find('\n', i);
            if (i == std::string::npos) break;
        } else if (src.compare(i, 2, "/*") == 0) {
            // The block comment becomes one space so the tokens on either side stay apart; an
            // unterminated one drops the rest of the source.
            size_t j = src.find("*/", i + 2);
            out += ' ';
            i = j == std::string::npos ? src.size() : j + 2;
        } else {
            out += c;
            ++i;
        }
    }
    return out;
}

struct Literal {
    std::string text;
    bool wide;   // inside TEXT(...) or with a u prefix
};

// The string literals that are direct arguments of the call whose '(' is at `open`
// (adjacent literals joined), including both arms of a conditional.
std::vector<Literal> CallLiterals(const std::string& src, size_t open)
{
    // Depth counts brackets from the call's own '(' at depth 1, so literals of nested calls are
    // left out; joining stays set only across blanks between literals. Example: Say(x ? "A" "B" :
    // "C") gives "AB" and "C", since '?' and ':' reset joining.
    std::vector<Literal> out;
    int depth = 0;
    bool joining = false;
    for (size_t i = open; i < src.size(); ++i) {
        char c = src[i];
        if (c == '"' || c == '\'') {
            // Character literals are skipped whole too, so a quoted bracket never changes the
            // depth.
            size_t j = i + 1;
            while (j < src.size() && src[j] != c) j += src[j] == '\\' ? 2 : 1;
            if (c == '"') {
                // A literal one level down counts when it sits directly inside TEXT(, with only
                // blanks after the parenthesis.
                bool inText = depth == 2 && std::regex_search(src.substr(open, i - open), std::regex("TEXT\\(\\s*$"));
                bool wide = inText || (i > 0 && src[i - 1] == 'u');
                if (depth == 1 || inText) {
                    std::string body = Unescape(src.substr(i + 1, j - i - 1));
                    // An adjacent literal is appended to the previous one, giving the text the
                    // compiler would join.
                    if (joining && !out.empty()) out.back().text += body;
                    else out.push_back({body, wide});
                    joining = true;
                } else {
                    // A literal of a nested call is not taken and also ends any joining in
                    // progress.
                    joining = false;
                }
            }
            i = j;
            continue;
        }
        // Blanks are passed over without resetting joining; every other character resets it.
        if (c == ' ' || c == '\n' || c == '\t' || c == '\r') continue;
        if (c == '(' || c == '[' || c == '{') ++depth;
        else if (c == ')' || c == ']' || c == '}') {
            // The bracket that closes the call's own '(' ends the scan.
            if (--depth == 0) break;
        }
        joining = false;
    }
    return out;
}

// Texts the program shows or speaks as written: the Help menu's YouTube test item,
// the English-only title and box caption of the hotkey dialog, the effect preset
// announcements, the product name, and joining blanks.
const std::set<std::string> kUntranslated = {
    "&Test YouTube playback", "Add Global Hotkey", "Edit Global Hotkey", "Error", "Loaded preset ",
    "Deleted preset ", "Quorvelline", " ", " - ", "0", "Could not create Options dialog for audit.",
};

std::set<std::string> TableKeys()
{
    std::set<std::string> keys;
    for (const Row& r : AllRows()) keys.insert(r.row->key);
    return keys;
}

}  // namespace

TEST_F(TranslationTables, EveryResourceTextIsAKey)
{
    std::string top = SourceTop();
    std::vector<std::string> files;
    ListFiles(top + "/resources", {".rc"}, files);
    // A floor on the file count keeps a wrong checkout root from passing with nothing scanned.
    ASSERT_GE(files.size(), 10u);
    std::set<std::string> keys = TableKeys();
    // Only the first quoted string after the keyword is taken, with "" allowed inside it.
    static const std::regex text("^\\s*(CAPTION|POPUP|MENUITEM|LTEXT|RTEXT|CTEXT|PUSHBUTTON|DEFPUSHBUTTON|CONTROL|"
                                 "GROUPBOX|CHECKBOX|AUTOCHECKBOX|RADIOBUTTON|AUTORADIOBUTTON)\\s+\"((?:[^\"]|\"\")*)\"");
    int seen = 0;
    for (const std::string& f : files) {
        std::istringstream lines(WithoutComments(ReadText(f)));
        std::string line;
        while (std::getline(lines, line)) {
            std::smatch m;
            if (!std::regex_search(line, m, text)) continue;
            std::string t = Unescape(m[2].str());
            // Empty texts, such as a blank caption, need no row.
            if (t.empty()) continue;
            ++seen;
            EXPECT_TRUE(keys.count(t) || kUntranslated.count(t)) << f << ": " << t;
        }
    }
    // At least this many texts must be checked, so a pattern that stops matching cannot pass
    // empty.
    EXPECT_GT(seen, 250);
}

TEST_F(TranslationTables, EveryLiteralTheCodeTranslatesIsAKey)
{
    std::string top = SourceTop();
    std::vector<std::string> files;
    for (const char* folder : {"app", "storage", "playback", "online", "updates"})
        ListFiles(top + "/" + folder, {".cpp", ".h"}, files);
    // As with the resources, a floor on the file count guards against an empty scan.
    ASSERT_GE(files.size(), 50u);
    std::set<std::string> keys = TableKeys();
    // Functions that look their text argument up, and those that speak or show
    // their argument as it is.
    static const std::set<std::string> translating = {
        "Translate", "TranslateUtf8", "Say", "SayPodcast", "SayPodcastCount", "SayCount", "Refuse",
        "SpeakLabelled", "SpeakTranslated", "T", "FirstOf", "Warn", "ShowUpdateError", "PickFile",
        "PickFolder", "ChooseFolder"};
    // Calls in this set show their literal as it is, so any non-empty literal passed to them must
    // be listed in kUntranslated.
    static const std::set<std::string> showing = {
        "Speak", "SpeakUtf8", "SpeakWide", "SpeakWideCStr", "SpeakInfoText", "MessageBoxW", "SetWindowTextW",
        "SetDlgItemTextW"};
    // Declarations and definitions also match; they carry no string literal and add nothing.
    static const std::regex call("\\b([A-Za-z_][A-Za-z0-9_]*)\\s*\\(");
    int translated = 0;
    for (const std::string& f : files) {
        // The tables and the lookup code hold keys and texts themselves and are not scanned.
        if (f.find("/base/translations/") != std::string::npos || f.find("/base/l10n.") != std::string::npos) continue;
        std::string src = WithoutComments(ReadText(f));
        for (std::sregex_iterator it(src.begin(), src.end(), call), end; it != end; ++it) {
            std::string name = (*it)[1].str();
            bool looksUp = translating.count(name) > 0;
            if (!looksUp && !showing.count(name)) continue;
            // The match ends with the '(' itself, so its last character is where CallLiterals
            // starts.
            size_t open = it->position(0) + it->length(0) - 1;
            for (const Literal& l : CallLiterals(src, open)) {
                // A narrow literal given to a lookup must be a key; a wide literal given to a
                // lookup is not checked.
                if (looksUp && !l.wide) {
                    ++translated;
                    EXPECT_TRUE(keys.count(l.text)) << f << ": " << name << "(\"" << l.text << "\")";
                } else if (!looksUp && !l.text.empty()) {
                    // A literal shown as written must be one of the known untranslated texts.
                    EXPECT_TRUE(kUntranslated.count(l.text)) << f << ": shown untranslated: " << l.text;
                }
            }
        }
    }
    // The lower bound keeps the check from passing when the call pattern or the file list stops
    // finding anything.
    EXPECT_GT(translated, 150);
}
