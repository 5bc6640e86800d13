// Paths of the program itself, path joining, tests and comparison. (The Unix
// form that native libraries open comes from ToUnixPath, platform/paths.h.)
#pragma once
#include "base/text.h"

WString GetExePath();        // full path of the running executable
WString GetExeDirectory();   // its folder without the trailing separator; "." when there is none
WString JoinPath(const WString& folder, const WString& name);  // joined with '\'
bool PathExists(const WString& path);   // a file or a folder
bool IsDirectoryPath(const WString& path);
WString GetFullPath(const WString& path);
// True when two paths name one file to the system: equal but for letter case, each
// UTF-16 unit folded on its own as the file system folds names (no locale, no
// expansions: "\u00C9" is "\u00E9", "\u00DF" is not "ss", and "e" with a combining
// accent is not "\u00E9").
bool SamePath(const WString& a, const WString& b);
