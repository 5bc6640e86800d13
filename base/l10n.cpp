// The English and French translation maps, the lookup with its fall-backs, the
// interface language, and menus and dialogs translated in place.
#include "base/l10n.h"
#include "base/translations.h"
#include "platform/speech/screen_reader.h"
#include <atomic>
#include <cstring>

namespace {

// Filled once on the user-interface thread before other threads exist, then read-only.
TranslationMap g_translationsEn;
TranslationMap g_translationsFr;
// The UTF-8 forms of the same texts, so TranslateUtf8 can hand out stable pointers.
std::unordered_map<std::string, std::string> g_utf8En;
std::unordered_map<std::string, std::string> g_utf8Fr;

// Written on the user-interface thread, read by Translate on any thread.
std::atomic<bool> g_uiFrench{false};

const size_t kFallbackUnits = 512;
const int kUtf8KeyBytes = 1024;
const int kMenuTextUnits = 256;
const int kWindowTextUnits = 512;
const int kMaxMenuDepth = 32;

// Keys found in neither map, each kept once with its text for the rest of the run,
// so every result of Translate and TranslateUtf8 outlives its caller. Map nodes do
// not move when the map grows; entries are never removed. The keys are the
// program's own literals and resource texts, so the map stays small.
struct InternedText {
    WString wide;
    std::string utf8;
};
SRWLOCK g_internLock = SRWLOCK_INIT;
std::unordered_map<std::string, InternedText> g_interned;

// The kept text of a key that is in neither map.
const InternedText& Intern(const char* english)
{
    AcquireSRWLockShared(&g_internLock);
    auto found = g_interned.find(english);
    bool known = found != g_interned.end();
    ReleaseSRWLockShared(&g_internLock);
    if (known) return found->second;

    InternedText text;
    WString wide = Utf8ToWide(english);
    if (wide.size() < kFallbackUnits) text.wide = std::move(wide);   // a key of more than 511 units gives the empty text
    text.utf8 = WideToUtf8(text.wide);
    AcquireSRWLockExclusive(&g_internLock);
    // Another thread may have kept the same key meanwhile; the first one stays.
    const InternedText& kept = g_interned.emplace(english, std::move(text)).first->second;
    ReleaseSRWLockExclusive(&g_internLock);
    return kept;
}

void RegisterTable(const TranslationTable& table)
{
    for (size_t i = 0; i < table.count; ++i) {
        const TranslationRow& row = table.rows[i];
        AddTranslation("en", row.key, row.en);
        AddTranslation("fr", row.key, row.fr);
    }
}

const WString* Lookup(const TranslationMap& map, const char* key)
{
    auto it = map.find(key);
    return it == map.end() ? nullptr : &it->second;
}

// The key of a text shown: the text as UTF-8; empty when it is empty or longer than a key can be.
std::string KeyOfText(const WCHAR* text)
{
    std::string key = WideToUtf8(text);
    return key.size() < static_cast<size_t>(kUtf8KeyBytes) ? key : std::string();
}

bool LocalizeMenuLevel(HMENU menu, int depth)
{
    if (!menu || depth > kMaxMenuDepth) return false;
    bool changed = false;
    int count = GetMenuItemCount(menu);
    for (int pos = 0; pos < count; ++pos) {
        WCHAR text[kMenuTextUnits] = {0};
        MENUITEMINFOW info = {};
        info.cbSize = sizeof info;
        info.fMask = MIIM_STRING | MIIM_SUBMENU;
        info.dwTypeData = nullptr;
        if (!GetMenuItemInfoW(menu, static_cast<UINT>(pos), TRUE, &info)) continue;
        bool fits = info.cch < static_cast<UINT>(kMenuTextUnits);
        if (fits && info.cch > 0) {
            info.dwTypeData = text;
            info.cch = kMenuTextUnits;
            if (!GetMenuItemInfoW(menu, static_cast<UINT>(pos), TRUE, &info)) continue;
            std::string key = KeyOfText(text);
            if (!key.empty()) {
                const WCHAR* translated = Translate(key.c_str());
                if (WString(translated) != text) {
                    MENUITEMINFOW set = {};
                    set.cbSize = sizeof set;
                    set.fMask = MIIM_STRING;
                    set.dwTypeData = const_cast<WCHAR*>(translated);
                    changed = SetMenuItemInfoW(menu, static_cast<UINT>(pos), TRUE, &set) != FALSE || changed;
                }
            }
        }
        if (info.hSubMenu) changed = LocalizeMenuLevel(info.hSubMenu, depth + 1) || changed;
    }
    return changed;
}

void LocalizeWindowText(HWND window)
{
    int length = GetWindowTextLengthW(window);
    if (length <= 0 || length >= kWindowTextUnits) return;
    WCHAR text[kWindowTextUnits] = {0};
    if (GetWindowTextW(window, text, kWindowTextUnits) <= 0) return;
    std::string key = KeyOfText(text);
    if (key.empty()) return;
    const WCHAR* translated = Translate(key.c_str());
    if (WString(translated) != text) SetWindowTextW(window, translated);
}

}  // namespace

void AddTranslation(const char* language, const char* key, const WCHAR* text)
{
    if (!language || !key || !text) return;
    bool french = strcmp(language, "fr") == 0;
    if (!french && strcmp(language, "en") != 0) return;
    (french ? g_translationsFr : g_translationsEn)[key] = text;
    (french ? g_utf8Fr : g_utf8En)[key] = WideToUtf8(text);
}

void RegisterTranslations()
{
    RegisterTable(MessageTranslations());
    RegisterTable(DialogTranslations());
    RegisterTable(MenuTranslations());
}

const char* DetectUiLanguage()
{
    return PRIMARYLANGID(GetUserDefaultUILanguage()) == LANG_FRENCH ? "fr" : "en";
}

void SetLanguage(const char* code)
{
    if (!code) return;
    g_uiFrench.store(strcmp(code, "fr") == 0);
    // The screen reader's own words follow the interface, not the system's language.
    ScreenReaderSetLanguage(MAKELANGID(g_uiFrench.load() ? LANG_FRENCH : LANG_ENGLISH, SUBLANG_DEFAULT));
}

const char* GetUiLanguage() { return g_uiFrench.load() ? "fr" : "en"; }

const WCHAR* Translate(const char* english)
{
    if (!english) return TEXT("");
    bool french = g_uiFrench.load();
    const TranslationMap& first = french ? g_translationsFr : g_translationsEn;
    const TranslationMap& other = french ? g_translationsEn : g_translationsFr;
    if (const WString* text = Lookup(first, english)) return text->c_str();
    if (const WString* text = Lookup(other, english)) return text->c_str();
    return Intern(english).wide.c_str();
}

const char* TranslateUtf8(const char* english)
{
    if (!english) return "";
    bool french = g_uiFrench.load();
    const auto& first = french ? g_utf8Fr : g_utf8En;
    const auto& other = french ? g_utf8En : g_utf8Fr;
    auto it = first.find(english);
    if (it != first.end()) return it->second.c_str();
    it = other.find(english);
    if (it != other.end()) return it->second.c_str();
    return Intern(english).utf8.c_str();
}

bool LocalizeMenu(HMENU menu) { return LocalizeMenuLevel(menu, 0); }

void LocalizeDialog(HWND dialog)
{
    if (!dialog) return;
    for (HWND child = GetWindow(dialog, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
        LocalizeWindowText(child);
    LocalizeWindowText(dialog);
}
