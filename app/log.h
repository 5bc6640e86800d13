// The diagnostic log: "quorvelline.log" under the local application-data folder,
// one line per call, rotated to ".old" at 1 MiB.
#pragma once
#include "app/text.h"

void InitLog();      // resolves the path, enables logging and writes the start line
void ShutdownLog();  // writes the stop line and disables logging
void LogWrite(const char* tag, const char* message);
void LogWriteF(const char* tag, const char* format, ...) __attribute__((format(printf, 2, 3)));
WString GetLogFilePath();
