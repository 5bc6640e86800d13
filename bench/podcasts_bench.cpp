// Podcasts: a 5,000-item, 5 MB feed read by the program's parser (UTF-8 decoding plus
// ParsePodcastFeed) against Python's ElementTree on the same file, as a whole process
// (`python3 -c 'import xml.etree.ElementTree as E,sys; E.parse(sys.argv[1])'`) and
// E.parse alone; then three parallel 50 MB downloads from a local server by the
// download manager's transfer against curl fetching the same three in parallel.
// Each figure is the median of interleaved rounds. Argument: an empty Unix folder.
// Run: bench/podcasts.sh.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>
#include <time.h>
#include "online/download_transfer.h"
#include "online/podcasts/podcast_feed.h"
#include "tests/radio_server.h"
#include "bench/run_times.h"

namespace {

using bench::MonotonicNow;
using bench::UpperMedian;

std::string Feed()
{
    std::string feed = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<rss version=\"2.0\" "
                       "xmlns:podcast=\"https://podcastindex.org/namespace/1.0\"><channel><title>Bench &amp; Cast</title>\n";
    std::string notes;
    // The notes are built once and reused, so every item's CDATA description holds the same 14
    // sentences with an escaped ampersand that the parser must leave as it is inside CDATA.
    for (int i = 0; i < 14; ++i) notes += "Show notes with a sentence of ordinary length &amp; a link. ";
    // Each item carries its number n in the title, guid, enclosure URL and chapters URL, so no two
    // items are alike; the title also holds a numeric character reference the parser has to
    // decode.
    for (int i = 0; i < 5000; ++i) {
        std::string n = std::to_string(i);
        feed += "<item><title>Episode " + n + ": a title &#8217;s words</title><description><![CDATA[<p>" + notes +
                "</p>]]></description><pubDate>Mon, 01 Jan 2024 00:00:00 GMT</pubDate><guid>id-" + n +
                "</guid><enclosure url=\"https://media.example.org/ep" + n +
                ".mp3?src=feed\" length=\"12345678\" type=\"audio/mpeg\"/><podcast:chapters url=\"https://media.example.org/ch" +
                n + ".json\" type=\"application/json+chapters\"/></item>\n";
    }
    return feed + "</channel></rss>\n";
}

// Shared between main and one worker thread: url and path are set before the thread starts, and ok
// is written by the thread and read only after WaitForMultipleObjects has returned.
struct Job {
    WString url, path;
    bool ok = false;
};

DWORD WINAPI RunJob(LPVOID p)
{
    Job* job = static_cast<Job*>(p);
    // Each job has its own cancel flag, which nothing sets, so the transfer runs to its end or its
    // failure.
    std::atomic<bool> cancel(false);
    job->ok = TransferToFile(job->url, job->path, cancel);
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        fprintf(stderr, "usage: podcasts_bench FOLDER\n");
        return 2;
    }
    std::string dir = argv[1];
    // The same string is written to the file for Python and decoded from memory for the program,
    // so the program's figure has no file read in it.
    std::string feed = Feed(), path = dir + "/feed.xml", timing = dir + "/python_time.txt";
    FILE* out = fopen(path.c_str(), "wb");
    fwrite(feed.data(), 1, feed.size(), out);
    fclose(out);
    std::vector<double> ours, pyProcess, pyParse;
    // Seven rounds interleave the three measurements so that a change in machine load touches each
    // alike; UpperMedian of seven sorted values is the fourth (index 3).
    for (int round = 0; round < 7; ++round) {
        double t0 = MonotonicNow();
        WString text = Utf8ToWide(feed);
        WString title;
        std::vector<PodcastEpisode> episodes;
        ParsePodcastFeed(text, title, episodes, nullptr);
        ours.push_back(MonotonicNow() - t0);
        if (episodes.size() != 5000) fprintf(stderr, "read %zu episodes\n", episodes.size());
        t0 = MonotonicNow();
        // This figure includes the interpreter's start-up and import as well as the parse.
        RunNative({"python3", "-c", "import xml.etree.ElementTree as E,sys; E.parse(sys.argv[1])", path});
        pyProcess.push_back(MonotonicNow() - t0);
        // The second run times E.parse alone with perf_counter and writes the seconds as text to
        // the timing file, which atof reads back on the next line.
        RunNative({"python3", "-c",
                   "import xml.etree.ElementTree as E,sys,time\nt=time.perf_counter()\nE.parse(sys.argv[1])\n"
                   "open(sys.argv[2],'w').write(repr(time.perf_counter()-t))",
                   path, timing});
        pyParse.push_back(atof(ReadAll(timing).c_str()));
    }
    printf("feed: %zu bytes, 5000 items\n", feed.size());
    printf("  program parser          %8.1f ms\n", UpperMedian(ours) * 1e3);
    printf("  python3 ElementTree     %8.1f ms (process)  %8.1f ms (E.parse alone)\n", UpperMedian(pyProcess) * 1e3,
           UpperMedian(pyParse) * 1e3);

    RadioServer server;
    if (!server.Running()) {
        fprintf(stderr, "no server\n");
        return 1;
    }
    // 52,428,800 bytes per download; the rates divide by 1e6, so three downloads in 2 s give
    // 157,286,400 / 2 / 1e6 ≈ 78.6 MB/s.
    const size_t kSize = 50u * 1024 * 1024;
    WCHAR temp[MAX_PATH];
    // GetTempPathW returns the length it wrote, which bounds the WString taken from the buffer.
    WString winDir(temp, GetTempPathW(MAX_PATH, temp));
    std::vector<double> oursMBs, curlMBs;
    for (int round = 0; round < 3; ++round) {
        Job jobs[3];
        HANDLE threads[3];
        double t0 = MonotonicNow();
        for (int i = 0; i < 3; ++i) {
            // The number round*3+i gives each request of the three rounds its own path, o0 to o8
            // here and c0 to c8 for curl.
            jobs[i].url = Utf8ToWide(server.Url("/bytes/o" + std::to_string(round * 3 + i) + "?size=" + std::to_string(kSize)));
            jobs[i].path = winDir + Utf8ToWide("qv_bench_" + std::to_string(i) + ".bin");
            DeleteFileW(jobs[i].path.c_str());
            threads[i] = CreateThread(nullptr, 0, RunJob, &jobs[i], 0, nullptr);
        }
        // The time runs from the first thread's creation to the last one's end; a failed transfer
        // is only reported below, and its round still counts.
        WaitForMultipleObjects(3, threads, TRUE, INFINITE);
        double seconds = MonotonicNow() - t0;
        for (int i = 0; i < 3; ++i) {
            CloseHandle(threads[i]);
            if (!jobs[i].ok) fprintf(stderr, "transfer %d failed\n", i);
            DeleteFileW(jobs[i].path.c_str());
        }
        oursMBs.push_back(3.0 * kSize / seconds / 1e6);
        std::string command;
        // Each curl runs in the background, the shell waits for all three, then removes the files,
        // so the curl figure also holds the shell's start and the removal.
        for (int i = 0; i < 3; ++i)
            command += "curl -s -o " + dir + "/c" + std::to_string(i) + " '" +
                       server.Url("/bytes/c" + std::to_string(round * 3 + i) + "?size=" + std::to_string(kSize)) + "' & ";
        command += "wait; rm -f " + dir + "/c0 " + dir + "/c1 " + dir + "/c2";
        t0 = MonotonicNow();
        RunNative({"sh", "-c", command});
        curlMBs.push_back(3.0 * kSize / (MonotonicNow() - t0) / 1e6);
    }
    printf("three parallel 50 MB downloads from a local server:\n");
    printf("  download manager transfer %8.1f MB/s\n", UpperMedian(oursMBs));
    // A ratio above 1 means the program's transfer was faster than curl.
    printf("  curl (three in parallel)  %8.1f MB/s   ratio %.2f\n", UpperMedian(curlMBs), UpperMedian(oursMBs) / UpperMedian(curlMBs));
    return 0;
}
