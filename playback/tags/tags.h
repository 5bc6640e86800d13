// Tags of the current item and the texts made from them.
#pragma once
#include "base/text.h"

// The ID3v1 genre list: 80 names (0 "Blues" .. 79 "Hard Rock"), and its first 20.
extern const char* const g_id3v1GenreNames[80];
extern const char* const g_id3v1BasicGenreNames[20];

// The fields of a 128-byte ID3v1 block, each cut at its first zero byte with
// trailing blanks (and zero bytes) removed.
struct Id3v1Fields {
    bool present = false;   // the block exists and starts with "TAG"
    std::string title, artist, album, year, comment;   // comment: 28 bytes in ID3v1.1, else 30
    int track = 0;          // ID3v1.1 track byte, 0 when none
    int genre = 255;        // the genre byte
};
Id3v1Fields ReadId3v1(const char* block);   // null gives an absent block
Id3v1Fields GetId3v1(DWORD channel);

// Lookups in the tag blocks of the audio library; each gives UTF-8, empty when absent.
std::string FindNameValueTag(const char* list, const char* name);
// The text of a frame of a raw ID3v2 tag, which spans the size its header states.
std::string FindId3v2Frame(const char* tag, const char* frameId);
// ID3v2 text (encoding byte first) as UTF-8.
std::string DecodeId3Text(const unsigned char* data, size_t size);
std::string GetHeaderValue(const char* block, const char* name);
std::string GetStationName(DWORD channel);
// The "icy-br" header of a network stream as a number, 0 when absent.
int GetIcyBitrate(DWORD channel);
// The leading digits of an "icy-br" value as a number (0 when none), kept below overflow.
int IcyBitrateValue(const std::string& value);
std::string GetQuotedMetaValue(const char* meta, const char* name);
void ParseExtendedStreamTitle(const std::string& text, std::string& artist, std::string& title);
void SplitArtistTitle(const std::string& text, std::string& artist, std::string& title);
// UTF-8 value of a tag of `channel` under its common names; empty when none.
std::string GetTagValue(DWORD channel, const char* name);
// The stream title of a radio stream; empty when none.
std::string GetStreamTitle(DWORD channel);

// The channel asked for tags: the decoding source, else the played stream (0: none).
DWORD GetTagChannel();
// The number of channels the item on `channel` carries, which may be more than the
// `played` channels it is heard with; `played` when the audio library cannot tell.
DWORD GetCarriedChannels(DWORD channel, DWORD played);
// `text` cut to at most `maxBytes` bytes, ending on a whole UTF-8 character.
std::string LimitUtf8(const std::string& text, size_t maxBytes);

// The texts of the tag window.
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
