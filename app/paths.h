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
// True when two paths name one file to the system: equal but for letter case, each
// UTF-16 unit folded on its own as the file system folds names (no locale, no
// expansions: "\u00C9" is "\u00E9", "\u00DF" is not "ss", and "e" with a combining
// accent is not "\u00E9").
bool SamePath(const WString& a, const WString& b);

// What WriteWholeFile does when the new file cannot be put in place because another
// program holds the old one open.
enum class HeldOpenFile {
    Fail,             // the old file stays as it was and the result is false
    WaitThenRewrite,  // that moment is waited out, up to half a second; then the old file
                      // is written over in place (the settings file: an editor may hold it)
};

// Writes `bytes` as the whole file: a new file beside it (named for this process and
// thread, so two writers never share one), flushed and closed, then put in the place
// of the old one. When anything fails the old file is left as it was, the new one is
// deleted, and the result is false with GetLastError saying why.
bool WriteWholeFile(const WString& path, const std::string& bytes, HeldOpenFile heldOpen = HeldOpenFile::Fail);
// The whole file, of at most 64 MiB; false when it cannot be opened or read, with
// `missing` (when given) saying whether it is not there at all.
bool ReadWholeFileBytes(const WString& path, std::string& bytes, bool* missing = nullptr);
