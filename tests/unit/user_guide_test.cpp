// The user guide (docs/readme.txt beside the program) against the program's own
// resources: every menu item is named, in menu order, with the keys that run it; every
// key the guide names is one the main window's accelerator table, the window itself, a
// dialog's controls or a dialog's own code answers; every accelerator and every key a
// dialog's code handles is in the guide.
#include "gtest_win.h"
#include <algorithm>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>
#include <windows.h>
#include <commctrl.h>
#include "base/text.h"
#include "read_file.h"
#include "resources/resource.h"

namespace {

using KeySet = std::set<std::string>;

// "Ctrl+Shift+O", "Alt+Down", "F11", "," : modifiers in the order Ctrl, Shift, Alt.
std::string Combo(bool ctrl, bool shift, bool alt, const std::string& key)
{
    return std::string(ctrl ? "Ctrl+" : "") + (shift ? "Shift+" : "") + (alt ? "Alt+" : "") + key;
}

std::string KeyName(WORD vk)
{
    if ((vk >= '0' && vk <= '9') || (vk >= 'A' && vk <= 'Z')) return std::string(1, static_cast<char>(vk));
    if (vk >= VK_F1 && vk <= VK_F24) return "F" + std::to_string(vk - VK_F1 + 1);
    static const std::map<WORD, std::string> names = {
        {VK_SPACE, "Space"},  {VK_LEFT, "Left"},     {VK_RIGHT, "Right"},       {VK_UP, "Up"},
        {VK_DOWN, "Down"},    {VK_HOME, "Home"},     {VK_END, "End"},           {VK_BACK, "Backspace"},
        {VK_DELETE, "Delete"}, {VK_RETURN, "Enter"}, {VK_ESCAPE, "Escape"},     {VK_TAB, "Tab"},
        {VK_PRIOR, "Page Up"}, {VK_NEXT, "Page Down"}, {VK_OEM_COMMA, ","},     {VK_OEM_PERIOD, "."},
        {VK_OEM_MINUS, "-"},  {VK_OEM_PLUS, "="},    {VK_OEM_4, "["},           {VK_OEM_6, "]"},
    };
    auto found = names.find(vk);
    return found == names.end() ? "VK" + std::to_string(vk) : found->second;
}

const char kKey[] = "(?:F[0-9]{1,2}|Page Up|Page Down|Up|Down|Left|Right|Home|End|Space|Enter|Escape|Delete|"
                    "Backspace|Tab|[A-Z0-9](?![A-Za-z0-9])|[,.=\\-\\[\\]])";

// A key written as the guide writes it, normalised; empty when `text` is no key.
std::string ParseKey(const std::string& text)
{
    static const std::regex whole(std::string("((?:(?:Ctrl|Shift|Alt)\\+)*)") + kKey);
    std::smatch m;
    if (!std::regex_match(text, m, whole) && text != "Alt") return std::string();
    if (text == "Alt") return text;
    std::string mods = m[1].str();
    std::string key = text.substr(mods.size());
    return Combo(mods.find("Ctrl+") != std::string::npos, mods.find("Shift+") != std::string::npos,
                 mods.find("Alt+") != std::string::npos, key);
}

// The keys a line names: the one in its left column ("KEY   what it does"), those in
// parentheses ("Play (X)", "(Ctrl+Up or Ctrl+Down)"), every combination with Ctrl,
// Shift or Alt, and the named keys that cannot be words.
KeySet KeysOnLine(const std::string& line)
{
    KeySet keys;
    if (!line.empty() && line[0] != ' ') {
        size_t gap = line.find("  ");
        std::string first = ParseKey(line.substr(0, gap));
        if (gap != std::string::npos && !first.empty()) keys.insert(first);
    }
    static const std::regex parenthesised("\\(([^()]+)\\)");
    for (std::sregex_iterator it(line.begin(), line.end(), parenthesised), end; it != end; ++it) {
        std::string inside = (*it)[1].str();
        KeySet found;
        size_t at = 0;
        for (;;) {
            size_t or_ = inside.find(" or ", at);
            std::string key = ParseKey(inside.substr(at, or_ == std::string::npos ? std::string::npos : or_ - at));
            if (key.empty()) {
                found.clear();
                break;
            }
            found.insert(key);
            if (or_ == std::string::npos) break;
            at = or_ + 4;
        }
        keys.insert(found.begin(), found.end());
    }
    static const std::regex combo(std::string("(?:(?:Ctrl|Shift|Alt)\\+)+") + kKey);
    static const std::regex named("\\b(?:F[0-9]{1,2}|Enter|Escape|Delete|Backspace|Space)\\b");
    std::string rest = line;
    for (std::sregex_iterator it(line.begin(), line.end(), combo), end; it != end; ++it) {
        keys.insert(ParseKey(it->str()));
        rest.replace(static_cast<size_t>(it->position()), static_cast<size_t>(it->length()),
                     static_cast<size_t>(it->length()), ' ');
    }
    for (std::sregex_iterator it(rest.begin(), rest.end(), named), end; it != end; ++it) keys.insert(it->str());
    return keys;
}

struct Section {
    std::string heading;
    std::vector<std::string> lines;
};

// Headings are lines of their own after two blank lines (a screen reader would read a
// row of - or = under them aloud); the guide's title is its first line.
std::vector<Section> Sections(const std::string& text)
{
    std::vector<std::string> lines;
    size_t at = 0;
    while (at <= text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(at, end - at);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
        at = end + 1;
    }
    std::vector<Section> sections(1);
    for (size_t i = 0; i < lines.size(); ++i) {
        bool heading = !lines[i].empty() && i >= 2 && lines[i - 1].empty() && lines[i - 2].empty();
        if (heading) sections.push_back(Section{lines[i], {}});
        else sections.back().lines.push_back(lines[i]);
    }
    return sections;
}

// A menu or control text without its & marks, and the letter after the one &.
std::string Plain(const std::string& text)
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '&' && i + 1 < text.size() && text[i + 1] != '&') continue;
        out += text[i];
    }
    return out;
}
std::string Mnemonic(const std::string& text)
{
    size_t amp = text.find('&');
    if (amp == std::string::npos || amp + 1 >= text.size()) return std::string();
    return std::string(1, static_cast<char>(toupper(static_cast<unsigned char>(text[amp + 1]))));
}

struct MenuItem {
    std::string name;   // without & and without the key label after the tab
    int id;             // 0 for a submenu
};
struct Menu {
    std::string name;
    std::string letter;
    std::vector<MenuItem> items;   // submenus and their items in order
};

std::string MenuText(HMENU menu, UINT position)
{
    WCHAR text[256] = {0};
    MENUITEMINFOW info = {};
    info.cbSize = sizeof info;
    info.fMask = MIIM_STRING;
    info.dwTypeData = text;
    info.cch = 256;
    GetMenuItemInfoW(menu, position, TRUE, &info);
    std::string utf8 = WideToUtf8(text);
    return utf8.substr(0, utf8.find('\t'));
}

void CollectItems(HMENU menu, std::vector<MenuItem>& items)
{
    for (int i = 0; i < GetMenuItemCount(menu); ++i) {
        HMENU sub = GetSubMenu(menu, i);
        UINT id = GetMenuItemID(menu, i);
        std::string text = MenuText(menu, static_cast<UINT>(i));
        if (sub) {
            items.push_back(MenuItem{Plain(text), 0});
            CollectItems(sub, items);
        } else if (id != 0 && id != static_cast<UINT>(-1) && !text.empty()) {
            items.push_back(MenuItem{Plain(text), static_cast<int>(id)});
        }
    }
}

std::vector<Menu> MainMenus()
{
    std::vector<Menu> menus;
    HMENU bar = LoadMenuW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDR_MAIN_MENU));
    for (int i = 0; bar && i < GetMenuItemCount(bar); ++i) {
        std::string text = MenuText(bar, static_cast<UINT>(i));
        Menu menu{Plain(text), Mnemonic(text), {}};
        CollectItems(GetSubMenu(bar, i), menu.items);
        menus.push_back(menu);
    }
    if (bar) DestroyMenu(bar);
    return menus;
}

// The accelerator table: command id to its keys.
std::multimap<int, std::string> Accelerators()
{
    std::multimap<int, std::string> keys;
    HACCEL table = LoadAcceleratorsW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDR_ACCELERATORS));
    int count = CopyAcceleratorTableW(table, nullptr, 0);
    std::vector<ACCEL> entries(static_cast<size_t>(count));
    CopyAcceleratorTableW(table, entries.data(), count);
    for (const ACCEL& a : entries)
        keys.emplace(a.cmd, Combo(a.fVirt & FCONTROL, a.fVirt & FSHIFT, a.fVirt & FALT, KeyName(a.key)));
    return keys;
}

INT_PTR CALLBACK PlainDialogProc(HWND, UINT message, WPARAM, LPARAM) { return message == WM_INITDIALOG; }

// Alt with the underlined letter of each of a dialog's controls.
KeySet DialogMnemonics(int id)
{
    KeySet keys;
    HWND dialog = CreateDialogParamW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(id), nullptr, PlainDialogProc, 0);
    EXPECT_NE(dialog, nullptr) << "dialog " << id;
    for (HWND c = dialog ? GetWindow(dialog, GW_CHILD) : nullptr; c; c = GetWindow(c, GW_HWNDNEXT)) {
        WCHAR text[256] = {0};
        GetWindowTextW(c, text, 256);
        std::string letter = Mnemonic(WideToUtf8(text));
        if (!letter.empty()) keys.insert("Alt+" + letter);
    }
    if (dialog) DestroyWindow(dialog);
    return keys;
}

// What every dialog, list, drop-down list and menu takes from the system.
const KeySet kCommonKeys = {"Tab",  "Shift+Tab", "Enter",   "Escape",    "Space",    "Up",       "Down", "Left",
                            "Right", "Home",     "End",     "Page Up",   "Page Down", "Alt+Down", "Shift+Up",
                            "Shift+Down"};
// What the main window handles itself, beyond its accelerators: Alt+F4 closes it,
// Escape leaves full screen and Alt enters the menu bar.
const KeySet kWindowKeys = {"Alt+F4", "Escape", "Alt"};

// The guide's sections on dialogs, by the start of their heading, with the dialogs they
// describe and the keys those dialogs' own code handles (their subclassed lists and edits).
struct DialogSection {
    const char* heading;
    std::vector<int> dialogs;
    KeySet ownKeys;
};
const DialogSection kDialogSections[] = {
    {"Moving around menus and dialogs", {}, {"Alt"}},
    // The system's file dialogs and folder picker.
    {"The Open and Save dialogs and the folder picker", {}, {"Backspace"}},
    {"The text viewer", {IDD_TEXT_VIEWER}, {"Enter", "Escape"}},
    {"Playlist Manager", {IDD_PLAYLIST}, {"Enter", "Delete", "Escape", "Alt+Up", "Alt+Down", "Ctrl+A", "Ctrl+V"}},
    {"Internet Radio",
     {IDD_RADIO, IDD_RADIO_STATION},
     {"Enter", "F2", "Delete", "Escape", "Ctrl+Up", "Ctrl+Down", "Ctrl+C"}},
    {"Podcasts",
     {IDD_PODCASTS, IDD_ADD_PODCAST},
     {"Enter", "Delete", "Escape", "Ctrl+Up", "Ctrl+Down", "Ctrl+Space"}},
    {"YouTube", {IDD_YOUTUBE}, {"Enter", "Escape"}},
    {"Scheduler", {IDD_SCHEDULER, IDD_SCHEDULE_EVENT}, {"Enter", "Delete", "Escape"}},
    {"Bookmarks", {IDD_BOOKMARKS}, {"Enter", "Delete", "Escape"}},
    {"Song History", {IDD_SONG_HISTORY}, {"Ctrl+C", "Escape"}},
    {"Options", {IDD_OPTIONS, IDD_ASSIGN_HOTKEY}, {}},
};

bool StartsWith(const std::string& text, const std::string& prefix) { return text.compare(0, prefix.size(), prefix) == 0; }

std::string Join(const KeySet& keys)
{
    std::string out;
    for (const std::string& k : keys) out += (out.empty() ? "" : " ") + k;
    return out;
}

class UserGuide : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        INITCOMMONCONTROLSEX icc = {sizeof icc,
                                    ICC_WIN95_CLASSES | ICC_DATE_CLASSES | ICC_TAB_CLASSES | ICC_HOTKEY_CLASS};
        InitCommonControlsEx(&icc);
    }
    void SetUp() override
    {
        WCHAR exe[MAX_PATH] = {0};
        GetModuleFileNameW(nullptr, exe, MAX_PATH);
        WString path = exe;
        path = path.substr(0, path.find_last_of('\\'));                 // tests
        path = path.substr(0, path.find_last_of('\\')) + TEXT("\\docs\\readme.txt");
        std::string text = ReadWholeFile(path);
        ASSERT_FALSE(text.empty()) << WideToUtf8(path);
        sections = Sections(text);
        menus = MainMenus();
        ASSERT_EQ(menus.size(), 4u);
        for (const auto& [id, key] : Accelerators()) {
            accelerators.emplace(id, key);
            mainKeys.insert(key);
        }
        for (const Menu& m : menus) mainKeys.insert("Alt+" + m.letter);
        mainKeys.insert(kWindowKeys.begin(), kWindowKeys.end());
    }
    const DialogSection* DialogOf(const Section& s) const
    {
        for (const DialogSection& d : kDialogSections)
            if (StartsWith(s.heading, d.heading)) return &d;
        return nullptr;
    }
    std::vector<Section> sections;
    std::vector<Menu> menus;
    std::multimap<int, std::string> accelerators;
    KeySet mainKeys;
};

}  // namespace

// Each menu has its section, in the order of the menu bar, headed with the key that
// opens it; each item is named there, in menu order, with every key that runs it.
TEST_F(UserGuide, NamesEveryMenuItemInOrderWithItsKeys)
{
    size_t lastSection = 0;
    for (const Menu& menu : menus) {
        std::string heading = menu.name + " menu (Alt+" + menu.letter + ")";
        size_t at = 0;
        while (at < sections.size() && sections[at].heading != heading) ++at;
        ASSERT_LT(at, sections.size()) << "no section headed \"" << heading << "\"";
        EXPECT_GT(at, lastSection) << heading << " is out of the menu bar's order";
        lastSection = at;
        const std::vector<std::string>& lines = sections[at].lines;
        size_t line = 0;
        for (const MenuItem& item : menu.items) {
            size_t found = line;
            while (found < lines.size() && lines[found] != item.name && !StartsWith(lines[found], item.name + " ("))
                ++found;
            if (found == lines.size()) {
                ADD_FAILURE() << menu.name << " > " << item.name << " is missing, or out of the menu's order";
                continue;
            }
            line = found + 1;
            KeySet named = KeysOnLine(lines[found]);
            KeySet expected;
            auto range = accelerators.equal_range(item.id);
            for (auto it = range.first; it != range.second; ++it) expected.insert(it->second);
            for (const std::string& key : expected)
                EXPECT_TRUE(named.count(key)) << menu.name << " > " << item.name << " does not name its key " << key;
            for (const std::string& key : named)
                EXPECT_TRUE(expected.count(key) || kWindowKeys.count(key))
                    << menu.name << " > " << item.name << " names " << key << ", which does not run it";
        }
    }
}

// A key the guide names is one that does something where the guide says it: the
// main window's sections name its accelerators and its own keys (the menu sections the
// keys of the small dialogs their items open, too); a dialog's section names its
// controls' Alt keys, its own keys and the keys every dialog has.
TEST_F(UserGuide, NamesOnlyKeysThatExistWhereItNamesThem)
{
    std::map<int, KeySet> mnemonics;
    for (const DialogSection& d : kDialogSections)
        for (int id : d.dialogs) mnemonics[id] = DialogMnemonics(id);
    for (const Section& s : sections) {
        KeySet allowed;
        if (const DialogSection* d = DialogOf(s)) {
            allowed = kCommonKeys;
            allowed.insert(d->ownKeys.begin(), d->ownKeys.end());
            for (int id : d->dialogs) allowed.insert(mnemonics[id].begin(), mnemonics[id].end());
        } else {
            allowed = mainKeys;
            if (s.heading.find(" menu (Alt+") != std::string::npos) allowed.insert(kCommonKeys.begin(), kCommonKeys.end());
        }
        for (const std::string& line : s.lines)
            for (const std::string& key : KeysOnLine(line))
                EXPECT_TRUE(allowed.count(key)) << "\"" << s.heading << "\" names " << key << ", which does nothing there:\n"
                                                << line;
        // The heading's key is one of the main window's: it opens what the section is about.
        for (const std::string& key : KeysOnLine(s.heading))
            EXPECT_TRUE(mainKeys.count(key)) << "heading \"" << s.heading << "\" names " << key;
    }
}

// Every accelerator has its line among the main window's keys, and every key a dialog's
// own code handles is named in that dialog's section.
TEST_F(UserGuide, NamesEveryAcceleratorAndEveryDialogKey)
{
    KeySet listed;
    for (const Section& s : sections) {
        if (DialogOf(s)) continue;
        for (const std::string& line : s.lines) {
            KeySet keys = KeysOnLine(line);
            listed.insert(keys.begin(), keys.end());
        }
    }
    for (const auto& [id, key] : accelerators)
        EXPECT_TRUE(listed.count(key)) << key << " (command " << id << ") is not in the guide's main-window parts";

    for (const DialogSection& d : kDialogSections) {
        auto s = std::find_if(sections.begin(), sections.end(),
                              [&](const Section& x) { return StartsWith(x.heading, d.heading); });
        ASSERT_NE(s, sections.end()) << "no section on " << d.heading;
        KeySet named;
        for (const std::string& line : s->lines) {
            KeySet keys = KeysOnLine(line);
            named.insert(keys.begin(), keys.end());
        }
        KeySet missing;
        for (const std::string& key : d.ownKeys)
            if (!named.count(key)) missing.insert(key);
        EXPECT_TRUE(missing.empty()) << d.heading << " does not name " << Join(missing);
    }
}

// The guide reads well aloud: no row of - or = (read out as "dash dash dash"), and
// it opens with the ten keys a newcomer needs first, each a key of the main window.
TEST_F(UserGuide, ReadsAloudAndOpensWithTheFirstTenKeys)
{
    for (const Section& s : sections)
        for (const std::string& line : s.lines)
            EXPECT_FALSE(line.size() >= 3 && (line.find_first_not_of('-') == std::string::npos ||
                                              line.find_first_not_of('=') == std::string::npos))
                << "a row of " << line[0] << " in \"" << s.heading << "\"";
    ASSERT_GE(sections.size(), 2u);
    EXPECT_EQ(sections[1].heading, "The first ten keys");
    size_t keyLines = 0;
    for (const std::string& line : sections[1].lines) {
        if (line.empty() || line[0] == ' ' || line.find("  ") == std::string::npos) continue;
        ++keyLines;
        KeySet keys = KeysOnLine(line);
        for (const std::string& key : keys) EXPECT_TRUE(mainKeys.count(key)) << line;
    }
    EXPECT_EQ(keyLines, 10u);
}

// The parts of a line that count as keys, and those that do not.
TEST(UserGuideKeys, ReadsKeysAsTheGuideWritesThem)
{
    struct Case {
        const char* line;
        KeySet keys;
    };
    const Case cases[] = {
        {"Ctrl+Shift+O    Add a folder.", {"Ctrl+Shift+O"}},
        {",               The previous seek step.", {","}},
        {"Page Down       Goes a page down.", {"Page Down"}},
        {"Add Folder... (Ctrl+Shift+O)", {"Ctrl+Shift+O"}},
        {"Volume Up (Ctrl+Up)", {"Ctrl+Up"}},
        {"Options... (Ctrl+,)", {"Ctrl+,"}},
        {"    press Enter, or Ctrl+Space, then Escape.", {"Enter", "Ctrl+Space", "Escape"}},
        {"Exit (Alt+F4)", {"Alt+F4"}},
        {"Help menu (Alt+H)", {"Alt+H"}},
        {"A file dragged onto the window plays.", {}},
        {"Up and Down move between the items of a list.", {}},
        {"Ctrl+-          Convolution reverb.", {"Ctrl+-"}},
        {"Play (X)", {"X"}},
        {"Volume (Ctrl+Up or Ctrl+Down)", {"Ctrl+Up", "Ctrl+Down"}},
        {"Duration (0: no limit), Echo (Alt+E again: EQ)", {"Alt+E"}},
    };
    for (const Case& c : cases) EXPECT_EQ(KeysOnLine(c.line), c.keys) << c.line;
}
