// The update progress dialog: its procedure, the status text, and its message loop.
#include "updates/update_progress.h"
#include "base/l10n.h"
#include "base/messages.h"
#include "resources/resource.h"
#include <commctrl.h>
#include <stdio.h>

namespace {

// The global is set when a dialog is created. It is cleared when that record's dialog is
// destroyed, or when RunUpdateProgressLoop ends.
std::shared_ptr<UpdateProgress> g_updateProgress;

// The record the dialog was created for, held by the dialog until it is destroyed.
struct DialogHold {
    std::shared_ptr<UpdateProgress> progress;
};

// The DialogHold pointer is stored in DWLP_USER at WM_INITDIALOG; earlier messages read null,
// hence the checks. It is freed at WM_NCDESTROY, the window's last message.
INT_PTR CALLBACK UpdateProgressDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    DialogHold* hold = reinterpret_cast<DialogHold*>(GetWindowLongPtrW(dialog, DWLP_USER));
    switch (message) {
    case WM_INITDIALOG: {
        hold = reinterpret_cast<DialogHold*>(lParam);
        SetWindowLongPtrW(dialog, DWLP_USER, reinterpret_cast<LONG_PTR>(hold));
        LocalizeDialog(dialog);
        // Storing the control handles in the shared record lets progress updates reach them. The
        // bar's 0 to 100 range matches UpdateProgressPercent.
        UpdateProgress& p = *hold->progress;
        p.dialog = dialog;
        p.progressBar = GetDlgItem(dialog, IDC_UPDATE_BAR);
        p.statusText = GetDlgItem(dialog, IDC_UPDATE_STATUS);
        SendMessageW(p.progressBar, PBM_SETRANGE, 0, MAKELPARAM(0, 100));
        return TRUE;
    }
    case WM_COMMAND:
        // Cancelling only sets the flag. The dialog stays until the download thread sees false
        // from the callback and posts its outcome.
        if (LOWORD(wParam) == IDCANCEL && hold) hold->progress->cancelled = true;   // closed when the thread reports
        return TRUE;
    case WM_CLOSE:
        if (hold) hold->progress->cancelled = true;
        return TRUE;
    case WM_APP_UPDATE_PROGRESS:
        if (hold) {
            // The counts are read when the message is handled, so a burst of posted messages all
            // show the latest numbers.
            uint64_t done = hold->progress->doneBytes, total = hold->progress->totalBytes;
            SendMessageW(hold->progress->progressBar, PBM_SETPOS, UpdateProgressPercent(done, total), 0);
            SetWindowTextW(hold->progress->statusText, UpdateProgressText(done, total).c_str());
        }
        return TRUE;
    case WM_APP_UPDATE_DOWNLOAD_SUCCEEDED:
    case WM_APP_UPDATE_DOWNLOAD_FAILED:
        DestroyWindow(dialog);
        return TRUE;
    case WM_NCDESTROY:
        SetWindowLongPtrW(dialog, DWLP_USER, 0);
        // The global is cleared only while it still points at this dialog's record, so a newer
        // download's record survives.
        if (hold && g_updateProgress == hold->progress) g_updateProgress.reset();
        delete hold;
        return FALSE;
    }
    return FALSE;
}

}  // namespace

std::shared_ptr<UpdateProgress> CurrentUpdateProgress() { return g_updateProgress; }

// The hold is allocated before creation because WM_INITDIALOG receives it in lParam. If creation
// fails, it is deleted here, and the global is left untouched.
HWND CreateUpdateProgressDialog(HWND owner, const std::shared_ptr<UpdateProgress>& progress)
{
    DialogHold* hold = new DialogHold{progress};
    HWND dialog = CreateDialogParamW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDD_UPDATE_PROGRESS), owner,
                                     UpdateProgressDlgProc, reinterpret_cast<LPARAM>(hold));
    if (!dialog) {
        delete hold;
        return nullptr;
    }
    g_updateProgress = progress;
    ShowWindow(dialog, SW_SHOW);
    return dialog;
}

void RunUpdateProgressLoop(HWND dialog)
{
    // The loop takes its own reference because the dialog's destruction resets the global; the
    // quit path can still set cancelled through it.
    std::shared_ptr<UpdateProgress> progress = g_updateProgress;
    MSG msg;
    while (dialog && IsWindow(dialog)) {
        BOOL got = GetMessageW(&msg, nullptr, 0, 0);
        // GetMessageW returns 0 for WM_QUIT and -1 on error. The quit is posted again with its
        // exit code so that the main loop ends too.
        if (got == 0) {
            if (progress) progress->cancelled = true;
            PostQuitMessage(static_cast<int>(msg.wParam));
            break;
        }
        if (got == -1) break;
        if (IsDialogMessageW(dialog, &msg)) continue;
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    // The global is also reset when the loop ends by error while the dialog still exists.
    g_updateProgress.reset();
}

// For example, 3,000,000 of 12,000,000 gives 25. An unknown total of 0 gives 0, and done beyond
// total is capped at 100.
int UpdateProgressPercent(uint64_t done, uint64_t total)
{
    if (total == 0) return 0;
    uint64_t percent = done * 100 / total;
    return percent > 100 ? 100 : static_cast<int>(percent);
}

WString UpdateProgressText(uint64_t done, uint64_t total)
{
    char text[256];
    // A translated format must keep the same three conversions in this order. For example,
    // 5,242,880 of 10,485,760 gives "Downloading: 5.0 MB / 10.0 MB (50%)".
    snprintf(text, sizeof text, TranslateUtf8("Downloading: %.1f MB / %.1f MB (%d%%)"),
             static_cast<double>(done) / 1048576.0, static_cast<double>(total) / 1048576.0,
             UpdateProgressPercent(done, total));
    return Utf8ToWide(text);
}

// This runs on the download thread. The counts are stored before posting so the dialog reads them;
// with no dialog, only the cancel flag matters.
bool UpdateProgressCallback(UpdateProgress& progress, HWND dialog, uint64_t done, uint64_t total)
{
    progress.doneBytes = done;
    progress.totalBytes = total;
    if (dialog) PostMessageW(dialog, WM_APP_UPDATE_PROGRESS, 0, 0);
    return !progress.cancelled;
}
