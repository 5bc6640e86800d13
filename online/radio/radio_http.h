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

// The start of a 2xx answer, on a worker while the window answers: the whole of an answer
// that begins as text does (a playlist), up to `maxBytes`; only its first block when it
// begins as media does (a stream is not read on). Empty when no 2xx answer came, and
// when the user gave the wait up with Escape, which sets `givenUp` (when given).
std::string HttpGetStart(const WString& url, size_t maxBytes, bool* givenUp = nullptr);
