// The current item's chapter list: read from its tags or handed over from
// outside, and the moves to the next and previous chapter.
#pragma once
#include "playback/player.h"
#include <vector>

// Fills the player's chapter list from the tags of `channel` (the item's info
// channel), unless a list handed over by SetExternalChapters is waiting.
void BuildChapterList(DWORD channel);
// Append the chapters of the Vorbis comments (CHAPTERnnn) or ID3v2 CHAP frames of `channel`.
void ParseVorbisChapters(DWORD channel);
void ParseId3v2Chapters(DWORD channel);
// The same over raw blocks: a NAME=value list, and an ID3v2 tag of `length` bytes.
void AppendVorbisChapters(const char* list, std::vector<Chapter>& chapters);
void AppendId3v2Chapters(const unsigned char* tag, size_t length, std::vector<Chapter>& chapters);
// Installs a list (a podcast episode's) that the next BuildChapterList keeps.
void SetExternalChapters(const std::vector<Chapter>& list);
// Seek to the next or previous chapter and speak it; false when nothing was done.
bool GoToNextChapter();
bool GoToPreviousChapter();
