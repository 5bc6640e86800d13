// Turning a found station into a playable URL or a list of labelled streams: the
// playlist-URL test, the PLS/M3U body readers, the iHeartRadio stream lookup and the
// stream menu. Only http and https URLs come out of here.
#pragma once
#include "online/radio/radio_search.h"
#include <string>
#include <vector>

struct StationStream {
    WString url;
    WString label;
};

bool IsPlaylistUrl(const WString& url);
WString ExtractFirstStreamUrl(const std::string& utf8Body);
std::vector<StationStream> ParsePlaylistEntries(const std::string& utf8Body);
// Follows playlists to a stream, at most 3 fetches; empty on failure.
WString ResolvePlaylistUrl(const WString& url);
std::vector<StationStream> FetchPlaylistEntries(const WString& url);
// What a station's link leads to: the link itself when it answers with a stream (or not
// at all, which the player then says), else the first stream of the playlist it answers
// with (PLS, M3U, ASX, XSPF; a redirect to one too), its inner playlists followed. An
// answer that is a playlist naming no http(s) stream gives empty, `unplayable` set. A
// look the user gave up with Escape gives empty, `givenUp` set (when given).
WString ResolveStationLink(const WString& url, bool& unplayable, bool* givenUp = nullptr);
// Letters, digits, '-' and '_' only: the id goes into a request path.
bool IsSafeStationId(const WString& stationId);
WString GetIHeartStreamUrl(const WString& stationId);
std::vector<StationStream> GetIHeartStreams(const WString& stationId);
WString ResolveStationUrl(const RadioSearchResult& result);
std::vector<StationStream> GetStationStreams(const RadioSearchResult& result);
// One stream: its URL; several: a popup menu at the mouse, empty when dismissed.
WString ChooseStreamMenu(HWND owner, const std::vector<StationStream>& streams);
