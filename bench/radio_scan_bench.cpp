// Reading a 100-station radio-browser answer and a 5 MB answer with the program's
// scanners (UTF-8 decoding plus ReadRadioBrowserStations, as a search does after its
// request) against Python's json module on the same files, in interleaved rounds, each
// figure the median: `python3 -c 'import json,sys; json.load(sys.stdin)'` as a whole
// process, and json.load alone timed inside Python (the like-for-like figure).
// Argument: an empty Unix folder for the fixtures. Run: bench/radio_scan.sh.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>
#include <time.h>
#include "online/radio/radio_search.h"
#include "tests/native_process.h"
#include "bench/run_times.h"

namespace {

using bench::MonotonicNow;
using bench::UpperMedian;

// Eleven rounds make UpperMedian the true median, the sixth sorted value (index 5).
const int kRounds = 11;

std::string Station(int i)
{
    char buf[1024];
    snprintf(buf, sizeof buf,
             "{\"changeuuid\":\"9a1b%04d-0601-11e8-ae97-52543be04c81\",\"stationuuid\":\"96%06d-0601-11e8-ae97-52543be04c81\","
             "\"serveruuid\":null,\"name\":\"Station number %d \\u00e9t\\u00e9 Radio\",\"url\":\"http://stream%d.example.org:8000/live\","
             "\"url_resolved\":\"http://stream%d.example.org:8000/live.mp3\",\"homepage\":\"https://radio%d.example.org/\","
             "\"favicon\":\"https://radio%d.example.org/favicon.png\",\"tags\":\"jazz,smooth jazz,lounge\",\"country\":\"France\","
             "\"countrycode\":\"FR\",\"iso_3166_2\":null,\"state\":\"\",\"language\":\"french\",\"languagecodes\":\"fr\","
             "\"votes\":%d,\"lastchangetime\":\"2024-01-01 10:00:00\",\"codec\":\"MP3\",\"bitrate\":128,\"hls\":0,"
             "\"lastcheckok\":1,\"clickcount\":%d,\"clicktrend\":-1,\"ssl_error\":0,\"geo_lat\":48.85,\"geo_long\":2.35,"
             "\"has_extended_info\":false}",
             i, i, i, i, i, i, i, i * 3, i * 7);
    return buf;
}

std::string Answer(size_t minBytes, int& stations)
{
    std::string out = "[";
    // Objects are added while the text is shorter than minBytes or fewer than 100 are written;
    // with minBytes 5 MB this stops at the first object that brings the array to 5,242,880 bytes
    // or more.
    for (stations = 0; out.size() < minBytes || stations < 100; ++stations) {
        // A comma before every object but the first keeps the array valid JSON.
        if (stations) out += ",";
        out += Station(stations);
        if (minBytes == 0 && stations == 99) {
            // The break skips the loop's own increment, so this one keeps stations equal to the
            // objects written: 100.
            ++stations;
            break;
        }
    }
    return out + "]";
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        fprintf(stderr, "usage: radio_scan_bench FOLDER\n");
        return 2;
    }
    std::string dir = argv[1];
    struct Fixture {
        const char* label;
        std::string path, bytes;
        int stations = 0;
        std::vector<double> ours, pythonProcess, pythonLoad;
    } fixtures[2] = {{"100 stations"}, {"5 MB"}};
    fixtures[0].bytes = Answer(0, fixtures[0].stations);
    fixtures[1].bytes = Answer(5 * 1024 * 1024, fixtures[1].stations);
    for (Fixture& f : fixtures) {
        // Only the 100-station answer has exactly 100 stations, so the count picks the file name.
        f.path = dir + "/" + (f.stations == 100 ? "stations100.json" : "stations5mb.json");
        FILE* out = fopen(f.path.c_str(), "wb");
        fwrite(f.bytes.data(), 1, f.bytes.size(), out);
        fclose(out);
    }
    std::string timing = dir + "/python_time.txt";
    for (int round = 0; round < kRounds; ++round) {
        for (Fixture& f : fixtures) {
            double t0 = MonotonicNow();
            std::vector<RadioSearchResult> results;
            // The UTF-8 decoding is inside the timed span, as a search does it after its request.
            WString body = Utf8ToWide(f.bytes);
            ReadRadioBrowserStations(body, results);
            f.ours.push_back(MonotonicNow() - t0);
            // A wrong count is printed, but the round's time is still kept.
            if (static_cast<int>(results.size()) != f.stations) fprintf(stderr, "read %zu of %d\n", results.size(), f.stations);

            t0 = MonotonicNow();
            // The shell's redirection feeds the file on stdin; this figure includes the shell and
            // the interpreter's start-up.
            RunNative({"sh", "-c", "python3 -c 'import json,sys; json.load(sys.stdin)' < " + f.path});
            f.pythonProcess.push_back(MonotonicNow() - t0);

            // The file is opened before the timer starts, so only json.load is timed, and the
            // seconds go to the timing file for atof to read back.
            RunNative({"python3", "-c",
                       "import json,sys,time\nb=open(sys.argv[1],'rb')\nt=time.perf_counter()\njson.load(b)\n"
                       "open(sys.argv[2],'w').write(repr(time.perf_counter()-t))",
                       f.path, timing});
            f.pythonLoad.push_back(atof(ReadAll(timing).c_str()));
        }
    }
    // The header's widths line up with the row format below, where each "ms" suffix takes the
    // place of two columns of the number's width.
    printf("%-14s %10s %10s %22s %18s\n", "answer", "bytes", "program", "python3 json (process)", "json.load alone");
    for (Fixture& f : fixtures)
        printf("%-14s %10zu %8.2f ms %19.2f ms %15.2f ms\n", f.label, f.bytes.size(), UpperMedian(f.ours) * 1e3,
               UpperMedian(f.pythonProcess) * 1e3, UpperMedian(f.pythonLoad) * 1e3);
    return 0;
}
