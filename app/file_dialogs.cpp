// The system's open and save dialogs behind one call each.
#include "app/file_dialogs.h"
#include <commdlg.h>

// Shows the open dialog, or the save dialog when `save` is true, using only the fields of
// `request` set below. It returns true only when the user confirmed a name, which is then left in
// `buffer`.
bool AskForFileName(const FileDialogRequest& request, bool save, std::vector<WCHAR>& buffer)
{
    // The buffer only grows. A caller's longer buffer keeps its size, and a shorter one is padded
    // with NULs up to bufferChars. The last element is set to 0 so the proposed name ends inside
    // the nMaxFile characters the dialog is told about.
    if (buffer.size() < request.bufferChars) buffer.resize(request.bufferChars, 0);
    buffer.back() = 0;
    // Every field not set below starts at zero. nFilterIndex 1 picks the first pair of the filter
    // list.
    OPENFILENAMEW ofn = {};
    ofn.lStructSize = sizeof ofn;
    ofn.hwndOwner = request.owner;
    ofn.lpstrFilter = request.filter;
    ofn.nFilterIndex = 1;
    ofn.lpstrFile = buffer.data();
    ofn.nMaxFile = static_cast<DWORD>(buffer.size());
    ofn.lpstrTitle = request.title;
    ofn.lpstrDefExt = request.defaultExtension;
    ofn.Flags = request.flags;
    return (save ? GetSaveFileNameW(&ofn) : GetOpenFileNameW(&ofn)) != 0;
}

static WString AskForPath(const FileDialogRequest& request, bool save, const WString& proposed)
{
    std::vector<WCHAR> buffer(request.bufferChars, 0);
    // The proposed name is copied only when it leaves room for the ending NUL. A longer one is
    // dropped, and the dialog opens with no name.
    if (proposed.size() < buffer.size()) std::copy(proposed.begin(), proposed.end(), buffer.begin());
    if (!AskForFileName(request, save, buffer)) return WString();
    // The text is taken up to its first NUL, so a multiple selection gives only its folder.
    return WString(buffer.data());
}

WString AskForOpenPath(const FileDialogRequest& request) { return AskForPath(request, false, WString()); }

WString AskForSavePath(const FileDialogRequest& request, const WString& proposed)
{
    return AskForPath(request, true, proposed);
}
