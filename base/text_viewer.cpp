// The read-only text viewer: dialog 910 with one read-only multi-line edit that
// opens with the caret on its first line, read line by line as any edit is.
#include "base/text_viewer.h"
#include "base/dialog_helpers.h"
#include "base/l10n.h"
#include "resources/resource.h"

namespace {

// What the open viewer shows; replaced by the next call.
WString g_viewerTitle;
WString g_viewerText;

// The edit control breaks lines only at CR LF: lone LFs and CRs (tag values
// often carry them) become CR LF.
WString WithCrLf(const WString& text)
{
    WString out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        WCHAR c = text[i];
        if (c == '\r') {
            out += TEXT("\r\n");
            if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
        } else if (c == '\n') {
            out += TEXT("\r\n");
        } else {
            out += c;
        }
    }
    return out;
}

WNDPROC g_editProc = nullptr;

// A multi-line edit takes every key for itself; Enter and Escape are left to the
// dialog, so that they close it (IDOK, IDCANCEL) even though it has no button.
LRESULT CALLBACK ViewerEditProc(HWND edit, UINT message, WPARAM wParam, LPARAM lParam)
{
    LRESULT result = CallWindowProcW(g_editProc, edit, message, wParam, lParam);
    if (message == WM_GETDLGCODE) {
        const MSG* msg = reinterpret_cast<const MSG*>(lParam);
        if (msg && msg->message == WM_KEYDOWN && (msg->wParam == VK_RETURN || msg->wParam == VK_ESCAPE))
            result &= ~(DLGC_WANTALLKEYS | DLGC_WANTMESSAGE);
    }
    return result;
}

}  // namespace

INT_PTR CALLBACK TextViewerDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM)
{
    switch (message) {
    case WM_INITDIALOG: {
        LocalizeDialog(dialog);
        SetWindowTextW(dialog, g_viewerTitle.c_str());
        HWND edit = GetDlgItem(dialog, IDC_VIEWER_TEXT);
        g_editProc = SubclassDialogItem(dialog, IDC_VIEWER_TEXT, ViewerEditProc);
        SetWindowTextW(edit, g_viewerText.c_str());
        SendMessageW(edit, EM_SETSEL, 0, 0);
        SendMessageW(edit, EM_SCROLLCARET, 0, 0);
        SetFocus(edit);
        return FALSE;   // the focus was set here
    }
    case WM_COMMAND:
        if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) {
            EndDialog(dialog, LOWORD(wParam));
            return TRUE;
        }
        return FALSE;
    case WM_KEYDOWN:
        if (wParam == VK_RETURN || wParam == VK_ESCAPE) {
            EndDialog(dialog, IDCANCEL);
            return TRUE;
        }
        return FALSE;
    default: return FALSE;
    }
}

void ShowTextViewer(const WString& title, const WString& text)
{
    g_viewerTitle = title;
    g_viewerText = WithCrLf(text);
    DialogBoxParamW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDD_TEXT_VIEWER), GetMessageBoxOwner(), TextViewerDlgProc, 0);
}
