// ./run as a user starts it on a machine with everything installed and built: on a new
// wine prefix it says that it makes the prefix, that the prefix is ready and that the
// player starts, and none of wine's own lines reach the terminal; a second start on the
// same prefix says nothing of a prefix.
#include "gtest_win.h"
#include "native_process.h"
#include "read_file.h"
#include "source_path.h"

namespace {

// Runs ./run with a prefix of its own (made anew when `fresh`), under the session's
// display, until the player's window is up; ends the prefix's wine server, which ends
// the player, and gives what ./run printed (standard output and error together).
const char kStart[] = R"SH(
set -u
top=$1; dir=$2; fresh=$3
export WINEPREFIX=$dir/prefix
[ "$fresh" = 1 ] && rm -rf "$WINEPREFIX"
"$top/run" >"$dir/out.txt" 2>&1 </dev/null &
run=$!
# Its build waits while another build of the folder (./test's benchmarks) goes on.
for _ in $(seq 3000); do
  xdotool search --onlyvisible --name '^Quorvelline$' >/dev/null 2>&1 && break
  kill -0 $run 2>/dev/null || break
  sleep 0.2
done
wineserver -k 2>/dev/null
wait $run
exit 0
)SH";

// The wine server's folder for the prefix, which stays after the server ends.
const char kCleanUp[] = R"SH(
dir=$1
server=$(stat -c 'server-%D-%i' "$dir/prefix" | awk -F- '{printf "server-%s-%x", $2, $3}')
for d in /tmp/wine-*/"$server"; do
  [ -d "$d" ] || continue
  rm -rf "$d"
  rmdir "$(dirname "$d")" 2>/dev/null
done
rm -rf "$dir"
)SH";

// Wine's own lines: its loader's and its debug channels'.
bool IsWines(const std::string& line)
{
    if (line.rfind("wine", 0) == 0 || line.find("c0000135") != std::string::npos) return true;
    for (const char* channel : {":err:", ":fixme:", ":warn:"})
        if (line.find(channel) != std::string::npos) return true;
    return false;
}

bool Has(const std::vector<std::string>& lines, const std::string& line)
{
    for (const std::string& l : lines)
        if (l == line) return true;
    return false;
}

}  // namespace

TEST(RunScript, AFirstStartSaysItsStepsAndNoneOfWinesLines)
{
    char pattern[] = "/tmp/quorvelline-run-test.XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    std::string dir = pattern, top = TestsPath("..");
    for (int fresh : {1, 0}) {
        ASSERT_EQ(RunNative({"bash", "-c", kStart, "start", top, dir, std::to_string(fresh)}), 0);
        std::string out = ReadAll(dir + "/out.txt");
        std::vector<std::string> lines = SplitLines(out);
        std::string prefix = dir + "/prefix";
        EXPECT_EQ(Has(lines, "First start: making the wine prefix " + prefix + ", which takes a minute or two."),
                  fresh == 1)
            << out;
        EXPECT_EQ(Has(lines, "The wine prefix is ready."), fresh == 1) << out;
        EXPECT_TRUE(Has(lines, "Starting Quorvelline; its window opens.")) << out;
        for (const std::string& line : lines) EXPECT_FALSE(IsWines(line)) << line;
    }
    RunNative({"bash", "-c", kCleanUp, "clean", dir});
}
