// The read-only text viewer dialog: a block of text the user reads with the
// screen reader's review keys, selects and copies, and closes with Enter or Escape.
#pragma once
#include "base/text.h"

// Runs the viewer modally, owned by the main window, with `title` as its caption
// (shown as given, not translated) and `text` in its field. Returns when it closes.
void ShowTextViewer(const WString& title, const WString& text);
// The dialog procedure of the viewer.
INT_PTR CALLBACK TextViewerDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
