// The internet radio dialog and the favourites.
#pragma once
#include <windows.h>

void ShowRadioDialog();
void AddCurrentStreamToFavorites();
