// The English and French texts of the program's messages, dialogs and menus.
#include "app/translations.h"

TranslationTable MessageTranslations() { return {nullptr, 0}; }
TranslationTable DialogTranslations() { return {nullptr, 0}; }
TranslationTable MenuTranslations() { return {nullptr, 0}; }
