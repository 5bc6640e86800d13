// Podcasting 2.0 chapter files: the JSON scan and the fetch of an episode's file.
#pragma once
#include "playback/player.h"
#include <vector>

// The chapter objects of a chapters document, in file order; false when it has none.
bool ParsePodcastChapters(const WString& text, std::vector<Chapter>& chapters);
// Fetches an http or https chapters URL, within the bounds of the other text requests,
// and parses it; `failed` (when given) is set when the request itself failed (no answer,
// an error status, a cut-off body, given up with Escape), not when the answer holds none.
bool LoadPodcastChapters(const WString& chaptersUrl, std::vector<Chapter>& chapters, bool* failed = nullptr);
