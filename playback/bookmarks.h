// The Bookmarks dialog.
#pragma once
#include <windows.h>

void ShowBookmarksDialog();
