// OPML files of podcast subscriptions: the reader of feed outlines and the exported text.
#pragma once
#include "base/paths.h"
#include "storage/database.h"
#include <utility>
#include <vector>

using OpmlFeed = std::pair<WString, WString>;   // title, feed URL

// The feed outlines of an OPML text (those with an xmlUrl), references decoded, in order.
std::vector<OpmlFeed> ParseOpmlText(const WString& text);
// The same for a file of 1 byte to 10 MiB; empty when it cannot be read.
std::vector<OpmlFeed> ParseOpmlFile(const WString& path);
// The exported file's bytes: UTF-8 with its byte-order mark, LF line ends.
std::string BuildOpmlExport(const std::vector<PodcastSubscription>& subscriptions);
