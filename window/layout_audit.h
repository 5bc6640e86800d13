// The dialog layout audit: which labels, check boxes and buttons of a dialog are too
// narrow for their text in the current language, and the report it shows and saves.
#pragma once
#include "base/text.h"
#include <vector>

// One control whose text does not fit its width.
struct LayoutFinding {
    int id;
    WString text;        // as read, with its & mnemonics
    WString className;   // up to 63 characters
    int available;       // width of the control's window rectangle, pixels
    int needed;          // text width plus the control's margin, pixels
};

// Runs the audit of the Options dialog and shows its result; command 120.
void RunDialogLayoutAudit();

// The pieces, for the audit itself and for tests.
// The text as drawn: "&x" loses its "&", "&&" becomes "&", a final "&" stays.
WString LabelDisplayText(const WString& text);
// Shows every direct child of `dialog` and measures the Static and Button controls in
// the dialog's font; the findings come in EnumChildWindows order.
std::vector<LayoutFinding> AuditDialogControls(HWND dialog);
// "Truncated controls:" (translated), a blank line, then one line per finding.
WString FormatLayoutReport(const std::vector<LayoutFinding>& findings);
// The whole audit of the dialog that `create` makes (hidden, owned by `owner`): it is
// measured and destroyed, and the result is shown in a box owned by `owner`; with
// findings the report is also saved as "layout_audit.txt" beside `exePath`.
void RunLayoutAudit(HWND (*create)(HWND owner), HWND owner, const WString& exePath);
