// Import OPML... (subscribes to every feed of a chosen file) and Export OPML...
// (writes all subscriptions to a new file) of the Podcasts dialog.
#include "online/podcasts/podcasts_state.h"
#include "online/podcasts/opml.h"
#include "app/l10n.h"
#include <commdlg.h>

void ImportOpml(HWND dialog)
{
    WCHAR file[260] = {0};
    OPENFILENAMEW ofn = {};
    ofn.lStructSize = sizeof ofn;
    ofn.hwndOwner = dialog;
    ofn.lpstrFilter = TEXT("OPML Files (*.opml;*.xml)\0*.opml;*.xml\0All Files (*.*)\0*.*\0");
    ofn.nFilterIndex = 1;
    ofn.lpstrFile = file;
    ofn.nMaxFile = 260;
    ofn.lpstrTitle = Translate("Import OPML");
    ofn.Flags = OFN_FILEMUSTEXIST | OFN_HIDEREADONLY;
    if (!GetOpenFileNameW(&ofn)) return;
    std::vector<OpmlFeed> feeds = ParseOpmlFile(file);
    if (feeds.empty()) {
        SayPodcast("No feeds found in file");
        return;
    }
    SayPodcast("Importing feeds");
    int imported = 0, skipped = 0;
    for (OpmlFeed& feed : feeds) {
        if (feed.first.empty()) {
            std::vector<PodcastEpisode> scratch;
            FetchPodcastFeed(feed.second, feed.first, scratch, WString(), WString(), nullptr);
            if (feed.first.empty()) feed.first = Translate("Unknown Podcast");
        }
        if (AddPodcastSubscription(feed.first, feed.second, WString()) >= 1) ++imported;
        else ++skipped;
    }
    ReloadSubscriptionList(dialog);
    if (skipped == 0) SayPodcastCount("Imported %d feeds", imported);
    else SayPodcastCount("Imported %d feeds, %d skipped", imported, skipped);
}

void ExportOpml(HWND dialog)
{
    const std::vector<PodcastSubscription>& subscriptions = PodcastSubscriptions();
    if (subscriptions.empty()) {
        SayPodcast("No subscriptions to export");
        return;
    }
    WCHAR file[260] = TEXT("podcasts.opml");
    OPENFILENAMEW ofn = {};
    ofn.lStructSize = sizeof ofn;
    ofn.hwndOwner = dialog;
    ofn.lpstrFilter = TEXT("OPML Files (*.opml)\0*.opml\0All Files (*.*)\0*.*\0");
    ofn.nFilterIndex = 1;
    ofn.lpstrFile = file;
    ofn.nMaxFile = 260;
    ofn.lpstrTitle = Translate("Export OPML");
    ofn.lpstrDefExt = TEXT("opml");
    ofn.Flags = OFN_OVERWRITEPROMPT | OFN_PATHMUSTEXIST;
    if (!GetSaveFileNameW(&ofn)) return;
    if (!WriteWholeFile(file, BuildOpmlExport(subscriptions))) {
        SayPodcast("Failed to create file");
        return;
    }
    SayPodcastCount("Exported %d subscriptions", static_cast<int>(subscriptions.size()));
}
