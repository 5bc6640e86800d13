// The Options dialog and its pages. Stand-ins for now: they do nothing and give empty results.
#include "app/options_dialog.h"

void ShowOptionsDialog() {}
