// Paths of the program itself, path joining and tests, and whole-file writes. (The Unix
// form that native libraries open comes from ToUnixPath, platform/paths.h.)
#pragma once
#include "app/text.h"

WString GetExePath();        // full path of the running executable
WString GetExeDirectory();   // its folder without the trailing separator; "." when there is none
WString JoinPath(const WString& folder, const WString& name);  // joined with '\'
bool PathExists(const WString& path);   // a file or a folder
bool IsDirectoryPath(const WString& path);
WString GetFullPath(const WString& path);

// Writes `bytes` as the whole file: a new file, flushed and closed, then put in the
// place of the old one. When anything fails the old file is left as it was, the new
// one is deleted, and the result is false with GetLastError saying why.
bool WriteWholeFile(const WString& path, const std::string& bytes);
