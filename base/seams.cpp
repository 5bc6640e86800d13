// The real message box, popup menu, file and folder dialogs and shell start behind the
// program's modal choices, and their test replacements.
#include "base/seams.h"
#include "base/file_dialogs.h"
#include <commdlg.h>
#include <shellapi.h>
#include <shlobj.h>
#include <atomic>

namespace {

int RealMessageBox(HWND owner, const WString& text, const WString& caption, UINT flags)
{
    return MessageBoxW(owner, text.c_str(), caption.c_str(), flags);
}

UINT RealPopupMenu(HMENU menu, UINT flags, int x, int y, HWND owner)
{
    return static_cast<UINT>(TrackPopupMenu(menu, flags, x, y, 0, owner, nullptr));
}

bool RealFilePick(const FileDialogRequest& request, bool save, std::vector<WCHAR>& buffer)
{
    // The buffer grows to the request's size but never shrinks, and whatever it already holds is
    // the dialog's initial file name; the last unit is zeroed so that text is always terminated.
    if (buffer.size() < request.bufferChars) buffer.resize(request.bufferChars, 0);
    buffer.back() = 0;
    OPENFILENAMEW ofn = {};
    ofn.lStructSize = sizeof ofn;
    ofn.hwndOwner = request.owner;
    ofn.lpstrFilter = request.filter;
    // Index 1 selects the first pair of the filter's strings.
    ofn.nFilterIndex = 1;
    ofn.lpstrFile = buffer.data();
    ofn.nMaxFile = static_cast<DWORD>(buffer.size());
    ofn.lpstrTitle = request.title;
    ofn.lpstrDefExt = request.defaultExtension;
    ofn.Flags = request.flags;
    return (save ? GetSaveFileNameW(&ofn) : GetOpenFileNameW(&ofn)) != 0;
}

bool RealFolderPick(HWND owner, const WString& title, bool newFolderButton, WString& folder)
{
    // S_FALSE, meaning this thread was already initialized, still counts as success and is
    // balanced by CoUninitialize below; a thread in another apartment mode gets a failure and is
    // left as it was.
    HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);   // the new dialog style needs COM
    BROWSEINFOW info = {};
    info.hwndOwner = owner;
    info.lpszTitle = title.c_str();
    info.ulFlags = BIF_RETURNONLYFSDIRS | BIF_NEWDIALOGSTYLE | (newFolderButton ? 0 : BIF_NONEWFOLDERBUTTON);
    LPITEMIDLIST chosen = SHBrowseForFolderW(&info);
    bool ok = false;
    if (chosen) {
        WCHAR path[MAX_PATH] = {0};
        // The choice is accepted only when it maps to a non-empty file-system path; otherwise
        // `folder` is left untouched and false comes back. The ID list is freed either way.
        ok = SHGetPathFromIDListW(chosen, path) && path[0];
        if (ok) folder = path;
        CoTaskMemFree(chosen);
    }
    if (SUCCEEDED(com)) CoUninitialize();
    return ok;
}

INT_PTR RealLaunch(const WString& file, const WString& parameters, const WString& folder, int show)
{
    // The shell's result is a number above 32 on success and an error code of 32 or less
    // otherwise; empty parameters or folder are passed as null.
    return reinterpret_cast<INT_PTR>(ShellExecuteW(nullptr, TEXT("open"), file.c_str(),
                                                   parameters.empty() ? nullptr : parameters.c_str(),
                                                   folder.empty() ? nullptr : folder.c_str(), show));
}

// Worker threads show boxes too (the update download), so the replacements are atomic.
std::atomic<MessageBoxFn> g_messageBox{RealMessageBox};
std::atomic<PopupMenuFn> g_popupMenu{RealPopupMenu};
std::atomic<FilePickFn> g_filePick{RealFilePick};
std::atomic<FolderPickFn> g_folderPick{RealFolderPick};
std::atomic<LaunchFn> g_launch{RealLaunch};

}  // namespace

int ShowMessageBox(HWND owner, const WString& text, const WString& caption, UINT flags)
{
    // Each call loads the current function, so a replacement installed between calls takes effect
    // on the next one, even on another thread.
    return g_messageBox.load()(owner, text, caption, flags);
}

UINT TrackPopupMenuChoice(HMENU menu, UINT flags, int x, int y, HWND owner)
{
    return g_popupMenu.load()(menu, flags, x, y, owner);
}

bool PickFileName(const FileDialogRequest& request, bool save, std::vector<WCHAR>& buffer)
{
    return g_filePick.load()(request, save, buffer);
}

bool PickFolder(HWND owner, const WString& title, bool newFolderButton, WString& folder)
{
    return g_folderPick.load()(owner, title, newFolderButton, folder);
}

INT_PTR LaunchWithShell(const WString& file, const WString& parameters, const WString& folder, int show)
{
    return g_launch.load()(file, parameters, folder, show);
}

// Null puts the real function back.
void SetMessageBoxForTests(MessageBoxFn fn) { g_messageBox = fn ? fn : RealMessageBox; }
void SetFilePickForTests(FilePickFn fn) { g_filePick = fn ? fn : RealFilePick; }
void SetFolderPickForTests(FolderPickFn fn) { g_folderPick = fn ? fn : RealFolderPick; }
void SetLaunchForTests(LaunchFn fn) { g_launch = fn ? fn : RealLaunch; }
