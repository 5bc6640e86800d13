// The radio code's one blocking HTTP GET, and the test for the URLs it and the player
// accept from answers and files (http and https only), from the shared client.
#pragma once
#include "online/http_client.h"

// The body of a 2xx answer decoded from UTF-8 (invalid sequences become U+FFFD);
// empty for a URL that is not http or https, a failed connection, a time-out, any
// other status, and a body larger than the limit. `extraHeaders` (or null) follows
// "Accept: */*\r\n".
WString HttpGetText(const WString& url, const WCHAR* extraHeaders = nullptr);
WString HttpGetTextLimited(const WString& url, const WCHAR* extraHeaders, const HttpLimits& limits);
