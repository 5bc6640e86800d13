// What the Podcasts dialog's parts share: the subscriptions, episodes and search
// results as the lists show them, the current subscription, and the dialog's message.
#pragma once
#include "base/messages.h"
#include "online/podcasts/directory_search.h"
#include "online/podcasts/podcast_feed.h"
#include "storage/database.h"
#include <vector>

std::vector<PodcastSubscription>& PodcastSubscriptions();   // line i of list 952
std::vector<PodcastEpisode>& PodcastEpisodes();             // line i of list 953
std::vector<ItunesPodcastResult>& PodcastSearchResults();   // line i of list 962
int& CurrentSubscriptionId();                               // -1 before the first load
int& LastEpisodeCaret();

// Speaks the translation of an English text, interrupting.
void SayPodcast(const char* english);
// The translation of a format with one or two numbers, spoken, interrupting.
void SayPodcastCount(const char* english, int a, int b = 0);

void ReloadSubscriptionList(HWND dialog);
void LoadEpisodes(HWND dialog, const WString& feedUrl);
void NotifyEpisodeCaret(HWND list);
// The playlist becomes these URLs and the first starts; false when none was playable.
bool PlayEpisodeUrls(const std::vector<WString>& urls);

// The commands of the two tabs.
void LoadSelectedSubscription(HWND dialog);
void RefreshSelectedSubscription(HWND dialog);
void PlaySelectedEpisodes(HWND dialog);
void PlayCaretEpisode(HWND dialog);
void PreviewSelectedResult(HWND dialog);
void SearchDirectory(HWND dialog);
void SubscribeToSelectedResult(HWND dialog);
void AddFeedByUrl(HWND dialog);
void UnsubscribeSelected(HWND dialog);
void MoveSelectedSubscription(HWND dialog, int step);
void DownloadSelectedEpisodes(HWND dialog);
void DownloadAllEpisodes(HWND dialog);
void ImportOpml(HWND dialog);
void ExportOpml(HWND dialog);

// The subclass procedures of list 952, list 953 and edit 955.
void SubclassPodcastControls(HWND dialog);
