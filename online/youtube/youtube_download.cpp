// YouTube downloads: the folder, the file name made from a title, the yt-dlp run and the
// Download button of the dialog.
#include "online/youtube/youtube_download.h"
#include "online/youtube/youtube_search.h"
#include "online/youtube/ytdlp_runner.h"
#include "base/l10n.h"
#include "base/media_types.h"
#include "base/speech_queue.h"
#include "resources/resource.h"
#include <shlobj.h>
#include <knownfolders.h>
#include <cwctype>
#include <set>

namespace {

// Names Windows keeps for devices, with any extension ("nul.txt" opens NUL too).
bool IsReservedDeviceName(const WString& name)
{
    // The stem is the text before the first dot, with trailing spaces removed. So "nul .txt" and
    // "Com3.mp3" both match.
    WString stem = name.substr(0, name.find('.'));
    while (!stem.empty() && stem.back() == ' ') stem.pop_back();
    std::string upper;
    // Characters outside ASCII become '?', so a name containing them never matches a device name.
    for (WCHAR c : stem) upper += static_cast<char>(c < 128 ? toupper(c) : '?');
    static const std::set<std::string> kNames = {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"};
    if (kNames.count(upper)) return true;
    return upper.size() == 4 && (upper.compare(0, 3, "COM") == 0 || upper.compare(0, 3, "LPT") == 0) && upper[3] >= '1' &&
           upper[3] <= '9';
}

}  // namespace

WString GetYouTubeDownloadFolder()
{
    WString folder;
    PWSTR known = nullptr;
    if (SUCCEEDED(SHGetKnownFolderPath(FOLDERID_Downloads, 0, nullptr, &known)) && known && known[0]) folder = known;
    // The buffer is freed whenever it was set, including when the call failed.
    if (known) CoTaskMemFree(known);
    if (folder.empty()) {
        WCHAR profile[MAX_PATH] = {0};
        // Falls back to the profile's Downloads folder. If that lookup also fails, the profile
        // stays empty and the result is just "\Downloads".
        SHGetFolderPathW(nullptr, CSIDL_PROFILE, nullptr, 0, profile);
        folder = WString(profile) + TEXT("\\Downloads");
    }
    // Each level is created in turn because CreateDirectoryW makes only one level at a time. A
    // failure because the folder already exists is ignored.
    for (const WCHAR* level : {TEXT("\\Quorvelline"), TEXT("\\YouTube")}) {
        folder += level;
        CreateDirectoryW(folder.c_str(), nullptr);
    }
    return folder;
}

WString SanitizeYouTubeFileName(const WString& title)
{
    // Characters that Windows forbids in file names become a space rather than being dropped.
    static const WString kReplaced = TEXT("\"*/:<>?\\|");
    WString name;
    for (size_t i = 0; i < title.size(); ++i) {
        WCHAR c = title[i];
        if (kReplaced.find(c) != WString::npos) {
            name += ' ';
        } else if (c < 0x20 || c == 0x7F) {
            continue;
        } else if (c >= 0xD800 && c <= 0xDBFF && i + 1 < title.size() && title[i + 1] >= 0xDC00 && title[i + 1] <= 0xDFFF) {
            name += c;
            name += title[++i];
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            name += static_cast<WCHAR>(0xFFFD);   // half of a pair: no character of its own
        } else {
            name += c;
        }
    }
    auto space = [](WCHAR c) { return std::iswspace(static_cast<wint_t>(c)) != 0; };
    while (!name.empty() && space(name.back())) name.pop_back();
    size_t lead = 0;
    while (lead < name.size() && space(name[lead])) ++lead;
    name.erase(0, lead);
    // Caps the name at 150 UTF-16 units. If the unit at index 149 is a high surrogate, the cut
    // moves to 149, so its pair is removed whole.
    if (name.size() > 150) {
        // Never cut between the two halves of a pair.
        size_t cut = 150;
        if (name[cut - 1] >= 0xD800 && name[cut - 1] <= 0xDBFF) --cut;
        name.resize(cut);
    }
    // A title that nothing is left of, such as one made only of spaces, becomes "video".
    if (name.empty()) return TEXT("video");
    // A prefix keeps the name from opening a device; for example, "CON" becomes "_CON".
    if (IsReservedDeviceName(name)) name = TEXT("_") + name;
    return name;
}

bool DownloadYouTubeAudio(const WString& videoId, const WString& title, WString& path)
{
    path.clear();
    if (!IsYtdlpAvailable()) return false;
    WString id = StripShellChars(videoId);
    if (!IsSafeYouTubeId(id)) return false;
    // The base path has no extension, because yt-dlp chooses the audio format.
    WString base = GetYouTubeDownloadFolder() + TEXT("\\") + SanitizeYouTubeFileName(title);
    // The output is ignored: success is judged only by a matching file existing afterwards.
    RunYtdlp(YtdlpDownloadArguments(base, id));
    // The first audio extension whose file exists decides the returned path.
    for (const WString& ext : MediaTypes(MediaList::YouTubeAudio)) {
        DWORD a = GetFileAttributesW((base + ext).c_str());
        if (a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY)) {
            path = base + ext;
            return true;
        }
    }
    return false;
}

void DownloadSelectedYouTubeResult(HWND dialog)
{
    const YouTubeSearchState& s = YouTubeState();
    int index = static_cast<int>(SendDlgItemMessageW(dialog, IDC_YT_RESULTS, LB_GETCURSEL, 0, 0));
    if (index < 0 || index >= static_cast<int>(s.results.size())) return;
    YouTubeResult r = s.results[index];
    if (r.videoId.empty() || !IsSafeYouTubeId(StripShellChars(r.videoId))) {
        SpeakWideCStr(Translate("Cannot download this item"), true);
        return;
    }
    SpeakWideCStr(Translate("Downloading"), true);
    WString path;
    // The download runs on the calling thread, so the dialog waits until yt-dlp finishes.
    if (DownloadYouTubeAudio(r.videoId, r.title, path))
        SpeakWide(Translate("Downloaded: ") + FileNameFromPath(path), true);
    else
        SpeakWideCStr(Translate("Download failed"), true);
}
