// What the radio dialog's parts share: the favourites as the list shows them, the
// last search's results, and the one way a station starts.
#pragma once
#include "online/radio/radio_search.h"
#include "storage/database.h"
#include <vector>

std::vector<RadioFavorite>& RadioFavorites();            // line i of list 852 is element i
// Reloads the favourites from the database into the vector and list 852.
void RefreshFavoritesList(HWND dialog);
// The playlist becomes the one URL and it starts playing; `name`, when given, is what
// its announcement calls it.
void PlayStationUrl(const WString& url, const WString& name = WString());
// Runs dialog 860 as Add Station owned by `owner`, with an optional URL filled in; 1 on OK.
INT_PTR RunAddStationDialog(HWND owner, const WString& prefill);
// Runs dialog 860 as Edit Station; the fields go in and come back through name and url.
INT_PTR RunEditStationDialog(HWND owner, WString& name, WString& url);
// Puts a text on the clipboard as CF_UNICODETEXT; false when it could not.
bool CopyTextToClipboard(HWND owner, const WString& text);
