// The words for the error codes of the HTTP client (WinHTTP's 12xxx codes and the
// client's own in that numbering), where no loaded module's message table has them.
#pragma once
#include <cstdint>

// The English words for `code`, without a final full stop; null for a code not listed.
const char* HttpErrorWords(uint32_t code);
