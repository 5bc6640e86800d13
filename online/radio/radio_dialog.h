// The Internet Radio dialog with its favourites and searches, and Add Stream to Favorites.
#pragma once
#include <windows.h>

void ShowRadioDialog();               // command 107
void AddCurrentStreamToFavorites();   // command 113
