// Tags of the current item and the texts made from them.
#pragma once
#include "app/text.h"

// UTF-8 value of a tag of `channel` under its common names; empty when none.
std::string GetTagValue(DWORD channel, const char* name);
// The stream title of a radio stream; empty when none.
std::string GetStreamTitle(DWORD channel);
WString GetTitleText();
WString GetArtistText();
WString GetAlbumText();
WString GetYearText();
WString GetTrackText();
WString GetGenreText();
WString GetCommentText();
WString GetStreamInfoText();
WString GetDurationText();
WString GetFileNameText();
// The "icy-br" header of a network stream, 0 when absent.
int GetIcyBitrate(DWORD channel);
