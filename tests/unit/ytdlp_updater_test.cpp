// The yt-dlp updater against a local server: the tag comparison, the download by tag
// with its redirects, the digest check before the ".new" file replaces the tool, and
// the settings it records.
#include "gtest_win.h"
#include "base/paths.h"
#include "base/settings.h"
#include "radio_server.h"
#include "unit/support/temp_tree.h"
#include "update_fixtures.h"
#include "updates/ytdlp_updater.h"
#include "win_thread.h"

namespace {

WString W(const std::string& s) { return Utf8ToWide(s); }
std::string U(const WString& s) { return WideToUtf8(s); }

// The release tag every fixture publishes; the tool's download path below is built from it, so a
// request for that path shows the updater fetched by tag.
const char kTag[] = "2025.06.30";
// Where the local server serves the tool; the first-start test expects exactly this request line
// after the release query.
const std::string kExePath = std::string("/yt-dlp/yt-dlp/releases/download/") + kTag + "/yt-dlp.exe";

class Ytdlp : public ::testing::Test {
protected:
    // Each test starts with no installed copy, no ".new" leftover and settings in a fresh
    // temporary ini file.
    void SetUp() override
    {
        ASSERT_TRUE(server.Running());
        // Both endpoint variables point at the local server, so the release query and the download
        // reach it instead of the public service.
        for (const char* row : {"QUORVELLINE_ENDPOINT_GITHUB_API", "QUORVELLINE_ENDPOINT_GITHUB_WEB"})
            SetEnvironmentVariableW(W(row).c_str(), W(server.Base()).c_str());
        g_settings.iniPath = tree.Path("Quorvelline.ini");
        target = JoinPath(GetLocalDataFolder(), TEXT("yt-dlp.exe"));
        DeleteFileW(target.c_str());
        DeleteFileW((target + TEXT(".new")).c_str());
        // A path other than `target`, so a later GetYtdlpPath() equal to `target` shows the
        // updater recorded its own copy, and an unchanged one shows a failed run recorded nothing.
        SetYtdlpPath(TEXT("C:\\elsewhere\\yt-dlp.exe"));
    }
    void TearDown() override
    {
        DeleteFileW(target.c_str());
        DeleteFileW((target + TEXT(".new")).c_str());
        // Passing nullptr as the value deletes the variable, so later tests see no override.
        for (const char* row : {"QUORVELLINE_ENDPOINT_GITHUB_API", "QUORVELLINE_ENDPOINT_GITHUB_WEB"})
            SetEnvironmentVariableW(W(row).c_str(), nullptr);
    }
    // The latest-release answer naming the tag and the tool's digest (or a sums file).
    void Publish(const std::string& tool, const std::string& digest, bool sumsFile = false, bool minified = false,
                 long long size = -1)
    {
        // A first asset with its own digest and a size of 5 makes the updater pick yt-dlp.exe by
        // name, not by position, for both the digest and the size bound.
        std::vector<FixtureAsset> assets = {{"yt-dlp", server.Url("/other"), "sha256:" + Sha256Of("linux build"), 5}};
        // The sums asset has no digest; the sums test routes the list itself at the tag's download
        // path.
        if (sumsFile) assets.push_back({"SHA2-256SUMS", server.Url("/sums"), ""});
        // An empty `digest` becomes "digest": null in the fixture, and a `size` of -1 leaves the
        // size out.
        assets.push_back({"yt-dlp.exe", server.Url(kExePath), digest.empty() ? "" : "sha256:" + digest, size});
        std::string release = FixtureRelease(kTag, "notes", assets);
        server.Route("/repos/yt-dlp/yt-dlp/releases/latest", minified ? Minified(release) : release);
        server.Route(kExePath, tool);
    }
    // The recorded tag, or "" when none is recorded.
    std::string InstalledTag() { return U(IniReadString(TEXT("YouTube"), TEXT("YtdlpVersion"), TEXT(""), 64)); }
    // Counts only requests naming yt-dlp.exe: the latest-release query never does, but the last
    // hop of a redirect chain does.
    int Downloads()
    {
        int n = 0;
        for (const std::string& line : server.RequestLines())
            if (line.find("yt-dlp.exe") != std::string::npos) ++n;
        return n;
    }
    RadioServer server;
    TempTree tree;
    WString target;
};

TEST_F(Ytdlp, AFirstStartFetchesTheToolByTagAndRecordsIt)
{
    // Runs twice, with the release answer pretty-printed and then minified; each pass clears the
    // copy and the record so both are first starts.
    for (bool minified : {false, true}) {
        DeleteFileW(target.c_str());
        IniWriteString(TEXT("YouTube"), TEXT("YtdlpVersion"), TEXT(""));
        Publish("MZ yt-dlp 2025.06.30", Sha256Of("MZ yt-dlp 2025.06.30"), false, minified);
        // Cleared here so `lines` holds only this run's requests.
        server.ClearRequests();
        EXPECT_TRUE(RunYtdlpUpdate());
        EXPECT_EQ(TempTree::ReadBytes(target), "MZ yt-dlp 2025.06.30");
        EXPECT_FALSE(PathExists(target + TEXT(".new")));
        EXPECT_EQ(GetYtdlpPath(), target);
        EXPECT_EQ(InstalledTag(), kTag);
        std::vector<std::string> lines = server.RequestLines();
        ASSERT_EQ(lines.size(), 2u);
        EXPECT_EQ(lines[0], "GET /repos/yt-dlp/yt-dlp/releases/latest HTTP/1.1");
        EXPECT_EQ(lines[1], "GET " + kExePath + " HTTP/1.1");   // by the tag, never "latest"
    }
}

// The tool's download is bounded by the size the release gives for yt-dlp.exe (not by
// another asset's): a larger answer, even with the right digest, replaces nothing.
TEST_F(Ytdlp, TheDownloadIsBoundedByTheSizeTheReleaseGives)
{
    const std::string tool = "MZ a tool of 25 bytes....";
    // The tool is 25 bytes and the release states 24, so the download exceeds its bound even
    // though the digest matches.
    Publish(tool, Sha256Of(tool), false, false, static_cast<long long>(tool.size()) - 1);
    EXPECT_FALSE(RunYtdlpUpdate());
    EXPECT_FALSE(PathExists(target));
    EXPECT_FALSE(PathExists(target + TEXT(".new")));
    EXPECT_EQ(InstalledTag(), "");
    // With the exact size stated the same bytes install, so a download as large as the stated size
    // passes.
    Publish(tool, Sha256Of(tool), false, true, static_cast<long long>(tool.size()));
    EXPECT_TRUE(RunYtdlpUpdate());
    EXPECT_EQ(TempTree::ReadBytes(target), tool);
}

TEST_F(Ytdlp, TheSameTagFetchesOnlyWhenTheCopyIsMissing)
{
    Publish("tool", Sha256Of("tool"));
    IniWriteString(TEXT("YouTube"), TEXT("YtdlpVersion"), W(kTag));
    // An empty file is enough as "the copy": with the same tag recorded, its presence alone
    // suppresses the fetch.
    HANDLE f = CreateFileW(target.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    CloseHandle(f);
    EXPECT_FALSE(RunYtdlpUpdate());
    EXPECT_EQ(Downloads(), 0);
    DeleteFileW(target.c_str());
    EXPECT_TRUE(RunYtdlpUpdate());
    EXPECT_EQ(Downloads(), 1);
    EXPECT_EQ(TempTree::ReadBytes(target), "tool");
}

TEST_F(Ytdlp, TheToolIsReplacedOnlyThroughTheNewFileAndOnlyAfterItsDigestMatched)
{
    // An 8-byte old copy with an older tag, so any replacement or new record is visible.
    HANDLE f = CreateFileW(target.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    DWORD written = 0;
    WriteFile(f, "old tool", 8, &written, nullptr);
    CloseHandle(f);
    IniWriteString(TEXT("YouTube"), TEXT("YtdlpVersion"), TEXT("2024.01.01"));

    // A file that is not the published one: deleted, the old copy and the record kept.
    Publish("tampered tool", Sha256Of("genuine tool"));
    EXPECT_FALSE(RunYtdlpUpdate());
    EXPECT_EQ(TempTree::ReadBytes(target), "old tool");
    EXPECT_FALSE(PathExists(target + TEXT(".new")));
    EXPECT_EQ(InstalledTag(), "2024.01.01");
    EXPECT_EQ(U(GetYtdlpPath()), "C:\\elsewhere\\yt-dlp.exe");
    // No digest published at all: not even fetched.
    Publish("genuine tool", "");
    server.ClearRequests();
    EXPECT_FALSE(RunYtdlpUpdate());
    EXPECT_EQ(Downloads(), 0);

    // While the download runs, the bytes go to the ".new" file and the tool is untouched.
    std::string genuine(400000, 'g');
    // 400000 bytes that pause for 800 ms after 200000, leaving time to look at the tool while
    // ".new" is half written.
    Publish(genuine, Sha256Of(genuine));
    server.Route(kExePath, genuine, 200, "{}", "{\"pause_at\": 200000, \"pause_ms\": 800}");
    bool result = false;
    // The update runs on another thread; `result` is read only after Join.
    WinThread run([&] { result = RunYtdlpUpdate(); });
    std::string during;
    // Polls about every 10 ms, at most 500 times; if ".new" never reaches 200000 bytes, `during`
    // stays empty and the check below fails.
    for (int i = 0; i < 500 && during.empty(); ++i) {
        WIN32_FILE_ATTRIBUTE_DATA fresh;   // the ".new" file is open without sharing: only its size is read
        if (GetFileAttributesExW((target + TEXT(".new")).c_str(), GetFileExInfoStandard, &fresh) &&
            fresh.nFileSizeLow >= 200000)
            during = TempTree::ReadBytes(target);
        else Sleep(10);
    }
    run.Join();
    EXPECT_EQ(during, "old tool");
    EXPECT_TRUE(result);
    EXPECT_EQ(TempTree::ReadBytes(target), genuine);
    EXPECT_FALSE(PathExists(target + TEXT(".new")));
    EXPECT_EQ(InstalledTag(), kTag);
}

TEST_F(Ytdlp, DigestFromTheReleaseChecksumListWhenTheAssetHasNone)
{
    // No digest on the asset, only the sums file; the list names the Linux build first, so the
    // updater must take the line for yt-dlp.exe.
    Publish("tool from sums", "", true);
    server.Route("/yt-dlp/yt-dlp/releases/download/" + std::string(kTag) + "/SHA2-256SUMS",
                 Sha256Of("linux build") + "  yt-dlp\n" + Sha256Of("tool from sums") + "  yt-dlp.exe\n");
    EXPECT_TRUE(RunYtdlpUpdate());
    EXPECT_EQ(TempTree::ReadBytes(target), "tool from sums");
}

TEST_F(Ytdlp, RedirectsUpToThreeAndAnswersThatGiveNoTag)
{
    Publish("tool", Sha256Of("tool"));
    server.Route("/final/yt-dlp.exe", "tool");
    // Three hops: kExePath, /hop2?x=1, /hop3, then the final URL; the last request line shows its
    // query reached the server.
    server.Redirect(kExePath, server.Url("/hop2?x=1"));
    server.Redirect("/hop2", server.Url("/hop3"));
    server.Redirect("/hop3", server.Url("/final/yt-dlp.exe?sig=abc"));
    EXPECT_TRUE(RunYtdlpUpdate());
    EXPECT_EQ(server.RequestLines().back(), "GET /final/yt-dlp.exe?sig=abc HTTP/1.1");
    // With the tag now recorded, only a missing copy makes the next run fetch again.
    DeleteFileW(target.c_str());
    server.Redirect(kExePath, server.Url("/hop1"));
    // Prepending /hop1 makes four redirects, one past the limit; nothing is installed and no
    // ".new" remains.
    server.Redirect("/hop1", server.Url("/hop2?x=1"));   // four redirects
    EXPECT_FALSE(RunYtdlpUpdate());
    EXPECT_FALSE(PathExists(target));
    EXPECT_FALSE(PathExists(target + TEXT(".new")));

    struct Case {
        std::string body;
        int status;
    } answers[] = {
        {"{\"message\": \"API rate limit exceeded\"}", 403},
        {"{\"tag_name\": \"" + std::string(kTag) + "\"}", 500},   // an error status, whatever it says
        {"{\"tag_name\": \"../../evil\"}", 200},                   // not a tag that fits a path
        {"{\"tag_name\": 5}", 200},
    };
    // Each bad answer replaces the release route; none may lead to a download.
    for (const Case& c : answers) {
        server.Route("/repos/yt-dlp/yt-dlp/releases/latest", c.body, c.status);
        server.ClearRequests();
        EXPECT_FALSE(RunYtdlpUpdate()) << c.body;
        EXPECT_EQ(Downloads(), 0) << c.body;
    }
    EXPECT_TRUE(IsSafeReleaseTag("2025.06.30"));
    EXPECT_TRUE(IsSafeReleaseTag("nightly-2025_1"));
    // Accepted tags use letters, digits, dots, hyphens and underscores; empty, "." and "..",
    // separators, blanks, "?" and "%" are all rejected.
    for (const char* bad : {"", ".", "..", "a/b", "a\\b", "a b", "a?b", "a%2F"}) EXPECT_FALSE(IsSafeReleaseTag(bad)) << bad;
}

}  // namespace
