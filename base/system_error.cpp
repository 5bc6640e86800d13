// The words for a Win32 error code, from the system's message table.
#include "base/system_error.h"

// FormatMessageW with ALLOCATE_BUFFER stores the address of a buffer it allocates into `buffer`,
// hence the cast of &buffer and the LocalFree that follows.
WString SystemErrorText(DWORD code)
{
    WCHAR* buffer = nullptr;
    DWORD n = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                             nullptr, code, 0, reinterpret_cast<WCHAR*>(&buffer), 0, nullptr);
    WString text = n && buffer ? WString(buffer, n) : WString();
    if (buffer) LocalFree(buffer);
    // System texts end in ".\r\n"; trailing breaks, blanks and full stops go, so "Access is
    // denied.\r\n" becomes "Access is denied".
    while (!text.empty() && (text.back() == '\r' || text.back() == '\n' || text.back() == ' ' || text.back() == '.'))
        text.pop_back();
    return text.empty() ? WStrPrintf("error %lu", static_cast<unsigned long>(code)) : text;
}
