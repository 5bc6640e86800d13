// Import OPML... (subscribes to every feed of a chosen file) and Export OPML...
// (writes all subscriptions to a new file) of the Podcasts dialog.
#include "base/file_dialogs.h"
#include "online/podcasts/podcasts_state.h"
#include "online/podcasts/opml.h"
#include "base/l10n.h"
#include "base/whole_file.h"
#include <commdlg.h>

void ImportOpml(HWND dialog)
{
    FileDialogRequest request;
    request.owner = dialog;
    request.filter = TEXT("OPML Files (*.opml;*.xml)\0*.opml;*.xml\0All Files (*.*)\0*.*\0");
    request.title = Translate("Import OPML");
    request.flags = OFN_FILEMUSTEXIST | OFN_HIDEREADONLY;
    // An empty path ends the command without a message.
    WString file = AskForOpenPath(request);
    if (file.empty()) return;
    std::vector<OpmlFeed> feeds = ParseOpmlFile(file);
    // A file that cannot be read and a file with no feed outlines both give an empty list and the
    // same message.
    if (feeds.empty()) {
        SayPodcast("No feeds found in file");
        return;
    }
    SayPodcast("Importing feeds");
    int imported = 0, skipped = 0;
    for (OpmlFeed& feed : feeds) {
        // A feed without a title is fetched only for its title, which FetchPodcastFeed may fill
        // into feed.first; its episodes are thrown away, and the translated placeholder is used if
        // the title stays empty.
        if (feed.first.empty()) {
            std::vector<PodcastEpisode> scratch;
            FetchPodcastFeed(feed.second, feed.first, scratch, WString(), WString(), nullptr);
            if (feed.first.empty()) feed.first = Translate("Unknown Podcast");
        }
        // A result of 1 or more counts as imported; anything else counts as skipped.
        if (AddPodcastSubscription(feed.first, feed.second, WString()) >= 1) ++imported;
        else ++skipped;
    }
    // The list is reloaded once, after all feeds.
    ReloadSubscriptionList(dialog);
    if (skipped == 0) SayPodcastCount("Imported %d feeds", imported);
    else SayPodcastCount("Imported %d feeds, %d skipped", imported, skipped);
}

void ExportOpml(HWND dialog)
{
    const std::vector<PodcastSubscription>& subscriptions = PodcastSubscriptions();
    // With no subscriptions, the save dialog is never shown.
    if (subscriptions.empty()) {
        SayPodcast("No subscriptions to export");
        return;
    }
    FileDialogRequest request;
    request.owner = dialog;
    request.filter = TEXT("OPML Files (*.opml)\0*.opml\0All Files (*.*)\0*.*\0");
    request.title = Translate("Export OPML");
    request.defaultExtension = TEXT("opml");
    request.flags = OFN_OVERWRITEPROMPT | OFN_PATHMUSTEXIST;
    WString file = AskForSavePath(request, TEXT("podcasts.opml"));
    if (file.empty()) return;
    // The whole document is built in memory and written in one call; a failed write is only
    // reported.
    if (!WriteWholeFile(file, BuildOpmlExport(subscriptions))) {
        SayPodcast("Failed to create file");
        return;
    }
    SayPodcastCount("Exported %d subscriptions", static_cast<int>(subscriptions.size()));
}
