// The names of the keys as their key caps say them ("Left", "Num 4", "F13", "Space"),
// for every place that names a key combination: the Options list of hotkeys and the
// screen reader's reading of a hot key control. Wine's GetKeyNameTextW gives X key
// names ("KP_Left", "Return") or nothing, so the names are a table of our own, kept by
// a Windows build as it is.
#pragma once
#include "platform/paths.h"

// The key cap's name of a virtual key; empty for a key the table does not hold.
WString KeyCapName(UINT virtualKey);
