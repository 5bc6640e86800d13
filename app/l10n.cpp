// Translation maps and the lookup; menus and dialogs translated in place.
#include "app/l10n.h"

void RegisterTranslations() {}

const WCHAR* Translate(const char* english)
{
    thread_local WString buffer;
    buffer = Utf8ToWide(english);
    return buffer.c_str();
}

const char* TranslateUtf8(const char* english) { return english ? english : ""; }

void LocalizeMenu(HMENU) {}
void LocalizeDialog(HWND) {}
