// Translation lookup: English source texts to the interface language.
#pragma once
#include "app/text.h"

void RegisterTranslations();
const WCHAR* Translate(const char* english);
const char* TranslateUtf8(const char* english);
void LocalizeMenu(HMENU menu);
void LocalizeDialog(HWND dialog);
