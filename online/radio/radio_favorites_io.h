// Radio favourites through playlist files: import from PLS or M3U, export to M3U.
#pragma once
#include "storage/database.h"
#include <vector>

void ImportRadioFavorites(HWND dialog);   // button 854
void ExportRadioFavorites(HWND dialog);   // button 863

// The stations of a PLS (by the ".pls" extension) or M3U file stored as favourites;
// the number stored.
int ImportRadioFavoritesFrom(const WString& path);
// The favourites as an M3U file's bytes, and written to a file (false when it cannot be created).
std::string RadioFavoritesM3u(const std::vector<RadioFavorite>& favorites);
bool WriteRadioFavoritesM3u(const WString& path, const std::vector<RadioFavorite>& favorites);
