// Reading an answered WinHTTP request's headers.
#include "online/winhttp_headers.h"
#include <winhttp.h>
#include <vector>

// Reads an answered WinHTTP request's headers. A text header is first asked for with no buffer, to
// learn its size in bytes. It is refused unless that call reports a short buffer and gives a size
// from 1 to 16384 bytes, then read into a buffer one character longer.
bool QueryHeaderText(void* request, DWORD info, WString& value)
{
    DWORD size = 0;
    WinHttpQueryHeaders(request, info, WINHTTP_HEADER_NAME_BY_INDEX, nullptr, &size, WINHTTP_NO_HEADER_INDEX);
    if (GetLastError() != ERROR_INSUFFICIENT_BUFFER || size == 0 || size > 16384) return false;
    std::vector<WCHAR> buffer(size / sizeof(WCHAR) + 1, 0);
    if (!WinHttpQueryHeaders(request, info, WINHTTP_HEADER_NAME_BY_INDEX, buffer.data(), &size, WINHTTP_NO_HEADER_INDEX))
        return false;
    value.assign(buffer.data(), size / sizeof(WCHAR));
    return true;
}

// The code comes back as a number through WINHTTP_QUERY_FLAG_NUMBER, written straight into
// `status`.
bool QueryStatusCode(void* request, DWORD& status)
{
    DWORD size = sizeof status;
    return WinHttpQueryHeaders(request, WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER,
                               WINHTTP_HEADER_NAME_BY_INDEX, &status, &size, WINHTTP_NO_HEADER_INDEX);
}
