// The dialog layout audit: a hidden, filled and translated copy of the Options dialog
// whose labels, check boxes and buttons are measured in its own font, and the report of
// those too narrow, shown in a box and saved beside the program.
#include "window/layout_audit.h"
#include "base/l10n.h"
#include "window/main_window.h"
#include "window/options/options_dialog.h"
#include "base/paths.h"
#include "base/whole_file.h"
#include "base/seams.h"
#include "resources/resource.h"
#include <commctrl.h>

namespace {

const int kClassNameUnits = 64;
const size_t kReportTextLimit = 60;
const size_t kReportTextKept = 57;

struct AuditContext {
    HDC dc;
    std::vector<LayoutFinding> findings;
};

// The room a control's own drawing takes beside its text: -1 for controls not measured.
int TextMargin(const WCHAR* className, LONG style)
{
    if (lstrcmpiW(className, TEXT("Static")) == 0) return 2;
    if (lstrcmpiW(className, TEXT("Button")) != 0) return -1;
    switch (style & 0xF) {
    case BS_CHECKBOX:
    case BS_AUTOCHECKBOX:
    case BS_RADIOBUTTON:
    case BS_3STATE:
    case BS_AUTO3STATE:
    case BS_AUTORADIOBUTTON:
        return 18;   // the box or circle
    default:
        return 10;   // push buttons and group boxes
    }
}

WString WindowText(HWND window)
{
    int length = GetWindowTextLengthW(window);
    if (length <= 0) return WString();
    WString text(static_cast<size_t>(length) + 1, 0);
    int got = GetWindowTextW(window, &text[0], length + 1);
    text.resize(got > 0 ? static_cast<size_t>(got) : 0);
    return text;
}

BOOL CALLBACK AuditControlEnumProc(HWND control, LPARAM param)
{
    AuditContext& context = *reinterpret_cast<AuditContext*>(param);
    WCHAR className[kClassNameUnits] = {0};
    GetClassNameW(control, className, kClassNameUnits);
    int margin = TextMargin(className, GetWindowLongW(control, GWL_STYLE));
    if (margin < 0) return TRUE;
    WString text = WindowText(control);
    if (text.empty()) return TRUE;

    WString shown = LabelDisplayText(text);
    SIZE extent = {0, 0};
    GetTextExtentPoint32W(context.dc, shown.c_str(), static_cast<int>(shown.size()), &extent);
    RECT rect;
    GetWindowRect(control, &rect);
    int available = rect.right - rect.left;
    int needed = extent.cx + margin;
    if (available < needed) context.findings.push_back({GetDlgCtrlID(control), text, className, available, needed});
    return TRUE;
}

// At most 60 characters: a longer text keeps its first 57 and "...".
WString ShortenedText(const WString& text)
{
    if (text.size() <= kReportTextLimit) return text;
    size_t keep = kReportTextKept;
    if (IS_HIGH_SURROGATE(text[keep - 1])) --keep;   // never half a character
    return text.substr(0, keep) + TEXT("...");
}

// The text file's form: a UTF-8 byte-order mark and CR LF line ends.
std::string ReportFileBytes(const WString& report)
{
    std::string utf8 = WideToUtf8(report);
    std::string bytes = "\xEF\xBB\xBF";
    for (char c : utf8) {
        if (c == '\n') bytes += '\r';
        bytes += c;
    }
    return bytes;
}

HWND CreateHiddenOptionsDialog(HWND owner)
{
    INITCOMMONCONTROLSEX icc = {sizeof icc, ICC_TAB_CLASSES | ICC_HOTKEY_CLASS};
    InitCommonControlsEx(&icc);
    return CreateDialogParamW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDD_OPTIONS), owner, OptionsDlgProc, 0);
}

}  // namespace

WString LabelDisplayText(const WString& text)
{
    WString shown;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '&' && i + 1 < text.size()) {
            ++i;   // the marker goes; "&&" leaves one "&"
        }
        shown += text[i];
    }
    return shown;
}

std::vector<LayoutFinding> AuditDialogControls(HWND dialog)
{
    for (HWND child = GetWindow(dialog, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
        ShowWindow(child, SW_SHOW);
    AuditContext context{GetDC(dialog), {}};
    HFONT font = reinterpret_cast<HFONT>(SendMessageW(dialog, WM_GETFONT, 0, 0));
    HGDIOBJ previous = font ? SelectObject(context.dc, font) : nullptr;
    EnumChildWindows(dialog, AuditControlEnumProc, reinterpret_cast<LPARAM>(&context));
    if (font) SelectObject(context.dc, previous);
    ReleaseDC(dialog, context.dc);
    return context.findings;
}

WString FormatLayoutReport(const std::vector<LayoutFinding>& findings)
{
    WString report = WString(Translate("Truncated controls:")) + TEXT("\n\n");
    for (const LayoutFinding& f : findings) {
        report += WStrPrintf("  [%d] %s \xE2\x80\x94 \"%s\" (needs %d px, has %d px)\n", f.id,
                             WideToUtf8(f.className).c_str(), WideToUtf8(ShortenedText(f.text)).c_str(), f.needed,
                             f.available);
    }
    return report;
}

void RunLayoutAudit(HWND (*create)(HWND owner), HWND owner, const WString& exePath)
{
    HWND focus = GetFocus();
    HWND dialog = create(owner);
    if (!dialog) {
        ShowMessageBox(owner, TEXT("Could not create Options dialog for audit."), Translate("Layout audit"),
                    MB_ICONERROR);
        return;
    }
    std::vector<LayoutFinding> findings = AuditDialogControls(dialog);
    DestroyWindow(dialog);
    // The hidden dialog may have taken the focus while it initialised.
    if (focus && IsWindow(focus) && GetFocus() != focus) SetFocus(focus);

    if (findings.empty()) {
        ShowMessageBox(owner, Translate("No truncated controls found."), Translate("Layout audit"), MB_ICONINFORMATION);
        return;
    }
    WString report = FormatLayoutReport(findings);
    size_t slash = exePath.find_last_of('\\');
    if (slash != WString::npos) {
        WString file = exePath.substr(0, slash + 1) + TEXT("layout_audit.txt");
        if (WriteWholeFile(file, ReportFileBytes(report)))
            report += TEXT("\n") + WString(Translate("Report saved to:")) + TEXT("\n") + GetFullPath(file);
    }
    ShowMessageBox(owner, report.c_str(), Translate("Layout audit"), MB_ICONWARNING);
}

void RunDialogLayoutAudit() { RunLayoutAudit(CreateHiddenOptionsDialog, GetMainWindow(), GetExePath()); }
