// Translation lookup: English source texts to the interface language ("en" or
// "fr"), and menus and dialogs translated in place.
#pragma once
#include "base/text.h"
#include <string>
#include <unordered_map>

// English source text (UTF-8, matched exactly) -> display text.
using TranslationMap = std::unordered_map<std::string, WString>;

// Sets the key's text in the English ("en") or French ("fr") map; a later call for
// the same key and language wins. Null arguments and other languages are ignored.
void AddTranslation(const char* language, const char* key, const WCHAR* text);
// Fills both maps from the program's tables; called once at start-up.
void RegisterTranslations();

// "fr" when the user's interface language is French, else "en".
const char* DetectUiLanguage();
// "fr" selects French; any other value English; null changes nothing.
void SetLanguage(const char* code);
const char* GetUiLanguage();   // "en" or "fr"

// The display text of a key in the current language, else in the other one, else
// the key itself (empty when the key does not fit 511 UTF-16 units). Never null; a
// null key gives "". Every result stays valid until exit, from any thread.
const WCHAR* Translate(const char* english);
// The same text in UTF-8; empty when it would be empty or cannot be converted.
// Valid until exit.
const char* TranslateUtf8(const char* english);

// Translates the item texts of a menu and all its submenus in place; true when any
// text changed (a menu bar then needs redrawing).
bool LocalizeMenu(HMENU menu);
// Translates the texts of a dialog's direct children and its caption in place.
void LocalizeDialog(HWND dialog);
