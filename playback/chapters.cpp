// Chapter lists and moving between chapters. Stand-ins for now: they do nothing and give empty results.
#include "playback/chapters.h"
#include "playback/player.h"

void GoToPreviousChapter() {}
void GoToNextChapter() {}

// Keeps an installed external list once; otherwise the list is emptied (reading
// chapters from tags comes with the chapter commands).
void BuildChapterList(DWORD)
{
    if (g_player.externalChaptersSet) {
        g_player.externalChaptersSet = false;
        return;
    }
    g_player.chapters.clear();
}
