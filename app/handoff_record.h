// The hand-off record one instance sends another with WM_COPYDATA: a file path as
// NUL-terminated UTF-16, its kind in dwData, and the reader the receiver trusts.
#pragma once
#include "app/text.h"

enum FileHandoffKind : ULONG_PTR { HANDOFF_FIRST_FILE = 1, HANDOFF_MORE_FILE = 2 };
const DWORD kMaxHandoffBytes = 32768 * sizeof(WCHAR);

// The path carried by a hand-off record, or empty when the record is not one of ours.
WString ReadHandoffRecord(const COPYDATASTRUCT* record);
