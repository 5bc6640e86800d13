// The yt-dlp updater: the latest release's tag and digest, the download by tag through
// the ".new" file, and the thread that runs it once per start.
#include "updates/ytdlp_updater.h"
#include "base/paths.h"
#include "base/settings.h"
#include "online/endpoints.h"
#include "updates/release_json.h"
#include "updates/update_http.h"
#include <shlobj.h>

namespace {

const char kLatestReleasePath[] = "/repos/yt-dlp/yt-dlp/releases/latest";
const char kDownloadFolder[] = "/yt-dlp/yt-dlp/releases/download/";
const char kAssetName[] = "yt-dlp.exe";

// The size the release gives for yt-dlp.exe, 0 when it gives none.
unsigned long long PublishedYtdlpSize(const std::string& release)
{
    for (const ReleaseAsset& asset : ReleaseAssets(release))
        if (asset.name == kAssetName) return asset.size;
    return 0;
}

// The digest the release publishes for yt-dlp.exe: its digest field, else its line in
// the release's checksum list.
std::string PublishedYtdlpDigest(const std::string& release, const std::string& tag)
{
    std::vector<ReleaseAsset> assets = ReleaseAssets(release);
    for (const ReleaseAsset& asset : assets)
        if (asset.name == kAssetName && !asset.sha256.empty()) return asset.sha256;
    for (const ReleaseAsset& asset : assets) {
        if (asset.name == kAssetName || !IsChecksumFileFor(asset.name, kAssetName)) continue;
        UpdateHttpRequest request;
        request.url = EndpointUrl(Endpoint::GitHubWeb, Utf8ToWide(kDownloadFolder + tag + "/" + asset.name));
        request.redirectsLeft = 3;
        std::string content;
        if (!UpdateHttpGetText(request, 1024 * 1024, content)) continue;
        std::string digest = DigestFromChecksumFile(asset.name, content, kAssetName);
        if (!digest.empty()) return digest;
    }
    return std::string();
}

DWORD WINAPI YtdlpUpdateThread(void*)
{
    Sleep(5000);
    RunYtdlpUpdate();
    return 0;
}

}  // namespace

WString GetLocalDataFolder()
{
    WCHAR local[MAX_PATH] = {0};
    if (FAILED(SHGetFolderPathW(nullptr, CSIDL_LOCAL_APPDATA, nullptr, 0, local))) return WString();
    WString folder = JoinPath(local, TEXT("Quorvelline"));
    CreateDirectoryW(folder.c_str(), nullptr);
    return folder;
}

bool IsSafeReleaseTag(const std::string& tag)
{
    if (tag.empty() || tag.size() > 63 || tag == "." || tag == "..") return false;
    for (char c : tag) {
        bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
                  c == '-' || c == '_';
        if (!ok) return false;
    }
    return true;
}

bool RunYtdlpUpdate()
{
    UpdateHttpRequest latest;
    latest.url = EndpointUrl(Endpoint::GitHubApi, Utf8ToWide(kLatestReleasePath));
    latest.redirectsLeft = 3;
    std::string release;
    if (!UpdateHttpGetText(latest, 4 * 1024 * 1024, release) || release.empty()) return false;
    std::string tag = GetJsonStringField(release, "tag_name");
    if (!IsSafeReleaseTag(tag)) return false;
    WString folder = GetLocalDataFolder();
    if (folder.empty()) return false;
    WString target = JoinPath(folder, TEXT("yt-dlp.exe"));
    WString installed = IniReadString(TEXT("YouTube"), TEXT("YtdlpVersion"), TEXT(""), 64);
    if (installed == Utf8ToWide(tag) && PathExists(target)) return false;

    std::string expected = PublishedYtdlpDigest(release, tag);
    if (expected.empty()) return false;   // nothing to tell the genuine file by: not fetched
    WString fresh = target + TEXT(".new");
    UpdateHttpRequest download;
    download.url = EndpointUrl(Endpoint::GitHubWeb, Utf8ToWide(kDownloadFolder + tag + "/" + kAssetName));
    download.redirectsLeft = 3;
    download.downloadLimit = DownloadLimitFor(PublishedYtdlpSize(release));
    std::string actual;
    if (UpdateHttpDownload(download, fresh, nullptr, actual) != DownloadOutcome::Saved) return false;
    if (actual != expected) {
        DeleteFileW(fresh.c_str());
        return false;
    }
    // One step from the checked file to the tool: a copy in use stays as it is.
    if (!MoveFileExW(fresh.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING)) {
        DeleteFileW(fresh.c_str());
        return false;
    }
    SetYtdlpPath(target);
    IniWriteString(TEXT("YouTube"), TEXT("YtdlpVersion"), Utf8ToWide(tag));
    return true;
}

void StartYtdlpUpdater()
{
    HANDLE thread = CreateThread(nullptr, 0, YtdlpUpdateThread, nullptr, 0, nullptr);
    if (thread) CloseHandle(thread);
}
