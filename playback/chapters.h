// Chapter lists and moving between chapters.
#pragma once
#include <windows.h>

void GoToPreviousChapter();
void GoToNextChapter();
