// Episode downloads: file names from hostile titles and URLs kept inside the folder,
// the plan of a batch, one transfer (complete, error status, reset, cancelled, never
// over a file) and the manager against a slow server that counts its connections.
#include "gtest_win.h"
#include "online/download_transfer.h"
#include "online/downloads.h"
#include "online/podcasts/episode_downloads.h"
#include "base/messages.h"
#include "radio_server.h"
#include "unit/support/temp_tree.h"

namespace {

// Test data is written as UTF-8 literals, and W and U convert to and from the wide strings the
// download code takes, so expected names compare as UTF-8 and print readably on failure.
WString W(const std::string& s) { return Utf8ToWide(s); }
std::string U(const WString& s) { return WideToUtf8(s); }

// The bytes the server sends for /bytes/ and /reset/.
std::string Pattern(size_t size)
{
    std::string out(size, 0);
    // Byte i is i mod 256, so byte 257 is 1; a dropped, repeated or shifted chunk in a written
    // file makes the comparison with this pattern fail.
    for (size_t i = 0; i < size; ++i) out[i] = static_cast<char>(i & 0xff);
    return out;
}

// True for folders as well as files, which the EpisodeFolder checks below rely on.
bool Exists(const WString& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

TEST(EpisodeNames, HostileTitlesBecomeOneFileInTheFolder)
{
    // Each title maps to its expected name: separators and characters Windows forbids become '_',
    // device names such as CON, nul.mp3, Com1 and lpt9 get a leading '_' whatever their case or
    // extension while CONSOLE does not, and leading spaces and trailing dots and spaces go, so a
    // title of only dots and spaces is empty.
    struct Case {
        const char* title;
        const char* name;
    } cases[] = {
        {"What? Now: A/B", "What_ Now_ A_B"},
        {"..\\..\\Windows\\win.ini", ".._.._Windows_win.ini"},
        {"../../etc/passwd", ".._.._etc_passwd"},
        {". . ..", ""},
        {"..", ""},
        {"tab\there\r\nand\x01", "tab_here__and_"},
        {"CON", "_CON"},
        {"nul.mp3", "_nul.mp3"},
        {"Com1", "_Com1"},
        {"lpt9 ", "_lpt9"},
        {"CONSOLE", "CONSOLE"},
        {"Trailing dots... ", "Trailing dots"},
        {"  lead", "lead"},
        {"a<b>c|d*e\"f", "a_b_c_d_e_f"},
        {"Caf\xC3\xA9 \xE2\x80\x99s", "Caf\xC3\xA9 \xE2\x80\x99s"},
    };
    for (const Case& c : cases) EXPECT_EQ(U(SanitizeFileName(W(c.title))), c.name) << c.title;
    WString longName = SanitizeFileName(WString(500, 'x'));
    EXPECT_EQ(longName.size(), 120u);
    // A surrogate pair at the cut is not split.
    WString pairs;
    // Each emoji is a surrogate pair, two WCHARs, so "x" plus 100 of them is 201 WCHARs with high
    // surrogates at the odd indices.
    for (int i = 0; i < 100; ++i) pairs += W("\xF0\x9F\x98\x80");
    WString cut = SanitizeFileName(TEXT("x") + pairs);
    // Keeping 120 would end on the high surrogate at index 119, so that one is dropped and the
    // name ends on the low surrogate at 118.
    EXPECT_EQ(cut.size(), 119u);
    EXPECT_TRUE(cut.back() >= 0xDC00 && cut.back() <= 0xDFFF);
}

TEST(EpisodeNames, PlansStayInsideTheFolderAndNumberRepeats)
{
    TempTree tree;
    // The trailing backslash makes the prefix check below compare the whole folder, so a sibling
    // folder whose name begins with "dl" cannot pass.
    WString folder = tree.Folder("dl") + TEXT("\\");
    // This file makes the "Old" episode count as already on disk.
    tree.File("dl/Old.mp3", "kept");
    std::vector<PodcastEpisode> episodes(9);
    const char* titles[] = {"Same", "Same", "Same", "Old", "..", "../../x", "CON", "No audio", "ftp"};
    const char* urls[] = {"http://h/a.mp3", "http://h/b.mp3?x", "http://h/c.mp3", "http://h/old.mp3",
                          "http://h/dots.ogg", "http://h/x.mp3\\..\\..\\y", "http://h/c.m4a", "",
                          "file:///etc/passwd"};
    for (size_t i = 0; i < episodes.size(); ++i) {
        episodes[i].title = W(titles[i]);
        episodes[i].enclosureUrl = W(urls[i]);
    }
    // Indices 42 and -1 are out of range: they give no job and, by the count below, are not
    // counted as skipped.
    DownloadPlan plan = PlanEpisodeDownloads(episodes, {0, 1, 2, 3, 4, 5, 6, 7, 8, 42, -1}, folder);
    std::vector<std::string> names;
    for (const EpisodeDownloadJob& job : plan.jobs) {
        ASSERT_EQ(job.filePath.compare(0, folder.size(), folder), 0);
        WString name = job.filePath.substr(folder.size());
        EXPECT_EQ(name.find_first_of(TEXT("\\/:")), WString::npos) << U(name);
        names.push_back(U(name));
    }
    // ".." sanitizes to nothing, so the name falls back to "episode" with the URL's extension; the
    // query in b.mp3?x stays out of the extension, and repeats of a title get " (2)", " (3)".
    EXPECT_EQ(names, (std::vector<std::string>{"Same.mp3", "Same (2).mp3", "Same (3).mp3", "episode.ogg",
                                               ".._.._x.mp3", "_CON.m4a"}));
    EXPECT_EQ(plan.skipped, 3);   // on disk, no audio, not http
    // The job keeps the full URL, query included, even though the file name drops it.
    EXPECT_EQ(U(plan.jobs[1].url), "http://h/b.mp3?x");

    // The feed's folder is one level under the downloads folder, whatever its name.
    EXPECT_EQ(EpisodeFolder(tree.Path("dl"), true, W("..\\..\\evil")), tree.Path("dl") + W("\\.._.._evil\\"));
    EXPECT_TRUE(Exists(tree.Path("dl/.._.._evil")));
    // A feed name that sanitizes to empty gives the downloads folder itself, and its trailing
    // backslash is not doubled.
    EXPECT_EQ(EpisodeFolder(tree.Path("dl") + TEXT("\\"), true, W("..")), tree.Path("dl") + TEXT("\\"));
    EXPECT_EQ(EpisodeFolder(tree.Path("dl"), false, W("Feed")), tree.Path("dl") + TEXT("\\"));
}

// Numbers run on past a title that is itself a numbered name, a file on disk is found
// whatever the letter case of its name, and thousands of one title are numbered in turn.
TEST(EpisodeNames, RepeatsCountOnAndTheDiskIsMatchedWithoutCase)
{
    TempTree tree;
    WString folder = tree.Folder("dl") + TEXT("\\");
    // The upper-case extension still matches "case" + ".mp3", so that episode is the one skipped.
    tree.File("dl/Case.MP3", "kept");
    const char* titles[] = {"E", "E", "E (2)", "E", "case"};
    std::vector<PodcastEpisode> episodes(sizeof titles / sizeof titles[0]);
    for (size_t i = 0; i < episodes.size(); ++i) {
        episodes[i].title = W(titles[i]);
        episodes[i].enclosureUrl = W("http://h/" + std::to_string(i) + ".mp3");
    }
    const int kSame = 3000;
    for (int i = 0; i < kSame; ++i) {
        episodes.push_back({});
        episodes.back().title = W("Same");
        episodes.back().enclosureUrl = W("http://h/same" + std::to_string(i) + ".mp3");
    }
    std::vector<int> all(episodes.size());
    for (size_t i = 0; i < all.size(); ++i) all[i] = static_cast<int>(i);
    DownloadPlan plan = PlanEpisodeDownloads(episodes, all, folder);
    ASSERT_EQ(plan.jobs.size(), 4u + kSame);
    EXPECT_EQ(plan.skipped, 1);
    std::vector<std::string> names;
    for (size_t i = 0; i < 4; ++i) names.push_back(U(plan.jobs[i].filePath.substr(folder.size())));
    // The third title "E (2)" would collide with the second "E", so it becomes "E (2) (2)", and
    // the fourth "E" moves on to " (3)".
    EXPECT_EQ(names, (std::vector<std::string>{"E.mp3", "E (2).mp3", "E (2) (2).mp3", "E (3).mp3"}));
    EXPECT_EQ(U(plan.jobs[4].filePath.substr(folder.size())), "Same.mp3");
    // With 3000 of one title, the first keeps the bare name and the last is numbered 3000.
    EXPECT_EQ(U(plan.jobs.back().filePath.substr(folder.size())), "Same (" + std::to_string(kSame) + ").mp3");
}

class Transfers : public ::testing::Test {
protected:
    // Each test gets its own local server and temporary tree; without a running server every
    // transfer below would fail for the wrong reason.
    void SetUp() override { ASSERT_TRUE(server.Running()); }
    RadioServer server;
    TempTree tree;
};

TEST_F(Transfers, OnlyACompleteSuccessfulAnswerBecomesTheFile)
{
    std::atomic<bool> cancel(false);
    WString path = tree.Path("ok.mp3");
    ASSERT_TRUE(TransferToFile(W(server.Url("/bytes/ok?size=300000")), path, cancel));
    EXPECT_EQ(TempTree::ReadBytes(path), Pattern(300000));
    // On success the partial file is gone and only the target holds the data.
    EXPECT_FALSE(Exists(PartialPathOf(path)));

    // An error status with a body, a reset mid-body and a non-http URL leave nothing.
    server.Route("/error.mp3", std::string(5000, 'e'), 500);
    struct Case {
        std::string url;
        const char* file;
    } failures[] = {
        {server.Url("/error.mp3"), "error.mp3"},
        {server.Url("/missing.mp3"), "missing.mp3"},
        {server.Url("/reset/r?size=200000"), "reset.mp3"},
        {"file:///etc/hostname", "file.mp3"},
        {"http://127.0.0.1:1/x.mp3", "refused.mp3"},
    };
    for (const Case& c : failures) {
        WString target = tree.Path(c.file);
        EXPECT_FALSE(TransferToFile(W(c.url), target, cancel)) << c.url;
        EXPECT_FALSE(Exists(target)) << c.url;
        // Whatever the cause of the failure, neither the target nor its partial file is left
        // behind.
        EXPECT_FALSE(Exists(PartialPathOf(target))) << c.url;
    }

    // An existing file is never overwritten, even by a good answer.
    WString kept = tree.File("kept.mp3", "mine");
    // The server would answer correctly, so the refusal comes only from the file already being
    // there.
    EXPECT_FALSE(TransferToFile(W(server.Url("/bytes/k?size=1000")), kept, cancel));
    EXPECT_EQ(TempTree::ReadBytes(kept), "mine");
    EXPECT_FALSE(Exists(PartialPathOf(kept)));

    // A set cancel flag stops the transfer before its first write.
    cancel = true;
    WString cancelled = tree.Path("cancelled.mp3");
    EXPECT_FALSE(TransferToFile(W(server.Url("/bytes/c?size=200000")), cancelled, cancel));
    EXPECT_FALSE(Exists(cancelled));
    EXPECT_FALSE(Exists(PartialPathOf(cancelled)));
}

// A message-only window stands in for the main window: its messages are booked here.
class Manager : public Transfers {
protected:
    void SetUp() override
    {
        Transfers::SetUp();
        // HWND_MESSAGE makes a message-only window: nothing is shown, and finished-transfer
        // messages posted to it wait for RunUntilIdle to pull them.
        window = CreateWindowExW(0, TEXT("STATIC"), TEXT(""), 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
        ASSERT_TRUE(window);
        manager.SetNotifyWindow(window);
    }
    void TearDown() override
    {
        // Transfers are cancelled first and the window is destroyed after.
        manager.CancelAllDownloads();
        if (window) DestroyWindow(window);
    }
    // Books finished transfers until the manager is idle; returns the summaries spoken.
    std::vector<std::string> RunUntilIdle(DWORD timeoutMs = 30000)
    {
        std::vector<std::string> spoken;
        ULONGLONG until = GetTickCount64() + timeoutMs;
        // The loop ends when nothing is running or queued, or when the timeout passes, so a hung
        // transfer fails the test instead of blocking it.
        while (GetTickCount64() < until && (manager.ActiveCount() > 0 || manager.QueuedCount() > 0)) {
            mostActive = (std::max)(mostActive, manager.ActiveCount());
            MSG msg;
            while (PeekMessageW(&msg, window, WM_APP_DOWNLOAD_FINISHED, WM_APP_DOWNLOAD_FINISHED, PM_REMOVE)) {
                // The message's wParam goes on as an int and a non-zero lParam as a flag; an empty
                // return means nothing is spoken for that message, which is how a batch yields a
                // single summary.
                WString said = manager.OnDownloadFinished(static_cast<int>(msg.wParam), msg.lParam != 0);
                if (!said.empty()) spoken.push_back(U(said));
                // Sampled again after each finished transfer, since the manager may start a queued
                // one then.
                mostActive = (std::max)(mostActive, manager.ActiveCount());
            }
            Sleep(10);
        }
        return spoken;
    }
    std::vector<EpisodeDownloadJob> Jobs(const std::vector<std::string>& paths)
    {
        std::vector<EpisodeDownloadJob> jobs;
        for (size_t i = 0; i < paths.size(); ++i)
            jobs.push_back({W("t" + std::to_string(i)), tree.Path("e" + std::to_string(i) + ".mp3"), W(server.Url(paths[i]))});
        return jobs;
    }
    DownloadManager manager;
    HWND window = nullptr;
    size_t mostActive = 0;
};

TEST_F(Manager, FiveAtOnceRunThreeAtATimeAndSpeakOneSummary)
{
    std::vector<std::string> paths;
    for (int i = 0; i < 5; ++i) paths.push_back("/bytes/s" + std::to_string(i) + "?size=393216&delay=60");
    std::vector<EpisodeDownloadJob> jobs = Jobs(paths);
    manager.EnqueueDownloads(jobs);
    // Three start at once and the other two wait in the queue.
    EXPECT_EQ(manager.ActiveCount(), 3u);
    EXPECT_EQ(manager.QueuedCount(), 2u);
    // A URL already queued or running, or a target already planned, is refused.
    manager.EnqueueDownload(jobs[4].url, tree.Path("other.mp3"), TEXT("again"));
    manager.EnqueueDownload(W(server.Url("/bytes/other?size=10")), jobs[0].filePath, TEXT("same file"));
    // Both refused calls left the total at five.
    EXPECT_EQ(manager.ActiveCount() + manager.QueuedCount(), 5u);
    std::vector<std::string> spoken = RunUntilIdle();
    EXPECT_EQ(spoken, (std::vector<std::string>{"5 downloads complete"}));
    EXPECT_EQ(mostActive, 3u);
    // The server's own record of its most simultaneous connections confirms the limit of three
    // from the other side.
    EXPECT_EQ(ReadAll(server.Root() + "/max_concurrent"), "3");
    for (const EpisodeDownloadJob& job : jobs) EXPECT_EQ(TempTree::ReadBytes(job.filePath), Pattern(393216));
}

// Titles that differ only in letter case name one file on this file system: the plan
// numbers them, and every one of them arrives.
TEST_F(Manager, TitlesDifferingOnlyInCaseAllDownloadUnderTheirOwnNames)
{
    WString folder = tree.Folder("dl") + TEXT("\\");
    std::vector<PodcastEpisode> episodes(3);
    const char* titles[] = {"Dup", "dup", "DUP"};
    for (size_t i = 0; i < episodes.size(); ++i) {
        episodes[i].title = W(titles[i]);
        episodes[i].enclosureUrl = W(server.Url("/bytes/d" + std::to_string(i) + "?size=" + std::to_string(1000 + i)));
    }
    DownloadPlan plan = PlanEpisodeDownloads(episodes, {0, 1, 2}, folder);
    std::vector<std::string> names;
    for (const EpisodeDownloadJob& job : plan.jobs) names.push_back(U(job.filePath.substr(folder.size())));
    // Each file keeps its title's letters, and the numbers tell apart names that would be one file
    // on this file system.
    EXPECT_EQ(names, (std::vector<std::string>{"Dup.mp3", "dup (2).mp3", "DUP (3).mp3"}));
    manager.EnqueueDownloads(plan.jobs);
    EXPECT_EQ(RunUntilIdle(), (std::vector<std::string>{"3 downloads complete"}));
    for (size_t i = 0; i < plan.jobs.size(); ++i)
        EXPECT_EQ(TempTree::ReadBytes(plan.jobs[i].filePath), Pattern(1000 + i)) << names[i];
}

TEST_F(Manager, FailuresAreCountedAndTheirFilesRemoved)
{
    server.Route("/error.mp3", "server error page", 500);
    std::vector<EpisodeDownloadJob> jobs =
        Jobs({"/bytes/a?size=1000", "/error.mp3", "/bytes/b?size=1000", "/reset/c?size=100000"});
    manager.EnqueueDownloads(jobs);
    // The error status and the reset are the two failures.
    EXPECT_EQ(RunUntilIdle(), (std::vector<std::string>{"2 complete, 2 failed"}));
    EXPECT_TRUE(Exists(jobs[0].filePath));
    EXPECT_FALSE(Exists(jobs[1].filePath));
    EXPECT_FALSE(Exists(jobs[3].filePath));
    EXPECT_FALSE(Exists(PartialPathOf(jobs[3].filePath)));

    manager.EnqueueDownload(W(server.Url("/error.mp3")), tree.Path("single.mp3"), TEXT("one"));
    EXPECT_EQ(RunUntilIdle(), (std::vector<std::string>{"Download failed"}));
    // The same target works again because the failed attempt left no file there.
    manager.EnqueueDownload(W(server.Url("/bytes/one?size=10")), tree.Path("single.mp3"), TEXT("one"));
    EXPECT_EQ(RunUntilIdle(), (std::vector<std::string>{"Download complete"}));
    // Every job refused: the batch is empty and nothing is said.
    manager.EnqueueDownloads(Jobs({"/bytes/a?size=1000"}));
    EXPECT_EQ(manager.ActiveCount(), 0u);
    EXPECT_EQ(DownloadSummary(4, 3, 1, true), W("3 complete, 1 failed"));
}

TEST_F(Manager, CancellingStopsRunningTransfersAndLeavesNoFiles)
{
    std::vector<EpisodeDownloadJob> jobs =
        Jobs({"/bytes/x?size=6553600&delay=100", "/bytes/y?size=6553600&delay=100", "/bytes/z?size=6553600&delay=100",
              "/bytes/w?size=10"});
    manager.EnqueueDownloads(jobs);
    ASSERT_TRUE([&] {
        // Polls for up to 300 × 10 ms = 3 s until the first partial file appears, so the cancel
        // hits a transfer that is really writing.
        for (int i = 0; i < 300; ++i, Sleep(10))
            if (Exists(PartialPathOf(jobs[0].filePath))) return true;
        return false;
    }());
    ULONGLONG started = GetTickCount64();
    manager.CancelAllDownloads();
    // Cancelling has to return within 3.5 s, even with three slow transfers running.
    EXPECT_LT(GetTickCount64() - started, 3500u);
    EXPECT_EQ(manager.ActiveCount() + manager.QueuedCount(), 0u);
    for (const EpisodeDownloadJob& job : jobs) {
        // The tiny fourth job, still queued or already running, leaves no file either.
        EXPECT_FALSE(Exists(job.filePath)) << U(job.filePath);
        EXPECT_FALSE(Exists(PartialPathOf(job.filePath))) << U(job.filePath);
    }
}

}  // namespace
