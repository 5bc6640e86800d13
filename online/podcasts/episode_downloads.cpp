// The download plan: the file name of each episode from its title and its URL's
// extension, kept inside the chosen folder, never over a file on disk.
#include <unordered_map>
#include <unordered_set>
#include "online/podcasts/episode_downloads.h"
#include "online/podcasts/feed_scan.h"
#include "online/http_client.h"

namespace {

const size_t kMaxStem = 120;

bool IsDeviceName(const WString& name)
{
    // The part before the first dot names a device on Windows whatever follows it.
    WString base = name.substr(0, name.find('.'));
    while (!base.empty() && base.back() == ' ') base.pop_back();
    std::string upper;
    for (WCHAR c : base) {
        if (c > 0x7f) return false;
        upper.push_back(static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c));
    }
    static const char* const kDevices[] = {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"};
    for (const char* d : kDevices)
        if (upper == d) return true;
    return upper.size() == 4 && (upper.compare(0, 3, "COM") == 0 || upper.compare(0, 3, "LPT") == 0) &&
           upper[3] >= '0' && upper[3] <= '9';
}

void TrimEnd(WString& s)
{
    while (!s.empty() && (s.back() == ' ' || s.back() == '.')) s.pop_back();
}

}  // namespace

WString SanitizeFileName(const WString& name)
{
    WString out;
    out.reserve(name.size());
    for (WCHAR c : name) {
        bool bad = c < 0x20 || c == 0x7f || c == '/' || c == '\\' || c == ':' || c == '*' || c == '?' || c == '"' ||
                   c == '<' || c == '>' || c == '|';
        out.push_back(bad ? '_' : c);
    }
    TrimEnd(out);
    // Leading blanks would make names that look alike; a name of dots alone is no name.
    size_t lead = 0;
    while (lead < out.size() && out[lead] == ' ') ++lead;
    out.erase(0, lead);
    if (out.find_first_not_of('.') == WString::npos) return WString();
    if (out.size() > kMaxStem) {
        size_t cut = kMaxStem;
        if (out[cut - 1] >= 0xD800 && out[cut - 1] <= 0xDBFF) --cut;   // keep a surrogate pair whole
        out.resize(cut);
        TrimEnd(out);
    }
    if (IsDeviceName(out)) out.insert(out.begin(), '_');
    return out;
}

WString EpisodeFolder(const WString& downloadsPath, bool organizeByFeed, const WString& feedName)
{
    WString folder = downloadsPath;
    if (folder.empty() || folder.back() != '\\') folder += '\\';
    if (organizeByFeed) {
        WString sub = SanitizeFileName(feedName);
        if (!sub.empty()) {
            folder += sub + TEXT("\\");
            CreateDirectoryW(folder.c_str(), nullptr);
        }
    }
    return folder;
}

DownloadPlan PlanEpisodeDownloads(const std::vector<PodcastEpisode>& episodes, const std::vector<int>& indices,
                                  const WString& folder)
{
    DownloadPlan plan;
    std::unordered_set<WString> planned;
    // The last number given to each name: a feed whose episodes share one title counts
    // on from it instead of trying every number again.
    std::unordered_map<WString, int> lastNumber;
    // The folder read once: a look at the disk for each of 50,000 episodes took seconds.
    std::unordered_set<WString> onDisk;
    for (WString& held : FolderPathKeys(folder)) onDisk.insert(std::move(held));
    planned.reserve(indices.size());
    plan.jobs.reserve(indices.size());
    for (int index : indices) {
        if (index < 0 || index >= static_cast<int>(episodes.size())) continue;
        const PodcastEpisode& e = episodes[index];
        // Only http and https: a feed's file: or ftp: URL is not fetched.
        if (e.enclosureUrl.empty() || !IsHttpUrl(e.enclosureUrl)) {
            ++plan.skipped;
            ++plan.noAudio;
            continue;
        }
        WString stem = SanitizeFileName(e.title);
        if (stem.empty()) stem = TEXT("episode");
        WString ext = GetUrlFileExtension(e.enclosureUrl);
        WString path = folder + stem + ext;
        WString key = NameKey(path);
        if (onDisk.count(key)) {
            ++plan.skipped;
            continue;
        }
        if (planned.count(key)) {
            int& n = lastNumber.emplace(key, 1).first->second;
            do {
                path = folder + stem + WStrPrintf(" (%d)", ++n) + ext;
                key = NameKey(path);
            } while (planned.count(key));
        }
        planned.insert(std::move(key));
        plan.jobs.push_back({e.title, std::move(path), e.enclosureUrl});
    }
    return plan;
}
