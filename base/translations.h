// The program's tables of English and French texts, registered by
// RegisterTranslations in this order: messages, dialogs, menus and resources.
#pragma once
#include "base/text.h"
#include <cstddef>

struct TranslationRow {
    const char* key;     // the English source text, UTF-8
    const WCHAR* en;     // English display text
    const WCHAR* fr;     // French display text
};

struct TranslationTable {
    const TranslationRow* rows;
    size_t count;
};

TranslationTable MessageTranslations();
TranslationTable DialogTranslations();
TranslationTable MenuTranslations();
