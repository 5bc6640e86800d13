// The window title in the real program, as the X server sees it: set when what it
// says changes and only then. Pausing and playing again keep the title, and write
// nothing; the next item's name is written once.
#include "gtest_win.h"
#include "e2e/support/session.h"
#include "native_process.h"
#include <csignal>

using namespace e2e;

namespace {

const Keystroke kPause{'C', false, false, 213}, kPlay{'X', false, false, 212}, kNext{'B', false, false, 204};

WString WindowTitle(HWND window)
{
    WCHAR text[512] = {};
    GetWindowTextW(window, text, 512);
    return text;
}

// xprop watching the X window named `title`, one line for its name and one for each
// time the name is written again, into `out`.
pid_t WatchName(const std::string& title, const std::string& out)
{
    return SpawnWritingTo({"xprop", "-spy", "-name", title, "_NET_WM_NAME"}, out);
}

std::vector<std::string> Lines(const std::string& path)
{
    std::vector<std::string> lines;
    std::string all = ReadAll(path);
    for (size_t start = 0, end; (end = all.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(all.substr(start, end - start));
    return lines;
}

TEST(TitleUpdates, PauseAndPlayWriteNoTitleAndTheNextItemWritesItsOnce)
{
    PlaybackSession s("title-updates");
    std::vector<WString> files = MakeSweeps(s.copy, 30);
    s.Start(files, "1");
    ASSERT_TRUE(s.Window()) << s.State();
    const std::string first = "Quorvelline - " + std::string(heard::kTracks[0].name);
    ASSERT_TRUE(WaitUntil(15000, [&] { return U8(WindowTitle(s.Window())) == first; })) << U8(WindowTitle(s.Window()));
    ASSERT_GT(s.FirstHeard(), 0u);

    std::string names = UnixPath(s.copy.Path("names.txt"));
    pid_t watch = WatchName(first, names);
    ASSERT_NE(watch, 0) << "xprop cannot be started";
    ASSERT_TRUE(WaitUntil(10000, [&] { return Lines(names).size() >= 1; })) << "xprop found no window named " << first;

    for (Keystroke k : {kPause, kPlay, kPause, kPlay}) s.Key(k);
    s.Key(kNext);
    const std::string second = heard::kTracks[1].name;
    bool moved = WaitUntil(15000, [&] {
        std::vector<std::string> lines = Lines(names);
        return !lines.empty() && lines.back().find(second) != std::string::npos;
    });
    kill(watch, SIGTERM);
    waitpid(watch, nullptr, 0);
    std::vector<std::string> lines = Lines(names);
    ASSERT_TRUE(moved) << "the title never named " << second;
    std::string all;
    for (const std::string& line : lines) all += line + "\n";
    ASSERT_EQ(lines.size(), 2u) << all;
    EXPECT_NE(lines[0].find(heard::kTracks[0].name), std::string::npos) << all;
}

}  // namespace
