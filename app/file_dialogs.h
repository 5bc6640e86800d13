// The system's open and save dialogs behind one call each, so every caller sets
// them up alike and tests can reason about one place.
#pragma once
#include "app/text.h"
#include <vector>

struct FileDialogRequest {
    HWND owner = nullptr;
    const WCHAR* filter = nullptr;            // NUL-ended pairs, closed by a second NUL
    const WCHAR* title = nullptr;             // null: the system's own caption
    const WCHAR* defaultExtension = nullptr;  // added to a typed name without one
    DWORD flags = 0;
    DWORD bufferChars = MAX_PATH;
};

// Shows the dialog. `buffer` holds the proposed name on entry and the choice after OK
// (for a multiple selection: the folder, then each name, NUL-separated).
bool AskForFileName(const FileDialogRequest& request, bool save, std::vector<WCHAR>& buffer);
// One existing or new path, or empty on Cancel.
WString AskForOpenPath(const FileDialogRequest& request);
WString AskForSavePath(const FileDialogRequest& request, const WString& proposed);
