// Every modal choice of the program behind one replaceable call each: a message box
// (its answer decides what follows), a popup menu's choice, a file or folder pick, and
// the shell start of a downloaded program. Tests put their own in place (null restores
// the real one), so that no modal loop runs.
#pragma once
#include "base/text.h"
#include <vector>

struct FileDialogRequest;   // base/file_dialogs.h

using MessageBoxFn = int (*)(HWND owner, const WString& text, const WString& caption, UINT flags);
// TrackPopupMenu's result: with TPM_RETURNCMD the chosen id (0 for none).
using PopupMenuFn = UINT (*)(HMENU menu, UINT flags, int x, int y, HWND owner);
// The open (or save) dialog for `request`; `buffer` holds the proposed name on entry and
// the choice after OK (for a multiple selection: the folder, then each name, NUL-separated).
using FilePickFn = bool (*)(const FileDialogRequest& request, bool save, std::vector<WCHAR>& buffer);
// A folder of the file system under the caption `title`; `newFolderButton` offers one.
using FolderPickFn = bool (*)(HWND owner, const WString& title, bool newFolderButton, WString& folder);
// Starts `file` with the shell's "open" verb; the shell's result (above 32: started).
using LaunchFn = INT_PTR (*)(const WString& file, const WString& parameters, const WString& folder, int show);

int ShowMessageBox(HWND owner, const WString& text, const WString& caption, UINT flags);
UINT TrackPopupMenuChoice(HMENU menu, UINT flags, int x, int y, HWND owner);
bool PickFileName(const FileDialogRequest& request, bool save, std::vector<WCHAR>& buffer);
bool PickFolder(HWND owner, const WString& title, bool newFolderButton, WString& folder);
INT_PTR LaunchWithShell(const WString& file, const WString& parameters, const WString& folder, int show);

void SetMessageBoxForTests(MessageBoxFn fn);
void SetFilePickForTests(FilePickFn fn);
void SetFolderPickForTests(FolderPickFn fn);
void SetLaunchForTests(LaunchFn fn);
