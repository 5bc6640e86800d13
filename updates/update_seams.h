// The two outside actions of the updates, each replaceable by tests: showing a message
// box (the answer decides what follows) and starting a downloaded program or script.
#pragma once
#include "app/text.h"

using UpdateMessageBoxFn = int (*)(HWND owner, const WString& text, const WString& caption, UINT flags);
// Starts `file` with the shell's "open" verb; the shell's result (above 32: started).
using UpdateLaunchFn = INT_PTR (*)(const WString& file, const WString& parameters, const WString& folder, int show);

int UpdateMessageBox(HWND owner, const WString& text, const WString& caption, UINT flags);
INT_PTR UpdateLaunch(const WString& file, const WString& parameters, const WString& folder, int show);

// Null restores the real action.
void SetUpdateMessageBoxForTests(UpdateMessageBoxFn fn);
void SetUpdateLaunchForTests(UpdateLaunchFn fn);
