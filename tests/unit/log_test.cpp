// The log file: the line format, the start and stop lines, dropping outside
// InitLog/ShutdownLog, whole lines from two threads, and rotation at 1 MiB.
#include "gtest_win.h"
#include <regex>   // before windows.h and its min/max macros
#include <string>
#include <vector>
#include "base/log.h"
#include "read_file.h"

namespace {

void WriteAll(const WString& path, const std::string& bytes)
{
    HANDLE f = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    DWORD written = 0;
    WriteFile(f, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    CloseHandle(f);
}

// Lines split at CR LF; whatever follows the last CR LF is kept as a line of its own.
std::vector<std::string> CrLfLines(const std::string& all)
{
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < all.size()) {
        size_t end = all.find("\r\n", start);
        if (end == std::string::npos) {
            lines.push_back(all.substr(start));
            break;
        }
        lines.push_back(all.substr(start, end - start));
        start = end + 2;
    }
    return lines;
}

// The message of a well-formed line "[yyyy-mm-dd hh:mm:ss] [TAG] message", or "?" when malformed.
std::string Message(const std::string& line, const std::string& tag)
{
    static const std::regex shape(R"(^\[\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\] \[([A-Z]*)\] (.*)$)");
    std::smatch m;
    if (!std::regex_match(line, m, shape) || m[1] != tag) return "?";
    return m[2];
}

std::string LocalStamp()
{
    SYSTEMTIME t;
    GetLocalTime(&t);
    char buf[64];
    snprintf(buf, sizeof buf, "[%04d-%02d-%02d %02d:%02d:%02d]", t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute,
             t.wSecond);
    return buf;
}

class LogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ShutdownLog();
        path_ = GetLogFilePath();
        ASSERT_FALSE(path_.empty());
        old_ = path_ + TEXT(".old");
        DeleteFileW(path_.c_str());
        DeleteFileW(old_.c_str());
    }
    void TearDown() override
    {
        ShutdownLog();
        DeleteFileW(path_.c_str());
        DeleteFileW(old_.c_str());
    }
    WString path_, old_;
};

const std::string kStartLineEnd = "] [INIT] Quorvelline logger started\r\n";
const size_t kStartLineSize = 20 + kStartLineEnd.size();   // "[yyyy-mm-dd hh:mm:ss" is 20 bytes

}  // namespace

TEST_F(LogTest, WritesStartLineMessagesAndStopLineInTheLineFormat)
{
    std::string before = LocalStamp();
    InitLog();
    LogWrite("MPV", "loaded libmpv.so.2");
    LogWide("MPV", WString(TEXT("Caf\u00E9 \u2615 \U0001F3B5")));
    LogWide("MPV", WString());
    LogFormat("MPV", "%d of %s at %.2f", 3, "five", 1.5);
    LogFormat("MPV", "%s", std::string(5000, 'x').c_str());
    LogWrite(nullptr, nullptr);
    ShutdownLog();
    std::string after = LocalStamp();

    std::string all = ReadWholeFile(path_);
    ASSERT_GE(all.size(), 2u);
    EXPECT_EQ(all.substr(all.size() - 2), "\r\n");
    std::vector<std::string> lines = CrLfLines(all);
    ASSERT_EQ(lines.size(), 8u);
    EXPECT_EQ(Message(lines[0], "INIT"), "Quorvelline logger started");
    EXPECT_EQ(Message(lines[1], "MPV"), "loaded libmpv.so.2");
    EXPECT_EQ(Message(lines[2], "MPV"), "Caf\xC3\xA9 \xE2\x98\x95 \xF0\x9F\x8E\xB5");
    EXPECT_EQ(Message(lines[3], "MPV"), "");
    EXPECT_EQ(Message(lines[4], "MPV"), "3 of five at 1.50");
    EXPECT_EQ(Message(lines[5], "MPV"), std::string(2047, 'x'));   // the 2048-byte buffer holds 2047 and a NUL
    EXPECT_EQ(Message(lines[6], ""), "");
    EXPECT_EQ(Message(lines[7], "EXIT"), "Quorvelline logger stopped");
    // The stamp is the local time of writing.
    std::string stamp = lines[0].substr(0, 21);
    EXPECT_TRUE(stamp == before || stamp == after) << stamp << " not " << before << " or " << after;
    EXPECT_EQ(lines[0].size() + 2, kStartLineSize);
}

TEST_F(LogTest, LinesBeforeInitAndAfterShutdownAreDropped)
{
    LogWrite("TEST", "before");
    LogFormat("TEST", "%s", "before");
    EXPECT_EQ(GetFileAttributesW(path_.c_str()), INVALID_FILE_ATTRIBUTES);
    InitLog();
    ShutdownLog();
    ShutdownLog();   // a second stop writes nothing
    LogWrite("TEST", "after");
    LogWide("TEST", TEXT("after"));
    std::vector<std::string> lines = CrLfLines(ReadWholeFile(path_));
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(Message(lines[0], "INIT"), "Quorvelline logger started");
    EXPECT_EQ(Message(lines[1], "EXIT"), "Quorvelline logger stopped");
}

namespace {
struct WriterArgs {
    char fill;
    int lines;
};

DWORD WINAPI Writer(void* param)
{
    auto* args = static_cast<WriterArgs*>(param);
    std::string message(300, args->fill);
    for (int i = 0; i < args->lines; ++i) LogWrite("TEST", message.c_str());
    return 0;
}
}  // namespace

TEST_F(LogTest, TwoThreadsLoggingAtOnceWriteWholeLines)
{
    InitLog();
    WriterArgs a{'a', 400}, b{'b', 400};
    HANDLE threads[2] = {CreateThread(nullptr, 0, Writer, &a, 0, nullptr),
                         CreateThread(nullptr, 0, Writer, &b, 0, nullptr)};
    WaitForMultipleObjects(2, threads, TRUE, INFINITE);
    CloseHandle(threads[0]);
    CloseHandle(threads[1]);
    std::vector<std::string> lines = CrLfLines(ReadWholeFile(path_));
    ASSERT_EQ(lines.size(), 801u);
    int as = 0, bs = 0;
    for (size_t i = 1; i < lines.size(); ++i) {
        std::string m = Message(lines[i], "TEST");
        if (m == std::string(300, 'a')) ++as;
        else if (m == std::string(300, 'b')) ++bs;
        else ADD_FAILURE() << "broken line " << i << ": " << lines[i].substr(0, 80);
    }
    EXPECT_EQ(as, 400);
    EXPECT_EQ(bs, 400);
}

TEST_F(LogTest, RotatesOnceTheLogHasReachedOneMebibyte)
{
    // 1048575 bytes: the start line still goes into this file.
    WriteAll(old_, "an older rotation\r\n");
    WriteAll(path_, std::string(1048575, 'a'));
    InitLog();
    EXPECT_EQ(ReadWholeFile(path_).size(), 1048575 + kStartLineSize);
    EXPECT_EQ(ReadWholeFile(old_), "an older rotation\r\n");
    // Now beyond the limit: the next line starts a fresh file and the full one
    // replaces the older ".old".
    LogWrite("TEST", "fresh");
    std::string fresh = ReadWholeFile(path_);
    EXPECT_EQ(Message(fresh.substr(0, fresh.size() - 2), "TEST"), "fresh");
    std::string rotated = ReadWholeFile(old_);
    EXPECT_EQ(rotated.size(), 1048575 + kStartLineSize);
    EXPECT_EQ(rotated.substr(0, 1048575), std::string(1048575, 'a'));
    ShutdownLog();

    // Exactly 1048576 bytes before start: the start line already begins a fresh file.
    WriteAll(path_, std::string(1048576, 'b'));
    InitLog();
    EXPECT_EQ(ReadWholeFile(old_), std::string(1048576, 'b'));
    std::vector<std::string> lines = CrLfLines(ReadWholeFile(path_));
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(Message(lines[0], "INIT"), "Quorvelline logger started");
}

TEST_F(LogTest, OldFileThatCannotBeReplacedDelaysRotationAndLosesNoLine)
{
    WriteAll(path_, std::string(1048576, 'a'));
    WriteAll(old_, "held\r\n");
    HANDLE held = CreateFileW(old_.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    InitLog();
    LogWrite("TEST", "while held");
    CloseHandle(held);
    LogWrite("TEST", "released");
    // Every line is in one of the two files, and rotation went on once ".old" was free.
    std::string all = ReadWholeFile(old_) + ReadWholeFile(path_);
    EXPECT_NE(all.find("] [INIT] Quorvelline logger started\r\n"), std::string::npos);
    EXPECT_NE(all.find("] [TEST] while held\r\n"), std::string::npos);
    std::vector<std::string> fresh = CrLfLines(ReadWholeFile(path_));
    ASSERT_EQ(fresh.size(), 1u);
    EXPECT_EQ(Message(fresh[0], "TEST"), "released");
    EXPECT_EQ(ReadWholeFile(old_).substr(0, 1048576), std::string(1048576, 'a'));
}
