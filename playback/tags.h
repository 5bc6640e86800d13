// Tags of the current item and the texts made from them.
#pragma once
#include "app/text.h"

// Lookups in the tag blocks of the audio library; each gives UTF-8, empty when absent.
std::string FindNameValueTag(const char* list, const char* name);
std::string FindId3v2Frame(const char* tag, const char* frameId);
std::string DecodeId3Text(const unsigned char* data, size_t size);
std::string GetHeaderValue(const char* block, const char* name);
std::string GetStationName(DWORD channel);
std::string GetQuotedMetaValue(const char* meta, const char* name);
void ParseExtendedStreamTitle(const std::string& text, std::string& artist, std::string& title);
void SplitArtistTitle(const std::string& text, std::string& artist, std::string& title);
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
