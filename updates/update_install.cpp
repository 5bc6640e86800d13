// Starting the downloaded installer with "/SILENT", or writing update.bat beside the
// program and starting it hidden, then closing the main window.
#include "updates/update_install.h"
#include "app/l10n.h"
#include "app/main_window.h"
#include "app/paths.h"
#include "updates/update_download.h"
#include "updates/update_script.h"
#include "app/seams.h"

namespace {

void ShowUpdateError(const char* english)
{
    ShowMessageBox(GetMessageBoxOwner(), Translate(english), Translate("Update Error"), MB_OK | MB_ICONERROR);
}

void CloseMainWindow()
{
    HWND window = GetMainWindow();
    if (window) PostMessageW(window, WM_CLOSE, 0, 0);
}

}  // namespace

void ApplyUpdate()
{
    if (LastUpdateWasInstaller()) {
        WString installer = GetInstallerTempPath();
        if (!PathExists(installer)) {
            ShowUpdateError("Update file not found. The download may have failed.");
            return;
        }
        if (LaunchWithShell(installer, TEXT("/SILENT"), WString(), SW_SHOWNORMAL) > 32) CloseMainWindow();
        else ShowUpdateError("Failed to launch installer.");
        return;
    }
    WString folder = GetExeDirectory();
    WString archive = GetUpdateZipTempPath();
    WString script = folder + TEXT("\\update.bat");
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
        ShowUpdateError("Failed to launch update script.");
        return;
    }
    CloseMainWindow();
}
