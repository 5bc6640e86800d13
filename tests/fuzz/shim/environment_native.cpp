// The environment as the fuzz targets see it: no variable is set, so every endpoint
// keeps its own host.
#include <windows.h>

DWORD GetEnvironmentVariableW(const WCHAR*, WCHAR*, DWORD) { return 0; }
