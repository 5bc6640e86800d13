// The yt-dlp bridge (lib/yt-dlp.exe) run as the player runs it: arguments with blanks,
// quotes, backslashes and non-ASCII reach the native program unchanged, and Windows paths
// in the options that take one (and bare ones) as Unix paths; large output, standard
// error and the exit code come back. The runner reads a child that keeps writing to its
// end, leaves one that has closed its output to finish, and ends only one that is silent.
#include "gtest_win.h"
#include "ytdlp_standin.h"
#include "native_process.h"
#include "start_process.h"
#include "online/youtube/ytdlp_runner.h"
#include "platform/ytdlp/native_args.h"
#include "platform/ytdlp/windows_args.h"
#include "base/paths.h"
#include "platform/paths.h"
#include <signal.h>

namespace {

template <class Check>
bool WaitUntilTrue(DWORD ms, Check check)
{
    for (DWORD start = GetTickCount(); !check();) {
        if (GetTickCount() - start >= ms) return false;
        Sleep(50);
    }
    return true;
}

struct BridgeRun {
    std::string output;
    DWORD exitCode = 0xFFFF;
};

// The bridge started with CreateProcessW and one pipe, as the runner does, to its end.
BridgeRun RunBridge(const WString& arguments)
{
    BridgeRun run;
    WString line = TEXT("\"") + BridgeBesideTests() + TEXT("\" ") + arguments;
    SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
    HANDLE readEnd, writeEnd;
    CreatePipe(&readEnd, &writeEnd, &inherit, 0);
    SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOW si = {};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESTDHANDLES | STARTF_USESHOWWINDOW;
    si.wShowWindow = SW_HIDE;
    si.hStdOutput = si.hStdError = writeEnd;
    PROCESS_INFORMATION pi = {};
    std::vector<WCHAR> writable(line.begin(), line.end());
    writable.push_back(0);
    BOOL ok = StartTestProcess(nullptr, writable.data(), TRUE, CREATE_NO_WINDOW, nullptr, nullptr, &si, &pi);
    CloseHandle(writeEnd);
    if (ok) {
        char chunk[4096];
        DWORD got = 0;
        while (ReadFile(readEnd, chunk, sizeof chunk, &got, nullptr) && got > 0) run.output.append(chunk, got);
        WaitForSingleObject(pi.hProcess, 10000);
        GetExitCodeProcess(pi.hProcess, &run.exitCode);
        CloseHandle(pi.hProcess);
        CloseHandle(pi.hThread);
    }
    CloseHandle(readEnd);
    return run;
}

class Bridge : public ::testing::Test {
protected:
    void SetUp() override { SetEnv("QUORVELLINE_YTDLP", StandinScript()); }
    void TearDown() override
    {
        SetEnv("YTDLP_STANDIN_MODE", "");
        SetEnv("QUORVELLINE_YTDLP", "");
    }
};

TEST_F(Bridge, ArgumentsReachTheNativeProgramUnchanged)
{
    SetEnv("YTDLP_STANDIN_MODE", "argv");
    struct Case {
        const char* commandLine;   // after the program name
        const char* argv;          // what the native program got, as JSON
    } cases[] = {
        {"plain two", R"(["plain", "two"])"},
        {"\"with blanks\" \"\"", R"(["with blanks", ""])"},
        {"\"say \\\"hi\\\"\" a\\\\b", R"(["say \"hi\"", "a\\\\b"])"},
        {"\"a dir\\\\\" next", R"(["a dir\\", "next"])"},
        {"\"Café – 東京 ☃\" x", R"(["Café – 東京 ☃", "x"])"},
        {"-f \"best[ext=m4a]/140\" \"https://h/watch?v=x&y=1\"", R"(["-f", "best[ext=m4a]/140", "https://h/watch?v=x&y=1"])"},
    };
    for (const Case& c : cases) {
        BridgeRun run = RunBridge(Utf8ToWide(c.commandLine));
        EXPECT_EQ(run.output, std::string(c.argv) + "\n") << c.commandLine;
        EXPECT_EQ(run.exitCode, 0u) << c.commandLine;
    }
}

TEST_F(Bridge, LargeOutputStandardErrorAndTheExitCodeComeBack)
{
    SetEnv("YTDLP_STANDIN_MODE", "big");
    BridgeRun big = RunBridge(TEXT("x"));
    EXPECT_EQ(big.output.size(), 200000u + 15u);
    EXPECT_EQ(big.output.substr(big.output.size() - 15), "tail on stderr\n");
    EXPECT_EQ(big.exitCode, 0u);

    SetEnv("YTDLP_STANDIN_MODE", "exit:3");
    BridgeRun failed = RunBridge(TEXT("x"));
    EXPECT_EQ(failed.output, "failing\n");
    EXPECT_EQ(failed.exitCode, 3u);

    SetEnv("QUORVELLINE_YTDLP", "/nonexistent/yt-dlp");
    BridgeRun missing = RunBridge(TEXT("x"));
    EXPECT_EQ(missing.exitCode, 127u);
    EXPECT_NE(missing.output.find("cannot run /nonexistent/yt-dlp"), std::string::npos);
}

// A bare program name is looked for on the Unix PATH, as a shell would.
TEST_F(Bridge, ABareNameIsFoundOnThePath)
{
    struct Case {
        const char* program;
        const char* arguments;
        DWORD exitCode;
        const char* output;   // the whole output, or with a trailing '*' its start
    } cases[] = {
        {"echo", "\"a b\" c", 0, "a b c\n"},
        {"false", "", 1, ""},
        {"quorvelline-no-such-tool", "x", 127, "yt-dlp.exe: cannot run quorvelline-no-such-tool: *"},
    };
    for (const Case& c : cases) {
        SetEnv("QUORVELLINE_YTDLP", c.program);
        BridgeRun run = RunBridge(Utf8ToWide(c.arguments));
        EXPECT_EQ(run.exitCode, c.exitCode) << c.program;
        std::string want = c.output;
        if (!want.empty() && want.back() == '*')
            EXPECT_EQ(run.output.substr(0, want.size() - 1), want.substr(0, want.size() - 1)) << c.program;
        else
            EXPECT_EQ(run.output, want) << c.program;
    }
}

// A native child that never ends and falls silent with its output open: the runner's
// limit, counted from its last output, ends the bridge, and the child goes with it, and
// so does the process the child started.
TEST_F(Bridge, ALingeringChildIsEndedWithTheRun)
{
    char folder[] = "/tmp/qytdlp-XXXXXX";
    ASSERT_TRUE(mkdtemp(folder));
    std::string pidFile = std::string(folder) + "/pid";
    SetEnv("YTDLP_STANDIN_MODE", "hang");
    SetEnv("YTDLP_STANDIN_PID", pidFile);
    DWORD start = GetTickCount();
    WString output = RunProgram(BridgeBesideTests(), TEXT("x"), 4000, 30000);
    DWORD took = GetTickCount() - start;
    EXPECT_EQ(output, TEXT("waiting\n"));
    EXPECT_GE(took, 3900u);
    EXPECT_LT(took, 10000u);
    int pid = 0, grandchild = 0;
    ASSERT_EQ(sscanf(ReadAll(pidFile).c_str(), "%d %d", &pid, &grandchild), 2);
    for (pid_t p : {pid, grandchild}) {
        bool gone = WaitUntilTrue(5000, [&] { return ProcessEnded(p); });
        EXPECT_TRUE(gone) << "the native process " << p << (p == pid ? " (the tool)" : " (the tool's child)")
                          << " still runs";
        if (!gone) kill(p, SIGKILL);
    }
    RunNative({"rm", "-rf", folder});
}

// Windows paths the player hands the tool, as the native tool must see them. `kBase` exists
// in every prefix; the names below it do not, as in a template or a folder still to be made.
const char16_t kBase[] = u"C:\\users";
std::string UnixBase() { return ToUnixPath(kBase); }

std::vector<std::string> Native(const std::vector<std::u16string>& words) { return NativeArguments(words); }

TEST(BridgeArguments, EveryPathOptionTakesAUnixPath)
{
    const std::u16string windows = std::u16string(kBase) + u"\\New Folder 100%%\\x %(title)s.%(ext)s";
    const std::string unix = UnixBase() + "/New Folder 100%%/x %(title)s.%(ext)s";
    ASSERT_FALSE(UnixBase().empty());
    ASSERT_GT(kYtdlpPathOptionCount, 10u);
    for (size_t k = 0; k < kYtdlpPathOptionCount; ++k) {
        const YtdlpPathOption& o = kYtdlpPathOptions[k];
        std::u16string name = Utf8ToWide(o.longName);
        // The values as given, and as the tool must get them.
        std::vector<std::u16string> given;
        std::vector<std::string> want;
        for (int v = 0; v < o.values; ++v) {
            given.push_back(v == o.pathValue ? windows : u"after_move:filepath");
            want.push_back(v == o.pathValue ? unix : "after_move:filepath");
        }
        std::vector<std::u16string> words = {name};
        words.insert(words.end(), given.begin(), given.end());
        words.push_back(u"https://h/watch?v=1");
        std::vector<std::string> expected = {o.longName};
        expected.insert(expected.end(), want.begin(), want.end());
        expected.push_back("https://h/watch?v=1");
        EXPECT_EQ(Native(words), expected) << o.longName;
        // --name=VALUE, and -oVALUE / -o VALUE for those with a short name.
        std::vector<std::u16string> joined = {name + u"=" + given[0]};
        std::vector<std::string> joinedWant = {std::string(o.longName) + "=" + want[0]};
        for (int v = 1; v < o.values; ++v) {
            joined.push_back(given[v]);
            joinedWant.push_back(want[v]);
        }
        EXPECT_EQ(Native(joined), joinedWant) << o.longName << "=";
        if (o.shortName[0] && o.values == 1) {
            std::u16string shortName = Utf8ToWide(o.shortName);
            EXPECT_EQ(Native({shortName, windows}), (std::vector<std::string>{o.shortName, unix})) << o.shortName;
            EXPECT_EQ(Native({shortName + windows}), (std::vector<std::string>{o.shortName + unix})) << o.shortName;
        }
        // A "TYPES:" prefix stays in front of the path where the option takes one.
        if (o.typed) {
            EXPECT_EQ(Native({name, u"temp,home:" + windows}),
                      (std::vector<std::string>{o.longName, "temp,home:" + unix}))
                << o.longName;
        }
    }
}

TEST(BridgeArguments, OtherArgumentsAndRelativeOrSpecialPaths)
{
    const std::string b = UnixBase();
    struct Case {
        std::vector<std::u16string> words;
        std::vector<std::string> native;
    } cases[] = {
        // The player's own cache and download runs: the template and its folder.
        {{u"-f", u"bestaudio[ext=m4a]/140", u"--embed-chapters", u"-o", u"C:\\users\\yt-a.refresh.%(ext)s",
          u"https://h/watch?v=a"},
         {"-f", "bestaudio[ext=m4a]/140", "--embed-chapters", "-o", b + "/yt-a.refresh.%(ext)s", "https://h/watch?v=a"}},
        // Non-ASCII names, forward slashes, and a folder that exists as the path.
        {{u"--cache-dir", u"C:/users/Café 東京"}, {"--cache-dir", b + "/Café 東京"}},
        {{u"--paths", u"C:\\users"}, {"--paths", b}},
        // A bare Windows path (a local file as the URL) and bare texts that are not paths.
        {{u"C:\\users\\song.m4a", u"ytsearch5:C: drive", u"a\\b"}, {b + "/song.m4a", "ytsearch5:C: drive", "a\\b"}},
        // Relative paths keep their place, with Unix separators; "-" is standard input.
        {{u"-o", u"sub dir\\%(id)s.%(ext)s", u"-a", u"-"}, {"-o", "sub dir/%(id)s.%(ext)s", "-a", "-"}},
        // A drive letter is no "TYPES:" prefix; a one-letter option value is left alone.
        {{u"-o", u"C:\\users\\x"}, {"-o", b + "/x"}},
        {{u"--no-playlist", u"-wo", u"x"}, {"--no-playlist", "-wo", "x"}},
        // After "--" everything is bare.
        {{u"--", u"-o", u"C:\\users\\y"}, {"--", "-o", b + "/y"}},
        // An option whose value is missing at the end.
        {{u"--cookies"}, {"--cookies"}},
    };
    for (const Case& c : cases) {
        std::string given;
        for (const std::u16string& w : c.words) given += WideToUtf8(w) + " ";
        EXPECT_EQ(Native(c.words), c.native) << given;
    }
}

// Every option of the installed tool whose value is a file, a folder or a path is in the
// table, so the player's paths never reach the tool in Windows form.
TEST(BridgeArguments, TheTableCoversTheToolsPathOptions)
{
    char folder[] = "/tmp/qytdlp-help-XXXXXX";
    ASSERT_TRUE(mkdtemp(folder));
    std::string help = std::string(folder) + "/help.txt";
    ASSERT_EQ(RunNative({"sh", "-c", "yt-dlp --help > '" + help + "'"}), 0) << "Debian's yt-dlp is not installed";
    std::string text = ReadAll(help);
    RunNative({"rm", "-rf", folder});
    size_t found = 0;
    size_t at = 0;
    while ((at = text.find("\n", at)) != std::string::npos) {
        ++at;
        size_t end = text.find('\n', at);
        std::string line = text.substr(at, end == std::string::npos ? std::string::npos : end - at);
        size_t dash = line.find("--");
        if (line.compare(0, 4, "    ") != 0 || dash == std::string::npos || dash > 10) continue;
        size_t space = line.find(' ', dash);
        if (space == std::string::npos) continue;
        std::string name = line.substr(dash, space - dash);
        std::string rest = line.substr(space + 1, line.find("  ", space + 1) - space - 1);
        bool path = false;
        for (const char* kind : {"FILE", "PATH", "DIR"})
            if (rest.size() >= strlen(kind) && rest.compare(rest.size() - strlen(kind), strlen(kind), kind) == 0) path = true;
        if (!path) continue;
        ++found;
        bool listed = false;
        for (size_t k = 0; k < kYtdlpPathOptionCount; ++k) listed = listed || name == kYtdlpPathOptions[k].longName;
        EXPECT_TRUE(listed) << name << " " << rest << " takes a path but is not in the bridge's table";
    }
    EXPECT_GE(found, 10u);
}

// Through the bridge: the native tool gets the Unix paths and starts in the Unix form of
// the bridge's current folder, where relative paths lead.
TEST_F(Bridge, TheNativeToolGetsUnixPathsAndTheCurrentFolder)
{
    SetEnv("YTDLP_STANDIN_MODE", "argv");
    BridgeRun run = RunBridge(TEXT("-o \"C:\\users\\new dir\\yt-x.%(ext)s\" --cookies=C:\\users\\c.txt \"C:\\users\\a b.m4a\""));
    std::string b = UnixBase();
    EXPECT_EQ(run.output, "[\"-o\", \"" + b + "/new dir/yt-x.%(ext)s\", \"--cookies=" + b + "/c.txt\", \"" + b +
                              "/a b.m4a\"]\n");
    SetEnv("YTDLP_STANDIN_MODE", "cwd");
    WCHAR current[MAX_PATH] = {0};
    GetCurrentDirectoryW(MAX_PATH, current);
    EXPECT_EQ(RunBridge(TEXT("x")).output, ToUnixPath(current) + "\n");
}

// A child that keeps writing runs past the limit, which counts from its last output.
TEST_F(Bridge, AChildThatKeepsWritingIsReadToItsEnd)
{
    SetEnv("YTDLP_STANDIN_MODE", "drip:10:600");
    WString output = RunProgram(BridgeBesideTests(), TEXT("x"), 4000, 30000);
    std::string want;
    for (int i = 0; i < 10; ++i) want += "line " + std::to_string(i) + "\n";
    EXPECT_EQ(WideToUtf8(output), want);
}

// A child that has closed its output is waited for a while and then left to finish; it
// is never ended, however long it takes.
TEST_F(Bridge, AChildThatClosedItsOutputIsLeftToFinish)
{
    char folder[] = "/tmp/qytdlp-XXXXXX";
    ASSERT_TRUE(mkdtemp(folder));
    std::string doneFile = std::string(folder) + "/done";
    SetEnv("YTDLP_STANDIN_MODE", "closed:8");
    SetEnv("YTDLP_STANDIN_PID", doneFile);
    DWORD start = GetTickCount();
    WString output = RunProgram(BridgeBesideTests(), TEXT("x"), 1500, 500);
    DWORD took = GetTickCount() - start;
    EXPECT_EQ(output, TEXT("closing\n"));
    EXPECT_LT(took, 6000u) << "waited for the child's end beyond the wait";
    EXPECT_TRUE(WaitUntilTrue(30000, [&] { return ReadAll(doneFile) == "done"; })) << "the child was ended";
    RunNative({"rm", "-rf", folder});
}

}  // namespace
