// Release check.
#include "updates/release_check.h"
void StartStartupUpdateCheck() {}
void OnUpdateCheckResult(HWND, const UpdateCheckResult&, bool) {}
void StartUpdateCheck(HWND, bool) {}
