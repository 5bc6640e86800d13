// The radio HTTP GET: the shared client with its time-outs and bound, 2xx answers only.
#include "online/radio/radio_http.h"

WString HttpGetText(const WString& url, const WCHAR* extraHeaders)
{
    return HttpGetTextLimited(url, extraHeaders, HttpLimits());
}

WString HttpGetTextLimited(const WString& url, const WCHAR* extraHeaders, const HttpLimits& limits)
{
    HttpBody body;
    if (!HttpGetBody(url, extraHeaders, WString(), WString(), limits, body)) return WString();
    if (body.status < 200 || body.status > 299) return WString();
    return DecodeUtf8Bytes(body.bytes);
}
