// Reading release lists (versions, commits, assets, notes with braces and quotes, both
// JSON layouts), checksum files, the prompt, and the check against a local server.
#include "gtest_win.h"
#include "base/messages.h"
#include "radio_server.h"
#include "update_fixtures.h"
#include "updates/release_check.h"
#include "updates/update_prompt.h"
#include "updates/update_state.h"
#include "win_thread.h"

namespace {

const char kVersion[] = "1.2.0";
const char kCommit[] = "abc1234";

const std::vector<FixtureAsset> kWinZip = {{"q-win64.zip", "https://dl.example/q-win64.zip", ""}};

struct ReadCase {
    const char* what;
    std::string tag, body;
    bool available;
    const char* version;
    const char* commit;
};

TEST(ReleaseList, VersionCommitAndTheComparisonWithTheBuild)
{
    const ReadCase cases[] = {
        {"own commit, other version", "v9.9.9", "Build commit abc1234 **Version:** 9.9.9", false, "9.9.9", "abc1234"},
        {"longer id starting with own", "v9", "commit abc1234def567", false, "9", "abc1234def567"},
        {"short id never equal", "v1.2.0", "commit abc12", true, "1.2.0", "abc12"},
        {"other commit", "v1.2.0", "commit 0123456", true, "1.2.0", "0123456"},
        {"version line equal", "v7", "**Version:** 1.2.0\\r\\nnotes", false, "1.2.0", ""},
        {"version line newer", "v7", "**Version:** 1.3.0", true, "1.3.0", ""},
        {"tag v + own version", "v1.2.0", "no lines", false, "1.2.0", ""},
        {"tag V + own version", "V1.2.0", "", false, "1.2.0", ""},
        {"older tag counts too", "v1.1.0", "", true, "1.1.0", ""},
        {"nothing at all", "", "", true, "", ""},
    };
    for (bool minified : {false, true}) {
        for (const ReadCase& c : cases) {
            std::string text = FixtureList({FixtureRelease(c.tag, c.body, kWinZip)});
            if (minified) text = Minified(text);
            UpdateCheckResult r = ReadReleaseList(text, kVersion, kCommit);
            SCOPED_TRACE(std::string(c.what) + (minified ? " (minified)" : " (pretty)"));
            EXPECT_EQ(r.errorMessage, "");
            EXPECT_EQ(r.updateAvailable, c.available);
            EXPECT_EQ(r.latestVersion, c.version);
            EXPECT_EQ(r.latestCommit, c.commit);
            EXPECT_EQ(r.zipUrl, "https://dl.example/q-win64.zip");
        }
    }
}

// The commit and version labels are found in one pass, however long the runs after them:
// notes with a commit id of hundreds of thousands of digits, read on a thread with the
// check thread's stack, give the whole run (and the labels' first real use wins).
TEST(ReleaseList, LongRunsAfterTheLabelsAreReadInOnePass)
{
    const std::string hex = "abc1234" + std::string(300000, 'f'), digits = "1." + std::string(300000, '9');
    struct Case {
        const char* what;
        std::string body, commit, version;
    } cases[] = {
        {"a commit id of 300,007 digits", "Build commit " + hex + " done", hex, "9"},
        {"a version of 300,002 characters", "**Version:** " + digits, "", digits},
        {"a label without a digit after it first", "commit zz commit " + std::string(5000, '0') + "!",
         std::string(5000, '0'), "9"},
        {"labels only", std::string(100000, 'c') + "commit -commit !**Version:** x", "", "9"},
        {"a commit id in capitals is none", "commit ABC1234", "", "9"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        UpdateCheckResult r;
        WinThread reader([&] { r = ReadReleaseList(FixtureList({FixtureRelease("v9", c.body, kWinZip)}), kVersion, kCommit); });
        reader.Join();
        EXPECT_EQ(r.errorMessage, "");
        EXPECT_EQ(r.latestCommit, c.commit);
        EXPECT_EQ(r.latestVersion, c.version);
    }
}

TEST(ReleaseList, BracesQuotesAndBracketsInTheNotesDoNotEndTheRelease)
{
    // The notes come before the assets and hold every character that a byte count of
    // braces would take for structure.
    std::string body = "Fixed } and ]] in {\\\"quoted\\\": [1, {2}]}, \\\"assets\\\": [] and a \\\\ at the end\\\\";
    std::string text = FixtureList({FixtureRelease("v2.0.0", body, kWinZip, true),
                                    FixtureRelease("v1.0.0", "", {{"old-win64.zip", "https://old", ""}})});
    for (const std::string& form : {text, Minified(text)}) {
        UpdateCheckResult r = ReadReleaseList(form, kVersion, kCommit);
        EXPECT_EQ(r.errorMessage, "");
        EXPECT_EQ(r.latestVersion, "2.0.0");
        EXPECT_EQ(r.zipUrl, "https://dl.example/q-win64.zip");   // not the next release's
        EXPECT_EQ(r.releaseNotes, body);                          // raw, escapes kept
        EXPECT_TRUE(r.updateAvailable);
    }
    // A value that is not a string is no value, not the next string in the text.
    UpdateCheckResult r = ReadReleaseList(FixtureList({FixtureRelease("v3", "null", kWinZip, true)}), kVersion, kCommit);
    EXPECT_EQ(r.releaseNotes, "");
    EXPECT_EQ(r.latestVersion, "3");
    // A key written inside a string is not a key.
    EXPECT_EQ(GetJsonStringField("{\"note\": \"\\\"tag_name\\\": \\\"x\\\"\", \"tag_name\": \"v5\"}", "tag_name"), "v5");
    EXPECT_EQ(GetJsonStringField("{\"a\": {\"tag_name\": \"inner\"}}", "tag_name"), "");   // not at the top level
}

TEST(ReleaseList, FailuresNameWhatWentWrong)
{
    struct Case {
        std::string text;
        const char* error;
    } cases[] = {
        {"", "Failed to connect to GitHub. Please check your internet connection."},
        {"[]", "No releases found."},
        {"  [ \n ]", "No releases found."},
        {"{\"message\": \"API rate limit exceeded\", \"documentation_url\": \"https://docs\"}", "No releases found."},
        {"{\"errors\": [{\"tag_name\": \"v9\"}]}", "No releases found."},
        {"<html>[{oops}]</html>", "No releases found."},
        {FixtureList({FixtureRelease("v9", "", {})}), "No Windows download available for this release."},
        {FixtureList({FixtureRelease("v9", "commit 1234567", {{"x-macos.zip", "https://m", ""}})}),
         "No Windows download available for this release."},
    };
    for (const Case& c : cases) {
        UpdateCheckResult r = ReadReleaseList(c.text, kVersion, kCommit);
        EXPECT_EQ(r.errorMessage, c.error) << c.text;
        EXPECT_FALSE(r.updateAvailable) << c.text;
    }
    // The version and commit stay filled when only the download is missing.
    UpdateCheckResult r = ReadReleaseList(cases[7].text, kVersion, kCommit);
    EXPECT_EQ(r.latestVersion, "9");
    EXPECT_EQ(r.latestCommit, "1234567");
}

TEST(ReleaseList, WindowsAssetChoicesAndTheirDigests)
{
    std::string digest(64, 'A');
    struct Case {
        std::vector<FixtureAsset> assets;
        const char* zip;
        const char* installer;
    } cases[] = {
        {{{"x-linux.zip", "L", ""}, {"x-win64.zip", "W", ""}, {"x-setup.exe", "S", ""}}, "W", "S"},
        {{{"x.zip", "Z", ""}}, "Z", ""},
        {{{"x-macos.zip", "M", ""}}, "", ""},
        {{{"plain-a.zip", "A", ""}, {"plain-b.zip", "B", ""}}, "A", ""},          // the first plain archive
        {{{"a-windows.zip", "1", ""}, {"b-win32.zip", "2", ""}}, "2", ""},         // the last Windows archive
        {{{"Q-Installer.EXE", "I", ""}, {"q-setup.exe", "J", ""}}, "", "J"},       // the last installer
        {{{"q-setup-mac.exe", "X", ""}, {"darwin.zip", "D", ""}, {"q-setup.msi", "N", ""}}, "", ""},
        {{{"notes.txt", "T", ""}, {"q-win64.zip.sha256", "C", ""}, {"q-win-x64.zip", "K", ""}}, "K", ""},
    };
    for (const Case& c : cases) {
        WindowsAssets found = FindWindowsAssets(Minified(FixtureRelease("v1", "", c.assets)));
        EXPECT_EQ(found.zip.url, c.zip) << c.assets[0].name;
        EXPECT_EQ(found.installer.url, c.installer) << c.assets[0].name;
    }

    WindowsAssets found = FindWindowsAssets(FixtureRelease(
        "v1", "", {{"q-win64.zip", "W", "sha256:" + digest}, {"q-setup.exe", "S", "sha512:" + digest},
                   {"SHA256SUMS", "U", ""}, {"q-setup.exe.sha256", "V", ""}}));
    EXPECT_EQ(found.zip.name, "q-win64.zip");
    EXPECT_EQ(found.zip.sha256, std::string(64, 'a'));   // written in lower case
    EXPECT_EQ(found.installer.sha256, "");               // not a SHA-256 digest
    ASSERT_EQ(found.checksumFiles.size(), 2u);
    EXPECT_EQ(found.checksumFiles[0].url, "U");
    EXPECT_EQ(found.checksumFiles[1].url, "V");
}

TEST(ReleaseList, DigestsFromChecksumFiles)
{
    std::string a(64, 'a'), b(64, 'b'), upper(64, 'C'), c(64, 'c');
    struct Case {
        const char* file;
        std::string content;
        const char* asset;
        std::string digest;
    } cases[] = {
        {"SHA256SUMS", a + "  q-win64.zip\n" + b + "  q-setup.exe\n", "q-setup.exe", b},
        {"SHA2-256SUMS", a + " *q-setup.exe\r\n", "q-setup.exe", a},               // binary-mode mark
        {"checksums.txt", a + "  other-q-setup.exe\n", "q-setup.exe", ""},          // whole names only
        {"sha256sums", a.substr(1) + "  q-setup.exe\n", "q-setup.exe", ""},         // 63 digits
        {"q-setup.exe.sha256", upper + "\n", "q-setup.exe", c},                     // a file for one asset
        {"q-setup.exe.sha256", a + "  q-setup.exe\n", "q-setup.exe", a},
        {"q-win64.zip.sha256", a + "\n", "q-setup.exe", ""},                        // another asset's file
        {"notes.txt", a + "  q-setup.exe\n", "q-setup.exe", ""},                    // not a checksum file
    };
    for (const Case& k : cases)
        EXPECT_EQ(DigestFromChecksumFile(k.file, k.content, k.asset), k.digest) << k.file << " " << k.content;
}

TEST(UpdatePrompt, TextAndTheAssetChosenForEachCopy)
{
    UpdateCheckResult r;
    r.latestVersion = "2.0.1";
    r.latestCommit = "0123456789abcdef";
    EXPECT_EQ(BuildUpdatePrompt(r, kVersion, kCommit),
              "A new version of Quorvelline is available!\n\nCurrent version: 1.2.0 (abc1234)\n"
              "Latest version: 2.0.1 (0123456)\n\nDo you want to download and install the update?");
    r.latestCommit.clear();
    EXPECT_EQ(BuildUpdatePrompt(r, kVersion, kCommit),
              "A new version of Quorvelline is available!\n\nCurrent version: 1.2.0 (abc1234)\n"
              "Latest version: 2.0.1\n\nDo you want to download and install the update?");

    UpdateCheckResult both;
    both.assets.zip.url = "Z";
    both.assets.installer.url = "I";
    UpdateCheckResult installerOnly;
    installerOnly.assets.installer.url = "I";
    EXPECT_EQ(ChooseUpdateAsset(both, true).url, "I");
    EXPECT_EQ(ChooseUpdateAsset(both, false).url, "Z");
    EXPECT_EQ(ChooseUpdateAsset(installerOnly, false).url, "I");
}

// A window that collects the check results posted to it.
struct ResultWindow {
    ResultWindow()
    {
        WNDCLASSW wc = {};
        wc.lpfnWndProc = DefWindowProcW;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.lpszClassName = TEXT("QuorvellineCheckResults");
        RegisterClassW(&wc);
        window = CreateWindowExW(0, wc.lpszClassName, TEXT(""), 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, wc.hInstance, nullptr);
    }
    ~ResultWindow()
    {
        for (UpdateCheckResult* r : results) delete r;
        DestroyWindow(window);
    }
    // Collects results until `count` arrived and then `quietMs` pass without another.
    void Collect(size_t count, DWORD quietMs)
    {
        DWORD last = GetTickCount();
        while (GetTickCount() - last < (results.size() >= count ? quietMs : 20000)) {
            MSG msg;
            while (PeekMessageW(&msg, window, 0, 0, PM_REMOVE)) {
                if (msg.message == WM_APP_UPDATE_CHECK_RESULT && msg.lParam) {
                    results.push_back(reinterpret_cast<UpdateCheckResult*>(msg.lParam));
                    last = GetTickCount();
                }
            }
            Sleep(10);
        }
    }
    HWND window = nullptr;
    std::vector<UpdateCheckResult*> results;
};

class ReleaseServer : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.Running());
        SetEnvironmentVariableW(TEXT("QUORVELLINE_ENDPOINT_GITHUB_API"), Utf8ToWide(server.Base()).c_str());
        EndUpdateWork();
    }
    void TearDown() override
    {
        SetEnvironmentVariableW(TEXT("QUORVELLINE_ENDPOINT_GITHUB_API"), nullptr);
        EndUpdateWork();
    }
    RadioServer server;
};

TEST_F(ReleaseServer, TheCheckAsksTheReleaseListAndTakesOnlyA200)
{
    const std::string path = "/repos/tallowquince/Quorvelline/releases";
    server.Route(path, FixtureList({FixtureRelease("v99.0.0", "", kWinZip)}));
    UpdateCheckResult r = CheckForUpdate();
    EXPECT_EQ(r.errorMessage, "");
    EXPECT_TRUE(r.updateAvailable);
    EXPECT_EQ(r.latestVersion, "99.0.0");
    ASSERT_EQ(server.Requests().size(), 1u);
    std::string request = server.Requests()[0];
    EXPECT_NE(request.find("\"GET " + path + " HTTP/1.1\""), std::string::npos) << request;
    EXPECT_NE(request.find("\"Accept\": \"application/vnd.github.v3+json\""), std::string::npos) << request;
    EXPECT_NE(request.find("\"User-Agent\": \"Quorvelline/1.0\""), std::string::npos) << request;

    // An error answer whose body looks like a release list is still an error, said as
    // the answer it was: the server was reached.
    for (int status : {403, 404, 500, 503}) {
        server.Route(path, FixtureList({FixtureRelease("v99.0.0", "", kWinZip)}), status);
        UpdateCheckResult failed = CheckForUpdate();
        EXPECT_EQ(failed.errorMessage, "GitHub answered with HTTP status " + std::to_string(status) + ".");
        EXPECT_FALSE(failed.updateAvailable);
    }
    // Nobody there: the connection failed.
    SetEnvironmentVariableW(TEXT("QUORVELLINE_ENDPOINT_GITHUB_API"), TEXT("http://127.0.0.1:9"));
    EXPECT_EQ(CheckForUpdate().errorMessage, "Failed to connect to GitHub. Please check your internet connection.");
}

TEST_F(ReleaseServer, OneCheckAtATimeAndAFailedPostEndsTheCheck)
{
    // The answer is held back 1.5 s, so the second request comes while the first runs.
    server.Route("/repos/tallowquince/Quorvelline/releases", FixtureList({FixtureRelease("v99", "", kWinZip)}), 200,
                 "{}", "{\"pause_at\": 0, \"pause_ms\": 1500}");
    ResultWindow collector;
    StartUpdateCheck(collector.window, true);
    StartUpdateCheck(collector.window, false);
    StartUpdateCheck(collector.window, true);
    collector.Collect(1, 2500);
    ASSERT_EQ(collector.results.size(), 1u);
    EXPECT_EQ(server.Requests().size(), 1u);
    // The menu's request during the silent start-up check makes that check report.
    EXPECT_FALSE(collector.results[0]->silent);
    EXPECT_EQ(CurrentUpdateWork(), UpdateWork::Checking);   // until the window has handled it
    EndUpdateWork();

    // A window that is gone: the record is freed by the thread and the check ended.
    HWND gone = CreateWindowExW(0, TEXT("STATIC"), TEXT(""), 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    DestroyWindow(gone);
    StartUpdateCheck(gone, true);
    EXPECT_EQ(CurrentUpdateWork(), UpdateWork::Checking);
    for (int i = 0; i < 400 && CurrentUpdateWork() != UpdateWork::Idle; ++i) Sleep(25);
    EXPECT_EQ(CurrentUpdateWork(), UpdateWork::Idle);
}

// A check whose thread ends without a result (here it ends itself mid-check, as one that
// died would) does not leave the checks blocked: the next one runs and reports.
UpdateCheckResult DiesMidCheck()
{
    ExitThread(3);
}

UpdateCheckResult ReportsAnError()
{
    UpdateCheckResult r;
    r.errorMessage = "reported";
    return r;
}

TEST_F(ReleaseServer, ACheckThatDiedBlocksNoLaterCheck)
{
    ResultWindow collector;
    SetReleaseCheckForTests(DiesMidCheck);
    StartUpdateCheck(collector.window, false);
    collector.Collect(0, 1000);
    EXPECT_TRUE(collector.results.empty());
    SetReleaseCheckForTests(ReportsAnError);
    StartUpdateCheck(collector.window, false);
    collector.Collect(1, 500);
    SetReleaseCheckForTests(nullptr);
    ASSERT_EQ(collector.results.size(), 1u);
    EXPECT_EQ(collector.results[0]->errorMessage, "reported");
    EXPECT_FALSE(collector.results[0]->silent);
}

}  // namespace
