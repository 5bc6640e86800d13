// Downloading a 100 MB release asset from a local server with its SHA-256 checked, as
// the update download does it (UpdateHttpDownload, then the digest compared), against
// `curl -o` of the same asset followed by `sha256sum`, in interleaved rounds; each
// figure is the median. Run: bench/update_download.sh.
#define NOMINMAX
#include <algorithm>
#include <functional>
#include <cstdio>
#include <string>
#include <vector>
#include <time.h>
#include "tests/radio_server.h"
#include "tests/update_fixtures.h"
#include "updates/update_http.h"
#include "bench/noise_bytes.h"
#include "bench/run_times.h"

namespace {

using bench::MonotonicNow;
using bench::UpperMedian;

// Rounds run the two tools in turn, so both meet the same machine load, and only the median of
// each list is reported.
const int kRounds = 5;
// 100 MiB, so the MB/s figures below, 100 divided by seconds, are in 1,048,576-byte megabytes.
const size_t kBytes = 100u * 1024 * 1024;

}  // namespace

int main()
{
    RadioServer server;
    if (!server.Running()) {
        fprintf(stderr, "the local server did not start\n");
        return 1;
    }
    std::string bytes = bench::NoiseBytes(kBytes);
    // The digest is taken before the bytes are handed to the server, and each round's download is
    // compared against it.
    std::string digest = Sha256Of(bytes);
    server.Route("/asset.zip", bytes);
    // clear keeps the capacity, so shrink_to_fit is also asked for, to give back this 100 MB copy
    // before timing begins.
    bytes.clear();
    bytes.shrink_to_fit();
    SetEnvironmentVariableW(TEXT("QUORVELLINE_ENDPOINT_GITHUB_WEB"), Utf8ToWide(server.Base()).c_str());

    // mkdtemp rewrites the XXXXXX in place, which is why the template is a writable array.
    char folder[] = "/tmp/qupdate-bench-XXXXXX";
    if (!mkdtemp(folder)) return 1;
    std::string unixTarget = std::string(folder) + "/curl.zip";
    WCHAR temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    WString target = WString(temp) + TEXT("qupdate-bench.zip");
    std::string url = server.Url("/asset.zip");

    std::vector<double> ours, reference;
    for (int round = 0; round < kRounds; ++round) {
        // The program's time includes building the request, the download with its digest, and the
        // comparison, as the update path does them.
        double t0 = MonotonicNow();
        UpdateHttpRequest request;
        request.url = Utf8ToWide(url);
        std::string got;
        DownloadOutcome outcome = UpdateHttpDownload(request, target, nullptr, got);
        // A failed round is still timed and counted in the median; it is only reported.
        bool ok = outcome == DownloadOutcome::Saved && got == digest;
        ours.push_back(MonotonicNow() - t0);
        if (!ok) fprintf(stderr, "round %d: the program's download failed\n", round);
        DeleteFileW(target.c_str());

        t0 = MonotonicNow();
        // --noproxy '*' keeps curl on the local server, and && runs sha256sum only after a
        // successful download.
        RunNative({"sh", "-c", "curl -s --noproxy '*' -o " + unixTarget + " " + url + " && sha256sum " + unixTarget + " >/dev/null"});
        reference.push_back(MonotonicNow() - t0);
        remove(unixTarget.c_str());
    }
    RunNative({"rm", "-rf", folder});
    double mine = UpperMedian(ours), theirs = UpperMedian(reference);
    printf("100 MB asset, median of %d rounds\n", kRounds);
    printf("program (download + SHA-256):  %7.2f s  %7.1f MB/s\n", mine, 100.0 / mine);
    printf("curl -o + sha256sum:           %7.2f s  %7.1f MB/s\n", theirs, 100.0 / theirs);
    // Above 1 the program is faster: curl at 1.00 s and the program at 1.25 s gives 0.80, the
    // goal's edge.
    printf("speed ratio (goal >= 0.8):     %7.2f\n", theirs / mine);
    return 0;
}
