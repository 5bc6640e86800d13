// One existing or new path from the system's open and save dialogs (through base/seams).
#include "base/file_dialogs.h"
#include "base/seams.h"
#include <commdlg.h>

static WString AskForPath(const FileDialogRequest& request, bool save, const WString& proposed)
{
    std::vector<WCHAR> buffer(request.bufferChars, 0);
    if (proposed.size() < buffer.size()) std::copy(proposed.begin(), proposed.end(), buffer.begin());
    if (!PickFileName(request, save, buffer)) return WString();
    return WString(buffer.data());
}

WString AskForOpenPath(const FileDialogRequest& request) { return AskForPath(request, false, WString()); }

WString AskForSavePath(const FileDialogRequest& request, const WString& proposed)
{
    return AskForPath(request, true, proposed);
}
