// The radio code's one blocking HTTP GET over WinINet, and the test for the URLs it
// and the player accept from answers and files (http and https only).
#pragma once
#include "app/text.h"

// Whether the text begins with "http://" or "https://" (letter case ignored) and has
// something after the scheme.
bool IsHttpUrl(const WString& url);

struct HttpLimits {
    DWORD connectTimeoutMs = 10000;
    DWORD receiveTimeoutMs = 15000;   // for each read
    DWORD totalTimeoutMs = 30000;     // for the whole answer
    size_t maxBodyBytes = 8 * 1024 * 1024;
};

// The body of a 2xx answer decoded from UTF-8 (invalid sequences become U+FFFD);
// empty for a URL that is not http or https, a failed connection, a time-out, any
// other status, and a body larger than the limit. `extraHeaders` (or null) follows
// "Accept: */*\r\n".
WString HttpGetText(const WString& url, const WCHAR* extraHeaders = nullptr);
WString HttpGetTextLimited(const WString& url, const WCHAR* extraHeaders, const HttpLimits& limits);
