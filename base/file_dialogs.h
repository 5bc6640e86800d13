// What the system's open and save dialogs are asked for, so every caller sets them up
// alike, and the one-path forms of the question.
#pragma once
#include "base/text.h"
#include <vector>

struct FileDialogRequest {
    HWND owner = nullptr;
    const WCHAR* filter = nullptr;            // NUL-ended pairs, closed by a second NUL
    const WCHAR* title = nullptr;             // null: the system's own caption
    const WCHAR* defaultExtension = nullptr;  // added to a typed name without one
    DWORD flags = 0;
    DWORD bufferChars = MAX_PATH;
};

// The dialog itself is PickFileName (base/seams.h), which tests replace.
// One existing or new path, or empty on Cancel.
WString AskForOpenPath(const FileDialogRequest& request);
WString AskForSavePath(const FileDialogRequest& request, const WString& proposed);
