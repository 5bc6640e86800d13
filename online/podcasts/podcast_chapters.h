// Podcasting 2.0 chapter files: the JSON scan and the fetch of an episode's file.
#pragma once
#include "playback/player.h"
#include <vector>

// The chapter objects of a chapters document, in file order; false when it has none.
bool ParsePodcastChapters(const WString& text, std::vector<Chapter>& chapters);
// Fetches an http or https chapters URL and parses it.
bool LoadPodcastChapters(const WString& chaptersUrl, std::vector<Chapter>& chapters);
