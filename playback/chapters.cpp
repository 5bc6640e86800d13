// Chapter lists and moving between chapters. Stand-ins for now: they do nothing and give empty results.
#include "playback/chapters.h"

void GoToPreviousChapter() {}
void GoToNextChapter() {}
