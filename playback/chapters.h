// Chapter lists and moving between chapters.
#pragma once
#include <windows.h>

void GoToPreviousChapter();
void GoToNextChapter();
// Fills the player's chapter list from the tags of `channel` (the item's info channel).
void BuildChapterList(DWORD channel);
