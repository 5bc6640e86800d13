// Tags of the current item and the texts made from them. Stand-ins for now: they do nothing and give empty results.
#include "playback/tags.h"

std::string GetTagValue(DWORD, const char*) { return {}; }
std::string GetStreamTitle(DWORD) { return {}; }
WString GetTitleText() { return {}; }
WString GetArtistText() { return {}; }
WString GetAlbumText() { return {}; }
WString GetYearText() { return {}; }
WString GetTrackText() { return {}; }
WString GetGenreText() { return {}; }
WString GetCommentText() { return {}; }
WString GetStreamInfoText() { return {}; }
WString GetDurationText() { return {}; }
WString GetFileNameText() { return {}; }
int GetIcyBitrate(DWORD) { return 0; }
