// The internet radio dialog and the favourites. Stand-ins for now: they do nothing and give empty results.
#include "online/radio/radio_dialog.h"

void ShowRadioDialog() {}
void AddCurrentStreamToFavorites() {}
