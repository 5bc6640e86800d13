// The diagnostic log: "quorvelline.log" under the local application-data folder,
// one line per call, rotated to ".old" at 1 MiB.
#pragma once
#include "base/text.h"

void InitLog();      // resolves the path, enables logging and writes the start line
void ShutdownLog();  // writes the stop line and disables logging
// One line "[yyyy-mm-dd hh:mm:ss] [TAG] message" (local time, UTF-8, CR LF).
void LogWrite(const char* tag, const char* message);
void LogWide(const char* tag, const WString& message);
// printf-style; results longer than 2047 bytes are cut.
void LogFormat(const char* tag, const char* format, ...) __attribute__((format(printf, 2, 3)));
WString GetLogFilePath();
