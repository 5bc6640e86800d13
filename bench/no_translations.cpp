// Empty translation tables for the start-up benchmark's second build of the program:
// linked before the core library, they stand in for the program's own tables.
#include "base/translations.h"

TranslationTable MessageTranslations() { return {nullptr, 0}; }
TranslationTable DialogTranslations() { return {nullptr, 0}; }
TranslationTable MenuTranslations() { return {nullptr, 0}; }
