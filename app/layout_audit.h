// The dialog layout audit and its report.
#pragma once
#include <windows.h>

void RunDialogLayoutAudit();
