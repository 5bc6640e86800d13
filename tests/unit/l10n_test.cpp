// The translation lookup and its fall-backs, the language switch, and menus and
// dialogs translated in place.
#include "gtest_win.h"
#include "base/l10n.h"
#include <atomic>
#include <vector>

namespace {

// Rows every test here may use; registered once.
void RegisterTestRows()
{
    // A function-local flag keeps the rows from being added again, since every test's SetUp calls
    // this.
    static bool done = false;
    if (done) return;
    done = true;
    AddTranslation("en", "Both languages", u"Both languages");
    AddTranslation("fr", "Both languages", u"Les deux langues");
    AddTranslation("en", "English only", u"English only text");
    AddTranslation("fr", "French only", u"Texte seulement fran\u00E7ais");
    // Three rows for one key: the lookup test expects the later French text, "second".
    AddTranslation("fr", "Registered twice", u"premier");
    AddTranslation("en", "Registered twice", u"Registered twice");
    AddTranslation("fr", "Registered twice", u"second");
    // This row is only in a language other than en and fr; the lookup test expects the key itself
    // back in English.
    AddTranslation("de", "German row", u"Deutsch");
    // Rows with a null language, a null key or a null text; the lookup test expects the key "No
    // text" to come back as itself.
    AddTranslation(nullptr, "No language", u"x");
    AddTranslation("en", nullptr, u"x");
    AddTranslation("en", "No text", nullptr);
    // Keys with printf-style percent signs are stored unchanged; the French text differs by one
    // space.
    AddTranslation("en", "Volume %d%%", u"Volume %d%%");
    AddTranslation("fr", "Volume %d%%", u"Volume %d %%");
    // Menu and dialog texts.
    const char* keys[][2] = {
        {"&File", "&Fichier"},
        {"&Open...\tCtrl+O", "&Ouvrir...\tCtrl+O"},
        {"Recent &Files", "Fichiers &r\u00E9cents"},
        {"(Empty)", "(Vide)"},
        {"Options", "Options"},
        {"&Browse...", "&Parcourir..."},
        {"Cancel", "Annuler"},
        {"Nested label", "\u00C9tiquette imbriqu\u00E9e"},
    };
    // English maps each key to itself and French maps it to its translation; the dialog and menu
    // tests use these rows.
    for (auto& k : keys) {
        AddTranslation("en", k[0], Utf8ToWide(k[0]).c_str());
        AddTranslation("fr", k[0], Utf8ToWide(k[1]).c_str());
    }
}

// Each test starts and ends in English, so a test that switches to French cannot affect the next.
class L10n : public ::testing::Test {
protected:
    void SetUp() override
    {
        RegisterTestRows();
        SetLanguage("en");
    }
    void TearDown() override { SetLanguage("en"); }
};

}  // namespace

TEST_F(L10n, LookupFallsBackToTheOtherLanguageThenToTheKey)
{
    // Length limits: a key of 511 UTF-16 units comes back as itself, and one of 512 gives an empty
    // text. The accented and music-note keys show that the count is in UTF-16 units, not bytes:
    // 511 two-byte characters pass, 1 plus 255 surrogate pairs make 511 units, and 256 pairs make
    // 512.
    std::string rep511(511, 'a'), rep512(512, 'a');
    std::string accents511, notes511 = "a", notes512;
    for (int i = 0; i < 511; ++i) accents511 += "\xC3\xA9";   // 511 units, 1022 bytes
    for (int i = 0; i < 255; ++i) notes511 += "\xF0\x9F\x8E\xB5"; // 1 + 255 surrogate pairs
    for (int i = 0; i < 256; ++i) notes512 += "\xF0\x9F\x8E\xB5";
    struct Case { const char* language; const char* key; WString expected; } cases[] = {
        {"en", "Both languages", u"Both languages"},
        {"fr", "Both languages", u"Les deux langues"},
        {"en", "English only", u"English only text"},
        {"fr", "English only", u"English only text"},
        {"en", "French only", u"Texte seulement fran\u00E7ais"},
        {"fr", "French only", u"Texte seulement fran\u00E7ais"},
        {"fr", "Registered twice", u"second"},
        {"en", "Registered twice", u"Registered twice"},
        {"fr", "Volume %d%%", u"Volume %d %%"},
        {"en", "Not a key at all", u"Not a key at all"},
        {"fr", "Not a key at all", u"Not a key at all"},
        {"fr", "caf\xC3\xA9 \xE2\x98\x83", u"caf\u00E9 \u2603"},
        {"en", "German row", u"German row"},   // "de" rows are not registered
        {"en", "No text", u"No text"},
        {"fr", "both languages", u"both languages"},   // keys match exactly
        {"fr", "Both languages ", u"Both languages "},
        {"en", nullptr, u""},
        {"fr", nullptr, u""},
        {"en", "", u""},
        {"en", rep511.c_str(), Utf8ToWide(rep511)},
        {"fr", rep512.c_str(), u""},
        {"en", accents511.c_str(), Utf8ToWide(accents511)},
        {"en", notes511.c_str(), Utf8ToWide(notes511)},
        {"en", notes512.c_str(), u""},
    };
    for (const Case& c : cases) {
        // The key is cut to 40 bytes in the trace so that long keys stay readable; a null key is
        // shown as (null).
        SCOPED_TRACE(std::string(c.language) + " " + (c.key ? std::string(c.key).substr(0, 40) : "(null)"));
        SetLanguage(c.language);
        const WCHAR* text = Translate(c.key);
        // Never null, even for a null or empty key, both of which give an empty text.
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(WString(text), c.expected);
        const char* utf8 = TranslateUtf8(c.key);
        ASSERT_NE(utf8, nullptr);
        // The UTF-8 form must equal the wide result converted, in every case, fall-backs included.
        EXPECT_EQ(std::string(utf8), WideToUtf8(c.expected));
    }
}

// Pointers from several lookups, both hits and misses, must all stay valid and unchanged while
// more lookups happen.
TEST_F(L10n, EveryResultKeepsItsTextWhileOthersAreTaken)
{
    // A message box takes its text and its caption from two lookups alive together.
    SetLanguage("fr");
    const WCHAR* fromMap = Translate("Both languages");
    const char* utf8FromMap = TranslateUtf8("Both languages");
    const WCHAR* first = Translate("first miss");
    const WCHAR* second = Translate("second miss");
    const char* firstUtf8 = TranslateUtf8("first miss \xC3\xA9");
    const char* secondUtf8 = TranslateUtf8("second miss");
    // Two hundred more misses with new keys, which must not overwrite the texts taken earlier.
    for (int i = 0; i < 200; ++i) Translate(StrPrintf("later miss %d", i).c_str());
    EXPECT_EQ(WString(first), WString(u"first miss"));
    EXPECT_EQ(WString(second), WString(u"second miss"));
    EXPECT_STREQ(firstUtf8, "first miss \xC3\xA9");
    EXPECT_STREQ(secondUtf8, "second miss");
    EXPECT_EQ(WString(fromMap), WString(u"Les deux langues"));
    EXPECT_STREQ(utf8FromMap, "Les deux langues");
    // The same key gives the same kept text again, in either language.
    SetLanguage("en");
    // A miss returns the same pointer for the same key again, even after the language has changed.
    EXPECT_EQ(Translate("first miss"), first);
    // A key built at run time and freed afterwards leaves a text of its own behind.
    std::string* built = new std::string("built at run time");
    // The key's memory is freed right after these lookups, so the results must not point into it.
    const WCHAR* fromBuilt = Translate(built->c_str());
    const char* utf8FromBuilt = TranslateUtf8(built->c_str());
    delete built;
    EXPECT_EQ(WString(fromBuilt), WString(u"built at run time"));
    EXPECT_STREQ(utf8FromBuilt, "built at run time");
}

// Only the exact code "fr" selects French; any other code, whether in another case, with a region
// or with spaces, gives English, and null leaves the language as it was.
TEST_F(L10n, SetLanguageTakesExactlyFrForFrench)
{
    struct Case { const char* code; const char* language; } cases[] = {
        {"fr", "fr"}, {"en", "en"}, {"de", "en"}, {"FR", "en"}, {"fr-FR", "en"}, {"", "en"}, {" fr", "en"},
        {"fr ", "en"},
    };
    for (const Case& c : cases) {
        // Each case starts from French, so a fall-back to English shows in GetUiLanguage.
        SetLanguage("fr");
        SetLanguage(c.code);
        EXPECT_STREQ(GetUiLanguage(), c.language) << c.code;
    }
    SetLanguage("fr");
    SetLanguage(nullptr);
    EXPECT_STREQ(GetUiLanguage(), "fr");
    SetLanguage("en");
    SetLanguage(nullptr);
    EXPECT_STREQ(GetUiLanguage(), "en");
}

namespace {

// Each thread's inputs and results: its own missing key, the last pointer it got for that key, a
// shared failure counter, and the pointers it got for the shared keys.
struct MissThread {
    std::string key;
    const WCHAR* buffer = nullptr;
    std::atomic<int>* failures = nullptr;
    // One slot per shared key, compared with the other thread's slots after both threads finish.
    const WCHAR* shared[300] = {};
};

// Runs 3000 rounds, each with a miss, a hit and, in the first 300 rounds, a shared miss, and
// counts every text that differs from the expected one.
DWORD WINAPI TranslateMissesLoop(void* param)
{
    auto* t = static_cast<MissThread*>(param);
    WString expected = Utf8ToWide(t->key);
    for (int i = 0; i < 3000; ++i) {
        const WCHAR* text = Translate(t->key.c_str());
        t->buffer = text;
        if (i % 16 == 0) SwitchToThread();   // let the other thread write its buffer meanwhile
        // Checked after the yield, so a text changed by the other thread in the meantime shows up
        // as a failure.
        if (WString(text) != expected) (*t->failures)++;
        if (std::string(TranslateUtf8(t->key.c_str())) != t->key) (*t->failures)++;
        if (WString(Translate("Both languages")) != u"Both languages") (*t->failures)++;
        if (i < 300) {
            // Both threads miss the same new key at about the same moment.
            std::string sharedKey = StrPrintf("shared miss %d", i);
            t->shared[i] = Translate(sharedKey.c_str());
            if (WString(t->shared[i]) != Utf8ToWide(sharedKey)) (*t->failures)++;
        }
    }
    return 0;
}

}  // namespace

TEST_F(L10n, ThreadsMissingKeysTogetherEachGetTheKeysText)
{
    std::atomic<int> failures{0};
    // The two keys differ, one long and one with a non-ASCII character, so their texts must never
    // be shared.
    MissThread a{"missing key of thread A, rather long to take a while", nullptr, &failures};
    MissThread b{"B \xE2\x98\x83", nullptr, &failures};
    HANDLE threads[2] = {CreateThread(nullptr, 0, TranslateMissesLoop, &a, 0, nullptr),
                         CreateThread(nullptr, 0, TranslateMissesLoop, &b, 0, nullptr)};
    WaitForMultipleObjects(2, threads, TRUE, INFINITE);
    CloseHandle(threads[0]);
    CloseHandle(threads[1]);
    EXPECT_EQ(failures.load(), 0);
    // Different keys end up with different texts.
    EXPECT_NE(a.buffer, b.buffer);
    for (int i = 0; i < 300; ++i) EXPECT_EQ(a.shared[i], b.shared[i]) << i;   // one kept text per key
}

namespace {

// Global because the hook procedure has no way to receive a pointer to the counter.
std::atomic<int> g_setTextCount{0};

// Runs before the window procedure for each message sent on the hooked thread; lParam points to a
// CWPSTRUCT that describes the message.
LRESULT CALLBACK CountSetText(int code, WPARAM wParam, LPARAM lParam)
{
    if (code == HC_ACTION && reinterpret_cast<CWPSTRUCT*>(lParam)->message == WM_SETTEXT) g_setTextCount++;
    // Passes the message on so that other hooks still see it; the first argument is ignored.
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

// Counts WM_SETTEXT sent on this thread while it lives.
struct SetTextCounter {
    HHOOK hook;
    // Hooks only the current thread, so no module handle is needed, and resets the count for the
    // lifetime of this counter.
    SetTextCounter() : hook(SetWindowsHookExW(WH_CALLWNDPROC, CountSetText, nullptr, GetCurrentThreadId()))
    {
        g_setTextCount = 0;
    }
    ~SetTextCounter() { UnhookWindowsHookEx(hook); }
    int Count() const { return g_setTextCount.load(); }
};

// The template is built from 16-bit words, the unit of every field and string in it.
void AppendWord(std::vector<WORD>& t, WORD w) { t.push_back(w); }
void AppendText(std::vector<WORD>& t, const WString& s)
{
    t.insert(t.end(), s.begin(), s.end());
    // Each string ends with a zero word.
    t.push_back(0);
}
void AlignDword(std::vector<WORD>& t)
{
    // An odd word count would make the next item start two bytes past a four-byte boundary, so a
    // zero word pads it; each item template must start on a DWORD.
    if (t.size() % 2) t.push_back(0);
}

struct ItemSpec {
    WORD classAtom;   // 0x0080 button, 0x0081 edit, 0x0082 static
    WORD id;
    WString text;
    DWORD style;
};

// A dialog template in memory with the given caption and controls.
std::vector<WORD> DialogTemplate(const WString& caption, const std::vector<ItemSpec>& items)
{
    std::vector<WORD> t;
    // DS_SETFONT requires the font size and face name after the caption, which the two calls after
    // the caption add.
    DWORD style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_SETFONT | DS_MODALFRAME;
    AppendWord(t, LOWORD(style));
    AppendWord(t, HIWORD(style));
    AppendWord(t, 0);
    AppendWord(t, 0);   // extended style
    // The control count, followed by the dialog's position and size in dialog units.
    AppendWord(t, static_cast<WORD>(items.size()));
    AppendWord(t, 10); AppendWord(t, 10); AppendWord(t, 200); AppendWord(t, 120);
    AppendWord(t, 0);   // no menu
    AppendWord(t, 0);   // default class
    AppendText(t, caption);
    AppendWord(t, 8);
    AppendText(t, u"MS Shell Dlg");
    // Each control is placed 15 units below the previous one and is 12 units high, so none
    // overlap.
    short y = 5;
    for (const ItemSpec& item : items) {
        AlignDword(t);
        DWORD s = WS_CHILD | WS_VISIBLE | item.style;
        AppendWord(t, LOWORD(s));
        AppendWord(t, HIWORD(s));
        AppendWord(t, 0);
        AppendWord(t, 0);
        AppendWord(t, 5); AppendWord(t, static_cast<WORD>(y)); AppendWord(t, 150); AppendWord(t, 12);
        y = static_cast<short>(y + 15);
        AppendWord(t, item.id);
        // 0xFFFF marks the next word as a predefined class atom instead of a class name.
        AppendWord(t, 0xFFFF);
        AppendWord(t, item.classAtom);
        AppendText(t, item.text);
        AppendWord(t, 0);   // no creation data
    }
    return t;
}

// Returns TRUE only for WM_INITDIALOG, so the system sets the default focus; every other message
// gets default handling.
INT_PTR CALLBACK PlainDialogProc(HWND, UINT message, WPARAM, LPARAM) { return message == WM_INITDIALOG; }

WString TextOf(HWND window)
{
    // 1024 characters hold the 600-character label in full.
    WCHAR buf[1024] = {0};
    GetWindowTextW(window, buf, 1024);
    return buf;
}

WString MenuText(HMENU menu, int pos)
{
    WCHAR buf[512] = {0};
    GetMenuStringW(menu, static_cast<UINT>(pos), buf, 512, MF_BYPOSITION);
    return buf;
}

}  // namespace

TEST_F(L10n, LocalizeDialogTranslatesDirectChildrenAndCaptionOnce)
{
    // 600 characters exceed the 511-unit key limit shown in the lookup test, so this text is
    // expected to stay as it is.
    WString longText(600, u'x');
    std::vector<ItemSpec> items = {
        {0x0080, 1, u"&Browse...", BS_PUSHBUTTON},
        {0x0080, 2, u"Cancel", BS_PUSHBUTTON},
        {0x0082, 3, u"A label that is no key", SS_LEFT},
        {0x0081, 4, u"", ES_LEFT},
        {0x0082, 5, longText, SS_LEFT},
        {0x0082, 6, u"Options", SS_LEFT},   // its French text equals the English one
    };
    std::vector<WORD> tmpl = DialogTemplate(u"Recent &Files", items);
    HWND dialog = CreateDialogIndirectParamW(GetModuleHandleW(nullptr), reinterpret_cast<LPCDLGTEMPLATEW>(tmpl.data()),
                                             nullptr, PlainDialogProc, 0);
    ASSERT_NE(dialog, nullptr);
    HWND holder = GetDlgItem(dialog, 3);
    // A child of control 3 rather than of the dialog, whose text is a key that has a French
    // translation.
    HWND nested = CreateWindowExW(0, u"STATIC", u"Nested label", WS_CHILD, 0, 0, 50, 10, holder, nullptr,
                                  GetModuleHandleW(nullptr), nullptr);
    ASSERT_NE(nested, nullptr);

    SetLanguage("fr");
    {
        SetTextCounter counter;
        LocalizeDialog(dialog);
        // Only texts that actually change are set, so Options is not set again because its French
        // text is the same.
        EXPECT_EQ(counter.Count(), 3);   // two buttons and the caption
    }
    EXPECT_EQ(TextOf(GetDlgItem(dialog, 1)), WString(u"&Parcourir..."));
    EXPECT_EQ(TextOf(GetDlgItem(dialog, 2)), WString(u"Annuler"));
    EXPECT_EQ(TextOf(GetDlgItem(dialog, 3)), WString(u"A label that is no key"));
    EXPECT_EQ(TextOf(GetDlgItem(dialog, 4)), WString());
    EXPECT_EQ(TextOf(GetDlgItem(dialog, 5)), longText);
    EXPECT_EQ(TextOf(GetDlgItem(dialog, 6)), WString(u"Options"));
    EXPECT_EQ(TextOf(dialog), WString(u"Fichiers &r\u00E9cents"));
    EXPECT_EQ(TextOf(nested), WString(u"Nested label"));   // children of children are not visited

    {
        SetTextCounter counter;
        LocalizeDialog(dialog);
        EXPECT_EQ(counter.Count(), 0);   // a second run changes nothing
    }
    SetLanguage("en");
    LocalizeDialog(dialog);   // French texts are no keys: the dialog stays French
    EXPECT_EQ(TextOf(GetDlgItem(dialog, 2)), WString(u"Annuler"));
    // A null dialog is passed only to check that the call returns.
    LocalizeDialog(nullptr);
    DestroyWindow(dialog);
}

TEST_F(L10n, LocalizeMenuTranslatesNestedMenusOnce)
{
    HMENU bar = CreateMenu();
    HMENU file = CreatePopupMenu();
    HMENU recent = CreatePopupMenu();
    // A grayed item in a submenu two levels below the bar.
    AppendMenuW(recent, MF_STRING | MF_GRAYED, 0, u"(Empty)");
    AppendMenuW(file, MF_STRING, 101, u"&Open...\tCtrl+O");
    AppendMenuW(file, MF_SEPARATOR, 0, nullptr);
    // A text with no registered row, which is expected to stay unchanged.
    AppendMenuW(file, MF_STRING, 118, u"&Test YouTube playback");
    AppendMenuW(file, MF_POPUP, reinterpret_cast<UINT_PTR>(recent), u"Recent &Files");
    AppendMenuW(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(file), u"&File");
    WString longKey(300, u'k');
    // A French row for a 300-character key, which is longer than the menu item buffer allows.
    AddTranslation("fr", WideToUtf8(longKey).c_str(), u"trop long");
    AppendMenuW(bar, MF_STRING, 900, longKey.c_str());

    SetLanguage("fr");
    // Returns true because at least one item changed.
    EXPECT_TRUE(LocalizeMenu(bar));
    EXPECT_EQ(MenuText(bar, 0), WString(u"&Fichier"));
    EXPECT_EQ(MenuText(bar, 1), longKey);   // too long for the item buffer: left alone
    EXPECT_EQ(MenuText(file, 0), WString(u"&Ouvrir...\tCtrl+O"));
    EXPECT_EQ(MenuText(file, 1), WString());
    EXPECT_EQ(MenuText(file, 2), WString(u"&Test YouTube playback"));
    EXPECT_EQ(MenuText(file, 3), WString(u"Fichiers &r\u00E9cents"));
    EXPECT_EQ(MenuText(recent, 0), WString(u"(Vide)"));
    // Changing the text keeps the submenu handle, the command id and the grayed state of each
    // item.
    EXPECT_EQ(GetSubMenu(file, 3), recent);
    EXPECT_EQ(GetMenuItemID(file, 0), 101u);
    EXPECT_TRUE(GetMenuState(recent, 0, MF_BYPOSITION) & MF_GRAYED);

    EXPECT_FALSE(LocalizeMenu(bar));   // again, and after a switch back to English: nothing changes
    SetLanguage("en");
    EXPECT_FALSE(LocalizeMenu(bar));
    EXPECT_EQ(MenuText(bar, 0), WString(u"&Fichier"));
    EXPECT_EQ(MenuText(file, 0), WString(u"&Ouvrir...\tCtrl+O"));
    EXPECT_EQ(MenuText(recent, 0), WString(u"(Vide)"));
    EXPECT_FALSE(LocalizeMenu(nullptr));
    // A change two levels down counts as a change of the bar.
    SetLanguage("fr");
    // Puts the English key back two levels down, so the next run has exactly one item to change.
    ModifyMenuW(recent, 0, MF_BYPOSITION | MF_STRING | MF_GRAYED, 0, u"(Empty)");
    EXPECT_TRUE(LocalizeMenu(bar));
    EXPECT_EQ(MenuText(recent, 0), WString(u"(Vide)"));
    DestroyMenu(bar);
}
