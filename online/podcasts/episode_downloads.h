// Episode download planning: safe file names, the target folder, and the jobs of one
// Download or Download All command with their skipped count.
#pragma once
#include "online/downloads.h"
#include "online/podcasts/podcast_feed.h"
#include <vector>

// A name that stays one file in its folder: separators, reserved characters and control
// characters become '_', a device name gets a '_' in front, ends lose blanks and dots,
// and the length is capped.
WString SanitizeFileName(const WString& name);
// The downloads folder with a final '\', and the feed's subfolder (created) when asked
// and the name gives one.
WString EpisodeFolder(const WString& downloadsPath, bool organizeByFeed, const WString& feedName);

struct DownloadPlan {
    std::vector<EpisodeDownloadJob> jobs;
    int skipped = 0;   // every episode left out, for either reason below
    int noAudio = 0;   // of those, the ones without an audio link the program fetches
};
// The jobs for these episodes (indices outside the list are ignored): episodes without
// audio or whose file exists are skipped; names repeated in the batch get " (n)".
DownloadPlan PlanEpisodeDownloads(const std::vector<PodcastEpisode>& episodes, const std::vector<int>& indices,
                                  const WString& folder);
