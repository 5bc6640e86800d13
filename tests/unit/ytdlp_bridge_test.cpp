// The yt-dlp bridge (lib/yt-dlp.exe) run as the player runs it: arguments with blanks,
// quotes, backslashes and non-ASCII reach the native program unchanged; large output,
// standard error and the exit code come back; a native child that lingers is ended.
#include "gtest_win.h"
#include "ytdlp_standin.h"
#include "native_process.h"
#include "start_process.h"
#include "online/youtube/ytdlp_runner.h"
#include "platform/ytdlp/windows_args.h"
#include <signal.h>

namespace {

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
        {"\"C:\\dir\\\\\" next", R"(["C:\\dir\\", "next"])"},
        {"\"Café – 東京 ☃\" x", R"(["Café – 東京 ☃", "x"])"},
        {"-o \"C:\\a b\\yt-x.%(ext)s\" \"https://h/watch?v=x&y=1\"", R"(["-o", "C:\\a b\\yt-x.%(ext)s", "https://h/watch?v=x&y=1"])"},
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

// A native child that never ends: the runner's limit ends the bridge, and the child
// goes with it instead of running on.
TEST_F(Bridge, ALingeringChildIsEndedWithTheRun)
{
    char folder[] = "/tmp/qytdlp-XXXXXX";
    ASSERT_TRUE(mkdtemp(folder));
    std::string pidFile = std::string(folder) + "/pid";
    SetEnv("YTDLP_STANDIN_MODE", "hang");
    SetEnv("YTDLP_STANDIN_PID", pidFile);
    DWORD start = GetTickCount();
    WString output = RunProgram(BridgeBesideTests(), TEXT("x"), 4000);
    DWORD took = GetTickCount() - start;
    EXPECT_EQ(output, TEXT("waiting\n"));
    EXPECT_GE(took, 3900u);
    EXPECT_LT(took, 10000u);
    pid_t pid = atoi(ReadAll(pidFile).c_str());
    ASSERT_GT(pid, 0);
    bool gone = false;
    for (int i = 0; i < 100 && !gone; ++i) {
        gone = kill(pid, 0) != 0;
        if (!gone) Sleep(50);
    }
    EXPECT_TRUE(gone) << "the native child " << pid << " still runs";
    if (!gone) kill(pid, SIGKILL);
    RunNative({"rm", "-rf", folder});
}

}  // namespace
