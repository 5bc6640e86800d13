// The updates' HTTP client and the checked download against a local server: the URL
// policy, status 200 only, redirects with their query, progress, digests (field and
// checksum file), cancellation, and the temporary names.
#include "gtest_win.h"
#include "radio_server.h"
#include "base/paths.h"
#include "unit/support/temp_tree.h"
#include "update_fixtures.h"
#include "updates/update_download.h"
#include "updates/update_http.h"

namespace {

// Converts UTF-8 test strings into the wide strings that the Win32 calls and the update API take.
WString W(const std::string& s) { return Utf8ToWide(s); }

// Fills `size` bytes with i*7 kept to its low 8 bits, so a body that is cut short or shifted no
// longer matches. For example, bytes 0 to 3 are 0, 7, 14 and 21, and byte 37 is 259 & 0xff = 3.
std::string Pattern(size_t size)
{
    std::string out(size, 0);
    for (size_t i = 0; i < size; ++i) out[i] = static_cast<char>((i * 7) & 0xff);
    return out;
}

// Each test gets its own local server and temporary tree. The endpoint override points at that
// server, which lets the URL policy admit plain http to this machine.
class Download : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Every test here needs the server, so a server that did not start stops the test before
        // any request is made.
        ASSERT_TRUE(server.Running());
        SetEnvironmentVariableW(TEXT("QUORVELLINE_ENDPOINT_GITHUB_WEB"), W(server.Base()).c_str());
    }
    // Clearing the override keeps it from reaching later tests, where it would widen the URL
    // policy.
    void TearDown() override { SetEnvironmentVariableW(TEXT("QUORVELLINE_ENDPOINT_GITHUB_WEB"), nullptr); }
    // Builds a GET for a path on the test server with a redirect budget. The default of 5 is
    // exactly the five-hop chain of the redirect test.
    UpdateHttpRequest Get(const std::string& path, int redirects = 5) const
    {
        UpdateHttpRequest r;
        r.url = W(server.Url(path));
        r.redirectsLeft = redirects;
        return r;
    }
    // Downloads into `target` without a progress callback. The digest of the saved bytes lands in
    // `digest`, and the tests expect it to be empty on every failure.
    DownloadOutcome Fetch(const std::string& path, std::string& digest, int redirects = 5)
    {
        return UpdateHttpDownload(Get(path, redirects), target, nullptr, digest);
    }
    RadioServer server;
    TempTree tree;
    // Members are built in declaration order, so `tree` exists when this line calls its Path;
    // moving it above `tree` would use an unbuilt object.
    WString target = tree.Path("asset.bin");
};

TEST(UpdateUrls, HttpsOnlyExceptThisMachineUnderALoopbackOverride)
{
    struct Case {
        const char* override;
        const char* url;
        bool permitted;
    } cases[] = {
        {nullptr, "https://github.com/a/b.zip", true},
        {nullptr, "HTTPS://objects.example:8443/x?sig=1", true},
        {nullptr, "http://127.0.0.1:8080/x", false},       // no override: no plain http at all
        {nullptr, "http://github.com/a", false},
        {nullptr, "ftp://github.com/a", false},
        {nullptr, "file:///C:/windows/win.ini", false},
        {nullptr, "https://", false},
        {"http://127.0.0.1:9", "http://127.0.0.1:8080/x", true},
        {"http://127.0.0.1:9", "http://localhost:8080/x", true},
        {"http://127.0.0.1:9", "http://github.com/a", false},   // only this machine
        {"http://127.0.0.1:9", "http://127.0.0.1.example.com/a", false},
        {"http://10.0.0.5:9", "http://10.0.0.5:9/a", false},     // an override elsewhere opens nothing
        {"https://127.0.0.1:9", "http://127.0.0.1:9/a", false},
    };
    for (const Case& c : cases) {
        // Setting or clearing the variable for every case keeps one case's override from leaking
        // into the next.
        SetEnvironmentVariableW(TEXT("QUORVELLINE_ENDPOINT_GITHUB_WEB"), c.override ? W(c.override).c_str() : nullptr);
        EXPECT_EQ(IsPermittedUpdateUrl(W(c.url)), c.permitted) << (c.override ? c.override : "-") << " " << c.url;
    }
    // Cleared by hand because this test has no fixture TearDown to do it.
    SetEnvironmentVariableW(TEXT("QUORVELLINE_ENDPOINT_GITHUB_WEB"), nullptr);
}

// With the override cleared, the server's http URL is refused, so neither the text GET nor the
// download may connect or create the target.
TEST_F(Download, ARefusedUrlSendsNothing)
{
    server.Route("/a", "bytes");
    SetEnvironmentVariableW(TEXT("QUORVELLINE_ENDPOINT_GITHUB_WEB"), nullptr);
    std::string body, digest;
    EXPECT_FALSE(UpdateHttpGetText(Get("/a"), 1000, body));
    EXPECT_EQ(Fetch("/a", digest), DownloadOutcome::Failed);
    // An empty request log shows that the refusal happens before any connection is made.
    EXPECT_TRUE(server.Requests().empty());
    EXPECT_FALSE(PathExists(target));
}

// Any status other than 200 fails, as do a 200 with an empty body and a path with no route. Each
// failure must leave no file at the target and an empty digest.
TEST_F(Download, OnlyA200IsSavedAndErrorPagesLeaveNoFile)
{
    std::string digest;
    // The older file already at the target checks that a failed fetch does not leave the previous
    // contents there.
    tree.File("asset.bin", "an older file");
    server.Route("/missing", "<html>Not Found: this page is not an installer</html>", 404);
    server.Route("/error", "<html>oops</html>", 500);
    server.Route("/partial", "part", 206);
    server.Route("/notmodified", "", 304);
    server.Route("/empty", "");
    for (const char* path : {"/missing", "/error", "/partial", "/notmodified", "/empty", "/unrouted"}) {
        EXPECT_EQ(Fetch(path, digest), DownloadOutcome::Failed) << path;
        EXPECT_FALSE(PathExists(target)) << path;
        EXPECT_EQ(digest, "") << path;
    }
    std::string body;
    // The text GET refuses the 404 page too, even though the page fits within its limit of 100000
    // bytes, and leaves the output empty.
    EXPECT_FALSE(UpdateHttpGetText(Get("/missing"), 100000, body));
    EXPECT_EQ(body, "");
    // A connection refused, and a body cut short of its announced length.
    UpdateHttpRequest refused;
    // Port 1 on the loopback address gives a refused connection rather than an answer.
    refused.url = TEXT("http://127.0.0.1:1/x");
    EXPECT_EQ(UpdateHttpDownload(refused, target, nullptr, digest), DownloadOutcome::Failed);
    // The route announces 20 bytes through its header but sends 10, with no length of its own, so
    // the body ends early.
    server.Route("/short", "0123456789", 200, "{\"Content-Length\": \"20\"}", "{\"nolength\": true}");
    EXPECT_EQ(Fetch("/short", digest), DownloadOutcome::Failed);
    EXPECT_FALSE(PathExists(target));
}

// The same 300000 bytes are fetched with and without a Content-Length. The callback's last `done`
// must equal the full size, `done` must rise strictly between calls, and `total` must be the
// announced size, or 0 when none was sent.
TEST_F(Download, ProgressAndDigestOfASavedFile)
{
    std::string bytes(300000, '\0');
    // Adding i/1000 shifts the pattern every 1000 bytes, so blocks do not repeat on a 256-byte
    // cycle. For example, byte 1000 is the low 8 bits of 7001, which is 89.
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7 + i / 1000);
    server.Route("/sized", bytes);
    server.Route("/unsized", bytes, 200, "{}", "{\"nolength\": true}");
    for (const char* path : {"/sized", "/unsized"}) {
        std::vector<std::pair<uint64_t, uint64_t>> calls;
        std::string digest;
        DownloadOutcome outcome = UpdateHttpDownload(Get(path), target,
                                                     [&](uint64_t done, uint64_t total) {
                                                         calls.push_back({done, total});
                                                         return true;
                                                     },
                                                     digest);
        ASSERT_EQ(outcome, DownloadOutcome::Saved) << path;
        EXPECT_EQ(TempTree::ReadBytes(target), bytes);
        EXPECT_EQ(digest, Sha256Of(bytes));
        ASSERT_GE(calls.size(), 1u);
        EXPECT_EQ(calls.back().first, bytes.size());
        // For /sized the total is the announced length, and for /unsized it is 0.
        uint64_t expectedTotal = std::string(path) == "/sized" ? bytes.size() : 0;
        for (size_t i = 0; i < calls.size(); ++i) {
            EXPECT_EQ(calls[i].second, expectedTotal);
            if (i == 0) continue;
            EXPECT_GT(calls[i].first, calls[i - 1].first);
            EXPECT_LE(calls[i].first - calls[i - 1].first, 1048576u);   // blocks of at most 1 MiB
        }
    }
}

// Five hops use 301, 302, 303, 307 and 308, and one hop is a bare path on the same server. The
// final request line must carry the query exactly as written, with %2F still escaped.
TEST_F(Download, RedirectsAreCountedAndKeepTheirQuery)
{
    std::string digest;
    server.Route("/final", "the asset");
    // Five hops, the last with a query that must reach the server as written.
    server.Redirect("/r5", server.Url("/r4"), 301);
    server.Redirect("/r4", "/r3", 302);   // a path on the same server
    server.Redirect("/r3", server.Url("/r2"), 303);
    server.Redirect("/r2", server.Url("/r1"), 307);
    server.Redirect("/r1", server.Url("/final?token=a%2Fb&x=1"), 308);
    // A budget of 5 is enough for exactly five hops.
    EXPECT_EQ(Fetch("/r5", digest, 5), DownloadOutcome::Saved);
    EXPECT_EQ(TempTree::ReadBytes(target), "the asset");
    std::vector<std::string> lines = server.RequestLines();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), "GET /final?token=a%2Fb&x=1 HTTP/1.1");
    // One more hop than allowed fails, and leaves nothing.
    server.Redirect("/r6", server.Url("/r5"));
    EXPECT_EQ(Fetch("/r6", digest, 5), DownloadOutcome::Failed);
    EXPECT_FALSE(PathExists(target));
    std::string body;
    // The text GET counts hops the same way: /r6 fails and /r5 reaches the body.
    EXPECT_FALSE(UpdateHttpGetText(Get("/r6", 5), 1000, body));
    EXPECT_TRUE(UpdateHttpGetText(Get("/r5", 5), 1000, body));
    EXPECT_EQ(body, "the asset");
    // A redirect without a Location, or to a scheme or host the policy refuses.
    server.Route("/nowhere", "moved", 302);
    // Plain http to another host is refused even in the middle of a redirect chain.
    server.Redirect("/tohttp", "http://github.com/x");
    server.Redirect("/toftp", "ftp://127.0.0.1/x");
    for (const char* path : {"/nowhere", "/tohttp", "/toftp"}) {
        EXPECT_EQ(Fetch(path, digest), DownloadOutcome::Failed) << path;
        EXPECT_FALSE(PathExists(target)) << path;
    }
}

// The callback returns false once 100000 bytes are done, so the download ends as Cancelled. The
// partial file that existed while bytes were arriving must then be deleted, and the digest left
// empty.
TEST_F(Download, CancellingDeletesThePartialFile)
{
    std::string bytes(400000, 'p');
    server.Route("/slow", bytes, 200, "{}", "{\"pause_at\": 200000, \"pause_ms\": 300}");
    std::string digest;
    bool sawFile = false;
    DownloadOutcome outcome = UpdateHttpDownload(Get("/slow"), target,
                                                 [&](uint64_t done, uint64_t) {
                                                     // Records whether the target existed while bytes
                                                     // arrived, which shows the download writes the
                                                     // target in place.
                                                     sawFile = PathExists(target);
                                                     return done < 100000;
                                                 },
                                                 digest);
    EXPECT_EQ(outcome, DownloadOutcome::Cancelled);
    EXPECT_TRUE(sawFile);
    EXPECT_FALSE(PathExists(target));
    EXPECT_EQ(digest, "");
}

// A download is bounded: an answer that announces more than the bound is not taken, one
// that brings more (without announcing its length) is ended at the bound, and neither
// leaves a file; the bound is the size the release gives for the asset, never above
// the sane maximum.
TEST_F(Download, AnAnswerPastTheBoundIsRefusedAndLeavesNoFile)
{
    // 5000 bytes meet bounds of 4999 and 5000, with and without a Content-Length. This covers both
    // the check of the announced length and the count of received bytes, each at the exact edge.
    std::string body = Pattern(5000);
    server.Route("/dl/announced.bin", body);
    server.Route("/dl/unannounced.bin", body, 200, "{}", "{\"nolength\": true}");
    struct Case {
        const char* path;
        uint64_t limit;
        DownloadOutcome outcome;
    } cases[] = {
        {"/dl/announced.bin", 4999, DownloadOutcome::Failed},
        {"/dl/unannounced.bin", 4999, DownloadOutcome::Failed},
        {"/dl/announced.bin", 5000, DownloadOutcome::Saved},
        {"/dl/unannounced.bin", 5000, DownloadOutcome::Saved},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.path) + " within " + std::to_string(c.limit));
        UpdateHttpRequest request = Get(c.path);
        request.downloadLimit = c.limit;
        std::string digest;
        EXPECT_EQ(UpdateHttpDownload(request, target, nullptr, digest), c.outcome);
        EXPECT_EQ(PathExists(target), c.outcome == DownloadOutcome::Saved);
        // Deleting any saved file lets the next case start with no target.
        DeleteFileW(target.c_str());
    }
    // A size of 0 (none given) falls back to kMaxDownloadBytes, and a size within the maximum is
    // kept. A size above it is clamped, and a default request carries the maximum.
    EXPECT_EQ(DownloadLimitFor(0), kMaxDownloadBytes);
    EXPECT_EQ(DownloadLimitFor(1234), 1234u);
    EXPECT_EQ(DownloadLimitFor(kMaxDownloadBytes * 2), kMaxDownloadBytes);
    EXPECT_EQ(UpdateHttpRequest().downloadLimit, kMaxDownloadBytes);
}

// Adds removal of whatever the release downloads left at the update and installer temporary paths,
// then runs the base cleanup.
class ReleaseDownload : public Download {
protected:
    void TearDown() override
    {
        DeleteFileW(GetUpdateZipTempPath().c_str());
        DeleteFileW(GetInstallerTempPath().c_str());
        Download::TearDown();
    }
    // Builds an asset served under /dl/ on the test server, carrying the given digest as a release
    // listing would.
    ReleaseAsset Asset(const std::string& name, const std::string& sha256) const
    {
        return ReleaseAsset{name, server.Url("/dl/" + name), sha256};
    }
};

// A matching digest keeps the archive under a name that starts with the update prefix. A wrong
// digest deletes it, and an empty digest with no checksum assets stops before any request. An
// installer name in any letter case goes to the installer path instead.
TEST_F(ReleaseDownload, TheFileIsKeptOnlyWhenItsDigestMatchesThePublishedOne)
{
    std::string archive = "PK\x03\x04 the archive bytes";
    server.Route("/dl/q-win64.zip", archive);
    server.Route("/dl/Q-Setup.EXE", "MZ installer");

    EXPECT_TRUE(DownloadUpdate(Asset("q-win64.zip", Sha256Of(archive)), {}, nullptr));
    EXPECT_FALSE(LastUpdateWasInstaller());
    WString zip = GetUpdateZipTempPath();
    // 19 is the length of the prefix being compared.
    EXPECT_EQ(FileNameFromPath(zip).compare(0, 19, TEXT("Quorvelline-update-")), 0);
    EXPECT_EQ(TempTree::ReadBytes(zip), archive);

    // A digest of other bytes: refused, and the downloaded file gone.
    EXPECT_FALSE(DownloadUpdate(Asset("q-win64.zip", Sha256Of("other bytes")), {}, nullptr));
    EXPECT_NE(GetUpdateZipTempPath(), zip);   // each download has its own name
    EXPECT_FALSE(PathExists(GetUpdateZipTempPath()));
    // No digest published: nothing is fetched at all.
    server.ClearRequests();
    EXPECT_FALSE(DownloadUpdate(Asset("q-win64.zip", ""), {}, nullptr));
    EXPECT_TRUE(server.Requests().empty());
    // Deleted by hand, since later downloads changed the temporary path that TearDown removes.
    DeleteFileW(zip.c_str());

    // The installer is recognised by its URL in any letter case.
    EXPECT_TRUE(DownloadUpdate(Asset("Q-Setup.EXE", Sha256Of("MZ installer")), {}, nullptr));
    EXPECT_TRUE(LastUpdateWasInstaller());
    EXPECT_EQ(TempTree::ReadBytes(GetInstallerTempPath()), "MZ installer");
    // 18 is the length of the installer prefix.
    EXPECT_EQ(FileNameFromPath(GetInstallerTempPath()).compare(0, 18, TEXT("Quorvelline-Setup-")), 0);
}

// The update is bounded by the size its release gives: a larger answer, even one whose
// digest matches, is not kept.
TEST_F(ReleaseDownload, TheUpdateIsBoundedByTheSizeTheReleaseGives)
{
    // The digest matches under both bounds, so only the asset size of 2999 or 3000 decides the
    // outcome.
    std::string archive = Pattern(3000);
    server.Route("/dl/q-win64.zip", archive);
    ReleaseAsset asset = Asset("q-win64.zip", Sha256Of(archive));
    asset.size = 2999;
    EXPECT_FALSE(DownloadUpdate(asset, {}, nullptr));
    EXPECT_FALSE(PathExists(GetUpdateZipTempPath()));
    asset.size = 3000;
    EXPECT_TRUE(DownloadUpdate(asset, {}, nullptr));
    EXPECT_EQ(TempTree::ReadBytes(GetUpdateZipTempPath()), archive);
    // The size is read from the release's asset.
    std::vector<ReleaseAsset> assets =
        ReleaseAssets(Minified(FixtureRelease("v9", "", {{"a.zip", "https://h/a.zip", "", 123456789012}, {"b.zip", "u", ""}})));
    ASSERT_EQ(assets.size(), 2u);
    EXPECT_EQ(assets[0].size, 123456789012u);
    EXPECT_EQ(assets[1].size, 0u);
}

// With no published digest, DownloadUpdate takes one from the checksum assets it is given. A sums
// file listing several names yields the archive's line, a checksum file naming the archive with
// another digest refuses it, and a 404 sums file gives no digest.
TEST_F(ReleaseDownload, ADigestFromAChecksumFileAmongTheAssets)
{
    std::string archive = "archive from a release with a sums file";
    server.Route("/dl/q-win64.zip", archive);
    // The first line belongs to another name, so taking the first digest alone would refuse the
    // archive.
    server.Route("/dl/SHA256SUMS", Sha256Of("x") + "  q-setup.exe\n" + Sha256Of(archive) + "  q-win64.zip\n");
    server.Route("/dl/bad.sha256", Sha256Of("tampered") + "\n");
    server.Route("/dl/q-win64.zip.sha256", Sha256Of("tampered") + "  q-win64.zip\n");
    ReleaseAsset sums = Asset("SHA256SUMS", "");
    ReleaseAsset other = Asset("q-setup.exe.sha256", "");
    ReleaseAsset own = Asset("q-win64.zip.sha256", "");

    // `other` has no route on the server, so the digest has to come from `sums`, listed after it.
    EXPECT_TRUE(DownloadUpdate(Asset("q-win64.zip", ""), {other, sums}, nullptr));
    EXPECT_EQ(TempTree::ReadBytes(GetUpdateZipTempPath()), archive);
    // A checksum file that gives another digest refuses the download.
    EXPECT_FALSE(DownloadUpdate(Asset("q-win64.zip", ""), {own}, nullptr));
    EXPECT_FALSE(PathExists(GetUpdateZipTempPath()));
    // A checksum file that is an error page gives no digest.
    server.Route("/dl/SHA256SUMS", Sha256Of(archive) + "  q-win64.zip\n", 404);
    EXPECT_FALSE(DownloadUpdate(Asset("q-win64.zip", ""), {sums}, nullptr));
    EXPECT_FALSE(PathExists(GetUpdateZipTempPath()));
}

}  // namespace
