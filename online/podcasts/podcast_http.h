// The podcast GET over the shared client, the record of how far a request got, and
// the failure report built from it.
#pragma once
#include "base/text.h"
#include <cstdint>

struct FeedFetchDiagnostics {
    uint32_t httpStatus = 0;       // 0 when no answer arrived
    uint32_t networkError = 0;     // the failed step's error code, 0 when none
    WString errorText;             // text for networkError, or the client's own message
    uint64_t bytesReceived = 0;
    int32_t itemTagCount = 0;      // "<item" tags the feed scan met
    int32_t episodesExtracted = 0; // episodes with a title and an audio URL
    WString preview;               // the first 400 bytes of the body
};

// The body of any answer as text (DecodeFeedBytes: its declared encoding, else UTF-8,
// else Windows-1252); empty when nothing came. Only
// "http://" and "https://" (in lower case) are fetched; an explicit port is used.
// Bodies past 32 MB or two minutes are refused.
WString HttpGet(const WString& url, FeedFetchDiagnostics* diagnostics);
// The same with the user name and password given to the server (both empty: HttpGet).
WString HttpGetWithAuth(const WString& url, const WString& userName, const WString& password,
                        FeedFetchDiagnostics* diagnostics);
// Readable text for a Win32 or WinINet error code, without a final full stop.
WString FormatInternetError(uint32_t code);
// The multi-line report (CR LF) in fixed English labels.
WString BuildFeedFailureReport(const WString& feedUrl, const FeedFetchDiagnostics& diagnostics);
