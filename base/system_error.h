// The words for a Win32 error code, for the messages that tell the user why something failed.
#pragma once
#include "base/text.h"

// The system's text for a Win32 error code ("There is not enough space on the disk"),
// without the final full stop; "error N" when the system has none.
WString SystemErrorText(DWORD code);
