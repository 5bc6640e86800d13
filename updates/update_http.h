// The updates' HTTP client over WinHTTP: a text GET and a file download, both accepting
// only a 200 answer, following redirects themselves (query kept, each one counted), and
// only over https (plain http only to this machine while a GitHub endpoint points at it).
#pragma once
#include "base/text.h"
#include <stdint.h>
#include <functional>

// Whether the updates may fetch this URL: https with a host, or http to 127.0.0.1,
// localhost or [::1] while the GITHUB_API or GITHUB_WEB endpoint is overridden with
// such a loopback http base (the tests' local servers).
bool IsPermittedUpdateUrl(const WString& url);

// Called after every block written: bytes so far and the announced size (0 when the
// server sent none). Returning false stops the download.
using DownloadProgressFn = std::function<bool(uint64_t done, uint64_t total)>;

// The largest file a download keeps when nothing smaller is known: more than any
// release of the program or of yt-dlp, far less than a disk an answer without end fills.
const uint64_t kMaxDownloadBytes = 512ull * 1024 * 1024;

// The bound of a download of an asset the release says is `announcedSize` bytes (0 when
// it does not say): that size, never more than kMaxDownloadBytes.
uint64_t DownloadLimitFor(unsigned long long announcedSize);

struct UpdateHttpRequest {
    WString url;
    const WCHAR* headers = nullptr;   // extra request headers, CR LF separated, or null
    int redirectsLeft = 5;            // redirects that may still be followed
    DWORD receiveTimeoutMs = 30000;   // for the answer to come and for each read
    DWORD textTimeoutMs = 60000;      // for the whole of a text answer (not a download)
    uint64_t downloadLimit = kMaxDownloadBytes;   // the most bytes a download may bring
    DWORD* answeredStatus = nullptr;  // when set: the last answer's HTTP status (0: none came)
};

// The body of a 200 answer, at most maxBytes; false for any other answer, a refused URL,
// a failed connection, too many redirects, a larger body, one shorter than its announced
// length, or one that takes longer than textTimeoutMs.
bool UpdateHttpGetText(const UpdateHttpRequest& request, size_t maxBytes, std::string& body);

enum class DownloadOutcome { Saved, Failed, Cancelled };
// Saves the body of a 200 answer as `path` (created or truncated only once the answer
// is known to be a 200) and gives the SHA-256 of the bytes written. Every outcome but
// Saved leaves no file at `path`; an empty body counts as failed, and so does one that
// announces or brings more than request.downloadLimit (its transfer ended there).
DownloadOutcome UpdateHttpDownload(const UpdateHttpRequest& request, const WString& path,
                                   const DownloadProgressFn& progress, std::string& sha256Hex);
