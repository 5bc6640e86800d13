// An episode of 100 MB downloaded from a local server into a file, as the download
// manager's transfer does it (TransferToFile, over the client's own plain-http
// connection), beside the same transfer read through WinHTTP as it was before that
// connection (the library's reads into the same file) and the floor, `curl -o` of the
// same URL; once with the length announced, once in chunks of 16 KB. Interleaved rounds,
// each figure the median. Run: bench/episode_transfer.sh.
#define NOMINMAX
#include "bench/noise_bytes.h"
#include "bench/run_times.h"
#include "tests/fault_server.h"
#include "online/download_transfer.h"
#include <winhttp.h>
#include <atomic>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

using bench::MonotonicNow;
using bench::Median;

const int kRounds = 5;
const size_t kBytes = 100u * 1024 * 1024;

// The transfer as the client made it before: WinHTTP's reads of what has arrived, written
// to the file. True when every byte came.
bool LibraryTransfer(const std::string& host, int port, const std::string& path, const WString& target,
                     size_t expected)
{
    HINTERNET session = WinHttpOpen(TEXT("Quorvelline/1.0"), WINHTTP_ACCESS_TYPE_NO_PROXY, WINHTTP_NO_PROXY_NAME,
                                    WINHTTP_NO_PROXY_BYPASS, 0);
    HINTERNET connection = session ? WinHttpConnect(session, Utf8ToWide(host).c_str(), port, 0) : nullptr;
    HINTERNET request = connection ? WinHttpOpenRequest(connection, TEXT("GET"), Utf8ToWide(path).c_str(), nullptr,
                                                        WINHTTP_NO_REFERER, WINHTTP_DEFAULT_ACCEPT_TYPES,
                                                        WINHTTP_FLAG_REFRESH)
                                   : nullptr;
    size_t total = 0;
    if (request && WinHttpSendRequest(request, WINHTTP_NO_ADDITIONAL_HEADERS, 0, WINHTTP_NO_REQUEST_DATA, 0, 0, 0) &&
        WinHttpReceiveResponse(request, nullptr)) {
        HANDLE file = CreateFileW(target.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        std::unique_ptr<char[]> buffer(new char[256 * 1024]);
        for (;;) {
            DWORD available = 0, got = 0, put = 0;
            if (!WinHttpQueryDataAvailable(request, &available) || available == 0) break;
            if (available > 256 * 1024) available = 256 * 1024;
            if (!WinHttpReadData(request, buffer.get(), available, &got) || got == 0) break;
            WriteFile(file, buffer.get(), got, &put, nullptr);
            total += got;
        }
        CloseHandle(file);
    }
    for (HINTERNET h : {request, connection, session})
        if (h) WinHttpCloseHandle(h);
    return total == expected;
}

}  // namespace

int main()
{
    FaultServer server;
    if (!server.Running()) {
        fprintf(stderr, "the local server did not start\n");
        return 1;
    }
    server.Put("episode.mp3", bench::NoiseBytes(kBytes));
    std::string base = server.Base();
    int port = atoi(base.c_str() + base.rfind(':') + 1);
    char folder[] = "/tmp/qtransfer-bench-XXXXXX";
    if (!mkdtemp(folder)) return 1;
    std::string unixTarget = std::string(folder) + "/curl.mp3";
    WCHAR temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    WString target = WString(temp) + TEXT("qtransfer-bench.mp3");
    const struct {
        const char* name;
        const char* path;
    } forms[] = {{"length announced", "/ok/episode.mp3"}, {"in chunks of 16 KB", "/chunked/episode.mp3?size=16384"}};
    printf("100 MB episode from a local server, median of %d rounds, s (MB/s)\n", kRounds);
    for (const auto& form : forms) {
        std::vector<double> ours, library, floor;
        std::string url = base + form.path;
        for (int round = 0; round < kRounds; ++round) {
            std::atomic<bool> cancel(false);
            double t0 = MonotonicNow();
            bool ok = TransferToFile(Utf8ToWide(url), target, cancel);
            ours.push_back(MonotonicNow() - t0);
            if (!ok) fprintf(stderr, "%s, round %d: the program's transfer failed\n", form.name, round);
            DeleteFileW(target.c_str());

            t0 = MonotonicNow();
            ok = LibraryTransfer("127.0.0.1", port, form.path, target, kBytes);
            library.push_back(MonotonicNow() - t0);
            if (!ok) fprintf(stderr, "%s, round %d: the library's transfer failed\n", form.name, round);
            DeleteFileW(target.c_str());

            t0 = MonotonicNow();
            RunNative({"curl", "-s", "--noproxy", "*", "-o", unixTarget, url});
            floor.push_back(MonotonicNow() - t0);
            remove(unixTarget.c_str());
        }
        double a = Median(ours), b = Median(library), c = Median(floor);
        printf("%s:\n", form.name);
        printf("  program (own connection):  %6.2f (%6.1f)\n", a, 100.0 / a);
        printf("  through WinHTTP, as before: %6.2f (%6.1f)\n", b, 100.0 / b);
        printf("  curl -o (floor):           %6.2f (%6.1f)\n", c, 100.0 / c);
    }
    RunNative({"rm", "-rf", folder});
    return 0;
}
