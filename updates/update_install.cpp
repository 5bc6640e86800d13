// Starting the downloaded installer with "/SILENT", or writing update.bat beside the
// program and starting it hidden, then closing the main window.
#include "updates/update_install.h"
#include "base/l10n.h"
#include "base/window_link.h"
#include "base/paths.h"
#include "base/whole_file.h"
#include "updates/update_download.h"
#include "updates/update_script.h"
#include "base/seams.h"

namespace {

// Both the message and the title are translated, and the box is owned by GetMessageBoxOwner's
// window.
void ShowUpdateError(const char* english)
{
    ShowMessageBox(GetMessageBoxOwner(), Translate(english), Translate("Update Error"), MB_OK | MB_ICONERROR);
}

// WM_CLOSE is posted, so the main window closes through its own handling after ApplyUpdate has
// returned. With no main window, nothing happens.
void CloseMainWindow()
{
    HWND window = GetMainWindow();
    if (window) PostMessageW(window, WM_CLOSE, 0, 0);
}

}  // namespace

// The branch follows the flag DownloadUpdate recorded from the asset URL. Paths are rebuilt from
// the same download id, so they find the file only in the process that downloaded it.
void ApplyUpdate()
{
    if (LastUpdateWasInstaller()) {
        WString installer = GetInstallerTempPath();
        if (!PathExists(installer)) {
            ShowUpdateError("Update file not found. The download may have failed.");
            return;
        }
        // Only a result above 32 counts as started, and only then is the main window closed.
        if (LaunchWithShell(installer, TEXT("/SILENT"), WString(), SW_SHOWNORMAL) > 32) CloseMainWindow();
        else ShowUpdateError("Failed to launch installer.");
        return;
    }
    WString folder = GetExeDirectory();
    WString archive = GetUpdateZipTempPath();
    WString script = folder + TEXT("\\update.bat");
    // The unpack folder sits beside the program and is handed to BuildUpdateScript along with the
    // archive and target folder.
    WString unpack = folder + TEXT("\\update_temp");
    WString exeName = FileNameFromPath(GetExePath());
    if (!PathExists(archive)) {
        ShowUpdateError("Update file not found. The download may have failed.");
        return;
    }
    std::string bytes;
    // The script is complete and closed before anything starts it.
    if (!BuildUpdateScript(archive, unpack, folder, exeName, bytes) || !WriteWholeFile(script, bytes) ||
        LaunchWithShell(script, WString(), folder, SW_HIDE) <= 32) {
        // Failing to build, write or start the script gives the same message, and the program
        // keeps running.
        ShowUpdateError("Failed to launch update script.");
        return;
    }
    CloseMainWindow();
}

void ReportUnappliedUpdate()
{
    WString marker = UpdateNotAppliedMarkerPath(GetExeDirectory());
    std::string bytes;
    if (!ReadWholeFileBytes(marker, bytes)) return;
    // The marker is deleted before the box appears, so the report shows once even if the program
    // is closed while it is open.
    DeleteFileW(marker.c_str());
    WString archive = DecodeTextFileBytes(bytes);
    while (!archive.empty() && (archive.back() == '\r' || archive.back() == '\n' || archive.back() == ' '))
        archive.pop_back();
    if (archive.size() >= 2 && archive.front() == '"' && archive.back() == '"') archive = archive.substr(1, archive.size() - 2);
    WString text = Translate("The update could not be installed: its archive could not be unpacked, and "
                             "Quorvelline is unchanged. The archive was kept at:");
    ShowMessageBox(GetMessageBoxOwner(), (text + TEXT("\n") + archive).c_str(), Translate("Update Error"),
                   MB_OK | MB_ICONERROR);
}
